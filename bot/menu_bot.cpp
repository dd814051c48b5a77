#include "bot/menu_bot.h"

#include "matchmaking/custom_room_item.h"
#include "matchmaking/match_making_manager.h"
#include "menu/settings_manager.h"
#include "platform/engine/ui.h"
#include "platform/realtime/realtime_client.h"
#include "progression/leaderboard_entry.h"
#include "progression/leaderboard_manager.h"
#include "shop/iap_item.h"
#include "shop/local_player_inventory.h"
#include "shop/silver_store_item.h"
#include "social/friends_manager.h"

namespace dustup::bot {

namespace {

// A search waits in its room for the cancel button before the bot presses it.
constexpr float kRoomWait = 5.0f;
// Used in two ways: as the limit of a WaitFor, which can end sooner, and as a fixed time to run
// before a list is read.
constexpr float kScreenWait = 1.0f;
constexpr float kOnlinePlayersWait = 3.0f;

// A mode button, the fee it checks and whether it sits behind the lobby's modes button.
struct ModeButton {
  // The fee and its currency are pointers to members, so the table holds no prices; they are read
  // from the match maker at the time of use.
  const char* button;
  int MatchMakingManager::*fee;
  std::string MatchMakingManager::*currency;
  bool behindModes;
};

constexpr ModeButton kModeButtons[] = {
    {"NewbieChallengeButton", &MatchMakingManager::NewbieFees, &MatchMakingManager::NewbieFeesCurrency, true},
    {"ProChallengeButton", &MatchMakingManager::ProFees, &MatchMakingManager::ProFeesCurrency, true},
    {"QuickChallengeButton", &MatchMakingManager::RockeyFees, &MatchMakingManager::RockeyFeesCurrency, false},
};

// Returns null for a name that is not in the table. A pointer it does return stays valid, as the
// table lasts as long as the program.
const ModeButton* FindMode(const std::string& button) {
  for (const ModeButton& mode : kModeButtons) {
    if (button == mode.button) return &mode;
  }
  return nullptr;
}

const char* CurrencyName(const std::string& code) {
  if (code == "ch") return "silver";
  if (code == "gd") return "gold";
  return "of an unknown currency";
}

// Codes other than "gd" read the Cash balance, and a missing inventory counts as 0.
int Balance(const std::string& code) {
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  if (!inventory) return 0;
  return inventory->GetCurrencyBalance(code == "gd" ? ShopData::CurrencyType::Gold : ShopData::CurrencyType::Cash);
}

std::string Fee(const MatchMakingManager& mm, const ModeButton& mode) {
  // `mode.fee` is evaluated first, and `.*` then reads that member of `mm`. A fee of 50 in "ch"
  // gives "50 silver".
  return std::to_string(mm.*mode.fee) + " " + CurrencyName(mm.*mode.currency);
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

// The half second runs after a failed press too, so callers can look at the screen straight away.
// The result tells them whether there was a button to press.
bool MenuBot::Press(const std::string& name) {
  const bool pressed = engine::PressButton(world_, name);
  run_(0.5f);
  return pressed;
}

// A missing object and an object without a text both give an empty string, so callers cannot tell
// the two apart.
std::string MenuBot::Label(const std::string& name) const {
  const engine::GameObject* object = world_.Find(name);
  const auto* text = object ? object->GetComponent<engine::Text>() : nullptr;
  return text ? text->text : std::string();
}

void MenuBot::OpenLobby() {
  // The check lets several visits call this in a row without pressing the play button again while
  // the lobby is open.
  if (!Shown("MainLobbySelection")) Press("PlayButton");
}

void MenuBot::OpenModes() {
  OpenLobby();
  Press("MultiplayerButton");
}

bool MenuBot::GiveConsent() {
  // A stored consent ends the method early: the panel is not waited for, and the run still counts
  // as consented.
  if (world_.settings().GetInt("GDPR_Consent", 0) == 1) {
    out_ << "Consent: given on an earlier run (\"" << Label("GDPRStatusText") << "\")\n";
    return true;
  }
  if (!WaitFor([this] { return Shown("GDPRPanel"); }, kScreenWait)) {
    out_ << "Consent: the privacy panel did not ask\n";
    return false;
  }
  Press("PolicyLinkButton");
  Press("AcceptPolicyButton");
  // Success needs both: the setting stored as 1 and the panel gone.
  const bool stored = world_.settings().GetInt("GDPR_Consent", 0) == 1 && !Shown("GDPRPanel");
  out_ << "Consent: the privacy panel asks; the bot reads the policy and accepts"
       << (stored ? "" : ", but the consent was not kept") << '\n';
  return stored;
}

void MenuBot::VisitLobby() {
  OpenLobby();
  // The figure is read every few seconds once the realtime service is connected.
  WaitFor([this] { return Label("OnlinePlayersText") != "0"; }, kOnlinePlayersWait);
  out_ << "Lobby: \"" << Label("LobbyTitle") << "\", " << Label("OnlinePlayersText") << " players online\n";
}

// Presses a mode's button and tells which way the fee check went. True means that a search started
// and was cancelled again; an unknown button, a popup or no search gives false.
bool MenuBot::CheckModeFee(const std::string& modeButton) {
  const ModeButton* mode = FindMode(modeButton);
  MatchMakingManager* mm = MatchMakingManager::instance();
  if (!mode || !mm) return false;
  if (mode->behindModes) OpenModes();
  else OpenLobby();
  // Read before the press, so the line shows the balance that the fee was weighed against.
  const int balance = Balance(mm->*mode->currency);
  Press(modeButton);
  const std::string title = Label("MatchSpecsText");
  for (const char* popup : {"NotEnoughSilverPopup", "NotEnoughGoldPopup"}) {
    if (!Shown(popup)) continue;
    out_ << title << ": the fee of " << Fee(*mm, *mode) << " is more than the bot's " << balance
         << ", and the not-enough popup says so\n";
    // The close button's name is built from the popup's: "NotEnoughGoldPopup" is closed by
    // "CloseNotEnoughGoldPopup". The mode panel behind it is closed too if it is still open.
    Press(std::string("Close") + popup);
    if (Shown("ChallengeModes")) Press("CloseModesButton");
    return false;
  }
  if (!mm->isTranslateToMatchMaking) {
    out_ << title << ": the button did not start a search\n";
    return false;
  }
  // The cancel button may take a moment to appear, so the bot waits for it before pressing.
  WaitFor([this] { return Shown("CancelMatchButton"); }, kRoomWait);
  out_ << title << ": the fee of " << Fee(*mm, *mode) << " is within the bot's " << balance
       << "; the search starts, and the bot cancels it\n";
  Press("CancelMatchButton");
  const auto* realtime = world_.Service<platform::RealtimeClient>();
  // Gives the client time to leave the room, so that a following check does not begin inside it. A
  // missing realtime service counts as having left.
  WaitFor([realtime] { return !realtime || !realtime->InRoom(); }, kScreenWait);
  return true;
}

// Goes the same way as CheckModeFee but does not cancel, so on true the search is still running.
// On false nothing is written.
bool MenuBot::StartQuickChallenge() {
  MatchMakingManager* mm = MatchMakingManager::instance();
  const ModeButton* mode = FindMode("QuickChallengeButton");
  if (!mm || !mode) return false;
  OpenLobby();
  const int balance = Balance(mm->*mode->currency);
  Press("QuickChallengeButton");
  if (!mm->isTranslateToMatchMaking) return false;
  out_ << Label("MatchSpecsText") << ": the fee of " << Fee(*mm, *mode) << " is within the bot's " << balance
       << "; the search waits for another player\n";
  return true;
}

void MenuBot::VisitRooms() {
  OpenLobby();
  Press("OnlineRoomsButton");
  WaitFor([this] { return !Shown("RoomsSelectionLoading"); }, kScreenWait);
  // Counted while the list is still open, before the back button below.
  const std::size_t rooms = world_.FindObjectsOfType<CustomRoomItem>().size();
  if (Shown("NoRoomsAvailable")) {
    out_ << "Rooms: no open rooms; the list offers to create one\n";
  } else {
    out_ << "Rooms: " << rooms << (rooms == 1 ? " open room" : " open rooms") << '\n';
  }
  // Closed from the inside out: first the room list, then the lobby beneath it.
  Press("BackFromRoomsSelection");
  Press("CloseLobbyButton");
}

void MenuBot::VisitStore() {
  if (!Press("StoreButton")) return;
  // Counted before the switch of tabs, just as the silver offers are counted after it, so each
  // number belongs to the tab on screen.
  const std::size_t packs = world_.FindObjectsOfType<IAPItem>().size();
  Press("SilverTabButton");
  const std::size_t offers = world_.FindObjectsOfType<SilverStoreItem>().size();
  out_ << "Store: " << packs << " gold packs on the gold tab, " << offers << " silver offers on the silver tab\n";
  Press("BackFromStoreButton");
}

void MenuBot::VisitFriends() {
  if (!Press("SocialButton")) return;
  run_(kScreenWait);
  const FriendsManager* friends = FriendsManager::instance();
  // The first friend fills the template entry itself; only later ones are copies.
  std::size_t count = 0;
  if (friends) {
    const bool first = friends->FriendElementTemplate && friends->FriendElementTemplate->activeInHierarchy();
    count = (first ? 1 : 0) + friends->FriendsList.size();
  }
  if (count == 0) out_ << "Friends: none yet\n";
  else out_ << "Friends: " << count << (count == 1 ? " friend" : " friends") << '\n';
  Press("BackFromSocialButton");
}

void MenuBot::VisitLeaderboard() {
  if (!Press("LeaderboardButton")) return;
  run_(kScreenWait);
  const LeaderboardManager* board = LeaderboardManager::instance();
  int rows = 0;
  const LeaderboardEntry* own = nullptr;
  // The conditional yields a temporary vector that lives as long as the loop; without a
  // leaderboard it is empty, and the line reports 0 players.
  for (const auto& row : board ? board->LeaderboardRecordSilver : std::vector<engine::Ref<engine::GameObject>>{}) {
    // Rows that are missing, inactive or without an entry are skipped, so the count covers the
    // rows on display.
    const auto* entry = row && row->activeInHierarchy() ? row->GetComponent<LeaderboardEntry>() : nullptr;
    if (!entry) continue;
    ++rows;
    if (entry->IsLocalPlayer) own = entry;
  }
  out_ << "Leaderboard: " << rows << (rows == 1 ? " player" : " players") << " by silver";
  if (own) out_ << "; the bot is #" << own->RankNumber << " with " << own->ValueNumber;
  out_ << '\n';
  Press("BackFromLeaderboardButton");
}

void MenuBot::VisitSettings() {
  if (!Press("SettingsButton")) return;
  if (const SettingsManager* settings = SettingsManager::instance()) {
    out_ << "Settings: music " << OnOff(settings->IsMusicOn) << ", sounds " << OnOff(settings->IsSoundsOn)
         << ", blood " << OnOff(settings->IsBloodOn) << '\n';
  }
  // Noted before the first press, because it decides which title to read after each switch.
  const bool arabic = Shown("SettingsTitleArabic");
  Press("LanguageButton");
  const std::string other = Label(arabic ? "SettingsTitleEnglish" : "SettingsTitleArabic");
  // The second press restores the language the bot found, so the visit leaves the setting as it
  // was. The other title has to be read between the two presses.
  Press("LanguageButton");
  out_ << "Language: the switch shows the " << (arabic ? "English" : "Arabic") << " texts (\"" << other
       << "\") and back to \"" << Label(arabic ? "SettingsTitleArabic" : "SettingsTitleEnglish") << "\"\n";
  Press("CloseSettingsButton");
}

}  // namespace dustup::bot
