#include "replay/headless_duel_replayer.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "backend/title_configuration.h"
#include "duel/ai_manager.h"
#include "duel/computer_duel_record.h"
#include "duel/computer_opponent_profile.h"
#include "duel/network_game_manager.h"
#include "platform/engine/recorded_frames.h"
#include "scenes/duel_setup.h"
#include "scenes/scene_settings.h"
#include "scenes/scenes.h"
#include "services/backend/http/message_conversion.h"

namespace dustup::replay {

namespace {

using services::backend::ComputerDuelClaim;
using services::backend::ReplayVerdict;
using Outcome = ReplayVerdict::Outcome;

// A phone's frame is never longer than this; a longer one would be a pause no duel has.
constexpr float kLongestFrame = 0.5f;
// The longest game scene a computer match plays: five rounds and their pauses take about
// a minute; this leaves room for a slow player at 120 frames a second, and bounds what
// one claim may cost the server.
constexpr std::size_t kMostFrames = 120 * 150;
constexpr double kLongestDuelSeconds = 300.0;

ReplayVerdict Verdict(Outcome outcome, std::uint64_t seed, std::string why) {
  return ReplayVerdict{outcome, seed, std::move(why)};
}

std::optional<MatchMakingManager::MatchMode> ModeOf(const std::string& name) {
  if (name == "Newbie") return MatchMakingManager::MatchMode::Newbie;
  if (name == "Rockey") return MatchMakingManager::MatchMode::Rockey;
  if (name == "Pro") return MatchMakingManager::MatchMode::Pro;
  return std::nullopt;
}

// The computer accounts the phone may have been matched with in this mode.
bool OfferedComputer(services::backend::BackendCore& core, const ComputerDuelClaim& claim, const std::string& id) {
  auto data = core.GetTitleData(claim.ticket, {"AIIDs-Normal", "AIIDs-Hard"});
  if (!data) return false;
  const TitleConfiguration title = ReadTitleConfiguration(data.value());
  const std::vector<std::string>& ids = claim.mode == "Pro" ? title.HardAiIds : title.NormalAiIds;
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The computer opponent as the phone's backend component read it from the account.
std::optional<ComputerOpponentProfile> ComputerProfile(services::backend::BackendCore& core,
                                                       const ComputerDuelClaim& claim, const std::string& id) {
  services::backend::CombinedInfoRequest request;
  request.player_id = id;
  request.profile = true;
  request.statistics = true;
  request.currencies = true;
  request.account_info = true;
  request.player_data = true;
  request.inventory = true;
  auto info = core.GetCombinedInfo(claim.ticket, request);
  if (!info) return std::nullopt;
  std::vector<std::string> problems, statLines;
  return ReadComputerOpponentProfile(services::backend::conversion::ToMessage(info.value()), problems, statLines);
}

// A number in an item's custom data; 0 when it has none.
std::int64_t CustomNumber(const services::backend::CatalogItem& item, const char* key) {
  const nlohmann::json data = nlohmann::json::parse(item.custom_data, nullptr, false);
  if (!data.is_object()) return 0;
  auto found = data.find(key);
  return found != data.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

bool Free(const services::backend::CatalogItem& item) {
  return std::all_of(item.prices.begin(), item.prices.end(), [](const auto& price) { return price.second == 0; });
}

// The record names the player's fighter: its gun must be one the player owns (or one the
// store gives away) at no more than that gun's damage, and its health no more than the
// best clothing the player may wear in each slot adds up to. Why not, or nothing.
std::optional<std::string> FighterProblem(services::backend::BackendCore& core, const ComputerDuelClaim& claim,
                                          const ComputerDuelRecord::Fighter& fighter) {
  auto inventory = core.GetInventory(claim.ticket);
  if (!inventory) return "the player's inventory cannot be read";
  auto usable = [&](const services::backend::CatalogItem& item) {
    if (Free(item)) return true;
    return std::any_of(inventory->items.begin(), inventory->items.end(), [&](const auto& owned) {
      return owned.catalog_version == item.catalog_version && owned.item_id == item.item_id;
    });
  };
  auto guns = core.GetCatalogItems(claim.ticket, "guns");
  if (!guns) return "the catalog cannot be read";
  bool gunFits = false;
  for (const auto& gun : guns.value()) {
    gunFits = gunFits || (gun.item_id == fighter.gunId && usable(gun) && fighter.damage <= CustomNumber(gun, "Damage"));
  }
  if (!gunFits) return "the duel's gun and damage are not the player's own";
  std::int64_t health = 0;
  for (const char* slot : {"Hats", "Shirts", "Pants", "Boots"}) {
    auto parts = core.GetCatalogItems(claim.ticket, slot);
    if (!parts) return "the catalog cannot be read";
    std::int64_t best = 0;
    for (const auto& part : parts.value()) {
      if (usable(part)) best = std::max(best, CustomNumber(part, "Health"));
    }
    health += best;
  }
  if (fighter.health > health) return "the duel's health is more than the player's clothing gives";
  return std::nullopt;
}

scenes::ModeRounds RoundsFor(MatchMakingManager::MatchMode mode, int rounds) {
  scenes::ModeRounds out;
  if (rounds <= 0) return out;
  if (mode == MatchMakingManager::MatchMode::Newbie) out.newbie = rounds;
  if (mode == MatchMakingManager::MatchMode::Rockey) out.rookie = rounds;
  if (mode == MatchMakingManager::MatchMode::Pro) out.pro = rounds;
  return out;
}

}  // namespace

ReplayVerdict HeadlessDuelReplayer::Replay(const ComputerDuelClaim& claim) {
  std::optional<ComputerDuelRecord> record = ComputerDuelRecord::Decode(claim.recording, kMostFrames);
  if (!record) return Verdict(Outcome::Unreadable, 0, "the duel's record cannot be read, or is longer than any duel");
  const std::uint64_t seed = record->input.seed;
  if (record->input.frames.empty()) return Verdict(Outcome::Undecided, seed, "the record holds no frame");
  std::optional<MatchMakingManager::MatchMode> mode = ModeOf(claim.mode);
  if (!mode) return Verdict(Outcome::Unreadable, seed, "a computer match is played in Newbie, Rockey or Pro");
  if (record->player.playfabID != claim.player) return Verdict(Outcome::Unreadable, seed, "the duel names another player");
  double seconds = 0.0;
  for (const auto& frame : record->input.frames) {
    if (!std::isfinite(frame.deltaTime) || frame.deltaTime < 0.0f || frame.deltaTime > kLongestFrame) {
      return Verdict(Outcome::Unreadable, seed, "the record holds a frame no phone plays");
    }
    seconds += static_cast<double>(frame.deltaTime);
  }
  if (seconds > kLongestDuelSeconds) return Verdict(Outcome::Unreadable, seed, "the record is longer than any duel");
  if (!OfferedComputer(core_, claim, record->computerID)) {
    return Verdict(Outcome::Unreadable, seed, "the title offers no such computer opponent in " + claim.mode);
  }
  if (std::optional<std::string> problem = FighterProblem(core_, claim, record->player)) {
    return Verdict(Outcome::Unreadable, seed, *problem);
  }
  std::optional<ComputerOpponentProfile> computer = ComputerProfile(core_, claim, record->computerID);
  if (!computer) return Verdict(Outcome::Unreadable, seed, "the computer opponent's account cannot be read");

  engine::WorldOptions options;
  options.seed = seed;
  engine::World world(options);
  world.StartClockAt(record->input.startTime);
  world.log().SetKeepLines(false);
  // The guns of both fighters have their models, as the phone's catalog gave them.
  scenes::SceneSettings settings;
  for (const std::string& gun : {record->player.gunId, computer->gunID}) {
    if (std::find(settings.gunIds.begin(), settings.gunIds.end(), gun) == settings.gunIds.end()) {
      settings.gunIds.push_back(gun);
    }
  }
  scenes::RegisterScenes(world, settings);
  scenes::StartAtMenu(world);
  {
    engine::World::Scope scope(world);
    AIManager& ai = *AIManager::instance();
    ai.AISupportValuesInstance = {computer->accuracyProp, computer->maxKill, computer->minKill, computer->decRatio};
    ai.AIParticipantInstance.PlayfabID = computer->playfabID;
    ai.AIParticipantInstance.name = computer->displayName;
  }
  const ComputerDuelRecord::Fighter& p = record->player;
  world.ReplayWithSeed(seed);
  scenes::PrepareDuel(world, {p.name, p.playfabID, p.gender, p.gunId, p.damage, p.health},
                      {computer->displayName, computer->playfabID, computer->gender, computer->gunID, computer->damage,
                       computer->health},
                      *mode, true, RoundsFor(*mode, claim.rounds));
  // The frame that loads the game scene, as the phone's did; the recording starts after it.
  world.Tick(0.0f);
  world.StopRecording();
  const std::size_t last = record->input.frames.size() - 1;
  for (std::size_t i = 0; i <= last; ++i) {
    engine::PlayRecordedFrame(world, record->input.frames[i]);
    engine::World::Scope scope(world);
    const NetworkGameManager* referee = NetworkGameManager::instance();
    if (!referee) return Verdict(Outcome::Undecided, seed, "the duel's scene is gone");
    if (referee->GameIsFinished) {
      if (!referee->LocalPlayerWon) return Verdict(Outcome::Lost, seed, "the computer won the replay");
      // The phone claims on the frame of its win: a win the replay reaches earlier is
      // another duel than the one recorded.
      if (i != last) return Verdict(Outcome::Undecided, seed, "the replay's win comes before the record ends");
      return Verdict(Outcome::Won, seed, "");
    }
  }
  return Verdict(Outcome::Undecided, seed, "the replay's match is still on when the record ends");
}

}  // namespace dustup::replay
