// Service mode end to end: the scheduler's runs import from a laboratory
// database into the substitute plant database, each continuing where the last
// one stopped, and a run that cannot reach the plant database changes nothing.
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/PlantConnectionOpen.h"
#include "core/TextLogger.h"
#include "import/ImportWorkflows.h"
#include "plantdb/ConnectionManager.h"
#include "platform/DbConnection.h"
#include "platform/StopRequest.h"
#include "service/ServiceImportRoutines.h"
#include "service/ServiceRunner.h"
#include "source/LimsFixture.h"
#include "source/SourceSettings.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include "support/NotifySocket.h"
#include "support/StandardErrorCapture.h"
#include "support/TestApplication.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Every moment in these tests falls in May 2024, at whole minutes.
QDateTime at(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute));
}

// Used both as the plant collector id and as the configured interface id, so the variables given
// this collector are the ones runs import into.
constexpr int kCollector = 3;

class ServiceImport : public ::testing::Test {
protected:
    void SetUp() override {
        LB_REQUIRE_PG();
        application();
        m_now = at(15, 10);
        // Every reading of the time through Clock returns m_now, so the tests move time by
        // assigning it. The fixture starts at 15 May 10:00.
        Clock::setSource([this] { return m_now; });
        m_env = std::make_unique<PlantDbEnvironment>(2);
        PlantDb& plant = m_env->plant();
        ASSERT_TRUE(m_env->addFacility("North", "North Plant"));
        ASSERT_TRUE(m_env->addFacility("South", "South Plant"));
        ASSERT_TRUE(plant.addTimeZone(5, "Eastern Standard Time"));
        ASSERT_EQ(plant.addCollector("Lab Link", kCollector, 5), kCollector);
        // South is locked up to 14 May 06:00, and its import range starts there instead of at the
        // default last run.
        ASSERT_TRUE(plant.setLockDate("South", at(14, 6)));
        // Both facilities map location INLET and test PH to one variable each, so every pH result
        // is imported once per facility.
        for (const char* facility : {"North", "South"}) {
            PlantVariable variable;
            variable.facility = facility;
            variable.name = "Inlet pH";
            variable.limsLoc = "INLET";
            variable.limsTest = "PH";
            variable.collector = kCollector;
            variable.decplaces = 1;
            m_varids << plant.addVariable(variable);
            ASSERT_GT(m_varids.last(), 0);
        }

        m_lims = std::make_unique<LimsFixture>(LimsDriver::Sqlite, m_env->config(), m_env->logger());
        m_lims->useAsSource(DefaultSourceQuery(), 2);
        m_lims->addFolder(1, "Lab");
        m_lims->addProgram("IN", "INLET");
        // Three results, entered on the 13th at 08:00, the 14th at 12:00 and the 15th at 09:00,
        // all before the fixture's 10:00.
        addSample("S1", at(13, 8), "7.1");
        addSample("S2", at(14, 12), "7.2");
        addSample("S3", at(15, 9), "7.3");

        ConfigStore& config = m_env->config();
        config.setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector));
        // With no last run stored yet, the first run's range starts here, 13 May 00:00, as the
        // first test's NORTH range line shows.
        config.setItem("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "05-13-2024 00:00:00");
        config.setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY", "NO");
        // A run every 30 minutes: a run at 10:00 plans the next one for 10:30.
        config.setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY", "YES");
        config.setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", "30");
        config.setItem("OPTIONS\\LOG_VERBOSITY", "1");
        // One attempt and no waiting seconds on each side, so the run against an unreachable
        // server fails in that same tick.
        config.setItem("SOURCE\\RECOVERY\\ATTEMPTS", "1");
        config.setItem("SOURCE\\RECOVERY\\SECONDS", "0");
        config.setItem("TARGET\\RECOVERY\\ATTEMPTS", "1");
        config.setItem("TARGET\\RECOVERY\\SECONDS", "0");
        // Saved to the file, because each run reads its settings from there and not from memory.
        ASSERT_TRUE(config.SaveConfig());

        m_form = std::make_unique<ServiceRunner>(m_env->services());
        // Runs do real imports: the headless routines are kept, with ImportAll swapped in.
        ServiceImportRoutines routines = HeadlessServiceImportRoutines();
        routines.ImportAll = ImportAll;
        m_form->setImportRoutines(routines);
    }
    void TearDown() override {
        // Torn down in reverse order of creation. The clock gets an empty source at the end so the
        // fixed time does not carry over into later tests.
        m_form.reset();
        m_lims.reset();
        m_env.reset();
        Clock::setSource({});
    }

    void addSample(const QString& order, const QDateTime& when, const QString& value) {
        // The order's date and the result's entry time are both the sample time.
        m_lims->addOrder(order, when.toString("yyyy-MM-dd HH:mm:ss"), "IN", 1);
        m_lims->addResult(order, "PH", value, "", when);
    }

    //! Daily rows of a facility as "yyyy-MM-dd=value".
    QStringList rows(const QString& facility) {
        QStringList out;
        // The facility name is the schema, so "north" reads north.datatbl. Rows are sorted by date
        // so comparisons do not depend on insert order.
        for (const QVariantMap& row : m_env->plant().rows("select datestamp, curvalue from " + facility +
                                                          ".datatbl order by datestamp"))
            out << row["datestamp"].toDateTime().toString("yyyy-MM-dd") + "=" + row["curvalue"].toString();
        return out;
    }
    QStringList lastRuns() {
        QStringList out;
        for (const QVariantMap& row :
             m_env->plant().rows("select filename, lastrun from qorroot.g2_server_run order by filename"))
            out << row["filename"].toString() + "=" + row["lastrun"].toDateTime().toString("MM-dd HH:mm");
        return out;
    }
    // Counts log lines equal to the given text as a whole, not lines that contain it.
    int lineCount(const QString& line) { return int(m_env->logLines().count(line)); }

    QDateTime m_now;
    std::unique_ptr<PlantDbEnvironment> m_env;
    std::unique_ptr<LimsFixture> m_lims;
    std::unique_ptr<ServiceRunner> m_form;
    QList<int> m_varids;
};

} // namespace

