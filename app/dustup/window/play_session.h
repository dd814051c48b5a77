#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/dustup/remote_services.h"
#include "app/dustup/window/input_bridge.h"
#include "platform/engine/world.h"
#include "wiring/embedded_social.h"

namespace dustup::services::backend {
class BackendCore;
class SandboxPaymentProvider;
}
namespace dustup::services::relay {
class ManualTimeSource;
class RelayCore;
}
namespace dustup::wiring {
class InProcessBackendClient;
}
namespace dustup::bot {
class DuelBot;
}

namespace dustup::app::window {

struct PlayOptions {
  // Scripted input and pictures instead of a player; the script's frames are a fixed
  // 1/60 s of game time each, so a script plays the same every time.
  std::optional<std::filesystem::path> script;
  // The script on the wall clock: each frame also waits its 1/60 s, so two scripted
  // windows can meet on one server.
  bool realtime = false;
  std::optional<std::filesystem::path> font;
  // Where the phone and the embedded backend keep their data; none: $XDG_DATA_HOME/dustup.
  std::optional<std::filesystem::path> dataFolder;
  std::optional<std::filesystem::path> contentFolder;
  std::string device = "player";
  std::optional<std::string> server;
  std::uint16_t chatPort = 0;  // 0: the one after the server's port
  bool insecure = false;       // plain HTTP to a server off this machine is allowed
  std::uint64_t seed = 1;
  bool verbose = false;
  bool arabic = false;
  int width = 540, height = 960;
};

// One phone on the embedded backend and relay, played from a desktop: the World with both
// scenes, the layouts of its screens, the pointer and keys. A duel starts as on the phone,
// from the lobby's mode buttons; Return presses the quick challenge's for the player.
// Knows no window.
class PlaySession {
 public:
  // Null, with the reason in `error`, when the backend or the phone's data cannot open.
  static std::unique_ptr<PlaySession> Open(const PlayOptions& options, std::ostream& log, std::string& error);
  ~PlaySession();

  engine::World& world() { return *world_; }
  InputBridge& input() { return *input_; }

  // One frame of `seconds`: the menu's start of a duel, the bot if it plays, the frame,
  // and layouts for what the frame showed.
  void Frame(float seconds);
  void SetBot(bool playing);
  bool BotPlaying() const { return bot_ != nullptr; }

  // The menu is up with nothing in the way: logged in, named, dressed.
  bool MenuReady();
  // The lobby's quick challenge, pressed through the menu's buttons: the search by mode,
  // whose time-out brings the computer when nobody else is searching. False when the
  // menu is not ready or its buttons refuse (a fee the balance cannot pay).
  bool StartQuickChallenge();
  // The welcome's button: the tutorial duel against the coach. False when the welcome is
  // not showing.
  bool StartTutorial();
  // The phone's back: closes the topmost popup that offers no button to leave it (the
  // title's news), or leaves the welcome for the menu without the tutorial, as a player
  // who knows the game would. False when there is nothing to go back from.
  bool Back();
  // With a server: the cause that ends the session (no server, a refused login or
  // admission), once it has stood for a moment; nothing while all is well.
  std::optional<std::string> ServiceProblem() const;
  // What the phone can do without (the public chat out of reach), once each.
  std::vector<std::string> ServiceNotices() { return problems_ ? problems_->TakeNotices() : std::vector<std::string>{}; }

 private:
  PlaySession() = default;
  bool OpenBackend(const PlayOptions& options, std::string& error);
  bool OpenPhone(const PlayOptions& options, std::string& error);
  void MenuShortcuts();
  engine::GameObject* TopmostClosablePopup();

  std::ostream* log_ = nullptr;
  std::unique_ptr<services::backend::BackendCore> backend_;
  std::shared_ptr<services::backend::SandboxPaymentProvider> payments_;
  // The embedded relay, whose clock moves with the frames.
  std::shared_ptr<services::relay::ManualTimeSource> relayClock_;
  std::unique_ptr<services::relay::RelayCore> relay_;
  std::unique_ptr<wiring::EmbeddedSocial> social_;
  std::unique_ptr<engine::World> world_;
  std::shared_ptr<ServiceProblems> problems_;  // with a server only
  std::unique_ptr<InputBridge> input_;
  std::unique_ptr<bot::DuelBot> bot_;
  std::uint64_t seed_ = 1;
};

}  // namespace dustup::app::window
