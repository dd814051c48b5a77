#include <gtest/gtest.h>

#include "platform/engine/animator.h"
#include "social/chat_dimmer_turn_off_animation_trigger.h"
#include "tests/social/social_phone.h"

namespace dustup::testing {
namespace {

// The public chat between two players' phones; Barnaby's phone may be set to Arabic.
class Chat : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    annabel_.StartAs("Annabel");
    barnaby_.StartAs("Barnaby");
    for (SocialPhone* phone : {&annabel_, &barnaby_}) StartChat(*phone);
  }

  // The end of loading starts the chat when the title's "globalchat" is on.
  static void StartChat(SocialPhone& phone) {
    {
      // Makes this phone's world the current one for a call that does not go through a button;
      // with several phones in one process, the code has to know whose world it acts in.
      engine::World::Scope scope(phone.world());
      phone.backend().StartGlobalChat();
    }
    phone.Run(0.3f);
  }
  // Annabel's first run sends what she has waiting, Barnaby's run receives it and sends his own,
  // and Annabel's second run picks up what his run produced.
  void Both(float seconds = 0.3f) {
    annabel_.Run(seconds);
    barnaby_.Run(seconds);
    annabel_.Run(seconds);
  }
  static void Send(SocialPhone& phone, const std::string& text) {
    phone.Type("ChatInputField", text);
    EXPECT_TRUE(phone.Press("ChatSendButton"));
  }
  // The pointers refer to the live entries in list order. Fetch them again after each Run, as the
  // list may have changed.
  static std::vector<MessageItem*> Entries(SocialPhone& phone) {
    std::vector<MessageItem*> items;
    for (const auto& object : phone.chat().MessageItems) items.push_back(object->GetComponent<MessageItem>());
    return items;
  }

  // Shared by both phones and declared first, so it is built before them and destroyed after them.
  SocialServices services_;
  SocialPhone annabel_{services_, "annabel-phone"};
  SocialPhone barnaby_{services_, "barnaby-phone", GetParam()};
};

TEST_P(Chat, OwnMessagesSayMeAndOthersSeeTheSendersName) {
  const bool arabic = GetParam();
  const platform::ArabicTextShaper shaper;
  ASSERT_TRUE(annabel_.Press("ChatOpenButton"));
  Send(annabel_, "howdy partner");
  // The input is cleared at once; the entry appears when the channel brings it back.
  EXPECT_EQ(annabel_.FindComponent<engine::InputField>("ChatInputField")->text, "");
  EXPECT_EQ(annabel_.chat().messageBodyToSend, "");
  EXPECT_TRUE(Entries(annabel_).empty());
  Both();
  ASSERT_EQ(Entries(annabel_).size(), 1u);
  const MessageItem& own = *Entries(annabel_)[0];
  EXPECT_TRUE(own.IsMe);
  EXPECT_EQ(own.PlayerDisplayNameText->text, "Me");
  EXPECT_TRUE(ProfilePhone::Shown(own.IsMeBackground));
  EXPECT_EQ(own.MessageBodyText->text, "howdy partner");
  // Her panel is open, so a new message raises no badge.
  EXPECT_FALSE(ProfilePhone::Shown(annabel_.chat().ChatBadge));
  // A normalized position of 0 is the bottom of the scroll view, where the newest entry stands.
  EXPECT_FLOAT_EQ(annabel_.chat().ChatScrollChat->verticalNormalizedPosition, 0.0f);

  ASSERT_EQ(Entries(barnaby_).size(), 1u);
  const MessageItem& theirs = *Entries(barnaby_)[0];
  EXPECT_FALSE(theirs.IsMe);
  EXPECT_EQ(theirs.PlayerDisplayName, "Annabel");
  EXPECT_FALSE(ProfilePhone::Shown(theirs.IsMeBackground));
  // Barnaby's panel is closed: the badge tells him; opening the panel clears it.
  EXPECT_TRUE(ProfilePhone::Shown(barnaby_.chat().ChatBadge));
  ASSERT_TRUE(barnaby_.Press("ChatOpenButton"));
  EXPECT_FALSE(ProfilePhone::Shown(barnaby_.chat().ChatBadge));

  const std::string answer = arabic ? "مرحبا يا صديقي" : "well met";
  Send(barnaby_, answer);
  Both();
  ASSERT_EQ(Entries(barnaby_).size(), 2u);
  const MessageItem& reply = *Entries(barnaby_)[1];
  EXPECT_TRUE(reply.IsMe);
  EXPECT_EQ(reply.PlayerDisplayName, arabic ? "انا" : "Me");
  // The PlayerDisplayName field keeps the raw word and the label gets its shaped form, so in
  // Arabic the two are compared with different strings. In English they are the same.
  EXPECT_EQ(reply.PlayerDisplayNameText->text, arabic ? shaper.Shape("انا") : "Me");
  EXPECT_EQ(reply.MessageBodyText->text, arabic ? shaper.Shape(answer) : answer);
  if (arabic) {
    EXPECT_NE(reply.MessageBodyText->text, answer);
  }
  ASSERT_EQ(Entries(annabel_).size(), 2u);
  EXPECT_EQ(Entries(annabel_)[1]->PlayerDisplayNameText->text, "Barnaby");
  // Annabel receives the text as Barnaby typed it: shaping belongs to the display and does not
  // travel with the message.
  EXPECT_EQ(Entries(annabel_)[1]->MessageBody, answer);
}

