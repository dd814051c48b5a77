#include "app/dustup/profile_demo.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <memory>
#include <vector>

#include "app/dustup/chat_visit.h"
#include "app/dustup/command_line.h"
#include "app/dustup/profile_report.h"
#include "backend/device_identity.h"
#include "backend/play_fab_manager.h"
#include "bot/duel_bot.h"
#include "bot/duel_transcript.h"
#include "bot/menu_bot.h"
#include "bot/progression_bot.h"
#include "bot/shop_bot.h"
#include "bot/tutorial_bot.h"
#include "duel/ai_manager.h"
#include "duel/network_game_manager.h"
#include "duel_net/participants_data.h"
#include "matchmaking/match_making_manager.h"
#include "matchmaking/photon_manager.h"
#include "menu/ui_manager.h"
#include "platform/device/payment_sheet.h"
#include "platform/realtime/realtime_client.h"
#include "platform/text/arabic_text_shaper.h"
#include "progression/mission_item.h"
#include "progression/missions_manager.h"
#include "progression/spinner_manager.h"
#include "replay/embedded_economy.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"
#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"
#include "shop/local_player_inventory.h"
#include "wiring/embedded_social.h"
#include "wiring/in_process_backend_client.h"
#include "wiring/in_process_relay_transport.h"
#include "wiring/relay_admission.h"
#include "wiring/sandbox_payment_sheet.h"

namespace dustup::app {

namespace {

namespace fs = std::filesystem;
namespace core = services::backend;

constexpr float kFrame = 1.0f / 60.0f;
// The same sixtieth of a second as kFrame, rounded to whole microseconds for the relay's clock.
constexpr std::chrono::microseconds kRelayFrame{16667};
// The store's smallest offer of silver for gold.
constexpr int kGoldPerChange = 10;

// An explicit --data wins over the default folder. The result is empty when neither gives a
// folder, and Run then stops with a message.
std::optional<fs::path> DataFolder(const ProfileDemoOptions& options) {
  if (options.dataFolder) return *options.dataFolder;
  return DefaultDataFolder();
}

// The catalog's models. Until the scenes register every catalog character, the demo
// gives each one a plain model so the catalog read keeps it.
void RegisterCatalogModels(engine::World& world, const core::TitleContent& title) {
  // Paths that already have a resource are left alone, so a model registered by the scenes is
  // kept. The id is copied into the factory because the factory may run long after this loop.
  for (const auto& item : title.catalog_items) {
    if (item.catalog_version != "characters") continue;
    const std::string path = item_records::CharacterResourcePath(item.item_id);
    if (world.resources().Has(path)) continue;
    const std::string id = item.item_id;
    world.resources().Register(path, [id](engine::World& w) -> engine::GameObject& { return w.CreateGameObject(id); });
  }
}

// Turns an amount and its currency code into words: 50 with \"ch\" reads \"50 silver\" and 5 with
// \"gd\" reads \"5 gold\". A code it does not know leaves the bare number.
std::string Money(int amount, const std::string& currency) {
  if (currency == "ch") return std::to_string(amount) + " silver";
  if (currency == "gd") return std::to_string(amount) + " gold";
  return std::to_string(amount);
}

// Picks the catalog's guns out for the scenes, in catalog order.
scenes::SceneSettings SettingsFor(const core::TitleContent& title) {
  scenes::SceneSettings settings;
  for (const auto& item : title.catalog_items) {
    if (item.catalog_version == "guns") settings.gunIds.push_back(item.item_id);
  }
  return settings;
}

// Answers the start-up popups as a new player would: a name, then the male character.
class PopupAnswerer {
 public:
  PopupAnswerer(engine::World& world, std::string name) : world_(world), name_(std::move(name)) {}

  // Whether the phone asked for a name: only a new account, or one that never gave one, does.
  bool AskedForName() const { return tries_ > 0; }

