#include "app/dustup/play_command.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "app/dustup/command_line.h"
#include "app/dustup/data_folder.h"
#include "app/dustup/window/play_runner.h"

namespace dustup::app {

void AddPlayCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
  auto options = std::make_shared<window::PlayOptions>();
  CLI::App* play = app.add_subcommand("play", "Play Dustup in a window, with the mouse and the keyboard");
  CLI::Option* script = play->add_option_function<std::string>("--script", [options](const std::string& f) { options->script = f; },
                                         "Play a script of input and pictures instead of a person");
  play->add_option_function<std::string>("--font", [options](const std::string& f) { options->font = f; },
                                         "The font file to draw text with (one with Arabic letters)")
      ->default_str("the first with Arabic letters among the system's fonts (DejaVu Sans)");
  CheckDataFolder(*play->add_option_function<std::string>(
                       "--data", [options](const std::string& d) { options->dataFolder = d; },
                       "Where the phone and the embedded backend keep their data")
                       ->default_str(DefaultDataFolderText()));
  play->add_option_function<std::string>("--content", [options](const std::string& d) { options->contentFolder = d; },
                                         "The title's content folder for a fresh backend store");
  CLI::Option* server = play->add_option_function<std::string>(
      "--server", [options](const std::string& s) { options->server = s; },
      "HOST:PORT of a dustup-server (default: the embedded backend)");
  play->add_option("--chat-port", options->chatPort, "The server's public chat port (UDP), when not the one after PORT")
      ->check(CLI::Range(1, 65535))
      ->default_str("PORT+1")
      ->needs(server);
  play->add_flag("--insecure", options->insecure, "Send the login to a server off this machine over plain HTTP, its tokens in clear")->needs(server);
  CheckDeviceName(*play->add_option("--device", options->device,
                                    "The phone's name: the same name continues the same account"));
  CheckSeed(*play->add_option("--seed", options->seed, "Seed of the phone's World"));
  play->add_option("--width", options->width, "The window's width in pixels")->check(CLI::Range(120, 8192));
  play->add_option("--height", options->height, "The window's height in pixels")->check(CLI::Range(200, 8192));
  ShowDefaults(*play);
  play->get_option("--script")->default_str("none: a person plays");
  play->get_option("--content")->default_str("DUSTUP_CONTENT_DIR or the content the game was built with");
  play->footer(ExitCodeRule());
  play->add_flag("--realtime", options->realtime,
                 "With --script: play the script on the wall clock (each frame waits its 1/60 s) instead of as fast as "
                 "the machine goes, so two scripted windows can meet on one server")
      ->needs(script);
  play->add_flag("--arabic", options->arabic, "Run with the system language set to Arabic");
  play->add_flag("--verbose", options->verbose, "Print the game's and the backend's log lines");
  play->callback([options, &out, &err] {
    const int code = window::RunPlay(*options, out, err);
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace dustup::app
