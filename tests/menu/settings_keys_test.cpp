#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "menu/settings_manager.h"
#include "platform/device/recording_browser.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

// A fresh phone past its start-up chain and the character choice.
void Start(ProfilePhone& phone) {
  phone.world().SetService<platform::Browser>(std::make_shared<platform::RecordingBrowser>());
  phone.StartAtMenu();
  phone.Run(3.0f);
  engine::PressButton(phone.world(), "MaleCharacterButton");
  phone.Run(1.0f);
}

bool Shown(ProfilePhone& phone, const std::string& name) { return phone.world().Find(name) != nullptr; }

// The stored settings a player changes on the settings screen, with what a fresh
// installation holds and what the screen shows for each.
struct Switch {
  const char* key;
  const char* button;
  const char* onLabel;
  const char* offLabel;
};

class SettingsKeys : public ::testing::TestWithParam<Switch> {};

TEST_P(SettingsKeys, StartOnAreStoredOffByTheirSwitchAndShowOffAfterARestart) {
  const Switch& s = GetParam();
  EmbeddedBackend embedded;
  ProfilePhone first(embedded, Phone("settings-phone", "1.0.0", 1));
  Start(first);
  EXPECT_EQ(first.world().settings().GetInt(s.key, 1), 1) << "a fresh installation has it on";
  ASSERT_TRUE(engine::PressButton(first.world(), "SettingsButton"));
  first.Run(0.5f);
  EXPECT_TRUE(Shown(first, s.onLabel));
  EXPECT_FALSE(Shown(first, s.offLabel));
  ASSERT_TRUE(engine::PressButton(first.world(), s.button));
  first.Run(0.5f);
  EXPECT_EQ(first.world().settings().GetInt(s.key, 1), 0);
  EXPECT_TRUE(Shown(first, s.offLabel));

  // The same device started again: the phone's stored settings come back with it.
  ProfilePhone again(embedded, Phone("settings-phone", "1.0.0", 1));
  again.world().settings().SetInt(s.key, first.world().settings().GetInt(s.key, 1));
  Start(again);
  ASSERT_TRUE(engine::PressButton(again.world(), "SettingsButton"));
  again.Run(0.5f);
  EXPECT_TRUE(Shown(again, s.offLabel));
  EXPECT_FALSE(Shown(again, s.onLabel));
}

INSTANTIATE_TEST_SUITE_P(Switches, SettingsKeys,
                         ::testing::Values(Switch{"music", "MusicSwitch", "MusicOn", "MusicOff"},
                                           Switch{"sounds", "SoundsSwitch", "SoundsOn", "SoundsOff"},
                                           Switch{"blood", "BloodSwitch", "BloodOn", "BloodOff"}),
                         [](const auto& param) { return std::string(param.param.key); });

// The keys the game itself keeps: their defaults on a fresh installation and after its
// first menu start.
TEST(SettingsKeysOfAFreshInstallation, HoldTheirDefaultsAndTheConsentIsAsked) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded, Phone("fresh-phone", "1.0.0", 1));
  Start(phone);
  const engine::SettingsStore& settings = phone.world().settings();
  EXPECT_EQ(settings.GetInt("SP", 0), 0);
  EXPECT_EQ(settings.GetInt("GDPR_Consent", 0), 0);
  EXPECT_TRUE(Shown(phone, "GDPRPanel")) << "the consent panel asks on a fresh installation";
  // The rate-us count starts at 1 and climbs by one at the first menu start.
  EXPECT_EQ(settings.GetInt("RUKENC", 1), 2);
  ASSERT_TRUE(engine::PressButton(phone.world(), "AcceptPolicyButton"));
  phone.Run(0.5f);
  EXPECT_EQ(phone.world().settings().GetInt("GDPR_Consent", 0), 1);
  EXPECT_FALSE(Shown(phone, "GDPRPanel"));
}

}  // namespace
}  // namespace dustup::testing
