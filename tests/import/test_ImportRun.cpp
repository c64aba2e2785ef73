// Whole import runs: a gatherer read from a substitute plant database (both
// SQL dialects), laboratory results in a PostgreSQL or SQLite database, one
// StartImport, and then the plant tables read back: values, texts, statuses,
// audit users, comments and additional info in the right table and slot;
// refusals, overwrite protection, test mode; results that cannot be stored;
// stop requests; and reconnection to the source and to the plant database.
#include "source/LimsFixture.h"

#include "core/ActivityLog.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "import/ImportRun.h"
#include "import/RunContext.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/RunDates.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "platform/StopRequest.h"
#include "source/LabResultSpool.h"
#include "source/SourceSettings.h"
#include "support/HeldRow.h"
#include "support/PrivateCluster.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Lets googletest print QStrings as quoted text in failure messages. It is declared in the global
// namespace, where QString lives, so argument-dependent lookup finds it.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Collector ID of every run here. Last-run rows are looked up as interface_id = 5.
constexpr int kCollector = 5;

// Every date in these tests falls in March 2024.
QDateTime at(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

// Default range of every run(): from the facility's lock date on day 1 to day 10.
const QDateTime kStart = at(1, 0, 0);
const QDateTime kEnd = at(10, 0, 0);

struct RunCase {
    int dialect;
    LimsDriver driver;
};

// Test name built from the plant dialect and the source driver: "Oracle_" for dialect 1 and
// "SqlServer_" for any other, then the driver's name.
std::string caseName(const ::testing::TestParamInfo<RunCase>& info) {
    return (info.param.dialect == 1 ? std::string("Oracle") : std::string("SqlServer")) + "_" +
           limsDriverName(info.param.driver);
}

// Counts the "Wrote Data" lines and runs a hook on the n-th (or on a given
// line), as the main window's activity list would see them.
class HookSink : public ActivitySink {
public:
    int lineCount() const override { return int(m_lines.size()); }
    // Hooks run inside appendLine, so they act in the middle of the run, right after the line that
    // triggers them and before the run's next step.
    void appendLine(const QString& text) override {
        m_lines << text;
        // The count is raised before it is compared, so hookAt(n) fires on the n-th value line. A
        // hook index of 0 never fires.
        if (text.startsWith("Wrote Data ") && ++m_valueLines == m_hookAt && m_hook)
            m_hook();
        // Unlike the value hook, this hook fires on every matching line, not once.
        if (!m_hookLine.isEmpty() && text.startsWith(m_hookLine) && m_lineHook)
            m_lineHook();
    }
    void clear() override { m_lines.clear(); }

    // Holds one value hook at a time. A second call replaces the first.
    void hookAt(int valueLine, std::function<void()> hook) {
        m_hookAt = valueLine;
        m_hook = std::move(hook);
    }
    //! Runs the hook on every line that starts with `line`.
    void hookOn(const QString& line, std::function<void()> hook) {
        m_hookLine = line;
        m_lineHook = std::move(hook);
    }
    int valueLines() const { return m_valueLines; }
    //! Forgets the lines and the hook, for another run.
    void reset() {
        // Used between runs of one test, so the lines, counts and hooks of an earlier run do not
        // act on the next one.
        m_lines.clear();
        m_valueLines = 0;
        m_hookAt = 0;
        m_hookLine.clear();
        m_hook = nullptr;
        m_lineHook = nullptr;
    }

private:
    QStringList m_lines;
    int m_valueLines = 0;
    int m_hookAt = 0;
    QString m_hookLine;
    std::function<void()> m_hook;
    std::function<void()> m_lineHook;
};

class ImportRuns : public ::testing::TestWithParam<RunCase> {
protected:
    // Each run writes to a plant database made on the server that plantServer() names. A subclass
    // overrides it with a cluster of its own.
    void SetUp() override {
        LB_REQUIRE_PG();
        m_env = std::make_unique<PlantDbEnvironment>(GetParam().dialect, plantServer());
        ASSERT_TRUE(m_env->addFacility("Fac1", "Plant One"));
        ASSERT_TRUE(plant().addTimeZone(1, "Eastern Standard Time"));
        // The collector's user is given padded with spaces. Rows come back with "LabBot" as their
        // audit user.
        ASSERT_EQ(plant().addCollector("LIMS", kCollector, 1, "1.0", true, " LabBot "), kCollector);
        // A lock date equal to kStart, so it refuses nothing in the default range.
        ASSERT_TRUE(plant().setLockDate("FAC1", at(1, 0, 0)));
        m_lims = std::make_unique<LimsFixture>(GetParam().driver, m_env->config(), m_env->logger());
        m_lims->addFolder(1, "Lab");
        // P1 samples are at location Influent and P2 samples at Effluent. Variables match results
        // by location and test.
        m_lims->addProgram("P1", "Influent");
        m_lims->addProgram("P2", "Effluent");
        m_lims->useAsSource(DefaultSourceQuery(), 2);
        // No pause between reconnection attempts, so the failure tests do not wait. Logs show
        // "Waiting for 0 seconds".
        config().setItem("SOURCE\\RECOVERY\\SECONDS", "0");
        config().setItem("TARGET\\RECOVERY\\SECONDS", "0");
        // A window's run: its activity lines go to the list too.
        m_env->services().setWindowsAllowed(true);
        // With windows allowed, the run's activity lines reach m_sink, where the hooks can see
        // them.
        m_env->services().setActivitySink(&m_sink);
    }
    void TearDown() override {
        // A stop left by a failed test must not end the next one. The source fixture is destroyed
        // before the environment whose config and logger it was given.
        ClearStopRequest();
        m_lims.reset();
        m_env.reset();
    }

    //! The server the plant database is made on.
    virtual PgServer plantServer() const { return testServer(); }

    PlantDb& plant() { return m_env->plant(); }
    ConfigStore& config() { return m_env->config(); }

    // Adds a FAC1 variable of the collector and returns its ID, which is positive when the
    // variable was added. Approval defaults to 2 and location to Influent.
    int addVariable(const QString& name, const QString& vartype, const QString& test, int decplaces,
                    int approval = 2, const QString& location = "Influent") {
        PlantVariable variable;
        variable.facility = "FAC1";
        variable.name = name;
        variable.vartype = vartype;
        variable.limsLoc = location;
        variable.limsTest = test;
        variable.collector = kCollector;
        variable.units = "mg/L";
        variable.decplaces = decplaces;
        variable.approval = approval;
        const int id = plant().addVariable(variable);
        EXPECT_GT(id, 0) << plant().lastError().toStdString();
        return id;
    }

    // One sample with one result, entered an hour after it was taken unless told.
    void addResult(const QString& analyte, const QVariant& final, const QDateTime& sampled,
                   const QString& program = "P1", const QString& lab = "North",
                   const QDateTime& entered = {}) {
        // Order names O-1, O-2 and so on follow the calls. Rejection lines name a result's sample
        // this way.
        const QString order = "O-" + QString::number(++m_orders);
        m_lims->addOrder(order, sampled, program, 1);
        // Entered one hour after sampling unless an entry time is given. The order counter is also
        // passed as the last argument.
        m_lims->addResult(order, analyte, final, "mg/L", entered.isValid() ? entered : sampled.addSecs(3600),
                          "Done", lab, m_orders);
    }

    // Reads the gatherer as a workflow does and runs one import.
    bool run(bool testMode = false, const QString& facilities = "FAC1") {
        // Reads the gatherer as a workflow does: the root connection is opened for the variable
        // list and the collector, then closed before the import starts.
        ConnectionManager manager(m_env->logger());
        EXPECT_TRUE(ConfigureConnectionManager(manager, config()));
        DbConnection root;
        manager.ConfigCnn4QORROOT(root);
        root.Open();
        m_gatherer = std::make_unique<VariableGatherer>(m_env->services(), config());
        EXPECT_TRUE(m_gatherer->ReadZuriVARU(kCollector, root));
        EXPECT_TRUE(m_gatherer->ReadAboutCollector(kCollector, root));
        root.Close();
        // Overrides the gatherer's range with kStart to kEnd, so runs do not depend on the clock.
        m_gatherer->LookupLastRun->setDefaultStart(kStart);
        m_gatherer->LookupLastRun->setDefaultEnd(kEnd);
        EXPECT_TRUE(m_gatherer->LookupLastRun->ReadZuriVARUFacilLockDates(facilities));
        // The old import is destroyed first. It was built on the old RunContext, which the next
        // statement replaces and destroys.
        m_import.reset();
        m_run =
            std::make_unique<RunContext>(m_env->services(), RunContext::Options{testMode, m_scheduled, {}});
        // The additional-info map is loaded into the run before the import is built on that run.
        m_run->additionalInfo().LoadMap(m_run->settings(), m_env->logger());
        m_import = std::make_unique<ImportRun>(*m_run);
        // Result of the whole import. Tests that expect a refusal check that it is false.
        return m_import->StartImport(*m_gatherer);
    }

    QList<QVariantMap> values(const QString& table = "datatbl") {
        return plant().rows("SELECT varid, datestamp, curvalue, textvalue, status, audituser FROM fac1." +
                            table + " ORDER BY varid, datestamp");
    }
    // Exactly one row is expected. An empty map lets the test go on after the failure is reported.
    QVariantMap value(int varid, const QString& table = "datatbl") {
        const auto rows =
            plant().rows("SELECT varid, datestamp, curvalue, textvalue, status, audituser FROM fac1." +
                         table + " WHERE varid = " + QString::number(varid));
        EXPECT_EQ(rows.size(), 1) << "variable " << varid << " in " << table.toStdString();
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }
    // Formats each comment as "varid@dd HH:mm=text" for compact comparison.
    QStringList comments(const QString& table = "datatbl_c") {
        QStringList list;
        for (const QVariantMap& row : plant().rows("SELECT varid, datestamp, comment FROM fac1." + table +
                                                   " ORDER BY varid, datestamp"))
            list << row["varid"].toString() + "@" + row["datestamp"].toDateTime().toString("dd HH:mm") + "=" +
                        row["comment"].toString();
        return list;
    }
    // Searches the whole log, lines of earlier runs in the same test included. Tests that run more
    // than once use loggedCount.
    bool logged(const QString& line) const { return m_env->logLines().contains(line); }
    int loggedCount(const QString& line) const { return int(m_env->logLines().count(line)); }

    std::unique_ptr<PlantDbEnvironment> m_env;
    std::unique_ptr<LimsFixture> m_lims;
    std::unique_ptr<VariableGatherer> m_gatherer;
    //! Runs started by the scheduler store their last-run dates.
    bool m_scheduled = false;
    std::unique_ptr<RunContext> m_run;
    std::unique_ptr<ImportRun> m_import;
    HookSink m_sink;
    int m_orders = 0;
};

TEST_P(ImportRuns, WritesValuesTextsSymbolsCommentsAndAdditionalInfoWhereTheyBelong) {
    const int lessThan = plant().addSymbol("<", 1);
    const int notDetected = plant().addSymbol("ND", 0);
    ASSERT_GT(lessThan, 0);
    ASSERT_GT(notDetected, 0);
    m_lims->mapAdditionalInfo({{"LAB", "FAC1.REMARKS"}, {"SAMPLENOTE", "FAC1.ANALYST"}});

    // Types as the checks below show them: P daily values in datatbl, H hourly slots in dataddh, 4
    // four-hour blocks in datadd4, T text. pH keeps 1 decimal and TSS 9999.
    const int ph = addVariable("pH", "P", "pH", 1);
    // With 9999 decimals the text is kept as given, "5.10", while the number is 5.1.
    const int tss = addVariable("TSS", "P", "TSS", 9999);
    const int flow = addVariable("Flow", "H", "Flow", 2);
    const int late = addVariable("Late flow", "H", "LateFlow", 2);
    const int block = addVariable("Chlorine", "4", "Cl2", 2);
    const int lead = addVariable("Lead", "P", "Pb", 2);
    ASSERT_TRUE(plant().setSymbolRule("FAC1", lead, 1, 2));
    const int cyanide = addVariable("Cyanide", "P", "CN", 2);
    ASSERT_TRUE(plant().setSymbolRule("FAC1", cyanide, 2, 4, 0.1));
    const int color = addVariable("Color", "P", "Color", 2);
    ASSERT_TRUE(plant().setSymbolRule("FAC1", color, 1, 2));
    const int sky = addVariable("Sky", "T", "Sky", 0);
    ASSERT_TRUE(plant().setTextList("FAC1", sky, {"Clear", "Cloudy"}, true));
    const int weather = addVariable("Weather", "T", "Weather", 0);
    ASSERT_TRUE(plant().setTextList("FAC1", weather, {"Clear", "Cloudy"}, true));
    const int note = addVariable("Note", "T", "Note", 0);
    ASSERT_TRUE(plant().setTextList("FAC1", note, {"Clear", "Cloudy"}, false));
    const int bod = addVariable("BOD", "P", "BOD", 2);
    // Two Effluent pH variables. The single P2 result matches both, and phOut carries approval 3.
    const int phOut = addVariable("pH out", "P", "pH", 2, 3, "Effluent");
    const int phOutCopy = addVariable("pH out copy", "P", "pH", 2, 2, "Effluent");

    // Sampled at 23:59:59 but stored at day 5 00:00 as a daily value. 7.25 rounded to one decimal
    // is 7.3.
    addResult("pH", "7.25", at(5, 23, 59, 59));
    addResult("TSS", "5.10", at(5, 8, 0));
    // 12.345 rounded to two decimals is 12.35. Its slot is 13:00 for a sample at 13:30.
    addResult("Flow", "12.345", at(5, 13, 30));
    addResult("LateFlow", "3", at(5, 23, 59, 59));
    // Four-hour blocks: 03:59:59 falls in the 00:00 block, and 04:00 starts the next one.
    addResult("Cl2", "0.5", at(5, 3, 59, 59));
    addResult("Cl2", "0.7", at(5, 4, 0));
    // Under Lead's rule, "<5" is stored as 2.5 with "<5" as its text. Under Cyanide's rule, "ND"
    // is stored as 0.1.
    addResult("Pb", "<5", at(5, 9, 0));
    addResult("CN", "ND", at(5, 9, 0));
    // "purple" gives no number under Color's rule, and "Rain" is not in Weather's list. Both
    // become comments instead of values.
    addResult("Color", "purple", at(5, 9, 0));
    // "cloudy" matches "Cloudy", the second list entry, so the stored value is 2.
    addResult("Sky", "cloudy", at(5, 9, 0));
    addResult("Weather", "Rain", at(5, 9, 0));
    addResult("Note", "Drizzle", at(5, 9, 0));
    // A result with no value writes nothing.
    addResult("BOD", QVariant(), at(5, 9, 0));
    // Matches no variable, and is logged as not found.
    addResult("Unknown", "1", at(5, 12, 0));
    // A P2 result with an empty lab. Its additional-info row gets a null remarks column.
    addResult("pH", "6.8", at(6, 0, 0), "P2", "");

    ASSERT_TRUE(run());

    const QString user = "LabBot";
    const QVariantMap phRow = value(ph);
    EXPECT_EQ(phRow["datestamp"].toDateTime(), at(5, 0, 0));
    EXPECT_DOUBLE_EQ(phRow["curvalue"].toDouble(), 7.3);
    EXPECT_EQ(phRow["textvalue"].toString(), "7.3");
    EXPECT_EQ(phRow["status"].toInt(), 2);
    EXPECT_EQ(phRow["audituser"].toString(), user);
    EXPECT_DOUBLE_EQ(value(tss)["curvalue"].toDouble(), 5.1);
    EXPECT_EQ(value(tss)["textvalue"].toString(), "5.10");

    // Sub-daily values land in the slot that holds the sample time.
    const QVariantMap flowRow = value(flow, "dataddh");
    EXPECT_EQ(flowRow["datestamp"].toDateTime(), at(5, 13, 0));
    EXPECT_DOUBLE_EQ(flowRow["curvalue"].toDouble(), 12.35);
    EXPECT_EQ(flowRow["textvalue"].toString(), "12.35");
    EXPECT_EQ(value(late, "dataddh")["datestamp"].toDateTime(), at(5, 23, 0));
    const auto blocks =
        plant().rows("SELECT datestamp, curvalue FROM fac1.datadd4 WHERE varid = " + QString::number(block) +
                     " ORDER BY datestamp");
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0]["datestamp"].toDateTime(), at(5, 0, 0));
    EXPECT_DOUBLE_EQ(blocks[0]["curvalue"].toDouble(), 0.5);
    EXPECT_EQ(blocks[1]["datestamp"].toDateTime(), at(5, 4, 0));
    EXPECT_DOUBLE_EQ(blocks[1]["curvalue"].toDouble(), 0.7);
    EXPECT_TRUE(values("datatbl").size() > 0);
    // Sub-daily values go only to their own tables, never to datatbl.
    EXPECT_EQ(plant()
                  .scalar("SELECT count(*) FROM fac1.datatbl WHERE varid IN (" + QString::number(flow) + "," +
                          QString::number(block) + ")")
                  .toInt(),
              0);

    // Symbols, text lists and comments.
    EXPECT_DOUBLE_EQ(value(lead)["curvalue"].toDouble(), 2.5);
    EXPECT_EQ(value(lead)["textvalue"].toString(), "<5");
    EXPECT_DOUBLE_EQ(value(cyanide)["curvalue"].toDouble(), 0.1);
    EXPECT_EQ(value(cyanide)["textvalue"].toString(), "ND");
    EXPECT_DOUBLE_EQ(value(sky)["curvalue"].toDouble(), 2);
    EXPECT_EQ(value(sky)["textvalue"].toString(), "cloudy");
    EXPECT_DOUBLE_EQ(value(note)["curvalue"].toDouble(), 1);
    EXPECT_EQ(value(note)["textvalue"].toString(), "Drizzle");
    // None of these three gets a datatbl row: two became comments, and BOD had no value.
    for (int nothing : {color, weather, bod})
        EXPECT_EQ(plant()
                      .scalar("SELECT count(*) FROM fac1.datatbl WHERE varid = " + QString::number(nothing))
                      .toInt(),
                  0);
    EXPECT_EQ(comments(), QStringList({QString::number(color) + "@05 00:00=purple",
                                       QString::number(weather) + "@05 00:00=Rain"}));

    // One record, two variables, in match order, each with its approval level.
    EXPECT_EQ(value(phOut)["status"].toInt(), 3);
    EXPECT_DOUBLE_EQ(value(phOutCopy)["curvalue"].toDouble(), 6.8);
    EXPECT_EQ(value(phOutCopy)["datestamp"].toDateTime(), at(6, 0, 0));

    // Additional info: one row per value, an empty text stored as null.
    const auto info = plant().rows("SELECT varid, datestamp, remarks, analyst, audituser FROM fac1.datatbl_i "
                                   "WHERE varid = " +
                                   QString::number(ph));
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info[0]["remarks"].toString(), "North");
    EXPECT_TRUE(info[0]["analyst"].isNull());
    EXPECT_EQ(info[0]["audituser"].toString(), user);
    const auto outInfo =
        plant().rows("SELECT remarks FROM fac1.datatbl_i WHERE varid = " + QString::number(phOut));
    ASSERT_EQ(outInfo.size(), 1);
    EXPECT_TRUE(outInfo[0]["remarks"].isNull());
    EXPECT_EQ(plant()
                  .scalar("SELECT count(*) FROM fac1.dataddh_i WHERE varid = " + QString::number(flow) +
                          " AND datestamp = '2024-03-05 13:00:00'")
                  .toInt(),
              1);

    // The lines of the run.
    EXPECT_TRUE(logged("Processing facility 'Plant One' (FAC1)"));
    EXPECT_TRUE(
        logged("Date Range for import into FAC1 is set to 03/01/2024 00:00:00 to 03/10/2024 00:00:00"));
    EXPECT_TRUE(logged("Loading records from source ..."));
    EXPECT_TRUE(logged("Loaded 15 record(s) from source."));
    EXPECT_TRUE(logged("Variable or logbook not found for source record #11"));
    EXPECT_TRUE(logged("Found 2 variables matching source record #15"));
    EXPECT_TRUE(logged("Wrote Data 03/05/2024 00:00  FAC1:" + QString::number(ph) + "\tpH\t7.3 mg/L"));
    EXPECT_TRUE(logged("Wrote Data 03/05/2024 13:00  FAC1:" + QString::number(flow) + "\tFlow\t12.35 mg/L"));
    EXPECT_TRUE(logged("Wrote Comment 03/05/2024 00:00  FAC1:" + QString::number(color) + "\tColor\tpurple"));

    // 12 values and 2 comments.
    const ImportStatistics& statistics = m_import->statistics();
    // The 12 values are pH, TSS, Flow, Late flow, two blocks, Lead, Cyanide, Sky, Note, pH out and
    // its copy. With 2 comments that makes 14, all stored physically.
    EXPECT_EQ(statistics.LogicalWrites(), 14);
    EXPECT_EQ(statistics.PhysicalWrites(), 14);
    EXPECT_EQ(statistics.SkippedWrites(), 0);
    // Every source record is counted as read, the 15th included, whether it matched, was empty or
    // not.
    EXPECT_EQ(statistics.ReadRecords(), 15);
    EXPECT_TRUE(logged("Session Statistics :"));
    EXPECT_TRUE(logged(" # of Logical Write Transactions   : \t14"));
    EXPECT_TRUE(logged(" # of Physical Write Transactions  : \t14"));
    EXPECT_TRUE(logged(" # of Skipped Write Transactions   : \t0"));
    EXPECT_TRUE(logged(" # of Source Connection Failures   : \t0"));
    EXPECT_TRUE(logged(" # of Target Connection Failures   : \t0"));
    EXPECT_TRUE(logged(" # Read Total Records              : \t15"));

    // An interactive run never stores a last-run date.
    EXPECT_EQ(plant().scalar("SELECT count(*) FROM qorroot.g2_server_run").toInt(), 0);
}

