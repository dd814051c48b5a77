/*
 * Turns a statement in SQLite's dialect into one PostgreSQL accepts. Tokenize cuts the text into
 * pieces that join back to the same text, and Rewriter edits those pieces in one pass from left to
 * right before Joined puts them together. An INSERT records its table and columns before a later
 * DO UPDATE needs them, and its conflict clause waits in a field until Joined finds the place for
 * it. Removed words are blanked rather than erased, so token indexes stay valid throughout.
 * Constructs it does not recognise pass through unchanged.
 */
#include "services/backend/sql_dialect.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>
#include <set>

#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

// Run looks only at Word and Parameter tokens, so a ? or a keyword inside a quoted literal stays
// as it is.
enum class TokenKind { Word, Quoted, Parameter, Space, Other };

struct Token {
  TokenKind kind;
  std::string text;
};

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Length of the quoted run that starts at sql[at] (quote doubled inside to escape it).
std::size_t QuotedLength(std::string_view sql, std::size_t at) {
  const char quote = sql[at];
  std::size_t end = at + 1;
  // For 'it''s' the doubled quote at offsets 3 and 4 is skipped and the one at 6 closes the run,
  // giving length 7. An unterminated run takes the rest of the text.
  while (end < sql.size()) {
    if (sql[end] == quote) {
      if (end + 1 < sql.size() && sql[end + 1] == quote) {
        end += 2;
        continue;
      }
      return end + 1 - at;
    }
    ++end;
  }
  return sql.size() - at;
}

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < sql.size()) {
    const char c = sql[at];
    std::size_t length = 1;
    TokenKind kind = TokenKind::Other;
    if (c == '\'' || c == '"') {
      kind = TokenKind::Quoted;
      length = QuotedLength(sql, at);
    } else if (c == '?') {
      kind = TokenKind::Parameter;
      while (at + length < sql.size() && std::isdigit(static_cast<unsigned char>(sql[at + length]))) {
        ++length;
      }
    } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      kind = TokenKind::Space;
      while (at + length < sql.size() &&
             std::isspace(static_cast<unsigned char>(sql[at + length])) != 0) {
        ++length;
      }
    } else if (IsWordChar(c)) {
      kind = TokenKind::Word;
      while (at + length < sql.size() && IsWordChar(sql[at + length])) ++length;
    }
    tokens.push_back({kind, std::string(sql.substr(at, length))});
    at += length;
  }
  return tokens;
}

// Only the token is upper-cased, so the word passed in must already be upper case.
bool Is(const Token& token, std::string_view word) {
  if (token.text.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(token.text[i])) != word[i]) return false;
  }
  return true;
}

// Serves one statement and one Run, since the pass alters the tokens and the fields it depends on.
class Rewriter {
 public:
  Rewriter(std::string_view sql, const std::vector<ParameterKind>& kinds)
      : tokens_(Tokenize(sql)), kinds_(kinds) {}

