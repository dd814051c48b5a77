/*
 * Feeds SQLite statements to SqlDialect::ToPostgres and compares the result with the expected
 * PostgreSQL text, character for character. Each row of the table covers one rewriting rule, and
 * one separate case covers a statement that has to be refused. No database is opened; only text is
 * compared.
 */
#include "services/backend/sql_dialect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

using Kind = ParameterKind;

// One statement before and after rewriting. The name becomes part of the test's name, so it must
// be unique and made of letters, digits and underscores.
struct DialectCase {
  const char* name;
  const char* sqlite;
  // Kinds go by parameter number, the first for $1. Integer adds ::bigint and Real adds ::float8,
  // while Text, Null and a parameter with no kind listed get no cast.
  std::vector<Kind> kinds;
  const char* postgres;
};

class SqlDialectTest : public ::testing::TestWithParam<DialectCase> {};

TEST_P(SqlDialectTest, RewritesForPostgres) {
  const DialectCase& c = GetParam();
  // Spacing counts as well: dropping AS BLOB leaves the blank before the comma in "key , 'UTF8'".
  EXPECT_EQ(SqlDialect::ToPostgres(c.sqlite, c.kinds), c.postgres);
}

// Some rows turn on details. In "?2, ?1, ?" the plain mark becomes $3, one past the highest number
// so far. In an upsert, a bare column on the right of SET gets the table's name, as PostgreSQL
// finds it ambiguous with EXCLUDED: "b = b + ?3" becomes "b = w.b + $3::bigint", while the
// assigned column and RETURNING stay bare. MAX turns into GREATEST only with two arguments. ON
// CONFLICT DO NOTHING has to go before RETURNING, not at the end of the statement.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlDialectTest,
    ::testing::Values(
        DialectCase{"plain_placeholders_number_in_order",
                    "SELECT a FROM t WHERE b = ? AND c = ?", {Kind::Text, Kind::Integer},
                    "SELECT a FROM t WHERE b = $1 AND c = $2::bigint"},
        DialectCase{"numbered_placeholders_keep_their_number",
                    "INSERT INTO w(p, c, b) VALUES (?1, ?2, ?3) "
                    "ON CONFLICT(p, c) DO UPDATE SET b = b + ?3",
                    {Kind::Text, Kind::Text, Kind::Integer},
                    "INSERT INTO w(p, c, b) VALUES ($1, $2, $3::bigint) "
                    "ON CONFLICT(p, c) DO UPDATE SET b = w.b + $3::bigint"},
        DialectCase{"the_stored_row_is_named_in_an_upsert",
                    "INSERT INTO meta(key, value) VALUES ('n', '1') ON CONFLICT(key) DO UPDATE "
                    "SET value = CAST(value AS INTEGER) + 1, key = key RETURNING value",
                    {},
                    "INSERT INTO meta(key, value) VALUES ('n', '1') ON CONFLICT(key) DO UPDATE "
                    "SET value = CAST(meta.value AS BIGINT) + 1, key = meta.key RETURNING value"},
        DialectCase{"a_plain_one_follows_the_highest_number", "SELECT ?2, ?1, ?",
                    {Kind::Null, Kind::Real, Kind::Integer},
                    "SELECT $2::float8, $1, $3::bigint"},
        DialectCase{"question_marks_in_quotes_stay", "SELECT '?', \"a?\" FROM t WHERE x = ?",
                    {Kind::Text}, "SELECT '?', \"a?\" FROM t WHERE x = $1"},
        DialectCase{"quotes_doubled_inside_text", "SELECT 'it''s ?' WHERE y = ?", {},
                    "SELECT 'it''s ?' WHERE y = $1"},
        DialectCase{"insert_or_ignore", "INSERT OR IGNORE INTO f(a, b) VALUES (?, ?)", {},
                    "INSERT INTO f(a, b) VALUES ($1, $2) ON CONFLICT DO NOTHING"},
        DialectCase{"insert_or_ignore_before_returning",
                    "insert or ignore into f(a) values (?) returning a", {},
                    "insert into f(a) values ($1) ON CONFLICT DO NOTHING returning a"},
        DialectCase{"insert_or_replace_takes_the_new_row",
                    "INSERT OR REPLACE INTO title_news(news_id, title) VALUES (?, ?)", {},
                    "INSERT INTO title_news(news_id, title) VALUES ($1, $2) ON CONFLICT "
                    "(news_id) DO UPDATE SET news_id = EXCLUDED.news_id, title = EXCLUDED.title"},
        DialectCase{"two_argument_max_is_greatest",
                    "UPDATE a SET l = MAX(COALESCE(l, 0), ?) WHERE p = ?",
                    {Kind::Integer, Kind::Text},
                    "UPDATE a SET l = GREATEST(COALESCE(l, 0), $1::bigint) WHERE p = $2"},
        DialectCase{"aggregate_max_stays", "SELECT MAX(entry_id) FROM l", {},
                    "SELECT MAX(entry_id) FROM l"},
        DialectCase{"limit_minus_one_is_all", "SELECT d FROM p LIMIT -1 OFFSET ?",
                    {Kind::Integer}, "SELECT d FROM p LIMIT ALL OFFSET $1::bigint"},
        DialectCase{"integers_are_64_bits", "SELECT CAST(value AS INTEGER) + 1 FROM meta", {},
                    "SELECT CAST(value AS BIGINT) + 1 FROM meta"},
        DialectCase{"blob_length_counts_utf8_bytes",
                    "SELECT SUM(length(CAST(key AS BLOB)) + length(CAST(value AS BLOB)))", {},
                    "SELECT SUM(length(convert_to(key , 'UTF8')) + "
                    "length(convert_to(value , 'UTF8')))"}),
    [](const ::testing::TestParamInfo<DialectCase>& entry) { return std::string(entry.param.name); });

// PostgreSQL needs a conflict target for DO UPDATE, as news_id is for title_news. A table whose
// key the rewriter does not know therefore throws StoreError instead of yielding a statement.
TEST(SqlDialectErrors, ReplaceIntoATableOfUnknownKeyIsRefused) {
  EXPECT_THROW(SqlDialect::ToPostgres("INSERT OR REPLACE INTO mystery(a) VALUES (?)", {}),
               StoreError);
}

}  // namespace
}  // namespace dustup::services::backend
