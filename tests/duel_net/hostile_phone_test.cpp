#include <gtest/gtest.h>

#include <cstdint>

#include "duel_net/participants_data.h"
#include "tests/support/online_phones.h"

namespace dustup::testing {
namespace {

using Mode = MatchMakingManager::MatchMode;

// Two phones of a real Newbie search on the relay and the embedded backend; the master's
// phone is modified: it reaches past its own gates (the bell, the draw, the gun's
// cooldown) and calls its hit straight away.
class HostilePhone : public OnlinePhones {
 protected:
  void SetUp() override {
    OnlinePhones::SetUp();
    // A prize its winner does not claim is paid by the server at once.
    services::backend::EconomyOptions economy;
    economy.prize_grace = std::chrono::milliseconds(0);
    backend_->SetEconomy(economy);
    hostile_ = &LobbyPhone("hostile");
    honest_ = &LobbyPhone("honest");
    Search(*hostile_, Mode::Newbie);
    ASSERT_TRUE(StepUntil([&] { return hostile_->realtime->InRoom(); }));
    Search(*honest_, Mode::Newbie);
    ASSERT_TRUE(StepUntil([&] { return Referee(*hostile_) && Referee(*honest_) && Referee(*hostile_)->LocalPlayer &&
                                       Referee(*honest_)->LocalPlayer; }, 10.0f))
        << Dump(*hostile_);
    Step(2);
    prize_ = hostile_->With([] { return MatchMakingManager::instance()->NewbieReward; });
    ASSERT_GT(prize_, 0);
    for (OnlinePhone* phone : {hostile_, honest_}) silver_.push_back(Silver(*phone));
  }


  std::size_t Prizes(OnlinePhone& phone) {
    const std::string id = phone.With([] { return ParticipantsData::instance()->LocalPlayer.playfabID; });
    auto ledger = backend_->RecentLedger(id, 100);
    std::size_t count = 0;
    for (const auto& entry : *ledger) count += entry.reason == "MatchPrize" ? 1 : 0;
    return count;
  }

  OnlinePhone* hostile_ = nullptr;
  OnlinePhone* honest_ = nullptr;
  int prize_ = 0;
  std::vector<std::int32_t> silver_;
};

// Ten hits before "GO!" and the win declared on them: the honest phone never takes one,
// the hostile phone's claim is refused, and the honest player is paid. (The hostile
// master's round counters still reach the honest phone, which shows the round lost.)
TEST_F(HostilePhone, HitsBeforeTheBellAndASelfDeclaredWinLoseTheMatch) {
  NetworkGameManager& honest = *Referee(*honest_);
  const float fullHealth = honest.LocalPlayerHealth;
  for (int hit = 0; hit < 10; ++hit) {
    hostile_->With([] { NetworkGameManager::instance()->LocalPlayerSingleSuccessfulShot(); });
  }
  // The hostile phone decides the lethal hits it made up and claims the prize.
  ASSERT_TRUE(StepUntil([&] { return Referee(*hostile_)->GameIsFinished; }, 3.0f)) << Dump(*hostile_);
  Step(60);
  EXPECT_FLOAT_EQ(honest.LocalPlayerHealth, fullHealth);
  EXPECT_EQ(Silver(*hostile_), silver_[0]);
  EXPECT_EQ(Prizes(*hostile_), 0u);
  EXPECT_EQ(Silver(*honest_), silver_[1] + prize_);
  EXPECT_EQ(Prizes(*honest_), 1u);
  EXPECT_EQ(Prizes(*hostile_), 0u);
}

}  // namespace
}  // namespace dustup::testing
