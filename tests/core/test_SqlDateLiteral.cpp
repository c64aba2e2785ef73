// Date literals in the two SQL dialects of the plant database.
#include "core/SqlDateLiteral.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace limsbridge;

// Lets failing EXPECT_EQ checks print QString values as quoted text.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// One case: the test name suffix, the raw dialect number cast to SqlDialect in the test, the
// moment, and the expected literal. An empty literal means that dialect number gives an empty
// string.
struct Row {
    const char* name;
    qint16 dbType;
    QDateTime date;
    const char* literal;
};

QDateTime at(int year, int month, int day, int hour, int minute, int second) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Dialect 2 gives a plain quoted ISO-style text and dialect 1 gives TO_DATE with a 12-hour clock.
// The Oracle rows pin the clock edges: 00:00 becomes 12:00:00 AM, 12:00 becomes 12:00:00 PM and
// 14:05 becomes 02:05 PM. Numbers 0 and 3 expect an empty result.
const Row kRows[] = {
    {"SqlServer", 2, at(2022, 4, 22, 14, 5, 9), "'2022-04-22 14:05:09'"},
    {"SqlServerMidnight", 2, at(2022, 1, 1, 0, 0, 0), "'2022-01-01 00:00:00'"},
    {"OracleAfternoon", 1, at(2022, 4, 22, 14, 5, 9),
     "TO_DATE('22-Apr-2022 02:05:09 PM','dd-Mon-yyyy HH:MI:SS AM')"},
    {"OracleMidnight", 1, at(2022, 1, 1, 0, 0, 0),
     "TO_DATE('01-Jan-2022 12:00:00 AM','dd-Mon-yyyy HH:MI:SS AM')"},
    {"OracleNoon", 1, at(2021, 12, 31, 12, 0, 0),
     "TO_DATE('31-Dec-2021 12:00:00 PM','dd-Mon-yyyy HH:MI:SS AM')"},
    {"OracleMorning", 1, at(2023, 9, 3, 9, 30, 1),
     "TO_DATE('03-Sep-2023 09:30:01 AM','dd-Mon-yyyy HH:MI:SS AM')"},
    {"OracleLastSecond", 1, at(2024, 2, 29, 23, 59, 59),
     "TO_DATE('29-Feb-2024 11:59:59 PM','dd-Mon-yyyy HH:MI:SS AM')"},
    {"Unknown", 0, at(2022, 4, 22, 14, 5, 9), ""},
    {"Access", 3, at(2022, 4, 22, 14, 5, 9), ""},
};

class Literal : public ::testing::TestWithParam<Row> {
protected:
    // The test body switches the default locale to German, so it is put back to C here to keep
    // later tests from inheriting it.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_P(Literal, ByDatabaseType) {
    const Row& row = GetParam();
    EXPECT_EQ(SqlDateLiteral(row.date, static_cast<SqlDialect>(row.dbType)),
              QString::fromLatin1(row.literal));
    // The host's locale must not leak into month names or AM/PM.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The same call under a German default locale must give the identical text, so month
    // abbreviations and AM/PM cannot come from the default locale.
    EXPECT_EQ(SqlDateLiteral(row.date, static_cast<SqlDialect>(row.dbType)),
              QString::fromLatin1(row.literal));
}

// Each case is named after Row::name, so a failure reports a name such as OracleNoon.
INSTANTIATE_TEST_SUITE_P(SqlDateLiteral, Literal, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });
