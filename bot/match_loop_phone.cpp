/*
 * Plays matches in a loop on one World as a state machine. BeforeFrame runs the handler of the
 * current stage, which does a small step and calls Enter when it is time to move on; CheckStall
 * then limits how long a stage may last. The usual circle is InMenu, Pressing, Searching, Dueling,
 * Returning, Settling and back to InMenu. The balance and the mode's prices are noted before the
 * taps and compared with the balance after the duel. Results and errors go to the tally, and Idle,
 * Broke and Stalled are final.
 */
#include "bot/match_loop_phone.h"

#include <memory>
#include <utility>

#include "backend/play_fab_manager.h"
#include "duel/ai_manager.h"
#include "duel/network_game_manager.h"
#include "duel/training_manager.h"
#include "matchmaking/photon_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/ui.h"
#include "platform/realtime/realtime_client.h"
#include "scenes/scene_settings.h"
#include "shop/local_player_inventory.h"

namespace dustup::bot {

namespace {

using Mode = MatchMakingManager::MatchMode;
using Currency = LocalPlayerInventory::CurrencyType;
// The least time, in World seconds, between two connection attempts made by WaitInMenu.
constexpr double kReconnectSeconds = 6.0;

// The buttons a player taps from the menu to search a mode.
std::vector<std::string> ButtonsOf(Mode mode) {
  // The order of the names is the order of the taps, since Press walks the list by index. Modes
  // without a case of their own take the Newbie path.
  switch (mode) {
    case Mode::Rockey: return {"PlayButton", "QuickChallengeButton"};
    case Mode::Pro: return {"PlayButton", "MultiplayerButton", "ProChallengeButton"};
    default: return {"PlayButton", "MultiplayerButton", "NewbieChallengeButton"};
  }
}

// An empty result means the cause is no error: either there was none, or this client closed the
// connection itself. LinkWatch relies on that to decide what to report.
std::string CauseName(platform::DisconnectCause cause) {
  using platform::DisconnectCause;
  switch (cause) {
    case DisconnectCause::ServerUnreachable: return "relay unreachable";
    case DisconnectCause::ConnectionLost: return "relay connection lost";
    case DisconnectCause::AuthenticationFailed: return "relay refused admission: authentication";
    case DisconnectCause::GameVersionMismatch: return "relay refused admission: game version";
    case DisconnectCause::ServerFull: return "relay refused admission: full";
    case DisconnectCause::ServerClosed: return "relay closed the connection";
    case DisconnectCause::None:
    case DisconnectCause::ClientDisconnect: break;
  }
  return {};
}

// What the relay says that no player should meet: the link going away, a room refused.
// A random join that finds no room is the ordinary way to open one, so it is no error.
class LinkWatch final : public platform::RealtimeListener {
 public:
  explicit LinkWatch(BotsTally& tally) : tally_(tally) {}
  void OnDisconnected(platform::DisconnectCause cause) override {
    if (const std::string name = CauseName(cause); !name.empty()) tally_.AddError(name);
  }
  void OnCreateRoomFailed(platform::RealtimeErrorCode code, const std::string&) override {
    tally_.AddError("relay refused a new room (code " + std::to_string(static_cast<int>(code)) + ")");
  }

