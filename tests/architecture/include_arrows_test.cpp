// The layers' arrows, read from the includes as written. The build refuses most wrong-way
// includes already, since a target sees only the include roots of the folders it names,
// but a header that only a higher layer ever compiles, or a CMakeLists.txt that names one
// folder too many, slips past it. This reads every source file instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dustup::architecture {
namespace {

namespace fs = std::filesystem;

using Folders = std::vector<std::string_view>;

const Folders kGameComponents = {"common", "duel",        "duel_net", "matchmaking", "backend",
                                 "shop",   "progression", "social",   "menu"};

Folders Join(std::initializer_list<Folders> parts) {
  Folders all;
  for (const Folders& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A folder's files may always include each other; mayInclude names the other folders
// their includes may point into. A file belongs to the longest folder of the table its
// path starts with, so the app/dustup-server row overrides the app row.
struct Layer {
  std::string_view folder;
  Folders mayInclude;
  bool exempt = false;  // reaches into every layer
};

const std::vector<Layer>& Layers() {
  static const std::vector<Layer> layers = [] {
    std::vector<Layer> rows = {
        {"protocol", {}},
        {"services", {"protocol"}},
        {"platform", {"protocol"}},
        {"wiring", {"platform", "protocol", "services"}},
        {"scenes", Join({kGameComponents, {"platform"}})},
        {"bot", Join({{"scenes"}, kGameComponents, {"platform"}})},
        {"replay", Join({{"scenes"}, kGameComponents, {"platform", "wiring", "services", "protocol"}})},
        {"app", Join({{"bot", "scenes", "replay"}, kGameComponents, {"platform", "wiring", "services", "protocol"}})},
        // The server and the admin tool are the services on their own, with no game in them.
        {"app/dustup-server", {"replay", "services", "protocol"}},
        {"app/dustup-admin", {"services", "protocol"}},
        {"tests", {}, true},
        {"bench", {}, true},
        {"fuzz", {}, true},
    };
    // The game's components call each other directly through their instances: one layer.
    for (std::string_view component : kGameComponents) {
      rows.push_back({component, Join({kGameComponents, {"platform"}})});
    }
    return rows;
  }();
  return layers;
}

bool IsUnder(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

const Layer* LayerOf(std::string_view path) {
  const Layer* best = nullptr;
  for (const Layer& layer : Layers()) {
    if (IsUnder(path, layer.folder) && (!best || layer.folder.size() > best->folder.size())) best = &layer;
  }
  return best;
}

bool HasParentSegment(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// Whether a path from the repository root names an existing file.
using Exists = std::function<bool(std::string_view path)>;

// Why `file` (a path from the repository root) may not write #include "include", or
// nothing when it may.
std::optional<std::string> WhyRefused(std::string_view file, std::string_view include, const Exists& exists) {
  if (include.starts_with('/')) return "an absolute path";
  if (HasParentSegment(include)) return "'..' in the path";
  if (include.ends_with(".cpp")) return "an include of a .cpp file";
  if (!exists(include)) return "no such file under the repository root";
  const Layer* from = LayerOf(file);
  if (!from) return "the including file is in no layer";
  if (from->exempt || IsUnder(include, from->folder)) return std::nullopt;
  for (std::string_view allowed : from->mayInclude) {
    if (IsUnder(include, allowed)) return std::nullopt;
  }
  const Layer* to = LayerOf(include);
  return std::string(from->folder) + " may not include " + (to ? std::string(to->folder) : "a folder in no layer");
}

// Why a .cpp's first include (spelled with its quotes or brackets, none when it has no
// include) breaks the own-header-first rule, or nothing. Including its own header first
// is what proves the header compiles on its own.
std::optional<std::string> WhyNotOwnHeaderFirst(std::string_view cpp, std::optional<std::string_view> firstInclude,
                                                const Exists& exists) {
  if (!cpp.ends_with(".cpp")) return std::nullopt;
  const std::string own = std::string(cpp.substr(0, cpp.size() - 4)) + ".h";
  if (!exists(own)) return std::nullopt;
  const std::string spelled = "\"" + own + "\"";
  if (!firstInclude) return "never includes its own header " + spelled;
  if (*firstInclude != spelled) return "includes " + std::string(*firstInclude) + " before its own header " + spelled;
  return std::nullopt;
}

struct Include {
  int line;
  std::string spelled;  // with its quotes or brackets
  std::string path;
  bool quoted;
};

std::vector<Include> ReadIncludes(const fs::path& file) {
  static const std::regex directive(R"(^\s*#\s*include\s*(["<])([^">]*)[">])");
  std::vector<Include> includes;
  std::ifstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch m;
    if (!std::regex_search(text, m, directive)) continue;
    const bool quoted = m[1] == "\"";
    std::string spelled = m[1].str() + m[2].str();
    spelled += quoted ? '"' : '>';
    includes.push_back({line, spelled, m[2].str(), quoted});
  }
  return includes;
}

bool IsSource(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; }

// Build trees are skipped: the usual build*/ folders and any folder CMake configured.
bool IsSkipped(const fs::directory_entry& dir) {
  const std::string name = dir.path().filename().string();
  return name.starts_with('.') || name.starts_with("build") || fs::exists(dir.path() / "CMakeCache.txt");
}

struct Scan {
  std::vector<std::string> arrows;          // "file:line: #include "x": why"
  std::vector<std::string> ownHeaderOrder;  // "file: why"
  std::map<std::string_view, int> quotedIncludesPerLayer;
};

Scan ScanTree(const fs::path& root) {
  const Exists exists = [&root](std::string_view path) { return fs::is_regular_file(root / fs::path(path)); };
  std::vector<std::string> files;
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    if (!top.is_directory() || IsSkipped(top)) continue;
    for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && IsSkipped(*it)) {
        it.disable_recursion_pending();
      } else if (it->is_regular_file() && IsSource(it->path())) {
        files.push_back(it->path().lexically_relative(root).generic_string());
      }
    }
  }
  std::sort(files.begin(), files.end());

