#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/services/relay/relay_fixture.h"

namespace dustup::services::relay::testing {
namespace {

using namespace std::chrono_literals;

// Two players in a room of the default title, the relay's referee judging them on the
// backend's own figures (no parts of their own: 1000 health, 200 damage each), and
// every report the relay makes kept.
class MatchRefereeTest : public RelayFixture {
 protected:
  void SetUp() override {
    backend::BackendOptions backend_options;
    backend_options.content_dir = backend::BackendOptions::DefaultContentDirectory();
    backend_options.log = [](const std::string&) {};
    auto opened = backend::BackendCore::Open(backend_options);
    ASSERT_TRUE(opened.ok());
    backend_ = std::move(opened).value();
    options_.match_report = [this](const MatchReport& report) { reports_.push_back(report); };
    backend::BackendCore* core = backend_.get();
    options_.match_terms = [core](const std::vector<std::string>& players,
                                  const std::map<std::string, std::string>& properties) {
      return core->MatchTermsFor(players, properties);
    };
    MakeRelay();
  }


 public:
  using RelayFixture::Advance;

  // The master client (a) and the other player (b) in a room fought to the first kill.
  void Meet() {
    a_ = &Player("device-a");
    b_ = &Player("device-b");
    Create(*a_, "saloon", 2, {{"cr", "1"}, {"ro", "0"}, {"f", "0"}, {"r", "0"}});
    Join(*b_, "saloon");
    a_->Take();
    b_->Take();
  }

  // A call on the duel's view, as the game addresses its referee.
  void Call(Peer& from, const std::string& method, json args = json::array(), int view = 2) {
    json call = Rpc(method, std::move(args), true);
    call["view"] = view;
    Send(from, call);
  }

  // Both ready and the countdown over: the bell has rung.
  void ToTheBell() {
    Call(*a_, "OpponentIsReady");
    Call(*b_, "OpponentIsReady");
    Advance(3s);
  }

  // Calls the other phone heard, by method.
  static std::vector<std::string> Heard(Peer& peer) {
    std::vector<std::string> methods;
    for (const json& m : peer.Take("rpc")) methods.push_back(m.value("method", ""));
    return methods;
  }

  const MatchReport* LastVerdict() const {
    for (auto it = reports_.rbegin(); it != reports_.rend(); ++it) {
      if (it->kind == MatchReport::Kind::Verdict) return &*it;
    }
    return nullptr;
  }

