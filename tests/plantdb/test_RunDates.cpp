// Last-run rows, lock dates and recalculation requests against the substitute
// plant database, in both SQL dialects.
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/DateText.h"
#include "plantdb/AuditUser.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/LastRunRecord.h"
#include "plantdb/RunDates.h"
#include "platform/DbConnection.h"
#include "platform/DbValue.h"
#include "platform/NetInfo.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Drives RunDates and LastRunRecord against a PlantDbEnvironment for each dialect, checking both
// the stored rows and the exact log lines. In SetUp every LastRunTest fixes Clock at kNow, so
// audit timestamps equal it. The test then builds its environment once through environment(),
// which installs a FixedHost whose facts the test may edit. RunDates reads configuration items at
// each PersistLastRunDate call. ReadZuriVARU and ReadZuriVARUFacilLockDates fill the per-facility
// dates that StartDate, LockDate, enddate and ViolatesLockDate then answer. LockBoundaries runs
// apart from the fixture, in one dialect only.
const QDateTime kNow(QDate(2024, 3, 6), QTime(8, 0));

// Host facts chosen by the test, so the recorded columns can be checked
// exactly; a test may change them to play a host whose name or address moved.
class FixedHost : public NetInfo {
public:
    FixedHost() {
        m_facts.osFamily = "Linux";
        m_facts.osRelease = "6.1.0";
        m_facts.homeFolder = "/home/lab";
        m_facts.hostName = "LABPC07";
        m_facts.userName = "analyst";
        m_facts.ipv4Address = "10.1.2.3";
    }
    // Returns a mutable reference, so a test can change facts between saves and the next
    // readRawFacts sees them.
    RawFacts& facts() { return m_facts; }

protected:
    // Hands back whatever m_facts holds at the moment of the call, so edits made through facts()
    // take effect on the next read.
    RawFacts readRawFacts() const override { return m_facts; }

private:
    RawFacts m_facts;
};

// The int parameter is the dialect passed to PlantDbEnvironment; it is 1 or 2, as instantiated at
// the end of this file.
class LastRunTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { Clock::setFixed(kNow); }
    // Releases the environment, and with it the host m_host points at, before the fixed clock is
    // undone.
    void TearDown() override {
        m_env.reset();
        Clock::setSource({});
    }

    // The test's plant environment, whose services know the host as m_host->
    PlantDbEnvironment& environment() {
        // Replaces any earlier environment, so a test calls this once and keeps the returned
        // reference.
        m_env = std::make_unique<PlantDbEnvironment>(GetParam());
        auto host = std::make_unique<FixedHost>();
        // Reads the host facts once before the host is handed over; m_host keeps a non-owning
        // pointer that stays valid until TearDown resets m_env.
        host->GetNetInfo();
        m_host = host.get();
        m_env->services().setHost(std::move(host));
        return *m_env;
    }

    // Declared void because gtest's ASSERT macros return from the enclosing function.
    static void openRoot(PlantDbEnvironment& env, DbConnection& root) {
        ConnectionManager manager(env.logger());
        ASSERT_TRUE(ConfigureConnectionManager(manager, env.config()));
        manager.ConfigCnn4QORROOT(root);
        ASSERT_NO_THROW(root.Open());
    }

    // Whole-line match only, so a checked log line must end exactly where the expected text ends.
    static bool hasLine(const QStringList& lines, const QString& line) { return lines.contains(line); }

    std::unique_ptr<PlantDbEnvironment> m_env;
    FixedHost* m_host = nullptr;
};

} // namespace

