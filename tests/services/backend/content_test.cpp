/*
 * Checks the title content, first as it ships with the game and then as it is applied again over a
 * store that already has players. The first fixture opens a core on the default content folder,
 * logs a device in and copies the catalogs into a map, where the tests look items up by catalog
 * and id to see that prices, title values and computer opponents agree. The reload tests start
 * from the small title, edit its JSON, parse it and apply the result to the running core. Content
 * that fails to parse is refused before anything is applied.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

using nlohmann::json;

// SetUp loads just these catalogs, so a catalog missing here looks empty to the tests.
const char* const kCatalogs[] = {"guns",   "characters", "Hats",  "Heads",
                                 "Shirts", "Pants",      "Boots", "SideItems"};
// Each of these is in kCatalogs too, which the clothing test relies on to find its parts loaded.
const char* const kClothing[] = {"Hats", "Heads", "Shirts", "Pants", "Boots"};

// The title that ships with the game, seeded into a fresh in-memory store the way the
// server seeds its file.
class ShippedContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BackendOptions options;
    options.content_dir = BackendOptions::DefaultContentDirectory();
    options.log = [this](const std::string& line) { log_.push_back(line); };
    auto core = BackendCore::Open(options);
    ASSERT_TRUE(core.ok());
    core_ = std::move(core).value();
    // The catalog and title calls take a session ticket, so a device logs in before anything is
    // read.
    auto login = core_->LoginWithDevice({"device-content", true});
    ASSERT_TRUE(login.ok());
    ticket_ = login->session_ticket;
    for (const char* version : kCatalogs) {
      auto items = core_->GetCatalogItems(ticket_, version);
      ASSERT_TRUE(items.ok());
      catalogs_[version] = items.value();
    }
  }

  // The pointer leads into catalogs_ and is good while that catalog's vector is left alone. An
  // unknown catalog gives null just as an unknown id does, since operator[] adds an empty vector
  // for it.
  const CatalogItem* Find(const std::string& version, const std::string& id) {
    for (const CatalogItem& item : catalogs_[version]) {
      if (item.item_id == id) return &item;
    }
    return nullptr;
  }

  static json Custom(const CatalogItem& item) {
    // With exceptions turned off, text that is not JSON gives a discarded value, for which
    // is_object() is false.
    return json::parse(item.custom_data, nullptr, false);
  }

  std::map<std::string, std::string> TitleData() {
    // An empty list of keys asks for the whole title data; the count of 31 below depends on that.
    auto values = core_->GetTitleData(ticket_, {});
    EXPECT_TRUE(values.ok());
    return values.ok() ? values.value() : std::map<std::string, std::string>{};
  }

  std::unique_ptr<BackendCore> core_;
  std::string ticket_;
  std::map<std::string, std::vector<CatalogItem>> catalogs_;
  std::vector<std::string> log_;
};

TEST_F(ShippedContentTest, EveryCatalogHasItemsWithKnownPrices) {
  for (const char* version : kCatalogs) {
    EXPECT_FALSE(catalogs_[version].empty()) << version;
    for (const CatalogItem& item : catalogs_[version]) {
      // A free item still has to list a price, of 0, instead of leaving its prices out.
      EXPECT_FALSE(item.prices.empty()) << item.item_id;
      for (const auto& [currency, price] : item.prices) {
        EXPECT_TRUE(currency == "CH" || currency == "GD") << item.item_id;
      }
    }
  }
}

TEST_F(ShippedContentTest, TheDefaultItemsExistAndAreFree) {
  const std::pair<const char*, const char*> defaults[] = {
      {"guns", "gun_rsilver"},        {"characters", "character_mustachebrown"},
      {"Hats", "Male_Hat_None"},      {"Heads", "Male_Head_Normal"},
      {"Shirts", "Male_Shirt_Black"}, {"Pants", "Male_Pants_Green"},
      {"Boots", "Male_Boots_Navy"},   {"SideItems", "spin_availability"},
  };
  for (const auto& [version, id] : defaults) {
    const CatalogItem* item = Find(version, id);
    ASSERT_NE(item, nullptr) << id;
    // at() throws for an item with no CH price, which fails the test just as a price above 0 does.
    EXPECT_EQ(item->prices.at("CH"), 0u) << id;
  }
  // The last pair in the loop has already shown that this item exists, so the pointer is used
  // without another check.
  const CatalogItem* lock = Find("SideItems", "spin_availability");
  ASSERT_TRUE(lock->lifetime_seconds.has_value());
  EXPECT_GT(*lock->lifetime_seconds, 0);
}

TEST_F(ShippedContentTest, GunsDifferInDamageAndSomeCostSilverOrGold) {
  // A set counts each damage once: guns of 200, 250 and 250 would give two values and fall short
  // of the three required.
  std::set<int> damages;
  bool silver = false, gold = false;
  for (const CatalogItem& gun : catalogs_["guns"]) {
    // Not const on purpose of the look-up below: operator[] on a mutable object adds a null for a
    // missing key, which then fails the type check, while on a const object a missing key is
    // undefined behaviour.
    json custom = Custom(gun);
    ASSERT_TRUE(custom.is_object()) << gun.item_id;
    ASSERT_TRUE(custom["Damage"].is_number_integer()) << gun.item_id;
    damages.insert(custom["Damage"].get<int>());
    // A CH price has to be above 0 to count, because free guns carry a CH price of 0. count() goes
    // first so that at() is not reached without a CH price.
    silver |= gun.prices.count("CH") && gun.prices.at("CH") > 0;
    gold |= gun.prices.count("GD") > 0;
  }
  EXPECT_GE(damages.size(), 3u);
  EXPECT_TRUE(silver);
  EXPECT_TRUE(gold);
}

TEST_F(ShippedContentTest, EveryClothingSlotDressesBothBodies) {
  for (const char* slot : kClothing) {
    std::map<std::string, int> free_parts, priced_parts;
    for (const CatalogItem& part : catalogs_[slot]) {
      json custom = Custom(part);
      ASSERT_TRUE(custom.is_object()) << part.item_id;
      ASSERT_TRUE(custom["Health"].is_number_integer()) << part.item_id;
      ASSERT_TRUE(custom["Gender"].is_string()) << part.item_id;
      std::string gender = custom["Gender"];
      ASSERT_TRUE(gender == "Male" || gender == "Female") << part.item_id;
      // The ids name the body, so the showroom can find the model.
      EXPECT_EQ(part.item_id.rfind(gender + "_", 0), 0u) << part.item_id;
      // Only a CH price of exactly 0 makes a part free; one sold for gold alone counts as priced.
      bool is_free = part.prices.count("CH") && part.prices.at("CH") == 0;
      ++(is_free ? free_parts : priced_parts)[gender];
    }
    for (const char* gender : {"Male", "Female"}) {
      // operator[] gives 0 for a body that was never counted, so a missing one fails here instead
      // of being passed over.
      EXPECT_GE(free_parts[gender], 1) << slot << " " << gender;
      EXPECT_GE(priced_parts[gender], 1) << slot << " " << gender;
    }
  }
}

TEST_F(ShippedContentTest, AllThirtyOneTitleValuesReadInTheirFormats) {
  std::map<std::string, std::string> values = TitleData();
  const char* const integers[] = {
      "profees",      "proreward",    "rockeyfees",     "rockeyreward",   "LeaderboardMaxRecords",
      "rockeyrounds", "prorounds",    "friendlyrounds", "friendlyreward", "newbiefees",
      "newbiereward", "newbierounds", "spinlimit"};
  const char* const currencies[] = {
      "profeescurrency",        "prorewardcurrency",  "rockeyfeescurrency",  "rockeyrewardcurrency",
      "friendlyrewardcurrency", "newbiefeescurrency", "newbierewardcurrency"};
  const char* const switches[] = {"VersionLock", "procursor", "globalchat"};
  const std::pair<const char*, const char*> arrays[] = {
      {"AIIDs-Normal", "IDs"},         {"AIIDs-Hard", "IDs"},
      {"AIIDsTraining", "IDs"},        {"spinnerrewards", "Rewards"},
      {"roomfeespresets", "presets"},  {"roomrewardpresets", "presets"},
      {"roomroundspresets", "presets"}};
  // 13 whole numbers, 7 currencies, 3 switches, 7 arrays and LiveVersion make 31. A value added to
  // the title fails here until the count is raised.
  EXPECT_EQ(values.size(), 31u);
  for (const char* key : integers) {
    // Checked first, because operator[] would add an empty string for a missing key and stoi would
    // throw on it.
    ASSERT_TRUE(values.count(key)) << key;
    std::size_t used = 0;
    EXPECT_GE(std::stoi(values[key], &used), 0) << key;
    // stoi stops at the first character that is no digit: "10x" reads as 10 with used at 2, while
    // the size is 3.
    EXPECT_EQ(used, values[key].size()) << key;
  }
  for (const char* key : currencies) {
    // Lower case here, unlike the catalogs' CH and GD. A missing key reads as empty text and
    // matches neither.
    EXPECT_TRUE(values[key] == "ch" || values[key] == "gd") << key;
  }
  for (const char* key : switches) {
    EXPECT_TRUE(values[key] == "true" || values[key] == "false") << key;
  }
  for (const auto& [key, field] : arrays) {
    // Title values are handed out as text, so an object such as {"presets": [10, 50]} has to be
    // parsed again here.
    json value = json::parse(values[key], nullptr, false);
    ASSERT_TRUE(value.is_object()) << key;
    ASSERT_TRUE(value[field].is_array()) << key;
    EXPECT_FALSE(value[field].empty()) << key;
  }
  EXPECT_TRUE(values.count("LiveVersion"));
}

TEST_F(ShippedContentTest, ComputerOpponentsAreDressedFromTheCatalog) {
  std::map<std::string, std::string> values = TitleData();
  for (const char* list : {"AIIDs-Normal", "AIIDs-Hard"}) {
    json ids = json::parse(values[list])["IDs"];
    ASSERT_GE(ids.size(), 3u) << list;
    for (const json& id : ids) {
      CombinedInfoRequest request;
      request.player_id = id.get<std::string>();
      // The profile, statistics and player data are optional in the answer and are dereferenced
      // below, so all three have to be asked for.
      request.profile = request.statistics = request.player_data = true;
      auto info = core_->GetCombinedInfo(ticket_, request);
      ASSERT_TRUE(info.ok()) << request.player_id;
      EXPECT_FALSE(info->profile->display_name.empty());
      const DataMap& data = *info->player_data;
      // A missing key reads as empty text, so a look-up in the catalog finds nothing and the
      // failure names the opponent.
      auto text = [&](const char* key) { return data.count(key) ? data.at(key).value : ""; };

      const std::string gender = text("Gender");
      EXPECT_TRUE(gender == "Male" || gender == "Female") << request.player_id;
      // Has to stop the loop on failure, because the gun is dereferenced for its damage just
      // below.
      ASSERT_NE(Find("guns", text("CGID")), nullptr) << request.player_id;
      EXPECT_NE(Find("characters", text("CCID")), nullptr) << request.player_id;
      // The opponent's data repeats the damage of its gun, so a change to the gun in the catalog
      // has to be made in both places.
      EXPECT_EQ(std::stoi(text("Damage")),
                Custom(*Find("guns", text("CGID")))["Damage"].get<int>());
      int health = 0;
      const std::pair<const char*, const char*> slots[] = {{"CHID", "Hats"},
                                                           {"CHDID", "Heads"},
                                                           {"CSID", "Shirts"},
                                                           {"CPID", "Pants"},
                                                           {"CBID", "Boots"}};
      for (const auto& [key, slot] : slots) {
        const CatalogItem* part = Find(slot, text(key));
        ASSERT_NE(part, nullptr) << request.player_id << " " << key;
        // Each part has to fit the opponent's own body, heads included.
        EXPECT_EQ(Custom(*part)["Gender"], gender) << request.player_id << " " << key;
        // Heads add nothing to the total. Parts with 10 for the hat, 20 for the shirt, 30 for the
        // pants and 40 for the boots make 100, whatever the head lists.
        if (std::string(slot) != "Heads") health += Custom(*part)["Health"].get<int>();
      }
      EXPECT_EQ(std::stoi(text("Health")), health) << request.player_id;
      const double accuracy = std::stod(text("accuracyprop"));
      EXPECT_GT(accuracy, 0.0);
      EXPECT_LE(accuracy, 1.0);
      EXPECT_LT(std::stod(text("minkill")), std::stod(text("maxkill")));
      EXPECT_GT(std::stod(text("decratio")), 0.0);
      std::set<std::string> stats;
      for (const StatisticValue& value : *info->statistics) stats.insert(value.name);
      for (const char* name : {"Kills", "Deaths", "FastestKill"}) {
        EXPECT_TRUE(stats.count(name)) << request.player_id << " " << name;
      }
    }
  }
}

TEST_F(ShippedContentTest, ThereIsNews) {
  // The limit of one makes the expected size exact, however much news the title holds.
  auto news = core_->GetTitleNews(ticket_, 1);
  ASSERT_TRUE(news.ok());
  ASSERT_EQ(news->size(), 1u);
  EXPECT_FALSE(news->front().title.empty());
  EXPECT_FALSE(news->front().body.empty());
}

using ContentReloadTest = BackendFixture;

TEST_F(ContentReloadTest, ReloadingRefreshesTheTitleAndLeavesPlayersAlone) {
  std::string player;
  std::string ticket = NewPlayer("device-a", &player);
  // Leaves the player with 1000 - 600 = 400 silver, the balance checked after the reload.
  ASSERT_TRUE(core_->PurchaseItem(ticket, {"guns", "gun_silver", 600, "CH"}).ok());
  ASSERT_TRUE(
      core_->UpdatePlayerData(ticket, {{{"CGID", "gun_silver"}}, {}, DataPermission::Public}).ok());
  ASSERT_TRUE(core_->UpdateStatistics(ticket, {{"Kills", 3}}).ok());

  json title = SmallTitle();
  title["title_data"]["spinlimit"] = "5";
  // Item 1 of the first catalog is gun_silver, the gun the player has already bought for 600.
  title["catalogs"][0]["Items"][1]["VirtualCurrencyPrices"]["CH"] = 700;
  title["computer_opponents"][0]["Data"]["CGID"] = "gun_gold";
  auto content = TitleContentReader::Parse(title);
  ASSERT_TRUE(content.ok());
  ASSERT_TRUE(core_->ApplyContent(content.value()).ok());

  EXPECT_EQ(core_->GetTitleData(ticket, {"spinlimit"})->at("spinlimit"), "5");
  EXPECT_EQ(core_->GetCatalogItems(ticket, "guns")->at(1).prices.at("CH"), 700u);
  EXPECT_EQ(core_->GetPlayerData(ticket, {"AITEST0000000001", {"CGID"}})->at("CGID").value,
            "gun_gold");
  auto inventory = core_->GetInventory(ticket);
  // Still 400: the new price of 700 is not charged for a gun already owned, and the initial
  // deposit is not paid out again.
  EXPECT_EQ(inventory->balances.at("CH"), 400);
  EXPECT_EQ(inventory->items.size(), 1u);
  // The player's own CGID stays, although the same key has changed for the computer opponent.
  EXPECT_EQ(core_->GetPlayerData(ticket, {})->at("CGID").value, "gun_silver");
  EXPECT_EQ(core_->GetStatistics(ticket, {"Kills"})->at(0).value, 3);
}

TEST_F(ContentReloadTest, AContentAccountNeverTakesOverAPlayer) {
  std::string player;
  std::string ticket = NewPlayer("device-a", &player);
  ASSERT_TRUE(core_->UpdateDisplayName(ticket, "RealPlayer").ok());
  ASSERT_TRUE(
      core_->UpdatePlayerData(ticket, {{{"CGID", "gun_free"}}, {}, DataPermission::Public}).ok());

  json title = SmallTitle();
  // A content account that claims the id of a real player. The line after it gives the existing
  // opponent a display name the player already holds.
  title["computer_opponents"].push_back(
      {{"PlayFabId", player}, {"DisplayName", "Impostor"}, {"Data", {{"CGID", "gun_gold"}}}});
  title["computer_opponents"][0]["DisplayName"] = "RealPlayer";
  auto content = TitleContentReader::Parse(title);
  ASSERT_TRUE(content.ok());
  ASSERT_TRUE(core_->ApplyContent(content.value()).ok());

  EXPECT_EQ(core_->GetAccountInfo(ticket, {})->display_name, "RealPlayer");
  EXPECT_EQ(core_->GetPlayerData(ticket, {})->at("CGID").value, "gun_free");
  // The opponent does not keep "Test Bot" either: with the new name taken, its display name ends
  // up empty.
  EXPECT_EQ(core_->GetAccountInfo(ticket, {"AITEST0000000001", ""})->display_name, "");
  int skipped = 0;
  for (const std::string& line : LogLines()) {
    // Both the player's id and the word have to be in one line, so other messages about the player
    // or other skips are not counted.
    if (line.find(player) != std::string::npos && line.find("skipped") != std::string::npos)
      ++skipped;
  }
  EXPECT_EQ(skipped, 1);
}

TEST_F(ContentReloadTest, BrokenContentIsRefusedWhole) {
  // Each case pairs a label for the failure message with an edit that breaks an otherwise good
  // title in one place.
  struct Case {
    const char* what;
    std::function<void(json&)> spoil;
  };
  // The time limits follow from 64-bit nanoseconds: 2^63 of them are about 292 years, which
  // counted from 1970 ends in 2262. The long lifetime is the largest signed 64-bit number, far
  // past that even as seconds.
  const Case cases[] = {
      {"unknown currency",
       [](json& t) {
         t["catalogs"][0]["Items"][0]["VirtualCurrencyPrices"] = {{"XX", 1}};
       }},
      {"negative price",
       [](json& t) { t["catalogs"][0]["Items"][0]["VirtualCurrencyPrices"]["CH"] = -5; }},
      {"duplicate item",
       [](json& t) { t["catalogs"][0]["Items"].push_back(t["catalogs"][0]["Items"][0]); }},
      {"item not an object", [](json& t) { t["catalogs"][0]["Items"].push_back(3); }},
      {"bad lifetime", [](json& t) { t["catalogs"][1]["Items"][0]["LifetimeSeconds"] = 0; }},
      {"null title value", [](json& t) { t["title_data"]["spinlimit"] = nullptr; }},
      {"bad news time", [](json& t) { t["news"][0]["Timestamp"] = "yesterday"; }},
      // Found by fuzzing: years the store's nanosecond clock cannot hold.
      {"news after 2262", [](json& t) { t["news"][0]["Timestamp"] = "9138-06-01T12:00:00Z"; }},
      {"news before 1970", [](json& t) { t["news"][0]["Timestamp"] = "1012-06-01T12:00:00Z"; }},
      {"lifetime past the clock",
       [](json& t) { t["catalogs"][1]["Items"][0]["LifetimeSeconds"] = 9223372036854775807LL; }},
      {"bad statistic",
       [](json& t) { t["computer_opponents"][0]["Statistics"]["Kills"] = "many"; }},
      {"no currencies", [](json& t) { t.erase("currencies"); }},
  };
  for (const Case& c : cases) {
    // A fresh title for each case, so a refusal can only come from that case's own edit.
    json title = SmallTitle();
    c.spoil(title);
    auto content = TitleContentReader::Parse(title);
    // Stops at once if the content was accepted, since there would be no error to read on the next
    // line.
    ASSERT_FALSE(content.ok()) << c.what;
    EXPECT_EQ(content.error().code, ErrorCode::InvalidArgument) << c.what;
  }
}

TEST_F(ContentReloadTest, AnUnreadableFolderLeavesTheStoreAsItWas) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "title" / "catalogs");
  // This file is valid JSON and lists CH alone, while the catalog beside it is broken, so the
  // folder is only partly readable.
  std::ofstream(dir.path() / "title" / "currencies.json") << R"([{"Code": "CH"}])";
  std::ofstream(dir.path() / "title" / "catalogs" / "guns.json") << "{ not json";
  auto reloaded = core_->ReloadContent(dir.path());
  ASSERT_FALSE(reloaded.ok());
  EXPECT_EQ(reloaded.error().code, ErrorCode::InvalidArgument);
  // The player is created after the failed reload, so the deposit checked below comes from the
  // currencies the store holds now.
  std::string ticket = NewPlayer("device-a");
  EXPECT_EQ(core_->GetCatalogItems(ticket, "guns")->size(), 3u);
  // The folder's currencies have no GD, so the 5 shows that the readable file was not taken in
  // without the broken one.
  EXPECT_EQ(Balance(ticket, "GD"), 5);
}

}  // namespace
}  // namespace dustup::services::backend::testing
