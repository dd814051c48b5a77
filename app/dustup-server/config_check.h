#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace dustup::server {

// What is wrong in a --config file, one message a line naming its line number: a line that
// is not "name = value" (a comment starts with '#' or ';'), a name that is no setting in
// `settings` (the flags' long names, '_' taken as '-'), a setting given twice. Empty when
// the file is sound. A file that cannot be read is one message.
std::vector<std::string> ConfigFileProblems(const std::filesystem::path& file, const std::set<std::string>& settings);

}  // namespace dustup::server