INSTANTIATE_TEST_SUITE_P(Language, Chat, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Arabic" : "English"); });

// A class of its own, so that these tests can be instantiated with false alone instead of running
// once for each language.
class ChatPanel : public Chat {};

TEST_P(ChatPanel, AnEmptyInputSendsNothing) {
  ASSERT_TRUE(annabel_.Press("ChatOpenButton"));
  // The first tap sends the untouched field, the next one a field explicitly set to empty text.
  ASSERT_TRUE(annabel_.Press("ChatSendButton"));
  Send(annabel_, "");
  Both();
  EXPECT_TRUE(Entries(annabel_).empty());
  EXPECT_TRUE(Entries(barnaby_).empty());
  // Empty screens could also mean that a message was not delivered yet; a history of 0 shows that
  // the channel accepted none.
  EXPECT_EQ(services_.chat->core().HistorySize(PhotonChatManager::kPublicChannel), 0u);
}

TEST_P(ChatPanel, ALateComerSeesTheChannelsHistory) {
  // Built now but started only after both messages have gone out, so its two entries can come only
  // from the channel's history.
  SocialPhone cyrus(services_, "cyrus-phone");
  Send(annabel_, "first");
  Send(barnaby_, "second");
  Both();
  cyrus.StartAs("Cyrus");
  StartChat(cyrus);
  cyrus.Run(0.3f);
  ASSERT_EQ(Entries(cyrus).size(), 2u);
  EXPECT_EQ(Entries(cyrus)[0]->PlayerDisplayName, "Annabel");
  EXPECT_EQ(Entries(cyrus)[0]->MessageBody, "first");
  EXPECT_EQ(Entries(cyrus)[1]->PlayerDisplayName, "Barnaby");
  EXPECT_TRUE(cyrus.Logged("OnConnected"));
  EXPECT_TRUE(cyrus.Logged("OnSubscribed: PublicLobby"));
  // The stored messages arrive together in one batch, hence a length of 2 and not two batches of
  // 1.
  EXPECT_TRUE(cyrus.Logged("_senders Length: 2"));
}

TEST_P(ChatPanel, TappingASendersNameOpensTheirProfile) {
  Send(annabel_, "look me up");
  Both();
  ASSERT_EQ(Entries(barnaby_).size(), 1u);
  ASSERT_TRUE(barnaby_.Press("ChatOpenButton"));
  // Drops the requests made so far, so that the lookup counted below belongs to the tap.
  barnaby_.client->requests.clear();
  ASSERT_TRUE(barnaby_.Press("MoreInfoAboutThePlayerButton"));
  barnaby_.Run(0.3f);
  EXPECT_EQ(barnaby_.client->Count("GetAccountInfo name:Annabel"), 1u);
  // The tap looks the sender up by name, and the id that fills the profile comes from that answer.
  EXPECT_EQ(barnaby_.profile().PlayfabID, annabel_.PlayerId());
  EXPECT_TRUE(ProfilePhone::Shown(barnaby_.profile().AddFriendButton));
}

TEST_P(ChatPanel, OpensWithItsDimmerAndClosesItAtTheEndOfTheAnimation) {
  PhotonChatManager& chat = annabel_.chat();
  auto* dimmer = chat.ChatObject->GetComponent<ChatDimmerTurnOffAnimationTrigger>();
  auto* animator = chat.ChatObject->GetComponent<engine::Animator>();
  ASSERT_TRUE(annabel_.Press("ChatOpenButton"));
  EXPECT_TRUE(chat.IsPanelOpen());
  EXPECT_TRUE(ProfilePhone::Shown(dimmer->Dimmer));
  ASSERT_TRUE(annabel_.Press("ChatCloseButton"));
  EXPECT_FALSE(chat.IsPanelOpen());
  EXPECT_EQ(animator->TriggerHistory(), (std::vector<std::string>{"Enter", "Exit"}));
  // The dimmer waits for the panel to slide away, then goes with it.
  EXPECT_TRUE(ProfilePhone::Shown(dimmer->Dimmer));
  annabel_.Run(0.5f);
  EXPECT_FALSE(ProfilePhone::Shown(dimmer->Dimmer));
}

TEST_P(ChatPanel, IsHiddenAndNeverConnectsWhenTheTitleTurnsTheChatOff) {
  auto title = DefaultTitle();
  title.title_data["globalchat"] = "false";
  // The title is handed over at construction, so switching the chat off takes a services object of
  // its own, apart from the fixture's.
  SocialServices services({}, title);
  SocialPhone quiet(services, "quiet-phone");
  quiet.StartAs("Quiet");
  StartChat(quiet);
  EXPECT_FALSE(ProfilePhone::Shown(quiet.chat().ChatObject));
  // StartGlobalChat has been called by now, yet there is no client: the title's switch stops the
  // chat before a connection is tried.
  EXPECT_EQ(quiet.chat().chatClient, nullptr);
  EXPECT_FALSE(quiet.Logged("OnConnected"));
}

INSTANTIATE_TEST_SUITE_P(English, ChatPanel, ::testing::Values(false));

}  // namespace
}  // namespace dustup::testing
