// The conversions of database values: dates from every form the drivers hand
// over, the text of a value, values prepared for binding, SQL literals.
#include "platform/DbValue.h"

#include "platform/test_DbSupport.h"

using namespace limsbridge;

namespace {

// One row of the date table. The name becomes the test's suffix. An invalid expected value means
// the value is not a date: isDate must be false and dateOf invalid.
struct DateCase {
    const char* name;
    QVariant value;
    QDateTime expected; // invalid: not a date
};

const QDateTime march15(QDate(2024, 3, 15), QTime(10, 20, 30));

// Text forms with a blank or a T, with milliseconds or without seconds, and a date alone (which
// becomes midnight) are all accepted. Microseconds are cut to milliseconds, so .123456 gives 123
// ms. Impossible days or hours, US order, empty text, nulls and numbers give no date.
std::vector<DateCase> dateCases() {
    return {
        {"DateTime", QVariant(march15), march15},
        {"DateOnly", QVariant(QDate(2024, 3, 15)), QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
        {"TextWithBlank", QVariant("2024-03-15 10:20:30"), march15},
        {"TextWithT", QVariant("2024-03-15T10:20:30"), march15},
        {"TextWithMilliseconds", QVariant("2024-03-15T10:20:30.123"),
         QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30, 123))},
        {"TextWithMicroseconds", QVariant("2024-03-15 10:20:30.123456"),
         QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30, 123))},
        {"TextWithoutSeconds", QVariant("2024-03-15 10:20"), QDateTime(QDate(2024, 3, 15), QTime(10, 20))},
        {"TextDateOnly", QVariant("2024-03-15"), QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
        {"TextNoSuchDay", QVariant("2024-02-30"), QDateTime()},
        {"TextNoSuchHour", QVariant("2024-03-15 25:00:00"), QDateTime()},
        {"TextNotADate", QVariant("hello"), QDateTime()},
        {"TextUsFormNotAccepted", QVariant("03/15/2024"), QDateTime()},
        {"EmptyText", QVariant(QString("")), QDateTime()},
        {"Null", QVariant(), QDateTime()},
        {"TypedNull", QVariant(QMetaType(QMetaType::QDateTime)), QDateTime()},
        {"Number", QVariant(45000), QDateTime()},
    };
}

class DbValueDate : public ::testing::TestWithParam<DateCase> {};

} // namespace

