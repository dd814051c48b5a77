#include "app/dustup-admin/admin_commands.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <ostream>

#include <nlohmann/json.hpp>

#include "services/backend/backend_core.h"

namespace dustup::admin {
namespace {

namespace backend = services::backend;

std::unique_ptr<backend::BackendCore> OpenStore(const std::string& path, bool create, std::ostream& err) {
  std::error_code ec;
  const bool file = path.rfind("postgres", 0) != 0 && path != ":memory:";
  if (file && !create && !std::filesystem::exists(path, ec)) {
    err << "dustup-admin: there is no backend store at " << path << " (--create makes a new, empty one)\n";
    return nullptr;
  }
  backend::BackendOptions options = backend::BackendOptions::FromEnvironment();
  options.database_path = path;
  options.content_dir.reset();  // content goes in only when asked for
  // An operator's one command has no use for every board ranked in memory first.
  options.rank_boards_at_start = false;
  // One command follows no other server's board changes; its own reach them through the store.
  options.board_poll = std::chrono::milliseconds(0);
  // The store's own log lines are for --verbose servers; an operator gets one line.
  options.log = [](const std::string&) {};
  auto opened = backend::BackendCore::Open(options);
  if (!opened.ok()) {
    err << "dustup-admin: " << opened.error().message << '\n';
    return nullptr;
  }
  return std::move(opened).value();
}

// Whole seconds in UTC: the epoch reads 1970-01-01T00:00:00Z, 20 characters and a terminator,
// within the 32 bytes below.
std::string Utc(backend::TimePoint time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// A record holding a JSON object or array ("Missions", "HP") is shown indented, one field
// a line; any other value as it is.
std::string Readable(const std::string& value) {
  const auto parsed = nlohmann::json::parse(value, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_structured() || parsed.empty()) return value;
  std::string shown;
  for (char c : parsed.dump(2)) {
    shown += c;
    if (c == '\n') shown += "    ";
  }
  return shown;
}

// The quotes keep a player whose name is a dash apart from one with no name, who gets a bare dash.
std::string NameOrDash(const std::string& name) { return name.empty() ? "-" : "\"" + name + "\""; }

void PrintSummary(const backend::PlayerSummary& summary, std::ostream& out) {
  out << "player " << summary.account.player_id << ", name " << NameOrDash(summary.account.display_name)
      << ", created " << Utc(summary.account.created_at) << ", "
      << (summary.banned ? "BANNED" + (summary.ban_reason.empty() ? "" : " (reason: " + summary.ban_reason + ")")
                         : std::string("not banned"))
      << '\n';
  out << "balances:";
  for (const auto& [currency, amount] : summary.balances) out << ' ' << currency << ' ' << amount;
  out << "\nstatistics:";
  if (summary.statistics.empty()) out << " none";
  for (const auto& s : summary.statistics) out << ' ' << s.name << ' ' << s.value;
  out << "\ndata:" << (summary.data.empty() ? " none" : "") << '\n';
  for (const auto& [key, record] : summary.data) {
    out << "  " << key << " = " << Readable(record.value)
        << (record.permission == backend::DataPermission::Public ? " (public)" : " (private)") << '\n';
  }
  out << "inventory:" << (summary.inventory.empty() ? " none" : "") << '\n';
  for (const auto& item : summary.inventory) {
    out << "  " << item.item_id << " (" << item.catalog_version << "), bought " << Utc(item.purchased_at);
    if (item.expiration) out << ", expires " << Utc(*item.expiration);
    out << '\n';
  }
}

}  // namespace

AdminCommands::AdminCommands(std::string database_path, std::ostream& out, std::ostream& err, bool create)
    : database_path_(std::move(database_path)), create_(create), out_(out), err_(err) {}

int AdminCommands::ReloadContent(const std::filesystem::path& content_dir) {
  auto core = OpenStore(database_path_, create_, err_);
  if (!core) return 1;
  auto reloaded = core->ReloadContent(content_dir);
  if (!reloaded.ok()) {
    err_ << "dustup-admin: content not reloaded: " << backend::DescribeError(reloaded.error())
         << '\n';
    return 1;
  }
  out_ << "dustup-admin: content reloaded from " << content_dir.string() << '\n';
  return 0;
}

int AdminCommands::SetBanned(const std::string& player_id, bool banned, const std::string& reason) {
  auto core = OpenStore(database_path_, create_, err_);
  if (!core) return 1;
  auto changed = core->SetBanned(player_id, banned, reason);
  if (!changed.ok()) {
    err_ << "dustup-admin: " << backend::DescribeError(changed.error()) << '\n';
    return 1;
  }
  out_ << "dustup-admin: " << player_id << (banned ? " banned" : " unbanned")
       << (banned && !reason.empty() ? " (reason: " + reason + ")" : "") << '\n';
  return 0;
}

namespace {

constexpr int kLedgerLines = 20;

}  // namespace

int AdminCommands::Show(const std::string& player_id) {
  auto core = OpenStore(database_path_, create_, err_);
  if (!core) return 1;
  auto summary = core->SummaryOf(player_id);
  if (!summary.ok()) {
    err_ << "dustup-admin: " << player_id << ": " << backend::DescribeError(summary.error()) << '\n';
    return 1;
  }
  PrintSummary(summary.value(), out_);
  // The wallet's last changes, so a balance can be explained.
  auto ledger = core->RecentLedger(player_id, kLedgerLines);
  if (ledger.ok()) {
    out_ << "last wallet changes (newest first):\n";
    if (ledger->empty()) out_ << "  none\n";
    for (const auto& entry : ledger.value()) {
      out_ << "  " << Utc(entry.at) << "  " << (entry.amount >= 0 ? "+" : "") << entry.amount << ' '
           << entry.currency << "  " << entry.reason
           << (entry.reference.empty() ? "" : " " + entry.reference) << "  balance " << entry.balance_after
           << '\n';
    }
  }
  return 0;
}

int AdminCommands::List(int page, int per_page, const std::string& search) {
  auto core = OpenStore(database_path_, create_, err_);
  if (!core) return 1;
  auto players = core->ListPlayers((page - 1) * per_page, per_page, search);
  if (!players.ok()) {
    err_ << "dustup-admin: " << backend::DescribeError(players.error()) << '\n';
    return 1;
  }
  for (const auto& p : players.value()) {
    // One line an account, so that a line found by grep tells all of it.
    out_ << p.player_id << "  " << NameOrDash(p.display_name) << "  created " << Utc(p.created_at)
         << "  last login " << (p.last_login_at ? Utc(*p.last_login_at) : std::string("-")) << "  devices ";
    for (std::size_t i = 0; i < p.devices.size(); ++i) out_ << (i == 0 ? "" : ",") << p.devices[i];
    if (p.devices.empty()) out_ << '-';
    out_ << "  balances";
    for (const auto& [currency, amount] : p.balances) out_ << ' ' << currency << ' ' << amount;
    if (p.balances.empty()) out_ << " -";
    out_ << (p.banned ? "  BANNED" : "") << '\n';
  }
  out_ << "page " << page << ": " << players->size() << " player(s)" << (search.empty() ? "" : " matching \"" + search + "\"");
  if (static_cast<int>(players->size()) == per_page) out_ << "; --page " << page + 1 << " for more";
  out_ << '\n';
  return 0;
}

}  // namespace dustup::admin
