#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <sstream>

#include "app/dustup/profile_demo.h"
#include "app/dustup/remote_services.h"
#include "services/backend/backend_core.h"
#include "tests/app/dustup-server/child_process.h"
#include "tests/app/dustup/social_phone_driver.h"
#include "wiring/embedded_social.h"
#include "wiring/in_process_backend_client.h"

namespace dustup::testing {
namespace {

using Entry = DrivenPhone::Entry;

// Frames of both phones in turn until `done` holds; false after `frames`.
bool RunBoth(DrivenPhone& a, DrivenPhone& b, const std::function<bool()>& done, int frames,
             std::chrono::microseconds pause = {}) {
  // The condition is checked before each round, so one that already holds costs no frames. Only
  // the second phone pauses, giving one pause per round. The condition may look at both phones
  // because the DrivenPhone methods it calls each enter their own world.
  for (int f = 0; f < frames; ++f) {
    if (done()) return true;
    a.Frame();
    b.Frame(pause);
  }
  return done();
}

// An entry matches only if name, text and the "is me" flag all agree, so a message shown under the
// right name but on the wrong side is not found.
bool Has(const std::vector<Entry>& entries, const Entry& wanted) {
  return std::find(entries.begin(), entries.end(), wanted) != entries.end();
}

// Compared as a whole with the last push the phone displayed, so title, body and line breaks all
// have to match.
const std::string kFriendPush = "TITLE: New Friend!\nBODY: Annabel added you as a friend!\n";

// What both kinds of phone must do: Annabel's message reaches Barnaby under her name and
// comes back to her as "Me"; her friend request reaches Barnaby's phone as a push.
void ChatAndPush(DrivenPhone& annabel, DrivenPhone& barnaby, int frames, std::chrono::microseconds pause) {
  // The phones start one after the other, and each wait inside gets the full frame budget; frames
  // is a limit per wait and not for the scenario.
  ASSERT_TRUE(annabel.StartAs("Annabel", frames, pause));
  ASSERT_TRUE(barnaby.StartAs("Barnaby", frames, pause));
  const std::string text = "howdy from the first phone";
  // The chat connects at the end of loading; the message goes once both are on the channel.
  ASSERT_TRUE(RunBoth(annabel, barnaby, [&] { return annabel.OnPublicChannel() && barnaby.OnPublicChannel(); },
                      frames, pause));
  ASSERT_TRUE(annabel.Say(text));
  EXPECT_TRUE(RunBoth(annabel, barnaby, [&] {
    return Has(barnaby.ChatEntries(), {"Annabel", text, false}) && Has(annabel.ChatEntries(), {"Me", text, true});
  }, frames, pause)) << "Barnaby's entries: " << barnaby.ChatEntries().size()
                     << ", Annabel's: " << annabel.ChatEntries().size();

  // Only Annabel's phone runs during the search. Barnaby's gets its frames in the RunBoth that
  // follows, where the push can arrive.
  ASSERT_TRUE(annabel.AddFriendByName("Barnaby", frames, pause));
  EXPECT_TRUE(RunBoth(annabel, barnaby, [&] { return barnaby.LastPush() == kFriendPush; }, frames, pause))
      << "Barnaby's last push: \"" << barnaby.LastPush() << "\"";
  EXPECT_NE(annabel.LastPush(), kFriendPush) << "the push is Barnaby's alone";
}

// Both phones are wired to the same backend and the same social object. These are declared before
// the phones, so they outlive the worlds that use them.
TEST(EmbeddedSocial, TwoPhonesInOneProcessChatAndPushThroughOneHub) {
  services::backend::BackendOptions options;
  options.content_dir = services::backend::BackendOptions::DefaultContentDirectory();
  options.log = [](const std::string&) {};
  auto opened = services::backend::BackendCore::Open(std::move(options));
  ASSERT_TRUE(opened.ok());
  const std::unique_ptr<services::backend::BackendCore> backend = std::move(opened).value();
  const wiring::EmbeddedSocial social(*backend);
  // DrivenPhone calls this in its constructor, before it registers the scenes, so the services are
  // in place when the first scene loads.
  const DrivenPhone::Wiring wire = [&](engine::World& world) {
    world.SetService<platform::BackendClient>(
        std::make_shared<wiring::InProcessBackendClient>(*backend, world.inbox(), "dustup"));
    social.Equip(world);
  };
  DrivenPhone annabel("embedded-annabel", wire);
  DrivenPhone barnaby("embedded-barnaby", wire);
  // 600 frames are 10 seconds of game time. No pause is needed, as no other process has to answer.
  ChatAndPush(annabel, barnaby, 600, {});
}

// A free port that is not `taken` (each free port is found by binding and letting go).
int OtherFreePort(int taken) {
  // A port that was let go can be handed out again, hence the retries. After 20 clashes the result
  // is 0, which the test that uses the chat port rejects.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int port = FreeLoopbackPort();
    if (port != taken) return port;
  }
  return 0;
}

TEST(EmbeddedSocial, TheDemosBotSeesItsOwnMessageComeBackOnThePublicChannel) {
  ScratchDir dir("dustup-demo-chat");
  app::ProfileDemoOptions options;
  options.dataFolder = dir.path;
  options.contentFolder = services::backend::BackendOptions::DefaultContentDirectory();
  std::ostringstream out;
  EXPECT_EQ(app::RunProfileDemo(options, out), 0) << out.str();
  // The line break inside the expected text ties the chat line directly to the friends line, so
  // nothing may be printed between them.
  EXPECT_NE(out.str().find("Friends: none yet\nChat: \"Howdy, partners!\" went out on the public channel and came "
                           "back, shown as \"Me\"\n"),
            std::string::npos)
      << out.str();
}

// A dustup-server process on loopback with its chat on a port of the test's choosing.
struct Server {
  // Members are initialised in the order they are declared, whatever the order written here: chat
  // needs port, and process needs all three before it. Keep the fields in this order. Destruction
  // runs backwards, so the process goes before its folder.
  explicit Server(const std::string& name)
      : dir(name), port(FreeLoopbackPort()), chat(OtherFreePort(port)),
        process(dir.path, (dir.path / "backend.sqlite3").string(), port, {"--chat-port", std::to_string(chat)}) {}
  // The chat port is a parameter, so a caller can name one other than the server's own. The casts
  // are needed because braces do not allow narrowing an int.
  app::ServerAddress Address(int chat_port) const {
    return {"127.0.0.1", static_cast<std::uint16_t>(port), static_cast<std::uint16_t>(chat_port)};
  }

