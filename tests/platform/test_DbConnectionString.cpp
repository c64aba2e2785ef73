// Taking OLE DB connection strings apart: keys without regard to case or
// blanks, quoted and braced values, the last of repeated keys.
#include "platform/DbConnectionString.h"

#include "platform/test_DbSupport.h"

using namespace limsbridge;

namespace {

// One lookup row: the connection string text, the key to look up, the expected value, and whether
// contains should report the key.
struct LookupCase {
    const char* name;
    const char* text;
    const char* key;
    const char* expected;
    bool present;
};

// The rows cover key matching regardless of case and inner blanks, quoted values where doubled
// quotes collapse, braced values kept with their braces, the last repeated key winning, and pieces
// without '=' being skipped.
const LookupCase lookupCases[] = {
    {"ProviderOfTargetString",
     "Provider=SQLNCLI11;Persist Security Info=False;Data Source=localhost\\qorsql;Initial Catalog=QORROOT;"
     "User ID=QORDBA;Password=secret;OLE DB Services =-2;Application Name=52907;",
     "Provider", "SQLNCLI11", true},
    {"KeyInOtherCase", "Provider=PostgreSQL;Data Source=db:5433/oxmo;", "DATA SOURCE", "db:5433/oxmo", true},
    {"KeyWithBlankBeforeEquals", "Provider=X;OLE DB Services =-2;", "OLE DB Services", "-2", true},
    {"KeyWithDoubleBlankInside", "Provider=X;Initial  Catalog = FAC1 ;", "initial catalog", "FAC1", true},
    {"ValueTrimmed", "User ID=  QORROOT  ;", "User ID", "QORROOT", true},
    {"DoubleQuotedValueHoldsSemicolon", "Password=\"a;b\";User ID=u", "Password", "a;b", true},
    {"SingleQuotedValueWithDoubledQuote", "Password='it''s';User ID=u", "Password", "it's", true},
    {"BracedDriverName", "Provider=OraOLEDB.Oracle;Driver={Oracle 21 ODBC; driver};DBQ=x", "Driver",
     "{Oracle 21 ODBC; driver}", true},
    {"LastOfRepeatedKeysWins", "Password=first;password=second;", "Password", "second", true},
    {"EmptyValue", "Provider=SQLite;Password=;", "Password", "", true},
    {"MissingKey", "Provider=SQLite;Data Source=/tmp/a.db", "Password", "", false},
    {"NoTrailingSemicolon", "Provider=SQLite;Data Source=/tmp/a.db", "Data Source", "/tmp/a.db", true},
    {"EqualsInsideValue", "Provider=PostgreSQL;options=-c geqo=off;", "options", "-c geqo=off", true},
    {"PieceWithoutEqualsIgnored", "Provider=SQLite;junk;Data Source=x;", "Data Source", "x", true},
    {"JetSystemDatabaseKey",
     "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:System Database=s.mdw;",
     "jet oledb:system database", "s.mdw", true},
};

class DbConnectionStringLookup : public ::testing::TestWithParam<LookupCase> {};

} // namespace

// A missing key must both be absent from contains and read back as an empty value.
TEST_P(DbConnectionStringLookup, FindsValue) {
    const LookupCase& row = GetParam();
    const DbConnectionString parsed{QString::fromUtf8(row.text)};
    EXPECT_EQ(parsed.contains(row.key), row.present);
    EXPECT_EQ(parsed.value(row.key).toStdString(), std::string(row.expected));
    // raw returns the text exactly as it was given, untouched by parsing.
    EXPECT_EQ(parsed.raw().toStdString(), std::string(row.text));
}

INSTANTIATE_TEST_SUITE_P(Table, DbConnectionStringLookup, ::testing::ValuesIn(lookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A key repeated in another case keeps its first position and spelling but takes the last value.
// So "Provider" stays at index 0 with "SQLite", and three pairs remain.
TEST(DbConnectionString, PairsKeepOrderAndSpellingWithRepeatedKeysOnce) {
    const DbConnectionString parsed(
        "Provider=PostgreSQL; Data Source = h/db ;sslmode=disable;PROVIDER=SQLite;");
    ASSERT_EQ(parsed.pairs().size(), 3);
    EXPECT_EQ(parsed.pairs()[0].first, "Provider");
    EXPECT_EQ(parsed.pairs()[0].second, "SQLite");
    EXPECT_EQ(parsed.pairs()[1].first, "Data Source");
    EXPECT_EQ(parsed.pairs()[1].second, "h/db");
    EXPECT_EQ(parsed.pairs()[2].first, "sslmode");
    EXPECT_EQ(parsed.pairs()[2].second, "disable");
}

TEST(DbConnectionString, EmptyTextHasNoKeys) {
    // Empty text gives no pairs and reports no key as present.
    const DbConnectionString parsed("");
    EXPECT_TRUE(parsed.pairs().isEmpty());
    EXPECT_FALSE(parsed.contains("Provider"));
}

// Whatever a setting holds, written through quotedValue it reads back as
// itself and adds no key; a value that needs no quotes is written as it is.
TEST(DbConnectionString, QuotedValuesReadBackUnchanged) {
    // A value holding ';', '=', quotes, braces or edge blanks is wrapped in double quotes with
    // inner double quotes doubled. "Plant#Test1" and the empty string come back as they are.
    const struct {
        const char* value;
        const char* written;
    } rows[] = {
        {"Plant#Test1", "Plant#Test1"},
        {"p;w=1{x}'y\" z", "\"p;w=1{x}'y\"\" z\""},
        {"x;dbname=other", "\"x;dbname=other\""},
        {"'quoted'", "\"'quoted'\""},
        {"\"", "\"\"\"\""},
        {"{braced}", "\"{braced}\""},
        {" padded ", "\" padded \""},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        const QString value = QString::fromUtf8(row.value);
        EXPECT_EQ(DbConnectionString::quotedValue(value).toStdString(), std::string(row.written));
        // ";Next=1" after the value checks that the quoted value neither swallows the next key nor
        // adds one; exactly two pairs must result.
        const DbConnectionString parsed("Password=" + DbConnectionString::quotedValue(value) + ";Next=1");
        EXPECT_EQ(parsed.value("Password").toStdString(), std::string(row.value));
        EXPECT_EQ(parsed.pairs().size(), 2);
    }
}
