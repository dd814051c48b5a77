#include "app/dustup-admin/admin_commands.h"

#include <ostream>

#include "services/backend/backend_core.h"

namespace dustup::admin {
namespace {

namespace backend = services::backend;

backend::Result<std::unique_ptr<backend::BackendCore>> OpenStore(const std::string& path,
                                                                 std::ostream& err) {
  backend::BackendOptions options = backend::BackendOptions::FromEnvironment();
  options.database_path = path;
  options.content_dir.reset();  // content goes in only when asked for
  options.log = [&err](const std::string& line) { err << line << '\n'; };
  return backend::BackendCore::Open(options);
}

}  // namespace

AdminCommands::AdminCommands(std::string database_path, std::ostream& out, std::ostream& err)
    : database_path_(std::move(database_path)), out_(out), err_(err) {}

int AdminCommands::ReloadContent(const std::filesystem::path& content_dir) {
  auto core = OpenStore(database_path_, err_);
  if (!core.ok()) return 1;
  auto reloaded = core.value()->ReloadContent(content_dir);
  if (!reloaded.ok()) {
    err_ << "dustup-admin: content not reloaded: " << backend::DescribeError(reloaded.error())
         << '\n';
    return 1;
  }
  out_ << "dustup-admin: content reloaded from " << content_dir.string() << '\n';
  return 0;
}

int AdminCommands::SetBanned(const std::string& player_id, bool banned) {
  auto core = OpenStore(database_path_, err_);
  if (!core.ok()) return 1;
  auto changed = core.value()->SetBanned(player_id, banned);
  if (!changed.ok()) {
    err_ << "dustup-admin: " << backend::DescribeError(changed.error()) << '\n';
    return 1;
  }
  out_ << "dustup-admin: " << player_id << (banned ? " banned" : " unbanned") << '\n';
  return 0;
}

}  // namespace dustup::admin