  // Called before each tick, and does nothing until a menu with an open popup exists. The name
  // popup is handled first; the character popup gets its answer only in a frame where the name
  // popup is not showing.
  void BeforeFrame() {
    UIManager* ui = UIManager::instance();
    if (!ui) return;
    if (ui->DisplayNamePopup && ui->DisplayNamePopup->activeInHierarchy()) {
      // Half a second of World time lies between two tries, so the backend can answer one name
      // before the next is sent.
      if (world_.Time() < next_try_) return;
      engine::GameObject* input = world_.Find("NickNameInput");
      if (!input) return;
      // A taken name keeps the popup up: the next try adds a number.
      input->GetComponent<engine::InputField>()->text = tries_ == 0 ? name_ : name_ + std::to_string(tries_);
      // Counted only when the input field was found and filled, so AskedForName stays false for an
      // account that already has its name. The second try for \"Rider12ab34\" is \"Rider12ab341\".
      ++tries_;
      next_try_ = world_.Time() + 0.5;
      engine::PressButton(world_, "SubmitDisplayNameButton");
    } else if (ui->ChooseCharacterPopup && ui->ChooseCharacterPopup->activeInHierarchy()) {
      engine::PressButton(world_, "MaleCharacterButton");
    }
  }

 private:
  engine::World& world_;
  std::string name_;
  int tries_ = 0;
  double next_try_ = 0.0;
};

class Demo {
 public:
  Demo(const ProfileDemoOptions& options, std::ostream& out) : options_(options), out_(out) {}
  // The transcript and the duel bot were built on the World, so they go before it. The ban
  // forwarding ends last, while the backend and the relay both still exist; it is skipped when
  // OpenBackend failed before the relay was made.
  ~Demo() {
    transcript_.reset();
    bot_.reset();
    world_.reset();
    if (backend_ && relay_) wiring::StopForwardingBans(*backend_);
  }

  // A failure up to the tutorial ends the run at once, since the later steps need a logged-in
  // phone at the menu. From there on the visit continues even when the duel fails, and the exit
  // code tells of it at the end.
  int Run() {
    const auto data = DataFolder(options_);
    if (!data) {
      out_ << "There is no data folder: set HOME or XDG_DATA_HOME, or say --data DIR.\n";
      return 1;
    }
    data_ = *data;
    if (!OpenBackend()) return 1;
    if (!OpenPhone()) return 1;
    // Makes this World the current one for the rest of Run, which the instance() lookups in the
    // steps below depend on.
    engine::World::Scope scope(*world_);
    menu_ = std::make_unique<bot::MenuBot>(*world_, [this](float seconds) { RunFor(seconds); }, out_);
    if (!RunStartup()) return 1;
    if (!PlayTutorial()) return 1;
    // The consent panel sits on the menu, which a new player first sees after the tutorial.
    menu_->GiveConsent();
    menu_->VisitLobby();
    menu_->CheckModeFee("NewbieChallengeButton");
    menu_->VisitRooms();
    menu_->VisitStore();
    VisitShowroom();
    // The showroom's purchases spent the gold: the Pro button now shows its refusal.
    menu_->CheckModeFee("ProChallengeButton");
    menu_->VisitFriends();
    VisitPublicChat(*world_, [this](float seconds) { RunFor(seconds); }, out_);
    menu_->VisitLeaderboard();
    bot::ProgressionBot progression(*world_, [this](float seconds) { RunFor(seconds); }, out_);
    progression.ShowMissions();
    // Kept for the exit code instead of returning, so the missions, the spinner and the profile
    // are still shown after a failed duel.
    const bool played = PlayDuel();
    RunFor(3.0f);  // the prize, the statistics and the menu's reads after the duel
    progression.ShowMissions();
    Collect(progression);
    Spin(progression);
    progression.ShowMissions();
    menu_->VisitSettings();
    WriteBalances("Balances on the phone");
    const bool read = WriteProfile(*backend_, deviceId_, out_);
    return played && read ? 0 : 1;
  }

