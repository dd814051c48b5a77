/*
 * Turns the designer's JSON into one checked TitleContent, or into the first error found.
 * ReadDirectory gathers the files of the title folder into a single document and hands it to
 * Parse, so both ways in go through the same checks. Parse runs one parser per section and copies
 * each result into the content, currencies first because catalog prices are checked against their
 * codes. The helpers at the top read single JSON values and signal a misfit with an empty result,
 * which the parsers turn into an error naming the place. Nothing here touches the store.
 */
#include "services/backend/title_content.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <set>

#include "services/backend/limits.h"

namespace dustup::services::backend {
namespace {

using nlohmann::json;

// The text reads as place, colon, problem, so a designer can find the entry: "currency GO:
// InitialDeposit must be 0 to 2147483647".
Error Bad(const std::string& where, const std::string& what) {
  return MakeError(ErrorCode::InvalidArgument, where + ": " + what);
}

// Title values and player data are text; designers may write numbers, switches and JSON
// objects as they are, and they are stored in the text form the game reads.
std::optional<std::string> AsText(const json& value) {
  // Strings are taken as they are, before the dump below, which would wrap them in quotes and
  // escape their contents.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  // The number 5 becomes the text 5, and an object or array becomes compact JSON on one line.
  if (value.is_number() || value.is_object() || value.is_array()) return value.dump();
  // Null has no text form; ParseTitleData and ParseAccount both turn this into an error that names
  // the key.
  return std::nullopt;
}

// Takes whole numbers that fit in 64 signed bits. Text and fractions give nothing, and so does
// 5.0, which the JSON library holds as floating point.
std::optional<std::int64_t> AsInteger(const json& value) {
  // The unsigned case has to come first: the library also calls an unsigned value an integer, and
  // reading it straight as signed would turn 18446744073709551615 into -1.
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// A missing member and one that is not a string both come back as empty text, so a caller that
// needs the value must test the result, as ParseItem does for ItemId.
std::string Field(const json& object, const char* name) {
  auto it = object.find(name);
  return (it != object.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// "2025-06-01T12:00:00Z"
std::optional<TimePoint> ParseUtc(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char zone = 0;
  // Seven conversions must succeed, six numbers and the zone letter. The example above yields
  // 2025, 6, 1, 12, 0, 0 and Z; a text without the Z stops at six and is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &zone) !=
          7 ||
      zone != 'Z') {
    return std::nullopt;
  }
  std::chrono::year_month_day date{std::chrono::year(y),
                                   std::chrono::month(static_cast<unsigned>(mo)),
                                   std::chrono::day(static_cast<unsigned>(d))};
  // The store's clock counts nanoseconds in 64 bits: it reaches from 1677 to 2262 only.
  if (y < 1970 || y > 2200) return std::nullopt;
  // date.ok() knows month lengths and leap years, so 30 February is refused. Second 60 is let
  // through for leap seconds and rolls over in the sum below: 23:59:60 becomes 00:00:00 of the
  // next day.
  if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::hours(h) + std::chrono::minutes(mi) +
         std::chrono::seconds(s);
}

// The list must be present and hold at least one currency; a document without it arrives here as
// null and fails the first test.
Result<std::vector<CurrencyDefinition>> ParseCurrencies(const json& list) {
  if (!list.is_array() || list.empty()) return Bad("currencies", "a non-empty array is needed");
  std::vector<CurrencyDefinition> currencies;
  for (const json& entry : list) {
    if (!entry.is_object()) return Bad("currencies", "each currency is an object");
    CurrencyDefinition currency{Field(entry, "Code"), Field(entry, "DisplayName"), 0};
    // A missing deposit counts as 0, but one that is present and not a whole number gives nothing
    // and is refused below, so 2.5 or a quoted "100" is not mistaken for zero.
    std::optional<std::int64_t> deposit =
        entry.contains("InitialDeposit") ? AsInteger(entry["InitialDeposit"]) : 0;
    if (currency.code.size() != 2) return Bad("currencies", "a code has two letters");
    if (!deposit || *deposit < 0 || *deposit > std::numeric_limits<std::int32_t>::max()) {
      return Bad("currency " + currency.code, "InitialDeposit must be 0 to 2147483647");
    }
    currency.initial_deposit = static_cast<std::int32_t>(*deposit);
    currencies.push_back(currency);
  }
  return currencies;
}

// Maps currency code to price. `currencies` holds the codes defined in the same document, and
// `where` names the item in errors.
Result<std::map<std::string, std::uint32_t>> ParsePrices(const json& prices,
                                                         const std::set<std::string>& currencies,
                                                         const std::string& where) {
  std::map<std::string, std::uint32_t> result;
  // Null also stands for an absent member, since ParseItem passes null when the item has no
  // prices. Such an item gets an empty price map and is not an error.
  if (prices.is_null()) return result;
  if (!prices.is_object()) return Bad(where, "VirtualCurrencyPrices must be an object");
  for (const auto& [code, value] : prices.items()) {
    std::optional<std::int64_t> price = AsInteger(value);
    if (!currencies.count(code)) return Bad(where, "unknown currency " + code);
    // Compared in 64 bits before the cast: 4294967296 is refused here, where the cast alone would
    // make it a price of 0.
    if (!price || *price < 0 || *price > std::numeric_limits<std::uint32_t>::max()) {
      return Bad(where, "a price is a whole number from 0 to 4294967295");
    }
    result[code] = static_cast<std::uint32_t>(*price);
  }
  return result;
}

// Builds one item of the catalog `version`. The item id is read and checked first, because the
// later errors use it to say which item is at fault.
Result<CatalogItem> ParseItem(const json& entry, const std::string& version,
                              const std::set<std::string>& currencies) {
  if (!entry.is_object()) return Bad("catalog " + version, "each item is an object");
  CatalogItem item;
  item.catalog_version = version;
  item.item_id = Field(entry, "ItemId");
  std::string where = "catalog " + version + " item " + item.item_id;
  if (!TextRules::IsValidName(item.item_id, Limits::kMaxIdBytes)) return Bad(where, "bad ItemId");
  item.display_name = Field(entry, "DisplayName");
  // An item that leaves out ItemClass gets the catalog's version as its class; one that writes an
  // empty class keeps it empty.
  item.item_class = entry.contains("ItemClass") ? Field(entry, "ItemClass") : version;
  auto prices = ParsePrices(entry.value("VirtualCurrencyPrices", json()), currencies, where);
  if (!prices) return prices.error();
  item.prices = prices.value();
  if (entry.contains("CustomData")) {
    const json& custom = entry["CustomData"];
    // Text is kept unquoted and other JSON is stored in its compact form. Unlike AsText this
    // accepts null, which is stored as the word null.
    item.custom_data = custom.is_string() ? custom.get<std::string>() : custom.dump();
  }
  if (entry.contains("LifetimeSeconds")) {
    std::optional<std::int64_t> lifetime = AsInteger(entry["LifetimeSeconds"]);
    // Bounded, so the expiry at purchase (now + lifetime) stays on the store's clock.
    if (!lifetime || *lifetime <= 0 || *lifetime > Limits::kMaxLifetimeSeconds) {
      return Bad(where, "LifetimeSeconds must be 1 to " + std::to_string(Limits::kMaxLifetimeSeconds));
    }
    item.lifetime_seconds = *lifetime;
  }
  return item;
}

// Flattens the catalogs into one list, in the order of the array and of the items within each
// catalog. Each item carries its catalog's version, so the grouping is not lost.
Result<std::vector<CatalogItem>> ParseCatalogs(const json& catalogs,
                                               const std::vector<CurrencyDefinition>& defined) {
  if (!catalogs.is_array()) return Bad("catalogs", "an array of catalogs is needed");
  std::set<std::string> currencies;
  for (const CurrencyDefinition& currency : defined) currencies.insert(currency.code);
  std::vector<CatalogItem> items;
  // Declared outside the loop so that it spans all catalogs: the same ItemId may appear under two
  // versions, but two files that share a version may not repeat an item between them.
  std::set<std::pair<std::string, std::string>> seen;
  for (const json& catalog : catalogs) {
    if (!catalog.is_object()) return Bad("catalogs", "each catalog is an object");
    std::string version = Field(catalog, "CatalogVersion");
    if (!TextRules::IsValidName(version, Limits::kMaxKeyBytes)) {
      return Bad("catalogs", "a catalog without CatalogVersion");
    }
    // Without Items this is null and fails the next test. A catalog has to state its list, though
    // the list may be empty.
    const json& list = catalog.contains("Items") ? catalog["Items"] : json();
    if (!list.is_array()) return Bad("catalog " + version, "Items must be an array");
    for (const json& entry : list) {
      auto item = ParseItem(entry, version, currencies);
      if (!item) return item.error();
      if (!seen.insert({version, item->item_id}).second) {
        return Bad("catalog " + version, "item " + item->item_id + " appears twice");
      }
      items.push_back(item.value());
    }
  }
  return items;
}

Result<std::map<std::string, std::string>> ParseTitleData(const json& values) {
  if (!values.is_object()) return Bad("title_data", "an object of key and value is needed");
  std::map<std::string, std::string> data;
  for (const auto& [key, value] : values.items()) {
    std::optional<std::string> text = AsText(value);
    if (!text) return Bad("title_data " + key, "the value may not be null");
    data[key] = *text;
  }
  return data;
}

Result<std::vector<NewsItem>> ParseNews(const json& list) {
  std::vector<NewsItem> news;
  if (list.is_null()) return news;
  if (!list.is_array()) return Bad("news", "an array is needed");
  for (const json& entry : list) {
    if (!entry.is_object()) return Bad("news", "each item is an object");
    NewsItem item{Field(entry, "NewsId"), Field(entry, "Title"), Field(entry, "Body"), {}};
    // Field gives empty text for a missing Timestamp, which ParseUtc refuses, so the time is
    // required. Its error is raised after the NewsId test because the message quotes the id.
    std::optional<TimePoint> published = ParseUtc(Field(entry, "Timestamp"));
    if (item.news_id.empty()) return Bad("news", "an item without NewsId");
    if (!published) return Bad("news " + item.news_id, "Timestamp must read 2025-06-01T12:00:00Z (a year from 1970 to 2200)");
    item.published_at = *published;
    news.push_back(item);
  }
  return news;
}

// Reads one opponent. Data follows the text rules of title data, while statistics must be whole
// numbers.
Result<ContentAccount> ParseAccount(const json& entry) {
  if (!entry.is_object()) return Bad("computer_opponents", "each account is an object");
  ContentAccount account{Field(entry, "PlayFabId"), Field(entry, "DisplayName"), {}, {}};
  std::string where = "computer opponent " + account.player_id;
  if (!TextRules::IsValidName(account.player_id, Limits::kMaxIdBytes)) {
    return Bad("computer_opponents", "an account without PlayFabId");
  }
  // The default applies only when the member is absent. An explicit null is kept as null and
  // refused by the object test below.
  const json data = entry.value("Data", json::object());
  const json statistics = entry.value("Statistics", json::object());
  if (!data.is_object() || !statistics.is_object()) {
    return Bad(where, "Data and Statistics are objects");
  }
  for (const auto& [key, value] : data.items()) {
    std::optional<std::string> text = AsText(value);
    if (!text) return Bad(where, "data " + key + " may not be null");
    account.data[key] = *text;
  }
  for (const auto& [name, value] : statistics.items()) {
    std::optional<std::int64_t> number = AsInteger(value);
    // Both ends of the range are allowed: 2147483647 passes and 2147483648 is refused, so the cast
    // below keeps the value.
    if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max()) {
      return Bad(where, "statistic " + name + " must be a 32-bit whole number");
    }
    account.statistics[name] = static_cast<std::int32_t>(*number);
  }
  return account;
}

Result<std::vector<ContentAccount>> ParseAccounts(const json& list) {
  std::vector<ContentAccount> accounts;
  if (list.is_null()) return accounts;
  if (!list.is_array()) return Bad("computer_opponents", "an array is needed");
  for (const json& entry : list) {
    auto account = ParseAccount(entry);
    if (!account) return account.error();
    accounts.push_back(account.value());
  }
  return accounts;
}

Result<json> ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return Bad(file.filename().string(), "cannot be read");
  // The last argument turns exceptions off; malformed text then comes back as a discarded value,
  // which the next line turns into an ordinary error.
  json document = json::parse(in, nullptr, false);
  if (document.is_discarded()) return Bad(file.filename().string(), "is not valid JSON");
  return document;
}

}  // namespace

Result<TitleContent> TitleContentReader::Parse(const json& document) {
  if (!document.is_object()) return Bad("content", "an object is needed");
  TitleContent content;
  // A missing "currencies" becomes null and is an error. Missing catalogs, title data, news or
  // opponents become empty sections instead.
  auto currencies = ParseCurrencies(document.value("currencies", json()));
  if (!currencies) return currencies.error();
  content.currencies = currencies.value();
  auto items = ParseCatalogs(document.value("catalogs", json::array()), content.currencies);
  if (!items) return items.error();
  content.catalog_items = items.value();
  auto title_data = ParseTitleData(document.value("title_data", json::object()));
  if (!title_data) return title_data.error();
  content.title_data = title_data.value();
  auto news = ParseNews(document.value("news", json()));
  if (!news) return news.error();
  content.news = news.value();
  auto accounts = ParseAccounts(document.value("computer_opponents", json()));
  if (!accounts) return accounts.error();
  content.accounts = accounts.value();
  return content;
}

// Puts the raw files together under the member names Parse expects. Only reading and JSON syntax
// are checked here; the shape of each section is left to Parse.
Result<TitleContent> TitleContentReader::ReadDirectory(const std::filesystem::path& content_dir) {
  const std::filesystem::path title = content_dir / "title";
  json document = json::object();
  for (const char* name : {"currencies", "title_data", "news", "computer_opponents"}) {
    std::filesystem::path file = title / (std::string(name) + ".json");
    std::error_code error;
    // A file that is not there is left out of the document, and Parse decides what that means: an
    // error for currencies, an empty section for the other three.
    if (!std::filesystem::exists(file, error)) continue;
    auto part = ReadJson(file);
    if (!part) return part.error();
    document[name] = part.value();
  }
  std::vector<std::filesystem::path> catalog_files;
  std::error_code error;
  // If the folder cannot be opened, the iterator equals the end and the loop does not run. The
  // test after the loop then tells this apart from a folder that is merely empty, which is
  // accepted.
  for (const auto& entry : std::filesystem::directory_iterator(title / "catalogs", error)) {
    if (entry.path().extension() == ".json") catalog_files.push_back(entry.path());
  }
  if (error) return Bad(title.string(), "has no readable catalogs folder");
  // Directory order is unspecified. Sorting by path gives the same item order, and the same first
  // error, on every run.
  std::sort(catalog_files.begin(), catalog_files.end());
  document["catalogs"] = json::array();
  for (const auto& file : catalog_files) {
    auto catalog = ReadJson(file);
    if (!catalog) return catalog.error();
    document["catalogs"].push_back(catalog.value());
  }
  return Parse(document);
}

}  // namespace dustup::services::backend
