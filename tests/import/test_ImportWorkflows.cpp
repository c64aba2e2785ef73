// The preparation of an import: the collector check, the gathering of the
// variables and the version check, with their activity lines and message boxes;
// and whole Import All runs, each ending with its own lines.
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "import/ImportWorkflows.h"
#include "import/RunContext.h"
#include "plantdb/VariableGatherer.h"
#include "source/LimsFixture.h"
#include "source/SourceSettings.h"
#include "support/ScopedChange.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Ids for the collector and time zone rows that each test creates; every addCollector call is
// asserted to return kCollector, so the settings below can point at it by this number.
constexpr int kCollector = 3;
constexpr int kZone = 5;

// Matches a whole log line exactly, not a substring, so each expected text must equal a full line,
// including its spacing and spelling.
bool containsLine(const QStringList& lines, const QString& line) {
    return lines.contains(line);
}

// Gathers as a scheduled run does, which asks nobody anything.
std::unique_ptr<VariableGatherer> gatherScheduled(PlantDbEnvironment& env) {
    // Gathering hands back a null pointer when it stops, so the tests read the result as a bool.
    // The Import All runs below build their RunContext with these same options.
    RunContext run(env.services(), RunContext::Options{false, true, {}});
    return GatherVariablesForImport(run);
}

} // namespace

// The parameter is the dialect number passed to PlantDbEnvironment; the suite is instantiated for
// 1 and 2.
class Workflows : public ::testing::TestWithParam<int> {};

TEST_P(Workflows, MissingCollectorStopsWithItsLines) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    // No collector row is ever added here, so id 42 names a collector that does not exist and
    // gathering has to stop.
    env.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", "42");
    EXPECT_FALSE(gatherScheduled(env));
    const QString text =
        "Collector (id=42) does not exist or has been deleted. Use 'Configuration \\ Collector "
        "Configuration' to select a collector.";
    const QStringList lines = env.logLines();
    EXPECT_TRUE(containsLine(lines, text));
    EXPECT_TRUE(containsLine(lines, "Unable to import at this time"));
    // The same text must show up both as a plain line and as a "PROMPT= " line, which is how the
    // message box is recorded in the log.
    EXPECT_TRUE(containsLine(lines, "PROMPT= " + text));
    EXPECT_TRUE(containsLine(lines, "BUTTONS= 48"));
}

TEST_P(Workflows, DisabledCollectorStopsWithItsLines) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    ASSERT_TRUE(env.addFacility("North", "North Plant"));
    ASSERT_TRUE(env.plant().addTimeZone(kZone, "Eastern Standard Time"));
    // The false last argument gives the collector that the check reports as disabled; the audit
    // columns are filled in next so the message can say who did it and when.
    ASSERT_EQ(env.plant().addCollector("Lab Link", kCollector, kZone, {}, false), kCollector);
    // The stored 24-hour timestamp has to come back in the message in month/day/year form on a
    // 12-hour clock, as the expected text shows.
    ASSERT_TRUE(env.plant().exec("update qorroot.g2_server set audituser='JDOE', "
                                 "audittimestamp='2026-03-05 14:07:09' where interface_id=3"));
    env.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector));
    EXPECT_FALSE(gatherScheduled(env));
    const QString text = "Collector 'Lab Link' was marked as DISABLED by Vell OXMO user 'JDOE' on "
                         "'3/5/2026 2:07:09 PM'";
    const QStringList lines = env.logLines();
    // On failure the whole log is printed, which shows how the date was actually formatted.
    EXPECT_TRUE(containsLine(lines, text)) << lines.join('\n').toStdString();
    EXPECT_TRUE(containsLine(lines, "Unable to import at this time"));
    EXPECT_TRUE(containsLine(lines, "PROMPT= " + text));
}

TEST_P(Workflows, GatheringReportsWhatWasFound) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    ASSERT_TRUE(env.addFacility("North", "North Plant"));
    ASSERT_TRUE(env.plant().addTimeZone(kZone, "Eastern Standard Time"));
    ASSERT_EQ(env.plant().addCollector("Lab Link", kCollector, kZone), kCollector);
    PlantVariable variable;
    variable.facility = "North";
    variable.name = "pH";
    variable.limsLoc = "INLET";
    variable.limsTest = "PH";
    variable.collector = kCollector;
    const int id = env.plant().addVariable(variable);
    ASSERT_GT(id, 0);
    env.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector));
    // Verbosity is set before gathering, because the lines checked below are written while it
    // runs.
    env.logger().setVerbosity(1);

    const auto gatherer = gatherScheduled(env);
    ASSERT_TRUE(gatherer);
    EXPECT_EQ(gatherer->TotalVariable(), 1);
    const QStringList lines = env.logLines();
    EXPECT_TRUE(containsLine(
        lines, "Scanning all facilities for variables that are linked to Collector 'Lab Link' ..."));
    EXPECT_TRUE(
        containsLine(lines, "Found 1 variable(s) in 1 facility(s) that are linked to Collector 'Lab Link'"));
    // The detail line is the facility in upper case, a tilde and the id from addVariable; an id of
    // 1, for example, gives "NORTH~1".
    EXPECT_TRUE(containsLine(lines, "Found Variable Detail : NORTH~" + QString::number(id)));
}