  std::string Run() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      Token& token = tokens_[i];
      if (token.kind == TokenKind::Parameter) {
        RewriteParameter(token);
      } else if (token.kind == TokenKind::Word) {
        RewriteWord(i);
      }
    }
    return Joined();
  }

 private:
  // The index of the next token that is not space, or tokens_.size().
  std::size_t Next(std::size_t i) const {
    // The test is on kind, not text, so a blanked word or sign is still returned here. Callers
    // rely on that when they step past a token they have just cleared.
    for (++i; i < tokens_.size(); ++i) {
      if (tokens_[i].kind != TokenKind::Space) return i;
    }
    return tokens_.size();
  }

  bool NextIs(std::size_t i, std::string_view text) const {
    const std::size_t next = Next(i);
    return next < tokens_.size() && tokens_[next].text == text;
  }

  // The ')' closing the '(' at open; tokens_.size() when unbalanced.
  std::size_t Closing(std::size_t open, int* top_level_commas = nullptr) const {
    // Only commas directly inside the opening parenthesis are counted: MAX(a, f(b, c)) has one.
    int depth = 0;
    for (std::size_t i = open; i < tokens_.size(); ++i) {
      const std::string& text = tokens_[i].text;
      if (text == "(") ++depth;
      if (text == ")" && --depth == 0) return i;
      if (text == "," && depth == 1 && top_level_commas != nullptr) ++*top_level_commas;
    }
    return tokens_.size();
  }

  void RewriteParameter(Token& token) {
    // A bare ? takes the number after the highest seen so far, as SQLite does: "?, ?5, ?" becomes
    // $1, $5, $6.
    const int number = token.text.size() > 1 ? std::stoi(token.text.substr(1)) : last_ + 1;
    last_ = std::max(last_, number);
    // Chars, not one-letter strings: GCC 12 at -O3 reports a false -Wrestrict for those.
    token.text.assign(1, '$');
    token.text += std::to_string(number);
    // Numbers start at 1 and kinds at 0. A parameter beyond the list, or of another kind, gets no
    // cast and leaves its type to PostgreSQL.
    const auto index = static_cast<std::size_t>(number - 1);
    if (index >= kinds_.size()) return;
    if (kinds_[index] == ParameterKind::Integer) token.text += "::bigint";
    if (kinds_[index] == ParameterKind::Real) token.text += "::float8";
  }

  void RewriteWord(std::size_t i) {
    Token& token = tokens_[i];
    if (Is(token, "INSERT")) {
      RewriteInsert(i);
    } else if (Is(token, "MAX") && NextIs(i, "(")) {
      int commas = 0;
      // With several arguments SQLite's MAX is a scalar function, which PostgreSQL calls GREATEST.
      // With one argument it is the aggregate and keeps its name.
      if (Closing(Next(i), &commas) < tokens_.size() && commas > 0) token.text = "GREATEST";
    } else if (Is(token, "LIMIT") && NextIs(i, "-") && NextIs(Next(i), "1")) {
      // SQLite's LIMIT -1 means no limit, which PostgreSQL writes as LIMIT ALL. The minus sign and
      // the 1 are separate tokens, so one is blanked and the other replaced.
      tokens_[Next(i)].text.clear();
      tokens_[Next(Next(i))].text = "ALL";
    } else if (Is(token, "CAST") && NextIs(i, "(")) {
      RewriteCast(i);
    } else if (Is(token, "DO") && Next(i) < tokens_.size() && Is(tokens_[Next(i)], "UPDATE")) {
      QualifyUpdate(Next(Next(i)));
    }
  }

  // Records the target of INSERT [OR ...] INTO table(columns).
  void NoteInsertTarget(std::size_t into) {
    const std::size_t table = Next(into);
    // Without a column list nothing is recorded, and QualifyUpdate then leaves the statement
    // alone.
    if (table >= tokens_.size() || !NextIs(table, "(")) return;
    insert_table_ = tokens_[table].text;
    const std::size_t open = Next(table);
    const std::size_t close = Closing(open);
    for (std::size_t i = open + 1; i < close && i < tokens_.size(); ++i) {
      // Names are kept as written, and QualifyUpdate matches them with regard to case.
      if (tokens_[i].kind == TokenKind::Word) insert_columns_.insert(tokens_[i].text);
    }
  }

  // In ON CONFLICT ... DO UPDATE SET a = a + 1, SQLite reads the bare a as the stored row;
  // PostgreSQL finds it ambiguous beside EXCLUDED, so the stored row is named.
  void QualifyUpdate(std::size_t set) {
    if (set >= tokens_.size() || !Is(tokens_[set], "SET") || insert_table_.empty()) return;
    int depth = 0;
    bool right = false;
    std::string previous;
    for (std::size_t i = set + 1; i < tokens_.size(); ++i) {
      Token& token = tokens_[i];
      if (token.kind == TokenKind::Space) continue;
      if (depth == 0 && (Is(token, "WHERE") || Is(token, "RETURNING") || token.text == ";")) {
        return;
      }
      if (token.text == "(") ++depth;
      if (token.text == ")") --depth;
      if (depth == 0 && token.text == ",") right = false;
      // True from a top-level = to the next top-level comma. Names left of the = must stay bare,
      // because PostgreSQL takes no table name on a SET target.
      if (depth == 0 && token.text == "=") right = true;
      // With INSERT INTO t(id, n), "SET n = n + excluded.n" becomes "SET n = t.n + excluded.n".
      // The name after a dot is already qualified, and one before a parenthesis is a function.
      if (right && token.kind == TokenKind::Word && previous != "." && !NextIs(i, "(") &&
          insert_columns_.count(token.text) != 0) {
        previous = token.text;
        token.text = insert_table_ + '.' + token.text;
        continue;
      }
      previous = token.text;
    }
  }

  void RewriteCast(std::size_t cast) {
    // The search runs backwards from the closing parenthesis, since the expression before AS can
    // be of any length and may hold a CAST of its own.
    const std::size_t close = Closing(Next(cast));
    if (close >= tokens_.size()) return;
    std::size_t type = close;
    while (type > cast && tokens_[type - 1].kind == TokenKind::Space) --type;
    if (type <= cast) return;
    --type;
    std::size_t as = type;
    while (as > cast && tokens_[as - 1].kind == TokenKind::Space) --as;
    if (as <= cast || !Is(tokens_[as - 1], "AS")) return;
    --as;
    if (Is(tokens_[type], "INTEGER")) {
      // SQLite integers hold 64 bits, but PostgreSQL's INTEGER holds only 32.
      tokens_[type].text = "BIGINT";
    } else if (Is(tokens_[type], "BLOB")) {
      // CAST(x AS BLOB) becomes convert_to(x , 'UTF8'), which yields the text's bytes. Parameters
      // inside it are rewritten when Run reaches them.
      tokens_[cast].text = "convert_to";
      tokens_[as].text = ',';
      tokens_[type].text = "'UTF8'";
    }
  }

  void RewriteInsert(std::size_t insert) {
    const std::size_t word_or = Next(insert);
    if (word_or >= tokens_.size()) return;
    if (!Is(tokens_[word_or], "OR")) {
      if (Is(tokens_[word_or], "INTO")) NoteInsertTarget(word_or);
      return;
    }
    const std::size_t action = Next(word_or);
    if (action >= tokens_.size()) return;
    // The token after the action is INTO, and the target is noted from there.
    NoteInsertTarget(Next(action));
    const bool replace = Is(tokens_[action], "REPLACE");
    if (!replace && !Is(tokens_[action], "IGNORE")) return;
    // Blanks everything from OR up to INTO, so "INSERT OR IGNORE INTO t" reads "INSERT INTO t".
    // Actions other than REPLACE and IGNORE have already returned.
    for (std::size_t i = word_or; i < Next(action); ++i) tokens_[i].text.clear();
    if (replace) {
      conflict_ = ReplaceClause(action);
    } else {
      conflict_ = " ON CONFLICT DO NOTHING";
    }
  }

  // INSERT OR REPLACE INTO table(columns ...): on the table's key, take the new values.
  std::string ReplaceClause(std::size_t action) const {
    // PostgreSQL's DO UPDATE needs the conflicting columns named. A table used with INSERT OR
    // REPLACE must therefore have its key listed here, or ReplaceClause throws.
    static const std::map<std::string, std::string> kKeys = {
        {"catalog_items", "catalog_version, item_id"},
        {"title_news", "news_id"},
    };
    const std::size_t into = Next(action);
    const std::size_t table = Next(into);
    const auto key = table < tokens_.size() ? kKeys.find(tokens_[table].text) : kKeys.end();
    if (key == kKeys.end() || !NextIs(table, "(")) {
      throw StoreError("no PostgreSQL form for this INSERT OR REPLACE");
    }
    std::string clause = " ON CONFLICT (" + key->second + ") DO UPDATE SET ";
    const std::size_t open = Next(table);
    const std::size_t close = Closing(open);
    bool first = true;
    // The key columns are assigned too. For title_news(news_id, body) the list is "news_id =
    // EXCLUDED.news_id, body = EXCLUDED.body".
    for (std::size_t i = open + 1; i < close; ++i) {
      if (tokens_[i].kind != TokenKind::Word) continue;
      if (!first) clause += ", ";
      clause += tokens_[i].text + " = EXCLUDED." + tokens_[i].text;
      first = false;
    }
    return clause;
  }

  // The conflict clause goes before a RETURNING clause, else at the end of the statement.
  std::string Joined() const {
    std::string out;
    // With no conflict clause this starts true, and the tokens are simply joined.
    bool placed = conflict_.empty();
    int depth = 0;
    for (const Token& token : tokens_) {
      if (token.text == "(") ++depth;
      if (token.text == ")") --depth;
      if (!placed && depth == 0 && (Is(token, "RETURNING") || token.text == ";")) {
        // The clause brings its own leading space, so the spaces before it are dropped.
        while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back())) != 0) {
          out.pop_back();
        }
        out += conflict_;
        out += ' ';
        placed = true;
      }
      out += token.text;
    }
    if (!placed) {
      while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back())) != 0) {
        out.pop_back();
      }
      out += conflict_;
    }
    return out;
  }

  std::vector<Token> tokens_;
  // Held by reference, so the caller's list must outlive the Rewriter.
  const std::vector<ParameterKind>& kinds_;
  // The highest parameter number so far, from which the next bare ? is numbered.
  int last_ = 0;
  std::string conflict_;
  std::string insert_table_;
  std::set<std::string> insert_columns_;
};

}  // namespace

std::string SqlDialect::ToPostgres(std::string_view sql, const std::vector<ParameterKind>& kinds) {
  return Rewriter(sql, kinds).Run();
}

}  // namespace dustup::services::backend
