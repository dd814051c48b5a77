#include "wiring/match_reports.h"

namespace dustup::wiring {

services::relay::MatchReportSink ReportMatchesTo(services::backend::BackendCore& backend) {
  return [&backend](const services::relay::MatchReport& report) { backend.RecordMatch(report); };
}

services::relay::RelayOptions RelayOptionsFor(services::backend::BackendCore& backend) {
  services::relay::RelayOptions options;
  options.match_report = ReportMatchesTo(backend);
  options.match_terms = [&backend](const std::vector<std::string>& players,
                                   const std::map<std::string, std::string>& properties) {
    return backend.MatchTermsFor(players, properties);
  };
  return options;
}

}  // namespace dustup::wiring