TEST_P(LastRunTest, PersistWritesTheRowWithHostColumnsAndReadsItBack) {
    LB_REQUIRE_PG();
    PlantDbEnvironment& env = environment();
    // Requests are switched off, so the persist writes only the g2_server_run row.
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST", "NO");
    RunDates lastRun(env.services(), env.config());
    const QDateTime first(QDate(2024, 3, 5), QTime(13, 30));
    ASSERT_TRUE(lastRun.PersistLastRunDate(7, "NORTH", first));

    QList<QVariantMap> rows = env.plant().rows("select * from qorroot.g2_server_run");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["interface_id"].toInt(), 7);
    EXPECT_EQ(rows[0]["filename"].toString(), "NORTH");
    EXPECT_EQ(DbValue::dateOf(rows[0]["lastrun"]), first);
    // No setAuditUser call was made, so the row carries the default audit user; the calc request
    // test shows setAuditUser replacing it.
    EXPECT_EQ(rows[0]["audituser"].toString(), "VIA_K52907");
    // The audit timestamp comes from the fixed clock, not from the lastrun argument (13:30 on 5
    // March).
    EXPECT_EQ(DbValue::dateOf(rows[0]["audittimestamp"]), kNow);
    EXPECT_EQ(rows[0]["workstation"].toString(), "LABPC07");
    EXPECT_EQ(rows[0]["netuser"].toString(), "analyst");
    EXPECT_EQ(rows[0]["ip"].toString(), "10.1.2.3");
    EXPECT_EQ(rows[0]["localpath"].toString(), App::Path());

    const QString sql =
        "SQL Select AUDITUSER,AUDITTIMESTAMP,interface_id,FileName,LASTRUN,WorkStation,NetUser,IP,"
        "LOCALPATH from g2_server_run where interface_id = 7 and filename='NORTH'";
    const QStringList expected = {"PersistLastRunDate: About to Setup connection",
                                  "PersistLastRunDate: About to get NetInfo",
                                  "NetInfo Complete: IP=10.1.2.3",
                                  "QORROOT Connection Opened",
                                  sql,
                                  "Record not found, adding",
                                  "Audit Fields set",
                                  "InterfaceID,FileName, LastRun set7 NORTH 3/5/2024 1:30:00 PM",
                                  "PC Info Set",
                                  "Rec Updated",
                                  "Updated Last Run Date for facility NORTH to 3/5/2024 1:30:00 PM"};
    QStringList lines = env.logLines();
    // Finds the first expected line and compares the slice that follows. Earlier log lines are
    // allowed, but the eleven expected lines must be contiguous and in this order.
    const qsizetype start = lines.indexOf(expected.first());
    ASSERT_GE(start, 0);
    EXPECT_EQ(lines.mid(start, expected.size()), expected);

    // A second run changes the same row instead of adding one.
    const QDateTime second(QDate(2024, 3, 6), QTime(0, 0));
    ASSERT_TRUE(lastRun.PersistLastRunDate(7, "NORTH", second));
    rows = env.plant().rows("select * from qorroot.g2_server_run");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(DbValue::dateOf(rows[0]["lastrun"]), second);
    // Still one "adding" line across both runs, which shows the second save found the row and
    // updated it.
    EXPECT_EQ(env.logLines().count("Record not found, adding"), 1);
    // A midnight value is logged as a date alone: 0:00 on 6 March gives "3/6/2024", while 13:30
    // gave "3/5/2024 1:30:00 PM".
    EXPECT_TRUE(hasLine(env.logLines(), "Updated Last Run Date for facility NORTH to 3/6/2024"));

    DbConnection root;
    openRoot(env, root);
    LastRunRecord viewer;
    QDateTime read;
    ASSERT_TRUE(viewer.ReadLastRunInfo("NORTH", root, read, 7));
    EXPECT_EQ(read, second);
    // LastRun uses the same text form as the log, so midnight shows no time.
    EXPECT_EQ(viewer.LastRun(), "3/6/2024");
    EXPECT_EQ(viewer.AuditUser(), "VIA_K52907");
    EXPECT_EQ(viewer.FacilityID(), "NORTH");
    EXPECT_EQ(viewer.WorkStation(), "LABPC07");
    EXPECT_EQ(viewer.NetUser(), "analyst");
    EXPECT_EQ(viewer.IP(), "10.1.2.3");
    EXPECT_EQ(viewer.LocalPath(), App::Path());
}