TEST_P(Workflows, LockDatesThatCannotBeReadAreReportedButDoNotStopTheRun) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    ASSERT_TRUE(env.addFacility("North", "North Plant"));
    ASSERT_TRUE(env.plant().addTimeZone(kZone, "Eastern Standard Time"));
    ASSERT_EQ(env.plant().addCollector("Lab Link", kCollector, kZone), kCollector);
    PlantVariable variable;
    variable.facility = "North";
    variable.name = "pH";
    variable.collector = kCollector;
    ASSERT_GT(env.plant().addVariable(variable), 0);
    // Dropping the facility's settings table makes its lock dates unreadable. Gathering still has
    // to succeed and only record the prompt line.
    ASSERT_TRUE(env.plant().exec("drop table north.settings cascade"));
    env.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector));
    EXPECT_TRUE(gatherScheduled(env));
    EXPECT_TRUE(containsLine(env.logLines(), "PROMPT= Failed to read Lock Dates for Vell OXMO facilites."));
}

TEST_P(Workflows, UnreachablePlantDatabaseStopsBeforeAnything) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    // With no server to reach, the prompt's wording after "Error :" comes from the connection
    // failure, so only its start is checked.
    env.pointAtNoServer();
    EXPECT_FALSE(gatherScheduled(env));
    const QStringList lines = env.logLines();
    EXPECT_TRUE(containsLine(lines, "TITLE= Failed to connect to Vell OXMO"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith("PROMPT= Error :"); }));
}

// Both dialect numbers run every test; the lambda turns each into a readable suite name.
INSTANTIATE_TEST_SUITE_P(BothDialects, Workflows, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });

// Uses the default environment. The warning text shows the running version as 1.0.0, so an empty
// version and "1.0.0" must both stay silent.
TEST(CollectorVersion, SameOrEmptyVersionStaysSilentAnotherWarns) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env;
    CheckCollectorVersion(env.services(), "");
    CheckCollectorVersion(env.services(), "1.0.0");
    EXPECT_FALSE(std::any_of(env.logLines().begin(), env.logLines().end(),
                             [](const QString& l) { return l.contains("Warning"); }));
    CheckCollectorVersion(env.services(), "0.9.1");
    // The double space and the spelling are part of the expected line; contains() compares whole
    // lines, so they must match exactly.
    const QString warning =
        "The collector that you selected links to a different version (0.9.1)  of the interface "
        "than the inteface that is current running (1.0.0)";
    const QStringList lines = env.logLines();
    EXPECT_TRUE(lines.contains("Warning : " + warning));
    EXPECT_TRUE(lines.contains("BUTTONS= 16432"));
    EXPECT_TRUE(lines.contains("TITLE= Version Validation Failed"));
    EXPECT_TRUE(lines.contains("CONTEXT= 12230"));
}

// Import All from start to end in service mode, one row per way a run can go:
// each row changes the plant database, the laboratory or the settings, and
// names lines the log must hold and the value the plant database must hold.
namespace {

// Builds a time in the fixed year and month the runs use; for example on(15, 10) is 10:00 on day
// 15, the clock every row runs at.
QDateTime on(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute));
}

// One scenario: name labels the trace, arrange changes the common setup and may be empty, and each
// entry of lines must appear somewhere in the log.
struct RunRow {
    const char* name;
    std::function<void(PlantDbEnvironment&, LimsFixture&)> arrange;
    QStringList lines;
    //! The stored "curvalue@status" of the variable, or empty for no row.
    QString stored;
};

} // namespace