 private:
  bool OpenBackend() {
    const fs::path& data = data_;
    core::BackendOptions backendOptions;
    backendOptions.database_path = (data / "backend.sqlite3").string();
    backendOptions.content_dir = options_.contentFolder ? *options_.contentFolder : core::BackendOptions::DefaultContentDirectory();
    backendOptions.log = [this](const std::string& line) {
      if (options_.printLog) out_ << "backend: " << line << '\n';
    };
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) {
      out_ << "The data folder " << data.string() << " cannot be made: " << ec.message() << ".\n";
      return false;
    }
    auto opened = core::BackendCore::Open(backendOptions);
    if (!opened.ok()) {
      out_ << "The embedded backend cannot be opened in " << data.string() << ".\n";
      return false;
    }
    backend_ = std::move(opened).value();
    // Computer duels replayed and gold packs paid as on a real server, through the sandbox.
    payments_ = replay::EquipEmbeddedEconomy(*backend_);
    // The embedded relay admits the phone as dustup-server's does; its clock moves with
    // the frames, so a run plays the same every time.
    relayClock_ = std::make_shared<services::relay::ManualTimeSource>();
    relay_ = std::make_unique<services::relay::RelayCore>(services::relay::RelayOptions{},
                                                          wiring::RealtimeTokenVerifier(*backend_), relayClock_);
    wiring::ForwardBans(*backend_, *relay_);
    social_ = std::make_unique<wiring::EmbeddedSocial>(*backend_);
    auto title = core::TitleContentReader::ReadDirectory(*backendOptions.content_dir);
    if (!title.ok()) {
      out_ << "The title's content cannot be read from " << backendOptions.content_dir->string() << ".\n";
      return false;
    }
    title_ = title.value();
    return true;
  }

  bool OpenPhone() {
    std::string problem;
    const auto folder = device_identity::DeviceFolder(DevicesFolder(data_), options_.device, &problem);
    if (!folder) {
      out_ << "--device: " << problem << ".\n";
      return false;
    }
    std::string note;
    auto id = device_identity::LoadOrCreate(*folder, &note);
    if (!note.empty()) out_ << note << '\n';
    if (!id) return false;
    deviceId_ = *id;
    out_ << "Phone \"" << options_.device << "\", its data in " << data_.string() << '\n';
    engine::WorldOptions worldOptions;
    worldOptions.seed = options_.seed;
    worldOptions.deviceId = *id;
    worldOptions.applicationVersion = "1.0.0";
    worldOptions.settingsFolder = *folder;
    world_ = std::make_unique<engine::World>(worldOptions);
    world_->SetShaper(std::make_shared<platform::ArabicTextShaper>());
    if (options_.printLog) world_->log().SetSink([this](const std::string& line) { out_ << line << '\n'; });
    world_->log().SetKeepLines(false);
    client_ = std::make_shared<wiring::InProcessBackendClient>(*backend_, world_->inbox());
    world_->SetService<platform::BackendClient>(client_);
    world_->SetService<platform::PaymentSheet>(std::make_shared<wiring::SandboxPaymentSheet>(payments_));
    world_->SetService<platform::RealtimeClient>(wiring::MakeInProcessRealtimeClient(*relay_, *world_));
    social_->Equip(*world_);
    scenes::RegisterScenes(*world_, SettingsFor(title_));
    RegisterCatalogModels(*world_, title_);
    answerer_ = std::make_unique<PopupAnswerer>(*world_, "Rider" + id->substr(0, 6));
    return true;
  }

  // One step of the session, in a fixed order: relay time moves, popups are answered, the duel bot
  // acts, the World ticks, and the transcript looks at what the tick did. The bot and the
  // transcript exist only during a duel, so both may be null.
  void Frame() {
    relayClock_->Advance(kRelayFrame);
    answerer_->BeforeFrame();
    if (bot_) bot_->BeforeFrame();
    world_->Tick(kFrame);
    if (transcript_) transcript_->AfterFrame();
  }

  // Runs whole frames until the time has passed, so it may end up to one frame late; 0.5 s is
  // about 30 frames.
  void RunFor(float seconds) {
    const double end = world_->Time() + static_cast<double>(seconds);
    while (world_->Time() < end) Frame();
  }

