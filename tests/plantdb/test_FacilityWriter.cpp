// The facility writer against the substitute plant database, in both dialects:
// lock date and approval-level refusals, test mode, daily and sub-daily values
// and comments in their tables and slots, additional-info rows and their error
// block, and a connection killed under the writer.
#include "core/ConfigStore.h"
#include "core/DateText.h"
#include "core/HashTable.h"
#include "plantdb/AuditUser.h"
#include "plantdb/FacilityWriter.h"
#include "platform/DbConnection.h"
#include "support/CuttingRelay.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Reads local time in "yyyy-MM-dd HH:mm:ss" form. Text in any other form gives an invalid
// QDateTime.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss");
}

// The lock date set on every writer. A value whose day, or whose slot start for sub-daily data,
// lies before it is refused.
const QDateTime kLockDate = at("2024-03-10 00:00:00");

// Builds an additional-info table from Latin-1 key and value pairs, adding each pair through Add.
HashTable<QString> infoTable(std::initializer_list<std::pair<const char*, const char*>> entries) {
    HashTable<QString> table;
    for (const auto& [key, value] : entries)
        table.Add(QString::fromLatin1(key), QString::fromLatin1(value));
    return table;
}

// Each test gets a fresh plant database for the dialect parameter. It holds facility North with a
// daily variable of type P and an hourly one of type H, and a writer bound to facility id NORTH
// with kLockDate set.
class FacilityWrites : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        LB_REQUIRE_PG();
        m_env = std::make_unique<PlantDbEnvironment>(GetParam());
        ASSERT_TRUE(m_env->addFacility("North", "North Plant"));
        // An id of 0 fails the setup, so no test runs with a missing variable.
        m_daily = addVariable("Ammonia", "P");
        m_hourly = addVariable("Flow", "H");
        ASSERT_NE(m_daily, 0);
        ASSERT_NE(m_hourly, 0);
        m_writer = std::make_unique<FacilityWriter>(m_env->services(), m_env->config());
        // The facility id is given in upper case, while the tables read back live in schema north.
        m_writer->setfacilID("NORTH");
        m_writer->setLockDate(kLockDate);
    }

    // Resetting here closes the writer and its connection before the environment that owns the
    // database is destroyed.
    void TearDown() override { m_writer.reset(); }

    int addVariable(const char* name, const char* vartype) {
        PlantVariable variable;
        variable.facility = "North";
        variable.name = name;
        variable.vartype = vartype;
        return m_env->plant().addVariable(variable);
    }

    // The rows of a facility table for a variable, date stamps as text.
    QList<QVariantMap> rows(const QString& table, int varId, const QString& columns) {
        // The date stamp is returned as text in column ds, so slot starts compare as plain strings
        // in both dialects. Rows come back in datestamp order, oldest first.
        return m_env->plant().rows("select to_char(datestamp, 'YYYY-MM-DD HH24:MI:SS') as ds, " + columns +
                                   " from north." + table + " where varid = " + QString::number(varId) +
                                   " order by datestamp");
    }

    QVariant scalar(const QString& sql) { return m_env->plant().scalar(sql); }

    bool log(const QString& line) const { return m_env->logLines().contains(line); }

    // Checks the four status members a write sets: the logical and physical write flags, the
    // approval refusal flag, and the stamp the writer settled on.
    void expectStatus(bool logical, bool physical, bool refused, const QDateTime& stamp) {
        EXPECT_EQ(m_writer->PerfromedLogicalWrite, logical);
        EXPECT_EQ(m_writer->PerfromedPhysicalWrite, physical);
        EXPECT_EQ(m_writer->ApprovalLevelDisabledWrite, refused);
        EXPECT_EQ(m_writer->PerfromedWriteDateStamp, stamp);
    }

    // The environment is built in SetUp, after LB_REQUIRE_PG, rather than in the constructor.
    std::unique_ptr<PlantDbEnvironment> m_env;
    std::unique_ptr<FacilityWriter> m_writer;
    int m_daily = 0;
    int m_hourly = 0;
};

