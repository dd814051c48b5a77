/*
 * Tests what players may store and who may read it, then the title's own data and news. Most tests
 * go through the core with two players: an owner with two public values and one private, and a
 * viewer who must not see the private one. The quota tests write through Values and compare a
 * Snapshot from before each write with one after a refusal, since a refused write must change
 * nothing. One test uses PlayerData and the store directly, because it needs a record the core
 * would not let it build.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "services/backend/limits.h"
#include "services/backend/player_data.h"
#include "services/backend/store.h"
#include "tests/services/backend/backend_fixture.h"
#include "tests/services/backend/store_fixture.h"

namespace dustup::services::backend::testing {
namespace {

class PlayerDataTest : public BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    // The base may have skipped the test, and the rest needs the core it sets up.
    if (IsSkipped()) return;
    owner_ = NewPlayer("device-owner", &owner_id_);
    viewer_ = NewPlayer("device-viewer");
    // A permission covers a whole write, so the public and the private values need one write each.
    ASSERT_TRUE(core_
                    ->UpdatePlayerData(owner_, {{{"CGID", "gun_silver"}, {"Gender", "Female"}},
                                                {},
                                                DataPermission::Public})
                    .ok());
    ASSERT_TRUE(
        core_->UpdatePlayerData(owner_, {{{"Secret", "hidden"}}, {}, DataPermission::Private})
            .ok());
  }

  std::string owner_, owner_id_, viewer_;
};

TEST_F(PlayerDataTest, TheOwnerSeesEveryValueWithItsPermission) {
  auto data = core_->GetPlayerData(owner_, {});
  ASSERT_TRUE(data.ok());
  ASSERT_EQ(data->size(), 3u);
  EXPECT_EQ(data->at("Secret").value, "hidden");
  EXPECT_EQ(data->at("Secret").permission, DataPermission::Private);
  EXPECT_EQ(data->at("CGID").permission, DataPermission::Public);
}

TEST_F(PlayerDataTest, AnotherPlayerSeesOnlyPublicValues) {
  // No keys means every key the caller may see; the private one is left out without an error.
  auto all = core_->GetPlayerData(viewer_, {owner_id_, {}});
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 2u);
  EXPECT_EQ(all->count("Secret"), 0u);
  // Asking for the private key by name gives no more away: it looks the same as a key that does
  // not exist.
  auto asked = core_->GetPlayerData(viewer_, {owner_id_, {"Secret", "Gender"}});
  ASSERT_TRUE(asked.ok());
  ASSERT_EQ(asked->size(), 1u);
  EXPECT_EQ(asked->at("Gender").value, "Female");

  // The combined query reads the same data by another call, so it has to apply the same filter.
  CombinedInfoRequest request;
  request.player_id = owner_id_;
  request.player_data = true;
  auto combined = core_->GetCombinedInfo(viewer_, request);
  ASSERT_TRUE(combined.ok());
  EXPECT_EQ(combined->player_data->count("Secret"), 0u);
}

TEST_F(PlayerDataTest, RewritingAValueChangesItsPermissionToo) {
  ASSERT_TRUE(
      core_->UpdatePlayerData(owner_, {{{"CGID", "gun_gold"}}, {}, DataPermission::Private}).ok());
  // CGID was public until this write made it private, so the viewer's answer is now empty though
  // the owner still reads the new value.
  auto seen = core_->GetPlayerData(viewer_, {owner_id_, {"CGID"}});
  ASSERT_TRUE(seen.ok());
  EXPECT_TRUE(seen->empty());
  auto own = core_->GetPlayerData(owner_, {"", {"CGID"}});
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(own->at("CGID").value, "gun_gold");
}

TEST_F(PlayerDataTest, KeysCanBeRemovedAndMissingKeysAreAbsent) {
  ASSERT_TRUE(core_->UpdatePlayerData(owner_, {{}, {"Gender"}, DataPermission::Public}).ok());
  // A removed key and one never written are both just missing from the answer; the read itself
  // succeeds.
  auto data = core_->GetPlayerData(owner_, {"", {"Gender", "CGID", "NeverWritten"}});
  ASSERT_TRUE(data.ok());
  ASSERT_EQ(data->size(), 1u);
  EXPECT_EQ(data->count("CGID"), 1u);
}

TEST_F(PlayerDataTest, LongJsonValuesRoundTrip) {
  nlohmann::json missions = nlohmann::json::array();
  for (int i = 0; i < 21; ++i) {
    missions.push_back({{"Name", "Mission " + std::to_string(i)},
                        {"ArabicName", "مهمة"},
                        {"Progress", i},
                        {"Limit", 10},
                        {"IsCompleted", false},
                        {"IsCollected", false},
                        {"IsNotified", false}});
  }
  ASSERT_TRUE(
      core_->UpdatePlayerData(owner_, {{{"Missions", missions.dump()}}, {}, DataPermission::Public})
          .ok());
  auto data = core_->GetPlayerData(owner_, {"", {"Missions"}});
  ASSERT_TRUE(data.ok());
  // Compared after parsing, so what counts is that the text, with its quotes and Arabic letters,
  // survived storage.
  EXPECT_EQ(nlohmann::json::parse(data->at("Missions").value), missions);
}

TEST_F(PlayerDataTest, MalformedWritesAreRefusedWhole) {
  // Each request has one fault: an empty key, a key of 200 characters, a value of 400,000 bytes
  // where 300 kB is the most, and bytes that are not UTF-8. The second also carries a good pair,
  // which must not be stored on its own.
  const UpdateDataRequest bad[] = {
      {{{"", "x"}}, {}, DataPermission::Public},
      {{{"Good", "x"}, {std::string(200, 'k'), "x"}}, {}, DataPermission::Public},
      {{{"Good", std::string(400000, 'v')}}, {}, DataPermission::Public},
      {{{"Good", "\xFF\xFE"}}, {}, DataPermission::Public},
  };
  for (const UpdateDataRequest& request : bad) {
    auto result = core_->UpdatePlayerData(owner_, request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::InvalidArgument);
  }
  // "Good" appears in three of the refused requests, so its absence shows that none was applied in
  // part.
  auto data = core_->GetPlayerData(owner_, {"", {"Good"}});
  ASSERT_TRUE(data.ok());
  EXPECT_TRUE(data->empty());
}

// `count` keys named prefix0, prefix1, ... each holding `bytes` bytes.
UpdateDataRequest Values(const std::string& prefix, int count, std::size_t bytes,
                         std::vector<std::string> remove = {}) {
  UpdateDataRequest request;
  for (int i = 0; i < count; ++i) request.data[prefix + std::to_string(i)] = std::string(bytes, 'v');
  request.keys_to_remove = std::move(remove);
  request.permission = DataPermission::Private;
  return request;
}

// Reduces a player's data to keys and values that can be compared with ==; permissions are not
// part of it. EXPECT is used because ASSERT cannot be used in a function that returns a value.
std::map<std::string, std::string> Snapshot(BackendCore& core, const std::string& ticket) {
  std::map<std::string, std::string> values;
  auto data = core.GetPlayerData(ticket, {});
  EXPECT_TRUE(data.ok());
  if (data.ok()) {
    for (const auto& [key, record] : data.value()) values[key] = record.value;
  }
  return values;
}

struct QuotaCase {
  const char* name;
  std::vector<UpdateDataRequest> writes;
  // One answer for each write, in the same order; the two lists must be equally long, as the loop
  // indexes both.
  std::vector<bool> accepted;
};

TEST_F(PlayerDataTest, APlayerCannotStoreMoreThanTheQuota) {
  constexpr std::size_t kBig = Limits::kMaxValueBytes;  // 300 kB, the most one value may hold
  // Two writes of this size with different keys fill the record, so one more key is over the
  // limit.
  constexpr int kHalfKeys = static_cast<int>(Limits::kMaxPlayerDataKeys / 2);
  // By size, three values of 300 kB (900 kB) fit and a fourth (1,200 kB) does not. Removals in the
  // same write are counted before the result is judged: with three large values held, dropping a0
  // while adding b0 leaves three, so it passes. Rewriting a key replaces it and adds nothing to
  // the count.
  const std::vector<QuotaCase> cases = {
      {"fifty of the largest values in one write", {Values("a", 50, kBig)}, {false}},
      {"the largest values one write at a time",
       {Values("a", 1, kBig), Values("b", 1, kBig), Values("c", 1, kBig), Values("d", 1, kBig)},
       {true, true, true, false}},
      {"keys gathered over several writes",
       {Values("a", kHalfKeys, 10), Values("b", kHalfKeys, 10), Values("c", 1, 10)},
       {true, true, false}},
      {"rewriting keys already held at the limit",
       {Values("a", kHalfKeys, 10), Values("b", kHalfKeys, 10), Values("a", kHalfKeys, 10)},
       {true, true, true}},
      {"a key removed in the same write makes room",
       {Values("a", kHalfKeys, 10), Values("b", kHalfKeys, 10), Values("c", 1, 10, {"a0"})},
       {true, true, true}},
      {"a large value replaced in the same write",
       {Values("a", 3, kBig), Values("b", 1, kBig, {"a0"})},
       {true, true}},
  };
  int player = 0;
  for (const QuotaCase& c : cases) {
    // Each case gets its own player, so it starts from an empty record.
    std::string ticket = NewPlayer("device-quota-" + std::to_string(player++));
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      std::map<std::string, std::string> before = Snapshot(*core_, ticket);
      auto result = core_->UpdatePlayerData(ticket, c.writes[i]);
      EXPECT_EQ(result.ok(), c.accepted[i]) << c.name << ", write " << i;
      // An accepted write is expected to change the data, so only refusals go on to the
      // comparison.
      if (result.ok()) continue;
      EXPECT_EQ(result.error().code, ErrorCode::QuotaExceeded) << c.name;
      EXPECT_FALSE(result.error().message.empty()) << c.name;
      EXPECT_EQ(Snapshot(*core_, ticket), before) << c.name << ": a refused write changed data";
    }
  }
}

// A record that grew past the quota before there was one (or by the title's own writes)
// still takes writes that do not make it larger, so its owner is never stuck.
class PlayerDataQuotaTest : public StoreFixture {};

TEST_F(PlayerDataQuotaTest, ARecordAlreadyPastTheQuotaMayShrinkButNotGrow) {
  AddAccount("P");
  PlayerData data(store_);
  TimePoint now = FromUnixMillis(1'750'000'000'000);
  {
    // Write puts values in without the quota check that Update makes, which is how the record gets
    // five keys past the limit. The block ends the transaction before Update is called.
    Store::Transaction transaction(store_, Store::Mode::Write);
    for (std::size_t i = 0; i < Limits::kMaxPlayerDataKeys + 5; ++i) {
      std::string key = "k";
      key += std::to_string(i);
      data.Write("P", key, "v", DataPermission::Private, now);
    }
    transaction.Commit();
  }
  // One new key and nothing removed makes the record larger, so it is refused.
  auto grow = data.Update("P", Values("new", 1, 1), now);
  ASSERT_FALSE(grow.ok());
  EXPECT_EQ(grow.error().code, ErrorCode::QuotaExceeded);
  // k0 to k2 each swap one byte for one byte: the record is still over the limit but no larger.
  EXPECT_TRUE(data.Update("P", Values("k", 3, 1), now).ok());
  // One key in and two out leaves the record four over instead of five, and that is enough to be
  // accepted.
  EXPECT_TRUE(data.Update("P", Values("new", 1, 1, {"k0", "k1"}), now).ok());
}

TEST_F(PlayerDataTest, ReadingAnUnknownPlayerIsAccountNotFound) {
  // An unknown player is an error, while an unknown key of a known player is merely left out.
  auto data = core_->GetPlayerData(viewer_, {"NOSUCHPLAYER", {}});
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error().code, ErrorCode::AccountNotFound);
}

using TitleDataTest = BackendFixture;

TEST_F(TitleDataTest, OnlyExistingKeysComeBackAsText) {
  std::string ticket = NewPlayer("device-a");
  // The number and the boolean come back as the text "3" and "true", and "absent" is dropped
  // without an error.
  auto values =
      core_->GetTitleData(ticket, {"spinlimit", "globalchat", "roomfeespresets", "absent"});
  ASSERT_TRUE(values.ok());
  ASSERT_EQ(values->size(), 3u);
  EXPECT_EQ(values->at("spinlimit"), "3");
  EXPECT_EQ(values->at("globalchat"), "true");
  // Parsed on both sides, so spacing in the stored text does not matter.
  EXPECT_EQ(nlohmann::json::parse(values->at("roomfeespresets")),
            nlohmann::json::parse(R"({"presets":[10,50]})"));
}

TEST_F(TitleDataTest, NewsComesNewestFirstUpToTheCount) {
  std::string ticket = NewPlayer("device-a");
  auto one = core_->GetTitleNews(ticket, 1);
  ASSERT_TRUE(one.ok());
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(one->front().news_id, "new");
  EXPECT_EQ(one->front().body, "new news");
  // Asking for more than exists gives the two there are, the oldest last.
  auto all = core_->GetTitleNews(ticket, 10);
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ(all->back().news_id, "old");
  // Here a count of zero is a valid request with an empty answer, whereas the leaderboard refuses
  // a max of zero.
  auto none = core_->GetTitleNews(ticket, 0);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace dustup::services::backend::testing
