/*
 * Builds a log line of key=value pairs, quoting values that would blur where a field ends.
 */
#include "services/log/structured_log.h"

namespace dustup::services {
namespace {

void AppendValue(std::string& line, const std::string& value) {
  // An empty value is quoted too, giving key="" rather than a bare key=.
  const bool plain = !value.empty() && value.find_first_of(" \"=\t\n\\") == std::string::npos;
  if (plain) {
    line += value;
    return;
  }
  line += '"';
  for (char c : value) {
    // The value say "hi" becomes "say \"hi\"".
    if (c == '"' || c == '\\') line += '\\';
    line += (c == '\n' || c == '\t') ? ' ' : c;
  }
  line += '"';
}

}  // namespace

std::string StructuredLine(std::string_view event, std::initializer_list<LogField> fields) {
  std::string line = "event=";
  line += event;
  for (const auto& [key, value] : fields) {
    line += ' ';
    line += key;
    line += '=';
    AppendValue(line, value);
  }
  return line;
}

}  // namespace dustup::services
