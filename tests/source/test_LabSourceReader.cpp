/*
 * Runs the source reader against a real laboratory database made by LimsFixture, once on
 * PostgreSQL and once on SQLite, and checks what it loads and logs. Each SourceReader case starts
 * from the orders and results of SetUp. It writes the source keys with useAsSource, builds a
 * reader on the fixture's services and configuration, and reads from 5 March 2024 up to 6 March
 * through read(), which first hands over the navigator and the facility. Records are walked with
 * EOF_LimsRec, MoveNext_LimsRec and Get_LimsRec, and log lines come from the fixture's file
 * without their stamps. The last cases read the kind-1 dialect on PostgreSQL and check a reader
 * before any read.
 */
#include "source/LimsFixture.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "plantdb/AdditionalInfoMap.h"
#include "source/LabResult.h"
#include "source/LabSourceReader.h"
#include "source/MatchingSettings.h"
#include "source/SourceSettings.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <memory>

// Readable failure messages for Qt's text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Dates without a time spec, the kind the loaded records are compared against.
QDateTime at(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Every SourceReader read uses this one-day range; the queries use >= and <, so a result entered
// exactly at kStart is in and one at kEnd is out.
const QDateTime kStart = at(2024, 3, 5, 0, 0);
const QDateTime kEnd = at(2024, 3, 6, 0, 0);

// A query of the default query's shape with the five required columns and
// whatever else a case needs.
QString shapedQuery(const QString& extraColumns,
                    const QString& sampDate = QStringLiteral("ORDERS.SAMPDATE")) {
    // sampDate replaces the first selected column, so a case can read the sample date from
    // SAMPDESC text. extraColumns is spliced in right after UNITS and must start with a comma,
    // e.g. ", ORDERS.ORDNO AS SAMPNUM".
    return "SELECT " + sampDate + ", RESULTS.FINAL, PROGNAME as SAMPLOC, RESULTS.Analyte, RESULTS.UNITS" +
           extraColumns +
           " FROM ORDERS, RESULTS, SAMPLE_PROGRAMS WHERE ORDERS.ORDNO = RESULTS.ORDNO And ORDERS.SP_CODE = "
           "SAMPLE_PROGRAMS.SP_CODE AND DATEENTER>= #SD# AND DATEENTER < #ED# AND RESULTS.S='Done' "
           "ORDER BY ORDERS.ORDNO, DATEENTER DESC";
}

class SourceReader : public ::testing::TestWithParam<LimsDriver> {
protected:
    void SetUp() override {
        // PostgreSQL must be required before a fixture for it is made.
        if (GetParam() == LimsDriver::PostgreSql)
            LB_REQUIRE_PG();
        m_lims = std::make_unique<LimsFixture>(GetParam());
        LimsFixture& lims = *m_lims;
        // The orders carry the edge cases. O-1 has a date and a readable date text in SAMPDESC,
        // O-2 has "pending" as that text, O-3 has no date at all and O-4's text is 30 February.
        // Among the results, TSS is entered exactly at kStart, COD exactly at kEnd, NH3 is Pending
        // and pH's units carry spaces.
        lims.addFolder(1, "Wastewater");
        lims.addProgram("P1", "Influent");
        lims.addProgram("P2", "Effluent");
        lims.addOrder("O-1", at(2024, 3, 5, 13, 30), "P1", 1, "2024-03-05 13:30:00", "amy");
        lims.addOrder("O-2", at(2024, 3, 5, 8, 0), "P2", 1, "pending", "bob");
        lims.addOrder("O-3", QVariant(), "P1", 1, QVariant(), "amy");
        lims.addOrder("O-4", at(2024, 3, 5, 15, 0), "P2", 1, "2024-02-30 10:00:00", "bob");
        lims.addResult("O-1", "pH", "7.2", " SU ", at(2024, 3, 5, 14, 0), "Done", "North", 11, 7.25);
        lims.addResult("O-1", "TSS", QVariant(), "mg/L", kStart, "Done", "North", 12);
        lims.addResult("O-2", "BOD", "<2", "mg/L", at(2024, 3, 5, 9, 0), "Done", "South", 13, 2.0);
        lims.addResult("O-2", "COD", "40", "mg/L", kEnd, "Done", "South", 14);
        lims.addResult("O-2", "NH3", "1.1", "mg/L", at(2024, 3, 5, 10, 0), "Pending", "South", 15);
        lims.addResult("O-3", "pH", "6.9", "SU", at(2024, 3, 5, 11, 0), "Done", "North", 16);
        lims.addResult("O-4", "Temp", "12", "DegC", at(2024, 3, 5, 15, 30), "Done", "South", 17);
    }

    // Reads the standard range; true when the read reported no error.
    bool read(LabSourceReader& source) {
        // Each read redoes the whole hand-over on the same reader. error starts false, so only a
        // report from ReadLIMSdata makes this return false.
        source.setAdditionalInfoMap(&m_lims->navigator());
        source.PrepareForNextFacility("FAC1");
        source.setStartDate(kStart);
        source.setenddate(kEnd);
        bool error = false;
        source.ReadLIMSdata(error);
        return !error;
    }

    // Walks on from the reader's current position without rewinding; the cases call it once right
    // after a read, and the reader is left at EOF.
    std::vector<std::shared_ptr<LabResult>> records(LabSourceReader& source) {
        std::vector<std::shared_ptr<LabResult>> all;
        for (; !source.EOF_LimsRec(); source.MoveNext_LimsRec())
            all.push_back(source.Get_LimsRec());
        return all;
    }

    // An exact match on a whole line; loggedStartingWith serves lines whose tail depends on the
    // driver.
    bool logged(const QString& line) const { return m_lims->logLines().contains(line); }
    bool loggedStartingWith(const QString& start) const {
        for (const QString& line : m_lims->logLines())
            if (line.startsWith(start))
                return true;
        return false;
    }

    std::unique_ptr<LimsFixture> m_lims;
};

} // namespace

