#pragma once

#include <string>
#include <string_view>

namespace dustup::wiring {

// The push token of one app install. The same device always gets the same token, so each
// start renews its registration instead of leaving stale devices behind for the backend
// to queue messages for; and the token tells nothing of the device id it comes from,
// which is a login.
std::string PushTokenFor(std::string_view device_id);

}  // namespace dustup::wiring
