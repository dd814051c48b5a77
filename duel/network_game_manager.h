#pragma once

#include <optional>
#include <string>

#include "common/realtime_subscription.h"
#include "common/scheduled_methods.h"
#include "common/single_instance.h"
#include "duel_net/players_values_sync.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/ui.h"
#include "platform/realtime/message_info.h"
#include "platform/realtime/realtime_listener.h"

namespace dustup {

// The referee of one duel: both fighters' health and damage, readiness, whether play is
// on, the round counters and banner, and the end of the match. Lives in the game scene.
class NetworkGameManager : public SingleInstance<NetworkGameManager>, public platform::RealtimeListener {
 public:
  using Starfing = PlayersValuesSync::Starfing;
  using Object = engine::Ref<engine::GameObject>;
  using Label = engine::Ref<engine::Text>;

  bool IsLocalPlayerReady = false;
  bool IsOpponentPlayerReady = false;
  bool LocalPlayerSuccessfulShot = false;
  bool OpponentPlayerSuccessfulShot = false;
  // Set when the match is decided: which side won it.
  bool LocalPlayerWon = false, OpponentPlayerWon = false, PlayersDraw = false;
  bool GameIsActive = false;
  Object OpponentPlayerPos, LocalPlayerPos;
  Object YouWonTextObject, YouLostTextObject, DrawTextObject;
  Object MainMenuButtonObject;
  double OpponentSuccessfulShotTimeStamp = -1.0;
  double LocalSuccessfulShotTimeStamp = -1.0;
  Label LocalTimeStampText, OpponentTimeStampText;
  int MatchRoundsCounterP1 = 0;
  int MatchRoundsCounterP2 = 0;
  int MatchRoundsLimit = 3;
  Label P1RoundsCounterText, P2RoundsCounterText;
  Label P1NameText, P2NameText;
  Object MovieDimmer;
  Object LocalPlayer;
  Object AIOpponent;
  Label RoundsNumberText;
  int roundsCounter = 0;
  Object SilverIcon, GoldIcon;
  Label prizeText;
  Object YouWonMatch, YouLostMatch, DrawMatch;
  Object YouWonEnglish, YouWonEnglishTextObject;
  Object MatchResulObject;
  bool GameIsFinished = false;
  bool CanFinishSessionFromKeyboard = false;
  bool IsFastestKillBegin = false;
  float FastestKillTimer = 0.0f;
  float Missions_FastestKill = 1e8f;
  engine::Vector3 DefaultCameraPos{0.0f};
  engine::Quaternion DefaultCameraRot{1.0f, 0.0f, 0.0f, 0.0f};
  Object BloodFrame, BloodSplash;
  Object ContinueButtonUI;
  Object AnimatedPhoneTraining, TiltDeviceToDrawObject, AimAndShootObject;
  Object ReadyButton;
  Object RoundResult;
  std::string BeginBellSound = "BeginBell";
  Object SoundsObject;
  Object MiniCalibrate;
  Object OpponentLeft, OpponentLeftSilverIcon, OpponentLeftGoldIcon;
  Label OpponentLeftPrizeText;
  bool ScoreAddedP1 = false, ScoreAddedP2 = false;
  bool isCorrection = false;
  Object TiltDownCheckMark, AimAndShootCheckMark;
  Object DrawCollider;
  float LocalPlayerHealth = 0.0f, OpponentPlayerHealth = 0.0f;
  std::string LocalPlayerGender, OpponentPlayerGender;
  float FullLocalPlayerHealth = 0.0f, FullOpponentPlayerHealth = 0.0f;
  engine::Ref<engine::Image> LocalPlayerHealthBarImage, OpponentPlayerHealthBarImage;
  int LocalPlayerDamage = 0, OpponentPlayerDamage = 0;
  Object TakenHitObject;
  float AIAccuracyTimeout = 0.0f, AIDrawDelay = 0.0f;
  // How long the master client waits, after the first lethal hit it learns of, for a
  // lethal hit of the other fighter that may be on its way, before it decides the match.
  float LethalHitVerdictDelay = 0.5f;
  // A lethal hit was made or received in a duel between two phones; the match waits for
  // the master client's one decision of who won.
  bool LethalHitPending = false;

  // What this phone has told the other one in this duel, by message name, in order;
  // each went out as a buffered remote call to the other phone.
  std::vector<std::string> SentToOthers;