// Both the zero date and an invalid QDateTime count as having no lock date. Every write then
// returns false and resets all status members, the additional-info counters included, even though
// the test set them beforehand.
TEST_P(FacilityWrites, WithoutLockDateEveryWriteFailsAndResetsTheStatus) {
    const HashTable<QString> info = infoTable({{"SAMPLE_NO", "S-1"}});
    for (const QDateTime& lockDate : {DateText::ZeroDate(), QDateTime()}) {
        m_writer->setLockDate(lockDate);
        m_writer->PerfromedLogicalWrite = m_writer->PerfromedPhysicalWrite = true;
        m_writer->ApprovalLevelDisabledWrite = true;
        m_writer->PerfromedWriteDateStamp = at("2024-03-12 00:00:00");
        m_writer->PerformedAINFOfieldsLogicalWrite = m_writer->PerformedAINFOfieldsPhysicalWrite = 3;
        EXPECT_FALSE(
            m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), 1.5, "1.5", 2, &info));
        expectStatus(false, false, false, DateText::ZeroDate());
        EXPECT_EQ(m_writer->PerformedAINFOfieldsLogicalWrite, 0);
        EXPECT_EQ(m_writer->PerformedAINFOfieldsPhysicalWrite, 0);

        m_writer->PerfromedLogicalWrite = true;
        EXPECT_FALSE(m_writer->WriteCOMtoZuriVARU("H", m_hourly, at("2024-03-12 08:00:00"), "note", &info));
        expectStatus(false, false, false, DateText::ZeroDate());
    }
    // Nothing was even tried: no connection, no rows.
    EXPECT_EQ(m_writer->connection(), nullptr);
    // The writer never connected, and no table got a row.
    EXPECT_EQ(scalar("select count(*) from north.datatbl").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from north.dataddh_c").toInt(), 0);
}

// A stamp on the lock date itself is stored at the start of that day. 2024-03-09 23:59:59 lies one
// second before the lock date and is refused, yet the call returns true with
// ApprovalLevelDisabledWrite set and the stamp cut back to 2024-03-09 00:00:00.
TEST_P(FacilityWrites, ValuesOnTheLockDateAreWrittenAndEarlierOnesRefused) {
    EXPECT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-10 14:30:00"), 7.25, "7.25", 2));
    expectStatus(true, true, false, kLockDate);
    const QList<QVariantMap> stored = rows("datatbl", m_daily, "curvalue, textvalue, status, audituser");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]["ds"].toString(), "2024-03-10 00:00:00");
    EXPECT_DOUBLE_EQ(stored[0]["curvalue"].toDouble(), 7.25);
    EXPECT_EQ(stored[0]["textvalue"].toString(), "7.25");
    EXPECT_EQ(stored[0]["status"].toInt(), 2);
    // Without setAuditUser, rows carry this audit user.
    EXPECT_EQ(stored[0]["audituser"].toString(), "VIA_K52907");

    const HashTable<QString> info = infoTable({{"SAMPLE_NO", "S-1"}});
    EXPECT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-09 23:59:59"), 1, "1", 4, &info));
    expectStatus(false, false, true, at("2024-03-09 00:00:00"));
    // A refused value also skips its additional info, so no field is counted.
    EXPECT_EQ(m_writer->PerformedAINFOfieldsLogicalWrite, 0);
    EXPECT_TRUE(m_writer->WriteCOMtoZuriVARU("P", m_daily, at("2024-03-09 12:00:00"), "early", &info));
    expectStatus(false, false, true, at("2024-03-09 00:00:00"));
    // A sub-daily slot is compared by its start.
    EXPECT_TRUE(m_writer->WriteToZuriVARU("H", m_hourly, at("2024-03-09 23:30:00"), 1, "1", 4));
    expectStatus(false, false, true, at("2024-03-09 23:00:00"));

    // The refused writes left no value, comment or info row in any of these tables.
    EXPECT_EQ(rows("datatbl", m_daily, "curvalue").size(), 1);
    EXPECT_EQ(scalar("select count(*) from north.datatbl_c").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from north.datatbl_i").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from north.dataddh").toInt(), 0);
}

// For both a daily and an hourly variable, a value stored at level 3 blocks a level-2 write at the
// same stamp: the call returns true but is refused, and the row is unchanged. Levels 3 and 4 then
// overwrite that same row in place, and status holds the level.
TEST_P(FacilityWrites, ALowerApprovalLevelThanStoredIsRefusedAnEqualOrHigherOverwrites) {
    struct Row {
        const char* vartype;
        const char* stamp;
        const char* table;
    };
    for (const Row& row :
         {Row{"P", "2024-03-12 09:00:00", "datatbl"}, Row{"H", "2024-03-12 09:40:00", "dataddh"}}) {
        SCOPED_TRACE(row.vartype);
        const int varId = row.vartype == QString("P") ? m_daily : m_hourly;
        ASSERT_TRUE(m_writer->WriteToZuriVARU(row.vartype, varId, at(row.stamp), 10, "10", 3));

        EXPECT_TRUE(m_writer->WriteToZuriVARU(row.vartype, varId, at(row.stamp), 20, "20", 2));
        EXPECT_TRUE(m_writer->ApprovalLevelDisabledWrite);
        EXPECT_FALSE(m_writer->PerfromedLogicalWrite);
        EXPECT_FALSE(m_writer->PerfromedPhysicalWrite);
        QList<QVariantMap> stored = rows(row.table, varId, "curvalue, status");
        ASSERT_EQ(stored.size(), 1);
        EXPECT_DOUBLE_EQ(stored[0]["curvalue"].toDouble(), 10);
        EXPECT_EQ(stored[0]["status"].toInt(), 3);

        for (const int level : {3, 4}) {
            EXPECT_TRUE(m_writer->WriteToZuriVARU(row.vartype, varId, at(row.stamp), 30 + level, "x", level));
            EXPECT_FALSE(m_writer->ApprovalLevelDisabledWrite);
            EXPECT_TRUE(m_writer->PerfromedPhysicalWrite);
            stored = rows(row.table, varId, "curvalue, status");
            ASSERT_EQ(stored.size(), 1);
            EXPECT_DOUBLE_EQ(stored[0]["curvalue"].toDouble(), 30 + level);
            EXPECT_EQ(stored[0]["status"].toInt(), level);
        }
    }
}

