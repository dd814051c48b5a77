#pragma once

#include <optional>
#include <string>

#include "common/single_instance.h"
#include "platform/engine/ui.h"

namespace dustup {

// The per-mode fees, rewards and rounds, the selected match mode, the start of a search
// with the camera's move to the matchmaking view, the friendly-challenge countdown and
// the loading of the game scene. Long-lived.
class MatchMakingManager : public SingleInstance<MatchMakingManager> {
 public:
  enum class MatchMode { Rockey = 0, Pro = 1, Newbie = 2, CustomRoom = 3, None = 4 };
  using Label = engine::Ref<engine::Text>;
  using Object = engine::Ref<engine::GameObject>;

  int ProFees = 0, ProRewared = 0, RockeyFees = 0, RockeyRewared = 0, NewbieFees = 0, NewbieReward = 0,
      FriendlyReward = 0;
  std::string ProFeesCurrency, ProRewardCurrency, RockeyFeesCurrency, RockeyRewardCurrency,
      NewbieFeesCurrency, NewbieRewardCurrency, FriendlyRewardCurrecy;
  Label ProFeesText, ProRewaredText, RockeyFeesText, RockeyRewaredText, NewbieFeesText, NewbieRewardText;
  Object MatchMakingCameraPos, OpponentCharacterPos, VSScreen;
  bool isTranslateToMatchMaking = false;
  bool isTranslateToMainCharacterPos = false;
  float LerpingSpeed = 1.0f;
  float startTime = 0.0f;
  float journeyLength = 0.0f;
  MatchMode CurrentMatchMode = MatchMode::None;
  std::string CustomChallengeTargetName;
  bool BeginFriendlyMatchTimeout = false;
  float FriendlyMatchTimer = 30.0f;
  float FriendlyMatchTimeout = 30.0f;
  int ProRounds = 0, RookieRounds = 0, FriendlyRounds = 0, NewbieRounds = 0;
  Label ProRoundsText, RookieRoundsText, NewbieRoundsText;

  // A computer match loads the game scene here; a two-phone match asks the realtime
  // service for the room's synchronised load.
  void LoadScene();

  // Starts a search of `_matchMode`: the local fighter and its statistics (whose arrival
  // runs the matchmaking dispatch) and the camera's move. A second call while the camera
  // still moves only changes the mode.
  void BeginMatchMaking(MatchMode _matchMode);
  // Starts a friend challenge: with the friend's name on the challenger's phone (whose
  // countdown starts), with none on the phone that accepted.
  void BeginCustomChallengeMatchMaking(const std::optional<std::string>& _playerName);
  void ReturnToMainCharacterPos();
  void FriendlyMatchTimedout();
  // The menu's cancel of a search: the camera home, no mode, no custom-room phase, no
  // friendly countdown, and out of the room with the time-out stopped.
  // "mm:ss" of the friendly countdown, each part at least two digits.
  static std::string CountdownText(float seconds);

  // The title's fees, rewards and their currencies ("ch" silver, "gd" gold): stored, then
  // shown on the mode buttons with their rounds.
  void FillMatchAttributes(int _proFees, int _proRewared, int _rockeyFees, int _rockeyRewared,
                           const std::string& _proFeesCurrency, const std::string& _proRewardCurrency,
                           const std::string& _rockeyFeesCurrency, const std::string& _rockeyRewardCurrency,
                           int _newbiwFees, int _newbieReward, const std::string& _newbieFeesCurrency,
                           const std::string& _newbieRewardCurrency, int _friendlyReward,
                           const std::string& _friendlyRewardCurrency);
  void RefreshMatchAttributes();
  void UpdateRoundsText();

  struct Prize {
    int amount = 0;
    std::string currency;  // "ch" or "gd"; anything else pays nothing
  };
  // The winner's prize of the match being played: the title's reward of the mode, a
  // friend challenge's friendly reward, or a custom room's own "r" and "s" (nothing when
  // not in the room; a malformed value is logged and pays nothing).
  Prize CurrentMatchPrize();

  std::string_view ClassName() const override { return "MatchMakingManager"; }

 protected:
  void Update() override;

 private:
  void StepCameraMove(bool& moving, const Object& target);
  void StepFriendlyCountdown();
  void StartCameraMove(const Object& target);
  // The local fighter and its statistics, the opponent-loading state, the camera's move.
  void StartSearch();
};

}  // namespace dustup