  // Readiness and the start of play.
  void LocalPlayerIsReady();
  void ReportLocalPlayerIsReady();
  void OpponentIsReady(const platform::MessageInfo& info);
  void CheckGameStart();
  void AIOpponentIsReady();
  // The draw.
  void LocalPlayerWeaponDraw();
  void OpponentWeaponDraw();
  void AIOpponentDraw();
  // Shots and damage.
  void LocalPlayerSingleSuccessfulShot();
  void OpponentSingleSuccessfulShot(const platform::MessageInfo& info);
  void ReportLocalPlayerFailedShot();
  void OpponentFailedShot();
  void AIShootingBalancer();
  void AIOpponentSingleSuccessfulShot();
  void AIOpponentFailedShot(float _delay);
  // The camera when hit.
  void DeadCamera();
  void ResetDeadCamera();
  void BloodyCamera();
  // Rounds and shooting.
  void IncrementRounds();
  void DelayedRoudnsNumberOff();
  void SuspendShooting(bool _isSuspend);
  // The avatars.
  void InitNetworkAI();
  void InitNetworkPlayer();
  // The timed hits: each fighter's first body hit of a round, stamped on the shared clock.
  void ReportLocalPlayerSuccessfulShot();
  void OpponentSuccessfulShot(const platform::MessageInfo& info);
  void EvaluateShot();
  // Round results.
  void LocalPlayerWonRound();
  void LocalPlayerLostRound();
  void PlayersDrawMatch();
  void DelayedRoundResult();
  void DelayedAimObjectDisbaled();
  // The round counters: the master publishes them, the other phone adopts them.
  void UpdateMatchRounds(bool _isFirstPlayer, bool _isDraw);
  void Correction();
  void SetRoundsForPlayer(int _localPlayer, int _opponentPlayer);
  void delayedRoundsChecker();
  void RoundsChecker();
  // Between rounds.
  void LateDimmer();
  void ReinitializeRound();
  // Crossing lethal hits: the master client decides once and tells the other phone.
  void DecideLethalHits();
  void LethalHitVerdict(bool _masterWon);
  // The end of the match.
  void FinishGame(bool _isP1Player);
  void YouWonMatchCallback();
  void YouLostMatchCallback();
  void OpponentLeftCallback();
  void DelayedMatchResultDisplay();
  void delayedTextDisplay();
  void delayedContinueButtonDisplay();
  void ContinueButton();
  void FinishSessionAndLoadMainMenu();
  void MainMenuButton();

  // Whether this duel is against the computer opponent.
  static bool IsComputerMatch();
  static bool IsTutorial();
  // Whether two timed hits came at the same moment: their stamps, in single precision,
  // closer than a millionth of the clock's value.
  static bool StampsDraw(double _a, double _b);
  // The name fragment of the fast-draw missions that a round won in this many seconds
  // completes; empty when none.
  static std::string DrawMasterFragment(float _seconds);
  // The avatars that stand for the opponent on this phone.
  std::vector<PlayersValuesSync*> OpponentAvatars() const;

  // The other phone's messages to the referee, and its avatar.
  void OnRemoteCall(const platform::RemoteCall& call, const platform::MessageInfo& info) override;
  void OnNetworkObjectCreated(const platform::NetworkObject& object, const platform::MessageInfo& info) override;

  const engine::MethodTable* Methods() const override;
  std::string_view ClassName() const override { return "NetworkGameManager"; }

 protected:
  void AwakeInstance() override;
  void OnDestroyInstance() override;
  void Start() override;
  void Update() override;

 private:
  void TakeParticipants();
  void SetRoundsLimitByMode();
  void ShowRoundCounters();
  void StartComputerOpponentClock();
  void SendToOthers(const std::string& message, const nlohmann::json& args = nlohmann::json::array());
  void ReceiveLethalHitVerdict(const platform::RemoteCall& call, const platform::MessageInfo& info);
  // The opponent's hit on the local player; true when it was lethal.
  bool TakeOpponentHit();
  void LoseToLethalHit();
  void PlayOpponentShot();
  bool ComputerMayShoot() const;
  void ShowPrize(int amount, const std::string& currency, const Object& silverIcon,
                 const Object& goldIcon, const Label& label);
  void PayMatchPrize(const Object& silverIcon, const Object& goldIcon, const Label& label);
  engine::GameObject* CreateAvatar(const std::string& gender, const Object& place);
  bool CountDownFinished() const;
  void WriteRoundCounters();
  void TakeLocalAvatar(engine::GameObject& avatar);
  // The round mechanism's helpers.
  enum class RoundOutcome { None, Won, Lost, Draw };
  bool IsMasterClient() const;
  bool HasPeer() const;
  double SharedTime() const;
  void ShowRoundCaption(const Object& caption);
  void FallOpponentCharacter();
  void RecordKillTime();
  void WithdrawRoundPoint(bool _isFirstPlayer);
  void PublishRoundCounters();
  void ResetLocalAvatarForRound();
  void ResetTransitionForRound();
  void RebuildOpponentAvatars();
  // The damage path's end: the local hit, and a lethal hit between two phones.
  void ApplyLocalHit();
  void ClaimLethalHit(bool _localShooter, double _stamp);
  void ApplyMatchVerdict(bool _localWon);
  struct LethalClaim {
    bool masterWins = false;
    double stamp = 0.0;
  };
  RoundOutcome roundOutcome_ = RoundOutcome::None;
  std::optional<LethalClaim> lethalClaim_;
  RealtimeSubscription subscription_;
};

}  // namespace dustup