TEST_P(ImportRuns, RefusesWritesBeforeTheLockDateAndBelowTheStoredApprovalLevel) {
    // From the lock date of day 5 on, daily values dated before day 5 are refused.
    ASSERT_TRUE(plant().setLockDate("FAC1", at(5, 0, 0)));
    const int early = addVariable("Early", "P", "Early", 2);
    // Guarded has approval 2 and Promoted 4. Each gets a stored day-6 row of status 3 by
    // "Operator".
    const int guarded = addVariable("Guarded", "P", "Guarded", 2, 2);
    const int promoted = addVariable("Promoted", "P", "Promoted", 2, 4);
    for (int id : {guarded, promoted})
        ASSERT_TRUE(plant().exec("INSERT INTO fac1.datatbl (varid, datestamp, curvalue, textvalue, status, "
                                 "audituser) VALUES (" +
                                 QString::number(id) + ", '2024-03-06 00:00:00', 1, '1', 3, 'Operator')"));
    // Sampled day 4 at 22:00 and entered on day 6. The daily datestamp is day 4, before the lock,
    // whatever the entry date.
    addResult("Early", "9", at(4, 22, 0), "P1", "North", at(6, 8, 0));
    addResult("Guarded", "9", at(6, 10, 0));
    addResult("Promoted", "9", at(6, 10, 0));
    m_scheduled = true;

    ASSERT_TRUE(run());

    EXPECT_EQ(
        plant().scalar("SELECT count(*) FROM fac1.datatbl WHERE varid = " + QString::number(early)).toInt(),
        0);
    // The stored level 3 is above Guarded's 2, so the operator's row stays. Promoted's 4 is not
    // below 3, so its value replaces the row with status 4.
    EXPECT_DOUBLE_EQ(value(guarded)["curvalue"].toDouble(), 1);
    EXPECT_EQ(value(guarded)["audituser"].toString(), "Operator");
    EXPECT_DOUBLE_EQ(value(promoted)["curvalue"].toDouble(), 9);
    EXPECT_EQ(value(promoted)["status"].toInt(), 4);
    // Early and Guarded are skipped. Only Promoted counts as written.
    EXPECT_EQ(m_import->statistics().SkippedWrites(), 2);
    EXPECT_EQ(m_import->statistics().LogicalWrites(), 1);
    EXPECT_TRUE(
        logged("Approval Level of Data (Or Lock Date) disallowed interface to write record 'Wrote Data "
               "03/04/2024 00:00  FAC1:" +
               QString::number(early) + "\tEarly\t9 mg/L'"));
    EXPECT_TRUE(logged(" # of Skipped Write Transactions   : \t2"));
    // A service-mode run stores the facility's end date.
    EXPECT_EQ(plant().scalar("SELECT lastrun FROM qorroot.g2_server_run WHERE interface_id = 5").toDateTime(),
              kEnd);
}

