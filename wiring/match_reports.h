#pragma once

#include "services/backend/backend_core.h"
#include "services/relay/match_report.h"
#include "services/relay/relay_options.h"

namespace dustup::wiring {

// An embedded relay tells the embedded backend how its matches end, as dustup-server's
// relay tells its backend, so a prize is checked the same way in one process. The
// backend must outlive the relay built with these options.
services::relay::MatchReportSink ReportMatchesTo(services::backend::BackendCore& backend);
services::relay::RelayOptions RelayOptionsFor(services::backend::BackendCore& backend);

}  // namespace dustup::wiring