  // The limit is the World's total time, not the time since this call: with maxSeconds at 600 and
  // 550 already played, a wait gets about 50 s. The condition is asked before the limit, so one
  // that already holds succeeds without a frame.
  template <class Done>
  bool RunUntil(Done done) {
    while (!done()) {
      if (world_->Time() > static_cast<double>(options_.maxSeconds)) return false;
      Frame();
    }
    return true;
  }

  bool RunStartup() {
    world_->LoadScene(scenes::kMenuSceneIndex);
    // Ready means that the loading screen is gone, the account has both a gender and a name, and
    // the character popup is closed. PopupAnswerer supplies the last three for a new account while
    // these frames run.
    const bool ready = RunUntil([] {
      UIManager* ui = UIManager::instance();
      PlayFabManager* backend = PlayFabManager::instance();
      return ui && backend && !ui->Loading->activeSelf() && !backend->SelectedGender.empty() &&
             !backend->PlayerDisplayName.empty() && !ui->ChooseCharacterPopup->activeSelf();
    });
    RunFor(0.5f);  // the missions read after the end of loading
    PlayFabManager& backend = *PlayFabManager::instance();
    if (!ready) {
      out_ << "The start-up chain did not reach its end.\n";
      return false;
    }
    out_ << "Logged in as " << backend.PlayerDisplayName << " (" << backend.PlayfabPlayerID << "), "
         << backend.SelectedGender << (answerer_->AskedForName() ? ", a new account named by the bot" : "") << '\n';
    WriteBalances("Balances");
    return true;
  }

  void WriteBalances(const char* label) {
    out_ << label << ": " << bot::ShopBot::Silver() << " silver, " << bot::ShopBot::Gold() << " gold\n";
  }

  // The welcome screen of a device that never finished the tutorial: the bot plays it as
  // a new player would, and the menu it comes back to shows its own tutorial once.
  bool PlayTutorial() {
    // The welcome screen's button is the test for an unfinished tutorial. When it is absent the
    // step counts as passed, so a later run of the same device goes on.
    if (!world_->Find("BeginTutorialButton")) {
      out_ << "The tutorial was finished on an earlier run: straight to the menu.\n";
      return true;
    }
    out_ << "Tutorial: the welcome screen offers a duel against the coach, and the bot takes it.\n";
    // Mixing the seed with a constant gives the bot random numbers apart from the World's, and the
    // same seed still repeats the same run.
    const bot::TutorialResult result =
        bot::PlayTutorial(*world_, bot::BotSkill{}, options_.seed ^ 0x7f4a7c159e3779b9ULL, options_.maxSeconds, kFrame,
                          [this] {
                            // Repeats the relay and popup steps of Frame without its tick, since
                            // PlayTutorial is given the World and the frame length to step by
                            // itself.
                            relayClock_->Advance(kRelayFrame);
                            answerer_->BeforeFrame();
                          });
    if (!result.decided || !result.backAtMenu) {
      out_ << "The tutorial did not come to an end.\n";
      return false;
    }
    out_ << "Tutorial " << (result.won ? "won" : "lost") << " against the coach in " << result.rounds
         << (result.rounds == 1 ? " round" : " rounds") << " (" << result.taps << " taps)\n";
    // The menu counts as back when its loading screen is hidden and the duel's referee is gone.
    const bool menu = RunUntil([] {
      UIManager* ui = UIManager::instance();
      return ui && !ui->Loading->activeSelf() && NetworkGameManager::instance() == nullptr;
    });
    RunFor(0.5f);
    UIManager* ui = UIManager::instance();
    if (menu && ui && ui->UITutorial && ui->UITutorial->activeInHierarchy()) {
      out_ << "Back at the menu, its tutorial shows the buttons once.\n";
    }
    return menu;
  }

