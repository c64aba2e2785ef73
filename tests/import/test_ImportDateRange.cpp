// The default date range of an import: service mode from the configured
// default last run, the dialogs of interactive mode (through the question
// interface) or the fixed dates, and the UTC variant with its offsets; then
// the per-facility starts from stored last-run rows and lock dates.
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/CoreKeys.h"
#include "core/ServerClock.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "import/DateRangeQuestion.h"
#include "import/ImportDateRange.h"
#include "import/RunContext.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/RunDates.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "platform/RaisedError.h"
#include "platform/SystemTimeZone.h"
#include "support/ScopedChange.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Builds a local date-time with no zone given, the form the range results are compared in.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Comparing text ignores milliseconds and the time spec, and makes failures print both date-times
// readably.
std::string text(const QDateTime& t) {
    return t.toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

// Fixed clock of every test here. Its seconds matter because some range ends are cut to the minute
// or the hour.
const QDateTime kNow = at(2024, 5, 15, 10, 47, 12);

// The dialogs as the user interface would answer them, recording what they were given.
class ScriptedDialogs : public DateRangeQuestion {
public:
    // Returned by both dialogs. It stays default-constructed until a test sets it.
    DateRangeAnswer answer;
    int localAsked = 0;
    int utcAsked = 0;
    // Set only when the UTC dialog is asked, and -1 until then.
    qint32 zoneId = -1;
    double collectorOffset = 0;
    double interfaceOffset = 0;

    DateRangeAnswer AskDateRange() override {
        ++localAsked;
        return answer;
    }
    // The script ignores the server clock and keeps only the zone and the two offsets for the
    // checks.
    DateRangeAnswer AskDateRangeUtc(qint32 id, double collector, double interface, ServerClock&) override {
        ++utcAsked;
        zoneId = id;
        collectorOffset = collector;
        interfaceOffset = interface;
        return answer;
    }
};

class ImportDateRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is fixed before RegisterCoreKeys is given kNow, from which the default last
        // run's startup default, 2024-05-14 00:00, follows.
        Clock::setFixed(kNow);
        m_logger.setLogPath(m_home.path() + "/log");
        m_logger.setEnabled(true);
        m_logger.setBufferLength(1);
        // Verbosity 9 keeps every line the tests look for. One test lowers it to 4.
        m_logger.setVerbosity(9);
        RegisterCoreKeys(m_config, kNow);
        startRun(true);
    }
    // Gives the clock back its real source, so the fixed time does not outlive the test.
    void TearDown() override { Clock::setSource({}); }

    //! The next run is a scheduled one, or a window's whose dialogs are the scripted ones.
    void startRun(bool scheduled) {
        m_scheduled = scheduled;
        m_run.reset();
    }
    //! The run, started with the settings as they are when it is first asked for.
    RunContext& run() {
        // Made lazily, so the RunContext takes the scheduled flag and the settings in force at the
        // first run() after startRun() or set().
        if (!m_run) {
            RunQuestions questions;
            questions.dateRange = &m_dialogs;
            // Test mode is off, the scheduled flag comes from startRun(), and the last member is
            // left empty.
            m_run = std::make_unique<RunContext>(m_services, RunContext::Options{false, m_scheduled, {}},
                                                 questions);
        }
        return *m_run;
    }

    QStringList logLines() const {
        QFile file(m_logger.currentFile());
        QStringList lines;
        // Drops each line's first 11 characters, the logger's prefix, so only the text is
        // compared. A log file that does not exist gives an empty list.
        if (file.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
                lines << line.mid(11);
        return lines;
    }

    //! A setting changed before the next run (a running one keeps its own).
    void set(const char* key, const QString& value) {
        m_config.setItem(QString::fromUtf8(key), value);
        // Dropping the run makes the next run() build a new one that reads the new value.
        m_run.reset();
    }

    QTemporaryDir m_home;
    Services m_services;
    // These references into m_services are declared after it, so they are initialised after it.
    TextLogger& m_logger = m_services.logger();
    ConfigStore& m_config = m_services.config();
    ScriptedDialogs m_dialogs;
    bool m_scheduled = true;
    std::unique_ptr<RunContext> m_run;
    // Shared by tests that call the range functions once. Tests that call them repeatedly make a
    // fresh RunDates per call, so earlier starts do not carry over.
    RunDates m_lastRun{m_services, m_config};
    // Zone ID 7, collector offset +60 minutes and this computer's offset -300 minutes, which the
    // UTC dialog test sees passed on in that order.
    const ImportDateRangeCollector m_collector{7, 60, -300};
};

} // namespace