TEST_P(SourceReader, DefaultQueryLoadsTheHalfOpenRangeInOrder) {
    m_lims->useAsSource(DefaultSourceQuery());
    LabSourceReader source(m_lims->services(), m_lims->config());
    ASSERT_TRUE(read(source));

    // Six result rows are Done; COD was entered at the end of the range, the
    // row of O-3 has no sample date, and O-4's is read from a timestamp column.
    EXPECT_EQ(source.RecordCount(), 4);
    const auto all = records(source);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(source.EOF_LimsRec());
    EXPECT_EQ(source.Get_LimsRec(), nullptr);

    const LabResult& bod = *all[0];
    EXPECT_EQ(bod.LimsTest, "BOD");
    EXPECT_EQ(bod.LimsLocation, "Effluent");
    EXPECT_EQ(bod.LimsCollectedDate, at(2024, 3, 5, 8, 0));
    // The result text is kept as written, qualifier included.
    EXPECT_EQ(bod.LimsResult.toString(), "<2");
    EXPECT_EQ(bod.LimsSampleIdentifier.toString(), "O-2");
    EXPECT_EQ(bod.LimsUnits.toString(), "mg/L");

    // A result without a value is kept, with an empty result text.
    const LabResult& tss = *all[1];
    EXPECT_EQ(tss.LimsTest, "TSS");
    EXPECT_TRUE(tss.LimsResult.typeId() == QMetaType::QString);
    EXPECT_EQ(tss.LimsResult.toString(), "");

    const LabResult& ph = *all[2];
    EXPECT_EQ(ph.LimsTest, "pH");
    EXPECT_EQ(ph.LimsLocation, "Influent");
    EXPECT_EQ(ph.LimsCollectedDate, at(2024, 3, 5, 13, 30));
    EXPECT_EQ(ph.LimsResult.toString(), "7.2");
    // The units " SU " were stored with spaces and come back trimmed.
    EXPECT_EQ(ph.LimsUnits.toString(), "SU");
    EXPECT_EQ(ph.LimsSampleIdentifier.toString(), "O-1");
    // With neither the status switch nor a status column, the status is the integer 1.
    EXPECT_EQ(ph.LimsResultStatus, QVariant(1));
    EXPECT_EQ(ph.LimsResultFLAG.toString(), "");
    EXPECT_EQ(ph.LIMSResultComment, "");
    EXPECT_FALSE(ph.LimsUD1.isValid());
    EXPECT_FALSE(ph.LimsUD2.isValid());
    EXPECT_FALSE(ph.LimsUD3.isValid());
    EXPECT_FALSE(ph.LimsAuditUser.isValid());
    EXPECT_FALSE(ph.LimsAuditTimeStamp.isValid());
    EXPECT_EQ(ph.LimsAINFO, nullptr);
    EXPECT_EQ(all[3]->LimsTest, "Temp");

    QString expectedQuery = DefaultSourceQuery();
    // With the default kind, both placeholders become quoted "yyyy-MM-dd HH:mm:ss" text. The
    // query's 5 rows include O-3's, which is dropped for lacking a sample date and leaves 4
    // records.
    expectedQuery.replace("#SD#", "'2024-03-05 00:00:00'").replace("#ED#", "'2024-03-06 00:00:00'");
    EXPECT_TRUE(logged("CustomSource.LoadResultRecords() Query : " + expectedQuery));
    EXPECT_TRUE(logged("CustomSource.LoadResultRecords() Query Executed succesfully, returned 5 Records"));
    // Collect dates are logged in US 12-hour form, so 13:30 shows as 1:30:00 PM.
    EXPECT_TRUE(logged("Collect Date: 3/5/2024 1:30:00 PM, Location: Influent, Test: pH, Result: 7.2, "
                       "Sample ID: O-1, Units: SU, Data Qualifier: "));
    EXPECT_TRUE(logged("Collect Date: 3/5/2024 8:00:00 AM, Location: Effluent, Test: BOD, Result: <2, "
                       "Sample ID: O-2, Units: mg/L, Data Qualifier: "));
}