  // Collects what the missions screen shows as completed and not yet collected.
  void Collect(bot::ProgressionBot& progression) {
    const MissionsManager* missions = MissionsManager::instance();
    bool waiting = false;
    // Without a manager the loop runs over an empty list, which reads the same as having nothing
    // to collect.
    for (const auto& item : missions ? missions->missionItems : std::vector<engine::Ref<MissionItem>>{}) {
      if (item && item->IsCompleted && !item->IsCollected) waiting = true;
    }
    // The bot is sent to collect only when at least one mission waits, so the output says plainly
    // when there is none.
    if (waiting) {
      progression.CollectCompleted();
    } else {
      out_ << "No completed mission waits to be collected.\n";
    }
  }

  // Spins the wheel until the title's limit, unless an earlier day's spins still lock it.
  void Spin(bot::ProgressionBot& progression) {
    const SpinnerManager* spinner = SpinnerManager::instance();
    // The lock is checked first, so a locked wheel is reported with its remaining time and not
    // pressed.
    if (spinner && spinner->LockedObject && spinner->LockedObject->activeSelf()) {
      out_ << "The spinner is still locked for " << (spinner->TimerText ? spinner->TimerText->text : std::string())
           << ": no spin this time.\n";
      return;
    }
    progression.SpinWithinLimit();
  }

  // The silver the Rockey entry fee takes; a fee in gold leaves the silver alone.
  static int SilverFee() {
    const MatchMakingManager& mm = *MatchMakingManager::instance();
    // A fee of 50 in \"ch\" gives 50; a fee of 50 in \"gd\" gives 0, so the showroom holds back no
    // silver for it.
    return mm.RockeyFeesCurrency == "ch" ? mm.RockeyFees : 0;
  }

  // The showroom: the cheapest gun and hat the bot does not own, bought with silver,
  // gold changed for silver in the store where that is what it takes, both worn, and the
  // entry fee of the next duel kept back.
  void VisitShowroom() {
    bot::ShopBot shop(*world_, [this](float seconds) { RunFor(seconds); });
    out_ << "Showroom: the fighter has health " << bot::ShopBot::TotalHealth() << " and damage "
         << bot::ShopBot::TotalDamage() << '\n';
    struct Wanted {
      std::string slotButton;  // empty for the gun carousel
      bot::ShopOffer offer;
    };
    // The gun goes in before the hat, so it has the first claim on the budget.
    std::vector<Wanted> wanted;
    if (auto gun = shop.CheapestNewGun()) wanted.push_back({"", *gun});
    if (auto hat = shop.CheapestNewPart("HatsButton")) wanted.push_back({"HatsButton", *hat});
    if (wanted.empty()) {
      out_ << "The bot already owns every gun and hat sold for silver.\n";
      return;
    }
    const int fee = SilverFee();
    // Without such an offer in the store the rate is 0, and gold then adds nothing to the budget.
    const int perChange = shop.SilverOfferFor(kGoldPerChange).value_or(0);
    // Only whole changes count, so the division comes first. With 300 silver, 25 gold, 100 silver
    // per change and a fee of 50, the budget is 300 + 2 * 100 - 50 = 450; multiplying first would
    // wrongly count the 5 gold left over.
    const int budget = bot::ShopBot::Silver() + bot::ShopBot::Gold() / kGoldPerChange * perChange - fee;
    std::vector<Wanted> chosen;
    int cost = 0;
    for (const Wanted& w : wanted) {
      // With that budget of 450, a gun at 350 is chosen and a hat at 150 is refused, as 500 is too
      // much. A hat at 100 would just fit.
      if (cost + w.offer.price <= budget) {
        chosen.push_back(w);
        cost += w.offer.price;
      } else {
        out_ << "The " << w.offer.name << " costs " << w.offer.price << " silver: more than the bot can spend now\n";
      }
    }
    // Changes gold only as far as the purchases and the fee need it. For the gun at 350 and the
    // fee of 50 the target is 400, so 300 silver takes one change and the other gold stays.
    while (!chosen.empty() && bot::ShopBot::Silver() < cost + fee && bot::ShopBot::Gold() >= kGoldPerChange) {
      const int gained = shop.ChangeGoldForSilver(kGoldPerChange);
      // A change that brings nothing would leave silver and gold as they were and the loop would
      // not end, so it stops here.
      if (gained <= 0) break;
      out_ << "Changed " << kGoldPerChange << " gold for " << gained << " silver in the store\n";
    }
    bool bought = false;
    // Buy stands on the left so that it runs for every chosen item; with `bought` first, the hat
    // would be skipped once the gun was bought.
    for (const Wanted& w : chosen) bought = Buy(shop, w.slotButton, w.offer) || bought;
    out_ << (bought ? "New totals: health " : "The fighter keeps health ") << bot::ShopBot::TotalHealth()
         << ", damage " << bot::ShopBot::TotalDamage() << '\n';
  }