TEST_F(ServiceImport, RunsContinueWhereTheLastOneStopped) {
    // The first run imports from the default last run, but not before a lock date.
    m_form->RunService();
    // RunService may import at once. If it has not, one direct tick starts the run, so either way
    // exactly one import is counted.
    if (lineCount("Import was successful.") == 0)
        m_form->onSchedulerTick();
    ASSERT_EQ(lineCount("Import was successful."), 1) << m_env->logLines().join('\n').toStdString();
    // The 13 May 00:00 to 10:00 range on the 15th covers all three samples, so North gets one
    // daily row for each day.
    EXPECT_EQ(rows("north"), QStringList({"2024-05-13=7.1", "2024-05-14=7.2", "2024-05-15=7.3"}));
    // South's result of the 14th is read (its range starts at the lock date, 06:00 that day) but
    // its daily value belongs to the day that starts before the lock date, so it is refused.
    EXPECT_EQ(rows("south"), QStringList({"2024-05-15=7.3"}));
    // Both last runs take the clock's time at the run, 10:00, and not the time of the newest
    // result.
    EXPECT_EQ(lastRuns(), QStringList({"NORTH=05-15 10:00", "SOUTH=05-15 10:00"}));
    EXPECT_EQ(
        lineCount("Date Range for import into NORTH is set to 05/13/2024 00:00:00 to 05/15/2024 10:00:00"),
        1);
    EXPECT_EQ(
        lineCount("Date Range for import into SOUTH is set to 05/14/2024 06:00:00 to 05/15/2024 10:00:00"),
        1);
    // The run leaves two rows in the calculation queue.
    EXPECT_EQ(m_env->plant().scalar("select count(*) from qorroot.calcqueue").toInt(), 2);
    // 10:00 plus the 30-minute interval.
    EXPECT_EQ(lineCount("Going to Sleep mode. Will next wake up at : 05/15/2024 10:30:00"), 1);

    // The second run reads only what was entered since: a corrected old result stays out.
    m_lims->exec("UPDATE RESULTS SET FINAL = '9.9' WHERE ORDNO = 'S1'");
    // Entered at 10:20, inside the 10:00 to 10:30 range, so the 15th's daily value becomes 7.4.
    addSample("S4", at(15, 10, 20), "7.4");
    m_now = at(15, 10, 30);
    m_form->onSchedulerTick();
    ASSERT_EQ(lineCount("Import was successful."), 2);
    EXPECT_EQ(
        lineCount("Date Range for import into NORTH is set to 05/15/2024 10:00:00 to 05/15/2024 10:30:00"),
        1);
    // The 15th's row is replaced rather than added: there are still three rows.
    EXPECT_EQ(rows("north"), QStringList({"2024-05-13=7.1", "2024-05-14=7.2", "2024-05-15=7.4"}));
    EXPECT_EQ(lastRuns(), QStringList({"NORTH=05-15 10:30", "SOUTH=05-15 10:30"}));
}

