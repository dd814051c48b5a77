#include <gtest/gtest.h>

#include <map>

#include "bot/duel_bot.h"
#include "duel/game_transition_manager.h"
#include "duel_net/participants_data.h"
#include "duel_net/players_values_sync.h"
#include "shop/character_parts_manager.h"
#include "shop/local_player_inventory.h"
#include "shop/shop_data.h"
#include "tests/support/online_phones.h"

namespace dustup::testing {
namespace {

using Mode = MatchMakingManager::MatchMode;
using Starfing = PlayersValuesSync::Starfing;

// Two phones matched by a real Newbie search: attributes, fees, the room's synchronised
// load and both avatars, all through the relay and the backend.
class TwoPhoneDuel : public OnlinePhones {
 protected:
  void SetUp() override {
    OnlinePhones::SetUp();
    master_ = &LobbyPhone("master");
    other_ = &LobbyPhone("other");
    Search(*master_, Mode::Newbie);
    // Waiting here makes the first phone the one already in the room when the second searches,
    // which the names master_ and other_ depend on.
    ASSERT_TRUE(StepUntil([&] { return master_->realtime->InRoom(); }));
    Search(*other_, Mode::Newbie);
    // Two avatars on each phone, its own and the other's, show that both have loaded the game
    // scene. A lone pair on one phone would not be enough for the mirrored checks.
    ASSERT_TRUE(StepUntil([&] { return Avatars(*master_).size() == 2 && Avatars(*other_).size() == 2; }, 10.0f))
        << Dump(*master_);
    Step(2);
  }

  // Reads a name as this phone knows it, so the same player can be asked for on both phones and
  // compared.
  static std::string Name(OnlinePhone& phone, bool local) {
    return phone.With([&] {
      const ParticipantsData& p = *ParticipantsData::instance();
      return (local ? p.LocalPlayer : p.OpponentPlayer).name;
    });
  }

  static std::vector<PlayersValuesSync*> Avatars(OnlinePhone& phone) {
    return phone.With([&] { return phone.world.FindObjectsOfType<PlayersValuesSync>(); });
  }
  static PlayersValuesSync* Avatar(OnlinePhone& phone, bool mine) {
    for (PlayersValuesSync* a : Avatars(phone)) {
      if (a->IsMine() == mine) return a;
    }
    return nullptr;
  }
  static NetworkGameManager& Referee(OnlinePhone& phone) {
    return *phone.With([] { return NetworkGameManager::instance(); });
  }
  static engine::Vector3 Place(OnlinePhone& phone, bool local) {
    return phone.With([&] {
      const GameTransitionManager& t = *GameTransitionManager::instance();
      return (local ? t.LocalPlayerPos : t.OpponentPlayerPos)->transform().Position();
    });
  }