// After the statistics, one line per facility says what became of its
// results, and at verbosity 5 every location and test that matched nothing
// is named once with its count; a test run reports what it would have done.
TEST_P(ImportRuns, TheRunReportSaysWhatBecameOfEachFacilitysResults) {
    ASSERT_TRUE(plant().setLockDate("FAC1", at(5, 0, 0)));
    ASSERT_GT(plant().addSymbol("ND", 0), 0);
    // Each variable gives one outcome for the report row: Early the lock date, Guarded approval,
    // Fresh a value, Color a comment, Cyanide a rejection.
    addVariable("Early", "P", "Early", 2);
    const int guarded = addVariable("Guarded", "P", "Guarded", 2, 2);
    addVariable("Fresh", "P", "Fresh", 2);
    addVariable("Color", "P", "Color", 2);
    const int cyanide = addVariable("Cyanide", "P", "CN", 2);
    ASSERT_TRUE(plant().setSymbolRule("FAC1", cyanide, 1, 4, 0.1));
    ASSERT_TRUE(
        plant().exec("INSERT INTO fac1.datatbl (varid, datestamp, curvalue, textvalue, status) VALUES (" +
                     QString::number(guarded) + ", '2024-03-06 00:00:00', 1, '1', 3)"));
    addResult("Early", "9", at(4, 22, 0), "P1", "North", at(6, 8, 0));
    addResult("Guarded", "9", at(6, 10, 0));
    addResult("Fresh", "5", at(6, 10, 0));
    addResult("Color", "purple", at(6, 11, 0));
    // "ND 5x" has no readable number after the symbol, so it counts as rejected.
    addResult("CN", "ND 5x", at(6, 12, 0));
    // Three results match no variable: two "Nobody" at Influent and one "Nothing" at Effluent
    // (program P2).
    addResult("Nobody", "1", at(6, 13, 0));
    addResult("Nothing", "1", at(6, 14, 0), "P2");
    addResult("Nobody", "2", at(6, 15, 0));
    // Verbosity 5 adds the per-location, per-test lines for unmatched results.
    m_env->logger().setVerbosity(5);

    const QStringList expected = {
        " # Write Transactions per Second   : ",
        " # of REJECTED Results             : \t1",
        "Run Report :",
        " Facility  Values  Comments  Lock date  Approval  Overwrite  Rejected",
        " FAC1           1         1          1         1          0         1",
        " Results that matched no variable of any facility: 3",
        "  Influent / Nobody : 2",
        "  Effluent / Nothing : 1",
    };
    // The test run goes first. It stores nothing, so the real run that follows meets the same
    // stored rows.
    for (const bool testMode : {true, false}) {
        ASSERT_TRUE(run(testMode));
        QStringList lines = m_env->logLines();
        // The last report in the log, because the log still holds the earlier run's report.
        const qsizetype start = lines.lastIndexOf(QRegularExpression("^ # Write Transactions per Second.*"));
        ASSERT_GE(start, 0);
        QStringList want = expected;
        // Only the header differs in a test run. A real run adds its commit line after the FAC1
        // row.
        if (testMode)
            want[2] = "Run Report (test run: nothing was stored; this is what a real run would have done) :";
        else
            want.insert(5, " Transactions committed to the plant database: 1");
        lines = lines.mid(start, want.size());
        // The rate varies from run to run, so only its label is compared.
        lines[0] = lines[0].left(want[0].size());
        EXPECT_EQ(lines, want) << (testMode ? "test run" : "real run");
    }
}