TEST_F(ServiceImport, APlantDatabaseThatIsDownChangesNothingAndTheNextRunIsScheduled) {
    m_form->RunService();
    if (lineCount("Import was successful.") == 0)
        m_form->onSchedulerTick();
    ASSERT_EQ(lineCount("Import was successful."), 1);
    const QStringList before = lastRuns();

    // Saved so that the next run, which reads the file, connects to the unreachable server.
    m_env->pointAtNoServer();
    ASSERT_TRUE(m_env->config().SaveConfig());
    addSample("S4", at(15, 10, 20), "7.4");
    m_now = at(15, 10, 30);
    m_form->onSchedulerTick();
    // The count stays at 1 and the last runs stay at 10:00, so the failed range is not lost.
    EXPECT_EQ(lineCount("Import was successful."), 1);
    EXPECT_EQ(lineCount("TITLE= Failed to connect to Vell OXMO"), 1);
    // The failure does not stop the scheduler: the next run is still planned 30 minutes after this
    // tick.
    EXPECT_EQ(lineCount("Going to Sleep mode. Will next wake up at : 05/15/2024 11:00:00"), 1);
    EXPECT_EQ(lastRuns(), before);
    EXPECT_EQ(rows("north").last(), "2024-05-15=7.3");

    // Back up: the range not imported is read again.
    m_env->pointAt(testServer().host, testServer().port);
    ASSERT_TRUE(m_env->config().SaveConfig());
    m_now = at(15, 11);
    m_form->onSchedulerTick();
    EXPECT_EQ(lineCount("Import was successful."), 2);
    EXPECT_EQ(rows("north").last(), "2024-05-15=7.4");
}

// The service settings' test mode: the run reads, matches and counts, and the
// plant database keeps every row it had, last runs and calculation requests
// included.
TEST_F(ServiceImport, ATestModeSettingMakesTheScheduledRunATestRun) {
    // Any value other than YES makes the scheduled run a test run, as the log line checked below
    // says.
    m_env->config().setItem("OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE", "NO");
    ASSERT_TRUE(m_env->config().SaveConfig());
    m_form->RunService();
    if (lineCount("Import was successful.") == 0)
        m_form->onSchedulerTick();
    ASSERT_EQ(lineCount("Import was successful."), 1) << m_env->logLines().join('\n').toStdString();
    EXPECT_EQ(
        lineCount(
            "Scheduled import runs as a TEST run (OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE is not "
            "YES): results are read, matched and counted, Vell OXMO is NEVER modified."),
        1);
    // Four logical writes: North's three daily values plus South's one value after its lock date.
    // No physical write is made.
    EXPECT_EQ(lineCount(" # of Logical Write Transactions   : \t4"), 1);
    EXPECT_EQ(lineCount(" # of Physical Write Transactions  : \t0"), 1);
    EXPECT_EQ(rows("north"), QStringList());
    EXPECT_EQ(rows("south"), QStringList());
    EXPECT_EQ(lastRuns(), QStringList());
    EXPECT_EQ(m_env->plant().scalar("select count(*) from qorroot.calcqueue").toInt(), 0);

    // The test run stored no last run, so this real run starts again at the default 13 May and
    // imports all three North values.
    m_env->config().setItem("OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE", "YES");
    ASSERT_TRUE(m_env->config().SaveConfig());
    m_now = at(15, 10, 30);
    m_form->onSchedulerTick();
    ASSERT_EQ(lineCount("Import was successful."), 2);
    EXPECT_EQ(rows("north"), QStringList({"2024-05-13=7.1", "2024-05-14=7.2", "2024-05-15=7.3"}));
    EXPECT_EQ(lastRuns(), QStringList({"NORTH=05-15 10:30", "SOUTH=05-15 10:30"}));
}