TEST(ImportAllRuns, EachWayARunCanGoEndsWithItsLines) {
    LB_REQUIRE_PG();
    // Adds a constant '4' column named RESULTSTATUS right after ORDERS.STATUS in the default
    // query, then points the status setting at it, so the stored status becomes 4 ("7.5@4"). The
    // replace depends on the default query containing "ORDERS.STATUS " followed by a blank;
    // without it the query is left unchanged.
    auto resultStatus = [](PlantDbEnvironment& env, LimsFixture& lims) {
        QString query = DefaultSourceQuery();
        query.replace("ORDERS.STATUS ", "ORDERS.STATUS, '4' AS RESULTSTATUS ");
        lims.useAsSource(query, 2);
        env.config().setItem("K52907\\IMPORTDATAAPP", "RESULTSTATUS");
    };
    // Each row starts from one variable linked to the collector and one 7.5 result inside the
    // range; the plain run stores it with status 0.
    const RunRow rows[] = {
        {"plain run", {}, {"Import was successful."}, "7.5@0"},
        {"no variable linked to the collector",
         [](PlantDbEnvironment& env, LimsFixture&) {
             // Unlinking every variable leaves nothing to import, so the log says so and no data
             // row is written.
             EXPECT_TRUE(env.plant().exec("update north.vardesc set g2_interface_id = 0"));
         },
         {"Nothing to import into at this time."},
         ""},
        {"facility skipped for its lock date",
         [](PlantDbEnvironment& env, LimsFixture&) {
             // The import range runs from midnight on day 14 to 10:00 on day 15 and lies before
             // this lock date, so the facility is skipped. The run still ends successfully and
             // stores nothing.
             EXPECT_TRUE(env.plant().setLockDate("North", on(20, 0)));
         },
         {"Unable to import into 'North Plant' because selected date range violates Lock Date of 5/20/2024",
          "Import was successful."},
         ""},
        {"start date shifted by minutes",
         [](PlantDbEnvironment& env, LimsFixture&) {
             // The start is the default last run, midnight on day 14; 90 minutes earlier gives
             // 22:30 on day 13. The end is the fixed clock, 10:00 on day 15.
             env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "-90");
         },
         {"Date Range for import into NORTH is set to 05/13/2024 22:30:00 to 05/15/2024 10:00:00",
          "Import was successful."},
         "7.5@0"},
        {"a result status sets the approval level", resultStatus, {"Import was successful."}, "7.5@4"},
        {"no attempt at the plant database",
         [](PlantDbEnvironment& env, LimsFixture&) {
             // This overrides the one attempt set in the loop, because arrange runs after the
             // common settings, so the plant database is never reached.
             env.config().setItem("TARGET\\RECOVERY\\ATTEMPTS", "0");
         },
         {"Unable to connect to Vell OXMO.",
          "Import terminated with error(s): Unable to connect to Vell OXMO."},
         ""},
    };
    // Each row builds a fresh environment and laboratory, so no row sees data or settings from
    // another.
    for (const RunRow& row : rows) {
        SCOPED_TRACE(row.name);
        // RestoreAtExit puts the real clock back at the end of each pass, even when an ASSERT
        // returns early.
        Clock::setSource([] { return on(15, 10); });
        RestoreAtExit realClock([] { Clock::setSource({}); });
        PlantDbEnvironment env(2);
        ASSERT_TRUE(env.addFacility("North", "North Plant"));
        ASSERT_TRUE(env.plant().addTimeZone(kZone, "Eastern Standard Time"));
        ASSERT_EQ(env.plant().addCollector("Lab Link", kCollector, kZone), kCollector);
        PlantVariable variable;
        variable.facility = "North";
        variable.name = "Inlet pH";
        variable.limsLoc = "INLET";
        variable.limsTest = "PH";
        variable.collector = kCollector;
        // One decimal place keeps the 7.5 result as it arrives, so the stored curvalue reads
        // "7.5".
        variable.decplaces = 1;
        const int id = env.plant().addVariable(variable);
        ASSERT_GT(id, 0);
        // The laboratory fixture writes into the environment's config and logger, so its settings
        // and lines end up where the run and the checks read them.
        LimsFixture lims(LimsDriver::Sqlite, env.config(), env.logger());
        lims.useAsSource(DefaultSourceQuery(), 2);
        lims.addFolder(1, "Lab");
        lims.addProgram("IN", "INLET");
        // The order is dated 08:00 on day 14 and its result 09:00 on day 14, both inside the
        // unshifted range.
        lims.addOrder("S1", "2024-05-14 08:00:00", "IN", 1);
        lims.addResult("S1", "PH", "7.5", "", on(14, 9));
        ConfigStore& config = env.config();
        config.setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector));
        // This value is the range start: the shifted row's date line moves it 90 minutes earlier.
        config.setItem("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "05-14-2024 00:00:00");
        // One attempt with no wait on each side, so rows that fail to connect finish quickly.
        for (const char* side : {"SOURCE", "TARGET"}) {
            config.setItem(QString(side) + "\\RECOVERY\\ATTEMPTS", "1");
            config.setItem(QString(side) + "\\RECOVERY\\SECONDS", "0");
        }
        // Runs after the common setup, so any setting it writes replaces the default above.
        if (row.arrange)
            row.arrange(env, lims);
        RunContext run(env.services(), RunContext::Options{false, true, {}});
        ImportAll(run);

        const QStringList lines = env.logLines();
        for (const QString& line : row.lines)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << lines.join('\n').toStdString();
        // Stays empty when the run wrote no row for the variable; with several rows the last one
        // read wins.
        QString stored;
        for (const QVariantMap& r : env.plant().rows(
                 "select curvalue, status from north.datatbl where varid = " + QString::number(id)))
            stored = r["curvalue"].toString() + "@" + r["status"].toString();
        EXPECT_EQ(stored, row.stored);
    }
}
