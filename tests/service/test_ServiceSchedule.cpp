// When the next scheduled import is due, for each schedule, at start and after a run.
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/CoreKeys.h"
#include "core/Services.h"
#include "core/SettingValues.h"
#include "platform/RaisedError.h"
#include "service/ServiceSchedule.h"

#include <gtest/gtest.h>

using namespace limsbridge;

namespace {

// Builds a local time on the given day of May 2024, so table rows only need day and clock; seconds
// default to 0.
QDateTime at(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute, second));
}

// One case of the table: the six schedule settings as the raw text stored in the configuration,
// the current time, whether the reckoning is the one at service start (initial) or the one after a
// run, and the run expected next.
struct ScheduleRow {
    const char* name;
    const char* hourly;
    const char* hourlyMinute;
    const char* minutely;
    const char* minutelyMinute;
    const char* dailyHour;
    const char* dailyMinute;
    QDateTime now;
    bool initial;
    QDateTime next;
};

// Worked cases: at start, a daily 00:01 already passed at 10:00 yields today's 00:01, a time in
// the past, while after a run it moves to the next day. Hourly 15 yields the current hour's :15 at
// start and the next hour's after a run. Minute 75 counts from the hour, so 10:00 plus 75 minutes
// is 11:15. Minutely yields now itself at start and now plus 10 minutes after a run. A minute of
// 0.5 is 30 seconds. Day 31 rolls into June 1.
const ScheduleRow kRows[] = {
    {"daily 00:01 at start, already passed", "NO", "1", "NO", "10", "0", "1", at(15, 10, 0), true,
     at(15, 0, 1)},
    {"daily 00:01 after a run", "NO", "1", "NO", "10", "0", "1", at(15, 10, 0), false, at(16, 0, 1)},
    {"daily 23:59 at start, still ahead", "NO", "1", "NO", "10", "23", "59", at(15, 10, 0), true,
     at(15, 23, 59)},
    {"daily at the end of the month", "NO", "1", "NO", "10", "6", "30", at(31, 6, 30), false,
     QDateTime(QDate(2024, 6, 1), QTime(6, 30))},
    {"daily with a fractional minute", "NO", "1", "NO", "10", "1", "0.5", at(15, 0, 0), true,
     at(15, 1, 0, 30)},
    {"hourly 15 started at 10:20", "YES", "15", "NO", "10", "0", "1", at(15, 10, 20), true, at(15, 10, 15)},
    {"hourly 15 after a run at 10:20", "YES", "15", "NO", "10", "0", "1", at(15, 10, 20), false,
     at(15, 11, 15)},
    {"hourly 15 started at 10:05", "YES", "15", "NO", "10", "0", "1", at(15, 10, 5), true, at(15, 10, 15)},
    {"hourly 15 after a run at 10:15", "YES", "15", "NO", "10", "0", "1", at(15, 10, 15), false,
     at(15, 11, 15)},
    {"hourly after a run at 23:15", "YES", "15", "NO", "10", "0", "1", at(15, 23, 15), false, at(16, 0, 15)},
    {"hourly minute past the hour", "YES", "75", "NO", "10", "0", "1", at(15, 10, 5), true, at(15, 11, 15)},
    {"minutely at start", "NO", "1", "YES", "10", "0", "1", at(15, 10, 0, 30), true, at(15, 10, 0, 30)},
    {"minutely after a run", "NO", "1", "YES", "10", "0", "1", at(15, 10, 0, 30), false, at(15, 10, 10, 30)},
    {"minutely across midnight", "NO", "1", "YES", "10", "0", "1", at(15, 23, 55), false, at(16, 0, 5)},
    {"hourly wins over minutely", "YES", "15", "YES", "10", "0", "1", at(15, 10, 20), false, at(15, 11, 15)},
};

class ServiceScheduleTest : public ::testing::Test {
protected:
    // Registers every core key with its default before each test, so the unset schedule keys fall
    // back to those defaults (daily hour 0, minute 1, as the later tests show).
    void SetUp() override { RegisterCoreKeys(m_services.config(), at(15, 0, 0)); }

