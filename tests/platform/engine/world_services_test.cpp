#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/inbox.h"
#include "platform/engine/world.h"

namespace dustup::engine {
namespace {

// A client of an outside service that answers on a thread of its own may post one last
// answer while it stops; the World's inbox must still be there when its services go
// (the sanitizer build sees a post into a freed inbox).
struct LastWordClient {
  Inbox& inbox;
  bool& posted;
  ~LastWordClient() {
    inbox.Post([] {});
    posted = true;
  }
};

TEST(WorldServices, StopWhileTheInboxIsStillThere) {
  bool posted = false;
  {
    World world{WorldOptions{}};
    world.SetService<LastWordClient>(std::make_shared<LastWordClient>(LastWordClient{world.inbox(), posted}));
  }
  EXPECT_TRUE(posted);
}

}  // namespace
}  // namespace dustup::engine
