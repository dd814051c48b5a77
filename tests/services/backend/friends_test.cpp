/*
 * Drives the friend calls of core_ with two players, Alice and Bob, who are created afresh for
 * each test. A friendship is built in two steps: core_->AddFriend writes the caller's own list,
 * and the function of the same name, run through ExecuteFunction, then reports whether the other
 * side has answered. Removal is split the same way: the core call clears the caller's list and the
 * function clears the other player's. The tests read the state back through GetFriends, so a
 * refused call is judged both by its error code and by what the lists hold afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

class FriendsTest : public BackendFixture {
 protected:
  // A skip in the base SetUp only returns from that function, so this one must ask IsSkipped
  // itself before it touches core_.
  void SetUp() override {
    BackendFixture::SetUp();
    if (IsSkipped()) return;
    alice_ = NewPlayer("device-alice", &alice_id_);
    bob_ = NewPlayer("device-bob", &bob_id_);
    ASSERT_TRUE(core_->UpdateDisplayName(alice_, "Alice").ok());
    ASSERT_TRUE(core_->UpdateDisplayName(bob_, "Bob").ok());
  }

  // A failed GetFriends yields an empty vector but is also recorded as a test failure, so an
  // expectation that the list is empty cannot pass by way of an error.
  std::vector<std::string> FriendIds(const std::string& ticket) {
    auto list = core_->GetFriends(ticket);
    EXPECT_TRUE(list.ok());
    std::vector<std::string> ids;
    if (list.ok()) {
      for (const FriendInfo& f : list.value()) ids.push_back(f.player_id);
    }
    return ids;
  }

  // Reaches the functions by name, as opposed to the methods of core_ with the same names; the
  // tests below depend on the two doing different work.
  Result<FunctionResult> Call(const std::string& ticket, const std::string& name,
                              nlohmann::json argument) {
    return core_->ExecuteFunction(ticket, {name, std::move(argument)});
  }

  std::string alice_, alice_id_, bob_, bob_id_;
};

TEST_F(FriendsTest, AddingPutsTheFriendOnlyOnOwnList) {
  ASSERT_TRUE(core_->AddFriend(alice_, bob_id_).ok());
  auto list = core_->GetFriends(alice_);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().player_id, bob_id_);
  EXPECT_EQ(list->front().display_name, "Bob");
  EXPECT_TRUE(FriendIds(bob_).empty());
}

// The second add is refused and must not leave a duplicate, so the list still holds one entry.
TEST_F(FriendsTest, AddingTwiceIsAlreadyFriends) {
  ASSERT_TRUE(core_->AddFriend(alice_, bob_id_).ok());
  auto again = core_->AddFriend(alice_, bob_id_);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, ErrorCode::UsersAlreadyFriends);
  EXPECT_EQ(FriendIds(alice_).size(), 1u);
}

// The two refusals carry different codes: one's own id is a bad argument, while an id nobody has
// is a missing account.
TEST_F(FriendsTest, OneselfAndStrangersCannotBeAdded) {
  auto self = core_->AddFriend(alice_, alice_id_);
  ASSERT_FALSE(self.ok());
  EXPECT_EQ(self.error().code, ErrorCode::InvalidArgument);
  auto nobody = core_->AddFriend(alice_, "NOSUCHPLAYER");
  ASSERT_FALSE(nobody.ok());
  EXPECT_EQ(nobody.error().code, ErrorCode::AccountNotFound);
  EXPECT_TRUE(FriendIds(alice_).empty());
}

TEST_F(FriendsTest, FriendsWhoAddEachOtherBecomeMutual) {
  ASSERT_TRUE(core_->AddFriend(alice_, bob_id_).ok());
  // The nested braces build a JSON object with one key, because the inner pair starts with a
  // string.
  auto asked = Call(alice_, "AddFriend", {{"targetid", bob_id_}});
  ASSERT_TRUE(asked.ok()) << DescribeError(asked.error());
  EXPECT_EQ(asked->name, "AddFriend");
  EXPECT_EQ(asked->value.at("mutual"), false);
  EXPECT_EQ(asked->value.at("pending"), true);
  // Until Bob answers, Alice stands only on her own list as a request.
  EXPECT_TRUE(FriendIds(bob_).empty());

  // Bob must list Alice himself before he calls the function, which otherwise answers NotFriends.
  // With both entries present the answer turns from pending to mutual.
  ASSERT_TRUE(core_->AddFriend(bob_, alice_id_).ok());
  auto accepted = Call(bob_, "AddFriend", {{"targetid", alice_id_}});
  ASSERT_TRUE(accepted.ok()) << DescribeError(accepted.error());
  EXPECT_EQ(accepted->value.at("mutual"), true);
  EXPECT_EQ(accepted->value.at("pending"), false);
  EXPECT_EQ(FriendIds(bob_), std::vector<std::string>{alice_id_});
  EXPECT_EQ(FriendIds(alice_), std::vector<std::string>{bob_id_});
}

TEST_F(FriendsTest, TheAddFriendFunctionNeedsTheCallersOwnEntry) {
  auto called = Call(alice_, "AddFriend", {{"targetid", bob_id_}});
  ASSERT_FALSE(called.ok());
  EXPECT_EQ(called.error().code, ErrorCode::NotFriends);
  EXPECT_TRUE(FriendIds(bob_).empty());
}

// What a hostile phone tries in order to land on Bob's list; none of it may work.
TEST_F(FriendsTest, NoSequenceOfCallsPutsAPlayerOnAnotherPlayersList) {
  using Step = std::function<void()>;
  // The steps drop their results because some of them are meant to be refused; the verdict rests
  // on Bob's list alone.
  Step add = [&] { (void)core_->AddFriend(alice_, bob_id_); };
  Step function = [&] { (void)Call(alice_, "AddFriend", {{"targetid", bob_id_}}); };
  Step remove = [&] { (void)core_->RemoveFriend(alice_, bob_id_); };
  Step remove_function = [&] { (void)Call(alice_, "RemoveFriend", {{"targetid", bob_id_}}); };
  Step function_other_case = [&] { (void)Call(alice_, "AddFriend", {{"targetId", bob_id_}}); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"the function alone", {function}},
      {"add, then the function", {add, function}},
      {"add, then the function three times", {add, function, function, function}},
      {"add, remove, add again, the function", {add, remove, add, function}},
      {"add, the function, remove both ways, again", {add, function, remove_function, add, function}},
      {"the argument spelt as for pushes", {add, function_other_case}},
  };
  for (const Case& c : cases) {
    for (const Step& step : c.steps) step();
    // Checked before the RemoveFriend call below, since that call takes Alice off Bob's list and
    // would hide an entry the steps had made.
    EXPECT_TRUE(FriendIds(bob_).empty()) << c.name;
    (void)Call(alice_, "RemoveFriend", {{"targetid", bob_id_}});
  }
}

TEST_F(FriendsTest, RemovingEndsTheFriendshipOnBothSides) {
  ASSERT_TRUE(core_->AddFriend(alice_, bob_id_).ok());
  ASSERT_TRUE(core_->AddFriend(bob_, alice_id_).ok());
  ASSERT_TRUE(Call(bob_, "AddFriend", {{"targetid", alice_id_}}).ok());
  // Takes Bob off Alice's list only, so Bob still lists Alice on the next line. The function call
  // after it clears Bob's side, and it works although Alice's own entry is already gone.
  ASSERT_TRUE(core_->RemoveFriend(alice_, bob_id_).ok());
  EXPECT_EQ(FriendIds(bob_), std::vector<std::string>{alice_id_});
  ASSERT_TRUE(Call(alice_, "RemoveFriend", {{"targetid", bob_id_}}).ok());
  EXPECT_TRUE(FriendIds(alice_).empty());
  EXPECT_TRUE(FriendIds(bob_).empty());
  auto again = core_->RemoveFriend(alice_, bob_id_);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, ErrorCode::NotFriends);
}

TEST_F(FriendsTest, FunctionArgumentsAreCheckedByName) {
  // Without Alice's own entry the AddFriend function would answer NotFriends; with it in place,
  // the codes below come from the argument or the function name.
  ASSERT_TRUE(core_->AddFriend(alice_, bob_id_).ok());
  struct Case {
    std::string function;
    nlohmann::json argument;
    ErrorCode code;
  };
  // Key names are case-sensitive and differ by function: AddFriend wants targetid, SendPush wants
  // targetId. Missing keys, a number for an id, an array and null are all InvalidArgument, whereas
  // an unknown function name has a code of its own.
  const Case cases[] = {
      {"AddFriend",
       {{"targetId", bob_id_}},
       ErrorCode::InvalidArgument},  // the friend functions spell it "targetid"
      {"AddFriend", {{"targetid", 12}}, ErrorCode::InvalidArgument},
      {"AddFriend", nlohmann::json::array(), ErrorCode::InvalidArgument},
      {"RemoveFriend", nlohmann::json(), ErrorCode::InvalidArgument},
      {"SendPush",
       {{"targetid", bob_id_}, {"subject", "s"}, {"body", "b"}},
       ErrorCode::InvalidArgument},
      {"SendPush", {{"targetId", bob_id_}, {"subject", "s"}}, ErrorCode::InvalidArgument},
      {"GrantGold", {{"amount", 1000}}, ErrorCode::FunctionNotFound},
  };
  for (const Case& c : cases) {
    auto result = Call(alice_, c.function, c.argument);
    ASSERT_FALSE(result.ok()) << c.function << " " << c.argument.dump();
    EXPECT_EQ(result.error().code, c.code) << c.function << " " << c.argument.dump();
  }
  EXPECT_TRUE(FriendIds(bob_).empty());
}

}  // namespace
}  // namespace dustup::services::backend::testing
