/*
 * Turns mission records to and from their stored JSON, merges a stored list into the one held, and
 * shows early completion banners. InitialList builds fresh records from the catalog, while
 * FromJson only parses and returns, so a text it refuses leaves Missions as it was. A list that
 * did parse goes through TakeStored, which changes Missions by merging. Both announcers share
 * AnnounceWhere, which marks the records it showed and asks the backend to save them once.
 */
#include "progression/missions_progress.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "backend/play_fab_manager.h"
#include "menu/ui_manager.h"
#include "progression/mission_completed_side_banner.h"

namespace dustup {

namespace {

using Item = MissionsProgress::MissionProgressItem;

// The stored members in the order they are written.
constexpr const char* kName = "Name";
constexpr const char* kArabicName = "ArabicName";
constexpr const char* kProgress = "Progress";
constexpr const char* kLimit = "Limit";
constexpr const char* kIsCompleted = "IsCompleted";
constexpr const char* kIsCollected = "IsCollected";
constexpr const char* kIsNotified = "IsNotified";

// A stored count brought within 0 to kMaxMissionCount. The record is the player's, so a
// value out of range is not a reason to drop the whole list; it is only kept from
// reaching the increments of a kill, which would overflow an int near its top.
int BoundedCount(const nlohmann::json& value) {
  // The parser keeps non-negative integers as unsigned, and one above the signed 64-bit range
  // would turn negative if read as int64, then clamp to 0 instead of the top. So 3000000000 gives
  // 1000000000 here, while -5 takes the signed path below and gives 0.
  if (value.is_number_unsigned()) {
    return static_cast<int>(std::min<std::uint64_t>(value.get<std::uint64_t>(), MissionsProgress::kMaxMissionCount));
  }
  const auto v = value.get<std::int64_t>();
  return static_cast<int>(std::clamp<std::int64_t>(v, 0, MissionsProgress::kMaxMissionCount));
}

// Fills `item` member by member and stops at the first one that is missing or of another type, so
// after a false result the item may be half filled and must be dropped, as FromJson does. Members
// with other names are ignored.
bool ReadRecord(const nlohmann::json& element, Item& item) {
  if (!element.is_object()) return false;
  const auto text = [&](const char* key, std::string& out) {
    auto it = element.find(key);
    if (it == element.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  const auto integer = [&](const char* key, int& out) {
    auto it = element.find(key);
    // A number written with a fraction, such as 2.5, is not an integer to the parser and makes the
    // record fail, while an integer that is merely out of range is accepted and bounded.
    if (it == element.end() || !it->is_number_integer()) return false;
    out = BoundedCount(*it);
    return true;
  };
  const auto flag = [&](const char* key, bool& out) {
    auto it = element.find(key);
    if (it == element.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  return text(kName, item.Name) && text(kArabicName, item.ArabicName) && integer(kProgress, item.Progress) &&
         integer(kLimit, item.Limit) && flag(kIsCompleted, item.IsCompleted) && flag(kIsCollected, item.IsCollected) &&
         flag(kIsNotified, item.IsNotified);
}

}  // namespace

// Keeps this object through scene loads, so Missions and the marks on it outlive the scene they
// were made in.
void MissionsProgress::AwakeInstance() { world().DontDestroyOnLoad(gameObject()); }

std::vector<Item> MissionsProgress::InitialList(const std::vector<MissionDefinition>& catalog) {
  std::vector<Item> list;
  list.reserve(catalog.size());
  for (const auto& mission : catalog) {
    Item item;
    item.Name = mission.Name;
    item.ArabicName = mission.ArabicName;
    item.Limit = mission.Limit;
    list.push_back(std::move(item));
  }
  return list;
}

std::string MissionsProgress::ToJson(const std::vector<Item>& missions) {
  // The ordered type keeps members in the order they are added, where plain json would sort them
  // by key. Starting from array() makes an empty list come out as [] and not null, which FromJson
  // would refuse.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& m : missions) {
    nlohmann::ordered_json record;
    record[kName] = m.Name;
    record[kArabicName] = m.ArabicName;
    record[kProgress] = m.Progress;
    record[kLimit] = m.Limit;
    record[kIsCompleted] = m.IsCompleted;
    record[kIsCollected] = m.IsCollected;
    record[kIsNotified] = m.IsNotified;
    list.push_back(std::move(record));
  }
  // A name that is not valid UTF-8 is written with replacement characters rather than
  // failing the whole save.
  return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::vector<Item>> MissionsProgress::FromJson(const std::string& text, std::string& problem) {
  // With exceptions switched off, broken text comes back as a discarded value, so it is reported
  // through `problem` like any other wrong document. An empty array is valid and gives an empty
  // list, not nullopt.
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_array()) {
    problem = "the stored missions are not a JSON list";
    return std::nullopt;
  }
  std::vector<Item> list;
  for (std::size_t i = 0; i < document.size(); ++i) {
    Item item;
    // One bad record refuses the whole list, so a caller never gets a partial one. The index in
    // the message counts from 0.
    if (!ReadRecord(document[i], item)) {
      problem = "stored mission " + std::to_string(i) + " is not a mission record";
      return std::nullopt;
    }
    list.push_back(std::move(item));
  }
  return list;
}

// Merges in place and keeps the held order. For a matched record the held Limit and ArabicName
// stay, and only progress and the flags are taken over: held progress 4 against stored 2 stays 4,
// against stored 6 becomes 6. With nothing held there is nothing to merge into, so the stored list
// is copied whole, limits included.
void MissionsProgress::TakeStored(const std::vector<Item>& stored) {
  if (Missions.empty()) {
    Missions = stored;
    return;
  }
  // Each stored record can be matched once. If a name occurs twice in both lists, the first pairs
  // with the first and the second with the second, and whatever stays unmatched is appended below.
  std::vector<bool> used(stored.size(), false);
  for (Item& held : Missions) {
    for (std::size_t i = 0; i < stored.size(); ++i) {
      if (used[i] || stored[i].Name != held.Name) continue;
      used[i] = true;
      held.Progress = std::max(held.Progress, stored[i].Progress);
      held.IsCompleted = held.IsCompleted || stored[i].IsCompleted;
      held.IsCollected = held.IsCollected || stored[i].IsCollected;
      held.IsNotified = held.IsNotified || stored[i].IsNotified;
      break;
    }
  }
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (!used[i]) Missions.push_back(stored[i]);
  }
}

template <class Predicate>
void MissionsProgress::AnnounceWhere(Predicate chosen) {
  UIManager* ui = UIManager::instance();
  bool announced = false;
  for (Item& item : Missions) {
    if (item.IsNotified || !chosen(item)) continue;
    if (!ui || !MissionCompletedSideBanner::Announce(ui->MissionSideBannerObject, item.Name, item.ArabicName)) return;
    // Marked only after Announce reports success, so a record whose banner could not be shown
    // stays open for a later notice.
    item.IsNotified = true;
    announced = true;
  }
  if (announced) {
    if (PlayFabManager* backend = PlayFabManager::instance()) backend->UpdateMissions();
  }
}

void MissionsProgress::AnnounceHeadshotCompletions() {
  AnnounceWhere([](const Item& item) {
    // Progress does not yet include the present head shot, hence the + 1: with a limit of 10 the
    // notice comes at progress 9, not at 8. Neither Progress nor IsCompleted is changed here.
    return item.Name.find("Bullseye") != std::string::npos && !item.IsCompleted && item.Limit == item.Progress + 1;
  });
}

void MissionsProgress::AnnounceFastestKill(float seconds) {
  // The bounds are strict and the fastest tier is tested first, so one tier at most is chosen:
  // 0.15 picks "Draw Master 3", exactly 0.2 picks "Draw Master 2", and 1.0 or slower picks none.
  const char* fragment = seconds < 0.2f ? "Draw Master 3" : seconds < 0.5f ? "Draw Master 2"
                         : seconds < 1.0f                 ? "Draw Master 1"
                                                          : nullptr;
  if (!fragment) return;
  // Only a kill that completes the mission is announced: one that merely counts towards
  // it would mark the record notified and the real completion would pass unannounced.
  AnnounceWhere([fragment](const Item& item) {
    return item.Name.find(fragment) != std::string::npos && !item.IsCompleted && item.Limit <= item.Progress + 1;
  });
}

}  // namespace dustup