// Until CSV files can be written, a run meant for one writes nothing at all.
TEST_F(ServiceImport, ARunWithCsvOutputOnNeverWritesIntoThePlantDatabase) {
    // The run is judged by its sleep line, because with CSV output on it never logs "Import
    // started.".
    m_env->services().csv().CsvOutputEnabled = true;
    m_form->RunService();
    if (lineCount("Going to Sleep mode. Will next wake up at : 05/15/2024 10:30:00") == 0)
        m_form->onSchedulerTick();
    EXPECT_EQ(
        lineCount("CSV output is switched on (CSV\\CSV_OUTPUT), but this program cannot write CSV files yet: "
                  "nothing was imported and Vell OXMO was not modified."),
        1)
        << m_env->logLines().join('\n').toStdString();
    EXPECT_EQ(lineCount("Import started."), 0);
    EXPECT_EQ(rows("north"), QStringList());
    EXPECT_EQ(lastRuns(), QStringList());
}

// What the service manager and the journal hear of real imports: the figures
// of a run, the reason of one that could not reach the plant database, the
// results the plant database could not take, and a run stopped by the end of
// the service.
class ServiceImportReports : public ServiceImport {
protected:
    void SetUp() override {
        // The socket is checked before the base SetUp creates the form. As a member it already
        // exists then, and the form reads NOTIFY_SOCKET.
        ASSERT_TRUE(m_socket.isValid());
        ServiceImport::SetUp();
        // The base SetUp can return before it creates the environment, for example after a failed
        // assertion.
        if (m_env)
            m_env->services().setStandardErrorToJournal(true);
    }
    void TearDown() override {
        // Clears any stop request a test made, so the next test's runs are not stopped.
        ClearStopRequest();
        ServiceImport::TearDown();
    }

    //! What the program's own connection attempt says of the plant database as configured now.
    QString connectionError() {
        // Builds the connection the same way the program does. The test can then embed the exact
        // error text in the expected status and journal lines.
        ConnectionManager manager(m_env->logger());
        EXPECT_TRUE(ConfigureConnectionManager(manager, m_env->config()));
        DbConnection connection;
        manager.ConfigCnn4QORROOT(connection);
        QString errorText;
        EXPECT_FALSE(OpenTargetConnection(m_env->services(), connection, errorText, false, nullptr));
        // Whitespace is collapsed so a multi-line driver message compares equal to the single-line
        // report.
        return errorText.simplified();
    }

    // Made before the form, which reads NOTIFY_SOCKET.
    NotifySocket m_socket;
    NotifySocketVariable m_variable{m_socket.name()};
};

