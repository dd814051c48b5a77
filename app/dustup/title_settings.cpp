/*
 * Reads a title's content folder and turns its title data into a TitleConfiguration; a failed read
 * gives nullopt and, when the caller passed a string for it, a message with the folder and the
 * reader's reason.
 */
#include "app/dustup/title_settings.h"

#include "services/backend/backend_options.h"
#include "services/backend/title_content.h"

namespace dustup::app {

std::optional<TitleConfiguration> ReadDefaultTitle(std::string* problem,
                                                   const std::optional<std::filesystem::path>& content) {
  namespace core = services::backend;
  const std::filesystem::path folder = content ? *content : core::BackendOptions::DefaultContentDirectory();
  auto read = core::TitleContentReader::ReadDirectory(folder);
  if (!read.ok()) {
    if (problem) *problem = "The title's content cannot be read from " + folder.string() + ": " + read.error().message;
    return std::nullopt;
  }
  return ReadTitleConfiguration(read.value().title_data);
}

}  // namespace dustup::app