TEST_F(ImportDateRangeTest, ServiceModeRunsFromTheDefaultLastRunToNow) {
    set("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "03-01-2024 06:30:00");
    ASSERT_TRUE(ChooseImportDateRange(run(), m_lastRun, m_collector));
    // A facility without a last-run row starts at the default start.
    EXPECT_EQ(text(m_lastRun.StartDate("NORTH")), "2024-03-01 06:30:00");
    // The end of a service range is the current time, seconds included.
    EXPECT_EQ(text(m_lastRun.enddate("NORTH")), text(kNow));
    EXPECT_EQ(m_dialogs.localAsked + m_dialogs.utcAsked, 0);
    // The local service path writes no log line.
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(ImportDateRangeTest, TheStartupDefaultOfTheDefaultLastRunIsYesterday) {
    ASSERT_TRUE(ChooseImportDateRange(run(), m_lastRun, m_collector));
    // 2024-05-15 10:47:12 less one day, taken at midnight.
    EXPECT_EQ(text(m_lastRun.StartDate("NORTH")), "2024-05-14 00:00:00");
}

TEST_F(ImportDateRangeTest, DateSettingsAreReadMonthFirstInEitherSeparator) {
    // The last form shows that an ISO date is accepted as well.
    const std::pair<const char*, const char*> forms[] = {
        {"12-31-2023 23:59:58", "2023-12-31 23:59:58"},
        {"12/31/2023 11:59:58 PM", "2023-12-31 23:59:58"},
        {"1/2/2024", "2024-01-02 00:00:00"},
        {"2024-01-02 03:04:05", "2024-01-02 03:04:05"},
    };
    for (const auto& [stored, expected] : forms) {
        set("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", stored);
        // A fresh RunDates per form, so the start from an earlier form does not carry over.
        RunDates lastRun(m_services, m_config);
        ASSERT_TRUE(ChooseImportDateRange(run(), lastRun, m_collector)) << stored;
        EXPECT_EQ(text(lastRun.StartDate("X")), expected) << stored;
    }
}

// A default last run stored at a time the clock skipped (the night daylight
// time began) is no error: the range starts where the clock went on.
TEST_F(ImportDateRangeTest, ADefaultLastRunInTheSkippedHourStartsAfterTheChange) {
    SystemTimeZone::setZone(QTimeZone("America/New_York"));
    RestoreAtExit systemZone([] { SystemTimeZone::setZone(QTimeZone()); });
    set("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "03-10-2024 02:30:00");
    ASSERT_TRUE(ChooseImportDateRange(run(), m_lastRun, m_collector));
    // 02:30 falls in the hour that is skipped on 2024-03-10, so it is read one hour later as
    // 03:30, and the log says so once.
    EXPECT_EQ(text(m_lastRun.StartDate("NORTH")), "2024-03-10 03:30:00");
    EXPECT_EQ(logLines(), QStringList{"The date '03-10-2024 02:30:00' names a time that America/New_York "
                                      "skips as daylight time begins; it is read as 3/10/2024 3:30:00 AM."});
}

TEST_F(ImportDateRangeTest, ADateSettingThatIsNoDateRaisesTypeMismatch) {
    // A word, an empty text, and month 13 with day 45 are all refused.
    for (const char* bad : {"yesterday", "", "13-45-2024 00:00:00"}) {
        set("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", bad);
        try {
            // Expected to throw. Reaching ADD_FAILURE means the call returned normally.
            ChooseImportDateRange(run(), m_lastRun, m_collector);
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const RaisedError& error) {
            EXPECT_EQ(error.number(), 13);
            EXPECT_EQ(error.description(), "Type mismatch");
        }
    }
}

TEST_F(ImportDateRangeTest, TheIndirectSwitchIsReadAsABoolean) {
    set("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "03-01-2024 06:30:00");
    // Direct: the start is not shifted; indirect: the collector's 60 minutes come off.
    const std::pair<const char*, const char*> values[] = {
        {"FALSE", "2024-03-01 06:30:00"}, {"false", "2024-03-01 06:30:00"}, {"0", "2024-03-01 06:30:00"},
        {"TRUE", "2024-03-01 05:30:00"},  {"True", "2024-03-01 05:30:00"},  {"-1", "2024-03-01 05:30:00"},
    };
    // Each pair must give the stated start. "-1" counts as true, and "YES" counts as neither true
    // nor false.
    for (const auto& [value, start] : values) {
        set("ZURIVARU\\G2_INDIRECT_TYPE", value);
        RunDates lastRun(m_services, m_config);
        ASSERT_TRUE(ChooseImportDateRange(run(), lastRun, m_collector)) << value;
        EXPECT_EQ(text(lastRun.StartDate("X")), start) << value;
    }
    set("ZURIVARU\\G2_INDIRECT_TYPE", "YES");
    // A value that is not a boolean raises instead of falling back to a default.
    EXPECT_THROW(ChooseImportDateRange(run(), m_lastRun, m_collector), RaisedError);
}

TEST_F(ImportDateRangeTest, ServiceModeUtcShiftsBothEndsByTheirOffsets) {
    set("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "03-01-2024 00:00:00");
    // The server's clock runs 20 minutes ahead: 11:07 there, cut to 11:00.
    run().serverClock().setOffsetSeconds(20 * 60);
    // Start traced: 2024-03-01 00:00 minus 60 minutes crosses into the leap day, 2024-02-29 23:00.
    // End: 10:47:12 plus the server's 20 minutes is 11:07:12, cut to 11:00, and minus -300 minutes
    // gives 16:00.
    ASSERT_TRUE(ChooseImportDateRangeUtc(run(), m_lastRun, m_collector));
    // Start: minus the collector's +60 minutes; end: minus this computer's -300 minutes.
    EXPECT_EQ(text(m_lastRun.StartDate("X")), "2024-02-29 23:00:00");
    EXPECT_EQ(text(m_lastRun.enddate("X")), "2024-05-15 16:00:00");
    EXPECT_TRUE(
        logLines().contains("NT Service UTC Dates from: 2/29/2024 11:00:00 PM to 5/15/2024 4:00:00 PM"));

    // At verbosity 4 the line is not written.
    m_logger.setVerbosity(4);
    // A fresh RunDates for the second call. The count of 1 below is the line from the first call,
    // at verbosity 9.
    RunDates quiet(m_services, m_config);
    ASSERT_TRUE(ChooseImportDateRangeUtc(run(), quiet, m_collector));
    EXPECT_EQ(logLines().count("NT Service UTC Dates from: 2/29/2024 11:00:00 PM to 5/15/2024 4:00:00 PM"),
              1);
}

TEST_F(ImportDateRangeTest, InteractiveModeAsksTheDialogAndWritesTheRange) {
    startRun(false);
    // Answer fields: not cancelled, then start and end.
    m_dialogs.answer = {false, at(2024, 5, 14), at(2024, 5, 15, 10, 47)};
    ASSERT_TRUE(ChooseImportDateRange(run(), m_lastRun, m_collector));
    EXPECT_EQ(m_dialogs.localAsked, 1);
    EXPECT_EQ(text(m_lastRun.StartDate("X")), "2024-05-14 00:00:00");
    EXPECT_EQ(text(m_lastRun.enddate("X")), "2024-05-15 10:47:00");
    const QStringList expected = {"Waiting for user to select import date range ...",
                                  "Date Range selected : from 05/14/2024 00:00:00 to 05/15/2024 10:47:00"};
    // Only these two lines are logged. The local interactive path applies no shift to the dialog's
    // range.
    EXPECT_EQ(logLines(), expected);
}

TEST_F(ImportDateRangeTest, CancellingEitherDialogStopsTheImport) {
    startRun(false);
    // A default start set before the dialogs. It must survive both cancellations unchanged.
    m_lastRun.setDefaultStart(at(2000, 1, 1));
    m_dialogs.answer = {true, at(2024, 5, 1), at(2024, 5, 2)};
    EXPECT_FALSE(ChooseImportDateRange(run(), m_lastRun, m_collector));
    // The UTC entry point writes the same cancellation line, which gives 2 such lines in the log.
    EXPECT_FALSE(ChooseImportDateRangeUtc(run(), m_lastRun, m_collector));
    EXPECT_EQ(logLines().count("Import cancelled by user."), 2);
    EXPECT_EQ(text(m_lastRun.StartDate("X")), "2000-01-01 00:00:00");
}

TEST_F(ImportDateRangeTest, OnlyTheExactWordTrueSwitchesTheDialogOff) {
    startRun(false);
    set("OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE", "04-02-2024 01:02:03");
    set("OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE", "04-03-2024 04:05:06");
    m_dialogs.answer = {false, at(2024, 5, 1), at(2024, 5, 2)};

    set("OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI", "True");
    // "True" is not the exact word, so the dialog is still asked and its start is used.
    ASSERT_TRUE(ChooseImportDateRange(run(), m_lastRun, m_collector));
    EXPECT_EQ(m_dialogs.localAsked, 1);
    EXPECT_EQ(text(m_lastRun.StartDate("A")), "2024-05-01 00:00:00");

    set("OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI", "TRUE");
    // Counted before the "TRUE" runs. An unchanged count shows that the fixed-date path logs
    // nothing.
    const qsizetype linesBefore = logLines().size();
    // Both indirect values are tried, to show that the fixed dates override the UTC branch.
    for (const char* indirect : {"FALSE", "TRUE"}) {
        set("ZURIVARU\\G2_INDIRECT_TYPE", indirect);
        RunDates lastRun(m_services, m_config);
        ASSERT_TRUE(ChooseImportDateRange(run(), lastRun, m_collector));
        // The fixed dates are used as they are, without any zone shift.
        EXPECT_EQ(text(lastRun.StartDate("B")), "2024-04-02 01:02:03") << indirect;
        EXPECT_EQ(text(lastRun.enddate("B")), "2024-04-03 04:05:06") << indirect;
    }
    // Still only the one dialog from the "True" run.
    EXPECT_EQ(m_dialogs.localAsked, 1);
    EXPECT_EQ(m_dialogs.utcAsked, 0);
    EXPECT_EQ(logLines().size(), linesBefore);
}

TEST_F(ImportDateRangeTest, InteractiveUtcPassesTheCollectorToTheDialogAndTakesItsUtcRange) {
    startRun(false);
    set("ZURIVARU\\G2_INDIRECT_TYPE", "TRUE");
    m_dialogs.answer = {false, at(2024, 5, 14, 9), at(2024, 5, 15, 9, 30)};
    // With the indirect switch on, the local entry point goes to the UTC dialog and hands it the
    // collector's zone and both offsets.
    ASSERT_TRUE(ChooseImportDateRange(run(), m_lastRun, m_collector));
    EXPECT_EQ(m_dialogs.utcAsked, 1);
    EXPECT_EQ(m_dialogs.zoneId, 7);
    EXPECT_EQ(m_dialogs.collectorOffset, 60);
    EXPECT_EQ(m_dialogs.interfaceOffset, -300);
    // The dialog's range is taken exactly as it comes back, with no further shift.
    EXPECT_EQ(text(m_lastRun.StartDate("X")), "2024-05-14 09:00:00");
    EXPECT_EQ(text(m_lastRun.enddate("X")), "2024-05-15 09:30:00");
    EXPECT_TRUE(logLines().contains("Date Range selected : from 05/14/2024 09:00:00 to 05/15/2024 09:30:00"));
}

TEST_F(ImportDateRangeTest, TheHeadlessDialogsConfirmWhatTheDialogsPreselect) {
    // Built from the services alone. Its own question object answers without any user.
    RunContext headless(m_services);
    const DateRangeAnswer local = headless.dateRangeQuestion().AskDateRange();
    EXPECT_FALSE(local.WasCancelled);
    EXPECT_EQ(text(local.start), "2024-05-14 00:00:00");
    // The end is now cut to the minute: 10:47:12 becomes 10:47:00.
    EXPECT_EQ(text(local.end), "2024-05-15 10:47:00");

    // Collector +60, this computer -300: 10:47 here is 16:47 at the collector;
    // its "yesterday and today" comes back in UTC, one hour earlier.
    const DateRangeAnswer utc =
        headless.dateRangeQuestion().AskDateRangeUtc(7, 60, -300, headless.serverClock());
    EXPECT_FALSE(utc.WasCancelled);
    EXPECT_EQ(text(utc.start), "2024-05-13 23:00:00");
    // The end traced: 10:47 at -300 minutes is 15:47 UTC.
    EXPECT_EQ(text(utc.end), "2024-05-15 15:47:00");
}

// Against the plant database: the gatherer's collector offsets, stored last
// runs and lock dates decide each facility's start.
TEST(ImportDateRangeWithPlant, FacilitiesStartAtTheirLastRunOrLockDate) {
    LB_REQUIRE_PG();
    // Fixed clock and New York zone for the plant test. Each is restored by its RestoreAtExit when
    // the function's scope ends.
    Clock::setFixed(kNow);
    RestoreAtExit realClock([] { Clock::setSource({}); });
    SystemTimeZone::setZone(QTimeZone("America/New_York"));
    RestoreAtExit systemZone([] { SystemTimeZone::setZone(QTimeZone()); });
    {
        // The inner block ends the environment before the RestoreAtExit objects declared above it
        // run.
        PlantDbEnvironment env(2);
        ASSERT_TRUE(env.addFacility("NORTH", "North plant"));
        ASSERT_TRUE(env.addFacility("SOUTH", "South plant"));
        ASSERT_TRUE(env.addFacility("EAST", "East plant"));
        ASSERT_TRUE(env.plant().addTimeZone(5, "Central Europe"));
        // Zone 5 with a bias of -60 for 2024. Collector 12 in zone 5 is later read with an offset
        // of +60 minutes.
        ASSERT_TRUE(env.plant().setTimeZoneBias(5, 2024, -60, -60));
        ASSERT_EQ(env.plant().addCollector("Lab", 12, 5), 12);
        ASSERT_TRUE(env.plant().setLastRun(12, "SOUTH", at(2024, 5, 10, 8)));
        // EAST's last run, 2024-04-01, is before the default start of 2024-05-01, so EAST's lock
        // date of 2024-05-12 decides its start.
        ASSERT_TRUE(env.plant().setLastRun(12, "EAST", at(2024, 4, 1)));
        // Later than the default start and than EAST's last run, earlier than the end.
        ASSERT_TRUE(env.plant().setLockDate("EAST", at(2024, 5, 12)));
        env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "05-01-2024 00:00:00");

        RunContext scheduled(env.services(), RunContext::Options{false, true, {}});
        VariableGatherer gatherer(env.services(), env.config());
        {
            // The manager and root connection exist only for these reads. The range choice below
            // runs after they are closed.
            ConnectionManager manager(env.logger());
            ASSERT_TRUE(ConfigureConnectionManager(manager, env.config()));
            DbConnection root;
            manager.ConfigCnn4QORROOT(root);
            ASSERT_NO_THROW(root.Open());
            ASSERT_TRUE(gatherer.ReadAboutCollector(12, root));
            ASSERT_TRUE(gatherer.LookupLastRun->ReadZuriVARU(12, root, true));
        }
        // Lock dates of the three facilities, joined with '~'.
        ASSERT_TRUE(gatherer.LookupLastRun->ReadZuriVARUFacilLockDates("NORTH~SOUTH~EAST"));

        ASSERT_TRUE(ChooseImportDateRange(scheduled, gatherer));
        RunDates& lastRun = *gatherer.LookupLastRun;
        // NORTH has no last-run row and starts at the default. SOUTH's 05-10 08:00 is after the
        // default, so it wins.
        EXPECT_EQ(text(lastRun.StartDate("NORTH")), "2024-05-01 00:00:00");
        EXPECT_EQ(text(lastRun.StartDate("SOUTH")), "2024-05-10 08:00:00");
        EXPECT_EQ(text(lastRun.StartDate("EAST")), "2024-05-12 00:00:00");
        EXPECT_EQ(text(lastRun.enddate("NORTH")), text(kNow));
        // A start at the lock date itself does not violate it.
        EXPECT_FALSE(lastRun.ViolatesLockDate("EAST"));

        // The same collector marked as storing UTC: the default start moves by
        // the collector's +60 minutes, the end by New York's -240 (daylight time).
        env.config().setItem("ZURIVARU\\G2_INDIRECT_TYPE", "TRUE");
        // A new RunContext, so the changed indirect setting is read.
        RunContext next(env.services(), RunContext::Options{false, true, {}});
        ASSERT_TRUE(ChooseImportDateRange(next, gatherer));
        EXPECT_EQ(gatherer.CollectorTimeZoneOffset(), 60);
        EXPECT_EQ(gatherer.InterfaceTimezoneOffset(), -240);
        // WEST has no row of any kind: the default 05-01 00:00 minus the collector's 60 minutes is
        // 04-30 23:00.
        EXPECT_EQ(text(lastRun.StartDate("WEST")), "2024-04-30 23:00:00");
        // End traced: 10:47:12 plus New York's 240 minutes is 14:47:12, cut to the hour as 14:00.
        EXPECT_EQ(text(lastRun.enddate("NORTH")), "2024-05-15 14:00:00");
        EXPECT_TRUE(env.logLines().contains(
            "NT Service UTC Dates from: 4/30/2024 11:00:00 PM to 5/15/2024 2:00:00 PM"));
        // Stored last runs and lock dates still win over the shifted default.
        EXPECT_EQ(text(lastRun.StartDate("SOUTH")), "2024-05-10 08:00:00");
        EXPECT_EQ(text(lastRun.StartDate("EAST")), "2024-05-12 00:00:00");
    }
}