// Test mode sets the logical flag and counts the additional-info fields, but the physical flag
// stays false, no table gets a row, and the info log lines carry a "(Test)" prefix.
TEST_P(FacilityWrites, TestModeCountsButStoresNothing) {
    m_writer->setTestMode(true);
    const HashTable<QString> info = infoTable({{"SAMPLE_NO", "S-9"}, {"ANALYST", "ann"}});
    EXPECT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), 5, "5", 2, &info));
    expectStatus(true, false, false, at("2024-03-12 00:00:00"));
    EXPECT_EQ(m_writer->PerformedAINFOfieldsLogicalWrite, 2);
    EXPECT_EQ(m_writer->PerformedAINFOfieldsPhysicalWrite, 0);
    // Type F uses fifteen-minute slots, so 08:20 is stamped at 08:15.
    EXPECT_TRUE(m_writer->WriteToZuriVARU("F", m_hourly, at("2024-03-12 08:20:00"), 5, "5", 2, &info));
    expectStatus(true, false, false, at("2024-03-12 08:15:00"));
    EXPECT_TRUE(m_writer->WriteCOMtoZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), "c", &info));
    expectStatus(true, false, false, at("2024-03-12 00:00:00"));
    EXPECT_TRUE(m_writer->WriteCOMtoZuriVARU("H", m_hourly, at("2024-03-12 08:00:00"), "c"));
    expectStatus(true, false, false, at("2024-03-12 08:00:00"));

    // Value, comment and info tables, daily and sub-daily alike, stay empty.
    for (const char* table : {"datatbl", "datatbl_c", "datatbl_i", "dataddf", "dataddf_i", "dataddh_c"})
        EXPECT_EQ(scalar(QString("select count(*) from north.") + table).toInt(), 0) << table;
    EXPECT_TRUE(log("(Test) Wrote Additional Info [Field] Value : [SAMPLE_NO] S-9"));
    EXPECT_TRUE(log("(Test) Wrote Additional Info [Field] Value : [ANALYST] ann"));
    // Neither the plain info line without its prefix nor the sub-daily write line may appear.
    EXPECT_FALSE(log("Wrote Additional Info [Field] Value : [SAMPLE_NO] S-9"));
    EXPECT_FALSE(log("Writing DD Value to database."));
}