  // An empty slot button means the gun carousel. The printed price is what the purchase reports as
  // paid, not the price of the offer.
  bool Buy(bot::ShopBot& shop, const std::string& slotButton, const bot::ShopOffer& offer) {
    const bool gun = slotButton.empty();
    const bot::ShopPurchase purchase = gun ? shop.BuyGun(offer) : shop.BuyPart(slotButton, offer);
    if (!purchase.bought) {
      out_ << "The " << offer.name << " could not be bought; nothing changed\n";
      return false;
    }
    out_ << "Bought the " << offer.name << " for " << purchase.paid << " silver";
    if (purchase.worn) out_ << (gun ? ", and the fighter carries it" : ", and the fighter wears it");
    out_ << '\n';
    return true;
  }

  // Takes the duel from the menu's quick challenge to the return to the menu. Each stage waits for
  // a state the next one needs, and a stage that fails writes its reason and returns false. True
  // takes both a decision and a return to the menu.
  bool PlayDuel() {
    MatchMakingManager& mm = *MatchMakingManager::instance();
    AIManager& ai = *AIManager::instance();
    // Checked before the fee and the search, because this duel relies on a computer opponent
    // standing in.
    if (ai.NormalAiIdsList.empty()) {
      out_ << "The title has no computer opponents.\n";
      return false;
    }
    out_ << "Rockey: " << mm.RookieRounds << (mm.RookieRounds == 1 ? " round" : " rounds") << ", entry fee "
         << Money(mm.RockeyFees, mm.RockeyFeesCurrency) << ", prize " << Money(mm.RockeyRewared, mm.RockeyRewardCurrency)
         << '\n';
    // For a fee in gold SilverFee is 0, so this check passes and the menu itself has to accept or
    // refuse the challenge.
    if (bot::ShopBot::Silver() < SilverFee()) {
      out_ << "Not enough silver for the Rockey entry fee of " << mm.RockeyFees << ".\n";
      return false;
    }
    if (!menu_->StartQuickChallenge()) {
      out_ << "The quick challenge did not start a search.\n";
      return false;
    }
    RunFor(0.2f);
    const Participant& fighter = ParticipantsData::instance()->LocalPlayer;
    out_ << "The bot goes in with health " << fighter.TotalHealth << " and damage " << fighter.TotalDamage << '\n';
    const auto* realtime = world_->Service<platform::RealtimeClient>();
    // Waits for both: the computer opponent is active and the phone has left its realtime room.
    if (!RunUntil([&] { return ai.AIIsActive && !realtime->InRoom(); })) {
      out_ << "The search found nobody and no computer opponent came.\n";
      return false;
    }
    const PhotonManager* photon = PhotonManager::instance();
    out_ << "Nobody else came within " << (photon ? photon->MatchMakingTimeout : 0.0f)
         << " s: a computer opponent stands in.\n";
    bot::DuelTranscript::Forward forward;
    // While the transcript listens to the World's log, the phone's own sink gets no lines. With
    // --verbose this function passes them on.
    if (options_.printLog) forward = [this](const std::string& line) { out_ << line << '\n'; };
    transcript_ = std::make_unique<bot::DuelTranscript>(*world_, out_, forward, "the bot", "the computer");
    // The scene index alone is not enough; the referee has to exist as well before the bot starts
    // to play.
    if (!RunUntil([this] { return world_->ActiveSceneIndex() == scenes::kGameSceneIndex && NetworkGameManager::instance(); })) {
      out_ << "The duel did not load.\n";
      return false;
    }
    // From here on Frame lets the bot act before each tick. Its constant differs from the
    // tutorial's, so the two bots draw different numbers from one seed.
    bot_ = std::make_unique<bot::DuelBot>(*world_, bot::BotSkill{}, options_.seed ^ 0x9e3779b97f4a7c15ULL);
    const bool back = RunUntil([this] { return transcript_->BackAtMenu() && SceneObjectsReady(); });
    // Needs the bot's tap count, so it comes before the bot is released.
    transcript_->WriteSummary(bot_->Taps());
    if (!transcript_->Decided()) out_ << "The duel was not decided.\n";
    // Saved now because the transcript is destroyed on the next line. The sink is set again only
    // after that, so the transcript's end cannot undo it.
    const bool decided = transcript_->Decided();
    transcript_.reset();
    // The log goes back to the phone's own sink.
    if (options_.printLog) world_->log().SetSink([this](const std::string& line) { out_ << line << '\n'; });
    bot_.reset();
    return decided && back;
  }