  bool Logged(const std::string& fragment) const {
    for (const std::string& line : log_) {
      if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
  }

  Peer& Other(const Peer& peer) { return &peer == a_ ? *b_ : *a_; }

  Peer* a_ = nullptr;
  Peer* b_ = nullptr;
  std::vector<MatchReport> reports_;
};

TEST_F(MatchRefereeTest, AnHonestKillIsTheVerdictAndEveryCallIsForwarded) {
  Meet();
  ToTheBell();
  Call(*a_, "OpponentWeaponDraw");
  Call(*a_, "OpponentSuccessfulShot");
  for (int shot = 0; shot < 5; ++shot) {
    Call(*a_, "OpponentSingleSuccessfulShot");
    Advance(500ms);
  }
  EXPECT_EQ(LastVerdict(), nullptr);  // the master's decision on crossing hits comes first
  Call(*a_, "LethalHitVerdict", json::array({1}));
  EXPECT_EQ(Heard(*b_), (std::vector<std::string>{"OpponentIsReady", "OpponentWeaponDraw", "OpponentSuccessfulShot",
                                                  "OpponentSingleSuccessfulShot", "OpponentSingleSuccessfulShot",
                                                  "OpponentSingleSuccessfulShot", "OpponentSingleSuccessfulShot",
                                                  "OpponentSingleSuccessfulShot", "LethalHitVerdict"}));
  const MatchReport* verdict = LastVerdict();
  ASSERT_NE(verdict, nullptr);
  EXPECT_EQ(verdict->winner, a_->user_id);
  EXPECT_EQ(verdict->how, "lethal_hit");
  ASSERT_EQ(verdict->tallies.size(), 2u);
  EXPECT_EQ(verdict->tallies[0].shots, 5);
  EXPECT_EQ(verdict->tallies[0].hits, 5);
  EXPECT_EQ(verdict->tallies[0].damage_dealt, 1000);
  EXPECT_EQ(verdict->tallies[0].fastest_round_ms, 0);
  EXPECT_FALSE(Logged("rule_broken"));
}

// A shot's packet lost and sent again reaches the relay together with the next one; over
// a round the shots still come no faster than the gun fires.
TEST_F(MatchRefereeTest, ShotsBunchedByTheNetworkAtTheGunsRateBreakNoRule) {
  Meet();
  ToTheBell();
  Call(*b_, "OpponentWeaponDraw");
  for (int pause = 0; pause < 4; ++pause) {
    Advance(1s);
    Call(*b_, "OpponentFailedShot");
    Call(*b_, "OpponentFailedShot");
  }
  EXPECT_EQ(LastVerdict(), nullptr);
  EXPECT_FALSE(Logged("rule_broken"));
}

TEST_F(MatchRefereeTest, ALethalHitStandsWhenItsShooterIsLeftWithoutAVerdict) {
  Meet();
  ToTheBell();
  Call(*b_, "OpponentWeaponDraw");
  for (int shot = 0; shot < 5; ++shot) {
    Call(*b_, "OpponentSingleSuccessfulShot");
    Advance(500ms);
  }
  // The master lost and never says so: it leaves instead.
  Send(*a_, {{"type", "leave_room"}});
  const MatchReport* verdict = LastVerdict();
  ASSERT_NE(verdict, nullptr);
  EXPECT_EQ(verdict->winner, b_->user_id);
}

struct Cheat {
  const char* what;
  bool by_master;
  std::function<void(MatchRefereeTest&, Peer& cheat)> play;
  const char* rule;
  const char* held_back;  // the call the honest phone never hears
};

class RefereeCheats : public MatchRefereeTest, public ::testing::WithParamInterface<Cheat> {};

TEST_P(RefereeCheats, LosesTheMatchIsLoggedAndIsNotForwarded) {
  const Cheat& cheat = GetParam();
  Meet();
  Peer& cheater = cheat.by_master ? *a_ : *b_;
  Peer& honest = cheat.by_master ? *b_ : *a_;
  cheat.play(*this, cheater);
  const MatchReport* verdict = LastVerdict();
  ASSERT_NE(verdict, nullptr) << cheat.what;
  EXPECT_EQ(verdict->winner, honest.user_id);
  EXPECT_EQ(verdict->how, "rule");
  EXPECT_EQ(verdict->rule, cheat.rule);
  EXPECT_TRUE(Logged("event=rule_broken room=saloon player=" + cheater.user_id)) << cheat.what;
  const std::vector<std::string> heard = Heard(honest);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), cheat.held_back), 0) << cheat.what;
  // The cheater is told its call was refused.
  EXPECT_FALSE(cheater.Take("error").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Relay, RefereeCheats,
    ::testing::Values(
        Cheat{"a hit before the bell", false,
              [](MatchRefereeTest& duel, Peer& p) {
                duel.Call(p, "OpponentIsReady");
                duel.Call(p, "OpponentWeaponDraw");
                duel.Call(p, "OpponentSingleSuccessfulShot");
              },
              "drew before the bell", "OpponentWeaponDraw"},
        Cheat{"a timed hit before the countdown ends", false,
              [](MatchRefereeTest& duel, Peer& p) {
                duel.Call(p, "OpponentIsReady");
                duel.Call(duel.Other(p), "OpponentIsReady");
                duel.Advance(std::chrono::milliseconds(2500));
                duel.Call(p, "OpponentSuccessfulShot");
              },
              "shot before the bell", "OpponentSuccessfulShot"},
        Cheat{"a hit without drawing", false,
              [](MatchRefereeTest& duel, Peer& p) {
                duel.ToTheBell();
                duel.Call(p, "OpponentSingleSuccessfulShot");
              },
              "shot before drawing", "OpponentSingleSuccessfulShot"},
        Cheat{"shots faster than the gun fires", false,
              [](MatchRefereeTest& duel, Peer& p) {
                duel.ToTheBell();
                duel.Call(p, "OpponentWeaponDraw");
                // Three at once pass (a resent packet arrives with the next ones); a
                // fourth within the cooldown does not.
                for (int shot = 0; shot < 3; ++shot) duel.Call(p, "OpponentFailedShot");
                duel.Advance(std::chrono::milliseconds(200));
                duel.Call(p, "OpponentSingleSuccessfulShot");
              },
              "fired faster than the gun", "OpponentSingleSuccessfulShot"},
        Cheat{"a verdict from the non-master", false,
              [](MatchRefereeTest& duel, Peer& p) {
                duel.ToTheBell();
                duel.Call(p, "LethalHitVerdict", json::array({0}));
              },
              "a verdict from the non-master", "LethalHitVerdict"},
        Cheat{"a self-declared win", true,
              [](MatchRefereeTest& duel, Peer& p) {
                duel.ToTheBell();
                duel.Call(p, "OpponentWeaponDraw");
                duel.Call(p, "OpponentSingleSuccessfulShot");
                duel.Call(p, "LethalHitVerdict", json::array({1}));
              },
              "a verdict the hits do not bear out", "LethalHitVerdict"}),
    [](const ::testing::TestParamInfo<Cheat>& param) { return CaseName(param.param.what); });

TEST_F(MatchRefereeTest, APhonesOwnHealthAndDamageReachTheOtherAsTheBackendKnowsThem) {
  Meet();
  json attributes = {"PF1", "Rider", "char_male", "gun_colt", 3, 1, 0.45f, 500, 7,
                     "hat_1", "head_1", "shirt_1", "pants_1", "boots_1", 100000, 20000, "Male"};
  Call(*a_, "RecieveAtts", attributes, 1);
  auto got = b_->Take("rpc");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["args"][14], 1000);
  EXPECT_EQ(got[0]["args"][15], 200);
  EXPECT_EQ(got[0]["args"][1], "Rider");  // the rest as the phone sent it
}

TEST_F(MatchRefereeTest, TheRoundsAreTheRefereesCountNotTheMastersCounters) {
  a_ = &Player("device-a");
  b_ = &Player("device-b");
  Create(*a_, "saloon", 2, {{"cr", "1"}, {"ro", "1"}, {"f", "0"}, {"r", "0"}});
  Join(*b_, "saloon");
  Send(*a_, {{"type", "set_room"}, {"properties", {{"P1", "1"}, {"P2", "0"}}}});
  for (const MatchReport& report : reports_) EXPECT_NE(report.kind, MatchReport::Kind::Rounds);
  ToTheBell();
  Call(*b_, "OpponentWeaponDraw");
  Advance(100ms);
  Call(*b_, "OpponentSuccessfulShot");
  ASSERT_FALSE(reports_.empty());
  const MatchReport& rounds = reports_.back();
  EXPECT_EQ(rounds.kind, MatchReport::Kind::Rounds);
  EXPECT_EQ(rounds.master_rounds, 0);
  EXPECT_EQ(rounds.other_rounds, 1);
}

}  // namespace
}  // namespace dustup::services::relay::testing