 private:
  BotsTally& tally_;
};

// A currency's code in the title's match settings: "ch" silver, "gd" gold.
void Charge(int amount, const std::string& currency, int& silver, int& gold) {
  // The amount is signed: charging -50 "ch" to 200 silver leaves 150. Other codes change neither
  // balance.
  if (currency == "ch") silver += amount;
  if (currency == "gd") gold += amount;
}

}  // namespace

// `options` and `mayStart` are moved from in the initializer list, so `random_` and `buttons_`
// read the member `options_`. That needs `options_` to stay declared before both in the class.
MatchLoopPhone::MatchLoopPhone(engine::World& world, MatchLoopOptions options, BotsTally& tally,
                               std::function<bool()> mayStart)
    : world_(world), options_(std::move(options)), tally_(tally), may_start_(std::move(mayStart)),
      random_(options_.seed), buttons_(ButtonsOf(options_.mode)) {
  // The listener is registered by raw pointer while `watch_` owns it, so the destructor has to
  // take it off the client before the object is freed. Without a realtime service no listener is
  // made.
  if (auto* realtime = world_.Service<platform::RealtimeClient>()) {
    watch_ = std::make_unique<LinkWatch>(tally_);
    realtime->AddListener(watch_.get());
  }
  // The stage clock starts at the World's current time. Left at 0, a World already 200 s old would
  // exceed a 120 s limit on the first check.
  stage_since_ = world_.Time();
}

MatchLoopPhone::~MatchLoopPhone() {
  auto* realtime = world_.Service<platform::RealtimeClient>();
  if (realtime && watch_) realtime->RemoveListener(watch_.get());
}

std::string MatchLoopPhone::StageName(Stage stage) {
  switch (stage) {
    case Stage::Booting: return "starting up";
    case Stage::Tutorial: return "playing the tutorial";
    case Stage::InMenu: return "waiting in the menu for the relay's lobby";
    case Stage::Pressing: return "tapping the mode's buttons";
    case Stage::Searching: return "searching";
    case Stage::Dueling: return "duelling";
    case Stage::Returning: return "returning to the menu";
    case Stage::Settling: return "waiting for the fee and the prize";
    case Stage::Idle: return "idle";
    case Stage::Broke: return "out of money";
    case Stage::Stalled: return "stalled";
  }
  return {};
}

// Pressing is left out because MatchStarted is tallied on leaving it. CheckStall uses this to know
// whether a started match has to be counted as abandoned.
bool MatchLoopPhone::InMatch() const {
  return stage_ == Stage::Searching || stage_ == Stage::Dueling || stage_ == Stage::Returning ||
         stage_ == Stage::Settling;
}

// One handler runs per call, so a stage entered now does its first work in the next call. The
// final stages return before the stall check.
void MatchLoopPhone::BeforeFrame() {
  engine::World::Scope scope(world_);
  switch (stage_) {
    case Stage::Booting: Boot(); break;
    case Stage::Tutorial: PlayTutorial(); break;
    case Stage::InMenu: WaitInMenu(); break;
    case Stage::Pressing: Press(); break;
    case Stage::Searching: Search(); break;
    case Stage::Dueling: Duel(); break;
    case Stage::Returning: Return(); break;
    case Stage::Settling: Settle(); break;
    case Stage::Idle:
    case Stage::Broke:
    case Stage::Stalled: return;
  }
  CheckStall();
}

// Restarts the stage clock, even when the stage stays the same; both the stall limit and the
// settling time are measured from it.
void MatchLoopPhone::Enter(Stage next) {
  if (next != stage_) world_.log().Log("Bot: " + StageName(next));
  stage_ = next;
  stage_since_ = world_.Time();
}

// Waiting in the menu counts as well: with a limit of 120 s, a pause of 130 s before a search
// would end as a stall. The pauses and the settling time in the options must stay below
// `stallSeconds`.
void MatchLoopPhone::CheckStall() {
  if (Over() || world_.Time() - stage_since_ < options_.stallSeconds) return;
  // Asked before Enter changes the stage, as Stalled itself is not part of a match.
  const bool inMatch = InMatch();
  tally_.AddError("stalled " + StageName(stage_));
  if (inMatch) tally_.MatchAbandoned();
  Enter(Stage::Stalled);
}

// The start-up chain, login included, is over once the loading screen is gone.
void MatchLoopPhone::Boot() {
  const UIManager* ui = UIManager::instance();
  // A new player picks a body first, as a person at the popup would.
  if (ui && Showing(ui->ChooseCharacterPopup)) {
    // Tried again each frame while the popup stays up; the boot goes on only once it is gone.
    engine::PressButton(world_, "MaleCharacterButton");
    return;
  }
  if (world_.Find("Loading") != nullptr) return;
  if (const PlayFabManager* backend = PlayFabManager::instance()) player_id_ = backend->PlayfabPlayerID;
  search_at_ = world_.Time() + options_.firstSearchAfter;
  Enter(Stage::InMenu);
}

// The scene index alone is not enough, as the loading screen can still cover the menu; both
// conditions must hold.
bool MatchLoopPhone::MenuReady() const {
  return world_.ActiveSceneIndex() == scenes::kMenuSceneIndex && world_.Find("Loading") == nullptr;
}

// A new player's menu opens on the tutorial's welcome, which covers the mode buttons: the
// player goes through the tutorial first.
bool MatchLoopPhone::StartTutorialIfWelcomed() {
  const TrainingManager* training = TrainingManager::instance();
  if (!training || !Showing(training->WelcomeCanvas)) return false;
  // The XOR gives the tutorial a seed different from the phone's own, yet still fixed by the
  // options, so a run can be repeated.
  tutorial_ = std::make_unique<TutorialBot>(world_, options_.skill, options_.seed ^ 0x7475746fu);
  Enter(Stage::Tutorial);
  return true;
}

void MatchLoopPhone::PlayTutorial() {
  // `tutorial_` is set just before this stage is entered and released when it is done, so it is
  // not null here.
  tutorial_->BeforeFrame();
  if (tutorial_->phase() != TutorialBot::Phase::Done) return;
  tutorial_.reset();
  tally_.TutorialPlayed();
  // New players finish their tutorials together; the first search keeps its place in the
  // ramp, so that they do not all open rooms at once.
  search_at_ = world_.Time() + options_.firstSearchAfter + Think();
  Enter(Stage::InMenu);
}

// A row of gates, tried again each frame: menu ready, no tutorial welcome, in the lobby, pause
// over, new matches still wanted. Only past the last one does the phone start to tap.
void MatchLoopPhone::WaitInMenu() {
  platform::RealtimeClient* realtime = world_.Service<platform::RealtimeClient>();
  if (!realtime || !MenuReady()) return;
  if (StartTutorialIfWelcomed()) return;
  // The start-up chain connects; while the relay cannot be reached the phone tries again
  // now and then, as the game's own check does.
  if (!realtime->IsConnected() && world_.Time() >= next_connect_) {
    next_connect_ = world_.Time() + kReconnectSeconds;
    if (PhotonManager* photon = PhotonManager::instance()) photon->ConnectToPhotonMasterUsingSettings();
  }
  if (!realtime->InLobby()) return;
  // Counted once per phone, although the phone passes through the lobby again before each match.
  if (!counted_lobby_) {
    counted_lobby_ = true;
    tally_.ReachedLobby();
  }
  if (world_.Time() < search_at_) return;
  if (!may_start_()) {
    Enter(Stage::Idle);
    return;
  }
  // Both are taken before the first tap, because Expected works from the balance as it was before
  // the fee.
  before_ = Balance();
  purse_ = PurseOfMode();
  press_index_ = 0;
  Enter(Stage::Pressing);
}

// One button a frame, each once it shows, as the panels open one after the other.
void MatchLoopPhone::Press() {
  // The welcome may also appear between two taps. The tutorial then takes over and leads back to
  // InMenu, from where the taps begin again at the first button.
  if (StartTutorialIfWelcomed()) return;
  if (press_index_ < buttons_.size()) {
    const std::string& button = buttons_[press_index_];
    // The index moves on only after a press that worked; a button that is not there yet is tried
    // again in the next frame.
    if (world_.Find(button) != nullptr && engine::PressButton(world_, button)) ++press_index_;
    if (press_index_ < buttons_.size()) return;
  }
  const UIManager* ui = UIManager::instance();
  // Looked at before the mode is checked: a player who cannot pay starts no match, so nothing is
  // tallied and the phone ends in Broke.
  if (ui && (Showing(ui->NotEnoughSilverPopup) || Showing(ui->NotEnoughGoldPopup))) {
    Enter(Stage::Broke);
    return;
  }
  const MatchMakingManager* mm = MatchMakingManager::instance();
  // The match counts as started once the match maker has taken on the requested mode. Until then
  // the phone stays in this stage, and the stall limit ends a wait that leads nowhere.
  if (!mm || mm->CurrentMatchMode != options_.mode) return;
  tally_.MatchStarted();
  // The search latency is measured in real time, unlike the stage limits, which use the World's
  // clock.
  search_started_ = std::chrono::steady_clock::now();
  matched_ = false;
  decided_ = false;
  end_ = {};
  Enter(Stage::Searching);
}

bool MatchLoopPhone::Showing(const engine::Ref<engine::GameObject>& popup) {
  return popup && popup->activeInHierarchy();
}

void MatchLoopPhone::Search() {
  const platform::RealtimeClient* realtime = world_.Service<platform::RealtimeClient>();
  // A room with one player is still a search. `matched_` keeps the latency from being added again
  // in later frames.
  if (!matched_ && realtime && realtime->InRoom() && realtime->PlayerCount() >= 2) {
    matched_ = true;
    end_.room = realtime->RoomName();
    tally_.AddLatency(BotsTally::Latency::SearchToMatch, std::chrono::steady_clock::now() - search_started_);
  }
  // The referee's existence marks the start of the duel, whether or not a second player was seen
  // in the room.
  if (!NetworkGameManager::instance()) return;
  const AIManager* ai = AIManager::instance();
  end_.vsComputer = ai && ai->AIIsActive;
  // A room noted earlier in the search is dropped, since a duel against the computer was not
  // played in it.
  if (end_.vsComputer) end_.room.clear();
  // Each finished match shifts the seed: with seed 1 the first duel gets 1000003 and the third
  // 1000005. An abandoned duel does not raise `matches_`, so the one after it uses the same seed.
  duel_ = std::make_unique<DuelBot>(world_, options_.skill, options_.seed * 1000003u + static_cast<std::uint64_t>(matches_));
  Enter(Stage::Dueling);
}

void MatchLoopPhone::Duel() {
  duel_->BeforeFrame();
  const NetworkGameManager* referee = NetworkGameManager::instance();
  // The result has to be copied while the referee still exists. It is taken once; if the opponent
  // left before the game finished, it counts as a win by forfeit.
  if (referee && !decided_ && (referee->GameIsFinished || world_.Find("OpponentLeft"))) {
    decided_ = true;
    end_.byForfeit = !referee->GameIsFinished;
    end_.draw = referee->GameIsFinished && referee->PlayersDraw;
    end_.won = referee->GameIsFinished ? referee->LocalPlayerWon : true;
  }
  // The bot keeps playing after the result, as the way out of the result screen is still ahead;
  // the stage ends when the referee is gone.
  if (referee) return;
  if (!decided_) {
    Abandon("a duel ended without a result");
    return;
  }
  Enter(Stage::Returning);
}

void MatchLoopPhone::Return() {
  // Entering Settling restarts the clock, so `settleSeconds` counts from the moment the menu is
  // ready, not from the end of the duel.
  if (MenuReady()) Enter(Stage::Settling);
}

// The fee left and the prize came in through the backend's answers; the match counts as
// paid once the balance shows both.
void MatchLoopPhone::Settle() {
  // A draw is closed without looking at the balance and is recorded with no prize paid.
  if (end_.draw) {
    EndMatch(false);
    return;
  }
  const Balances now = Balance();
  const Balances expected = Expected();
  // Both currencies must match exactly. With 100 silver before, a fee of 10 and a reward of 18, a
  // winner waits for 108 and a loser for 90. A loser who matches still ends with `prizePaid`
  // false.
  if (now.silver == expected.silver && now.gold == expected.gold) {
    EndMatch(end_.won);
    return;
  }
  // The answers may come late, so a mismatch becomes an error only after the waiting time; the
  // match is then counted as ended, not as abandoned.
  if (world_.Time() - stage_since_ < options_.settleSeconds) return;
  tally_.AddError(end_.won ? "the winner's prize was not paid" : "the loser's balance is not the fee less");
  EndMatch(false);
}

MatchLoopPhone::Balances MatchLoopPhone::Balance() const {
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  if (!inventory) return {};
  return {inventory->GetCurrencyBalance(Currency::Cash), inventory->GetCurrencyBalance(Currency::Gold)};
}

// Returns a copy, so the check after the duel uses the prices that held before the taps. Without a
// match maker the fee and the reward are 0.
MatchLoopPhone::Purse MatchLoopPhone::PurseOfMode() const {
  const MatchMakingManager* mm = MatchMakingManager::instance();
  if (!mm) return {};
  switch (options_.mode) {
    case Mode::Rockey: return {mm->RockeyFees, mm->RockeyFeesCurrency, mm->RockeyRewared, mm->RockeyRewardCurrency};
    case Mode::Pro: return {mm->ProFees, mm->ProFeesCurrency, mm->ProRewared, mm->ProRewardCurrency};
    default: return {mm->NewbieFees, mm->NewbieFeesCurrency, mm->NewbieReward, mm->NewbieRewardCurrency};
  }
}

// The fee is taken from winner and loser alike; the reward is added on top for the winner,
// possibly in another currency.
MatchLoopPhone::Balances MatchLoopPhone::Expected() const {
  Balances expected = before_;
  Charge(-purse_.fee, purse_.feeCurrency, expected.silver, expected.gold);
  if (end_.won) Charge(purse_.reward, purse_.rewardCurrency, expected.silver, expected.gold);
  return expected;
}

// The one place where a match is reported as ended. `end_` must be complete by now, and `matches_`
// goes up here so that the next duel gets a new seed.
void MatchLoopPhone::EndMatch(bool prizePaid) {
  end_.prizePaid = prizePaid;
  tally_.MatchEnded(end_);
  ++matches_;
  duel_.reset();
  search_at_ = world_.Time() + Think();
  Enter(Stage::InMenu);
}

// The counterpart of EndMatch for a duel without a result: it leaves `matches_` alone and skips
// the balance check, and the phone still goes on to another search.
void MatchLoopPhone::Abandon(const std::string& why) {
  tally_.AddError(why);
  tally_.MatchAbandoned();
  duel_.reset();
  search_at_ = world_.Time() + Think();
  Enter(Stage::InMenu);
}

// Draws from the phone's own seeded generator, so the same options give the same sequence of
// pauses.
double MatchLoopPhone::Think() {
  return static_cast<double>(
      random_.Range(static_cast<float>(options_.thinkMin), static_cast<float>(options_.thinkMax)));
}

}  // namespace dustup::bot
