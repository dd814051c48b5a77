/*
 * Implements the `profile` subcommand, which looks up a phone's stored identity and prints its
 * account from the backend store on disk. RunProfileView works through a chain of checks, from
 * data folder to device folder, device id and store file, and opens the backend only when all of
 * them hold. Each failed check prints its own message and returns an exit code, which the
 * command's callback passes on to the command line.
 */
#include "app/dustup/profile_view.h"

#include <CLI/CLI.hpp>

#include <memory>

#include "app/dustup/command_line.h"
#include "app/dustup/profile_report.h"
#include "backend/device_identity.h"
#include "services/backend/backend_core.h"

namespace dustup::app {

namespace fs = std::filesystem;

namespace {

// The store file the demo keeps in the data folder.
constexpr const char* kStoreFile = "backend.sqlite3";

}  // namespace

int RunProfileView(const ProfileViewOptions& options, std::ostream& out) {
  const auto data = options.dataFolder ? options.dataFolder : DefaultDataFolder();
  if (!data) {
    out << "There is no data folder: set HOME or XDG_DATA_HOME, or say --data DIR.\n";
    return kExitRuntimeFailure;
  }
  std::string problem;
  // An unusable device name is the caller's mistake, hence the usage error below; the other
  // failures count as runtime failures.
  const auto folder = device_identity::DeviceFolder(DevicesFolder(*data), options.device, &problem);
  if (!folder) {
    out << "--device: " << problem << ".\n";
    return kExitUsageError;
  }
  const auto id = device_identity::LoadExisting(*folder);
  if (!id) {
    out << "No phone named \"" << options.device << "\" has played in " << data->string()
        << " yet: `dustup demo --device " << options.device << "` makes it.\n";
    return kExitRuntimeFailure;
  }
  const fs::path store = *data / kStoreFile;
  std::error_code ec;
  // Checked before opening, so a missing store is reported and Open is not reached. With the error
  // code overload, a path that cannot be examined gives false instead of throwing.
  if (!fs::is_regular_file(store, ec)) {
    out << "There is no backend store in " << data->string() << ".\n";
    return kExitRuntimeFailure;
  }
  services::backend::BackendOptions backendOptions;
  backendOptions.database_path = store.string();
  backendOptions.content_dir = std::nullopt;
  // Swallows the backend's log lines, so they do not mix with the printed profile.
  backendOptions.log = [](const std::string&) {};
  auto opened = services::backend::BackendCore::Open(backendOptions);
  if (!opened.ok()) {
    out << "The backend store " << store.string() << " cannot be opened: " << opened.error().message << ".\n";
    return kExitRuntimeFailure;
  }
  return WriteProfile(*opened.value(), *id, out) ? kExitSuccess : kExitRuntimeFailure;
}

void AddProfileViewCommand(CLI::App& app, std::ostream& out) {
  // Shared, because the option handlers and the callback run during parsing, after this function
  // has returned. `out` is captured by reference and must outlive the app.
  auto options = std::make_shared<ProfileViewOptions>();
  CLI::App* profile = app.add_subcommand("profile", "Print a phone's profile from the embedded backend, without playing or changing it");
  CheckDeviceName(*profile->add_option("--device", options->device, "The phone's name, as given to demo"));
  CheckDataFolder(*profile->add_option_function<std::string>(
                         "--data", [options](const std::string& dir) { options->dataFolder = dir; },
                         "Where the phones and the embedded backend keep their data")
                       ->default_str(DefaultDataFolderText()));
  ShowDefaults(*profile);
  profile->footer(ExitCodeRule());
  profile->callback([options, &out] {
    const int code = RunProfileView(*options, out);
    // CLI11 callbacks return nothing, so a failing code leaves the parse as an exception that
    // carries it.
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace dustup::app