// A service runs for months: the host columns tell who saved the row last,
// not who the host was when the program started.
TEST_P(LastRunTest, HostColumnsAreGatheredAtEachSave) {
    LB_REQUIRE_PG();
    PlantDbEnvironment& env = environment();
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST", "NO");
    RunDates lastRun(env.services(), env.config());
    ASSERT_TRUE(lastRun.PersistLastRunDate(7, "NORTH", kNow));

    // These edits reach the host the environment owns, because m_host points at it.
    m_host->facts().hostName = "LABPC08";
    m_host->facts().userName = "nightshift";
    m_host->facts().ipv4Address = "10.9.8.7";
    ASSERT_TRUE(lastRun.PersistLastRunDate(7, "NORTH", kNow.addDays(1)));
    // SOUTH has no row yet, so it is inserted, and it must also carry the changed facts.
    ASSERT_TRUE(lastRun.PersistLastRunDate(7, "SOUTH", kNow.addDays(1)));

    const QList<QVariantMap> rows = env.plant().rows("select * from qorroot.g2_server_run order by filename");
    ASSERT_EQ(rows.size(), 2);
    for (const QVariantMap& row : rows) {
        SCOPED_TRACE(row["filename"].toString().toStdString());
        EXPECT_EQ(row["workstation"].toString(), "LABPC08");
        EXPECT_EQ(row["netuser"].toString(), "nightshift");
        EXPECT_EQ(row["ip"].toString(), "10.9.8.7");
    }
    // Both saves after the change logged the new address, so host facts are read again at each
    // save.
    EXPECT_EQ(env.logLines().count("NetInfo Complete: IP=10.9.8.7"), 2);
    // The NetInfo object itself was refreshed as well, not only the columns written from it.
    EXPECT_EQ(m_host->WorkStation(), "LABPC08");
}

