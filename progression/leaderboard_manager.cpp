/*
 * Fills the two leaderboards and moves the main camera between the character and the leaderboard.
 * Records go into rows that already exist, which are shown as they are filled. A camera move
 * begins by storing its start time and distance; Update then advances it frame by frame until its
 * end fraction is reached. The two move flags are never both set by the methods here, so one move
 * replaces the other.
 */
#include "progression/leaderboard_manager.h"

#include <algorithm>

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "menu/ui_manager.h"
#include "platform/engine/ui.h"
#include "progression/leaderboard_entry.h"

namespace dustup {

using scene_objects::Show;

namespace {

// Fractions of the journey at which a move counts as finished, not seconds or distances.
constexpr float kLeaderboardMoveEnd = 0.2f;
constexpr float kHomeMoveEnd = 0.37f;

// Gives null both for an unset reference and for an object without the component, so callers need
// one check.
LeaderboardEntry* EntryOf(const engine::Ref<engine::GameObject>& row) {
  return row ? row->GetComponent<LeaderboardEntry>() : nullptr;
}

}  // namespace

void LeaderboardManager::RefreshLeaderboard(LeaderboardType _type,
                                            const std::vector<platform::PlayerLeaderboardEntry>& _records) {
  if (_type == LeaderboardType::none) return;
  std::vector<Object>& rows = _type == LeaderboardType::Kills ? LeaderboardRecordsKills : LeaderboardRecordSilver;
  const PlayFabManager* backend = PlayFabManager::instance();
  const std::string localName = backend ? backend->PlayerDisplayName : std::string();
  // With 12 records and 10 rows, the first 10 are filled and the log notes the rest.
  const std::size_t count = std::min(rows.size(), _records.size());
  if (_records.size() > rows.size()) {
    world().log().Log("RefreshLeaderboard: more records than rows; the rest are not shown");
  }
  for (std::size_t i = 0; i < count; ++i) {
    const platform::PlayerLeaderboardEntry& record = _records[i];
    // The empty check matters: without a backend localName is empty too, and a nameless record
    // would pass for the local player.
    const bool isLocal = !record.DisplayName.empty() && record.DisplayName == localName;
    if (isLocal) (_type == LeaderboardType::Kills ? LocalPlayerFoundKills : LocalPlayerFoundSilver) = true;
    Show(rows[i], true);
    if (LeaderboardEntry* entry = EntryOf(rows[i])) {
      entry->FillLeaderboardEntry(record.PlayFabId, record.DisplayName, record.Position, record.StatValue, isLocal);
    }
  }
}

// Fills the single extra row of a board; the record is taken to be the local player's, so it is
// always marked as such.
void LeaderboardManager::FillPlayerOut(LeaderboardTypePlayer _type, const platform::PlayerLeaderboardEntry& _record) {
  world().log().Log("FillPlayerOut");
  if (_type == LeaderboardTypePlayer::none) return;
  const Object& row = _type == LeaderboardTypePlayer::Kills ? LeaderboardPlayerOutKills : LeaderboardPlayerOutSilver;
  Show(row, true);
  if (LeaderboardEntry* entry = EntryOf(row)) {
    entry->FillLeaderboardEntry(_record.PlayFabId, _record.DisplayName, _record.Position, _record.StatValue, true);
  }
}

// Judges by what is visible: a row counts only if it exists and is active itself, whatever the
// state of its parents.
bool LeaderboardManager::IsSilverLeaderboardEmpty() const {
  return std::none_of(LeaderboardRecordSilver.begin(), LeaderboardRecordSilver.end(),
                      [](const Object& row) { return row && row->activeSelf(); });
}

void LeaderboardManager::SilverSelection() {
  Show(SilverSelectionBox, true);
  Show(SilverMiddle, true);
  Show(killsSelectionBox, false);
  Show(KillsMiddle, false);
  if (UIManager* ui = UIManager::instance()) Show(ui->LeaderboardMiddle, true);
}

void LeaderboardManager::KillsSelection() {
  Show(killsSelectionBox, true);
  Show(KillsMiddle, true);
  Show(SilverSelectionBox, false);
  Show(SilverMiddle, false);
  if (UIManager* ui = UIManager::instance()) Show(ui->LeaderboardMiddle, true);
}

// Measures from where the camera is now, so a move that interrupts another starts from the point
// reached. A missing camera or target gives length 0, which Step treats as finished.
void LeaderboardManager::StartMove(const Object& target) {
  startTime = static_cast<float>(world().Time());
  const engine::Camera* camera = engine::Camera::Main(world());
  journeyLength = camera && target ? glm::distance(camera->transform().Position(), target->transform().Position()) : 0.0f;
}

void LeaderboardManager::TranslateToLeaderboard() {
  // A repeated call during the move must not restart the clock, or the move would be put off each
  // time.
  if (isTranslateToLeaderboard) return;
  StartMove(LeaderboardCameraPos);
  isTranslateToCharacterPos = false;
  isTranslateToLeaderboard = true;
}

// The panels are hidden as the way back starts, whereas on the way out they appear only on
// arrival.
void LeaderboardManager::ReturnToCharacterPos() {
  if (isTranslateToCharacterPos) return;
  StartMove(CharacterCameraPos);
  isTranslateToLeaderboard = false;
  isTranslateToCharacterPos = true;
  Show(SilverMiddle, false);
  Show(KillsMiddle, false);
}

// Step runs only while its flag is set, as the && stops early; otherwise the camera would be
// pulled along after arrival.
void LeaderboardManager::Update() {
  if (isTranslateToLeaderboard && Step(LeaderboardCameraPos, kLeaderboardMoveEnd)) {
    isTranslateToLeaderboard = false;
    SilverSelection();
  }
  if (isTranslateToCharacterPos && Step(CharacterCameraPos, kHomeMoveEnd)) isTranslateToCharacterPos = false;
}

bool LeaderboardManager::Step(const Object& target, float end) {
  // A zero-length way, or one without a camera or a target, is already over.
  const float covered = (static_cast<float>(world().Time()) - startTime) * LerpingSpeed;
  // With journeyLength 10 and LerpingSpeed 5, 0.4 seconds cover 2, and 2 / 10 = 0.2 ends the move
  // to the leaderboard.
  const float fraction = journeyLength > 0.0f ? covered / journeyLength : 1.0f;
  engine::Camera* camera = engine::Camera::Main(world());
  if (camera && target) {
    const float t = std::clamp(fraction, 0.0f, 1.0f);
    engine::Transform& pose = camera->transform();
    // Blends from the current pose, not the starting one, so the steps add up: t of 0.1 and then
    // 0.2 leaves 0.9 * 0.8 = 0.72 of the way. That is why the end fractions can be well below 1.
    pose.SetPosition(glm::mix(pose.Position(), target->transform().Position(), t));
    engine::Quaternion to = target->transform().Rotation();
    const engine::Quaternion from = pose.Rotation();
    // q and -q are the same rotation, so flipping the sign changes only the path of the blend.
    if (glm::dot(from, to) < 0.0f) to = -to;  // the short way round
    // A weighted sum of two unit quaternions is generally shorter than 1, so it is normalized to
    // remain a pure rotation.
    pose.SetRotation(glm::normalize(from * (1.0f - t) + to * t));
  }
  return fraction >= end;
}

}  // namespace dustup
