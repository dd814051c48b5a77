#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dustup::services::backend {

// What a statement's parameter holds, so PostgreSQL is told the type SQLite would have
// inferred from the value itself.
enum class ParameterKind { Integer, Real, Text, Null };

// The feature files write SQLite's SQL; PostgreSQL runs it after this rewrite:
// `?` and `?N` become `$N` (typed by what was bound), `INSERT OR IGNORE` and
// `INSERT OR REPLACE` become `ON CONFLICT` clauses, two-argument `MAX` becomes `GREATEST`,
// `LIMIT -1` becomes `LIMIT ALL`, `CAST(x AS BLOB)` becomes the UTF-8 bytes of x, and
// `CAST(x AS INTEGER)` is 64 bits wide as it is in SQLite. Quoted text is left alone.
class SqlDialect {
 public:
  // kinds[i] is the kind of parameter i + 1; a parameter with no entry stays untyped.
  // Throws StoreError for a construct it cannot rewrite (an INSERT OR REPLACE into a
  // table whose key it does not know).
  static std::string ToPostgres(std::string_view sql, const std::vector<ParameterKind>& kinds);
};

}  // namespace dustup::services::backend