// Info keys are stored in same-named lower-case columns of datatbl_i. lab_ref is added first so
// that LAB_REF has a column to go to.
TEST_P(FacilityWrites, AdditionalInfoRowsStoreEmptyTextsAsNull) {
    ASSERT_TRUE(m_env->plant().addInfoColumn("North", "lab_ref"));
    m_writer->setAuditUser("LABUSER");
    // LAB_REF carries a quote and must come back verbatim. The empty ANALYST text must be stored
    // as NULL, not as empty text.
    const HashTable<QString> info = infoTable({{"SAMPLE_NO", "S-17"}, {"ANALYST", ""}, {"LAB_REF", "R'1"}});
    EXPECT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), 5, "5", 2, &info));
    EXPECT_EQ(m_writer->PerformedAINFOfieldsLogicalWrite, 3);
    EXPECT_EQ(m_writer->PerformedAINFOfieldsPhysicalWrite, 3);

    QList<QVariantMap> stored =
        rows("datatbl_i", m_daily, "sample_no, analyst, lab_ref, audituser, audittimestamp, method");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]["ds"].toString(), "2024-03-12 00:00:00");
    EXPECT_EQ(stored[0]["sample_no"].toString(), "S-17");
    EXPECT_TRUE(stored[0]["analyst"].isNull());
    EXPECT_FALSE(stored[0]["analyst"].toString() == "" && !stored[0]["analyst"].isNull());
    EXPECT_EQ(stored[0]["lab_ref"].toString(), "R'1");
    EXPECT_EQ(stored[0]["audituser"].toString(), "LABUSER");
    EXPECT_FALSE(stored[0]["audittimestamp"].isNull());
    EXPECT_TRUE(stored[0]["method"].isNull());
    EXPECT_TRUE(log("Wrote Additional Info [Field] Value : [SAMPLE_NO] S-17"));
    EXPECT_TRUE(log("Wrote Additional Info [Field] Value : [ANALYST] "));

    // A second write of the same day changes the row instead of adding one.
    const HashTable<QString> again = infoTable({{"ANALYST", "bob"}, {"SAMPLE_NO", ""}});
    // A comment write on the same day, at 17:00, updates the existing info row. The empty
    // SAMPLE_NO sets NULL, ANALYST becomes bob, and LAB_REF, which is not given, keeps R'1.
    EXPECT_TRUE(m_writer->WriteCOMtoZuriVARU("P", m_daily, at("2024-03-12 17:00:00"), "seen", &again));
    stored = rows("datatbl_i", m_daily, "sample_no, analyst, lab_ref");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0]["sample_no"].isNull());
    EXPECT_EQ(stored[0]["analyst"].toString(), "bob");
    EXPECT_EQ(stored[0]["lab_ref"].toString(), "R'1");

    // Sub-daily fields go to the frequency's table at the slot start.
    EXPECT_TRUE(m_writer->WriteToZuriVARU("H", m_hourly, at("2024-03-12 10:59:59"), 1, "1", 2, &info));
    // 10:59:59 on the hourly variable lands in the 10:00 slot of dataddh_i.
    stored = rows("dataddh_i", m_hourly, "sample_no");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]["ds"].toString(), "2024-03-12 10:00:00");
}

// Builds a 2500-character comment cycling through a to z. Both the daily comment table and the
// fifteen-minute one must keep only its first 2000 characters.
TEST_P(FacilityWrites, CommentsAreCutTo2000Characters) {
    QString comment;
    for (int i = 0; i < 2500; ++i)
        comment += QChar(u'a' + i % 26);
    EXPECT_TRUE(m_writer->WriteCOMtoZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), comment));
    expectStatus(true, true, false, at("2024-03-12 00:00:00"));
    // 08:44:59 falls in the 08:30 fifteen-minute slot.
    EXPECT_TRUE(m_writer->WriteCOMtoZuriVARU("F", m_hourly, at("2024-03-12 08:44:59"), comment));
    expectStatus(true, true, false, at("2024-03-12 08:30:00"));

    for (const char* table : {"datatbl_c", "dataddf_c"}) {
        const int varId = QString(table) == "datatbl_c" ? m_daily : m_hourly;
        const QList<QVariantMap> stored = rows(table, varId, "comment");
        ASSERT_EQ(stored.size(), 1) << table;
        EXPECT_EQ(stored[0]["comment"].toString(), comment.left(2000)) << table;
    }
}

// Each type selects a table and a slot width. Type 4 uses four-hour slots: 19:59 goes to 16:00,
// while 20:00 starts its own. Type 5 uses five minutes (10:37 goes to 10:35) and type 1 one
// minute. N is stored like H, and Z like P.
TEST_P(FacilityWrites, SubDailyValuesLandInTheirFrequencysTableAndSlot) {
    struct Row {
        const char* vartype;
        const char* stamp;
        const char* table;
        const char* slot;
    };
    const Row table[] = {
        {"H", "2024-03-12 10:37:12", "dataddh", "2024-03-12 10:00:00"},
        {"P", "2024-03-12 23:59:59", "datatbl", "2024-03-12 00:00:00"},
        {"4", "2024-03-12 19:59:00", "datadd4", "2024-03-12 16:00:00"},
        {"4", "2024-03-12 20:00:00", "datadd4", "2024-03-12 20:00:00"},
        {"3", "2024-03-12 10:30:00", "datadd3", "2024-03-12 10:30:00"},
        {"F", "2024-03-12 10:29:59", "dataddf", "2024-03-12 10:15:00"},
        {"5", "2024-03-12 10:37:00", "datadd5", "2024-03-12 10:35:00"},
        {"1", "2024-03-12 23:59:59", "datadd1", "2024-03-12 23:59:00"},
        {"N", "2024-03-13 00:00:00", "dataddh", "2024-03-13 00:00:00"},
        {"Z", "2024-03-13 06:00:00", "datatbl", "2024-03-13 00:00:00"},
    };
    // Each row gets a new variable V1, V2 and so on, and the value n, so the rows never share a
    // variable and can be told apart.
    int n = 0;
    for (const Row& row : table) {
        SCOPED_TRACE(std::string(row.vartype) + " " + row.stamp);
        const int varId = addVariable(qPrintable("V" + QString::number(++n)), row.vartype);
        ASSERT_NE(varId, 0);
        EXPECT_TRUE(m_writer->WriteToZuriVARU(row.vartype, varId, at(row.stamp), n, QString::number(n), 2));
        expectStatus(true, true, false, at(row.slot));
        const QList<QVariantMap> stored = rows(row.table, varId, "curvalue, textvalue, status, audituser");
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0]["ds"].toString(), row.slot);
        EXPECT_DOUBLE_EQ(stored[0]["curvalue"].toDouble(), n);
        EXPECT_EQ(stored[0]["textvalue"].toString(), QString::number(n));
        EXPECT_EQ(stored[0]["status"].toInt(), 2);
        EXPECT_EQ(stored[0]["audituser"].toString(), "VIA_K52907");
    }
    // Each value went to one table only.
    EXPECT_EQ(scalar("select (select count(*) from north.datatbl) + (select count(*) from north.dataddh) + "
                     "(select count(*) from north.datadd4) + (select count(*) from north.datadd3) + "
                     "(select count(*) from north.dataddf) + (select count(*) from north.datadd5) + "
                     "(select count(*) from north.datadd1)")
                  .toInt(),
              int(std::size(table)));
    // At least one sub-daily write must log this line.
    EXPECT_TRUE(log("Writing DD Value to database."));
}

