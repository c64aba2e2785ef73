// Dates written as text, as laboratory sources deliver them.
#include "core/DateText.h"

#include "core/TextLogger.h"
#include "platform/SystemTimeZone.h"
#include "support/ScopedChange.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

} // namespace

TEST(DateText, ReadsUsAndIsoTexts) {
    struct Row {
        const char* text;
        QDateTime expected;
    };
    const Row rows[] = {
        // Month first, 12-hour clock.
        {"12/11/2026 12:15:00 PM", at(2026, 12, 11, 12, 15)},
        {"12/11/2026 12:15 PM", at(2026, 12, 11, 12, 15)},
        {"12/11/2026 12:15:00 AM", at(2026, 12, 11, 0, 15)},
        {"12/11/2026 1:15:30 PM", at(2026, 12, 11, 13, 15, 30)},
        {"3/5/2024 9:05 am", at(2024, 3, 5, 9, 5)},
        {"3/5/2024 9:05PM", at(2024, 3, 5, 21, 5)},
        {"3/5/2024 9:05 p", at(2024, 3, 5, 21, 5)},
        {"03/05/2024 11:59:59 PM", at(2024, 3, 5, 23, 59, 59)},
        // Month first, 24-hour clock.
        {"12/11/2026 13:15", at(2026, 12, 11, 13, 15)},
        {"12/11/2026 13:15:45", at(2026, 12, 11, 13, 15, 45)},
        {"12/11/2026 0:00", at(2026, 12, 11)},
        {"12-11-2026 13:15", at(2026, 12, 11, 13, 15)},
        {"12/11/2026", at(2026, 12, 11)},
        {"2/29/2024", at(2024, 2, 29)},
        {"12/11/26 13:15", at(2026, 12, 11, 13, 15)},
        {"12/11/29", at(2029, 12, 11)},
        {"12/11/30", at(1930, 12, 11)},
        // ISO.
        {"2026-12-11 12:15:00", at(2026, 12, 11, 12, 15)},
        {"2026-12-11T12:15:00", at(2026, 12, 11, 12, 15)},
        {"2026-12-11T12:15", at(2026, 12, 11, 12, 15)},
        {"2026-12-11 12:15:00.5", at(2026, 12, 11, 12, 15, 0, 500)},
        {"2026-12-11 12:15:00.123", at(2026, 12, 11, 12, 15, 0, 123)},
        {"2026-12-11T12:15:00.1234567", at(2026, 12, 11, 12, 15, 0, 123)},
        {"2026-12-11", at(2026, 12, 11)},
        {"2026/12/11 08:00", at(2026, 12, 11, 8)},
        // Day before an English month name.
        {"11-Dec-2026 01:30:00 PM", at(2026, 12, 11, 13, 30)},
        {"11-DEC-26", at(2026, 12, 11)},
        {"5 March 2024 14:00", at(2024, 3, 5, 14)},
        // Blanks around and between the parts.
        {"  12/11/2026   1:15 PM ", at(2026, 12, 11, 13, 15)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DateText::Parse(QString::fromLatin1(row.text)), row.expected) << row.text;
        EXPECT_EQ(DateText::Read(QVariant(QString::fromLatin1(row.text))), row.expected) << row.text;
    }
}

TEST(DateText, RefusesTextsThatAreNoDate) {
    const char* const texts[] = {
        "",
        "pending",
        "13/11/2026",             // no month 13
        "2/30/2024",              // no 30 February
        "2024-02-30 10:00:00",    // the same in ISO
        "12/11/2026 24:00",       // no hour 24
        "12/11/2026 13:15 PM",    // 13 o'clock has no AM/PM
        "12/11/2026 0:15 AM",     // nor has 0 o'clock
        "12/11/2026 12:60",       // no minute 60
        "12/11/2026 12:5",        // minutes have two digits
        "12/11/2026 12:15:00 XM", // no such designator
        "12/11/2026T12:15",       // "T" only follows an ISO date
        "12/11/202",              // three-digit year
        "12/11-2026",             // mixed separators
        "12/11/2026 12:15 PM x",  // text left over
        "2026-12-11 12:15:00+01", // a zone is not a wall-clock time
        "11-Foo-2026",
        "12:15",   // a time without a date
        "44175.5", // a serial date number as text
    };
    for (const char* text : texts) {
        EXPECT_FALSE(DateText::Parse(QString::fromLatin1(text)).isValid()) << text;
    }
}