TEST_P(LastRunTest, AQuoteInTheFacilityNameCannotWidenTheStatement) {
    LB_REQUIRE_PG();
    PlantDbEnvironment& env = environment();
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST", "NO");
    // A known NORTH row whose lastrun must survive the hostile name below.
    ASSERT_TRUE(env.plant().setLastRun(7, "NORTH", QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
    RunDates lastRun(env.services(), env.config());
    const QString hostile = "NORTH' OR 'A'='A";
    ASSERT_TRUE(lastRun.PersistLastRunDate(7, hostile, QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
    // NORTH keeps its 1 January date, so the quote did not turn the where clause into a match on
    // other rows.
    EXPECT_EQ(
        env.plant().scalar("select lastrun from qorroot.g2_server_run where filename = 'NORTH'").toDateTime(),
        QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    // Exactly one row holds the full hostile text as its filename; the name was stored as a
    // literal value.
    EXPECT_EQ(env.plant()
                  .scalar("select count(*) from qorroot.g2_server_run where filename = " +
                          PlantDb::literal(hostile))
                  .toInt(),
              1);
}

TEST_P(LastRunTest, PersistFailuresReturnFalseWithTheErrorLine) {
    LB_REQUIRE_PG();
    PlantDbEnvironment& env = environment();
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST", "NO");
    RunDates lastRun(env.services(), env.config());
    env.plant().exec("DROP TABLE qorroot.g2_server_run");
    EXPECT_FALSE(lastRun.PersistLastRunDate(7, "NORTH", kNow));
    const QStringList lines = env.logLines();
    const auto errorLine = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith("PersistLastRunDate Error: ");
    });
    ASSERT_NE(errorLine, lines.end());
    // The expected form is "PersistLastRunDate Error: <code> - <message>". The code may be
    // negative, and the message must name the dropped table.
    EXPECT_TRUE(
        errorLine->contains(QRegularExpression("^PersistLastRunDate Error: -?\\d+ - .*g2_server_run")))
        << errorLine->toStdString();

    // Settings the connection manager refuses: false before any connection.
    env.config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_DBTYPE", "7");
    EXPECT_FALSE(lastRun.PersistLastRunDate(7, "NORTH", kNow));
    // Both calls logged the setup line, but only the first got as far as NetInfo. With refused
    // settings the method returns false between those two steps.
    EXPECT_EQ(env.logLines().count("PersistLastRunDate: About to Setup connection"), 2);
    EXPECT_EQ(env.logLines().count("PersistLastRunDate: About to get NetInfo"), 1);
}

TEST_P(LastRunTest, CalcRequestStartsAtTheShiftedDayOfTheStart) {
    LB_REQUIRE_PG();
    PlantDbEnvironment& env = environment();
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST", "YES");
    // The shift is in minutes and applies to the start day's midnight.
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "-60");
    RunDates lastRun(env.services(), env.config());
    lastRun.setAuditUser("LabBot");
    // Start 10:17:33 on 5 March is cut to 00:00 that day, then shifted by -60 minutes, giving
    // 23:00 on 4 March.
    lastRun.setDefaultStart(QDateTime(QDate(2024, 3, 5), QTime(10, 17, 33)));
    const QDateTime end(QDate(2024, 3, 6), QTime(8, 0));
    ASSERT_TRUE(lastRun.PersistLastRunDate(7, "NORTH", end));

    const QList<QVariantMap> rows = env.plant().rows("select * from qorroot.calcqueue");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["status"].toInt(), 0);
    // vlist is written as an empty string, not as null.
    EXPECT_FALSE(rows[0]["vlist"].isNull());
    EXPECT_EQ(rows[0]["vlist"].toString(), "");
    EXPECT_EQ(DbValue::dateOf(rows[0]["datestart"]), QDateTime(QDate(2024, 3, 4), QTime(23, 0)));
    EXPECT_EQ(DbValue::dateOf(rows[0]["dateend"]), end);
    EXPECT_EQ(rows[0]["facility"].toString(), "NORTH");
    // The request and the last-run row carry the user the run writes as.
    EXPECT_EQ(rows[0]["audituser"].toString(), "LabBot");
    EXPECT_EQ(env.plant().scalar("select audituser from qorroot.g2_server_run").toString(), "LabBot");
    // The request log uses the MM/dd/yyyy HH:mm:ss form, unlike the last-run log lines.
    EXPECT_TRUE(env.logLines().contains("Submitted Calc Request for facility NORTH for dates from 03/04/2024 "
                                        "23:00:00 to 03/06/2024 08:00:00"));

    // Without a shift the request starts at midnight of the start day.
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "0");
    ASSERT_TRUE(lastRun.PersistLastRunDate(7, "NORTH", end));
    // The second request is the newer of the two rows, so max(datestart) picks out its midnight
    // start of 5 March.
    EXPECT_EQ(env.plant().scalar("select max(datestart) from qorroot.calcqueue").toDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(0, 0)));

    // Switched off: no request.
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST", "yes");
    ASSERT_TRUE(lastRun.PersistLastRunDate(7, "NORTH", end));
    EXPECT_EQ(env.plant().scalar("select count(*) from qorroot.calcqueue").toInt(), 2);
}

TEST_P(LastRunTest, AFailedCalcRequestKeepsTheLastRunAndIsSilent) {
    LB_REQUIRE_PG();
    PlantDbEnvironment& env = environment();
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST", "YES");
    env.plant().exec("DROP TABLE qorroot.calcqueue");
    RunDates lastRun(env.services(), env.config());
    // The request fails with its table dropped, yet the persist still returns true and the
    // last-run row is written.
    ASSERT_TRUE(lastRun.PersistLastRunDate(7, "NORTH", kNow));
    EXPECT_EQ(env.plant().scalar("select count(*) from qorroot.g2_server_run").toInt(), 1);
    for (const QString& line : env.logLines()) {
        EXPECT_FALSE(line.startsWith("Submitted Calc Request")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("PersistLastRunDate Error")) << line.toStdString();
    }

    // A shift that is no number fails the request the same quiet way.
    env.config().setItem("OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE", "soon");
    env.plant().exec(
        "CREATE TABLE qorroot.calcqueue (id serial PRIMARY KEY, status integer, vlist varchar(10), "
        "datestart timestamp, dateend timestamp, facility varchar(30), audituser varchar(50))");
    // Logins are granted again after the table is recreated, so the empty count below comes from
    // the bad shift rather than from a missing table or access.
    env.plant().grantLogins(PlantDbEnvironment::kPassword);
    ASSERT_TRUE(lastRun.PersistLastRunDate(7, "NORTH", kNow));
    EXPECT_EQ(env.plant().scalar("select count(*) from qorroot.calcqueue").toInt(), 0);
}

