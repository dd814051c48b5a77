#pragma once

namespace dustup {

// What a push to another player announces; it picks the push's subject and body.
enum class CloudPushType { Challenge = 0, Friend = 1, None = 2 };

}  // namespace dustup
