#include "scenes/ui_layout.h"

#include <array>

namespace dustup::scenes {

namespace {

using engine::Vector2;

const glm::vec4 kPanel{0.22f, 0.16f, 0.11f, 0.92f};
const glm::vec4 kButton{0.62f, 0.32f, 0.14f, 1.0f};
const glm::vec4 kHint{0.1f, 0.07f, 0.04f, 0.7f};
const glm::vec4 kDone{0.2f, 0.55f, 0.2f, 0.9f};

UiLayout Titled(UiLayout layout, std::string_view title) {
  layout.captionText = title;
  return layout;
}

// Before the duel: the start and ready buttons, the cues of the draw and the countdown.
void AddDuelCues(std::vector<UiLayout>& table) {
  table.push_back(WithoutCaption(WithFill(Stretched("MainMenu"), {0.0f, 0.0f, 0.0f, 0.12f}, true)));
  table.push_back(WithoutCaption(Stretched("Ingame")));
  // Low on the screen, clear of the rival down the street.
  table.push_back(WithFill(Pinned("StartGameButton", {0.5f, 0.8f}, {620.0f, 170.0f}, 60.0f), kButton));
  // The ready button's own label lies over it.
  table.push_back(WithoutCaption(WithFill(Pinned("ReadyButton", {0.5f, 0.8f}, {460.0f, 150.0f}), kButton)));
  table.push_back(Pinned("ReadyEnglishText", {0.5f, 0.8f}, {460.0f, 150.0f}, 60.0f));
  table.push_back(Pinned("ReadyArabicText", {0.5f, 0.8f}, {460.0f, 150.0f}, 60.0f));
  table.push_back(Pinned("DrawYourGunNowText", {0.5f, 0.3f}, {1040.0f, 130.0f}, 84.0f));
  table.push_back(Pinned("DrawYourWeaponText", {0.5f, 0.3f}, {1040.0f, 130.0f}, 70.0f));
  table.push_back(Pinned("CountDownText", {0.5f, 0.36f}, {500.0f, 320.0f}, 220.0f));
  table.push_back(Pinned("ReadyGoText", {0.5f, 0.44f}, {1000.0f, 130.0f}, 76.0f));
  table.push_back(WithFill(Pinned("StopWatch", {0.5f, 0.16f}, {420.0f, 36.0f}), {0.1f, 0.1f, 0.1f, 0.6f}));
  table.push_back(WithFill(Stretched("StopWatchFiller", 4.0f), {0.95f, 0.8f, 0.2f, 1.0f}));
  table.push_back(WithFill(Pinned("ShootingButton", {0.84f, 0.84f}, {260.0f, 260.0f}, 48.0f), {0.6f, 0.1f, 0.08f, 0.8f}));
  table.push_back(WithFill(Pinned("QuickChatButton", {0.92f, 0.2f}, {130.0f, 100.0f}, 30.0f), kButton));
  // The emoji menu hangs below its button, one emoji a row.
  constexpr std::array<std::string_view, 4> kEmojiButtons{"EmojiButton0", "EmojiButton1", "EmojiButton2", "EmojiButton3"};
  for (std::size_t i = 0; i < kEmojiButtons.size(); ++i) {
    const float y = 1.7f + 1.15f * static_cast<float>(i);
    table.push_back(WithFill(Pinned(kEmojiButtons[i], {0.5f, y}, {120.0f, 100.0f}, 30.0f), kButton));
  }
  table.push_back(WithoutCaption(WithFill(Stretched("Loading"), {0.12f, 0.09f, 0.07f, 0.96f}, true)));
  table.push_back(WithFill(Pinned("MissionSideBanner", {0.5f, 0.58f}, {800.0f, 170.0f}), kPanel));
  table.push_back(At("MissionTitle", 20.0f, 10.0f, 760.0f, 70.0f, 44.0f));
  table.push_back(At("DescEnglish", 20.0f, 90.0f, 760.0f, 70.0f, 36.0f));
  table.push_back(At("DescArabic", 20.0f, 90.0f, 760.0f, 70.0f, 36.0f));
  table.push_back(WithFill(Pinned("Crosshair", {0.5f, 0.5f}, {18.0f, 18.0f}), {1.0f, 0.15f, 0.1f, 1.0f}));
}

// During the duel: the names, the rounds, the health bars, the hit overlays.
void AddHud(std::vector<UiLayout>& table) {
  table.push_back(WithoutCaption(Stretched("DuelHud")));
  table.push_back(Pinned("P1NameText", {0.25f, 0.035f}, {500.0f, 70.0f}, 46.0f));
  table.push_back(Pinned("P2NameText", {0.75f, 0.035f}, {500.0f, 70.0f}, 46.0f));
  table.push_back(WithFill(Pinned("LocalPlayerHealthBar", {0.25f, 0.075f}, {440.0f, 34.0f}), {0.2f, 0.75f, 0.25f, 1.0f}));
  table.push_back(WithFill(Pinned("OpponentPlayerHealthBar", {0.75f, 0.075f}, {440.0f, 34.0f}), {0.85f, 0.2f, 0.15f, 1.0f}));
  table.push_back(Pinned("P1RoundsCounterText", {0.12f, 0.115f}, {200.0f, 64.0f}, 44.0f));
  table.push_back(Pinned("P2RoundsCounterText", {0.88f, 0.115f}, {200.0f, 64.0f}, 44.0f));
  table.push_back(Pinned("RoundsNumberText", {0.5f, 0.2f}, {900.0f, 110.0f}, 64.0f));
  table.push_back(Pinned("LocalTimeStampText", {0.25f, 0.93f}, {460.0f, 64.0f}, 40.0f));
  table.push_back(Pinned("OpponentTimeStampText", {0.75f, 0.93f}, {460.0f, 64.0f}, 40.0f));
  for (std::string_view caption : {"YouWonText", "YouLostText", "DrawText"}) {
    table.push_back(Pinned(caption, {0.5f, 0.26f}, {1040.0f, 130.0f}, 80.0f));
  }
  table.push_back(WithoutCaption(WithFill(Stretched("MovieDimmer"), {0.0f, 0.0f, 0.0f, 0.45f})));
  table.push_back(WithoutCaption(Pinned("RoundResult", {0.5f, 0.26f}, {1040.0f, 130.0f})));
  table.push_back(Titled(Pinned("MiniCalibrate", {0.5f, 0.7f}, {700.0f, 90.0f}, 40.0f), "Hold the phone upright"));
  table.push_back(WithoutCaption(WithFill(Stretched("TakenHit"), {1.0f, 0.0f, 0.0f, 0.22f})));
  table.push_back(WithoutCaption(WithFill(Stretched("BloodFrame"), {0.55f, 0.0f, 0.0f, 0.3f})));
  table.push_back(WithoutCaption(WithFill(Pinned("BloodSplash", {0.5f, 0.5f}, {640.0f, 640.0f}), {0.65f, 0.0f, 0.0f, 0.45f})));
  table.push_back(Titled(WithFill(Pinned("AnimatedPhoneTraining", {0.5f, 0.78f}, {560.0f, 90.0f}, 36.0f), kHint), "Down, then up and fire"));
  table.push_back(Titled(WithFill(Pinned("TiltDeviceToDraw", {0.5f, 0.7f}, {860.0f, 110.0f}), kHint), "Tilt down to draw (move the pointer down)"));
  table.push_back(Titled(WithFill(Pinned("AimAndShoot", {0.5f, 0.7f}, {860.0f, 110.0f}), kHint), "Aim at your rival and fire"));
  table.push_back(Titled(WithFill(Pinned("TiltDownCheckMark", {0.5f, 0.77f}, {160.0f, 80.0f}, 36.0f), kDone), "Done"));
  table.push_back(Titled(WithFill(Pinned("AimAndShootCheckMark", {0.5f, 0.77f}, {160.0f, 80.0f}, 36.0f), kDone), "Done"));
  table.push_back(WithoutCaption(Pinned("Emojis", {0.5f, 0.86f}, {640.0f, 420.0f}, 30.0f)));
  table.push_back(WithoutCaption(Pinned("EmojiHolderMe", {0.2f, 0.8f}, {140.0f, 140.0f}, 30.0f)));
  table.push_back(WithoutCaption(Pinned("EmojiHolderOpponent", {0.8f, 0.3f}, {140.0f, 140.0f}, 30.0f)));
  table.push_back(Hidden("Sounds"));
}

// The end of the match: who won, the prize, the way back.
void AddMatchResult(std::vector<UiLayout>& table) {
  table.push_back(WithoutCaption(WithFill(Pinned("MatchResult", {0.5f, 0.5f}, {940.0f, 760.0f}), kPanel, true)));
  for (std::string_view outcome : {"YouWonMatch", "YouLostMatch", "DrawMatch"}) {
    table.push_back(Pinned(outcome, {0.5f, 0.36f}, {900.0f, 170.0f}, 88.0f));
  }
  table.push_back(Stretched("YouWonEnglish"));
  table.back().textSize = 96.0f;
  table.push_back(Pinned("SilverIcon", {0.3f, 0.5f}, {120.0f, 120.0f}, 28.0f));
  table.push_back(Pinned("GoldIcon", {0.3f, 0.5f}, {120.0f, 120.0f}, 28.0f));
  table.push_back(Pinned("PrizeText", {0.6f, 0.5f}, {420.0f, 120.0f}, 64.0f));
  table.push_back(WithFill(Pinned("ContinueButton", {0.5f, 0.64f}, {560.0f, 150.0f}, 56.0f), kButton));
  table.push_back(Titled(WithFill(Pinned("OpponentLeft", {0.5f, 0.4f}, {940.0f, 520.0f}), kPanel, true), "Your rival left the duel"));
  table.push_back(Pinned("OpponentLeftPrizeText", {0.6f, 0.7f}, {420.0f, 110.0f}, 60.0f));
  table.push_back(Pinned("OpponentLeftSilverIcon", {0.3f, 0.7f}, {110.0f, 110.0f}, 28.0f));
  table.push_back(Pinned("OpponentLeftGoldIcon", {0.3f, 0.7f}, {110.0f, 110.0f}, 28.0f));
  table.push_back(WithFill(Pinned("MainMenuButton", {0.5f, 0.975f}, {300.0f, 80.0f}, 34.0f), {0.3f, 0.2f, 0.12f, 0.8f}));
}

// Entries stand in call order: cues, duel display, result. A new group needs its own call here to
// reach the table.
std::vector<UiLayout> BuildGameLayouts() {
  std::vector<UiLayout> table;
  AddDuelCues(table);
  AddHud(table);
  AddMatchResult(table);
  return table;
}

}  // namespace

const std::vector<UiLayout>& GameLayouts() {
  // A local static is initialised once, even when several threads make the first call together.
  // The returned reference stays valid until the program's static objects are destroyed.
  static const std::vector<UiLayout> table = BuildGameLayouts();
  return table;
}

}  // namespace dustup::scenes
