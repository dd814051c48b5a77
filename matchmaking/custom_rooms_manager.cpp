/*
 * Builds and clears the rows of the custom room list and slides its panels out. CreateRoomInstance
 * clones the row model, parses the room's lobby properties and hands the values to the clone's
 * CustomRoomItem. Finished rows collect in ActiveRooms, which ClearActiveRoomsList destroys and
 * empties before a refresh adds new ones.
 */
#include "matchmaking/custom_rooms_manager.h"

#include "common/scene_objects.h"
#include "matchmaking/custom_room_item.h"
#include "matchmaking/room_property_values.h"
#include "platform/engine/animator.h"
#include "platform/engine/world.h"
#include "shop/entry_template.h"

namespace dustup {

namespace {

// Defaults of a row whose room lacks a value: what the list shows, not what is paid.
constexpr int kListFee = 25, kListReward = 50, kListHealth = 1000, kListDamage = 200, kListRounds = 6;

// Only fires the trigger: the panel is not deactivated here, and a missing panel or animator is
// skipped.
void RollOut(const CustomRoomsManager::Object& panel) {
  if (!panel) return;
  if (auto* animator = panel->GetComponent<engine::Animator>()) animator->SetTrigger("RollOut");
}

}  // namespace

void CustomRoomsManager::CreateRoomInstance(const platform::RoomInfo& _roomInfo) {
  const EntryTemplate* model = RoomTemplate ? RoomTemplate->GetComponent<EntryTemplate>() : nullptr;
  if (!model || !model->Entry) {
    world().log().Log("CreateRoomInstance: the room list has no row template");
    return;
  }
  // The template lends only its place in the hierarchy; the clone is made from its Entry.
  engine::Transform* parent = RoomTemplate->transform().Parent();
  engine::GameObject* row = world().Instantiate(model->Entry, engine::Vector3(0.0f), engine::Quaternion(1, 0, 0, 0), parent);
  CustomRoomItem* item = row ? row->GetComponent<CustomRoomItem>() : nullptr;
  if (!item) {
    world().log().Log("CreateRoomInstance: the row model has no room item");
    // This clone is not in ActiveRooms yet, so a later clear would not reach it.
    if (row) world().Destroy(*row);
    return;
  }
  const auto& props = _roomInfo.CustomProperties;
  for (const auto& [key, value] : props) world().log().Log("Info Key: " + key + " Info Value: " + value);
  using namespace room_values;
  const auto fee = ReadNumber(props, "f", kAmount, kListFee);
  const auto reward = ReadNumber(props, "r", kAmount, kListReward);
  const auto health = ReadNumber(props, "th", kTotal, kListHealth);
  const auto damage = ReadNumber(props, "td", kTotal, kListDamage);
  const auto rounds = ReadNumber(props, "ro", kRounds, kListRounds);
  const auto silver = ReadSilver(props);
  // Each result is paired with its key so a malformed one is logged under the right name; the row
  // is still filled with the value the reader returned.
  const std::pair<const char*, Number> read[] = {{"f", fee}, {"r", reward}, {"th", health}, {"td", damage}, {"ro", rounds}};
  for (const auto& [key, number] : read) {
    if (number.malformed) world().log().Log(RefusedLine(key, props));
  }
  if (silver.malformed) world().log().Log(RefusedLine("s", props));
  item->FillData(_roomInfo.Name, fee.value, reward.value, health.value, damage.value, rounds.value, silver.value,
                 _roomInfo.PlayerCount >= _roomInfo.MaxPlayers);
  // Switched on after FillData, so the row's values are in place when it appears.
  row->SetActive(true);
  ActiveRooms.push_back(row->ref());
}

void CustomRoomsManager::ClearActiveRoomsList() {
  for (const Object& row : ActiveRooms) {
    if (row) world().Destroy(*row);
  }
  ActiveRooms.clear();
}

void CustomRoomsManager::RoomsSelectionRollOut() { RollOut(RoomsSelection); }

void CustomRoomsManager::RoomCreationRollOut() { RollOut(RoomCreation); }

}  // namespace dustup
