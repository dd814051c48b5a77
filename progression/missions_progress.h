#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/single_instance.h"
#include "progression/mission_catalog.h"

namespace dustup {

// The player's stored mission state, one record per mission in the missions screen's
// order; what the backend keeps under "Missions". Long-lived, so the duel can announce
// missions its shots complete.
class MissionsProgress : public SingleInstance<MissionsProgress> {
 public:
  struct MissionProgressItem {
    std::string Name;
    std::string ArabicName;
    int Progress = 0;
    int Limit = 0;
    bool IsCompleted = false;
    bool IsCollected = false;
    bool IsNotified = false;

    bool operator==(const MissionProgressItem&) const = default;
  };

  std::vector<MissionProgressItem> Missions;

  // What a new player starts from: every mission at 0 with no flag set.
  static std::vector<MissionProgressItem> InitialList(const std::vector<MissionDefinition>& catalog);

  // The stored form: a JSON array of objects with the record's members in declared order.
  static std::string ToJson(const std::vector<MissionProgressItem>& missions);
  // The highest progress or limit a stored record may hold: far above any mission's
  // target, and far enough below the int's top that the duel's increments never wrap.
  static constexpr int kMaxMissionCount = 1'000'000'000;

  // Reads the stored form, members in any order. None (and `problem` says why) when the
  // text is not such a list. A progress or limit outside 0 to kMaxMissionCount is taken
  // as the nearer end of that range.
  static std::optional<std::vector<MissionProgressItem>> FromJson(const std::string& text, std::string& problem);

  // Takes a list read from the backend in place of the one held. Records are matched
  // by name, so a list stored by an older or newer mission list still lines up with the
  // screen: a mission the stored list lacks starts from 0, a stored record the screen
  // has no entry for is kept at the end. A flag never goes back to false and progress
  // never goes down, so a record read while a change of this phone is still on its way
  // to the backend (a reward just collected) cannot undo it.
  void TakeStored(const std::vector<MissionProgressItem>& stored);

  // The duel's early notices: a head shot that completes a "Bullseye" mission and a
  // round won fast enough for a "Draw Master" one show the banner at once. The record is
  // marked notified and saved, so the menu does not announce it again.
  void AnnounceHeadshotCompletions();
  void AnnounceFastestKill(float seconds);

  std::string_view ClassName() const override { return "MissionsProgress"; }

 protected:
  void AwakeInstance() override;

 private:
  // Shows the banner for every not yet notified record `chosen` picks; false when the
  // scene has no banner (then nothing is marked).
  template <class Predicate>
  void AnnounceWhere(Predicate chosen);
};

}  // namespace dustup
