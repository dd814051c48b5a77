#pragma once

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup {

// Another player's profile: the statistics and, for someone not yet a friend, the
// add-friend button. It opens in its loading state and fills when the profile arrives.
class PlayerInfoPopup : public engine::Component {
 public:
  using Label = engine::Ref<engine::Text>;

  Label DisplayNameText, KillsText, DeathsText, FastestKillText, SilverCountText, TotalHealthText,
      TotalDamageText;
  std::string PlayfabID;
  engine::Ref<engine::GameObject> Loading;
  std::vector<engine::Ref<engine::GameObject>> PopupElements;
  engine::Ref<engine::GameObject> AddFriendButton;

  void FillData(const std::string& _playfabID, const std::string& _displayName, int _kills, int _deaths,
                float _fastestKil, int _silverCount, int _totalHealth, int _totalDamage);
  void AddFriendButtonRequest();
  void Close();

  // The popup's labels, loading indicator and buttons on `popup` (hidden until opened).
  static PlayerInfoPopup& Build(engine::World& world, engine::GameObject& popup);

  std::string_view ClassName() const override { return "PlayerInfoPopup"; }

 protected:
  void OnDisable() override;

 private:
  void ShowLoadingState();
};

}  // namespace dustup