TEST_P(SourceReader, StartPlaceholderTwiceAndLowerCasePlaceholdersLeftAlone) {
    const QString query =
        "SELECT ORDERS.SAMPDATE, RESULTS.FINAL, PROGNAME as SAMPLOC, RESULTS.Analyte, RESULTS.UNITS, "
        "'#sd# to #ed#' AS SAMPLENOTE FROM ORDERS, RESULTS, SAMPLE_PROGRAMS WHERE ORDERS.ORDNO = "
        "RESULTS.ORDNO "
        "And ORDERS.SP_CODE = SAMPLE_PROGRAMS.SP_CODE AND DATEENTER>= #SD# AND (DATEENTER > #SD# OR "
        "RESULTS.Analyte = 'TSS') AND DATEENTER < #ED# AND RESULTS.S='Done' ORDER BY DATEENTER";
    // Both #SD# are replaced, so TSS, entered exactly at kStart, passes only through the Analyte
    // branch and comes first under ORDER BY DATEENTER. The lower-case #sd# and #ed# in the text
    // literal stay as they are, and SAMPLENOTE carries them into the additional info.
    m_lims->useAsSource(query);
    m_lims->mapAdditionalInfo({{"SAMPLENOTE", "FAC1.NOTE"}});
    LabSourceReader source(m_lims->services(), m_lims->config());
    ASSERT_TRUE(read(source));

    EXPECT_TRUE(
        logged("CustomSource.LoadResultRecords() Query : SELECT ORDERS.SAMPDATE, RESULTS.FINAL, PROGNAME "
               "as SAMPLOC, RESULTS.Analyte, RESULTS.UNITS, '#sd# to #ed#' AS SAMPLENOTE FROM ORDERS, "
               "RESULTS, SAMPLE_PROGRAMS WHERE ORDERS.ORDNO = RESULTS.ORDNO And ORDERS.SP_CODE = "
               "SAMPLE_PROGRAMS.SP_CODE AND DATEENTER>= '2024-03-05 00:00:00' AND (DATEENTER > "
               "'2024-03-05 00:00:00' OR RESULTS.Analyte = 'TSS') AND DATEENTER < '2024-03-06 00:00:00' "
               "AND RESULTS.S='Done' ORDER BY DATEENTER"));
    const auto all = records(source);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]->LimsTest, "TSS");
    ASSERT_NE(all[0]->LimsAINFO, nullptr);
    EXPECT_EQ(all[0]->LimsAINFO->Item("SAMPLENOTE"), "#sd# to #ed#");
}