TEST_P(LastRunTest, ServiceModeContinuesFromTheStoredRunButNotBeforeTheLockDate) {
    LB_REQUIRE_PG();
    PlantDbEnvironment& env = environment();
    ASSERT_TRUE(env.addFacility("NORTH", "North"));
    ASSERT_TRUE(env.addFacility("SOUTH", "South"));
    ASSERT_TRUE(env.plant().setLastRun(7, "NORTH", QDateTime(QDate(2024, 5, 3), QTime(10, 0))));
    ASSERT_TRUE(env.plant().setLastRun(7, "SOUTH", QDateTime(QDate(2024, 5, 3), QTime(10, 0))));
    // A row for interface 8, which the read for interface 7 must ignore.
    ASSERT_TRUE(env.plant().setLastRun(8, "SOUTH", QDateTime(QDate(2023, 1, 1), QTime(0, 0))));
    ASSERT_TRUE(env.plant().setLockDate("NORTH", QDateTime(QDate(2024, 6, 1), QTime(0, 0))));

    DbConnection root;
    openRoot(env, root);
    RunDates lastRun(env.services(), env.config());
    const QDateTime defaultStart(QDate(2024, 4, 1), QTime(0, 0));
    lastRun.setDefaultStart(defaultStart);
    lastRun.setDefaultEnd(QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
    // true asks for the stored last-run rows to be used; the interactive run below passes false.
    ASSERT_TRUE(lastRun.ReadZuriVARU(7, root, true));
    // Facility names are separated by '~'.
    ASSERT_TRUE(lastRun.ReadZuriVARUFacilLockDates("NORTH~SOUTH"));
    // Lookup ignores case. NORTH's stored run of 3 May is earlier than its 1 June lock, so the
    // lock date wins.
    EXPECT_EQ(lastRun.StartDate("north"), QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    // SOUTH has no lock date, so its interface 7 run of 3 May is kept as the start.
    EXPECT_EQ(lastRun.StartDate("SOUTH"), QDateTime(QDate(2024, 5, 3), QTime(10, 0)));
    // EAST has no stored row and no lock, so it falls back to the default start.
    EXPECT_EQ(lastRun.StartDate("EAST"), defaultStart);
    EXPECT_TRUE(
        env.logLines().contains("Last Run Date for facility SOUTH was detected to be 5/3/2024 10:00:00 AM"));

    // Interactive runs ignore the stored rows.
    RunDates interactive(env.services(), env.config());
    interactive.setDefaultStart(defaultStart);
    ASSERT_TRUE(interactive.ReadZuriVARU(7, root, false));
    ASSERT_TRUE(interactive.ReadZuriVARUFacilLockDates("NORTH~SOUTH"));
    EXPECT_EQ(interactive.StartDate("SOUTH"), defaultStart);
    // Even without stored rows, the lock date still raises the start above the 1 April default.
    EXPECT_EQ(interactive.StartDate("NORTH"), QDateTime(QDate(2024, 6, 1), QTime(0, 0)));

    // A failed read returns false.
    env.plant().exec("DROP TABLE qorroot.g2_server_run");
    RunDates broken(env.services(), env.config());
    EXPECT_FALSE(broken.ReadZuriVARU(7, root, true));
}

TEST_P(LastRunTest, LockDatesMissingEmptyOrInvalidMeanTheFirstOf1970) {
    LB_REQUIRE_PG();
    PlantDbEnvironment& env = environment();
    for (const char* name : {"NORTH", "SOUTH", "EAST", "WEST"})
        ASSERT_TRUE(env.addFacility(name, name));
    ASSERT_TRUE(env.plant().setLockDate("NORTH", QDateTime(QDate(2024, 6, 1), QTime(0, 0))));
    ASSERT_TRUE(env.plant().setSetting("EAST", "LockDate", ""));
    ASSERT_TRUE(env.plant().setSetting("WEST", "LockDate", "not a date"));

    RunDates lastRun(env.services(), env.config());
    // SOUTH was given no LockDate setting, EAST an empty one and WEST text that is not a date.
    ASSERT_TRUE(lastRun.ReadZuriVARUFacilLockDates("NORTH~SOUTH~EAST~WEST"));
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
    EXPECT_EQ(lastRun.LockDate("NORTH"), QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    EXPECT_EQ(lastRun.LockDate("SOUTH"), epoch);
    EXPECT_EQ(lastRun.LockDate("EAST"), epoch);
    EXPECT_EQ(lastRun.LockDate("WEST"), epoch);
    // Never read: the zero date.
    EXPECT_EQ(lastRun.LockDate("OTHER"), DateText::ZeroDate());

    const QStringList lines = env.logLines();
    EXPECT_TRUE(lines.contains("Facility NORTH lockdate set to 6/1/2024"));
    EXPECT_TRUE(lines.contains("Facility EAST lockdate set to 1/1/1970"));
    EXPECT_TRUE(lines.contains("Facility WEST lockdate set to 1/1/1970"));
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith("Facility SOUTH lockdate")) << line.toStdString();
}

TEST_P(LastRunTest, LockDateFailuresReturnFalseAndKeepTheEarlierEntries) {
    LB_REQUIRE_PG();
    PlantDbEnvironment& env = environment();
    ASSERT_TRUE(env.addFacility("NORTH", "North"));
    ASSERT_TRUE(env.addFacility("SOUTH", "South"));
    ASSERT_TRUE(env.plant().setLockDate("NORTH", QDateTime(QDate(2024, 6, 1), QTime(0, 0))));
    env.plant().exec("DROP VIEW south.\"SETTINGS\"; DROP TABLE south.settings");

    RunDates lastRun(env.services(), env.config());
    // NOWHERE is not a facility, so the call fails, yet the NORTH entry read before it stays.
    EXPECT_FALSE(lastRun.ReadZuriVARUFacilLockDates("NORTH~NOWHERE~SOUTH"));
    EXPECT_EQ(lastRun.LockDate("NORTH"), QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    EXPECT_EQ(lastRun.LockDate("NOWHERE"), DateText::ZeroDate());

    RunDates withoutSettings(env.services(), env.config());
    // SOUTH's settings view and table were dropped, so reading it on its own fails.
    EXPECT_FALSE(withoutSettings.ReadZuriVARUFacilLockDates("SOUTH"));
    // An empty list reads nothing and succeeds.
    EXPECT_TRUE(withoutSettings.ReadZuriVARUFacilLockDates(""));

    env.config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_DBTYPE", "7");
    RunDates unconfigured(env.services(), env.config());
    EXPECT_FALSE(unconfigured.ReadZuriVARUFacilLockDates("NORTH"));
}

namespace {

// One boundary case: moment is checked against the fixed 1 June lock, with the expected violation
// and start.
struct LockBoundary {
    const char* name;
    QDateTime moment; // used both as the default start and as the default end
    // Expected ViolatesLockDate result; it is true only when moment is strictly before the lock.
    bool violates;
    // When true, the start is lifted to the lock; otherwise it stays at moment.
    bool startsAtLock;
};

class LockBoundaries : public ::testing::TestWithParam<LockBoundary> {};

} // namespace

// The lock date is 1 June 2024 00:00 in every row.
TEST_P(LockBoundaries, StartAndViolationAroundTheLockDate) {
    LB_REQUIRE_PG();
    const LockBoundary& c = GetParam();
    // Dialect 2 only, the one the BothDialects names call SqlServer.
    PlantDbEnvironment env(2);
    ASSERT_TRUE(env.addFacility("NORTH", "North"));
    const QDateTime lock(QDate(2024, 6, 1), QTime(0, 0));
    ASSERT_TRUE(env.plant().setLockDate("NORTH", lock));
    RunDates lastRun(env.services(), env.config());
    ASSERT_TRUE(lastRun.ReadZuriVARUFacilLockDates("NORTH"));
    lastRun.setDefaultStart(c.moment);
    lastRun.setDefaultEnd(c.moment);
    // enddate returns the default end unchanged, even when it is before the lock.
    EXPECT_EQ(lastRun.enddate("NORTH"), c.moment);
    EXPECT_EQ(lastRun.ViolatesLockDate("NORTH"), c.violates);
    EXPECT_EQ(lastRun.StartDate("NORTH"), c.startsAtLock ? lock : c.moment);
}

// Cases run from one day before to one second after the lock. Equal to the lock neither violates
// nor moves the start, and each name becomes the gtest case name.
INSTANTIATE_TEST_SUITE_P(
    LockDate, LockBoundaries,
    ::testing::Values(
        LockBoundary{"Equal", QDateTime(QDate(2024, 6, 1), QTime(0, 0)), false, false},
        LockBoundary{"OneSecondBefore", QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59)), true, true},
        LockBoundary{"OneMinuteBefore", QDateTime(QDate(2024, 5, 31), QTime(23, 59)), true, true},
        LockBoundary{"OneDayBefore", QDateTime(QDate(2024, 5, 31), QTime(0, 0)), true, true},
        LockBoundary{"OneSecondAfter", QDateTime(QDate(2024, 6, 1), QTime(0, 0, 1)), false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(LastRunTest, ViewerSetsOnlyTheDateAndNeedsACollector) {
    LB_REQUIRE_PG();
    PlantDbEnvironment& env = environment();
    ASSERT_TRUE(env.plant().setLastRun(7, "NORTH", QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
    DbConnection root;
    openRoot(env, root);

    LastRunRecord viewer;
    const QDateTime chosen(QDate(2024, 2, 29), QTime(6, 5, 4));
    // No interface ID is set yet, so the write is refused.
    EXPECT_FALSE(viewer.SetLastRunDate("NORTH", chosen, root));
    viewer.setInterfaceID(7);
    ASSERT_TRUE(viewer.SetLastRunDate("NORTH", chosen, root));
    // An explicit interface ID (9) overrides the one set on the viewer and inserts a new SOUTH
    // row.
    ASSERT_TRUE(viewer.SetLastRunDate("SOUTH", chosen, root, 9));
    const QList<QVariantMap> rows =
        env.plant().rows("select * from qorroot.g2_server_run order by interface_id");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(DbValue::dateOf(rows[0]["lastrun"]), chosen);
    EXPECT_EQ(rows[0]["audituser"].toString(), "PLANTDB"); // left as the row had it
    EXPECT_EQ(rows[1]["interface_id"].toInt(), 9);
    EXPECT_EQ(rows[1]["filename"].toString(), "SOUTH");
    // A row inserted this way gets only its keys and date; the audit columns stay null.
    EXPECT_TRUE(rows[1]["audituser"].isNull());

    QDateTime read;
    // Without an explicit ID the read uses the interface set by setInterfaceID.
    ASSERT_TRUE(viewer.ReadLastRunInfo("NORTH", root, read));
    EXPECT_EQ(viewer.LastRun(), "2/29/2024 6:05:04 AM");
    EXPECT_EQ(viewer.AuditUser(), "PLANTDB");
    // The row seeded by setLastRun has no workstation, so the property reads back empty.
    EXPECT_EQ(viewer.WorkStation(), "");

    // A facility never imported: false, and the properties stay.
    QDateTime untouched(QDate(2000, 1, 1), QTime(0, 0));
    EXPECT_FALSE(viewer.ReadLastRunInfo("EAST", root, untouched));
    EXPECT_EQ(untouched, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    EXPECT_EQ(viewer.LastRun(), "2/29/2024 6:05:04 AM");
    EXPECT_EQ(viewer.FacilityID(), "NORTH");

    LastRunRecord noCollector;
    // With no interface ID set, the read fails.
    EXPECT_FALSE(noCollector.ReadLastRunInfo("NORTH", root, read));

    env.plant().exec("DROP TABLE qorroot.g2_server_run");
    EXPECT_FALSE(viewer.SetLastRunDate("NORTH", chosen, root));
    EXPECT_FALSE(viewer.ReadLastRunInfo("NORTH", root, read));
}

// Runs every LastRunTest once per dialect value. The gtest case names are Oracle for 1 and
// SqlServer for 2.
INSTANTIATE_TEST_SUITE_P(BothDialects, LastRunTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });
