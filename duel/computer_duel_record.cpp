#include "duel/computer_duel_record.h"

#include <nlohmann/json.hpp>

#include "duel/ai_manager.h"
#include "duel_net/participants_data.h"

namespace dustup {

std::optional<ComputerDuelRecord> ComputerDuelRecord::TakeFromWorld(engine::World& world) {
  const AIManager* ai = AIManager::instance();
  const ParticipantsData* participants = ParticipantsData::instance();
  if (!ai || !ai->AIIsActive || !participants || !world.Recording()) return std::nullopt;
  std::optional<engine::InputRecording> input = world.StopRecording();
  ComputerDuelRecord record;
  const Participant& local = participants->LocalPlayer;
  record.player.name = local.name;
  record.player.playfabID = local.playfabID;
  record.player.gender = local.Gender;
  record.player.gunId = local.selectedGun ? local.selectedGun->itemID : std::string();
  record.player.damage = local.TotalDamage;
  record.player.health = local.TotalHealth;
  record.computerID = ai->AIParticipantInstance.PlayfabID;
  record.input = std::move(*input);
  return record;
}

std::string ComputerDuelRecord::Encode() const {
  nlohmann::json fighter = {{"Name", player.name},   {"PlayFabId", player.playfabID}, {"Gender", player.gender},
                            {"Gun", player.gunId},   {"Damage", player.damage},       {"Health", player.health}};
  return nlohmann::json{{"Player", fighter}, {"Computer", computerID}, {"Input", input.Encode()}}.dump();
}

std::optional<ComputerDuelRecord> ComputerDuelRecord::Decode(const std::string& text, std::size_t maxFrames) {
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  auto text_of = [](const nlohmann::json& object, const char* key) -> std::optional<std::string> {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  auto number_of = [](const nlohmann::json& object, const char* key) -> std::optional<int> {
    auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<std::int64_t>();
    if (value < 0 || value > 1000000000) return std::nullopt;
    return static_cast<int>(value);
  };
  auto fighter = parsed.find("Player");
  if (fighter == parsed.end() || !fighter->is_object()) return std::nullopt;
  ComputerDuelRecord record;
  auto name = text_of(*fighter, "Name");
  auto id = text_of(*fighter, "PlayFabId");
  auto gender = text_of(*fighter, "Gender");
  auto gun = text_of(*fighter, "Gun");
  auto damage = number_of(*fighter, "Damage");
  auto health = number_of(*fighter, "Health");
  auto computer = text_of(parsed, "Computer");
  auto input = text_of(parsed, "Input");
  if (!name || !id || !gender || !gun || !damage || !health || !computer || !input) return std::nullopt;
  std::optional<engine::InputRecording> frames = engine::InputRecording::Decode(*input, maxFrames);
  if (!frames) return std::nullopt;
  record.player = {*name, *id, *gender, *gun, *damage, *health};
  record.computerID = *computer;
  record.input = std::move(*frames);
  return record;
}

}  // namespace dustup