// Type 9 is refused. Both calls return true with ApprovalLevelDisabledWrite set, the stamp kept to
// the second, and no info field counted. Each call logs one reason line naming the variable and
// the time in M/d/yyyy h:mm:ss AM/PM form.
TEST_P(FacilityWrites, OneSecondValuesAreRefusedWithAReason) {
    const int varId = addVariable("Pulse", "9");
    ASSERT_NE(varId, 0);
    const HashTable<QString> info = infoTable({{"SAMPLE_NO", "S-1"}});
    EXPECT_TRUE(m_writer->WriteToZuriVARU("9", varId, at("2024-03-12 10:37:12"), 1, "1", 2, &info));
    expectStatus(false, false, true, at("2024-03-12 10:37:12"));
    EXPECT_EQ(m_writer->PerformedAINFOfieldsLogicalWrite, 0);
    EXPECT_TRUE(m_writer->WriteCOMtoZuriVARU("9", varId, at("2024-03-12 10:37:12"), "c", &info));
    expectStatus(false, false, true, at("2024-03-12 10:37:12"));
    EXPECT_TRUE(
        log("Unable to write the value of variable " + QString::number(varId) +
            " for 3/12/2024 10:37:12 AM: the plant database has no procedures for one-second values"));
    EXPECT_TRUE(
        log("Unable to write the comment of variable " + QString::number(varId) +
            " for 3/12/2024 10:37:12 AM: the plant database has no procedures for one-second values"));
    // Nothing went to the hourly tables or to the dataddx tables.
    for (const char* t : {"dataddh", "dataddh_c", "dataddx", "dataddx_i"})
        EXPECT_EQ(scalar(QString("select count(*) from north.") + t).toInt(), 0) << t;
}

// One daily and one hourly write open the writer's single connection.
TEST_P(FacilityWrites, AKilledConnectionFailsTheNextWriteUntilItIsDestroyed) {
    ASSERT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), 1, "1", 2));
    ASSERT_TRUE(m_writer->WriteToZuriVARU("H", m_hourly, at("2024-03-12 08:00:00"), 1, "1", 2));

    // The writer logs in as the facility (Oracle form) or as QORDBA (SQL Server form).
    const QString backends = "from pg_stat_activity where datname = current_database() and lower(usename) in "
                             "('north', 'qordba')";
    // Exactly one server session belongs to the writer. It is terminated from the test's own
    // session, and the test waits up to 20 seconds for it to disappear, so the writer holds a dead
    // connection it has not yet noticed.
    ASSERT_EQ(scalar("select count(*) " + backends).toInt(), 1);
    ASSERT_TRUE(m_env->plant().exec("select pg_terminate_backend(pid) " + backends));
    QElapsedTimer waited;
    waited.start();
    while (scalar("select count(*) " + backends).toInt() != 0 && waited.elapsed() < 20000)
        QThread::msleep(20);

    // The dead connection fails the writes quietly, as the probe query does:
    // the recovery loop of the run reports it.
    const qsizetype linesBefore = m_env->logLines().size();
    EXPECT_FALSE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-13 08:00:00"), 2, "2", 2));
    expectStatus(false, false, false, DateText::ZeroDate());
    EXPECT_FALSE(m_writer->WriteToZuriVARU("H", m_hourly, at("2024-03-13 08:00:00"), 2, "2", 2));
    EXPECT_EQ(m_env->logLines().size(), linesBefore) << m_env->logLines().join('\n').toStdString();
    EXPECT_FALSE(m_writer->ConnectionAlive());

    // Only after DestroyConnection does the next write open a new connection. The retried
    // 2024-03-13 values then give two rows in each table.
    m_writer->DestroyConnection();
    EXPECT_EQ(m_writer->connection(), nullptr);
    EXPECT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-13 08:00:00"), 2, "2", 2));
    EXPECT_TRUE(m_writer->PerfromedPhysicalWrite);
    EXPECT_TRUE(m_writer->WriteToZuriVARU("H", m_hourly, at("2024-03-13 08:00:00"), 2, "2", 2));
    EXPECT_TRUE(m_writer->ConnectionAlive());
    EXPECT_EQ(rows("datatbl", m_daily, "curvalue").size(), 2);
    EXPECT_EQ(rows("dataddh", m_hourly, "curvalue").size(), 2);
}

