#include "matchmaking/match_making_manager.h"

#include "duel/ai_manager.h"
#include "menu/ui_manager.h"

namespace dustup {

namespace {

void SetLabel(const MatchMakingManager::Label& label, int value) {
  if (label) label->text = std::to_string(value);
}

void SetActive(const MatchMakingManager::Object& object, bool active) {
  if (object) object->SetActive(active);
}

// "ch" shows the silver icon, "gd" the gold one; any other text leaves both as they are.
void ShowCurrency(const std::string& currency, const MatchMakingManager::Object& silver,
                  const MatchMakingManager::Object& gold) {
  if (currency == "ch") {
    SetActive(silver, true);
    SetActive(gold, false);
  } else if (currency == "gd") {
    SetActive(silver, false);
    SetActive(gold, true);
  }
}

}  // namespace

void MatchMakingManager::LoadScene() {
  const AIManager* ai = AIManager::instance();
  if (ai && ai->AIIsActive) world().LoadScene(1);
}

void MatchMakingManager::FillMatchAttributes(
    int _proFees, int _proRewared, int _rockeyFees, int _rockeyRewared, const std::string& _proFeesCurrency,
    const std::string& _proRewardCurrency, const std::string& _rockeyFeesCurrency,
    const std::string& _rockeyRewardCurrency, int _newbiwFees, int _newbieReward,
    const std::string& _newbieFeesCurrency, const std::string& _newbieRewardCurrency, int _friendlyReward,
    const std::string& _friendlyRewardCurrency) {
  ProFees = _proFees;
  ProRewared = _proRewared;
  RockeyFees = _rockeyFees;
  RockeyRewared = _rockeyRewared;
  ProFeesCurrency = _proFeesCurrency;
  ProRewardCurrency = _proRewardCurrency;
  RockeyFeesCurrency = _rockeyFeesCurrency;
  RockeyRewardCurrency = _rockeyRewardCurrency;
  NewbieFees = _newbiwFees;
  NewbieReward = _newbieReward;
  NewbieFeesCurrency = _newbieFeesCurrency;
  NewbieRewardCurrency = _newbieRewardCurrency;
  FriendlyReward = _friendlyReward;
  FriendlyRewardCurrecy = _friendlyRewardCurrency;
  RefreshMatchAttributes();
  UpdateRoundsText();
}

void MatchMakingManager::RefreshMatchAttributes() {
  SetLabel(ProFeesText, ProFees);
  SetLabel(ProRewaredText, ProRewared);
  SetLabel(RockeyFeesText, RockeyFees);
  SetLabel(RockeyRewaredText, RockeyRewared);
  SetLabel(NewbieFeesText, NewbieFees);
  SetLabel(NewbieRewardText, NewbieReward);
  const UIManager* ui = UIManager::instance();
  if (!ui) return;
  ShowCurrency(RockeyFeesCurrency, ui->RockeyFeesSilverIcon, ui->RockeyFeesGoldIcon);
  ShowCurrency(RockeyRewardCurrency, ui->RockeyRewardSilverIcon, ui->RockeyRewardGoldIcon);
  ShowCurrency(ProFeesCurrency, ui->ProFeesSilverIcon, ui->ProFeesGoldIcon);
  ShowCurrency(ProRewardCurrency, ui->ProRewardSilverIcon, ui->ProRewardGoldIcon);
  ShowCurrency(NewbieFeesCurrency, ui->NewbieFeesSilverIcon, ui->NewbieFeesGoldIcon);
  ShowCurrency(NewbieRewardCurrency, ui->NewbieRewardSilverIcon, ui->NewbieRewardGoldIcon);
}

void MatchMakingManager::UpdateRoundsText() {
  SetLabel(ProRoundsText, ProRounds);
  SetLabel(RookieRoundsText, RookieRounds);
  SetLabel(NewbieRoundsText, NewbieRounds);
}

}  // namespace dustup
