#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/dustup/window/input_bridge.h"
#include "app/dustup/window/pointer_gyro.h"
#include "app/dustup/window/scene_renderer.h"
#include "app/dustup/window/sound_player.h"
#include "app/dustup/window/ui_renderer.h"
#include "duel/gyro_camera.h"
#include "platform/engine/animator.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui.h"

namespace dustup::app_test {
namespace {

using app::window::PointerGyro;

struct PointerCase {
  engine::Vector2 point;
  float pitch, yaw;  // the view the game's camera then shows, degrees (down and right positive)
};

class PointerAsGyroscope : public ::testing::TestWithParam<PointerCase> {};

// The attitude goes through the game's own CameraRotation, so a change of convention on either
// side fails here. The rotations are compared by the angle between them, not component by
// component.
TEST_P(PointerAsGyroscope, TheGamesCameraLooksWhereThePointerSits) {
  const PointerCase& c = GetParam();
  const engine::Quaternion attitude = PointerGyro::AttitudeAt(c.point);
  const engine::Quaternion view = GyroCamera::CameraRotation(attitude, 0.0f);
  const engine::Quaternion wanted = engine::math::Euler(c.pitch, c.yaw, 0.0f);
  EXPECT_LT(engine::math::Angle(view, wanted), 0.05f) << c.point.x << "," << c.point.y;
}

// The view turns in proportion to the distance from the middle: 70 degrees over 960 units
// vertically and 45 over 540 sideways. So y = 1618.3 gives 658.3 / 960 * 70, about 48 degrees.
// Unclamped, x = -300 would give -70 degrees instead of -45.
INSTANTIATE_TEST_SUITE_P(Cases, PointerAsGyroscope,
                         ::testing::Values(PointerCase{{540, 960}, 0.0f, 0.0f},              // the middle: upright
                                           PointerCase{{540, 1920}, 70.0f, 0.0f},            // the bottom: past the draw
                                           PointerCase{{540, 1618.3f}, 48.0f, 0.0f},         // the draw's middle
                                           PointerCase{{540, 0}, -70.0f, 0.0f},              // the top: raised
                                           PointerCase{{1080, 960}, 0.0f, 45.0f},            // the right edge
                                           PointerCase{{-300, 960}, 0.0f, -45.0f}));         // off the window: clamped

TEST(InputBridge, TypedTextGoesIntoTheFocusedFieldWithinItsLimitAndBackspaceDropsALetter) {
  engine::World world;
  engine::World::Scope scope(world);
  engine::GameObject& canvas = world.CreateGameObject("Canvas");
  canvas.AddComponent<engine::RectTransform>();
  engine::GameObject& object = world.CreateGameObject("Field", &canvas);
  // Pinned to the middle of the canvas, so the tap at 540, 960 below lands on the field and gives
  // it the focus.
  object.AddComponent<engine::RectTransform>().Pin({0.5f, 0.5f}, {400.0f, 100.0f});
  auto& field = object.AddComponent<engine::InputField>();
  // The limit counts UTF-8 bytes, not letters: three two-byte Arabic letters fill it, and the x
  // after them is refused. Counted in letters, the x would still fit.
  field.characterLimit = 6;
  std::string submitted;
  field.onEndEdit.push_back([&submitted](const std::string& text) { submitted = text; });
  app::window::InputBridge input(world);
  input.TypeText("lost");  // nothing is focused yet
  EXPECT_EQ(field.text, "");
  input.Tap({540, 960});
  ASSERT_EQ(input.Focused(), &object);
  input.TypeText("قمر");  // six bytes: three letters
  input.TypeText("x");    // over the limit
  EXPECT_EQ(field.text, "قمر");
  // Backspace has to remove a whole letter, here two bytes, taking the text from six bytes to
  // four. Dropping a single byte would leave broken UTF-8.
  input.KeyPressed(engine::KeyCode::Backspace);
  EXPECT_EQ(field.text, "قم");
  EXPECT_FALSE(world.input().GetKey(engine::KeyCode::Backspace));  // an edit, not the game's key
  // Return ends the edit: onEndEdit receives the final text and the field loses the focus, which
  // is what lets the next key reach the game.
  input.KeyPressed(engine::KeyCode::Return);
  EXPECT_EQ(submitted, "قم");
  EXPECT_EQ(input.Focused(), nullptr);
  input.KeyPressed(engine::KeyCode::D);  // no field: the game's own key
  EXPECT_TRUE(world.input().GetKeyDown(engine::KeyCode::D));
}

TEST(InputBridge, AClickLandsOnlyWhenThePointerGoesUpOverWhatItWentDownOn) {
  engine::World world;
  engine::World::Scope scope(world);
  engine::GameObject& object = world.CreateGameObject("OkButton");
  object.AddComponent<engine::RectTransform>().Pin({0.5f, 0.5f}, {200.0f, 100.0f});
  int clicks = 0;
  object.AddComponent<engine::Button>().AddListener([&clicks] { ++clicks; });
  app::window::InputBridge input(world);
  input.PointerPressed({540, 960});
  // This release is outside the button's 200 by 100 box, so the press before it must not count as
  // a click.
  input.PointerReleased({900, 100});  // dragged off
  EXPECT_EQ(clicks, 0);
  input.PointerPressed({540, 960});
  EXPECT_TRUE(world.input().GetMouseButtonDown(0));  // the game sees the tap as well
  // The pointer moved 20 across and 10 down since the press, which is still inside the box, so
  // small movements do not spoil a click.
  input.PointerReleased({560, 970});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(input.TakeFreeClick(), nullptr);  // it was the button's
  input.Tap({10, 10});
  EXPECT_EQ(input.TakeFreeClick(), nullptr);  // over nothing at all
}

// Text that is already shaped must be refused, or it would go through the shaper a second time.
TEST(Shaping, OnlyTextInLogicalArabicGoesThroughTheShaper) {
  EXPECT_TRUE(app::window::NeedsShaping("جاهز"));
  EXPECT_FALSE(app::window::NeedsShaping("Ready"));
  EXPECT_FALSE(app::window::NeedsShaping("\xEF\xBB\xA0"));  // a presentation form: shaped already
}

struct ColorCase {
  std::string item;
  glm::vec3 color;
};

class OutfitColor : public ::testing::TestWithParam<ColorCase> {};

TEST_P(OutfitColor, AnItemsLastWordNamesItsColour) {
  // Cases whose last word is no colour expect exactly this value, so it has to change together
  // with their rows below.
  const glm::vec3 fallback{0.1f, 0.2f, 0.3f};
  const glm::vec3 got = app::window::ItemColor(GetParam().item, fallback);
  EXPECT_NEAR(glm::distance(got, GetParam().color), 0.0f, 1e-4f) << GetParam().item;
}

// The colour is the word after the last underscore. Sombrero is not a colour word, so that item
// keeps the fallback.
INSTANTIATE_TEST_SUITE_P(Cases, OutfitColor,
                         ::testing::Values(ColorCase{"Male_Shirt_Black", {0.12f, 0.12f, 0.13f}},
                                           ColorCase{"Female_Pants_Blue", {0.2f, 0.35f, 0.7f}},
                                           ColorCase{"Male_Boots_Navy", {0.12f, 0.16f, 0.36f}},
                                           ColorCase{"Male_Hat_Sombrero", {0.1f, 0.2f, 0.3f}},  // no colour word
                                           ColorCase{"", {0.1f, 0.2f, 0.3f}}));

TEST(Sounds, EachClipNameHasItsSoundAndEverySoundIsAudibleAndBounded) {
  EXPECT_EQ(app::window::SoundFor("BeginBell"), app::window::Sound::Bell);
  EXPECT_EQ(app::window::SoundFor("GunShot"), app::window::Sound::Shot);
  EXPECT_EQ(app::window::SoundFor("Draw"), app::window::Sound::Click);
  // The sounds are listed by hand, so a new one is tested only once it is added here.
  for (auto sound : {app::window::Sound::Bell, app::window::Sound::Shot, app::window::Sound::Hit, app::window::Sound::Click}) {
    const auto samples = app::window::Generate(sound, 22050);
    // Stops the test on an empty clip, since back() below needs at least one sample.
    ASSERT_FALSE(samples.empty());
    float peak = 0.0f;
    // The peak is taken from absolute values, so a swing below zero counts as much as one above.
    // Floating-point samples span -1 to 1, and a peak over 1 would clip.
    for (float s : samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
    EXPECT_LT(std::abs(samples.back()), 0.2f);  // it dies away rather than clicking off
  }
}

}  // namespace
}  // namespace dustup::app_test

namespace dustup::app_test {
namespace {

// A duel may hold a camera on each avatar; the window looks through the one that faces
// the rival down the street, whichever the scene made first.
TEST(ViewCamera, TheWindowLooksThroughTheCameraThatFacesTheRival) {
  engine::World world;
  engine::World::Scope scope(world);
  auto camera = [&world](const std::string& name, float yaw) -> engine::Camera& {
    engine::GameObject& o = world.CreateGameObject(name);
    o.SetTag("MainCamera");
    o.transform().SetRotation(engine::math::Euler(0.0f, yaw, 0.0f));
    return o.AddComponent<engine::Camera>();
  };
  camera("GroundCamera", 180.0f);
  engine::Camera& facing = camera("DuelCamera", 0.0f);
  engine::GameObject& chest = world.CreateGameObject("Chest");
  chest.SetTag("Target");
  chest.transform().SetPosition({0.0f, 1.4f, 12.0f});
  world.Tick(1.0f / 60.0f);
  EXPECT_EQ(app::window::ViewCamera(world), &facing);
}

}  // namespace
}  // namespace dustup::app_test