  // True at the menu with no duel left: the menu's manager is there and the referee is gone.
  bool SceneObjectsReady() const { return UIManager::instance() != nullptr && NetworkGameManager::instance() == nullptr; }

  const ProfileDemoOptions& options_;
  std::ostream& out_;
  std::unique_ptr<core::BackendCore> backend_;
  std::shared_ptr<core::SandboxPaymentProvider> payments_;
  std::shared_ptr<services::relay::ManualTimeSource> relayClock_;
  std::unique_ptr<services::relay::RelayCore> relay_;
  std::unique_ptr<wiring::EmbeddedSocial> social_;
  core::TitleContent title_;
  std::unique_ptr<engine::World> world_;
  std::shared_ptr<wiring::InProcessBackendClient> client_;
  std::unique_ptr<PopupAnswerer> answerer_;
  std::unique_ptr<bot::MenuBot> menu_;
  std::unique_ptr<bot::DuelBot> bot_;
  std::unique_ptr<bot::DuelTranscript> transcript_;
  fs::path data_;
  std::string deviceId_;
};

}  // namespace

// The Demo is a temporary, so its destructor has unlinked the bans and released the World before
// the caller gets the code.
int RunProfileDemo(const ProfileDemoOptions& options, std::ostream& out) { return Demo(options, out).Run(); }

void AddProfileDemoCommand(CLI::App& app, std::ostream& out) {
  // Parsing happens after this function returns. The callbacks share the pointer, which also keeps
  // the fields bound by reference alive; `out` is captured by reference and has to last as long.
  auto options = std::make_shared<ProfileDemoOptions>();
  CLI::App* demo = app.add_subcommand("demo", "A new player's first session: every screen of the menu once, the tutorial and a duel");
  CheckDeviceName(*demo->add_option("--device", options->device,
                                    "The phone's name: the same name continues the same account"));
  // The default is shown in the help text only. dataFolder stays empty unless --data is given, and
  // DataFolder then works out the default at run time.
  CheckDataFolder(*demo->add_option_function<std::string>(
                           "--data", [options](const std::string& dir) { options->dataFolder = dir; },
                           "Where the phones and the embedded backend keep their data")
                       ->default_str(DefaultDataFolderText()));
  CheckContentFolder(*demo->add_option_function<std::string>(
                              "--content", [options](const std::string& dir) { options->contentFolder = dir; },
                              "The title's content folder, read when the backend store is new")
                          ->default_str(services::backend::BackendOptions::DefaultContentDirectory().string()));
  CheckSeed(*demo->add_option("--seed", options->seed, "Seed of the phone's World"));
  demo->add_flag("--verbose", options->printLog, "Print the game's and the backend's log lines");
  ShowDefaults(*demo);
  demo->footer(ExitCodeRule());
  demo->callback([options, &out] {
    const int code = RunProfileDemo(*options, out);
    // A non-zero code leaves the callback as CLI11's RuntimeError, which carries it to whoever
    // runs the parser.
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace dustup::app
