// Numbers read from keys when they are used: a value that is no number or out
// of range is replaced, and the log names the key, the value and the
// replacement, so that a typing error neither stops the work nor hides.
#include "core/JournalLine.h"
#include "core/Services.h"
#include "core/SettingValues.h"
#include "core/TextLogger.h"

#include "support/StandardErrorCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace limsbridge;

namespace {

struct Row {
    const char* text;
    double expected;
    const char* line; // empty: nothing is logged
};

TEST(SettingValues, ReplacesWhatCannotBeUsedAndSaysSo) {
    QTemporaryDir dir;
    Services services;
    TextLogger& logger = services.logger();
    SettingReports reports(services);
    logger.setLogPath(dir.path() + "/log");
    logger.setEnabled(true);
    logger.setBufferLength(1);
    logger.setVerbosity(0);

    const NumberRule minutes{10, 0, 1440, 10};
    const QString key = "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE";
    const Row rows[] = {
        {"30", 30, ""},
        {" 2.5 ", 2.5, ""},
        {"0", 0, ""},
        {"1440", 1440, ""},
        {"1,000", 1000, ""},
        {"1,5", 10, "holds '1,5', which is no number; using 10 instead."},
        {"2,50", 10, "holds '2,50', which is no number; using 10 instead."},
        {"1,", 10, "holds '1,', which is no number; using 10 instead."},
        {"ten", 10, "holds 'ten', which is no number; using 10 instead."},
        {"", 10, "holds '', which is no number; using 10 instead."},
        {"-3", 10, "holds '-3', outside 0 to 1440; using 10 instead."},
        {"4294967297", 1440, "holds '4294967297', outside 0 to 1440; using 1440 instead."},
        {"1E+300", 1440, "holds '1E+300', outside 0 to 1440; using 1440 instead."},
    };
    QStringList expectedLines;
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(SettingValues::Number(key, row.text, minutes, reports), row.expected) << row.text;
        if (*row.line)
            expectedLines << "Setting " + key + " " + row.line;
    }
    // Read again at every write, a value that stays wrong is told once per run.
    for (int write = 0; write < 3; ++write)
        EXPECT_DOUBLE_EQ(SettingValues::Number(key, "1E+300", minutes, reports), 1440);
    reports.forget();
    SettingValues::Number(key, "1E+300", minutes, reports);
    expectedLines << "Setting " + key + " holds '1E+300', outside 0 to 1440; using 1440 instead.";
    logger.closeLog();

    QFile file(logger.currentFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        if (line.contains("Setting "))
            lines << line.mid(line.indexOf("Setting "));
    EXPECT_EQ(lines, expectedLines);
}

// A service goes on with the replacement; the journal gets the line as a
// warning, once as the log does. A window or a terminal gets nothing.
TEST(SettingValues, AReplacementIsAWarningInTheJournal) {
    const NumberRule minutes{10, 0, 1440, 10};
    const QString key = "OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE";
    Services services;
    SettingReports reports(services);
    {
        limsbridge::testing::StandardErrorCapture captured;
        EXPECT_DOUBLE_EQ(SettingValues::Number(key, "ten", minutes, reports), 10);
        EXPECT_EQ(captured.text(), "");
    }
    reports.forget();
    services.setStandardErrorToJournal(true);
    limsbridge::testing::StandardErrorCapture captured;
    for (int write = 0; write < 3; ++write)
        EXPECT_DOUBLE_EQ(SettingValues::Number(key, "ten", minutes, reports), 10);
    EXPECT_DOUBLE_EQ(SettingValues::Number(key, "-3", minutes, reports), 10);
    EXPECT_EQ(captured.text(), "<4>Setting " + key + " holds 'ten', which is no number; using 10 instead.\n" +
                                   "<4>Setting " + key +
                                   " holds '-3', outside 0 to 1440; using 10 instead.\n");
}

} // namespace