TEST_P(ImportRuns, FacilitiesOfOneRangeShareOneReadAndTheSpoolInItsFileWritesTheSame) {
    // FAC2 needs its own lock date, because run() reads lock dates for both facilities.
    ASSERT_TRUE(m_env->addFacility("Fac2", "Plant Two"));
    ASSERT_TRUE(plant().setLockDate("FAC2", at(1, 0, 0)));
    m_lims->mapAdditionalInfo({{"LAB", "FAC1.REMARKS"}});
    addVariable("pH", "P", "pH", 1);
    addVariable("Flow", "H", "Flow", 2);
    addVariable("Color", "P", "Color", 2);
    // FAC2 gets pH and Flow but no Color, so Color results become comments in FAC1 only.
    for (const char* name : {"pH", "Flow"}) {
        PlantVariable variable;
        variable.facility = "FAC2";
        variable.name = name;
        variable.vartype = QString(name) == "Flow" ? "H" : "P";
        variable.limsLoc = "Influent";
        variable.limsTest = name;
        variable.collector = kCollector;
        variable.units = "mg/L";
        variable.decplaces = 2;
        variable.approval = 2;
        ASSERT_GT(plant().addVariable(variable), 0);
    }
    // Days 2 to 8 with 4 source results each, 28 in all. The P2 "Nobody" results match no
    // variable.
    for (int day = 2; day <= 8; ++day) {
        addResult("pH", QString::number(6 + day / 10.0), at(day, 9, 0), "P1", "Lab " + QString::number(day));
        // Flow's sample hour equals its day, so each day's value lands in a different hourly slot.
        addResult("Flow", QString::number(day * 3), at(day, day, 30));
        addResult("Color", day % 2 ? "purple" : "clear", at(day, 11, 0));
        addResult("Nobody", "1", at(day, 12, 0), "P2");
    }
    // Last-run dates are kept by service runs.
    m_scheduled = true;
    m_env->logger().setVerbosity(5);

    struct Outcome {
        QList<QVariantMap> rows;
        QStringList comments;
        qint32 logicalWrites = 0;
        qint32 physicalWrites = 0;
        QStringList report;
        QList<QVariantMap> lastRuns;
    };
    // Clears every table a run writes, and the last-run rows, so both runs start from the same
    // state.
    const auto runOnce = [this](qint64 spoolMemory) {
        for (const char* table : {"datatbl", "dataddh", "datatbl_c", "datatbl_i", "dataddh_i"})
            for (const char* facility : {"fac1", "fac2"})
                EXPECT_TRUE(plant().exec(QString("DELETE FROM %1.%2").arg(facility, table)));
        EXPECT_TRUE(plant().exec("DELETE FROM qorroot.g2_server_run"));
        // A 0-byte limit keeps the spool in its file. 8 MiB holds everything in memory, and the 8
        // MiB limit is put back after the run.
        LabResultSpool::SetMemoryLimit(spoolMemory);
        Outcome outcome;
        EXPECT_TRUE(run(false, "FAC1~FAC2")) << m_import->FailureReason().toStdString();
        LabResultSpool::SetMemoryLimit(qint64(8) << 20);
        for (const char* facility : {"fac1", "fac2"})
            for (const char* table : {"datatbl", "dataddh"})
                outcome.rows += plant().rows(
                    QString("SELECT d.datestamp, d.curvalue, d.textvalue, d.status, d.audituser, v.name FROM "
                            "%1.%2 d JOIN %1.vardesc v ON v.varid = d.varid ORDER BY v.name, d.datestamp")
                        .arg(facility, table));
        outcome.comments = comments();
        outcome.logicalWrites = m_import->statistics().LogicalWrites();
        outcome.physicalWrites = m_import->statistics().PhysicalWrites();
        outcome.report = m_import->report().Lines(false, true);
        outcome.lastRuns =
            plant().rows("SELECT filename, lastrun FROM qorroot.g2_server_run ORDER BY filename");
        return outcome;
    };
    // The in-memory run goes first, then the file run. Every part of the two outcomes must match.
    const Outcome inMemory = runOnce(qint64(8) << 20);
    const Outcome inFile = runOnce(0);
    EXPECT_EQ(inMemory.rows, inFile.rows);
    EXPECT_EQ(inMemory.comments, inFile.comments);
    EXPECT_EQ(inMemory.logicalWrites, inFile.logicalWrites);
    EXPECT_EQ(inMemory.physicalWrites, inFile.physicalWrites);
    EXPECT_EQ(inMemory.report, inFile.report);
    EXPECT_EQ(inMemory.lastRuns, inFile.lastRuns);

    // Seven days of pH and Flow in both facilities, and of Color (a comment) in FAC1.
    EXPECT_EQ(inFile.rows.size(), 7 * 4);
    // Per day: pH and Flow in each of 2 facilities, 4 rows, and one Color comment. Over 7 days
    // that is 28 rows, 7 comments, and 35 logical writes.
    EXPECT_EQ(inFile.comments.size(), 7);
    EXPECT_EQ(inFile.logicalWrites, 7 * 5);
    // One last-run row per facility.
    EXPECT_EQ(inFile.lastRuns.size(), 2);
    EXPECT_EQ(
        inFile.report.mid(inFile.report.size() - 2),
        (QStringList{" Results that matched no variable of any facility: 7", "  Effluent / Nobody : 7"}));
    // FAC2 walks the records FAC1 read: the source is asked once a run.
    EXPECT_EQ(loggedCount("CustomSource.LoadResultRecords() Query Executed succesfully, returned 28 Records"),
              2);
    // Counted over both runs: each run queries once for FAC1 and reuses the records for FAC2, so
    // each line appears twice.
    EXPECT_EQ(
        loggedCount("CustomSource.LoadResultRecords() The same records as the previous read, 28 Records"), 2);
}

TEST_P(ImportRuns, TestModeWritesNothingAndCountsTheSame) {
    m_lims->mapAdditionalInfo({{"LAB", "FAC1.REMARKS"}});
    const int ph = addVariable("pH", "P", "pH", 1);
    const int flow = addVariable("Flow", "H", "Flow", 2);
    const int color = addVariable("Color", "P", "Color", 2);
    addResult("pH", "7.25", at(5, 9, 0));
    addResult("Flow", "3", at(5, 9, 0));
    addResult("Color", "purple", at(5, 9, 0));
    // The IDs are not checked here, and Q_UNUSED silences the warnings.
    Q_UNUSED(ph);
    Q_UNUSED(flow);
    Q_UNUSED(color);

    ASSERT_TRUE(run(true));
    // A test run counts all three writes but performs none of them.
    EXPECT_EQ(m_import->statistics().LogicalWrites(), 3);
    EXPECT_EQ(m_import->statistics().PhysicalWrites(), 0);
    for (const char* table : {"datatbl", "dataddh", "datatbl_c", "datatbl_i", "dataddh_i"})
        EXPECT_EQ(plant().scalar(QString("SELECT count(*) FROM fac1.") + table).toInt(), 0) << table;

    ASSERT_TRUE(run(false));
    EXPECT_EQ(m_import->statistics().LogicalWrites(), 3);
    EXPECT_EQ(m_import->statistics().PhysicalWrites(), 3);
    // Only pH is daily. Flow goes to dataddh and Color to the comment table.
    EXPECT_EQ(plant().scalar("SELECT count(*) FROM fac1.datatbl").toInt(), 1);
}

TEST_P(ImportRuns, OverwriteProtectionKeepsStoredDaysAndSlots) {
    // Only the exact text "YES" turns the protection on, as the end of this test shows.
    config().setItem("OPTIONS\\DONT_OVERWRITE_OXMO", "YES");
    // Approval 9 keeps the stored-approval check from refusing Kept and Hourly, so any refusal
    // comes from overwrite protection.
    const int kept = addVariable("Kept", "P", "Kept", 2, 9);
    const int fresh = addVariable("Fresh", "P", "Fresh", 2);
    const int hourly = addVariable("Hourly", "H", "Hourly", 2, 9);
    ASSERT_TRUE(
        plant().exec("INSERT INTO fac1.datatbl (varid, datestamp, curvalue, textvalue, status) VALUES (" +
                     QString::number(kept) + ", '2024-03-05 00:00:00', 1, '1', 1)"));
    ASSERT_TRUE(
        plant().exec("INSERT INTO fac1.dataddh (varid, datestamp, curvalue, textvalue, status) VALUES (" +
                     QString::number(hourly) + ", '2024-03-05 10:00:00', 1, '1', 1)"));
    addResult("Kept", "5", at(5, 9, 0));
    addResult("Fresh", "6", at(5, 9, 0));
    // 10:45 falls in the already stored 10:00 slot and is kept out. 11:15 goes to the empty 11:00
    // slot.
    addResult("Hourly", "7", at(5, 10, 45));
    addResult("Hourly", "8", at(5, 11, 15));

    ASSERT_TRUE(run());
    EXPECT_DOUBLE_EQ(value(kept)["curvalue"].toDouble(), 1);
    EXPECT_DOUBLE_EQ(value(fresh)["curvalue"].toDouble(), 6);
    const auto hours = plant().rows("SELECT datestamp, curvalue FROM fac1.dataddh ORDER BY datestamp");
    ASSERT_EQ(hours.size(), 2);
    EXPECT_DOUBLE_EQ(hours[0]["curvalue"].toDouble(), 1);
    EXPECT_DOUBLE_EQ(hours[1]["curvalue"].toDouble(), 8);
    // Fresh, and the hourly value at 11:00.
    EXPECT_EQ(m_import->statistics().LogicalWrites(), 2);
    EXPECT_TRUE(logged("Configuration set to 'Not' overwrite OXMO data"));
    // The logged date is in the dialect's SQL form: TO_DATE for dialect 1, a quoted literal
    // otherwise.
    const QString day = GetParam().dialect == 1
                            ? "TO_DATE('05-Mar-2024 12:00:00 AM','dd-Mon-yyyy HH:MI:SS AM')"
                            : "'2024-03-05 00:00:00'";
    EXPECT_TRUE(logged("Variable '" + QString::number(kept) + "' for " + day +
                       "was not written as it was previously written"));

    // Only the exact text "YES" switches the protection on.
    config().setItem("OPTIONS\\DONT_OVERWRITE_OXMO", "yes");
    ASSERT_TRUE(run());
    // "yes" leaves the run unprotected, so Kept is overwritten with 5.
    EXPECT_FALSE(m_import->OverwriteProtected());
    EXPECT_DOUBLE_EQ(value(kept)["curvalue"].toDouble(), 5);
}