  Scan scan;
  std::set<std::string> foldersInNoLayer;
  for (const std::string& file : files) {
    const Layer* layer = LayerOf(file);
    if (!layer) {
      const std::string top = file.substr(0, file.find('/'));
      if (foldersInNoLayer.insert(top).second) scan.arrows.push_back(top + "/: a folder of sources in no layer");
      continue;
    }
    const std::vector<Include> includes = ReadIncludes(root / file);
    for (const Include& include : includes) {
      if (!include.quoted) continue;
      ++scan.quotedIncludesPerLayer[layer->folder];
      if (auto why = WhyRefused(file, include.path, exists)) {
        scan.arrows.push_back(file + ":" + std::to_string(include.line) + ": #include " + include.spelled + ": " +
                              *why);
      }
    }
    std::optional<std::string_view> first;
    if (!includes.empty()) first = includes.front().spelled;
    if (auto why = WhyNotOwnHeaderFirst(file, first, exists)) scan.ownHeaderOrder.push_back(file + ": " + *why);
  }
  return scan;
}

std::string Listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out;
}

class SourceTree : public ::testing::Test {
 protected:
  static const Scan& TheScan() {
    static const Scan scan = [] {
      const char* source = std::getenv("DUSTUP_SOURCE_DIR");
      return source ? ScanTree(source) : Scan{};
    }();
    return scan;
  }