  OnlinePhone* master_ = nullptr;
  OnlinePhone* other_ = nullptr;
};

TEST_F(TwoPhoneDuel, EachPhoneStandsTheMastersAvatarAtTheLocalPlaceAndFlipsOnlyOnTheOtherPhone) {
  struct Case {
    OnlinePhone* phone;
    bool ownAtLocalPlace;
    bool opponentFlipped;
  };
  // On the master its own avatar is at the local place and the opponent is unflipped. On the other
  // phone both are reversed, so both screens agree on who stands where.
  for (const Case& c : {Case{master_, true, false}, Case{other_, false, true}}) {
    PlayersValuesSync* own = Avatar(*c.phone, true);
    PlayersValuesSync* theirs = Avatar(*c.phone, false);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(theirs, nullptr);
    // Exact equality holds because nobody is ready yet and so no avatar has begun to walk.
    EXPECT_EQ(own->transform().Position(), Place(*c.phone, c.ownAtLocalPlace));
    EXPECT_EQ(theirs->transform().Position(), Place(*c.phone, !c.ownAtLocalPlace));
    EXPECT_EQ(theirs->IsStrafingFlipped, c.opponentFlipped);
    // An avatar carries both bodies: the owner's phone shows the local one, the other phone the
    // opponent's.
    EXPECT_TRUE(own->LocalPlayer->activeSelf());
    EXPECT_FALSE(theirs->LocalPlayer->activeSelf());
    EXPECT_TRUE(theirs->OpponentPlayer->activeSelf());
  }
  // Both in the game scene that the master loaded for the room, with each other's names.
  for (OnlinePhone* phone : {master_, other_}) {
    EXPECT_EQ(phone->world.ActiveSceneIndex(), scenes::kGameSceneIndex);
    EXPECT_FALSE(phone->With([] { return AIManager::instance()->AIIsActive; }));
  }
  EXPECT_EQ(Name(*master_, false), Name(*other_, true));
  EXPECT_EQ(Name(*other_, false), Name(*master_, true));
  // Skipped for an empty name. The label holds the name after text shaping, so the expected text
  // is shaped the same way.
  if (!Name(*master_, false).empty()) {
    EXPECT_EQ(Referee(*master_).P2NameText->text, master_->world.Shape(Name(*master_, false)));
  }
}

// Each phone looks out of its own fighter's eyes: the other phone's view stands at the far
// place, faces the master's fighter, and its player can draw and hit from there.
TEST_F(TwoPhoneDuel, EachPhoneSeesFromItsOwnFightersPlaceAndCanHitTheOther) {
  for (OnlinePhone* phone : {master_, other_}) {
    const bool master = phone == master_;
    const engine::Vector3 own = Place(*phone, master);
    const engine::Vector3 theirs = Place(*phone, !master);
    phone->With([&] {
      const engine::Camera* camera = engine::Camera::Main(phone->world);
      ASSERT_NE(camera, nullptr);
      const engine::Vector3 eye = camera->transform().Position();
      EXPECT_LT(glm::distance(glm::vec2(eye.x, eye.z), glm::vec2(own.x, own.z)), 0.01f) << (master ? "master" : "other");
      const engine::Vector3 ahead = camera->transform().Forward();
      const engine::Vector3 towards = theirs - own;
      EXPECT_GT(glm::dot(glm::normalize(glm::vec2(ahead.x, ahead.z)), glm::normalize(glm::vec2(towards.x, towards.z))),
                0.9f)
          << (master ? "master" : "other");
    });
  }
  // Both players play; the other phone's player lands hits on the master's fighter.
  bot::BotSkill slow;
  slow.reactionTime = 3.0f;  // the master's player lets the other draw first
  bot::DuelBot onMaster(master_->world, slow, 3, false);
  bot::DuelBot onOther(other_->world, bot::BotSkill{}, 4, false);
  const float full = Referee(*master_).LocalPlayerHealth;
  bool hit = false;
  for (int frame = 0; frame < 60 * 60 && !hit; ++frame) {
    onMaster.BeforeFrame();
    onOther.BeforeFrame();
    Step();
    const NetworkGameManager* master = master_->With([] { return NetworkGameManager::instance(); });
    const NetworkGameManager* other = other_->With([] { return NetworkGameManager::instance(); });
    if (!master || !other) break;
    hit = master->LocalPlayerHealth < full || other->MatchRoundsCounterP1 > 0;
  }
  EXPECT_TRUE(hit) << Dump(*other_);
}

TEST_F(TwoPhoneDuel, ReadinessStartsTheOpponentsStrafingFlippedOnTheOtherPhone) {
  master_->With([&] { Referee(*master_).LocalPlayerIsReady(); });
  other_->With([&] { Referee(*other_).LocalPlayerIsReady(); });
  // A few frames for the ready calls to cross the relay; without them neither phone would know of
  // the other's readiness.
  Step(3);
  EXPECT_TRUE(Referee(*master_).IsOpponentPlayerReady);
  EXPECT_TRUE(Referee(*other_).IsOpponentPlayerReady);
  PlayersValuesSync* onOther = Avatar(*other_, false);
  PlayersValuesSync* onMaster = Avatar(*master_, false);
  EXPECT_EQ(onMaster->CurrentStrafing, Starfing::Left);
  EXPECT_EQ(onOther->CurrentStrafing, Starfing::Right);
  // Flipped, the walk to the right plays the left animation.
  EXPECT_TRUE(onOther->OpponentAnimator->GetBool("StrafLeft"));
  EXPECT_FALSE(onOther->OpponentAnimator->GetBool("StrafRight"));
}

TEST_F(TwoPhoneDuel, TheOpponentTurnsInTheFirstFrameWithinOneUnitOfTheEndAndStopsWhenTheMatchIsOver) {
  master_->With([&] { Referee(*master_).LocalPlayerIsReady(); });
  other_->With([&] { Referee(*other_).LocalPlayerIsReady(); });
  Step(3);
  // Both phones' opponents walk at once; each must turn in the first frame that brings it
  // within one unit of the end it walks to.
  struct Walk {
    // One opponent avatar with the direction it set out in, and its distance to that end as of the
    // last frame before it turned.
    PlayersValuesSync* avatar;
    Starfing first;
    float before = 0.0f;
    bool turned = false;
    float Distance() const {
      // The end points are named crosswise to the direction: a walk to the left heads for the
      // right end point.
      const auto& end = first == Starfing::Left ? avatar->StrafingRightEndPoint : avatar->StrafingLeftEndPoint;
      return glm::distance(avatar->OpponentPlayer->transform().Position(), end->transform().Position());
    }
  };
  std::vector<Walk> walks{{Avatar(*master_, false), Starfing::Left}, {Avatar(*other_, false), Starfing::Right}};
  for (const Walk& w : walks) ASSERT_EQ(w.avatar->CurrentStrafing, w.first);
  for (int frame = 0; frame < 60 * 10; ++frame) {
    for (Walk& w : walks) {
      // Measured before the step, so when a turn is found this still holds the distance of the
      // frame before.
      if (!w.turned) w.before = w.Distance();
    }
    Step();
    for (Walk& w : walks) {
      if (w.turned || w.avatar->CurrentStrafing == w.first) continue;
      w.turned = true;
      // Together the two checks pin the turn to one frame. From 1.03 to 0.98 passes; a turn one
      // frame later would have 0.98 here and fail, and a turn too early would still be above 1
      // afterwards.
      EXPECT_GT(w.before, 1.0f);
      EXPECT_LE(w.Distance(), 1.0f);
    }
  }
  // Ten seconds of frames have passed; without this check an avatar that never turned would slip
  // through, as the checks above run only on a turn.
  for (const Walk& w : walks) EXPECT_TRUE(w.turned) << "still " << w.Distance() << " from the end";
  // The end of the match stops every avatar and clears both animation flags.
  master_->With([&] { Referee(*master_).FinishGame(true); });
  Step(2);
  for (PlayersValuesSync* avatar : Avatars(*master_)) {
    EXPECT_EQ(avatar->CurrentStrafing, Starfing::None);
    if (avatar->OpponentAnimator) {
      EXPECT_FALSE(avatar->OpponentAnimator->GetBool("StrafLeft"));
      EXPECT_FALSE(avatar->OpponentAnimator->GetBool("StrafRight"));
    }
  }
}

TEST_F(TwoPhoneDuel, ABodyHitHurtsTheOtherPhoneAndAMissDoesNot) {
  NetworkGameManager& shooter = Referee(*master_);
  NetworkGameManager& target = Referee(*other_);
  const float full = target.LocalPlayerHealth;
  ToTheBell({master_, other_}, {master_});
  master_->With([&] { shooter.ReportLocalPlayerFailedShot(); });
  Step(33);  // the gun's cooldown
  EXPECT_FLOAT_EQ(target.LocalPlayerHealth, full);
  master_->With([&] { shooter.LocalPlayerSingleSuccessfulShot(); });
  Step(3);
  EXPECT_FLOAT_EQ(target.LocalPlayerHealth, full - static_cast<float>(shooter.LocalPlayerDamage));
  EXPECT_GT(shooter.LocalPlayerDamage, 0);
  EXPECT_EQ(shooter.SentToOthers, (std::vector<std::string>{"OpponentIsReady", "OpponentWeaponDraw", "OpponentFailedShot",
                                                            "OpponentSuccessfulShot", "OpponentSingleSuccessfulShot"}));
}

TEST_F(TwoPhoneDuel, OnlyTheMasterWritesTheRoundCountersAndTheOtherPhoneSwapsThem) {
  master_->With([&] { Referee(*master_).UpdateMatchRounds(true, false); });
  Step(3);
  // In the room's properties P1 is the master's count. The other phone keeps its own player in its
  // P1, so it reads 1 and 0 as 0 and 1.
  EXPECT_EQ(master_->realtime->RoomCustomProperties().at("P1"), "1");
  EXPECT_EQ(master_->realtime->RoomCustomProperties().at("P2"), "0");
  EXPECT_EQ(Referee(*other_).MatchRoundsCounterP1, 0);
  EXPECT_EQ(Referee(*other_).MatchRoundsCounterP2, 1);
  // The same call on the other phone must leave the room as it was. Had it written its own view,
  // the master's counters below would have changed.
  other_->With([&] { Referee(*other_).UpdateMatchRounds(true, false); });
  Step(3);
  EXPECT_EQ(other_->realtime->RoomCustomProperties().at("P1"), "1");
  EXPECT_EQ(other_->realtime->RoomCustomProperties().at("P2"), "0");
  EXPECT_EQ(Referee(*master_).MatchRoundsCounterP1, 1);
  EXPECT_EQ(Referee(*master_).MatchRoundsCounterP2, 0);
}

// A round played on both phones: the other phone's timed hit wins it, the master counts
// it and publishes, the other phone adopts the counters, and both start the next round.
TEST_F(TwoPhoneDuel, ARoundWonOnTheOtherPhoneIsCountedOnBothAndTheNextRoundStarts) {
  NetworkGameManager& m = Referee(*master_);
  NetworkGameManager& o = Referee(*other_);
  m.MatchRoundsLimit = o.MatchRoundsLimit = 3;  // the shipped title plays Newbie to one round
  ToTheBell({master_, other_}, {other_});
  other_->With([&] { o.LocalPlayerSingleSuccessfulShot(); });
  Step(3);
  EXPECT_TRUE(o.YouWonTextObject->activeSelf());
  EXPECT_TRUE(m.YouLostTextObject->activeSelf());
  EXPECT_EQ(master_->realtime->RoomCustomProperties().at("P1"), "0");
  EXPECT_EQ(master_->realtime->RoomCustomProperties().at("P2"), "1");
  EXPECT_EQ(m.P2RoundsCounterText->text, "1/3");
  EXPECT_EQ(o.P1RoundsCounterText->text, "1/3");
  EXPECT_EQ(o.P2RoundsCounterText->text, "0/3");
  EXPECT_FLOAT_EQ(m.LocalPlayerHealth, m.FullLocalPlayerHealth - static_cast<float>(o.LocalPlayerDamage));
  ASSERT_TRUE(StepUntil([&] { return m.roundsCounter == 1 && o.roundsCounter == 1; }, 3.0f));
  for (NetworkGameManager* r : {&m, &o}) {
    EXPECT_FALSE(r->GameIsFinished);
    EXPECT_EQ(r->RoundsNumberText->text, "Round 1");
    EXPECT_FALSE(r->YouWonTextObject->activeSelf());
    EXPECT_FALSE(r->YouLostTextObject->activeSelf());
    EXPECT_EQ(r->LocalSuccessfulShotTimeStamp, -1.0);
    EXPECT_TRUE(r->ReadyButton->activeSelf());
  }
  Step(60);
  EXPECT_EQ(m.roundsCounter, 1) << "one next round for one round";
}

TEST_F(TwoPhoneDuel, TheOpponentLeavingMidDuelPaysTheRemainingPlayer) {
  const std::int32_t before = Silver(*master_);
  // Leaves through the connection itself, so the master learns of it only from the room.
  other_->realtime->LeaveRoom();
  Step(3);
  EXPECT_TRUE(Referee(*master_).OpponentLeft->activeSelf());
  const int prize = master_->With([] { return MatchMakingManager::instance()->NewbieReward; });
  // Makes sure the balance check below cannot pass without a payment.
  ASSERT_GT(prize, 0);
  EXPECT_EQ(Referee(*master_).OpponentLeftPrizeText->text, '+' + std::to_string(prize));
  // More frames for the prize to reach the backend before the balance is read.
  Step(3);
  EXPECT_EQ(Silver(*master_), before + prize);
}

// The other phone's player picks parts other than the ones it started in; the master's view
// of that phone's avatar wears exactly what the other phone sent, slot by slot.
class DressedOpponent : public OnlinePhones {};

TEST_F(DressedOpponent, TheOtherPhonesAvatarWearsExactlyThePartsItsPlayerChose) {
  using Part = item_records::CustomizationPartType;
  // The order must match sentParts further down, as the two arrays are compared index by index.
  const Part slots[] = {Part::Hats, Part::Heads, Part::Shirts, Part::Pants, Part::Boots};
  OnlinePhone& master = LobbyPhone("master");
  OnlinePhone& other = LobbyPhone("other");
  std::map<Part, std::string> chosen;
  other.With([&] {
    ShopData& shop = *ShopData::instance();
    LocalPlayerInventory& inventory = *LocalPlayerInventory::instance();
    for (Part slot : slots) {
      // A reference into the inventory, so the assignment below changes what the player wears.
      item_records::PartRef& current = *inventory.CurrentSelectionOf(slot);
      for (const item_records::PartRef& part : *shop.PartsOf(slot)) {
        // Takes the first male part that differs from the current one. A slot without such a part
        // keeps its selection and gets no entry in chosen.
        if (part && part->CustomizationGenderType == item_records::CutomizaionGender::Male &&
            (!current || part->itemID != current->itemID)) {
          current = part;
          chosen[slot] = part->itemID;
          break;
        }
      }
    }
  });
  ASSERT_FALSE(chosen.empty()) << "the title offers no second part in any slot";
  Search(master, Mode::Newbie);
  ASSERT_TRUE(StepUntil([&] { return master.realtime->InRoom(); }));
  Search(other, Mode::Newbie);
  ASSERT_TRUE(StepUntil([&] {
    return master.With([&] { return master.world.FindObjectsOfType<PlayersValuesSync>().size() == 2; });
  }, 10.0f));
  Step(2);

  // A copy, taken from the other phone, that can be used while the master's world is the current
  // one.
  const Participant sent = other.With([] { return ParticipantsData::instance()->LocalPlayer; });
  master.With([&] {
    PlayersValuesSync* seen = nullptr;
    for (PlayersValuesSync* avatar : master.world.FindObjectsOfType<PlayersValuesSync>()) {
      if (!avatar->IsMine()) seen = avatar;
    }
    // A fatal check inside a lambda leaves only the lambda, so nothing that depends on it may
    // follow the call.
    ASSERT_NE(seen, nullptr);
    ASSERT_TRUE(seen->OpponentPlayer);
    auto* parts = seen->OpponentPlayer->GetComponentInChildren<CharacterPartsManager>(true);
    ASSERT_NE(parts, nullptr);
    const item_records::PartRef sentParts[] = {sent.Hat, sent.Head, sent.Shirt, sent.Pants, sent.Boots};
    for (std::size_t i = 0; i < std::size(slots); ++i) {
      ASSERT_TRUE(sentParts[i]);
      // Compares the view with what was sent, while the check below compares it with what was
      // picked. A choice lost before sending would pass the first and fail the second.
      EXPECT_EQ(parts->WornItem(slots[i]), sentParts[i]->itemID) << "slot " << i;
      if (chosen.count(slots[i])) {
        EXPECT_EQ(parts->WornItem(slots[i]), chosen[slots[i]]) << "slot " << i;
      }
    }
  });
}

}  // namespace
}  // namespace dustup::testing