// The overwrite check keeps its connection from one value to the next; one
// that the server has ended meanwhile is replaced, and the check still holds.
TEST_P(ImportRuns, AnOverwriteCheckWhoseConnectionTheServerEndedIsAskedAgainOnANewOne) {
    config().setItem("OPTIONS\\DONT_OVERWRITE_OXMO", "YES");
    const int fresh = addVariable("Fresh", "P", "Fresh", 2);
    const int kept = addVariable("Kept", "P", "Kept", 2, 9);
    ASSERT_TRUE(
        plant().exec("INSERT INTO fac1.datatbl (varid, datestamp, curvalue, textvalue, status) VALUES (" +
                     QString::number(kept) + ", '2024-03-05 00:00:00', 1, '1', 1)"));
    addResult("Fresh", "6", at(5, 9, 0));
    addResult("Kept", "5", at(5, 10, 0));
    int ended = 0;
    // After the first value line, every other session on the plant database is ended, including
    // the one the overwrite check keeps open.
    m_sink.hookAt(1, [&] {
        ended = plant()
                    .scalar("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = "
                            "current_database() AND pid <> pg_backend_pid()")
                    .toInt();
    });

    ASSERT_TRUE(run());
    // At least one session was ended, so the check had to open a new connection.
    EXPECT_GE(ended, 1);
    EXPECT_DOUBLE_EQ(value(fresh)["curvalue"].toDouble(), 6);
    // Kept is still refused after the reconnection, and counted once under overwrite.
    EXPECT_DOUBLE_EQ(value(kept)["curvalue"].toDouble(), 1);
    EXPECT_EQ(m_import->statistics().LogicalWrites(), 1);
    EXPECT_EQ(m_import->report().RunTotals().overwrite, 1);
}

TEST_P(ImportRuns, ASymbolWhoseNumberCannotBeReadIsRejectedAndTheRunGoesOn) {
    ASSERT_GT(plant().addSymbol("ND", 0), 0);
    const int first = addVariable("First", "P", "First", 2);
    const int cyanide = addVariable("Cyanide", "P", "CN", 2);
    ASSERT_TRUE(plant().setSymbolRule("FAC1", cyanide, 1, 4, 0.1));
    const int words = addVariable("Words", "P", "Words", 2);
    ASSERT_TRUE(plant().setSymbolRule("FAC1", words, 1, 4, 0.1));
    const int last = addVariable("Last", "P", "Last", 2);
    addResult("First", "1", at(5, 1, 0));
    // Two symbol texts with different endings: "ND x" is stored as a comment, while "ND 5x" is
    // rejected.
    addResult("Words", "ND x", at(5, 2, 0));
    // The third result added, so its sample is O-3 in the rejection line.
    addResult("CN", "ND 5x", at(5, 3, 0));
    addResult("Last", "4", at(5, 4, 0));
    m_scheduled = true;

    EXPECT_TRUE(run());
    EXPECT_DOUBLE_EQ(value(first)["curvalue"].toDouble(), 1);
    EXPECT_DOUBLE_EQ(value(last)["curvalue"].toDouble(), 4);
    EXPECT_EQ(comments(), QStringList({QString::number(words) + "@05 00:00=ND x"}));
    EXPECT_EQ(
        plant().scalar("SELECT count(*) FROM fac1.datatbl WHERE varid = " + QString::number(cyanide)).toInt(),
        0);
    EXPECT_TRUE(
        logged("Result rejected: sample 'O-3' of 03/05/2024 03:00:00, location 'Influent', test 'CN', "
               "variable FAC1:" +
               QString::number(cyanide) +
               " (Cyanide) : 13 - Type mismatch (no number can be read after the symbol of 'ND 5x')"));
    EXPECT_EQ(m_import->statistics().RejectedResults(), 1);
    EXPECT_TRUE(logged(" # of REJECTED Results             : \t1"));
    // A rejection does not keep the last-run date from moving to kEnd.
    EXPECT_EQ(plant().scalar("SELECT lastrun FROM qorroot.g2_server_run WHERE interface_id = 5").toDateTime(),
              kEnd);
}

// A result the plant database refuses while the connection is fine is
// reported with the database's reason and passed over; the results after it
// are written, the last-run date moves on, and the next run is not held up.
TEST_P(ImportRuns, AResultThePlantDatabaseRefusesIsRejectedAndTheResultsAfterItAreWritten) {
    QString query = DefaultSourceQuery();
    // Adds the sample description as a RESULTSTATUS column. The next setting names that column as
    // the result status.
    query.replace("ORDERS.STATUS ", "ORDERS.STATUS, SAMPDESC AS RESULTSTATUS ");
    m_lims->useAsSource(query, 2);
    config().setItem("K52907\\IMPORTDATAAPP", "RESULTSTATUS");
    // Three attempts, so a refusal wrongly taken for a lost connection would show in the failure
    // count, which is checked to be 0.
    config().setItem("TARGET\\RECOVERY\\ATTEMPTS", "3");
    const int before = addVariable("Before", "P", "Before", 2);
    const int status = addVariable("Status", "P", "Status", 2);
    const int stored = addVariable("Stored", "P", "Stored", 2);
    const int after = addVariable("After", "P", "After", 2);
    // A row stored by another program with no status: its seek cannot be read.
    ASSERT_TRUE(plant().exec("ALTER TABLE fac1.datatbl ALTER COLUMN status DROP NOT NULL"));
    ASSERT_TRUE(
        plant().exec("INSERT INTO fac1.datatbl (varid, datestamp, curvalue, textvalue, status) VALUES (" +
                     QString::number(stored) + ", '2024-03-05 00:00:00', 1, '1', NULL)"));
    const struct {
        const char* test;
        const char* result;
        const char* status;
    } results[] = {{"Before", "1", "1"}, {"Status", "2", "Done"}, {"Stored", "3", "1"}, {"After", "4", "3"}};
    int hour = 0;
    // Each result gets its own order, hourly from 01:00, with the listed status. The "3" sets
    // After's stored status to 3.
    for (const auto& r : results) {
        const QString order = "O-" + QString::number(++m_orders);
        m_lims->addOrder(order, at(5, ++hour, 0), "P1", 1, r.status);
        m_lims->addResult(order, r.test, r.result, "mg/L", at(5, hour, 30), "Done", "North", m_orders);
    }
    m_scheduled = true;

    // Two runs: each run refuses the same two results and writes Before and After. Log counts grow
    // by one per run.
    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        ASSERT_TRUE(run()) << runNumber;
        EXPECT_DOUBLE_EQ(value(before)["curvalue"].toDouble(), 1);
        EXPECT_DOUBLE_EQ(value(after)["curvalue"].toDouble(), 4);
        EXPECT_EQ(value(after)["status"].toInt(), 3);
        EXPECT_DOUBLE_EQ(value(stored)["curvalue"].toDouble(), 1);
        EXPECT_EQ(plant()
                      .scalar("SELECT count(*) FROM fac1.datatbl WHERE varid = " + QString::number(status))
                      .toInt(),
                  0);
        EXPECT_EQ(m_import->statistics().LogicalWrites(), 2);
        EXPECT_EQ(m_import->statistics().RejectedResults(), 2);
        EXPECT_EQ(m_import->statistics().TargetConnectionFailures(), 0);
        EXPECT_EQ(
            loggedCount("Result rejected: sample 'O-2' of 03/05/2024 02:00:00, location 'Influent', test "
                        "'Status', variable FAC1:" +
                        QString::number(status) + " (Status) : 13 - Type mismatch (result status 'Done')"),
            runNumber);
        // Only the start of Stored's line is fixed, because the reason after it comes from the
        // database.
        EXPECT_EQ(
            m_env->logLines()
                .filter("Result rejected: sample 'O-3' of 03/05/2024 03:00:00, location 'Influent', test "
                        "'Stored', variable FAC1:" +
                        QString::number(stored) + " (Stored) : ")
                .size(),
            runNumber);
        EXPECT_EQ(loggedCount(" # of REJECTED Results             : \t2"), runNumber);
        EXPECT_EQ(
            plant().scalar("SELECT lastrun FROM qorroot.g2_server_run WHERE interface_id = 5").toDateTime(),
            kEnd);
    }
    // The plant connection was never counted as lost.
    EXPECT_FALSE(logged("Unable to connect to Vell OXMO."));
}

// A stop request (a termination signal, the window closing) ends the run
// after the write in progress; the facility keeps its last-run date so that
// the next run reads its results again.
TEST_P(ImportRuns, AStopRequestEndsTheRunBetweenTwoWritesAndKeepsTheLastRunDate) {
    for (int i = 0; i < 6; ++i) {
        addVariable("V" + QString::number(i), "P", "T" + QString::number(i), 2);
        addResult("T" + QString::number(i), QString::number(i), at(5, 6 + i, 0));
    }
    // Every value its own batch, so that each line follows its commit. The
    // activity list sees the lines of interactive runs only; from the third
    // value on the run counts as a service run, which stores last runs.
    config().setItem("OPTIONS\\WRITE_BATCH\\VALUES", "1");
    m_scheduled = true;
    // The stop is requested while the third value's line is shown, after that value's commit, so
    // the run ends before the fourth value.
    m_sink.hookAt(3, [] { RequestStop(); });

    EXPECT_FALSE(run());
    ClearStopRequest();
    // Exactly three value lines: no write follows the request.
    EXPECT_EQ(m_sink.valueLines(), 3);
    EXPECT_EQ(plant().scalar("SELECT count(*) FROM fac1.datatbl").toInt(), 3);
    EXPECT_TRUE(
        logged("Import stopped because the program was asked to end; facility 'FAC1' keeps its last-run "
               "date."));
    EXPECT_FALSE(logged("Session Statistics :"));
    // The run ended early, so it left no last-run row even though it was scheduled.
    EXPECT_EQ(plant().scalar("SELECT count(*) FROM qorroot.g2_server_run").toInt(), 0);
}

