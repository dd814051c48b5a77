#include "services/backend/device_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace dustup::services::backend::testing {
namespace {

// Appended rather than added: GCC 12 at -O3 warns falsely about a short literal plus a string.
std::string Numbered(const char* prefix, int n) {
  std::string id = prefix;
  id += std::to_string(n);
  return id;
}

std::string Device(int n) { return Numbered("device-", n); }

TEST(DeviceCacheTest, StaysWithinItsBoundAndKeepsTheDevicesThatCameBack) {
  DeviceCache cache(4);
  cache.Remember(Device(0), "P0");
  cache.Remember(Device(1), "P1");
  // Device 0 comes back while the others are added: it is kept, device 1 is not.
  for (int i = 2; i < 10; ++i) {
    EXPECT_EQ(cache.Find(Device(0)), std::optional<std::string>("P0")) << i;
    cache.Remember(Device(i), Numbered("P", i));
    EXPECT_LE(cache.Size(), 4u);
  }
  EXPECT_EQ(cache.Find(Device(0)), std::optional<std::string>("P0"));
  EXPECT_EQ(cache.Find(Device(1)), std::nullopt);
  EXPECT_EQ(cache.Find(Device(9)), std::optional<std::string>("P9"));
  EXPECT_EQ(cache.Find("never-seen"), std::nullopt);
}

}  // namespace
}  // namespace dustup::services::backend::testing