TEST_P(DbValueDate, IsDateAndDateOf) {
    const DateCase& row = GetParam();
    // isDate must agree with dateOf giving a valid result for every row.
    EXPECT_EQ(DbValue::isDate(row.value), row.expected.isValid());
    EXPECT_EQ(DbValue::dateOf(row.value), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DbValueDate, ::testing::ValuesIn(dateCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DbValue, DateOfZonedValueIsItsLocalWallClock) {
    // A UTC value is turned into the local wall clock in the local time spec, whatever zone the
    // process runs in.
    const QDateTime utc(QDate(2024, 3, 15), QTime(10, 0), Qt::UTC);
    EXPECT_EQ(DbValue::dateOf(QVariant(utc)), utc.toLocalTime());
    EXPECT_EQ(DbValue::dateOf(QVariant(utc)).timeSpec(), Qt::LocalTime);
}

TEST(DbValue, TextOf) {
    // Null and empty text both give "". Doubles give their shortest form, so 0.1 stays "0.1". A
    // bool gives "True", and dates use a blank before the time.
    EXPECT_EQ(DbValue::textOf(QVariant()), "");
    EXPECT_EQ(DbValue::textOf(QVariant(QString(""))), "");
    EXPECT_EQ(DbValue::textOf(QVariant("abc")), "abc");
    EXPECT_EQ(DbValue::textOf(QVariant(42)), "42");
    EXPECT_EQ(DbValue::textOf(QVariant(qlonglong(-7))), "-7");
    EXPECT_EQ(DbValue::textOf(QVariant(0.1)), "0.1");
    EXPECT_EQ(DbValue::textOf(QVariant(1234.5)), "1234.5");
    EXPECT_EQ(DbValue::textOf(QVariant(true)), "True");
    EXPECT_EQ(DbValue::textOf(QVariant(march15)), "2024-03-15 10:20:30");
    EXPECT_EQ(DbValue::textOf(QVariant(QDate(2024, 3, 15))), "2024-03-15");
    EXPECT_EQ(DbValue::textOf(QVariant(QByteArray("bytes"))), "bytes");
}

TEST(DbValue, ForBindingTurnsDatesIntoWallClockText) {
    // Dates become wall-clock text so a driver cannot shift them between zones. A typed null stays
    // invalid, and other values, including bytes with a zero, pass unchanged.
    EXPECT_EQ(DbValue::forBinding(QVariant(march15)), QVariant(QString("2024-03-15 10:20:30")));
    EXPECT_EQ(DbValue::forBinding(QVariant(QDate(2024, 3, 15))), QVariant(QString("2024-03-15")));
    EXPECT_FALSE(DbValue::forBinding(QVariant(QMetaType(QMetaType::Int))).isValid());
    EXPECT_EQ(DbValue::forBinding(QVariant(5)), QVariant(5));
    EXPECT_EQ(DbValue::forBinding(QVariant(QByteArray("\0x", 2))), QVariant(QByteArray("\0x", 2)));
}

// On PostgreSQL a backslash makes the literal an E'' one with backslashes
// doubled, which reads the same whatever standard_conforming_strings says;
// elsewhere, and without backslashes, the plain form is kept.
TEST(DbValue, TextLiteralsPerDriver) {
    struct Case {
        const char* text;
        DbDriverKind driver;
        const char* literal;
    };
    // For example, a\'b on PostgreSQL becomes E'a\\''b': the backslash and the quote are each
    // doubled inside an E'' literal. The same text on every other driver keeps its backslash and
    // only doubles the quote.
    const Case cases[] = {
        {"O'Brien", DbDriverKind::PostgreSql, "'O''Brien'"},
        {"", DbDriverKind::PostgreSql, "''"},
        {"a\\'b", DbDriverKind::PostgreSql, "E'a\\\\''b'"},
        {"trailing\\", DbDriverKind::PostgreSql, "E'trailing\\\\'"},
        {"\\\\", DbDriverKind::PostgreSql, "E'\\\\\\\\'"},
        {"$$", DbDriverKind::PostgreSql, "'$$'"},
        {"a\\'b", DbDriverKind::Sqlite, "'a\\''b'"},
        {"a\\'b", DbDriverKind::Odbc, "'a\\''b'"},
        {"a\\'b", DbDriverKind::None, "'a\\''b'"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        // The C strings are read as UTF-8 on both sides, so each case compares whole QStrings.
        EXPECT_EQ(DbValue::quoteText(QString::fromUtf8(row.text), row.driver),
                  QString::fromUtf8(row.literal));
    }
}

TEST(DbValue, Literals) {
    // Without a driver, only quotes are doubled and a backslash stays as it is.
    EXPECT_EQ(DbValue::quoteText("O'Brien"), "'O''Brien'");
    EXPECT_EQ(DbValue::quoteText("''"), "''''''");
    EXPECT_EQ(DbValue::quoteText(""), "''");
    EXPECT_EQ(DbValue::quoteText("a\\b"), "'a\\b'");
    EXPECT_EQ(DbValue::quoteDateTime(march15), "'2024-03-15 10:20:30'");
    EXPECT_EQ(DbValue::doubleLiteral(1234.5), "1234.5");
    EXPECT_EQ(DbValue::doubleLiteral(-0.25), "-0.25");
    // Large doubles use exponent form. NaN and infinities become quoted words, since they have no
    // plain numeric literal.
    EXPECT_EQ(DbValue::doubleLiteral(1e20), "1e+20");
    EXPECT_EQ(DbValue::doubleLiteral(std::nan("")), "'NaN'");
    EXPECT_EQ(DbValue::doubleLiteral(-INFINITY), "'-Infinity'");
}
