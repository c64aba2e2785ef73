// The scheduler of service mode, driven by a test clock and direct ticks: when
// imports run, that they never overlap, how a broken configuration or a
// failing import is survived, how a stop request waits for a running import,
// and that hundreds of real runs leave no connections or timers behind.
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/CoreKeys.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "import/ImportWorkflows.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "platform/RaisedError.h"
#include "platform/StopRequest.h"
#include "platform/TerminationSignals.h"
#include "service/IntervalTimer.h"
#include "service/ServiceRunner.h"
#include "source/LimsFixture.h"
#include "source/SourceSettings.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include "support/NotifySocket.h"
#include "support/StandardErrorCapture.h"
#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Moments in May 2024. The seconds matter for schedules that count from the tick itself.
QDateTime at(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute, second));
}

// Readable text for failure messages and exact comparisons.
std::string text(const QDateTime& t) {
    return t.toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

// The exact line logged after a run, naming when the scheduler wakes next.
QString sleepLine(const QDateTime& next) {
    return "Going to Sleep mode. Will next wake up at : " + next.toString("MM/dd/yyyy HH:mm:ss");
}

// Lists /proc/self/fd, so this is Linux-only. The same count taken before and after many runs
// shows whether any descriptor was left open.
int openFileDescriptors() {
    return int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

// The services of service mode (no window may be shown), logging and keeping
// the configuration in a temporary home, with a clock the test moves by hand.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        m_now = at(15, 10, 0);
        Clock::setSource([this] { return m_now; });
        m_logger.setLogPath(m_home.path() + "/log");
        m_logger.setEnabled(true);
        m_logger.setBufferLength(1);
        // Verbosity 0, so the tests below can compare log lines exactly.
        m_logger.setVerbosity(0);
        m_config.setLogHandler(&m_logger);
        m_config.setPath(m_home.path() + "/limsbridge.xml");
        RegisterCoreKeys(m_config, m_now);
        // Service mode may show no window.
        m_services.setWindowsAllowed(false);
        // Clears a stop request a previous test may have left behind.
        ClearStopRequest();
    }
    void TearDown() override {
        ClearStopRequest();
        Clock::setSource({});
    }

    //! Changes a schedule setting in the file, where the scheduler reads it from.
    void save(const std::initializer_list<std::pair<const char*, const char*>>& values) {
        for (const auto& [key, value] : values)
            m_config.setItem(QString::fromUtf8(key), QString::fromUtf8(value));
        ASSERT_TRUE(m_config.SaveConfig());
    }
    // Writes the hourly and minutely switches and minutes, plus the daily hour and minute (default
    // 00:01). The DAILY switch itself is left as it is.
    void schedule(const char* hourly, const char* hourlyMinute, const char* minutely,
                  const char* minutelyMinute, const char* dailyHour = "0", const char* dailyMinute = "1") {
        save({{"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY", hourly},
              {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE", hourlyMinute},
              {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY", minutely},
              {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", minutelyMinute},
              {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_HOUR", dailyHour},
              {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY_MINUTE", dailyMinute}});
    }

    //! A form whose imports are counted and stamped with the clock.
    std::unique_ptr<ServiceRunner> makeForm() {
        // The first routine records each import at the current clock time, checks that it is a
        // real scheduled run and calls the optional hook. The second counts CSV imports. The third
        // is left empty.
        auto form = std::make_unique<ServiceRunner>(m_services);
        form->setImportRoutines({[this](RunContext& run) {
                                     EXPECT_FALSE(run.testMode());
                                     EXPECT_TRUE(run.scheduled());
                                     m_runs << m_now;
                                     if (m_duringImport)
                                         m_duringImport();
                                 },
                                 [this](RunContext&) { ++m_csvRuns; },
                                 {}});
        return form;
    }

    //! Minute ticks from the current time up to and including the given moment.
    void tickUntil(ServiceRunner& form, const QDateTime& until) {
        while (m_now.addSecs(60) <= until) {
            m_now = m_now.addSecs(60);
            form.SchedulerTimer()->RaiseTimer();
        }
    }

    QStringList logLines() const {
        QFile file(m_logger.currentFile());
        QStringList lines;
        // With no log file yet, or one that cannot be opened, the result is an empty list.
        if (!m_logger.currentFile().isEmpty() && file.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
                lines << line.mid(11);
        return lines;
    }

    // Declared first, so the temporary home is destroyed last, after the services that log into
    // it.
    QTemporaryDir m_home;
    Services m_services;
    // These references are bound to objects inside m_services, so they must be declared after it.
    TextLogger& m_logger = m_services.logger();
    ConfigStore& m_config = m_services.config();
    QDateTime m_now;
    QList<QDateTime> m_runs;
    int m_csvRuns = 0;
    // An optional hook run inside each counted import. It stands in for work done while the import
    // runs.
    std::function<void()> m_duringImport;
};

} // namespace

TEST_F(SchedulerTest, DailyStartedAfterItsTimeRunsAtOnceThenTomorrow) {
    // Daily at 00:01. At 10:00 today's 00:01 has already passed, so RunService imports at once and
    // the next run moves to tomorrow.
    schedule("NO", "1", "NO", "10", "0", "1");
    auto form = makeForm();
    EXPECT_EQ(text(form->NextRun()), "2024-05-15 00:01:00");
    form->RunService();

    IntervalTimer* timer = form->SchedulerTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->id(), "NTService_Scheduler");
    // The scheduler ticks once a minute and decides on each tick whether a run is due.
    EXPECT_EQ(timer->Interval(), 60000);
    EXPECT_TRUE(timer->Enabled());
    ASSERT_EQ(m_runs.size(), 1);
    EXPECT_EQ(text(m_runs[0]), "2024-05-15 10:00:00");
    EXPECT_EQ(text(form->NextRun()), "2024-05-16 00:01:00");
    EXPECT_EQ(logLines().last(), sleepLine(at(16, 0, 1)));

    // 00:00 is not yet due and 00:01 is, so the run happens on the tick at the due minute.
    tickUntil(*form, at(16, 0, 0));
    EXPECT_EQ(m_runs.size(), 1);
    tickUntil(*form, at(16, 0, 1));
    ASSERT_EQ(m_runs.size(), 2);
    EXPECT_EQ(text(m_runs[1]), "2024-05-16 00:01:00");
    EXPECT_EQ(text(form->NextRun()), "2024-05-17 00:01:00");
}

TEST_F(SchedulerTest, HourlyStartedAfterItsMinuteRunsAtOnce) {
    // 10:20 is past minute 15 of the hour, so the run is due at once and the next one is 11:15.
    m_now = at(15, 10, 20);
    schedule("YES", "15", "NO", "10");
    auto form = makeForm();
    form->RunService();
    ASSERT_EQ(m_runs.size(), 1);
    EXPECT_EQ(text(form->NextRun()), "2024-05-15 11:15:00");
    tickUntil(*form, at(15, 11, 14));
    EXPECT_EQ(m_runs.size(), 1);
    tickUntil(*form, at(15, 12, 15));
    ASSERT_EQ(m_runs.size(), 3);
    EXPECT_EQ(text(m_runs[1]), "2024-05-15 11:15:00");
    EXPECT_EQ(text(m_runs[2]), "2024-05-15 12:15:00");
}

TEST_F(SchedulerTest, HourlyStartedBeforeItsMinuteWaitsForIt) {
    m_now = at(15, 10, 5);
    schedule("YES", "15", "NO", "10");
    auto form = makeForm();
    form->RunService();
    EXPECT_TRUE(m_runs.isEmpty());
    EXPECT_EQ(text(form->NextRun()), "2024-05-15 10:15:00");
    // Nothing has run yet, so no sleep line is logged. That line only follows a run.
    EXPECT_TRUE(logLines().filter("Going to Sleep mode").isEmpty());
    tickUntil(*form, at(15, 10, 15));
    ASSERT_EQ(m_runs.size(), 1);
    EXPECT_EQ(text(m_runs[0]), "2024-05-15 10:15:00");
    EXPECT_EQ(text(form->NextRun()), "2024-05-15 11:15:00");
    EXPECT_EQ(logLines().last(), sleepLine(at(15, 11, 15)));
}

TEST_F(SchedulerTest, HourlyWinsWhenBothSwitchesAreOnAndDailyAppliesWhenNeither) {
    m_now = at(15, 10, 20);
    // With both switches on, the hourly minute 15 decides and the 10-minute interval is ignored.
    schedule("YES", "15", "YES", "10");
    auto hourly = makeForm();
    hourly->RunService();
    EXPECT_EQ(text(hourly->NextRun()), "2024-05-15 11:15:00");

    save({{"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY", "NO"}});
    // With both switches off, the daily time applies even though DAILY is NO. 06:30 has passed at
    // 10:20, so the next run is tomorrow.
    schedule("NO", "15", "NO", "10", "6", "30");
    auto daily = makeForm();
    daily->RunService();
    EXPECT_EQ(text(daily->NextRun()), "2024-05-16 06:30:00");
}

TEST_F(SchedulerTest, MinutelyCountsFromTheTickThatStartedThePreviousRun) {
    // Each next run is the starting tick plus 10 minutes, so the :30 seconds carry through. 60
    // ticks give the 7 runs listed below.
    m_now = at(15, 10, 0, 30);
    schedule("NO", "1", "YES", "10");
    auto form = makeForm();
    form->RunService();
    tickUntil(*form, at(15, 11, 0, 30));
    QStringList runs;
    for (const QDateTime& run : m_runs)
        runs << run.toString("HH:mm:ss");
    EXPECT_EQ(runs, QStringList({"10:00:30", "10:10:30", "10:20:30", "10:30:30", "10:40:30", "10:50:30",
                                 "11:00:30"}));
}

TEST_F(SchedulerTest, ALongImportIsNeverOverlappedAndDelaysTheNextRun) {
    m_now = at(15, 10, 15);
    schedule("YES", "15", "NO", "10");
    auto form = makeForm();
    int ticksDuringImport = 0;
    // Only the first import moves the clock: it delivers 85 ticks, from 10:16 to 11:40, while Busy
    // is true.
    m_duringImport = [&] {
        if (m_runs.size() != 1)
            return;
        EXPECT_TRUE(form->Busy());
        // The import lets events run while it works past the next due time:
        // every tick that arrives meanwhile returns at once.
        for (int minute = 0; minute < 85; ++minute) {
            m_now = m_now.addSecs(60);
            form->SchedulerTimer()->RaiseTimer();
            ++ticksDuringImport;
        }
    };
    form->RunService();
    EXPECT_EQ(ticksDuringImport, 85);
    ASSERT_EQ(m_runs.size(), 1);
    // Every tick during the import returned without running, and the planned 11:15 is now overdue.
    EXPECT_FALSE(form->Busy());
    EXPECT_EQ(text(m_now), "2024-05-15 11:40:00");
    EXPECT_EQ(text(form->NextRun()), "2024-05-15 11:15:00");

    // The first tick after it ends runs the delayed import; the one after
    // counts from that tick.
    tickUntil(*form, at(15, 11, 41));
    ASSERT_EQ(m_runs.size(), 2);
    EXPECT_EQ(text(m_runs[1]), "2024-05-15 11:41:00");
    EXPECT_EQ(text(form->NextRun()), "2024-05-15 12:15:00");
}

TEST_F(SchedulerTest, AScheduleChangeFirstDecidesTheSecondRunAfterIt) {
    m_now = at(15, 10, 15);
    schedule("YES", "15", "NO", "10");
    auto form = makeForm();
    form->RunService();
    save({{"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE", "45"}});
    // The in-memory value is set back, so the scheduler can only learn of 45 through its own read
    // of the file.
    m_config.setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE", "15"); // still the loaded value
    tickUntil(*form, at(15, 11, 15));
    // The 11:15 run read the new minute from the file, but its next run stays 12:15. Only the run
    // after that uses minute 45, giving 13:45.
    EXPECT_EQ(text(form->NextRun()), "2024-05-15 12:15:00");
    tickUntil(*form, at(15, 12, 15));
    EXPECT_EQ(text(form->NextRun()), "2024-05-15 13:45:00");
    EXPECT_EQ(m_runs.size(), 3);
}

TEST_F(SchedulerTest, ABrokenConfigurationFileSkipsTheRunAndTheSchedulerGoesOn) {
    m_now = at(15, 10, 15);
    schedule("YES", "15", "NO", "10");
    auto form = makeForm();
    form->RunService();
    ASSERT_EQ(m_runs.size(), 1);

    {
        QFile file(m_config.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A truncated document that the next run's read of the file fails on.
        file.write("<configuration><data>half a file");
    }
    const qsizetype before = logLines().size();
    tickUntil(*form, at(15, 11, 15));
    EXPECT_EQ(m_runs.size(), 1);
    // The failed read skips the import without a sleep line, yet the next run is still planned for
    // 12:15.
    EXPECT_EQ(text(form->NextRun()), "2024-05-15 12:15:00");
    const QStringList tickLines = logLines().mid(before);
    EXPECT_TRUE(tickLines.contains("LoadXML() failed in QORConfiguration.ReadConfig()."))
        << tickLines.join("\n").toStdString();
    EXPECT_TRUE(tickLines.filter("Going to Sleep mode").isEmpty());
    EXPECT_FALSE(form->Busy());

    // Repaired before the next due time: that run happens as planned.
    ASSERT_TRUE(m_config.SaveConfig());
    tickUntil(*form, at(15, 12, 15));
    ASSERT_EQ(m_runs.size(), 2);
    EXPECT_EQ(text(m_runs[1]), "2024-05-15 12:15:00");
}

TEST_F(SchedulerTest, AMinuteThatIsNoNumberIsReplacedAndNamedAndACorrectedFileIsPickedUp) {
    m_now = at(15, 10, 15);
    schedule("YES", "15", "NO", "10");
    auto form = makeForm();
    form->RunService();
    // The bad value arrives with the next run's read of the file...
    save({{"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE", "quarter past"}});
    // As above, memory keeps 15, so the bad value only reaches the scheduler through its read of
    // the file.
    m_config.setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE", "15");
    tickUntil(*form, at(15, 11, 15));
    ASSERT_EQ(m_runs.size(), 2);
    // ...and the run after it takes the minute the service settings would
    // show for it, 1, and says which key held what.
    tickUntil(*form, at(15, 12, 15));
    EXPECT_EQ(m_runs.size(), 3);
    EXPECT_TRUE(logLines().contains(
        "Setting OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE holds 'quarter past', "
        "which is no number; using 1 instead."));
    // Minute 1 replaces the unreadable value, so the run after 12:15 is 13:01.
    EXPECT_EQ(text(form->NextRun()), "2024-05-15 13:01:00");

    // Once the file holds a number again, the run after the next read uses it.
    m_config.setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE", "30");
    ASSERT_TRUE(m_config.SaveConfig());
    // The number 30 reaches the scheduler only through the file. It shows one run later: 13:01 and
    // 14:01 still use minute 1, then 15:30.
    m_config.setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\HOURLY_MINUTE", "quarter past"); // still loaded
    tickUntil(*form, at(15, 14, 1));
    ASSERT_EQ(m_runs.size(), 5);
    EXPECT_EQ(text(m_runs[3]), "2024-05-15 13:01:00");
    EXPECT_EQ(text(m_runs[4]), "2024-05-15 14:01:00");
    EXPECT_EQ(text(form->NextRun()), "2024-05-15 15:30:00");
}

TEST_F(SchedulerTest, AnErrorRaisedByTheImportIsLoggedAndTheSchedulerGoesOn) {
    m_now = at(15, 10, 15);
    schedule("YES", "15", "NO", "10");
    auto form = makeForm();
    m_duringImport = [&] {
        if (m_runs.size() == 1)
            throw RaisedError(3021, "Either BOF or EOF is True, or the current record has been deleted.");
        if (m_runs.size() == 2)
            throw std::runtime_error("out of disk space");
    };
    form->RunService();
    EXPECT_FALSE(form->Busy());
    EXPECT_TRUE(form->SchedulerTimer()->Enabled());
    QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    // The error line comes just before the sleep line, so the next run is still planned after a
    // failure.
    EXPECT_EQ(lines[lines.size() - 2],
              "CommonNTSERVICE.SchedulerTimer_Timer Error: 3021 - Either BOF or EOF is "
              "True, or the current record has been deleted.");
    EXPECT_EQ(lines.last(), sleepLine(at(15, 11, 15)));

    tickUntil(*form, at(15, 11, 15));
    // An exception that has no code is logged with code 0.
    EXPECT_TRUE(logLines().contains("CommonNTSERVICE.SchedulerTimer_Timer Error: 0 - out of disk space"));
    tickUntil(*form, at(15, 12, 15));
    // The third import throws nothing, and the scheduler keeps its hourly rhythm.
    EXPECT_EQ(m_runs.size(), 3);
    EXPECT_EQ(logLines().last(), sleepLine(at(15, 13, 15)));
}

TEST_F(SchedulerTest, EachRunTakesTheVerbosityOfTheFile) {
    m_now = at(15, 10, 15);
    schedule("YES", "15", "NO", "10");
    save({{"OPTIONS\\LOG_VERBOSITY", "12"}});
    auto form = makeForm();
    form->RunService();
    // A verbosity of 12 is applied as it is, with no clamping.
    EXPECT_EQ(m_logger.Verbosity(), 12) << "not clamped at a run";
    save({{"OPTIONS\\LOG_VERBOSITY", "loud"}});
    tickUntil(*form, at(15, 11, 15));
    // A value that is not a number leaves the verbosity as it was.
    EXPECT_EQ(m_logger.Verbosity(), 12) << "a value that is no number keeps the verbosity";
    save({{"OPTIONS\\LOG_VERBOSITY", "3"}});
    tickUntil(*form, at(15, 12, 15));
    EXPECT_EQ(m_logger.Verbosity(), 3);
}

TEST_F(SchedulerTest, CsvInputRunsTheCsvImportInstead) {
    schedule("NO", "1", "NO", "10");
    // With CSV input on, the second routine runs instead of the import routine.
    m_services.csv().CsvInputEnabled = true;
    auto form = makeForm();
    form->RunService();
    EXPECT_EQ(m_csvRuns, 1);
    EXPECT_TRUE(m_runs.isEmpty());
}

TEST_F(SchedulerTest, WithoutImportRoutinesARunOnlyLogs) {
    schedule("NO", "1", "NO", "10");
    ServiceRunner form(m_services);
    EXPECT_EQ(form.Caption(), "NTSERVICE MODE");
    form.RunService();
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    // With no routines set, the run logs that nothing was imported and still plans the next daily
    // run.
    EXPECT_EQ(lines[lines.size() - 2],
              "ImportAll(False) is not available in this program; nothing was imported.");
    EXPECT_EQ(lines.last(), sleepLine(at(16, 0, 1)));
}

TEST_F(SchedulerTest, StopTurnsTheTimerOff) {
    schedule("NO", "1", "NO", "10");
    auto form = makeForm();
    form->RunService();
    ASSERT_TRUE(form->SchedulerTimer()->Enabled());
    EXPECT_EQ(form->SchedulerTimer()->findChildren<QTimer*>().size(), 1);
    // Stopping disables the wrapper, which removes its QTimer.
    form->stopScheduler();
    EXPECT_FALSE(form->SchedulerTimer()->Enabled());
    EXPECT_TRUE(form->SchedulerTimer()->findChildren<QTimer*>().isEmpty());
}

// SIGTERM in the middle of an import: the import finishes its writes, the
// event loop ends only after the tick returned, and the log holds the run's
// last line.
TEST_F(SchedulerTest, ATerminationSignalDuringARunEndsTheLoopOnlyAfterIt) {
    m_now = at(15, 10, 15);
    schedule("YES", "15", "NO", "10");
    auto form = makeForm();
    // Each caught signal is passed on to EndWhenIdle with its number.
    TerminationSignals termination([&](int signal) { form->EndWhenIdle(signal); });
    QStringList steps;
    m_duringImport = [&] {
        // Only the second import, the one at 11:15 that runs inside the event loop, raises the
        // signal.
        if (m_runs.size() != 2)
            return;
        steps << "first write";
        ::raise(SIGTERM);
        // The run waits in a local event loop (as a synchronous HTTP request
        // does); the signal is delivered there and must not end that loop.
        QEventLoop wait;
        QTimer::singleShot(50, [&] { wait.exit(7); });
        // Exit code 7 shows that the inner loop was ended by its own timer and not by the signal.
        EXPECT_EQ(wait.exec(), 7);
        EXPECT_TRUE(form->StopRequested());
        steps << "second write";
        m_logger.WriteLog("last write of the run", 0);
    };
    form->RunService();
    // The next due tick arrives from the running event loop.
    QTimer::singleShot(0, [&] { tickUntil(*form, at(15, 11, 15)); });
    // Exit code 1 would mean the loop ran into this timeout instead of being ended by the form.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); }); // a safety net only
    const int exitCode = QCoreApplication::exec();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(steps, QStringList({"first write", "second write"}));
    EXPECT_FALSE(form->SchedulerTimer()->Enabled());

    m_logger.closeLog();
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 3],
              "Service mode end requested (signal 15); ending when the running import returns.");
    EXPECT_EQ(lines[lines.size() - 2], "last write of the run");
    // The sleep line comes after the run's last write, so the tick finished, next-run planning
    // included, before the loop ended.
    EXPECT_EQ(lines.last(), sleepLine(at(15, 12, 15)));
}

TEST_F(SchedulerTest, AnEndRequestWhileIdleEndsTheLoopAtOnce) {
    schedule("NO", "1", "NO", "10");
    auto form = makeForm();
    form->RunService();
    // Requested with nothing running, so the loop ends at once with code 0.
    QTimer::singleShot(0, [&] { form->EndWhenIdle(2); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(logLines().last(), "Service mode end requested (signal 2).");
    EXPECT_FALSE(form->SchedulerTimer()->Enabled());
}

// Months of service in a few hundred runs of the real Import All: every run
// re-reads the file, opens and closes plant-database and laboratory
// connections and imports what came in since the last one; nothing may
// accumulate, and nothing may be lost.
TEST_F(SchedulerTest, HundredsOfRunsLeaveNothingBehind) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(2);
    // The environment brings its own logger and configuration; the scheduler works on them.
    ASSERT_TRUE(env.addFacility("North", "North Plant"));
    ASSERT_TRUE(env.plant().addTimeZone(5, "Central Europe"));
    // A timezone bias is set for 2024 so that samples fall into their own hours.
    ASSERT_TRUE(env.plant().setTimeZoneBias(5, 2024, -60, -60));
    ASSERT_EQ(env.plant().addCollector("Lab", 12, 5), 12);
    PlantVariable variable;
    variable.facility = "North";
    variable.name = "Inlet pH";
    variable.limsLoc = "INLET";
    variable.limsTest = "PH";
    variable.collector = 12;
    variable.vartype = "H";
    variable.decplaces = 2;
    ASSERT_GT(env.plant().addVariable(variable), 0);
    LimsFixture lims(LimsDriver::Sqlite, env.config(), env.logger());
    lims.useAsSource(DefaultSourceQuery(), 2);
    lims.addFolder(1, "Lab");
    lims.addProgram("IN", "INLET");
    int samples = 0;
    // A sample taken an hour ago and entered half a minute ago.
    auto addSample = [&] {
        ++samples;
        const QDateTime taken = m_now.addSecs(-3600);
        const QString order = "S" + QString::number(samples);
        lims.addOrder(order, taken.toString("yyyy-MM-dd HH:mm:ss"), "IN", 1);
        lims.addResult(order, "PH", QString::number(6 + samples / 100.0), "", m_now.addSecs(-30));
    };
    env.logger().setVerbosity(0);
    env.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", "12");
    // A default last run one day back, so the first run's range is a full day.
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN",
                         m_now.addDays(-1).toString("MM-dd-yyyy HH:mm:ss"));
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY", "YES");
    // A run every minute, so each tick imports.
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", "1");
    for (const char* side : {"SOURCE", "TARGET"}) {
        env.config().setItem(QString(side) + "\\RECOVERY\\ATTEMPTS", "1");
        env.config().setItem(QString(side) + "\\RECOVERY\\SECONDS", "0");
    }
    ASSERT_TRUE(env.config().SaveConfig());
    int imports = 0;
    // Adds a sample on every 60th run, and on every 10th run throws after the real import has
    // finished.
    auto importAll = [&](RunContext& run) {
        EXPECT_FALSE(run.testMode());
        ++imports;
        if (imports % 60 == 0)
            addSample();
        ImportAll(run);
        // Every tenth run fails after its work, on the scheduler's error path.
        if (imports % 10 == 0)
            throw RaisedError(3, "failed after the run");
    };
    ServiceRunner form(env.services());
    // The same routine fills both the import slot and the CSV slot.
    form.setImportRoutines({importAll, importAll, {}});
    form.RunService();
    // Ten warm-up minutes, so resources made once exist before the baseline counts are taken.
    tickUntil(form, m_now.addSecs(10 * 60));

    const QStringList connections = QSqlDatabase::connectionNames();
    const int descriptors = openFileDescriptors();
    const int children = int(form.findChildren<QObject*>().size());
    const int importsBefore = imports;
    tickUntil(form, m_now.addSecs(200 * 60));

    // Every one of the 200 ticks ran an import, so none was skipped as busy.
    EXPECT_EQ(imports - importsBefore, 200);
    EXPECT_EQ(QSqlDatabase::connectionNames(), connections);
    EXPECT_EQ(openFileDescriptors(), descriptors);
    EXPECT_EQ(int(form.findChildren<QObject*>().size()), children);
    EXPECT_EQ(form.findChildren<QTimer*>().size(), 1);
    EXPECT_FALSE(form.Busy());
    // 211 imports: 1 at start, 10 warm-up and 200 counted. Multiples of 10 up to 211 make 21
    // failures, and multiples of 60 make the 3 samples.
    EXPECT_EQ(env.logLines().filter("Error: 3 - failed after the run").size(), 21);
    EXPECT_EQ(env.logLines().filter("Import was successful.").size(), imports);
    // Every sample was imported once, into its own hour.
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(env.plant().scalar("select count(*) from north.dataddh").toInt(), samples);
    // The last run equals the final tick, even on the tenth runs that threw after their work.
    EXPECT_EQ(env.plant().scalar("select lastrun from qorroot.g2_server_run").toDateTime(), m_now);
}

// What the service manager and the journal are told: ready before the first
// import, when that import is due, how each import went, and that the
// service stops, once.
class SchedulerReports : public SchedulerTest {
protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        // The socket is checked after the base SetUp. The form is made later, in each test.
        ASSERT_TRUE(m_socket.isValid());
        m_services.setStandardErrorToJournal(true);
    }

    NotifySocket m_socket;
    NotifySocketVariable m_variable{m_socket.name()};
};

TEST_F(SchedulerReports, ReadyThenTheFirstImportDueThenEachImportThenStopping) {
    m_now = at(15, 10, 5, 30);
    schedule("YES", "15", "NO", "10");
    auto form = makeForm();
    StandardErrorCapture journal;
    form->RunService();
    EXPECT_TRUE(m_runs.isEmpty());
    // READY comes before any import. Nothing is due at 10:05:30, so the status names the first due
    // time.
    EXPECT_EQ(m_socket.received(), QList<QByteArray>({"READY=1", "STATUS=No import yet; next 10:15"}));

    // Seconds carry through the ticks, so the run happens at 10:15:30 and the status shows minutes
    // only.
    tickUntil(*form, at(15, 10, 15, 30));
    ASSERT_EQ(m_runs.size(), 1);
    EXPECT_EQ(m_socket.received(),
              QList<QByteArray>({"STATUS=Last import 05/15/2024 10:15: nothing to import into; next 11:15"}));
    EXPECT_EQ(journal.text(), "<6>Import finished: nothing to import into\n");

    form->EndWhenIdle(15);
    // A second end request sends nothing more: STOPPING=1 is sent once.
    form->EndWhenIdle(2);
    EXPECT_EQ(m_socket.received(), QList<QByteArray>({"STOPPING=1"}));
}

TEST_F(SchedulerReports, AFirstImportDueAtOnceComesRightAfterReady) {
    schedule("NO", "1", "NO", "10", "0", "1");
    auto form = makeForm();
    form->RunService();
    ASSERT_EQ(m_runs.size(), 1);
    EXPECT_EQ(
        m_socket.received(),
        QList<QByteArray>({"READY=1", "STATUS=Last import 05/15/2024 10:00: nothing to import into; next "
                                      "05/16/2024 00:01"}));
}

TEST_F(SchedulerReports, AnErrorRaisedByTheImportIsAFailedImport) {
    m_now = at(15, 10, 15);
    schedule("YES", "15", "NO", "10");
    auto form = makeForm();
    m_duringImport = [&] {
        if (m_runs.size() == 1)
            throw RaisedError(3021, "Either BOF or EOF is True, or the current record has been deleted.");
        throw std::runtime_error("out of disk space");
    };
    StandardErrorCapture journal;
    form->RunService();
    tickUntil(*form, at(15, 11, 15));
    EXPECT_EQ(
        m_socket.received(),
        QList<QByteArray>({"READY=1",
                           "STATUS=Last import 05/15/2024 10:15 failed: Error 3021 - Either BOF or EOF is "
                           "True, or the current record has been deleted; next 11:15",
                           "STATUS=Last import 05/15/2024 11:15 failed: Error 0 - out of disk space; next "
                           "12:15"}));
    EXPECT_EQ(journal.text(),
              "<3>Import failed: Error 3021 - Either BOF or EOF is True, or the current record "
              "has been deleted.\n"
              "<3>Import failed: Error 0 - out of disk space\n");
}

TEST_F(SchedulerReports, AConfigurationThatCannotBeReadIsAFailedImport) {
    m_now = at(15, 10, 15);
    schedule("YES", "15", "NO", "10");
    auto form = makeForm();
    form->RunService();
    {
        QFile file(m_config.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<configuration><data>half a file");
    }
    // Drains the messages from RunService, so only the failed tick's messages are compared.
    m_socket.received();
    StandardErrorCapture journal;
    tickUntil(*form, at(15, 11, 15));
    EXPECT_EQ(m_runs.size(), 1);
    EXPECT_EQ(
        m_socket.received(),
        QList<QByteArray>({"STATUS=Last import 05/15/2024 11:15 failed: Unable to read configuration at " +
                           m_config.path().toUtf8() + "; next 12:15"}));
    EXPECT_EQ(journal.text(), "<3>Import failed: Unable to read configuration at " + m_config.path() + "\n");
}

TEST_F(SchedulerReports, ATestRunIsATestImport) {
    schedule("NO", "1", "YES", "10");
    save({{"OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE", "NO"}});
    auto form = std::make_unique<ServiceRunner>(m_services);
    form->setImportRoutines({[](RunContext& run) { EXPECT_TRUE(run.testMode()); }, {}, {}});
    StandardErrorCapture journal;
    form->RunService();
    EXPECT_EQ(
        m_socket.received(),
        QList<QByteArray>({"READY=1", "STATUS=Last test import 05/15/2024 10:00: nothing to import into; "
                                      "next 10:10"}));
    EXPECT_EQ(journal.text(), "<6>Test import finished: nothing to import into\n");
}