  ScratchDir dir;
  int port;
  int chat;
  ServerProcess process;
};

TEST(NetworkSocial, TwoPhonesOnAServerChatAndOneHearsTheOthersFriendRequest) {
  Server server("dustup-network-social");
  ASSERT_GT(server.port, 0);
  ASSERT_GT(server.chat, 0);
  ASSERT_TRUE(server.process.Ready()) << server.process.child->Output();
  const app::ServerAddress address = server.Address(server.chat);
  // One record of problems for each phone, so a failure shows which of the two had trouble.
  auto annabelProblems = std::make_shared<app::ServiceProblems>(address);
  auto barnabyProblems = std::make_shared<app::ServiceProblems>(address);
  DrivenPhone annabel("network-annabel",
                      [&](engine::World& world) { app::UseRemoteServices(world, address, annabelProblems); });
  DrivenPhone barnaby("network-barnaby",
                      [&](engine::World& world) { app::UseRemoteServices(world, address, barnabyProblems); });
  // Game time runs faster than the network here; the pause gives the server its turn.
  ChatAndPush(annabel, barnaby, 6000, std::chrono::microseconds(2000));
  // Messages getting through is not enough: neither phone may have reported a service problem on
  // the way.
  EXPECT_EQ(annabelProblems->TakeNotices(), std::vector<std::string>{});
  EXPECT_EQ(barnabyProblems->TakeNotices(), std::vector<std::string>{});
  EXPECT_EQ(annabelProblems->Settled(std::chrono::milliseconds(0)), std::nullopt);
}

TEST(NetworkSocial, AChatOutOfReachIsToldOnceAndTheDuelStillPlays) {
  Server server("dustup-chat-down");
  ASSERT_GT(server.port, 0);
  ASSERT_TRUE(server.process.Ready()) << server.process.child->Output();
  // Nothing listens there: the phone is pointed at a chat that is not running.
  const int nowhere = FreeLoopbackPort();
  ASSERT_GT(nowhere, 0);
  Child phone({(BinaryDir() / "app" / "dustup").string(), "duel", "--online", "--server", server.process.Address(),
               "--chat-port", std::to_string(nowhere), "--device", "chatless-phone", "--data", PhoneData("chatless-phone"), "--max-seconds", "90",
               "--reaction", "0.3"},
              server.dir.path / "phone.txt");
  EXPECT_EQ(phone.WaitUntil(Clock::now() + std::chrono::seconds(120)), std::optional<int>(0)) << phone.Output();
  const std::string output = phone.Output();
  const std::string line = "phone (chatless-phone): cannot reach the public chat at 127.0.0.1:" +
                           std::to_string(nowhere) + " (UDP); the game goes on without the chat\n";
  const auto first = output.find(line);
  EXPECT_NE(first, std::string::npos) << output;
  EXPECT_EQ(output.find(line, first + 1), std::string::npos) << "told once, though each menu load tries again\n"
                                                             << output;
  EXPECT_NE(output.find("against the computer, back at the menu"), std::string::npos) << output;
}

}  // namespace
}  // namespace dustup::testing