    // Keys are joined to the schedule section with a backslash, as in
    // OPTIONS\AUTOMATED_IMPORT\SCHEDULE\HOURLY.
    void set(const char* key, const char* value) {
        m_services.config().setItem(QStringLiteral("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\") + key, value);
    }

    //! The next run as the scheduler reckons it with these settings.
    QDateTime nextRun(const QDateTime& now, bool initial) {
        // m_reports is handed in so that a value the scheduler cannot use is reported there
        // instead of failing the call.
        return NextScheduledRun(m_services.config(), m_reports, now, initial);
    }

    // Declared before m_reports, which is built from it, so it must stay first for the members to
    // initialise in the right order.
    Services m_services;
    SettingReports m_reports{m_services};
};

} // namespace

TEST_F(ServiceScheduleTest, NextRunForEachSchedule) {
    // All rows share one fixture, so each row sets all six keys; otherwise a row would inherit the
    // previous row's values.
    for (const ScheduleRow& row : kRows) {
        // Names the failing row in the test output.
        SCOPED_TRACE(row.name);
        set("HOURLY", row.hourly);
        set("HOURLY_MINUTE", row.hourlyMinute);
        set("MINUTELY", row.minutely);
        set("MINUTELY_MINUTE", row.minutelyMinute);
        set("DAILY_HOUR", row.dailyHour);
        set("DAILY_MINUTE", row.dailyMinute);
        // Compared as ISO strings so a mismatch prints two readable times.
        EXPECT_EQ(nextRun(row.now, row.initial).toString(Qt::ISODate).toStdString(),
                  row.next.toString(Qt::ISODate).toStdString());
    }
}

TEST_F(ServiceScheduleTest, TheDailySwitchIsNotConsulted) {
    set("DAILY", "NO");
    set("HOURLY", "NO");
    set("MINUTELY", "NO");
    // With every switch off, the daily schedule still applies at its defaults: after a run at
    // 10:00 on the 15th, next is 00:01 on the 16th.
    EXPECT_EQ(nextRun(at(15, 10, 0), false), at(16, 0, 1));
    // Only the exact upper-case word switches a schedule on.
    set("HOURLY", "yes");
    set("MINUTELY", "Yes");
    // Lower-case and mixed-case words leave both switches off, so the result is unchanged.
    EXPECT_EQ(nextRun(at(15, 10, 0), false), at(16, 0, 1));
}

// A value that is no number takes what the service settings would show for
// it (hour 0, minute 1, every 10 minutes); the scheduler logs the replacement.
TEST_F(ServiceScheduleTest, ATimeThatIsNoNumberTakesTheSettingsDefault) {
    set("HOURLY", "YES");
    set("HOURLY_MINUTE", "quarter past");
    // "quarter past" falls back to minute 1: after a run at 10:00 the next hourly run is 11:01.
    EXPECT_EQ(nextRun(at(15, 10, 0), false), at(15, 11, 1));
    set("HOURLY", "NO");
    set("DAILY_HOUR", "");
    set("DAILY_MINUTE", "6:30");
    // An empty hour becomes 0 and "6:30" becomes minute 1; at start that is today's 00:01.
    EXPECT_EQ(nextRun(at(15, 10, 0), true), at(15, 0, 1));
    set("MINUTELY", "YES");
    set("MINUTELY_MINUTE", "ten");
    // "ten" becomes the default of 10 minutes: 10:00 plus 10 minutes is 10:10.
    EXPECT_EQ(nextRun(at(15, 10, 0), false), at(15, 10, 10));
    // A number too large for any calendar is cut, not overflowed.
    set("MINUTELY_MINUTE", "1E+300");
    // Only validity is checked; the exact time after the cut is left open.
    EXPECT_TRUE(nextRun(at(15, 10, 0), false).isValid());
}
