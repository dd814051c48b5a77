/*
 * Drives three on/off switches whose state lives in the settings store. Start and the toggles end
 * in the same three setters, which swap the switch's two objects, update the flag and store 0 or
 * 1; music and sounds also mute their source. Since Start goes through the setters too, a phone
 * with nothing stored has 1 written at its first start.
 */
#include "menu/settings_manager.h"

#include "common/scene_objects.h"
#include "platform/engine/audio_source.h"

namespace dustup {

namespace {

using scene_objects::Show;

void ShowSwitch(const SettingsManager::Object& on, const SettingsManager::Object& off, bool isOn) {
  Show(on, isOn);
  Show(off, !isOn);
}

void Mute(const SettingsManager::Object& object, bool mute) {
  if (!object) return;
  if (auto* source = object->GetComponent<engine::AudioSource>()) source->mute = mute;
}

}  // namespace

void SettingsManager::Start() {
  CheckMusic();
  CheckSounds();
  CheckBlood();
}

// Anything stored but 0 counts as on: a fresh phone plays music, sounds and blood.
bool SettingsManager::Stored(std::string_view key) const { return world().settings().GetInt(key, 1) != 0; }

void SettingsManager::CheckMusic() { SetManualMusic(Stored("music")); }
void SettingsManager::CheckSounds() { SetManualSounds(Stored("sounds")); }
void SettingsManager::CheckBlood() { SetManualBlood(Stored("blood")); }

void SettingsManager::SetManualMusic(bool _isOn) {
  // The tag search runs only while the reference is empty; if it finds nothing, the switch and the
  // stored value still change and only the muting is left out.
  if (!MusicObject) {
    if (engine::GameObject* tagged = world().FindWithTag("music")) MusicObject = tagged->ref();
  }
  ShowSwitch(MusicOn, MusicOff, _isOn);
  Mute(MusicObject, !_isOn);
  IsMusicOn = _isOn;
  world().settings().SetInt("music", _isOn ? 1 : 0);
}

void SettingsManager::SetManualSounds(bool _isOn) {
  ShowSwitch(SoundsOn, SoundsOff, _isOn);
  Mute(SoundsObject, !_isOn);
  IsSoundsOn = _isOn;
  world().settings().SetInt("sounds", _isOn ? 1 : 0);
}

// Nothing to mute: the duel reads the setting when it starts.
void SettingsManager::SetManualBlood(bool _isOn) {
  ShowSwitch(BloodOn, BloodOff, _isOn);
  IsBloodOn = _isOn;
  world().settings().SetInt("blood", _isOn ? 1 : 0);
}

}  // namespace dustup
