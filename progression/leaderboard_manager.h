#pragma once

#include <vector>

#include "common/scheduled_methods.h"
#include "common/single_instance.h"
#include "platform/backend_client/backend_models.h"
#include "platform/engine/game_object.h"

namespace dustup {

// The leaderboard screen: the top rows by "Kills" and by "Silver", the player's own row
// under a list the player is not in, the tabs and the camera move to and from the
// leaderboard view. One per menu scene.
class LeaderboardManager : public SingleInstance<LeaderboardManager> {
 public:
  using Object = engine::Ref<engine::GameObject>;

  enum class LeaderboardType { Kills = 0, Silver = 1, none = 2 };
  enum class LeaderboardTypePlayer { Kills = 0, Silver = 1, none = 2 };

  float LerpingSpeed = 1.0f;
  Object LeaderboardCameraPos, CharacterCameraPos;
  Object SilverSelectionBox, killsSelectionBox;
  Object SilverMiddle, KillsMiddle;
  std::vector<Object> LeaderboardRecordsKills, LeaderboardRecordSilver;
  Object LeaderboardPlayerOutKills, LeaderboardPlayerOutSilver;
  LeaderboardType CurrentLeaderboardType = LeaderboardType::none;
  LeaderboardTypePlayer CurrentLeaderboardTypePlayer = LeaderboardTypePlayer::none;
  bool LocalPlayerFoundKills = false;
  bool LocalPlayerFoundSilver = false;
  bool IsLeaderboardActive = false;

  void RefreshLeaderboard(LeaderboardType _type, const std::vector<platform::PlayerLeaderboardEntry>& _records);
  void FillPlayerOut(LeaderboardTypePlayer _type, const platform::PlayerLeaderboardEntry& _record);
  bool IsSilverLeaderboardEmpty() const;
  void SilverSelection();
  void KillsSelection();
  void TranslateToLeaderboard();
  void ReturnToCharacterPos();

  bool IsMovingToLeaderboard() const { return isTranslateToLeaderboard; }
  bool IsMovingHome() const { return isTranslateToCharacterPos; }

  std::string_view ClassName() const override { return "LeaderboardManager"; }

 protected:
  void Update() override;

 private:
  void StartMove(const Object& target);
  // One step of the running move; true when the fraction has reached `end`.
  bool Step(const Object& target, float end);

  bool isTranslateToLeaderboard = false;
  bool isTranslateToCharacterPos = false;
  float startTime = 0.0f;
  float journeyLength = 0.0f;
};

}  // namespace dustup