// The probe query is asked when a connection is new, not before every write,
// as long as the server has sent nothing in between.
TEST_P(FacilityWrites, TheProbeIsAskedOncePerConnection) {
    // probes reads the scan count of north.approvalini, which the writer's probe query adds to;
    // backends counts the writer's sessions.
    const QString probes = "select coalesce(seq_scan, 0) + coalesce(idx_scan, 0) from pg_stat_user_tables "
                           "where schemaname = 'north' and relname = 'approvalini'";
    const QString backends = "select count(*) from pg_stat_activity where datname = current_database() and "
                             "lower(usename) in ('north', 'qordba')";
    // Statistics reach the view at the latest when the session ends; those of
    // this test's own session, which set the tables up, are sent when it asks.
    const auto probesAfterDisconnect = [&] {
        // Destroys the connection and waits up to 20 seconds for its session to end, so its
        // statistics are sent. It then flushes this session's pending statistics and reads the
        // count.
        m_writer->DestroyConnection();
        QElapsedTimer waited;
        waited.start();
        while (scalar(backends).toInt() != 0 && waited.elapsed() < 20000)
            QThread::msleep(20);
        scalar("select pg_stat_force_next_flush()");
        return scalar(probes).toInt();
    };
    const int before = probesAfterDisconnect();
    // Ten writes over five days on one connection must add a single probe. A write after the next
    // reconnect adds one more.
    for (int day = 12; day <= 16; ++day) {
        const QDateTime stamp = at("2024-03-01 08:00:00").addDays(day - 1);
        ASSERT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, stamp, day, QString::number(day), 2));
        ASSERT_TRUE(m_writer->WriteCOMtoZuriVARU("H", m_hourly, stamp, "c"));
    }
    EXPECT_EQ(probesAfterDisconnect(), before + 1);
    ASSERT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-20 08:00:00"), 20, "20", 2));
    EXPECT_EQ(probesAfterDisconnect(), before + 2);
    // Six daily rows remain: days 12 to 16 plus 2024-03-20.
    EXPECT_EQ(rows("datatbl", m_daily, "curvalue").size(), 6);
}

// A connection that dies unnoticed between two writes fails the first
// statement of the next one. That write fails as the probe would have failed
// it: silently, and without trying the additional info; a new connection works.
TEST_P(FacilityWrites, AConnectionDeadUnnoticedFailsTheWriteAsTheProbeWould) {
    // The writer is pointed through a local relay whose cut and freeze calls below break the link
    // without the server ending the session.
    CuttingRelay relay(testServer().host, testServer().port);
    ASSERT_NE(relay.port(), 0);
    m_env->pointAt("127.0.0.1", relay.port());
    const HashTable<QString> info = infoTable({{"SAMPLE_NO", "S-1"}});
    ASSERT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), 1, "1", 2, &info));
    ASSERT_TRUE(m_writer->WriteToZuriVARU("H", m_hourly, at("2024-03-12 08:00:00"), 1, "1", 2));
    // Cuts the connection, runs the write, and tells whether it failed with
    // nothing logged; the writer then starts afresh.
    const auto failsQuietlyAfterCut = [&](const std::function<bool()>& write) {
        // The log size is taken before the cut, so any line the failing write adds is caught.
        const qsizetype linesBefore = m_env->logLines().size();
        relay.cut();
        const bool failed = !write();
        const QStringList lines = m_env->logLines();
        EXPECT_EQ(lines.size(), linesBefore) << lines.join('\n').toStdString();
        EXPECT_TRUE(relay.hasCut());
        m_writer->DestroyConnection();
        // True only if the write failed and the log gained no line.
        return failed && lines.size() == linesBefore;
    };

    // Each cut precedes a different kind of call: a daily value with info, an hourly value with
    // info, and a comment with info. In between, a write on a fresh connection must succeed.
    EXPECT_TRUE(failsQuietlyAfterCut([&] {
        return m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-13 08:00:00"), 2, "2", 2, &info);
    }));
    ASSERT_TRUE(m_writer->WriteToZuriVARU("H", m_hourly, at("2024-03-13 08:00:00"), 2, "2", 2));
    EXPECT_TRUE(failsQuietlyAfterCut([&] {
        return m_writer->WriteToZuriVARU("H", m_hourly, at("2024-03-13 09:00:00"), 3, "3", 2, &info);
    }));
    ASSERT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-14 08:00:00"), 4, "4", 2));
    EXPECT_TRUE(failsQuietlyAfterCut(
        [&] { return m_writer->WriteCOMtoZuriVARU("P", m_daily, at("2024-03-14 08:00:00"), "c", &info); }));

    // The 2024-03-13 daily value is written again after the last reset. That leaves three daily
    // rows (12th, 13th, 14th) and two hourly ones, only the info row of the 12th, and no comment.
    EXPECT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-13 08:00:00"), 2, "2", 2));
    EXPECT_EQ(rows("datatbl", m_daily, "curvalue").size(), 3);
    EXPECT_EQ(rows("dataddh", m_hourly, "curvalue").size(), 2);
    EXPECT_EQ(scalar("select count(*) from north.datatbl_i").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from north.datatbl_c").toInt(), 0);
}

