#pragma once

#include <string_view>

#include "common/single_instance.h"

namespace dustup {

// The settings screen's three switches: music, sound effects and blood effects, each
// stored on the phone the moment it changes. One per scene.
class SettingsManager : public SingleInstance<SettingsManager> {
 public:
  using Object = engine::Ref<engine::GameObject>;

  Object MusicOn, MusicOff, SoundsOn, SoundsOff, BloodOn, BloodOff;
  bool IsMusicOn = true, IsSoundsOn = true, IsBloodOn = true;
  Object SoundsObject;
  // When not set, the object tagged "music" is used.
  Object MusicObject;

  void CheckMusic();
  void CheckSounds();
  void CheckBlood();
  void SetManualMusic(bool _isOn);
  void SetManualSounds(bool _isOn);
  void SetManualBlood(bool _isOn);
  void ToggleMusic() { SetManualMusic(!IsMusicOn); }
  void ToggleSounds() { SetManualSounds(!IsSoundsOn); }
  void ToggleBlood() { SetManualBlood(!IsBloodOn); }

  std::string_view ClassName() const override { return "SettingsManager"; }

 protected:
  void Start() override;

 private:
  bool Stored(std::string_view key) const;
};

}  // namespace dustup
