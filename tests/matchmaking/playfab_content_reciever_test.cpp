/*
 * Hands remote calls directly to the content receiver of a simulated phone and reads the effect
 * from that phone's log and participant data. One valid array of seventeen values is the base for
 * the malformed variants, apart from the plain object. The last test turns the direction round and
 * looks at what the phone itself sends.
 */
#include <gtest/gtest.h>

#include "duel_net/participants_data.h"
#include "matchmaking/playfab_content_reciever.h"
#include "tests/support/duel_world.h"

namespace dustup::testing {
namespace {

using nlohmann::json;

// Position carries the meaning: index 3 is the gun id that the log line repeats, index 6 the
// fastest kill, index 14 the health. The cases below change values by index, so a value inserted
// in the middle would shift what they test.
json GoodAttributes() {
  return json::array({"id-x", "Rival", "character_outlaw", "gun_colt", 3, 4, 0.45f, 100, 5, "h", "he", "s", "p",
                      "b", 120, 30, "Female"});
}

struct BadCase {
  const char* what;
  json args;
};

std::vector<BadCase> BadCases() {
  std::vector<BadCase> cases;
  cases.push_back({"not an array", json::object({{"a", 1}})});
  json shorter = GoodAttributes();
  shorter.erase(shorter.size() - 1);
  cases.push_back({"sixteen values", shorter});
  json longer = GoodAttributes();
  longer.push_back("extra");
  cases.push_back({"eighteen values", longer});
  json textForNumber = GoodAttributes();
  textForNumber[4] = "3";
  cases.push_back({"kills as text", textForNumber});
  json numberForText = GoodAttributes();
  numberForText[3] = 7;
  cases.push_back({"gun as a number", numberForText});
  json fractionForWhole = GoodAttributes();
  // 120.5 is still a JSON number, so this case catches a check that asks for a number but not for
  // a whole one.
  fractionForWhole[14] = 120.5;
  cases.push_back({"health with a fraction", fractionForWhole});
  return cases;
}

std::size_t Starting(engine::World& world, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& line : world.log().Lines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST(PlayfabContentReciever, MalformedAttributesAreDroppedWithALogLine) {
  for (const BadCase& c : BadCases()) {
    // A new phone per case keeps one case's log lines and opponent data from deciding the next.
    DuelWorld phone;
    engine::World::Scope scope(phone.world());
    PlayfabContentReciever& reciever = *PlayfabContentReciever::instance();
    reciever.OnRemoteCall({network_views::kContentReciever, "RecieveAtts", c.args}, {});
    EXPECT_EQ(Starting(phone.world(), "gun Network ID: "), 0u) << c.what;
    EXPECT_TRUE(phone.world().log().Contains("RecieveAtts: the attributes are malformed; ignored")) << c.what;
    EXPECT_TRUE(ParticipantsData::instance()->OpponentPlayer.playfabID.empty()) << c.what;
  }
}

TEST(PlayfabContentReciever, WellFormedAttributesReachTheParticipants) {
  DuelWorld phone;
  engine::World::Scope scope(phone.world());
  PlayfabContentReciever::instance()->OnRemoteCall(
      {network_views::kContentReciever, "RecieveAtts", GoodAttributes()}, {});
  EXPECT_TRUE(phone.world().log().Contains("gun Network ID: gun_colt"));
  // Another view or method is not the attribute message.
  PlayfabContentReciever::instance()->OnRemoteCall({network_views::kReferee, "RecieveAtts", GoodAttributes()}, {});
  // The one line comes from the first call; the second differs from it in the view alone and must
  // add none.
  EXPECT_EQ(Starting(phone.world(), "gun Network ID: "), 1u);
}

TEST(PlayfabContentReciever, SendsTheSeventeenAttributesOnlyOutsideAComputerMatch) {
  DuelWorld phone;
  phone.realtime().inRoom = true;
  engine::World::Scope scope(phone.world());
  Participant& local = ParticipantsData::instance()->LocalPlayer;
  local.playfabID = "me";
  local.fastestKill = 0.45f;
  AIManager::instance()->AIIsActive = true;
  PlayfabContentReciever::instance()->SendMyAttsOfLocalPlayer();
  EXPECT_TRUE(phone.realtime().sent.empty());
  // The phone stays in the room for both sends, so the computer flag is the one thing that changes
  // between them.
  AIManager::instance()->AIIsActive = false;
  PlayfabContentReciever::instance()->SendMyAttsOfLocalPlayer();
  ASSERT_EQ(phone.realtime().sent, std::vector<std::string>{"RecieveAtts"});
  const json& args = phone.realtime().sentArgs[0];
  ASSERT_EQ(args.size(), 17u);
  EXPECT_EQ(args[0], "me");
  EXPECT_FLOAT_EQ(args[6].get<float>(), 0.45f);
}

}  // namespace
}  // namespace dustup::testing