// A connection whose link stops answering in the middle of a write fails that
// write after the command time-out and the grace, not never; the connection
// then reads closed and no longer answers the probe, and a new one works.
TEST_P(FacilityWrites, AConnectionThatStopsAnsweringFailsTheWriteWithinTheCommandTimeOut) {
    CuttingRelay relay(testServer().host, testServer().port);
    ASSERT_NE(relay.port(), 0);
    m_env->pointAt("127.0.0.1", relay.port());
    // Sets a one-second command time-out. The frozen link must fail the write within that, plus
    // StatementGraceSeconds, plus three seconds of slack.
    m_env->config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_COMMAND_TIMEOUT", "1");
    ASSERT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), 1, "1", 2));

    relay.freeze();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-13 08:00:00"), 2, "2", 2));
    EXPECT_LT(timer.elapsed(), (1 + DbConnection::StatementGraceSeconds + 3) * 1000);
    EXPECT_FALSE(m_writer->ConnectionAlive());
    // A second write on the now closed connection fails at once, still within the same bound
    // measured from the start.
    EXPECT_FALSE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-13 08:00:00"), 2, "2", 2));
    EXPECT_LT(timer.elapsed(), (1 + DbConnection::StatementGraceSeconds + 3) * 1000);

    m_writer->DestroyConnection();
    EXPECT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-13 08:00:00"), 2, "2", 2));
    EXPECT_EQ(rows("datatbl", m_daily, "curvalue").size(), 2);
}

// Result texts are written as they came, on a plant database that reads
// backslashes in plain literals as escapes; none runs as a statement.
TEST_P(FacilityWrites, ResultTextsAreStoredAsTheyCameAndNeverRun) {
    // The setting is made for the whole database, so it applies to sessions opened afterwards, the
    // writer's included. Backslashes in ordinary literals are then read as escapes.
    ASSERT_TRUE(m_env->plant().exec("ALTER DATABASE " + m_env->scratch().name() +
                                    " SET standard_conforming_strings = off"));
    // The texts mix backslashes, quotes, dollar quoting and non-ASCII characters. The second one
    // holds an INSERT of curvalue 666, and the check below requires that no such row exists.
    const QStringList texts = {
        QStringLiteral("a\\'b"),
        "x\\', $$V$$, 0); INSERT INTO datatbl (varid, datestamp, curvalue) VALUES (" +
            QString::number(m_daily) +
            ", date_trunc($$day$$, localtimestamp) - interval $$400 days$$, 666); --",
        QStringLiteral("ends in a backslash\\"),
        QString::fromUtf8("\u20ac \u2030 \u201e\u201c \u00e4\u00df\u00b0 $$ ''"),
    };
    for (int day = 0; day < texts.size(); ++day) {
        SCOPED_TRACE(texts[day].toStdString());
        // Each text goes to its own day, so all four rows coexist and come back in the same order.
        EXPECT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-12 08:00:00").addDays(day), day,
                                              texts[day], 2));
    }
    EXPECT_EQ(scalar("select count(*) from north.datatbl where curvalue = 666").toInt(), 0);
    const QList<QVariantMap> stored = rows("datatbl", m_daily, "textvalue");
    ASSERT_EQ(stored.size(), texts.size());
    for (int day = 0; day < texts.size(); ++day)
        EXPECT_EQ(stored[day].value("textvalue").toString(), texts[day]);
}