TEST_F(ServiceImportReports, EachRunIsToldWithItsFiguresOrWhyItFailed) {
    // A result no variable of either facility takes.
    m_lims->addResult("S3", "COD", "12", "", at(15, 9));
    StandardErrorCapture journal;
    m_form->RunService();
    ASSERT_EQ(lineCount("Import was successful."), 1) << m_env->logLines().join('\n').toStdString();
    // 4 values are North's three plus South's one. READY comes once, before the first STATUS.
    EXPECT_EQ(m_socket.received(),
              QList<QByteArray>(
                  {"READY=1",
                   "STATUS=Last import 05/15/2024 10:00: 4 values, 0 rejected, 1 unmatched; next 10:30"}));
    // The prefixes are journal priorities: <6> for a finished import, <3> for a failed one and <4>
    // for a warning.
    EXPECT_EQ(journal.text(), "<6>Import finished: 4 values, 0 comments, 0 rejected, 1 unmatched\n");

    journal.clear();
    m_env->pointAtNoServer();
    ASSERT_TRUE(m_env->config().SaveConfig());
    const QString refused = connectionError();
    ASSERT_FALSE(refused.isEmpty());
    m_now = at(15, 10, 30);
    m_form->onSchedulerTick();
    EXPECT_EQ(
        m_socket.received(),
        QList<QByteArray>({"STATUS=Last import 05/15/2024 10:30 failed: Failed to connect to Vell OXMO: " +
                           refused.toUtf8() + "; next 11:00"}));
    // The reason is the program's own connection error, after a fixed prefix.
    EXPECT_EQ(journal.text(), "<3>Import failed: Failed to connect to Vell OXMO: " + refused + "\n");

    // Back up, with a result whose number after its symbol cannot be read.
    journal.clear();
    m_env->pointAt(testServer().host, testServer().port);
    ASSERT_TRUE(m_env->config().SaveConfig());
    PlantDb& plant = m_env->plant();
    ASSERT_GT(plant.addSymbol("ND", 0), 0);
    PlantVariable cyanide;
    cyanide.facility = "North";
    cyanide.name = "Inlet cyanide";
    cyanide.limsLoc = "INLET";
    cyanide.limsTest = "CN";
    cyanide.collector = kCollector;
    const int varid = plant.addVariable(cyanide);
    ASSERT_GT(varid, 0);
    ASSERT_TRUE(plant.setSymbolRule("North", varid, 1, 4, 0.1));
    m_lims->addOrder("S4", at(15, 10, 40).toString("yyyy-MM-dd HH:mm:ss"), "IN", 1);
    m_lims->addResult("S4", "CN", "ND 5x", "", at(15, 10, 40));
    // S4 carries a readable pH and an unreadable cyanide value at 10:40, inside the 10:30 to 11:00
    // range.
    m_lims->addResult("S4", "PH", "7.4", "", at(15, 10, 40));
    m_now = at(15, 11);
    m_form->onSchedulerTick();
    // 2 values are S4's pH in North and in South. The cyanide result is rejected rather than
    // unmatched, because a variable takes CN.
    EXPECT_EQ(m_socket.received(),
              QList<QByteArray>(
                  {"STATUS=Last import 05/15/2024 11:00: 2 values, 1 rejected, 0 unmatched; next 11:30"}));
    EXPECT_EQ(
        journal.text(),
        "<4>Import finished, but 1 result(s) were REJECTED: 2 values, 0 comments, 1 rejected, 0 unmatched\n");
}

TEST_F(ServiceImportReports, ARunStoppedByTheEndOfTheServiceIsAWarning) {
    StandardErrorCapture journal;
    // The stop is requested before the first run, so it imports nothing and is reported as
    // stopped, with no next time.
    RequestStop();
    m_form->RunService();
    EXPECT_EQ(lineCount("Import was successful."), 0);
    EXPECT_EQ(m_socket.received(),
              QList<QByteArray>({"READY=1",
                                 "STATUS=Last import 05/15/2024 10:00 stopped as the service ends: 0 values, "
                                 "0 rejected, 0 unmatched"}));
    EXPECT_EQ(journal.text(),
              "<4>Import stopped as the service ends: 0 values, 0 comments, 0 rejected, 0 unmatched\n");
}