TEST_P(ImportRuns, AStopRequestEndsAWaitForTheLostPlantDatabaseAtOnce) {
    for (int i = 0; i < 4; ++i) {
        addVariable("V" + QString::number(i), "P", "T" + QString::number(i), 2);
        addResult("T" + QString::number(i), QString::number(i), at(5, 6 + i, 0));
    }
    config().setItem("TARGET\\RECOVERY\\ATTEMPTS", "3");
    // A 60-second pause before reconnecting. Only a wait that ends at the stop keeps the run under
    // the 15-second bound below.
    config().setItem("TARGET\\RECOVERY\\SECONDS", "60");
    config().setItem("OPTIONS\\WRITE_BATCH\\VALUES", "1");
    // After the second value, every other session is ended, so the next write finds its connection
    // gone.
    m_sink.hookAt(2, [&] {
        plant().scalar("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = "
                       "current_database() AND pid <> pg_backend_pid()");
    });
    // The stop comes as the run starts its pause, which must end at once.
    m_sink.hookOn("Waiting for ", [] { RequestStop(); });

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(run());
    ClearStopRequest();
    EXPECT_LT(timer.elapsed(), 15000);
    // One lost connection, and the two rows written before it.
    EXPECT_EQ(m_import->statistics().TargetConnectionFailures(), 1);
    EXPECT_EQ(plant().scalar("SELECT count(*) FROM fac1.datatbl").toInt(), 2);
    EXPECT_TRUE(
        logged("Import stopped because the program was asked to end; facility 'FAC1' keeps its last-run "
               "date."));
    // The run was stopped before it used up its attempts.
    EXPECT_FALSE(logged("Unable to connect to Vell OXMO."));
}

// Settings read at every run that hold no usable number: the run goes on
// with the replacement, and the log names each key and what it held.
TEST_P(ImportRuns, SettingsThatCannotBeUsedAreReplacedAndNamed) {
    const int ph = addVariable("pH", "P", "pH", 1);
    addResult("pH", "7", at(5, 1, 0));
    // Three unusable settings: a number above 999, a word where an attempt count is due, and a
    // word for the start shift.
    config().setItem("TARGET\\RECOVERY\\ATTEMPTS", "4294967297");
    config().setItem("SOURCE\\RECOVERY\\ATTEMPTS", "many");
    config().setItem("OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "soon");

    ASSERT_TRUE(run());
    EXPECT_DOUBLE_EQ(value(ph)["curvalue"].toDouble(), 7);
    EXPECT_TRUE(logged(
        "Setting TARGET\\RECOVERY\\ATTEMPTS holds '4294967297', outside 0 to 999; using 999 instead."));
    EXPECT_TRUE(
        logged("Setting SOURCE\\RECOVERY\\ATTEMPTS holds 'many', which is no number; using 99 instead."));
    EXPECT_TRUE(
        logged("Setting OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE holds 'soon', which is no number; "
               "using 0 instead."));
    // With the shift replaced by 0, the range stays kStart to kEnd.
    EXPECT_TRUE(
        logged("Date Range for import into FAC1 is set to 03/01/2024 00:00:00 to 03/10/2024 00:00:00"));
}

TEST_P(ImportRuns, UnreachableSourceSkipsTheFacilityAfterEveryAttempt) {
    addVariable("pH", "P", "pH", 1);
    addResult("pH", "7", at(5, 1, 0));
    // No source can be reached, and three attempts are allowed.
    m_lims->pointAtNoSource();
    config().setItem("SOURCE\\RECOVERY\\ATTEMPTS", "3");
    m_scheduled = true;

    // A run that could read no facility's results has imported nothing.
    const QString failure = "Unable to connect to source: the results of no facility could be read.";
    ASSERT_FALSE(run());
    EXPECT_EQ(m_import->FailureReason(), failure);
    const QString error =
        "Connection error occured while communicating with source. Will attempt to re-connect to "
        "source for %1 times";
    // One error line per attempt, counting the attempts left down: 3, 2, 1.
    for (int left : {3, 2, 1})
        EXPECT_EQ(loggedCount(error.arg(left)), 1) << left;
    // Each attempt first waits the configured 0 seconds.
    EXPECT_EQ(loggedCount("Waiting for 0 seconds before attempting to re-connect ... "), 3);
    EXPECT_EQ(loggedCount("Unable to connect to source."), 1);
    EXPECT_FALSE(logged("Loaded 1 record(s) from source."));
    EXPECT_EQ(m_import->statistics().SourceConnectionFailures(), 3);
    EXPECT_TRUE(logged(" # of Source Connection Failures   : \t3"));
    EXPECT_EQ(plant().scalar("SELECT count(*) FROM fac1.datatbl").toInt(), 0);
    // The facility was not read, so its last-run date stays where it was.
    EXPECT_EQ(plant().scalar("SELECT count(*) FROM qorroot.g2_server_run").toInt(), 0);

    // With no attempts, one more "Unable to connect" line is added and no retry line. The failure
    // counter stays 0.
    config().setItem("SOURCE\\RECOVERY\\ATTEMPTS", "0");
    ASSERT_FALSE(run());
    EXPECT_EQ(m_import->FailureReason(), failure);
    EXPECT_EQ(m_import->statistics().SourceConnectionFailures(), 0);
    EXPECT_EQ(loggedCount("Unable to connect to source."), 2);
    // Still 1: the only "3 times" line comes from the first run.
    EXPECT_EQ(loggedCount(error.arg(3)), 1);
}

TEST_P(ImportRuns, PlantConnectionKilledMidRunIsReopenedWithNothingLostOrWrittenTwice) {
    constexpr int kValues = 12;
    QList<int> ids;
    for (int i = 0; i < kValues; ++i) {
        // Odd indexes are hourly and even ones daily, so both tables are written across the
        // reconnection.
        ids << addVariable("V" + QString::number(i), i % 2 ? "H" : "P", "T" + QString::number(i), 2);
        addResult("T" + QString::number(i), QString::number(i + 0.25), at(5, 6 + i, 30));
    }
    config().setItem("TARGET\\RECOVERY\\ATTEMPTS", "3");
    const QString kill = "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = "
                         "current_database() AND pid <> pg_backend_pid()";
    config().setItem("OPTIONS\\WRITE_BATCH\\VALUES", "1");
    int killed = 0;
    // On the fifth value line, every other session is ended. With one value per batch, the fifth
    // value is already committed.
    m_sink.hookAt(5, [&] { killed = plant().scalar(kill).toInt(); });

    ASSERT_TRUE(run());
    EXPECT_GE(killed, 1);
    EXPECT_EQ(m_sink.valueLines(), kValues);
    EXPECT_EQ(m_import->statistics().LogicalWrites(), kValues);
    EXPECT_EQ(m_import->statistics().TargetConnectionFailures(), 1);
    EXPECT_TRUE(
        logged("Connection error occured while communicating with Vell OXMO. Will attempt to re-connect to "
               "source for 3 times"));
    EXPECT_TRUE(logged(" # of Target Connection Failures   : \t1"));
    for (int i = 0; i < kValues; ++i) {
        const QVariantMap row = value(ids[i], i % 2 ? "dataddh" : "datatbl");
        EXPECT_DOUBLE_EQ(row["curvalue"].toDouble(), i + 0.25) << i;
    }
    // Twelve rows in the two tables together, so no value was written twice.
    EXPECT_EQ(plant().scalar("SELECT count(*) FROM fac1.datatbl").toInt() +
                  plant().scalar("SELECT count(*) FROM fac1.dataddh").toInt(),
              kValues);
}

TEST_P(ImportRuns, NoTargetAttemptsStopsAtTheFirstWrite) {
    const int ph = addVariable("pH", "P", "pH", 1);
    addResult("pH", "7", at(5, 1, 0));
    config().setItem("TARGET\\RECOVERY\\ATTEMPTS", "0");
    EXPECT_FALSE(run());
    EXPECT_TRUE(logged("Unable to connect to Vell OXMO."));
    EXPECT_FALSE(logged("Session Statistics :"));
    EXPECT_EQ(
        plant().scalar("SELECT count(*) FROM fac1.datatbl WHERE varid = " + QString::number(ph)).toInt(), 0);
}

// Dialects 1 and 2 with PostgreSQL sources, and dialect 2 with an SQLite source.
INSTANTIATE_TEST_SUITE_P(Dialects, ImportRuns,
                         ::testing::Values(RunCase{1, LimsDriver::PostgreSql},
                                           RunCase{2, LimsDriver::PostgreSql},
                                           RunCase{2, LimsDriver::Sqlite}),
                         caseName);

} // namespace

namespace {

// Batches of writes against faults the real server produces. A trigger on the
// daily value table counts the rows written with a sequence, which no rollback
// rewinds, so a fault planned for the n-th row strikes once, whatever is
// replayed after it.
class BatchedImportRuns : public ImportRuns {
protected:
    // Twelve values, written in batches of 5, 5 and 2.
    static constexpr int kValues = 12;

    void SetUp() override {
        ImportRuns::SetUp();
        // The base SetUp may have skipped or failed the test. Nothing more is set up then.
        if (IsSkipped() || HasFatalFailure())
            return;
        config().setItem("OPTIONS\\WRITE_BATCH\\VALUES", "5");
        // 60 s is longer than a run, so batches close at their count of 5, not by time. A retry
        // waits 100 ms.
        config().setItem("OPTIONS\\WRITE_BATCH\\MILLISECONDS", "60000");
        config().setItem("OPTIONS\\WRITE_BATCH\\RETRY_MILLISECONDS", "100");
        config().setItem("TARGET\\RECOVERY\\ATTEMPTS", "3");
        for (int i = 0; i < kValues; ++i) {
            m_ids << addVariable("V" + QString::number(i), "P", "T" + QString::number(i), 2);
            addResult("T" + QString::number(i), QString::number(i + 0.25), at(5, 6 + i, 30));
        }
        // The sequence the trigger counts rows with. It lives in public, outside the facility
        // schema.
        ASSERT_TRUE(plant().exec("CREATE SEQUENCE public.rows_written"));
    }