  void SetUp() override {
    const char* source = std::getenv("DUSTUP_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "DUSTUP_SOURCE_DIR names the repository root";
    // A scan that missed a folder, or read no include of it, would pass on nothing.
    for (const Layer& layer : Layers()) {
      auto found = TheScan().quotedIncludesPerLayer.find(layer.folder);
      ASSERT_TRUE(found != TheScan().quotedIncludesPerLayer.end())
          << "no #include \"...\" read under " << layer.folder << "/ of " << source;
    }
  }
};

TEST_F(SourceTree, IncludesPointOnlyDownTheLayers) {
  EXPECT_TRUE(TheScan().arrows.empty()) << TheScan().arrows.size() << " includes cross the layers the wrong way:"
                                        << Listed(TheScan().arrows);
}

TEST_F(SourceTree, EachCppIncludesItsOwnHeaderFirst) {
  EXPECT_TRUE(TheScan().ownHeaderOrder.empty())
      << TheScan().ownHeaderOrder.size() << " .cpp files do not start with their own header:"
      << Listed(TheScan().ownHeaderOrder);
}

// The checker on a made-up tree, so a forbidden arrow is shown to be caught and an allowed
// one to pass.
const std::set<std::string, std::less<>> kMadeUpTree = {
    "protocol/relay/messages.h",  "services/backend/backend_core.h", "platform/engine/world.h",
    "wiring/phone_clients.h",     "duel/network_game_manager.h",     "shop/shop_data.h",
    "scenes/scenes.h",            "bot/duel_bot.h",                  "app/dustup/online_duel.h",
    "tests/support/duel_world.h", "bench/backend.h",                 "content/title/news.h",
};

bool InMadeUpTree(std::string_view path) { return kMadeUpTree.contains(path); }

TEST(IncludeChecker, RefusesWhatCrossesTheLayers) {
  struct Case {
    std::string_view file;
    std::string_view include;
    std::string_view refusedBecause;  // empty: allowed
  };
  const Case cases[] = {
      {"duel/shooting_manager.cpp", "services/backend/backend_core.h", "duel may not include services"},
      {"duel/shooting_manager.cpp", "wiring/phone_clients.h", "duel may not include wiring"},
      {"duel/shooting_manager.cpp", "scenes/scenes.h", "duel may not include scenes"},
      {"services/relay/lobby.cpp", "platform/engine/world.h", "services may not include platform"},
      {"platform/engine/world.cpp", "services/backend/backend_core.h", "platform may not include services"},
      {"platform/engine/world.cpp", "duel/network_game_manager.h", "platform may not include duel"},
      {"protocol/relay/messages.cpp", "platform/engine/world.h", "protocol may not include platform"},
      {"wiring/phone_clients.cpp", "duel/network_game_manager.h", "wiring may not include duel"},
      {"scenes/game_scene.cpp", "bot/duel_bot.h", "scenes may not include bot"},
      {"app/dustup-server/server_runner.cpp", "duel/network_game_manager.h",
       "app/dustup-server may not include duel"},
      {"app/dustup-admin/admin_commands.cpp", "platform/engine/world.h", "app/dustup-admin may not include platform"},
      {"app/dustup-server/main.cpp", "app/dustup/online_duel.h", "app/dustup-server may not include app"},
      {"app/dustup/main.cpp", "tests/support/duel_world.h", "app may not include tests"},
      {"app/dustup/main.cpp", "bench/backend.h", "app may not include bench"},
      {"shop/shop_data.cpp", "content/title/news.h", "shop may not include a folder in no layer"},
      {"tests/duel/shooting_test.cpp", "../duel/network_game_manager.h", "'..' in the path"},
      {"duel/shooting_manager.cpp", "duel/../shop/shop_data.h", "'..' in the path"},
      {"tests/duel/shooting_test.cpp", "/usr/include/gtest/gtest.h", "an absolute path"},
      {"tests/app/online_duel_test.cpp", "app/dustup/online_duel.cpp", "an include of a .cpp file"},
      {"duel/shooting_manager.cpp", "duel/missing.h", "no such file under the repository root"},
      {"tools/converter.cpp", "duel/network_game_manager.h", "the including file is in no layer"},
      {"protocol/relay/messages.cpp", "protocol/relay/messages.h", ""},
      {"services/relay/lobby.cpp", "protocol/relay/messages.h", ""},
      {"platform/engine/world.cpp", "protocol/relay/messages.h", ""},
      {"wiring/phone_clients.cpp", "services/backend/backend_core.h", ""},
      {"wiring/phone_clients.cpp", "platform/engine/world.h", ""},
      {"duel/shooting_manager.cpp", "shop/shop_data.h", ""},
      {"duel/shooting_manager.cpp", "platform/engine/world.h", ""},
      {"scenes/game_scene.cpp", "duel/network_game_manager.h", ""},
      {"bot/duel_bot.cpp", "scenes/scenes.h", ""},
      {"app/dustup/main.cpp", "bot/duel_bot.h", ""},
      {"app/dustup/main.cpp", "wiring/phone_clients.h", ""},
      {"app/dustup-server/server_runner.cpp", "services/backend/backend_core.h", ""},
      {"app/dustup-admin/admin_commands.cpp", "protocol/relay/messages.h", ""},
      {"tests/duel/shooting_test.cpp", "wiring/phone_clients.h", ""},
      {"bench/backend_core.cpp", "app/dustup/online_duel.h", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " -> " + std::string(c.include));
    const std::optional<std::string> why = WhyRefused(c.file, c.include, InMadeUpTree);
    if (c.refusedBecause.empty()) {
      EXPECT_EQ(why, std::nullopt);
    } else {
      EXPECT_EQ(why.value_or("allowed"), c.refusedBecause);
    }
  }
}

TEST(IncludeChecker, WantsTheOwnHeaderFirst) {
  struct Case {
    std::string_view cpp;
    std::optional<std::string_view> firstInclude;
    std::string_view refusedBecause;  // empty: accepted
  };
  const Case cases[] = {
      {"app/dustup/online_duel.cpp", "\"app/dustup/online_duel.h\"", ""},
      {"app/dustup/online_duel.cpp", "<string>",
       "includes <string> before its own header \"app/dustup/online_duel.h\""},
      {"app/dustup/online_duel.cpp", "\"platform/engine/world.h\"",
       "includes \"platform/engine/world.h\" before its own header \"app/dustup/online_duel.h\""},
      {"app/dustup/online_duel.cpp", std::nullopt, "never includes its own header \"app/dustup/online_duel.h\""},
      // No header of its own: any order will do.
      {"app/dustup/main.cpp", "<cstdlib>", ""},
      {"tests/duel/shooting_test.cpp", "<gtest/gtest.h>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpp);
    const std::optional<std::string> why = WhyNotOwnHeaderFirst(c.cpp, c.firstInclude, InMadeUpTree);
    if (c.refusedBecause.empty()) {
      EXPECT_EQ(why, std::nullopt);
    } else {
      EXPECT_EQ(why.value_or("accepted"), c.refusedBecause);
    }
  }
}

}  // namespace
}  // namespace dustup::architecture
