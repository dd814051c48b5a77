#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "backend/title_configuration.h"

namespace dustup::app {

// The title's configuration (fees, prizes, rounds) as the content folder sets it: the
// folder `content` names, or the embedded backend's default one. None, with the reason
// in `problem`, when it cannot be read.
std::optional<TitleConfiguration> ReadDefaultTitle(std::string* problem,
                                                   const std::optional<std::filesystem::path>& content = {});

}  // namespace dustup::app
