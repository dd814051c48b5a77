#include "app/dustup/window/play_session.h"

#include <chrono>
#include <system_error>

#include "backend/device_identity.h"
#include "backend/play_fab_manager.h"
#include "bot/duel_bot.h"
#include "common/item_records.h"
#include "platform/engine/ui.h"
#include "duel/training_manager.h"
#include "matchmaking/match_making_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/settings_store.h"
#include "platform/device/payment_sheet.h"
#include "platform/text/arabic_text_shaper.h"
#include "replay/embedded_economy.h"
#include "scenes/scenes.h"
#include "scenes/ui_layout.h"
#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"
#include "wiring/in_process_backend_client.h"
#include "wiring/in_process_relay_transport.h"
#include "wiring/match_reports.h"
#include "wiring/relay_admission.h"
#include "wiring/sandbox_payment_sheet.h"

namespace dustup::app::window {

namespace {

namespace fs = std::filesystem;
namespace core = services::backend;

fs::path DataFolder(const PlayOptions& options) {
  if (options.dataFolder) return *options.dataFolder;
  // The settings store's device folder is <data>/devices/<id>: its grandparent is ours.
  auto device = engine::SettingsStore::DefaultDeviceFolder("x");
  // The "x" is a throwaway id, as only the grandparent is used. Without a device folder the data
  // goes to .dustup under the current directory.
  return device ? device->parent_path().parent_path() : fs::path(".dustup");
}

// Collects the ids of the items whose catalog version is "guns", in catalog order.
scenes::SceneSettings SettingsFor(const core::TitleContent& title) {
  scenes::SceneSettings settings;
  for (const auto& item : title.catalog_items) {
    if (item.catalog_version == "guns") settings.gunIds.push_back(item.item_id);
  }
  return settings;
}

// The catalog's characters that the scenes have no model of get a plain one, so the
// catalog read keeps them.
void RegisterCatalogModels(engine::World& world, const core::TitleContent& title) {
  for (const auto& item : title.catalog_items) {
    if (item.catalog_version != "characters") continue;
    const std::string path = item_records::CharacterResourcePath(item.item_id);
    if (world.resources().Has(path)) continue;
    // Copied into the closure because the factory may run after title, a local of OpenPhone, is
    // gone.
    const std::string id = item.item_id;
    world.resources().Register(path, [id](engine::World& w) -> engine::GameObject& { return w.CreateGameObject(id); });
  }
}

// An empty reference counts as not showing.
bool Showing(const engine::Ref<engine::GameObject>& object) { return object && object->activeInHierarchy(); }

}  // namespace

// Null on failure, with the reason in error; the half-built session is then destroyed, which the
// destructor allows for. The log is kept by pointer and must outlive the session.
std::unique_ptr<PlaySession> PlaySession::Open(const PlayOptions& options, std::ostream& log, std::string& error) {
  std::unique_ptr<PlaySession> session(new PlaySession());
  session->log_ = &log;
  session->seed_ = options.seed;
  if (!options.server && !session->OpenBackend(options, error)) return nullptr;
  if (!session->OpenPhone(options, error)) return nullptr;
  return session;
}

// The bot and the input bridge refer to the world, so they go first, and the world goes before the
// backend and relay its services use. Ban forwarding links those two and is stopped while both
// still exist; with a remote server there is neither.
PlaySession::~PlaySession() {
  bot_.reset();
  input_.reset();
  world_.reset();
  if (backend_ && relay_) wiring::StopForwardingBans(*backend_);
}

bool PlaySession::OpenBackend(const PlayOptions& options, std::string& error) {
  const fs::path data = DataFolder(options);
  core::BackendOptions backendOptions;
  backendOptions.database_path = (data / "backend.sqlite3").string();
  backendOptions.content_dir = options.contentFolder ? *options.contentFolder : core::BackendOptions::DefaultContentDirectory();
  const bool verbose = options.verbose;
  backendOptions.log = [this, verbose](const std::string& line) {
    if (verbose) *log_ << "backend: " << line << '\n';
  };
  std::error_code ec;
  fs::create_directories(data, ec);
  auto opened = core::BackendCore::Open(backendOptions);
  if (!opened.ok()) {
    error = "the embedded backend cannot be opened in " + data.string();
    return false;
  }
  backend_ = std::move(opened).value();
  payments_ = replay::EquipEmbeddedEconomy(*backend_);
  // Admitted as dustup-server admits: by the token the backend signed.
  relayClock_ = std::make_shared<services::relay::ManualTimeSource>();
  relay_ = std::make_unique<services::relay::RelayCore>(wiring::RelayOptionsFor(*backend_),
                                                        wiring::RealtimeTokenVerifier(*backend_), relayClock_);
  wiring::ForwardBans(*backend_, *relay_);
  social_ = std::make_unique<wiring::EmbeddedSocial>(*backend_);
  return true;
}

bool PlaySession::OpenPhone(const PlayOptions& options, std::string& error) {
  const fs::path data = DataFolder(options);
  const fs::path content = options.contentFolder ? *options.contentFolder : core::BackendOptions::DefaultContentDirectory();
  auto title = core::TitleContentReader::ReadDirectory(content);
  if (!title.ok()) {
    error = "the title's content cannot be read from " + content.string();
    return false;
  }
  const fs::path folder = data / "devices" / engine::SettingsStore::DeviceFolderName(options.device);
  std::string note;
  auto id = device_identity::LoadOrCreate(folder, &note);
  if (!id) {
    error = note.empty() ? "the phone's identity cannot be kept in " + folder.string() : note;
    return false;
  }
  engine::WorldOptions worldOptions;
  worldOptions.seed = options.seed;
  worldOptions.deviceId = *id;
  worldOptions.applicationVersion = "1.0.0";
  worldOptions.settingsFolder = folder;
  worldOptions.systemLanguage = options.arabic ? "Arabic" : "English";
  world_ = std::make_unique<engine::World>(worldOptions);
  world_->SetShaper(std::make_shared<platform::ArabicTextShaper>());
  if (options.verbose) world_->log().SetSink([this](const std::string& line) { *log_ << line << '\n'; });
  world_->log().SetKeepLines(false);
  if (options.server) {
    // A phone on the network holds nothing of the server's but its address.
    const std::optional<ServerAddress> address = ParseServerAddress(*options.server);
    if (!address) {
      error = "--server wants HOST:PORT, not \"" + *options.server + "\"";
      return false;
    }
    ServerAddress reach = *address;
    reach.chat_port = options.chatPort;
    problems_ = std::make_shared<ServiceProblems>(reach);
    platform::HttpBackendOptions backend;
    backend.insecure = options.insecure;
    UseRemoteServices(*world_, reach, problems_, backend);
  } else {
    world_->SetService<platform::BackendClient>(
        std::make_shared<wiring::InProcessBackendClient>(*backend_, world_->inbox()));
    world_->SetService<platform::PaymentSheet>(std::make_shared<wiring::SandboxPaymentSheet>(payments_));
    world_->SetService<platform::RealtimeClient>(wiring::MakeInProcessRealtimeClient(*relay_, *world_));
    social_->Equip(*world_);
  }
  scenes::RegisterScenes(*world_, SettingsFor(title.value()));
  RegisterCatalogModels(*world_, title.value());
  input_ = std::make_unique<InputBridge>(*world_);
  input_->PointerMoved({540.0f, 960.0f});
  world_->LoadScene(scenes::kMenuSceneIndex);
  return true;
}

// Nothing with the embedded backend, as problems_ is made just for a remote server.
std::optional<std::string> PlaySession::ServiceProblem() const {
  if (!problems_) return std::nullopt;
  return problems_->Settled(std::chrono::milliseconds(1000));
}

// True once the menu can be played: no welcome, loading screen or name or character popup in the
// way, and the player's name and gender known. A missing training manager is no obstacle, but one
// whose main canvas is hidden is.
bool PlaySession::MenuReady() {
  engine::World::Scope scope(*world_);
  if (world_->ActiveSceneIndex() != scenes::kMenuSceneIndex) return false;
  UIManager* ui = UIManager::instance();
  PlayFabManager* backend = PlayFabManager::instance();
  const TrainingManager* training = TrainingManager::instance();
  if (training && (Showing(training->WelcomeCanvas) || (training->MainCanvas && !Showing(training->MainCanvas)))) {
    return false;
  }
  return ui && backend && !Showing(ui->Loading) && !Showing(ui->DisplayNamePopup) &&
         !Showing(ui->ChooseCharacterPopup) && !backend->PlayerDisplayName.empty() && !backend->SelectedGender.empty();
}

// Success is read from the manager's flag after the presses, not from the presses themselves. A
// flag already set returns false, so a second call does not press again.
bool PlaySession::StartQuickChallenge() {
  if (!MenuReady()) return false;
  engine::World::Scope scope(*world_);
  const MatchMakingManager* mm = MatchMakingManager::instance();
  if (!mm || mm->isTranslateToMatchMaking) return false;
  // Not checked for null, because MenuReady has just required it.
  const UIManager* ui = UIManager::instance();
  // With the lobby already open, only the challenge button is pressed.
  if (!Showing(ui->MainLobbySelection)) engine::PressButton(*world_, "PlayButton");
  engine::PressButton(*world_, "QuickChallengeButton");
  return mm->isTranslateToMatchMaking;
}

// False when the welcome is not showing, so callers may simply try it and go on to something else.
bool PlaySession::StartTutorial() {
  engine::World::Scope scope(*world_);
  const TrainingManager* training = TrainingManager::instance();
  if (!training || !Showing(training->WelcomeCanvas)) return false;
  return engine::PressButton(*world_, "BeginTutorialButton");
}

engine::GameObject* PlaySession::TopmostClosablePopup() {
  const std::vector<engine::RectTransform*> layouts = engine::VisibleLayouts(*world_);
  // Walks from the last layout to the first, taking the last as the one on top.
  for (auto it = layouts.rbegin(); it != layouts.rend(); ++it) {
    engine::GameObject& object = (*it)->gameObject();
    if (object.name().find("Popup") == std::string::npos) continue;
    // A popup with its own button or field has to be answered there. The search ends here, so one
    // lying beneath it is not closed either.
    if (object.GetComponentInChildren<engine::Button>() || object.GetComponentInChildren<engine::InputField>()) return nullptr;
    return &object;
  }
  return nullptr;
}

// One call undoes one thing: the popup on top if it can be closed, otherwise the tutorial's
// welcome on the menu. False when there was neither.
bool PlaySession::Back() {
  engine::World::Scope scope(*world_);
  if (engine::GameObject* popup = TopmostClosablePopup()) {
    popup->SetActive(false);
    return true;
  }
  TrainingManager* training = TrainingManager::instance();
  if (world_->ActiveSceneIndex() != scenes::kMenuSceneIndex || !training || !Showing(training->WelcomeCanvas)) {
    return false;
  }
  // What the end of the tutorial records, so the next start goes to the menu too.
  world_->settings().SetInt("Tut", 1);
  training->WelcomeCanvas->SetActive(false);
  // MenuReady refuses while this canvas is hidden, so it has to come back when the welcome goes.
  if (training->MainCanvas) training->MainCanvas->SetActive(true);
  return true;
}

namespace {

// True for the screen itself and for anything below it, found by climbing the parents. A null
// object or an empty screen gives false.
bool Within(const engine::GameObject* object, const engine::Ref<engine::GameObject>& screen) {
  for (const engine::Transform* t = object ? &object->transform() : nullptr; t; t = t->Parent()) {
    if (&t->gameObject() == screen.get()) return true;
  }
  return false;
}

}  // namespace

// Gives clicks on bare areas and the Escape and Return keys their meaning. The free click is taken
// before any early return, so one made during a duel is dropped and cannot act on the menu later.
void PlaySession::MenuShortcuts() {
  const engine::Input& input = world_->input();
  // What the click was over when it went down: its handlers may have changed the screen since.
  engine::GameObject* clicked = input_->TakeFreeClick();
  // Comes before the scene check, so Escape closes popups in other scenes as well.
  if (input.GetKeyDown(engine::KeyCode::Escape)) Back();
  if (world_->ActiveSceneIndex() != scenes::kMenuSceneIndex) return;
  engine::World::Scope scope(*world_);
  // Returning here keeps the click that closed a popup from also starting the tutorial beneath it.
  if (engine::GameObject* popup = TopmostClosablePopup(); popup && clicked && Within(clicked, popup->ref())) {
    popup->SetActive(false);
    return;
  }
  const bool enter = input.GetKeyDown(engine::KeyCode::Return);
  const TrainingManager* training = TrainingManager::instance();
  // The welcome has no art yet: a click anywhere on it is its button.
  if ((enter || (clicked && training && Within(clicked, training->WelcomeCanvas))) && StartTutorial()) return;
  // Return reaches this when there was no tutorial to start; a click never does.
  if (enter) StartQuickChallenge();
}

// Turning it on twice keeps the bot that is already playing; turning it off discards it, and the
// next one starts afresh.
void PlaySession::SetBot(bool playing) {
  if (!playing) {
    bot_.reset();
    return;
  }
  // The xor gives the bot a different seed from the world's, yet one still fixed by the options,
  // so a run can be repeated.
  if (!bot_) bot_ = std::make_unique<bot::DuelBot>(*world_, bot::BotSkill{}, seed_ ^ 0x9e3779b97f4a7c15ULL);
}

void PlaySession::Frame(float seconds) {
  if (relayClock_) {
    relayClock_->Advance(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<float>(seconds)));
  }
  input_->BeforeFrame();
  MenuShortcuts();
  if (bot_) bot_->BeforeFrame();
  world_->Tick(seconds);
  scenes::ApplyLayouts(*world_);
  input_->Screen().Update(*world_);
}

}  // namespace dustup::app::window
