/*
 * Checks the source-side defaults: the default query text, the field catalogue, and the keys that
 * the matching and source registrations put into one ConfigStore. Both registrations fill the same
 * store, so a single table of rows checks keys under both the template prefix and the TARGET
 * prefix. The last step builds a LabSourceReader over that store and checks that the
 * comment-writer switch reads as on.
 */
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "source/LabSourceReader.h"
#include "source/MatchingSettings.h"
#include "source/SourceSettings.h"
#include "source/UnitConverter.h"

#include <gtest/gtest.h>

using namespace limsbridge;

TEST(SourceSettings, DefaultQueryIsTheSevenPiecesJoined) {
    // The query is compared as one literal built from adjacent string pieces, so any change to
    // spacing or case in the default text fails this test.
    EXPECT_EQ(
        DefaultSourceQuery(),
        "Select RESULTS.RN2 as LAB,'' as ANALYZEDBY,'' as ANALYSIS_START, '' as SAMPLENOTE,'' as "
        "RESULTCOMMENT, ORDERS.ORDNO AS SAMPNUM, FOLDERS.DEPT, ORDERS.SAMPDATE, ORDERS.SAMPLEDBY, "
        "ORDERS.SP_CODE, SAMPDESC, PROGNAME as SAMPLOC, RESULTS.Analyte, RESULTS.testno, RESULTS.FINAL, "
        "RESULTS.UNITS, RESULTS.DATEENTER as AUDITDATETIME, RESULTS.DATEENTER AS APPROVEDDATE, "
        "RESULTS.S,ORDERS.STATUS FROM ORDERS, RESULTS, SAMPLE_PROGRAMS, FOLDERS WHERE ORDERS.ORDNO = "
        "RESULTS.ORDNO And ORDERS.SP_CODE = SAMPLE_PROGRAMS.SP_CODE AND ORDERS.FOLDERNO=FOLDERS.FOLDERNO "
        "AND DATEENTER>= #SD# AND DATEENTER < #ED# AND RESULTS.S='Done' ORDER BY SAMPDATE,DATEENTER");
}

TEST(SourceSettings, CatalogueHasTwentyEntriesWithOneTabEach) {
    // Entries are separated by NUL characters, and each one is "NAME\tdescription" with exactly
    // one tab, as the loop below checks for all 20.
    const QStringList entries = SourceFieldCatalogue().split(QChar(0));
    ASSERT_EQ(entries.size(), 20);
    for (const QString& entry : entries)
        EXPECT_EQ(entry.count('\t'), 1) << entry.toStdString();
    EXPECT_EQ(entries.first(), "ANALYSIS_START\tDate/Time of Analysis Start");
    EXPECT_EQ(entries.last(), "UD2\tUser Defined #2");
}

TEST(SourceSettings, RegistrationsGiveTheDefaults) {
    ConfigStore config;
    // Both registrations write into the same store, and the rows below mix keys from each, so
    // neither call can be dropped.
    RegisterMatchingDefaults(config);
    RegisterSourceDefaults(config);
    struct Row {
        const char* key;
        const char* value;
    };
    // A row with an empty expected value needs the key to hold empty text, as entries 3 and 100 do
    // here.
    const Row rows[] = {
        {"K52907\\DB_CONN_DBMS_TYPE", "2"},
        {"K52907\\DB_CONN_OLE_DB_PROVIDER", "SQLNCLI"},
        {"K52907\\IMPORTDATAAPP", "VAR"},
        {"K52907\\TEMPLATE_COUNT", "3"},
        {"K52907\\TEMPLATE1_NAME", "Source on Oracle Server"},
        {"K52907\\TEMPLATE2\\NAME", "Source on Microsoft SQL Server"},
        {"K52907\\TEMPLATE2\\DB_CONN_NAME", "LIMS"},
        {"K52907\\TEMPLATE1\\DB_CONN_PASSWORD", "kljbvchx"},
        {"K52907\\TEMPLATE3\\DB_CONN_SOURCE", "C:\\Database.mdb"},
        {"K52907\\TEMPLATE3\\DB_CONN_USERNAME", ""},
        {"K52907\\TEMPLATE3\\DB_CONN_COMMAND_TIMEOUT", "30"},
        {"TARGET\\COMMENTWRITER\\ENABLED", "TRUE"},
        {"TARGET\\IGNORECASEDURINGMATCH\\ENABLED", "FALSE"},
        {"TARGET\\UNITCONVERT\\ENABLED", "TRUE"},
        {"TARGET\\UNITCONVERT\\UNIT12\\TOUNIT", "mcg/kg"},
        {"TARGET\\UNITCONVERT\\UNIT19\\FACTOR", "-1"},
        {"TARGET\\UNITCONVERT\\UNIT28\\FROMUNIT", "degreec."},
        {"TARGET\\UNITCONVERT\\UNIT28\\ENABLED", "TRUE"},
        {"TARGET\\UNITCONVERT\\UNIT29\\ENABLED", "FALSE"},
        {"TARGET\\UNITCONVERT\\UNIT29\\FACTOR", "1"},
        {"TARGET\\UNITCONVERT\\UNIT100\\TOUNIT", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(config.item(row.key), QString::fromUtf8(row.value)) << row.key;
    // Entry 7's target unit holds the micro sign, compared as decoded UTF-8.
    EXPECT_EQ(config.item("TARGET\\UNITCONVERT\\UNIT7\\TOUNIT"), QString::fromUtf8("\u00B5g/l"));
    // The conversion table ends at entry 100: UNIT100 is registered above with an empty TOUNIT,
    // and UNIT101 does not exist.
    EXPECT_FALSE(config.ItemExists("TARGET\\UNITCONVERT\\UNIT101\\ENABLED"));
    EXPECT_FALSE(config.ItemExists("K52907\\TEMPLATE2\\SAMPLETYPE"));
    // A reader writes comments until a read finds the switch off.
    Services services;
    // TARGET\COMMENTWRITER\ENABLED was registered as TRUE above, so a reader built straight after
    // registration reports the writer as on.
    EXPECT_TRUE(LabSourceReader(services, config).CommentWriterEnabled());
}