    // Ends the writing session as it writes the n-th row (none for 0).
    void endSessionAtRow(int n) {
        // Drops the previous trigger, so at most one is active.
        ASSERT_TRUE(plant().exec("DROP TRIGGER IF EXISTS end_session ON fac1.datatbl"));
        // setval with is_called false makes the next nextval return 1, so the first inserted row
        // is row 1.
        ASSERT_TRUE(plant().exec("SELECT setval('public.rows_written', 1, false)"));
        // A BEFORE INSERT trigger that ends its own session at row n. With n = 0 the count never
        // matches, since the sequence starts at 1.
        ASSERT_TRUE(plant().exec(
            "CREATE OR REPLACE FUNCTION public.end_session_at() RETURNS trigger LANGUAGE plpgsql SECURITY "
            "DEFINER AS $$ BEGIN IF nextval('public.rows_written') = " +
            QString::number(n) +
            " THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN NEW; END $$"));
        ASSERT_TRUE(plant().exec("CREATE TRIGGER end_session BEFORE INSERT ON fac1.datatbl FOR EACH ROW "
                                 "EXECUTE FUNCTION public.end_session_at()"));
    }

    // Every value but the skipped one stored once, with its own number.
    void expectStored(int skipped = -1) {
        const QList<QVariantMap> rows = values();
        // Twelve rows, or eleven when one value was refused.
        ASSERT_EQ(rows.size(), skipped < 0 ? kValues : kValues - 1);
        int row = 0;
        for (int i = 0; i < kValues; ++i) {
            if (i == skipped)
                continue;
            // Rows in varid order are compared with the values in the order their variables were
            // created.
            EXPECT_EQ(rows[row]["varid"].toInt(), m_ids[i]) << i;
            EXPECT_DOUBLE_EQ(rows[row]["curvalue"].toDouble(), i + 0.25) << i;
            ++row;
        }
    }

    // The counters of the run, which must read as a clean run's.
    QList<qint32> counters() const {
        const ImportStatistics& statistics = m_import->statistics();
        const ImportRunReport::Totals totals = m_import->report().RunTotals();
        // Order: logical, physical, skipped, rejected, report values, report rejected, commits,
        // value lines seen by the sink.
        return {statistics.LogicalWrites(),
                statistics.PhysicalWrites(),
                statistics.SkippedWrites(),
                statistics.RejectedResults(),
                totals.values,
                totals.rejected,
                m_import->report().Commits(),
                m_sink.valueLines()};
    }

