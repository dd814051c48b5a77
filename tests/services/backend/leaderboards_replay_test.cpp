/*
 * Feeds Leaderboards the same kinds of change in awkward orders and checks that the board ends up
 * right whatever the order of arrival. Each case is a list of operations with sequence numbers,
 * applied one by one to a fresh object, and the final board is compared as text. The numbers, not
 * the arrival, say which change is newer.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "services/backend/leaderboards.h"

namespace dustup::services::backend::testing {
namespace {

// One change as a server receives it: its own as it commits, then again (or before,
// or among other servers' changes) from the store's log.
struct Op {
  // Name and Remove ignore value, and Remove ignores name too.
  enum Kind { Set, Name, Remove, Replace } kind;
  std::int64_t seq;
  std::string player;
  std::int32_t value = 0;
  std::string name;
};

struct Case {
  const char* what;
  std::vector<Op> ops;
  const char* board;  // "player:name=value ..." best first
};

// GoogleTest finds this by the argument's type and prints the case's words instead of its raw
// bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

std::string Describe(const Leaderboards& boards) {
  std::string text;
  for (const LeaderboardEntry& entry : boards.Top("Kills", 0, 10)) {
    if (!text.empty()) text += ' ';
    text += entry.player_id + ":" + entry.display_name + "=" + std::to_string(entry.value);
  }
  return text;
}

class LeaderboardsReplayTest : public ::testing::TestWithParam<Case> {};

TEST_P(LeaderboardsReplayTest, EndsAsTheStoreHasIt) {
  Leaderboards boards;
  for (const Op& op : GetParam().ops) {
    switch (op.kind) {
      case Op::Set:
        boards.Set("Kills", op.player, op.name, op.value, op.seq);
        break;
      case Op::Name:
        boards.SetDisplayName(op.player, op.name, op.seq);
        break;
      case Op::Remove:
        boards.RemovePlayer(op.player, op.seq);
        break;
      case Op::Replace:
        // The row keeps its own number, but the rebuild as a whole counts as 10 later: with seq 5
        // it covers changes up to 15, so a rename at 14 is old and one at 16 is new.
        boards.Replace({{"Kills", op.player, op.name, op.value, op.seq}}, op.seq + 10);
        break;
    }
  }
  EXPECT_EQ(Describe(boards), GetParam().board) << GetParam().what;
}

// A value and a name are judged separately. After Set 1 "A", Name 7 "B" and Set 2 with value 4 and
// name "A", the value moves to 4 because 2 is newer than 1, but the name stays "B" because 7 is
// newer than 2. A removal must be remembered as well: after Remove 5, a late Set 4 may not bring
// the player back, while Set 6 may.
INSTANTIATE_TEST_SUITE_P(
    Changes, LeaderboardsReplayTest,
    ::testing::Values(
        Case{"an older value arriving again",
             {{Op::Set, 1, "p", 1, "A"}, {Op::Set, 3, "p", 2, "A"}, {Op::Set, 1, "p", 1, "A"}},
             "p:A=2"},
        Case{"a value from before a removal arriving after it",
             {{Op::Set, 6, "q", 5, "Q"}, {Op::Remove, 5, "p", 0, ""}, {Op::Set, 4, "p", 9, "A"}},
             "q:Q=5"},
        Case{"a removal arriving after a newer value",
             {{Op::Set, 6, "p", 3, "A"}, {Op::Remove, 5, "p", 0, ""}, {Op::Remove, 5, "p", 0, ""}},
             "p:A=3"},
        Case{"a removal, then the player's value again",
             {{Op::Set, 4, "p", 3, "A"}, {Op::Remove, 5, "p", 0, ""}, {Op::Set, 6, "p", 1, "A"}},
             "p:A=1"},
        Case{"an older name carried by an older value",
             {{Op::Set, 1, "p", 1, "A"}, {Op::Name, 7, "p", 0, "B"}, {Op::Set, 2, "p", 4, "A"}},
             "p:B=4"},
        Case{"names in the order they were made",
             {{Op::Set, 1, "p", 1, "A"}, {Op::Name, 3, "p", 0, "C"}, {Op::Name, 2, "p", 0, "B"}},
             "p:C=1"},
        Case{"changes a rebuild already holds",
             {{Op::Replace, 5, "p", 2, "R"}, {Op::Name, 14, "p", 0, "old"}, {Op::Set, 4, "p", 1, "old"},
              {Op::Remove, 3, "p", 0, ""}},
             "p:R=2"},
        Case{"changes after a rebuild",
             {{Op::Replace, 5, "p", 2, "R"}, {Op::Name, 16, "p", 0, "N"}, {Op::Set, 17, "q", 8, "Q"}},
             "q:Q=8 p:N=2"}));

}  // namespace
}  // namespace dustup::services::backend::testing
