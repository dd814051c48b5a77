/*
 * Builds relay options whose match report sink calls the backend directly, leaving the other
 * options at their defaults. The sink keeps a reference, not a copy.
 */
#include "wiring/match_reports.h"

namespace dustup::wiring {

services::relay::MatchReportSink ReportMatchesTo(services::backend::BackendCore& backend) {
  return [&backend](const services::relay::MatchReport& report) { backend.RecordMatch(report); };
}

services::relay::RelayOptions RelayOptionsFor(services::backend::BackendCore& backend) {
  services::relay::RelayOptions options;
  options.match_report = ReportMatchesTo(backend);
  return options;
}

}  // namespace dustup::wiring
