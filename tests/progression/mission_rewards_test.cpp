/*
 * Follows a mission from completion to reward: the banner that announces it, the collect button,
 * the gold, and the flags kept in the stored record. Most tests fire a trigger, run the clock so
 * that answers and saves go through, and then compare the entry, the phone's own record and the
 * backend. The three can differ for a while, and several tests hold them apart on purpose with a
 * stale read or a refused payment. The last tests cover banners shown during a duel, before the
 * menu has counted the kill or head shot.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "duel_net/participants_data.h"
#include "platform/engine/audio_source.h"
#include "shop/local_player_inventory.h"
#include "tests/progression/progression_phone.h"

namespace dustup::testing {
namespace {

using Cat = MissionsManager::MissionCatType;
using Currency = item_records::CurrencyType;

class MissionRewards : public ::testing::Test {
 protected:
  void SetUp() override {
    phone_.StartAndLoad();
    phone_.OpenMissions();
  }
  int Gold() { return phone_.inventory().GetCurrencyBalance(Currency::Gold); }
  // Counts a mission up to its limit as its triggers would.
  void Complete(const std::string& name) {
    // Steps the entry directly until it reports completion, so the limit need not be known here.
    // An entry that is already complete is left alone, and one that could not complete would loop
    // forever.
    MissionItem& item = phone_.Entry(name);
    while (!item.IsCompleted) item.UpdateValues(-1);
  }
  // Reads the backend afresh and keeps the result in stored_, which the returned pointer refers
  // to. The next call replaces that list, so a pointer must not be kept across calls. A name
  // without a record gives null.
  const MissionsProgress::MissionProgressItem* Stored(const std::string& name) {
    stored_ = phone_.StoredMissions();
    for (const auto& record : stored_) {
      if (record.Name == name) return &record;
    }
    return nullptr;
  }

  EmbeddedBackend embedded_;
  ProgressionPhone phone_{embedded_};
  std::vector<MissionsProgress::MissionProgressItem> stored_;
};

TEST_F(MissionRewards, ACompletedMissionIsAnnouncedOnceAndTheFlagIsStored) {
  // One friend is enough to complete this mission, so the banner is up before any time has run.
  phone_.missions().MissionTrigger(Cat::AddFriend, -1);
  EXPECT_TRUE(phone_.BannerShown());
  EXPECT_EQ(phone_.BannerTitle(), "Celebrity");
  EXPECT_TRUE(phone_.Record("Celebrity").IsNotified);
  // Long enough for the banner to finish and for the notified flag to reach the backend.
  phone_.Run(3.5f);
  EXPECT_FALSE(phone_.BannerShown());  // the banner hides itself at the end of its rise
  ASSERT_NE(Stored("Celebrity"), nullptr);
  EXPECT_TRUE(Stored("Celebrity")->IsNotified);
  EXPECT_TRUE(Stored("Celebrity")->IsCompleted);

  phone_.ReturnToMenu();
  EXPECT_FALSE(phone_.BannerShown());
  // A second phone on the same backend starts from the stored records. The notified flag keeps the
  // banner away, while the uncollected reward still shows its button and the badge.
  ProgressionPhone restarted(embedded_, Phone("phone-1"));
  restarted.StartAndLoad();
  EXPECT_FALSE(restarted.BannerShown());
  EXPECT_TRUE(restarted.Entry("Celebrity").IsCompleted);
  EXPECT_TRUE(ProfilePhone::Shown(restarted.Entry("Celebrity").CollectButton));
  EXPECT_TRUE(ProfilePhone::Shown(restarted.missions().MissionsBadge));
}

TEST_F(MissionRewards, CollectingPaysOnceHoweverOftenTheButtonIsPressed) {
  phone_.missions().MissionTrigger(Cat::FirstGun, -1);
  phone_.Run(0.1f);
  // The balance before collecting is the base for the reward of 3 gold.
  const int gold = Gold();
  // Cleared so that the payment count starts at zero.
  phone_.client->requests.clear();
  EXPECT_TRUE(phone_.Press("Collect First Gun"));
  EXPECT_FALSE(phone_.Press("Collect First Gun"));  // the button is gone once pressed
  // Calls the entry past its button, which is already hidden, to reach the entry's own guard.
  phone_.Entry("First Gun").Collect();               // and the entry itself pays only once
  phone_.Run(0.1f);
  EXPECT_EQ(phone_.client->Count("AddUserVirtualCurrency GD 3"), 1u);
  EXPECT_EQ(Gold(), gold + 3);
  // The backend is checked next to the phone's balance, since a double payment could show in
  // either.
  EXPECT_EQ(phone_.StoredBalances().at("GD"), gold + 3);
  ASSERT_NE(Stored("First Gun"), nullptr);
  EXPECT_TRUE(Stored("First Gun")->IsCollected);
  MissionItem& entry = phone_.Entry("First Gun");
  EXPECT_TRUE(ProfilePhone::Shown(entry.CollectAnimatedObject));
  EXPECT_FALSE(ProfilePhone::Shown(entry.CollectButton));
  EXPECT_EQ(entry.Glow->GetComponent<engine::Image>()->color, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  // This was the one completed mission, so nothing is left to collect and the badge goes out.
  EXPECT_FALSE(ProfilePhone::Shown(phone_.missions().MissionsBadge));
}

TEST_F(MissionRewards, ARecordReadBeforeTheRewardsAnswerDoesNotOfferTheRewardAgain) {
  phone_.missions().MissionTrigger(Cat::FirstGun, -1);
  phone_.Run(0.1f);
  const int gold = Gold();
  // The menu reads the stored missions (still uncollected there) and the player collects
  // in the same moment: the stale record arrives before the gold.
  phone_.missions().CheckForNewStats();
  EXPECT_TRUE(phone_.Press("Collect First Gun"));
  // A single frame lets the stale record in while the payment is still open. The entry must keep
  // its collected state, or the next press would pay again.
  phone_.Run(ProfilePhone::kFrame);
  EXPECT_TRUE(phone_.Entry("First Gun").IsCollected);
  EXPECT_FALSE(phone_.Press("Collect First Gun"));
  phone_.Entry("First Gun").Collect();
  // Lets the remaining answers in, after which the stored record is collected too.
  phone_.Run(0.5f);
  EXPECT_EQ(phone_.client->Count("AddUserVirtualCurrency GD 3"), 1u);
  EXPECT_EQ(phone_.StoredBalances().at("GD"), gold + 3);
  EXPECT_TRUE(Stored("First Gun")->IsCollected);
}

TEST_F(MissionRewards, ARefusedRewardKeepsTheEntryCollectedButWritesNothing) {
  phone_.missions().MissionTrigger(Cat::FirstGun, -1);
  phone_.Run(0.1f);
  // Taken after the completion has been saved, so any further save would come from collecting.
  const std::size_t saves = phone_.MissionSaves();
  // Set up before the press, which sends the payment.
  phone_.client->FailNext("AddUserVirtualCurrency", platform::BackendErrorCode::ServiceUnavailable);
  EXPECT_TRUE(phone_.Press("Collect First Gun"));
  phone_.Run(0.1f);
  EXPECT_TRUE(phone_.LoggedPrefix("AddCurrencyFailed: "));
  // The entry and the stored record disagree here: the press marks the entry at once, while the
  // record is written only after the gold has been granted.
  EXPECT_TRUE(phone_.Entry("First Gun").IsCollected);
  EXPECT_EQ(phone_.MissionSaves(), saves);
  EXPECT_FALSE(Stored("First Gun")->IsCollected);
}

TEST_F(MissionRewards, ACollectedStampFilledFromTheRecordIsSilent) {
  phone_.missions().MissionTrigger(Cat::FirstGun, -1);
  phone_.Run(0.1f);
  EXPECT_TRUE(phone_.Press("Collect First Gun"));
  phone_.Run(0.1f);
  // Going back to the menu and reopening the missions fills the entry from its record, not from a
  // press.
  phone_.ReturnToMenu();
  phone_.OpenMissions();
  MissionItem& entry = phone_.Entry("First Gun");
  ASSERT_TRUE(ProfilePhone::Shown(entry.CollectAnimatedObject));
  // The stamp is visible but its animator is off, so it does not play again.
  EXPECT_FALSE(entry.CollectAnimatedObject->GetComponent<engine::Animator>()->enabled());
  std::vector<engine::AudioSource*> sounds;
  entry.CollectAnimatedObject->GetComponentsInChildren<engine::AudioSource>(sounds, true);
  // The sound source is found although it is disabled, so the checks below have something to look
  // at.
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_FALSE(sounds[0]->isPlaying());
  EXPECT_FALSE(sounds[0]->enabled());
  EXPECT_TRUE(phone_.Logged("AudioSources Count: 1"));
}

TEST_F(MissionRewards, TheFinalMissionCompletesWithTheLastOtherOne) {
  // Leaves one ordinary mission open besides the final one, so the next trigger is what finishes
  // the set.
  for (const auto& item : phone_.missions().missionItems) {
    if (item->Name != "Varnock King" && item->Name != "Celebrity") Complete(item->Name);
  }
  phone_.Run(3.5f);
  EXPECT_FALSE(phone_.Entry("Varnock King").IsCompleted);
  phone_.missions().MissionTrigger(Cat::AddFriend, -1);
  // Checked before any time runs: the final mission completes within the same trigger. Its banner
  // title replaces that of the mission which set it off.
  EXPECT_TRUE(phone_.Entry("Varnock King").IsCompleted);
  EXPECT_EQ(phone_.BannerTitle(), "Varnock King");
  phone_.Run(0.1f);
  ASSERT_NE(Stored("Varnock King"), nullptr);
  EXPECT_TRUE(Stored("Varnock King")->IsCompleted);
  EXPECT_EQ(Stored("Varnock King")->Progress, 1);
}

TEST_F(MissionRewards, TheBannerSpeaksArabicOnAnArabicPhone) {
  // A different phone id on the same backend. The language is set before loading, so the texts are
  // made in Arabic from the start.
  ProgressionPhone arabic(embedded_, Phone("phone-ar"));
  arabic.world().SetSystemLanguage("Arabic");
  arabic.StartAndLoad();
  arabic.missions().MissionTrigger(Cat::AddFriend, -1);
  ASSERT_TRUE(arabic.BannerShown());
  auto* title = arabic.ui().MissionSideBannerObject->transform().Find("MissionTitle")->gameObject().GetComponent<engine::Text>();
  EXPECT_EQ(title->font, "Arabic");
  // Compared with the shaped form, because the text component holds shaped letters and not the
  // plain string.
  EXPECT_EQ(title->text, arabic.world().Shape("المشهور"));
  // The banner has one description object per language and shows just the matching one.
  EXPECT_TRUE(ProfilePhone::Shown(
      arabic.ui().MissionSideBannerObject->transform().Find("DescArabic")->gameObject().ref()));
  EXPECT_FALSE(ProfilePhone::Shown(
      arabic.ui().MissionSideBannerObject->transform().Find("DescEnglish")->gameObject().ref()));
}

TEST_F(MissionRewards, AHeadshotThatCompletesBullseyeIsAnnouncedInTheDuelAndNotAgain) {
  // Nine head shots leave the mission one short of its limit. Head shots are not saved by the
  // trigger, so UpdateMissions stores them.
  for (int i = 0; i < 9; ++i) phone_.missions().MissionTrigger(Cat::Headshot, 1);
  phone_.backend().UpdateMissions();
  phone_.Run(0.1f);
  // Announces the completion ahead of the count: the tenth head shot has not been added to the
  // progress yet.
  phone_.progress().AnnounceHeadshotCompletions();
  EXPECT_TRUE(phone_.BannerShown());
  EXPECT_EQ(phone_.BannerTitle(), "Bullseye");
  phone_.Run(3.5f);
  ASSERT_NE(Stored("Bullseye"), nullptr);
  EXPECT_TRUE(Stored("Bullseye")->IsNotified);
  // The head shot reaches the missions when the menu returns: completed, not announced again.
  ParticipantsData::instance()->MissionsHeadshots = 1;
  phone_.ReturnToMenu();
  EXPECT_TRUE(phone_.Entry("Bullseye").IsCompleted);
  EXPECT_FALSE(phone_.BannerShown());
}

struct FastKillCase {
  float seconds;
  const char* mission;
  int progressBefore;
  bool announced;
  friend void PrintTo(const FastKillCase& c, std::ostream* os) { *os << c.seconds << " " << c.mission; }
};

// The parameter interface is mixed in because MissionRewards is a plain fixture.
class FastKillNotices : public MissionRewards, public ::testing::WithParamInterface<FastKillCase> {};

TEST_P(FastKillNotices, AnnounceOnlyTheKillThatCompletesTheMission) {
  const FastKillCase& c = GetParam();
  // Changes the phone's record alone; neither the entry nor the backend is touched.
  for (auto& record : phone_.progress().Missions) {
    if (record.Name == c.mission) record.Progress = c.progressBefore;
  }
  phone_.progress().AnnounceFastestKill(c.seconds);
  EXPECT_EQ(phone_.BannerShown(), c.announced);
  // The flag has to follow the banner in both directions: a kill that announces nothing must not
  // mark the mission as notified.
  EXPECT_EQ(phone_.Record(c.mission).IsNotified, c.announced);
  if (c.announced) {
    EXPECT_EQ(phone_.BannerTitle(), c.mission);
  }
}

// A kill announces when it is fast enough and the mission is one step from its limit: 0.8 s
// completes Draw Master 1 from 4 but not from 0. The exact bounds do not announce, as 0.2 s for
// Draw Master 3 and 1.0 s for Draw Master 1 show with one step to go.
INSTANTIATE_TEST_SUITE_P(Rounds, FastKillNotices,
                         ::testing::Values(FastKillCase{0.8f, "Draw Master 1", 4, true},
                                           FastKillCase{0.8f, "Draw Master 1", 0, false},
                                           FastKillCase{0.3f, "Draw Master 2", 4, true},
                                           FastKillCase{0.1f, "Draw Master 3", 2, true},
                                           FastKillCase{0.2f, "Draw Master 3", 2, false},
                                           FastKillCase{1.0f, "Draw Master 1", 4, false}));

}  // namespace
}  // namespace dustup::testing
