#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace dustup::services {

// One line an operator's tools can read: "event=login player=3F2A new=false", a value
// quoted when it holds a space or a quote. Callers never pass a ticket, a token or a
// secret: these lines go to the server's log as they are.
using LogField = std::pair<std::string_view, std::string>;
std::string StructuredLine(std::string_view event, std::initializer_list<LogField> fields);

}  // namespace dustup::services
