#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>
#include <string>

namespace dustup::app {

// Beside the log, as the other thing every executable says to whoever runs it; the three
// executables see the services, not each other.

// One rule for every exit of dustup, dustup-server and dustup-admin, in each help's footer.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRuntimeFailure = 1;
inline constexpr int kExitUsageError = 2;
inline constexpr int kExitNoWindow = 3;  // dustup play only

inline std::string ExitCodeRule() {
  return "Exit codes: 0 success; 1 the run failed (no result, a store or content that cannot be read); 2 a usage "
         "error (an unknown subcommand or option, a value out of range, options that do not go together); 3 (dustup "
         "play only) no window could open.";
}

// A command's own exit code, as the rule allows it: anything else it returns is a failure.
inline int KeptToTheRule(int code) {
  return code == kExitSuccess || code == kExitUsageError || code == kExitNoWindow ? code : kExitRuntimeFailure;
}

// Parses the command line of `app`. Empty: go on and run; otherwise the process exits with
// the code: 0 after the help, 2 after a usage error, which goes to `err` (CLI11's own codes
// would be 100 and up).
inline std::optional<int> ParseOrExit(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                      std::ostream& err) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, err);
  } catch (const CLI::RuntimeError& e) {
    // A command says 2 itself for a usage error it can only see when it runs.
    return KeptToTheRule(e.get_exit_code());
  } catch (const CLI::ParseError& e) {
    app.exit(e, out, err);
    return kExitUsageError;
  }
  return std::nullopt;
}

}  // namespace dustup::app