TEST_P(SourceReader, SampleIdentifierPrefersSamplenum) {
    struct Row {
        const char* name;
        const char* columns;
        const char* expected;
    };
    // O-1's pH row has TESTNO 11, so "11" shows SAMPLENUM wins whichever column comes first;
    // SAMPNUM alone gives the order number, and neither leaves it empty.
    const Row rows[] = {
        {"both", ", ORDERS.ORDNO AS SAMPNUM, RESULTS.TESTNO AS SAMPLENUM", "11"},
        {"samplenum first", ", RESULTS.TESTNO AS SAMPLENUM, ORDERS.ORDNO AS SAMPNUM", "11"},
        {"sampnum only", ", ORDERS.ORDNO AS SAMPNUM", "O-1"},
        {"neither", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_lims->useAsSource(shapedQuery(QString::fromLatin1(row.columns)));
        LabSourceReader source(m_lims->services(), m_lims->config());
        ASSERT_TRUE(read(source));
        ASSERT_GE(source.RecordCount(), 1);
        const auto first = source.Get_LimsRec();
        EXPECT_EQ(first->LimsTest, "pH");
        EXPECT_EQ(first->LimsSampleIdentifier.toString(), QString::fromLatin1(row.expected));
    }
}

TEST_P(SourceReader, ResultStatusOnlyWithTheSwitchAndTheColumn) {
    struct Row {
        const char* name;
        const char* importDataApp;
        const char* columns;
        QVariant expected;
    };
    // O-1's status is the default "Approved". The column is taken only when IMPORTDATAAPP is
    // exactly RESULTSTATUS and the query has the column (named ResultStatus here); a lower-case
    // switch or another value gives the integer 1.
    const Row rows[] = {
        {"switch and column", "RESULTSTATUS", ", ORDERS.STATUS AS ResultStatus", QVariant("Approved")},
        {"switch without column", "RESULTSTATUS", "", QVariant(1)},
        {"default with column", "VAR", ", ORDERS.STATUS AS RESULTSTATUS", QVariant(1)},
        {"switch in lower case", "resultstatus", ", ORDERS.STATUS AS RESULTSTATUS", QVariant(1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fixture is shared by all rows, so each row sets the switch again before pointing the
        // source at its query.
        m_lims->config().setItem("K52907\\IMPORTDATAAPP", row.importDataApp);
        m_lims->useAsSource(shapedQuery(QString::fromLatin1(row.columns)));
        LabSourceReader source(m_lims->services(), m_lims->config());
        ASSERT_TRUE(read(source));
        ASSERT_GE(source.RecordCount(), 1);
        EXPECT_EQ(source.Get_LimsRec()->LimsResultStatus, row.expected);
    }
}

// Text, numbers and dates as each driver hands them over: SampDate from a text
// column here, numbers for FINAL and LIMSUD1.
TEST_P(SourceReader, ValuesOfEveryKindBecomeTextAndDates) {
    // FINAL now comes from NUMRES (a double) and LIMSUD1 from TESTNO (an integer): 7.25 reads as
    // "7.25", 11 as "11", and TSS's NULL NUMRES as empty text.
    m_lims->useAsSource(
        shapedQuery(", RESULTS.NUMRES AS FINAL2, RESULTS.TESTNO AS LIMSUD1", "ORDERS.SAMPDESC AS SampDate")
            .replace("RESULTS.FINAL,", "RESULTS.NUMRES AS FINAL,"));
    LabSourceReader source(m_lims->services(), m_lims->config());
    ASSERT_TRUE(read(source));
    // O-2's "pending", O-3's null and O-4's 30 February are no dates: only O-1's two rows are kept.
    const auto all = records(source);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->LimsTest, "pH");
    EXPECT_EQ(all[0]->LimsCollectedDate, at(2024, 3, 5, 13, 30));
    EXPECT_EQ(all[0]->LimsResult.toString(), "7.25");
    EXPECT_EQ(all[0]->LimsUD1.toString(), "11");
    EXPECT_EQ(all[1]->LimsTest, "TSS");
    EXPECT_EQ(all[1]->LimsResult.toString(), "");
    EXPECT_EQ(all[1]->LimsUD1.toString(), "12");
}

// A laboratory whose sample dates are kept as text, written the US way or the
// ISO way: every readable one becomes the record's date, an unreadable one is
// skipped with a line naming the sample, and the others are still loaded.
TEST_P(SourceReader, SampleDatesHeldAsTextInUsAndIsoForms) {
    struct Row {
        const char* text;
        QDateTime expected; // invalid: the text is no date
    };
    // Month/day order is assumed, so 13/11 has no month 13; the ISO row with .250 keeps its
    // milliseconds.
    const Row rows[] = {
        {"12/11/2026 12:15:00 PM", at(2026, 12, 11, 12, 15)},
        {"12/11/2026 13:15", at(2026, 12, 11, 13, 15)},
        {"12/11/2026 1:15 AM", at(2026, 12, 11, 1, 15)},
        {"12/11/2026 13:15:20", at(2026, 12, 11, 13, 15, 20)},
        {"12/11/2026", at(2026, 12, 11, 0, 0)},
        {"2026-12-11 12:15:00", at(2026, 12, 11, 12, 15)},
        {"2026-12-11T12:15:00", at(2026, 12, 11, 12, 15)},
        {"2026-12-11 12:15:00.250", QDateTime(QDate(2026, 12, 11), QTime(12, 15, 0, 250))},
        {"11-Dec-2026 01:30:00 PM", at(2026, 12, 11, 13, 30)},
        {"13/11/2026 12:15", QDateTime()},
        {"next Tuesday", QDateTime()},
    };
    LimsFixture& lims = *m_lims;
    int number = 0;
    for (const Row& row : rows) {
        const QString order = "D-" + QString::number(++number);
        // Each D-n order has no SAMPDATE, its date text in SAMPDESC and one Cl2 result whose FINAL
        // is n, entered inside the range.
        lims.addOrder(order, QVariant(), "P1", 1, QString::fromLatin1(row.text));
        lims.addResult(order, "Cl2", QString::number(number), "mg/L", at(2024, 3, 5, 12, 0));
    }
    lims.useAsSource("SELECT ORDERS.SAMPDESC AS SampDate, RESULTS.FINAL, PROGNAME as SAMPLOC, "
                     "RESULTS.Analyte, RESULTS.UNITS, ORDERS.ORDNO AS SAMPNUM FROM ORDERS, RESULTS, "
                     "SAMPLE_PROGRAMS WHERE ORDERS.ORDNO = RESULTS.ORDNO And ORDERS.SP_CODE = "
                     "SAMPLE_PROGRAMS.SP_CODE AND DATEENTER>= #SD# AND DATEENTER < #ED# AND "
                     "RESULTS.Analyte = 'Cl2' ORDER BY RESULTS.FINAL");
    LabSourceReader source(m_lims->services(), m_lims->config());
    ASSERT_TRUE(read(source));

    // Keyed by sample id, so the order of the loaded records does not matter.
    std::map<QString, QDateTime> loaded;
    for (const auto& record : records(source))
        loaded[record->LimsSampleIdentifier.toString()] = record->LimsCollectedDate;
    number = 0;
    int readable = 0;
    for (const Row& row : rows) {
        const QString order = "D-" + QString::number(++number);
        SCOPED_TRACE(row.text);
        const QString skipped = "Skipped a record whose sample date cannot be read: Sample ID: " + order +
                                ", Location: Influent, Test: Cl2, Sample Date: '" +
                                QString::fromLatin1(row.text) + "'";
        if (row.expected.isValid()) {
            ++readable;
            ASSERT_EQ(loaded.count(order), 1u);
            EXPECT_EQ(loaded[order], row.expected);
            EXPECT_FALSE(logged(skipped));
        } else {
            EXPECT_EQ(loaded.count(order), 0u);
            EXPECT_TRUE(logged(skipped));
        }
    }
    // Nine of the eleven texts are readable, so nine records are loaded.
    EXPECT_EQ(source.RecordCount(), readable);
}

// The line of an unreadable date is written even at the quietest verbosity.
TEST_P(SourceReader, UnreadableSampleDateIsReportedAtVerbosityZero) {
    // Only O-1's text is a date, so pH and TSS are kept. BOD and Temp are skipped with a line
    // each; the query selects no sample-number column, so the Sample ID is empty.
    m_lims->logger().setVerbosity(0);
    m_lims->useAsSource(shapedQuery("", "ORDERS.SAMPDESC AS SampDate"));
    LabSourceReader source(m_lims->services(), m_lims->config());
    ASSERT_TRUE(read(source));
    EXPECT_EQ(source.RecordCount(), 2);
    EXPECT_TRUE(logged("Skipped a record whose sample date cannot be read: Sample ID: , Location: Effluent, "
                       "Test: BOD, Sample Date: 'pending'"));
    EXPECT_TRUE(logged("Skipped a record whose sample date cannot be read: Sample ID: , Location: Effluent, "
                       "Test: Temp, Sample Date: '2024-02-30 10:00:00'"));
    // A sample without a date at all is no reading error.
    for (const QString& line : m_lims->logLines())
        EXPECT_FALSE(line.contains("Location: Influent")) << line.toStdString();
}

TEST_P(SourceReader, MissingRequiredColumnFailsTheLoadWithItsLine) {
    const char* const required[] = {"SampDate", "FINAL", "SampLoc", "Analyte", "Units"};
    const char* const selected[] = {"ORDERS.SAMPDATE", "RESULTS.FINAL", "PROGNAME as SAMPLOC",
                                    "RESULTS.Analyte", "RESULTS.UNITS"};
    // Each of the five columns is dropped in turn. The log names the column in the spelling given
    // in required, e.g. 'SampLoc' though the query selects SAMPLOC.
    for (int missing = 0; missing < 5; ++missing) {
        SCOPED_TRACE(required[missing]);
        QStringList columns;
        for (int i = 0; i < 5; ++i)
            if (i != missing)
                columns << QString::fromLatin1(selected[i]);
        m_lims->useAsSource(
            "SELECT " + columns.join(", ") +
            " FROM ORDERS, RESULTS, SAMPLE_PROGRAMS WHERE ORDERS.ORDNO = RESULTS.ORDNO And "
            "ORDERS.SP_CODE = SAMPLE_PROGRAMS.SP_CODE AND DATEENTER>= #SD# AND DATEENTER < #ED#");
        LabSourceReader source(m_lims->services(), m_lims->config());
        EXPECT_FALSE(read(source));
        EXPECT_TRUE(logged("Error in LoadResultRecords: 3265 - The recordset has no field named '" +
                           QString::fromLatin1(required[missing]) + "'"));
    }
}

TEST_P(SourceReader, FailedQueryLeavesNoRecordsOfTheReadBefore) {
    m_lims->useAsSource(DefaultSourceQuery());
    LabSourceReader source(m_lims->services(), m_lims->config());
    ASSERT_TRUE(read(source));
    ASSERT_EQ(source.RecordCount(), 4);

    // The bad query still holds #SD#, so the placeholder is replaced before the database rejects
    // it; the records of the first read must be gone afterwards.
    m_lims->config().setItem("K52907\\SOURCE_QUERY", "SELECT FROM NOWHERE #SD#");
    EXPECT_FALSE(read(source));
    EXPECT_EQ(source.RecordCount(), 0);
    EXPECT_TRUE(source.EOF_LimsRec());
    EXPECT_TRUE(loggedStartingWith("Error in LoadResultRecords: "));
}

TEST_P(SourceReader, DestroyConnectionMakesTheNextReadConnectAfresh) {
    m_lims->useAsSource(DefaultSourceQuery());
    LabSourceReader source(m_lims->services(), m_lims->config());
    ASSERT_TRUE(read(source));

    // The open connection is kept from read to read: a source that no longer
    // answers is not noticed until the connection is dropped.
    m_lims->pointAtNoSource();
    EXPECT_TRUE(read(source));
    EXPECT_EQ(source.RecordCount(), 4);

    // Only after the connection is dropped does the next read connect with the broken keys and
    // fail; useAsSource then restores them.
    source.DestroyConnection();
    EXPECT_FALSE(read(source));
    EXPECT_TRUE(loggedStartingWith("Unable to Open Connection to database. Error : "));

    m_lims->useAsSource(DefaultSourceQuery());
    EXPECT_TRUE(read(source));
    EXPECT_EQ(source.RecordCount(), 4);
}

TEST_P(SourceReader, ConnectionFailuresWriteTheActivityLine) {
    m_lims->useAsSource(DefaultSourceQuery());
    // With DBMS type 7 the connection string names no provider, so the open fails, and the
    // activity line with the connection is still written.
    m_lims->config().setItem("K52907\\DB_CONN_DBMS_TYPE", "7");
    LabSourceReader source(m_lims->services(), m_lims->config());
    EXPECT_FALSE(read(source));
    EXPECT_TRUE(logged("Unable to Open Connection to database. Error : 3706 - Provider cannot be found: the "
                       "connection string names no Provider"));
    EXPECT_TRUE(logged(" Source Connection: "));

    if (GetParam() == LimsDriver::Sqlite) {
        const QString missing = m_lims->home() + "/missing/lims.sqlite";
        m_lims->useAsSource(DefaultSourceQuery());
        m_lims->pointAtNoSource();
        EXPECT_FALSE(read(source));
        // The missing-file text is checked only on Qt's SQLite driver, since ODBC reports the
        // failure in its own words.
        if (!PlantDbEnvironment::throughOdbc()) {
            EXPECT_TRUE(logged(
                "Unable to Open Connection to database. Error : 14 - Cannot open the SQLite database '" +
                missing + "': the file does not exist"));
        }
    } else {
        m_lims->useAsSource(DefaultSourceQuery());
        m_lims->config().setItem("K52907\\DB_CONN_PASSWORD", "Wrong-Secret-991");
        EXPECT_FALSE(read(source));
        EXPECT_TRUE(loggedStartingWith("Unable to Open Connection to database. Error : "));
        // The wrong password must not appear in any log line.
        for (const QString& line : m_lims->logLines())
            EXPECT_FALSE(line.contains("Wrong-Secret-991")) << line.toStdString();
    }
}

// A password is sent as typed on every path, and one that looks like more
// settings is only a wrong password: it signs in nowhere else.
TEST_P(SourceReader, APasswordReachesTheServerAsTypedAndAddsNoSetting) {
    if (GetParam() != LimsDriver::PostgreSql)
        GTEST_SKIP() << "SQLite files have no login";
    // A random suffix keeps the role name apart from other runs on the same cluster.
    const QString role = "typed_" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString typed = "p;w=1{x}'y\" z";
    // In the SQL text the single quote of the typed password is doubled, while typed itself goes
    // to the reader unchanged, with its semicolon, equals sign, braces, quotes and space.
    m_lims->exec("CREATE ROLE " + role + " LOGIN PASSWORD 'p;w=1{x}''y\" z'");
    m_lims->exec("GRANT USAGE ON SCHEMA lims TO " + role);
    m_lims->exec("GRANT SELECT ON ALL TABLES IN SCHEMA lims TO " + role);
    m_lims->useAsSource(DefaultSourceQuery());
    m_lims->config().setItem("K52907\\DB_CONN_USERNAME", role);
    m_lims->config().setItem("K52907\\DB_CONN_PASSWORD", typed);
    {
        LabSourceReader source(m_lims->services(), m_lims->config());
        EXPECT_TRUE(read(source)) << m_lims->logLines().join('\n').toStdString();
        EXPECT_EQ(source.RecordCount(), 4);
    }

    m_lims->exec("ALTER ROLE " + role + " PASSWORD 'x'");
    // If the tail were taken as a setting, the login would go to another database with the
    // password x. Because the server refuses it as a wrong password, the whole text reached it as
    // one password.
    m_lims->config().setItem("K52907\\DB_CONN_PASSWORD",
                             PlantDbEnvironment::throughOdbc() ? "x;Database=postgres" : "x;dbname=postgres");
    {
        LabSourceReader source(m_lims->services(), m_lims->config());
        EXPECT_FALSE(read(source));
        EXPECT_TRUE(loggedStartingWith("Unable to Open Connection to database. Error : "));
        bool refused = false;
        for (const QString& line : m_lims->logLines())
            refused = refused || line.contains("password authentication failed");
        EXPECT_TRUE(refused) << m_lims->logLines().join('\n').toStdString();
    }
    // DROP OWNED BY removes the role's grants; DROP ROLE fails while privileges remain.
    m_lims->exec("DROP OWNED BY " + role);
    m_lims->exec("DROP ROLE " + role);
}

TEST_P(SourceReader, MaskedConnectionStringNeverShowsThePassword) {
    if (PlantDbEnvironment::throughOdbc())
        GTEST_SKIP() << "checks the string of the Qt drivers' configuration, not a database path";
    m_lims->useAsSource(DefaultSourceQuery());
    m_lims->config().setItem("K52907\\DB_CONN_PASSWORD", LimsFixture::kPassword);
    const QString provider = GetParam() == LimsDriver::PostgreSql ? "PostgreSQL" : "SQLite";
    const QString user = GetParam() == LimsDriver::PostgreSql ? "lims" : "";
    // The masked form puts ### in place of the password; the reader's method and the free function
    // must agree, and with false both show the password in clear.
    const QString masked =
        "Provider=" + provider + ";Persist Security Info=False;Data Source=" + m_lims->dataSource() +
        ";Initial Catalog=lims;User ID=" + user + ";Password=###;OLE DB Services =-2;Application Name=52907;";

    LabSourceReader source(m_lims->services(), m_lims->config());
    EXPECT_EQ(source.GenerateSourceConnString(true), masked);
    EXPECT_EQ(SourceConnectionString(m_lims->services(), m_lims->config(), true), masked);
    QString clear = masked;
    clear.replace("Password=###", "Password=" + QString::fromLatin1(LimsFixture::kPassword));
    EXPECT_EQ(source.GenerateSourceConnString(false), clear);
    EXPECT_EQ(SourceConnectionString(m_lims->services(), m_lims->config(), false), clear);
    ASSERT_TRUE(read(source));

    // The activity line uses the masked form, and no log line may hold the password.
    EXPECT_TRUE(logged(" Source Connection: " + masked));
    for (const QString& line : m_lims->logLines())
        EXPECT_FALSE(line.contains(QString::fromLatin1(LimsFixture::kPassword))) << line.toStdString();
}

TEST_P(SourceReader, AdditionalInfoTakesMappedListedColumnsOnly) {
    m_lims->useAsSource(DefaultSourceQuery());
    m_lims->mapAdditionalInfo({{"LAB", "FAC1.LAB_NAME"},
                               {"SAMPLENOTE", "FAC1.NOTE"},
                               {"MDL", "FAC1.MDL"},
                               {"DEPT", "FAC1.DEPT"},
                               {"SAMPNUM", "FAC2.SAMPLE_NO"},
                               {"sampledby", "FAC2.SAMPLER"}});
    LabSourceReader source(m_lims->services(), m_lims->config());
    ASSERT_TRUE(read(source));
    const auto all = records(source);
    ASSERT_EQ(all.size(), 4u);
    // all[2] is O-1's pH record. Three names end up in its table: LAB, SAMPLENOTE (present with an
    // empty value) and SAMPNUM, though mapped to FAC2; MDL, DEPT and the lower-case sampledby do
    // not.
    const auto& info = all[2]->LimsAINFO;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Count(), 3);
    EXPECT_EQ(info->Item("LAB"), "North");
    EXPECT_EQ(info->Item("SAMPLENOTE"), "");
    EXPECT_TRUE(info->Exists("SAMPLENOTE"));
    EXPECT_EQ(info->Item("SAMPNUM"), "O-1");
    EXPECT_FALSE(info->Exists("MDL"));
    EXPECT_FALSE(info->Exists("DEPT"));
    EXPECT_FALSE(info->Exists("SAMPLEDBY"));
    // Each record has its own table.
    EXPECT_EQ(all[0]->LimsAINFO->Item("SAMPNUM"), "O-2");
    EXPECT_NE(all[0]->LimsAINFO, all[2]->LimsAINFO);
}

TEST_P(SourceReader, CommentWriterSwitchIsRefreshedByEachRead) {
    m_lims->useAsSource(DefaultSourceQuery());
    LabSourceReader source(m_lims->services(), m_lims->config());
    // A fresh reader starts with the switch on; each read takes the key again, and "false" and
    // "True" show the value is read without regard to case.
    EXPECT_TRUE(source.CommentWriterEnabled());
    m_lims->config().setItem("TARGET\\COMMENTWRITER\\ENABLED", "false");
    ASSERT_TRUE(read(source));
    EXPECT_FALSE(source.CommentWriterEnabled());
    // A value that is no Boolean keeps the switch as the last read left it.
    m_lims->config().setItem("TARGET\\COMMENTWRITER\\ENABLED", "maybe");
    ASSERT_TRUE(read(source));
    EXPECT_FALSE(source.CommentWriterEnabled());
    m_lims->config().setItem("TARGET\\COMMENTWRITER\\ENABLED", "True");
    ASSERT_TRUE(read(source));
    EXPECT_TRUE(source.CommentWriterEnabled());
}

INSTANTIATE_TEST_SUITE_P(Drivers, SourceReader, ::testing::Values(LimsDriver::PostgreSql, LimsDriver::Sqlite),
                         [](const ::testing::TestParamInfo<LimsDriver>& info) {
                             // Suite names come from limsDriverName: PostgreSQL and SQLite.
                             return std::string(limsDriverName(info.param));
                         });

// The Oracle dialect's literal, run on PostgreSQL (whose lims schema has a
// TO_DATE that keeps the time of day).
TEST(SourceReaderOracle, ToDateLiteralsSelectTheRange) {
    LB_REQUIRE_PG();
    LimsFixture lims(LimsDriver::PostgreSql);
    lims.addFolder(1, "Wastewater");
    lims.addProgram("P1", "Influent");
    lims.addOrder("O-1", at(2024, 3, 5, 13, 30), "P1", 1);
    // With the range 13:30 to 22:00, "before" (13:29:59) and "after" (22:00) fall outside, while
    // "first" (exactly the start) and "last" (21:59:59) are kept.
    lims.addResult("O-1", "before", "1", "SU", at(2024, 3, 5, 13, 29, 59));
    lims.addResult("O-1", "first", "2", "SU", at(2024, 3, 5, 13, 30));
    lims.addResult("O-1", "last", "3", "SU", at(2024, 3, 5, 21, 59, 59));
    lims.addResult("O-1", "after", "4", "SU", at(2024, 3, 5, 22, 0));
    lims.useAsSource(DefaultSourceQuery(), 1);

    LabSourceReader source(lims.services(), lims.config());
    source.setStartDate(at(2024, 3, 5, 13, 30));
    source.setenddate(at(2024, 3, 5, 22, 0));
    // error starts true, so ReadLIMSdata must clear it on success; no navigator or facility is
    // handed over here.
    bool error = true;
    source.ReadLIMSdata(error);
    ASSERT_FALSE(error);
    ASSERT_EQ(source.RecordCount(), 2);
    EXPECT_EQ(source.Get_LimsRec()->LimsTest, "first");
    source.MoveNext_LimsRec();
    EXPECT_EQ(source.Get_LimsRec()->LimsTest, "last");

    const QStringList lines = lims.logLines();
    // Kind 1 writes the range as TO_DATE literals in 12-hour form, so 22:00 becomes 10:00:00 PM;
    // the schema's to_date keeps the time, which lets the range select by the second.
    const QString expected =
        "AND DATEENTER>=  TO_DATE('05-Mar-2024 01:30:00 PM', 'dd-Mon-yyyy HH:MI:SS AM')  AND "
        "DATEENTER <  TO_DATE('05-Mar-2024 10:00:00 PM', 'dd-Mon-yyyy HH:MI:SS AM')  AND";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const QString& line) { return line.contains(expected); }));
    EXPECT_EQ(lims.config().item("K52907\\DB_CONN_DBMS_TYPE"), "1");
}

TEST(LabSourceReaderState, FreshObjectAndFacilityHandOver) {
    Services services;
    LabSourceReader source(services, services.config());
    EXPECT_EQ(source.RecordCount(), 0);
    EXPECT_TRUE(source.EOF_LimsRec());
    EXPECT_EQ(source.Get_LimsRec(), nullptr);
    EXPECT_FALSE(source.HoldLastRundate());
    // PrepareForNextFacility clears the hold flag set just before it.
    source.setHoldLastRundate(true);
    source.PrepareForNextFacility("FAC1");
    EXPECT_FALSE(source.HoldLastRundate());
    EXPECT_EQ(source.LogCustomSourceQuery(), "[SourceTag:] \t[SourceStat:] \t");
    // Clean-up and dropping the connection are called on a reader that never connected.
    source.FinishRun_CleanUp();
    source.DestroyConnection();
}

TEST(LabSourceReaderState, ConnectionStringWithoutTheSourceSettingsIsEmpty) {
    const ConfigStore none;
    Services services;
    // Without the source keys registered, the connection string is empty.
    EXPECT_EQ(SourceConnectionString(services, none, true), "");
}