TEST(DateText, ValuesAsDriversHandThemOver) {
    struct Row {
        const char* name;
        QVariant value;
        QDateTime expected;
        bool blank;
    };
    const Row rows[] = {
        {"date-time", QVariant(at(2026, 12, 11, 12, 15)), at(2026, 12, 11, 12, 15), false},
        {"date", QVariant(QDate(2026, 12, 11)), at(2026, 12, 11), false},
        {"text", QVariant(QStringLiteral("12/11/2026 1:15 PM")), at(2026, 12, 11, 13, 15), false},
        {"bytes", QVariant(QByteArray("2026-12-11 13:15")), at(2026, 12, 11, 13, 15), false},
        {"null", QVariant(), QDateTime(), true},
        {"typed null", QVariant(QMetaType(QMetaType::QString)), QDateTime(), true},
        {"blank text", QVariant(QStringLiteral("   ")), QDateTime(), true},
        {"number", QVariant(44175.5), QDateTime(), false},
        {"unreadable text", QVariant(QStringLiteral("soon")), QDateTime(), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DateText::Read(row.value), row.expected) << row.name;
        EXPECT_EQ(DateText::IsBlank(row.value), row.blank) << row.name;
    }
}

// A stored time that the computer's zone skips as daylight time begins is
// read as the time the clock shows as long after the change, and the log
// says so once; the hour a change back repeats keeps the reading it had.
TEST(DateText, ATimeTheClockSkipsIsMovedPastTheChangeAndLogged) {
    QTemporaryDir home;
    TextLogger logger;
    logger.setLogPath(home.path() + "/log");
    logger.setEnabled(true);
    logger.setBufferLength(1);
    logger.setVerbosity(0);
    RestoreAtExit systemZone([] { SystemTimeZone::setZone(QTimeZone()); });

    struct Row {
        const char* zone;
        const char* text;
        const char* expected;
        const char* read; // the time the log line names; empty: nothing is logged
    };
    const Row rows[] = {
        {"America/New_York", "03/10/2024 02:30", "2024-03-10 03:30:00", "3/10/2024 3:30:00 AM"},
        {"America/New_York", "3/10/2024 2:00:00 AM", "2024-03-10 03:00:00", "3/10/2024 3:00:00 AM"},
        {"America/New_York", "2024-03-10 02:59:59", "2024-03-10 03:59:59", "3/10/2024 3:59:59 AM"},
        {"America/New_York", "03-10-2024 02:30:00", "2024-03-10 03:30:00", "3/10/2024 3:30:00 AM"},
        {"Europe/Berlin", "2024-03-31T02:15", "2024-03-31 03:15:00", "3/31/2024 3:15:00 AM"},
        {"Australia/Lord_Howe", "10/6/2024 2:10", "2024-10-06 02:40:00", "10/6/2024 2:40:00 AM"},
        {"America/New_York", "03/10/2024 01:59:59", "2024-03-10 01:59:59", ""},
        {"America/New_York", "03/10/2024 03:00", "2024-03-10 03:00:00", ""},
        {"America/New_York", "11/03/2024 01:30", "2024-11-03 01:30:00", ""},
        {"Europe/Berlin", "03/10/2024 02:30", "2024-03-10 02:30:00", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.text);
        SystemTimeZone::setZone(QTimeZone(row.zone));
        QFile::remove(logger.currentFile());
        const QDateTime read = DateText::Parse(QString::fromLatin1(row.text), &logger);
        ASSERT_TRUE(read.isValid());
        EXPECT_EQ(read.toString("yyyy-MM-dd HH:mm:ss"), row.expected);
        logger.closeLog();
        QStringList lines;
        QFile file(logger.currentFile());
        if (file.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
                lines << line.mid(line.indexOf("The date"));
        const QStringList expected =
            *row.read ? QStringList{QString("The date '") + row.text + "' names a time that " + row.zone +
                                    " skips as daylight time begins; it is read as " + row.read + "."}
                      : QStringList{};
        EXPECT_EQ(lines, expected);
    }
    // The fields as written, for a picker that shows what is stored: no move, no line.
    SystemTimeZone::setZone(QTimeZone("America/New_York"));
    QFile::remove(logger.currentFile());
    EXPECT_EQ(DateText::ParseFields("03/10/2024 02:30").toString("yyyy-MM-dd HH:mm:ss"),
              "2024-03-10 02:30:00");
    EXPECT_FALSE(QFile::exists(logger.currentFile()));
}