// A write that skipped the probe and fails on a live connection logs its error,
// as it did when the probe had answered first; the first statement of a value
// write is its seek.
TEST_P(FacilityWrites, AFailingProcedureOnALiveConnectionLogsItsError) {
    // The first write opens the connection. Renaming the seek procedure afterwards makes the next
    // value write fail on its first statement while the connection stays alive.
    ASSERT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), 1, "1", 2));
    ASSERT_TRUE(m_env->plant().exec("alter procedure north.seekddatevarid rename to seekddatevarid_gone"));
    EXPECT_FALSE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-13 08:00:00"), 2, "2", 2));
    QStringList errors;
    for (const QString& line : m_env->logLines())
        if (line.contains("seekddatevarid"))
            errors << line;
    // Exactly one log line names the procedure, and it contains the " - " separator.
    ASSERT_EQ(errors.size(), 1) << m_env->logLines().join('\n').toStdString();
    EXPECT_TRUE(errors.front().contains(" - ")) << errors.front().toStdString();
    EXPECT_TRUE(m_writer->ConnectionAlive());
}

// NO_SUCH_COLUMN has no column in datatbl_i, so the whole info write fails: no info row, and both
// counters at 0. The value itself is still written, and the call returns true.
TEST_P(FacilityWrites, AMissingAdditionalInfoColumnLogsTheErrorBlock) {
    const HashTable<QString> info = infoTable({{"SAMPLE_NO", "S-5"}, {"NO_SUCH_COLUMN", "v1"}});
    // The table's key order, which the HASH_DUMP lines are expected to follow.
    const QList<QString> keys = info.Keys();
    EXPECT_TRUE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), 5, "5", 2, &info));
    expectStatus(true, true, false, at("2024-03-12 00:00:00"));
    EXPECT_EQ(m_writer->PerformedAINFOfieldsLogicalWrite, 0);
    EXPECT_EQ(m_writer->PerformedAINFOfieldsPhysicalWrite, 0);
    EXPECT_EQ(scalar("select count(*) from north.datatbl_i").toInt(), 0);
    EXPECT_EQ(rows("datatbl", m_daily, "curvalue").size(), 1);

    const QString context = "CommonFacilityWriter.WriteToZuriVARUainfo():";
    const QString description = "The recordset has no field named 'NO_SUCH_COLUMN'";
    // The expected block, in order: the begin marker, the failing key and value, the facility,
    // variable and date, two error lines with number 3265, one HASH_DUMP line per key, the end
    // marker, and finally the caller's line.
    QStringList expected = {
        context + "  Error Handler dump BEGIN --------------------------",
        context + "  WHEN_KEY = NO_SUCH_COLUMN, WHEN_VALUE = v1",
        context + "  WHEN_FACILID = NORTH, WHEN_VARID = " + QString::number(m_daily) +
            ", WHEN_DATESTAMP = 3/12/2024",
        context + " Generic Error # 3265 - '" + description + " ' occured",
        context + " Connection Error (0) # 3265 - '" + description + " ' occured",
    };
    for (const QString& key : keys)
        expected << context + " HASH_DUMP :  [" + key + "] " + info.Item(key);
    expected
        << context + "  Error Handler dump END   --------------------------"
        << "CommonFacilityWriter.WriteToZuriVARU() : WriteToZuriVARUainfo returned failure during write of "
           "Additional Info Fields";

    const QStringList lines = m_env->logLines();
    // Only the run of lines starting at the begin marker is compared; other lines may come before
    // it.
    const qsizetype begin = lines.indexOf(expected.first());
    ASSERT_GE(begin, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(begin, expected.size()), expected) << lines.join('\n').toStdString();
}

// A facility id that names no facility fails each call and logs one open-failure line per attempt:
// two calls give two lines, and no connection is kept.
TEST_P(FacilityWrites, AFacilityThatCannotBeOpenedIsReportedPerAttempt) {
    m_writer->setfacilID("NOWHERE");
    EXPECT_FALSE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), 5, "5", 2));
    EXPECT_FALSE(m_writer->WriteCOMtoZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), "c"));
    EXPECT_EQ(m_writer->connection(), nullptr);
    int reports = 0;
    for (const QString& line : m_env->logLines())
        reports += line.startsWith("Unable to Open Connection to Vell OXMO. Error : ") ? 1 : 0;
    EXPECT_EQ(reports, 2);

    // An empty facility id fails too.
    m_writer->setfacilID("");
    EXPECT_FALSE(m_writer->WriteToZuriVARU("P", m_daily, at("2024-03-12 08:00:00"), 5, "5", 2));
}

// Runs every FacilityWrites test once per dialect, with 1 named Oracle and 2 named SqlServer.
INSTANTIATE_TEST_SUITE_P(BothDialects, FacilityWrites, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });

} // namespace