    QList<int> m_ids;
};

TEST_P(BatchedImportRuns, ASessionEndedAtAnyWriteOfABatchIsReplayedWithNothingLostOrDoubled) {
    // Batches of 5: rows 1-5, 6-10 and 11-12 (the last committed at the
    // facility's end); 0 is the clean run the others are compared with.
    QList<qint32> clean;
    // Rows at the starts and ends of the batches (1, 5, 6, 10, 11, 12) and one inside a batch (8).
    for (int row : {0, 1, 5, 6, 8, 10, 11, 12}) {
        SCOPED_TRACE("session ended at row " + std::to_string(row));
        // Each pass starts from an empty value table.
        ASSERT_TRUE(plant().exec("DELETE FROM fac1.datatbl"));
        endSessionAtRow(row);
        m_sink.reset();
        // The log keeps every pass, so the line is counted first and the difference belongs to
        // this pass.
        const int linesBefore = loggedCount(
            "Connection error occured while communicating with Vell OXMO. Will attempt to re-connect to "
            "source for 3 times");

        ASSERT_TRUE(run());
        expectStored();
        if (row == 0)
            clean = counters();
        EXPECT_EQ(counters(), clean);
        // Twelve in every count and 3 commits, one per batch of 5, 5 and 2; nothing skipped or
        // rejected.
        EXPECT_EQ(counters(), (QList<qint32>{kValues, kValues, 0, 0, kValues, 0, 3, kValues}));
        EXPECT_EQ(m_import->statistics().TargetConnectionFailures(), row == 0 ? 0 : 1);
        EXPECT_EQ(loggedCount("Connection error occured while communicating with Vell OXMO. Will attempt to "
                              "re-connect to source for 3 times") -
                      linesBefore,
                  row == 0 ? 0 : 1);
    }
    // The commit line of the real runs.
    EXPECT_TRUE(logged(" Transactions committed to the plant database: 3"));
}

TEST_P(BatchedImportRuns, AResultRefusedInTheMiddleOfABatchIsRejectedAndTheBatchWrittenWithoutIt) {
    // A check constraint that refuses only 7.25, the value of index 7.
    ASSERT_TRUE(plant().exec("ALTER TABLE fac1.datatbl ADD CONSTRAINT no_seven CHECK (curvalue <> 7.25)"));

    ASSERT_TRUE(run());
    expectStored(7);
    // Rows 1-5, then 6, 7, (7.25 refused), 9, 10, 11 and finally 12.
    EXPECT_EQ(counters(), (QList<qint32>{kValues - 1, kValues - 1, 0, 1, kValues - 1, 1, 3, kValues - 1}));
    EXPECT_EQ(m_import->statistics().TargetConnectionFailures(), 0);
    // Index 7 is the eighth result, order O-8, sampled at 6 + 7 = 13:30.
    const QStringList rejected =
        m_env->logLines().filter("Result rejected: sample 'O-8' of 03/05/2024 13:30:00");
    ASSERT_EQ(rejected.size(), 1);
    // The rejection line carries the database's reason, which names the constraint.
    EXPECT_TRUE(rejected.first().contains("no_seven")) << rejected.first().toStdString();
    EXPECT_EQ(m_env->logLines().filter("Result rejected:").size(), 1);
}

// Another session holds the row a value goes to for longer than the lock
// time-out, once: the batch is rolled back, the session waits idle outside any
// transaction, and the value is written at the next attempt and counted once.
TEST_P(BatchedImportRuns, ALockHeldPastTheLockTimeOutIsRetriedAndTheValueWrittenOnce) {
    // Stores a row for index 7 first, so the other session has a row to lock. Its value 99 is
    // later replaced by 7.25.
    ASSERT_TRUE(plant().exec("INSERT INTO fac1.datatbl (varid, datestamp, curvalue, status) VALUES (" +
                             QString::number(m_ids[7]) + ", '2024-03-05', 99, 1)"));
    // Set on the database, so sessions opened after this line wait at most 300 ms for a lock.
    ASSERT_TRUE(plant().exec("ALTER DATABASE " + plant().database() + " SET lock_timeout = '300ms'"));
    const QString holderName = "lock-holder";
    QString holderPid;
    {
        // A second session, cloned from the plant connection. It keeps the row lock in an open
        // transaction for longer than the lock time-out.
        QSqlDatabase holder = QSqlDatabase::cloneDatabase(plant().connectionName(), holderName);
        ASSERT_TRUE(holder.open());
        QSqlQuery lock(holder);
        ASSERT_TRUE(lock.exec("SELECT pg_backend_pid()") && lock.next());
        holderPid = lock.value(0).toString();
        ASSERT_TRUE(lock.exec("BEGIN"));
        ASSERT_TRUE(lock.exec("SELECT * FROM fac1.datatbl WHERE varid = " + QString::number(m_ids[7]) +
                              " FOR UPDATE"));
    }
    QStringList statesInPause;
    int pauses = 0;
    // When the run reports its transient error, the hook records the state of every other client
    // session, then rolls back the holder so the next attempt succeeds.
    m_sink.hookOn("Transient error while writing to Vell OXMO: ", [&] {
        ++pauses;
        for (const QVariantMap& session : plant().rows(
                 "SELECT state FROM pg_stat_activity WHERE datname = current_database() AND pid NOT IN "
                 "(pg_backend_pid(), " +
                 holderPid + ") AND backend_type = 'client backend'"))
            statesInPause << session["state"].toString();
        QSqlQuery(QSqlDatabase::database(holderName, false)).exec("ROLLBACK");
    });

    ASSERT_TRUE(run());
    { QSqlDatabase::database(holderName, false).close(); }
    // Called after the handle's scope has ended, since Qt expects no live handle of a connection
    // when it is removed.
    QSqlDatabase::removeDatabase(holderName);
    expectStored();
    EXPECT_EQ(counters(), (QList<qint32>{kValues, kValues, 0, 0, kValues, 0, 3, kValues}));
    EXPECT_EQ(pauses, 1);
    EXPECT_FALSE(statesInPause.isEmpty());
    // All idle: during the pause the run's session holds no open transaction.
    EXPECT_EQ(statesInPause.count("idle"), statesInPause.size()) << statesInPause.join(", ").toStdString();
    const QStringList retried = m_env->logLines().filter("Transient error while writing to Vell OXMO: ");
    ASSERT_EQ(retried.size(), 1);
    // The second batch holds rows 6, 7 and 8 when row 8 (index 7) times out, so 3 values are
    // rolled back and attempt 2 follows 100 ms later.
    EXPECT_TRUE(
        retried.first().contains("(SQLSTATE 55P03). The batch of 3 value(s) was rolled back; attempt 2 "
                                 "of 6 in 100 ms."))
        << retried.first().toStdString();
    EXPECT_EQ(m_import->statistics().TargetConnectionFailures(), 0);
    EXPECT_EQ(m_env->logLines().filter("Result rejected:").size(), 0);
}

// A run asked to end in the middle of a batch commits the values written so
// far, counts them, and leaves the facility's last-run date where it was.
TEST_P(BatchedImportRuns, AStopRequestInTheMiddleOfABatchCommitsItAndKeepsTheLastRunDate) {
    m_env->logger().setVerbosity(3);
    // From there on a service run, which would store the last-run date.
    m_scheduled = true;
    // At verbosity 3 the record-match line is written. The stop comes as record 8 is matched,
    // after values 1 to 7 were written.
    m_sink.hookOn("Found 1 variables matching source record #8", [] { RequestStop(); });

    EXPECT_FALSE(run());
    ClearStopRequest();
    const QList<QVariantMap> rows = values();
    // Values 1 to 5 committed as the first batch and 6 to 7 as a shorter second one, 2 commits in
    // all.
    ASSERT_EQ(rows.size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(rows[i]["curvalue"].toDouble(), i + 0.25) << i;
    // The activity list shows no lines of service runs; the log has them all.
    EXPECT_EQ(m_env->logLines().filter("Wrote Data ").size(), 7);
    EXPECT_EQ(m_import->statistics().LogicalWrites(), 7);
    EXPECT_EQ(m_import->report().Commits(), 2);
    EXPECT_EQ(plant().scalar("SELECT count(*) FROM qorroot.g2_server_run").toInt(), 0);
}

// A test run reads and counts everything and opens no transaction.
TEST_P(BatchedImportRuns, ATestRunOpensNoTransaction) {
    m_env->logger().setVerbosity(3);
    QStringList states;
    m_sink.hookOn("Found 1 variables matching source record #8", [&] {
        for (const QVariantMap& session :
             plant().rows("SELECT state FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                          "pg_backend_pid() AND backend_type = 'client backend'"))
            states << session["state"].toString();
    });

    ASSERT_TRUE(run(true));
    EXPECT_EQ(values().size(), 0);
    // The one other client session is idle at record 8, so no transaction is open during a test
    // run.
    EXPECT_EQ(states, QStringList{"idle"});
    EXPECT_EQ(m_import->statistics().LogicalWrites(), kValues);
    EXPECT_EQ(m_import->report().Commits(), 0);
    // A run without commits writes no commit line.
    EXPECT_FALSE(logged(" Transactions committed to the plant database: 0"));
}

// A PostgreSQL source with dialect 1, and an SQLite source with dialect 2.
INSTANTIATE_TEST_SUITE_P(Dialects, BatchedImportRuns,
                         ::testing::Values(RunCase{1, LimsDriver::PostgreSql},
                                           RunCase{2, LimsDriver::Sqlite}),
                         caseName);

// The same batches on a cluster of the test's own, whose server is restarted
// while the k-th write of the run is held: a watcher restarts the server as
// soon as that write waits. The restart ends every session, the test's too.
class RestartedServerImportRuns : public BatchedImportRuns {
protected:
    void SetUp() override {
        LB_REQUIRE_PG();
        // The cluster is made before the base SetUp, which calls plantServer(). That function is
        // overridden below to return this cluster's server.
        m_cluster = std::make_unique<PrivateCluster>();
        ASSERT_TRUE(m_cluster->server().available) << m_cluster->error().toStdString();
        BatchedImportRuns::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The server takes a moment to come back; until then every attempt fails.
        config().setItem("TARGET\\RECOVERY\\ATTEMPTS", "100");
        // 100 attempts 0.2 s apart give the server about 20 seconds to come back.
        config().setItem("TARGET\\RECOVERY\\SECONDS", "0.2");
    }
    void TearDown() override {
        // The environment goes before the cluster its database lives on.
        BatchedImportRuns::TearDown();
        m_cluster.reset();
    }
    PgServer plantServer() const override { return m_cluster->server(); }

    std::unique_ptr<PrivateCluster> m_cluster;
};

// Restarts the cluster from a thread of its own once one of its sessions
// waits for an advisory lock; gives up when asked, or after a minute.
class RestartAtHeldWrite {
public:
    // m_thread is declared last, so m_stop and m_restarted are initialised before the thread
    // starts.
    RestartAtHeldWrite(PrivateCluster& cluster, PrivateCluster::Shutdown mode)
        : m_thread([this, &cluster, mode] { m_restarted = watch(cluster, mode); }) {}
    // Joins the thread even when the test leaves early.
    ~RestartAtHeldWrite() { restarted(); }

    //! Ends the watch; true when the server was restarted.
    bool restarted() {
        // m_restarted is read only after the join, so the thread's write to it is complete.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_restarted;
    }

private:
    bool watch(PrivateCluster& cluster, PrivateCluster::Shutdown mode) {
        const QString name = "restart-watch";
        bool held = false;
        {
            // The watcher's own connection, to the cluster's postgres database, apart from the
            // test's connections.
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
            db.setHostName(cluster.server().host);
            db.setPort(cluster.server().port);
            db.setUserName(cluster.server().user);
            db.setDatabaseName("postgres");
            if (db.open()) {
                QElapsedTimer waited;
                waited.start();
                // Polls every 20 ms until a session waits at the held row, a stop is asked for, or
                // 60 s pass.
                while (!m_stop && !held && waited.elapsed() < 60000) {
                    QSqlQuery query(db);
                    held = query.exec(kSessionsAtHeldRow) && query.next() && query.value(0).toInt() > 0;
                    if (!held)
                        QThread::msleep(20);
                }
            }
            db.close();
        }
        // Called after the handle's scope has ended.
        QSqlDatabase::removeDatabase(name);
        // Restarts only when a held write was seen. Otherwise the result is false.
        return held && cluster.restart(mode);
    }

    std::atomic<bool> m_stop{false};
    bool m_restarted = false;
    std::thread m_thread;
};

struct RestartCase {
    int row;
    PrivateCluster::Shutdown mode;
};

TEST_P(RestartedServerImportRuns, ARestartAtAnyWriteOfABatchIsReplayedWithNothingLostOrDoubled) {
    // Batches of 5: rows 1-5, 6-10 and 11-12; row 0 is the clean run.
    using Shutdown = PrivateCluster::Shutdown;
    QList<qint32> clean;
    for (const RestartCase& restart :
         {RestartCase{0, Shutdown::Fast}, RestartCase{1, Shutdown::Fast}, RestartCase{8, Shutdown::Fast},
          RestartCase{6, Shutdown::Immediate}, RestartCase{12, Shutdown::Immediate}}) {
        SCOPED_TRACE("server restarted (" +
                     std::string(restart.mode == Shutdown::Fast ? "fast" : "immediate") + ") at row " +
                     std::to_string(restart.row));
        ASSERT_TRUE(plant().exec("DELETE FROM fac1.datatbl"));
        // Holds the row-th insert into fac1.datatbl. Row 0 holds none, so the run is not
        // disturbed.
        ASSERT_TRUE(holdInsertedRow(plant(), "fac1.datatbl", restart.row))
            << plant().lastError().toStdString();
        m_sink.reset();
        bool restarted = false;
        {
            RestartAtHeldWrite watch(*m_cluster, restart.mode);
            ASSERT_TRUE(run());
            // Ends the watch after the run and learns whether the server was restarted. The
            // destructor would also end it.
            restarted = watch.restarted();
        }
        // The restart ended the test's own session too, so it reconnects before reading rows back.
        ASSERT_TRUE(m_env->scratch().reconnect());
        // Row 0 holds nothing, so it never leads to a restart.
        EXPECT_EQ(restarted, restart.row != 0) << m_cluster->error().toStdString();
        expectStored();
        if (restart.row == 0)
            clean = counters();
        EXPECT_EQ(counters(), clean);
        EXPECT_EQ(counters(), (QList<qint32>{kValues, kValues, 0, 0, kValues, 0, 3, kValues}));
        if (restart.row == 0)
            EXPECT_EQ(m_import->statistics().TargetConnectionFailures(), 0);
        else
            EXPECT_GE(m_import->statistics().TargetConnectionFailures(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, RestartedServerImportRuns,
                         ::testing::Values(RunCase{1, LimsDriver::PostgreSql},
                                           RunCase{2, LimsDriver::Sqlite}),
                         caseName);

// Whose name a record's values are written under: the laboratory's own user
// only for a result approved as its variable says; any other result, and a
// record after one that named a user, is written as the run.
std::unique_ptr<Services> overwriteSwitchOnly() {
    // Services whose settings define only the overwrite switch, and set it off.
    auto services = std::make_unique<Services>();
    services->config().DefineTree("OPTIONS\\DONT_OVERWRITE_OXMO", "NO");
    return services;
}
struct OwnRun {
    // Declared before run, so the services exist when the run context is built on them.
    std::unique_ptr<Services> services = overwriteSwitchOnly();
    RunContext run{*services};
};
// The run context is a base before the engine, so it exists before the engine refers to it.
class AuditUserOfRecords : private OwnRun, public ImportRun {
public:
    // The ImportRun base is built on the OwnRun base's run. The using declaration makes
    // AuditUserOf callable from the test.
    AuditUserOfRecords() : ImportRun(OwnRun::run) {}
    using ImportRun::AuditUserOf;
};

TEST(AuditUserOfRecords, TheLaboratoryUserOnlyForResultsApprovedAsTheVariableSays) {
    struct Row {
        const char* name;
        QVariant status;
        QVariant laboratoryUser;
        const char* written;
    };
    // With a named user, status 1, "1", null or empty keeps that user. Status 3 or "2", or no user
    // named, gives the run's name "VIA_K52907".
    const Row rows[] = {
        {"approved, named", 1, "ANALYST", "ANALYST"},
        {"status as text 1", "1", "ANALYST", "ANALYST"},
        {"no status", QVariant(), "ANALYST", "ANALYST"},
        {"empty status", "", "ANALYST", "ANALYST"},
        {"approved, nobody named", 1, QVariant(), "VIA_K52907"},
        {"approved, empty name", 1, "", "VIA_K52907"},
        {"own level", 3, "ANALYST", "VIA_K52907"},
        {"own level as text", "2", "ANALYST", "VIA_K52907"},
    };
    AuditUserOfRecords run;
    for (const Row& row : rows) {
        LabResult record;
        record.LimsResultStatus = row.status;
        record.LimsAuditUser = row.laboratoryUser;
        EXPECT_EQ(run.AuditUserOf(record), QString::fromLatin1(row.written)) << row.name;
    }
    // A record that named its user leaves nothing behind for the next one.
    LabResult named;
    named.LimsResultStatus = 1;
    named.LimsAuditUser = "ANALYST";
    ASSERT_EQ(run.AuditUserOf(named), "ANALYST");
    // A default record after the named one gets the run's name again.
    EXPECT_EQ(run.AuditUserOf(LabResult()), "VIA_K52907");
}

} // namespace
