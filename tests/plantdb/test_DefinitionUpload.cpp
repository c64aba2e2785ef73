// The definition upload against the substitute plant database, in both SQL
// dialects: one table of archives checked against the three tables it
// writes, the columns of a definition row, and failures injected at every
// step, after each of which FILES, g2_server_lu and g2_lu_f_lu must read as
// they did before.
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "plantdb/AuditUser.h"
#include "plantdb/DefinitionIdentity.h"
#include "platform/DbValue.h"
#include "support/plantdb/DefUploadFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Fixed time that SetUp installs as the clock, so the audit timestamp of each stored file row can
// be compared exactly in expectRegistered.
const QDateTime kNow(QDate(2024, 6, 3), QTime(9, 15, 0));
// These are the message texts the upload shows. Rows compare them as regular expressions after
// escaping, so their dots are matched literally.
const QString kIncorrectState = "Could not read XML File. G2_Server_LU file is in an incorrect state.";
// The text ends in a blank, and the anchored match requires that trailing blank in the prompt too.
const QString kUnreadableIdentity =
    "There was an error Reading the collector, locale, or version definition files. ";
const QString kChmNotStored = "CHM File was not uploaded to the database properly.";
const QString kBrowserNotStored = "Browser File was not uploaded to the database properly. Action Aborted";

// Dialect 1 is named Oracle and every other value SqlServer. Only 1 and 2 are instantiated, and
// the name prefixes each generated test name.
QString dialectName(int dbType) {
    return dbType == 1 ? "Oracle" : "SqlServer";
}

// Looks for the help file's bytes verbatim in the written archive and flips the lowest bit of its
// third byte. The bytes can only be found this way when the entry is stored uncompressed, as the
// BadChecksum row arranges.
void flipStoredHelpByte(const QString& path, const DefinitionArchive& archive) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // indexOf gives the first occurrence, or -1 if the help bytes are not present verbatim. In
    // that case the assertion ends the helper and records a failure.
    const qsizetype at = bytes.indexOf(archive.help);
    ASSERT_GE(at, 0);
    // at + 2 presumes the help content is at least three bytes long.
    bytes[at + 2] = char(bytes[at + 2] ^ 0x01);
    // Rewinds before writing, so the buffer, which has the same length, overwrites the file in
    // place.
    file.seek(0);
    file.write(bytes);
}

// Shrinks the file to the given share of its size, rounding down. With 0.6, a 1000-byte archive
// keeps its first 600 bytes and loses its end.
void truncateTo(const QString& path, double share) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.resize(qint64(file.size() * share));
}

// The rows one archive must leave behind when its upload succeeds.
void expectRegistered(PlantDb& plant, const DefinitionArchive& archive) {
    // The folder name is built the way DefinitionIdentity::dirName builds it. FILES holds it in
    // upper case, so the lookup uses dir.toUpper().
    const QString dir = archive.collector + '-' + archive.locale + '-' + archive.version;
    const QList<QVariantMap> files =
        plant.rows("select * from qorroot.files where dirname = " + PlantDb::literal(dir.toUpper()) +
                   " order by filename");
    // Exactly two file rows must exist per definition. Ordering by filename puts BROWSER.EXE
    // before HELP.CHM, which the fixed indexes below rely on.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0]["filename"].toString(), "BROWSER.EXE");
    EXPECT_EQ(files[0]["filedata"].toByteArray(), archive.browser);
    EXPECT_EQ(files[1]["filename"].toString(), "HELP.CHM");
    EXPECT_EQ(files[1]["filedata"].toByteArray(), archive.help);
    for (const QVariantMap& file : files) {
        // Every file row carries the audit user name and the frozen clock time.
        EXPECT_EQ(file["audituser"].toString(), AuditUserName());
        EXPECT_EQ(DbValue::dateOf(file["audittimestamp"]), kNow);
    }
    const QList<QVariantMap> definition =
        plant.rows("select * from qorroot.g2_server_lu where lu_id = " + PlantDb::literal(archive.collector) +
                   " and lu_locale_id = " + PlantDb::literal(archive.locale) +
                   " and lu_version = " + PlantDb::literal(archive.version));
    ASSERT_EQ(definition.size(), 1);
    // The definition row refers to the file rows by id: the help file's id goes in chm_file_id,
    // the plug-in's in browser_plugin_file_id.
    EXPECT_EQ(definition[0]["chm_file_id"], files[1]["id"]);
    EXPECT_EQ(definition[0]["browser_plugin_file_id"], files[0]["id"]);
    // quick_desc holds the value of the archive's first field. value(0) gives an empty pair for an
    // archive without fields, so empty text would be expected then.
    EXPECT_EQ(definition[0]["quick_desc"].toString(), archive.fields.value(0).second);
    // Feature rows are read in ctid order and matched to the archive's features by index. Each
    // feature's first three fields give keyvalue, curvalue and key_desc, and each row must also
    // carry the archive's version and locale.
    const QList<QVariantMap> features =
        plant.rows("select * from qorroot.g2_lu_f_lu where lu_id = " + PlantDb::literal(archive.collector) +
                   " order by ctid");
    ASSERT_EQ(features.size(), archive.features.size());
    for (qsizetype index = 0; index < features.size(); ++index) {
        EXPECT_EQ(features[index]["lu_version"].toString(), archive.version);
        EXPECT_EQ(features[index]["lu_locale_id"].toString(), archive.locale);
        EXPECT_EQ(features[index]["keyvalue"].toString(), archive.features[index].value(0).second);
        EXPECT_EQ(features[index]["curvalue"].toString(), archive.features[index].value(1).second);
        EXPECT_EQ(features[index]["key_desc"].toString(), archive.features[index].value(2).second);
    }
}

// Base fixture that freezes the clock at kNow before each test and resets the clock source
// afterwards, so times written during the upload are predictable.
class DefUploadTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setFixed(kNow); }
    void TearDown() override { Clock::setSource({}); }
};

// ---------------------------------------------------------------------------
// One table of archives against one set of assertions on the three tables.

struct ArchiveCase {
    // Used as the printed parameter and as part of the generated test name.
    const char* name;
    // change edits the default archive before it is written; damage edits the written file
    // afterwards. Either may be left empty.
    std::function<void(DefinitionArchive&)> change;
    std::function<void(const QString& path, const DefinitionArchive&)> damage;
    // registeredBefore stores the same identity as an existing definition first. cancelled empties
    // the path handed to upload, as a cancelled file dialog would. registers is the result upload
    // must return.
    bool registeredBefore = false;
    bool cancelled = false;
    bool registers = false;
    //! The one message box expected, as a pattern; HOME stands for the application home.
    QString message;
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const ArchiveCase& row, std::ostream* out) {
    *out << row.name;
}

// The parameter pairs a dialect number with one archive row, so every row runs against both
// dialects.
class ArchiveTableTest : public DefUploadTest,
                         public ::testing::WithParamInterface<std::tuple<int, ArchiveCase>> {};

// Every row takes the same path: build and damage the archive, snapshot, upload, then check the
// tables, the message box and the folders left on disk.
TEST_P(ArchiveTableTest, RegistersAGoodArchiveAndLeavesTheTablesAloneOtherwise) {
    LB_REQUIRE_PG();
    const auto& [dbType, row] = GetParam();
    DefUploadFixture fixture(dbType);
    // An unrelated definition is stored first, so a failed upload that deleted or changed other
    // rows would show up in the table snapshot.
    fixture.addEarlierDefinition("EARLIER", "1033", "2.0");
    DefinitionArchive archive;
    if (row.change)
        row.change(archive);
    if (row.registeredBefore)
        fixture.addEarlierDefinition(archive.collector, archive.locale, archive.version);
    QString path = fixture.writeArchive(archive);
    if (row.damage)
        row.damage(path, archive);
    if (row.cancelled)
        path.clear();
    // A text snapshot of the plant tables. Any upload that does not register must leave it exactly
    // as it was.
    const QString before = fixture.tables();
    // The home folder is listed before the upload, so the end of the test can tell a new entry
    // apart from the temp working folder.
    const QStringList homeBefore =
        QDir(fixture.env().home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const bool registered = fixture.upload(path);

    // The same body serves success and failure rows: registers selects which set of checks
    // applies.
    EXPECT_EQ(registered, row.registers);
    if (row.registers) {
        expectRegistered(fixture.plant(), archive);
        EXPECT_TRUE(fixture.boxes.prompts.isEmpty()) << fixture.boxes.prompts.join('\n').toStdString();
        // A success writes "Upload Successful" to the activity log and shows no message box at
        // all.
        EXPECT_TRUE(fixture.activity.lines.contains("Upload Successful"));
    } else {
        EXPECT_EQ(fixture.tables(), before);
        EXPECT_FALSE(fixture.activity.lines.contains("Upload Successful"));
        if (row.message.isEmpty()) {
            EXPECT_TRUE(fixture.boxes.prompts.isEmpty()) << fixture.boxes.prompts.join('\n').toStdString();
        } else {
            ASSERT_EQ(fixture.boxes.prompts.size(), 1) << fixture.boxes.prompts.join('\n').toStdString();
            // HOME in the row's pattern is replaced by the escaped home path, so a path containing
            // regex characters still matches literally.
            const QString pattern =
                QString(row.message).replace("HOME", QRegularExpression::escape(fixture.env().home()));
            // The pattern is anchored at both ends, so the whole prompt must match. The single
            // box's recorded button value must be 0.
            EXPECT_TRUE(QRegularExpression("^" + pattern + "$").match(fixture.boxes.prompts[0]).hasMatch())
                << fixture.boxes.prompts[0].toStdString();
            EXPECT_EQ(fixture.boxes.buttons[0], 0);
        }
    }
    // Whatever the archive says, nothing is written beside the working folder.
    QStringList homeAfter = QDir(fixture.env().home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // temp is the one entry the upload may add beside what home held before.
    homeAfter.removeAll("temp");
    EXPECT_EQ(homeAfter, homeBefore);
    // Neither home/escape nor an escape folder beside home may exist after any row, including the
    // rows whose identity contains ../escape.
    EXPECT_FALSE(QFileInfo::exists(fixture.env().home() + "/escape"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(fixture.env().home()).path() + "/escape"));
    // Below it, only the folders of a plain identity.
    QStringList allowed;
    // For a plain identity, the only folders allowed under temp are collector, collector/locale
    // and collector/locale/version. For any other identity, allowed stays empty and no folder at
    // all may appear.
    const DefinitionIdentity identity{archive.collector, archive.locale, archive.version};
    if (identity.usableAsFolders())
        allowed = QStringList{archive.collector, archive.collector + '/' + archive.locale,
                              archive.collector + '/' + archive.locale + '/' + archive.version};
    const QDir temp(fixture.env().home() + "/temp");
    // Walks every folder below temp recursively and reports each one missing from allowed by its
    // path relative to temp.
    for (QDirIterator folders(temp.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         folders.hasNext();) {
        const QString folder = temp.relativeFilePath(folders.next());
        EXPECT_TRUE(allowed.contains(folder)) << folder.toStdString();
    }
}

// The leading blank is part of the message. The patterns below put a numeric code, " - " and some
// text in front of it.
const QString kExtraction = " Could not extract files to ";

// The two dialects combined with the seventeen rows below give 34 tests.
INSTANTIATE_TEST_SUITE_P(
    Archives, ArchiveTableTest,
    ::testing::
        Combine(
            ::testing::Values(1, 2),
            ::testing::Values(
                ArchiveCase{"Good", {}, {}, false, false, true, {}},
                ArchiveCase{"EntriesInOtherLetterCase",
                            [](DefinitionArchive& a) {
                                // Entry names in other letter case must still be found and stored
                                // under the upper-case names expectRegistered looks for.
                                a.helpEntry = "HELP.CHM";
                                a.browserEntry = "BROWSER.exe";
                            },
                            {},
                            false,
                            false,
                            true,
                            {}},
                ArchiveCase{"QuoteInValues",
                            [](DefinitionArchive& a) {
                                // Quotes, backslashes and statement-like text go into values
                                // stored in all three tables. expectRegistered then requires each
                                // of them back character for character.
                                a.collector = "O'NEIL";
                                a.setField("QUICK_DESC", "it's a \\ test'); drop table qorroot.files; --");
                                a.features[0] = DefinitionArchive::feature("KEY'1", "C:\\lab's\\", "'");
                            },
                            {},
                            false,
                            false,
                            true,
                            {}},
                ArchiveCase{"AlreadyRegistered",
                            {},
                            {},
                            true,
                            false,
                            false,
                            "Definition already exists\\. Operation Aborted\\."},
                ArchiveCase{"TwentySevenChildren",
                            [](DefinitionArchive& a) { a.removeField("UD_CAPTION5"); },
                            {},
                            false,
                            false,
                            false,
                            QRegularExpression::escape(kIncorrectState)},
                ArchiveCase{"TwentyNineChildren",
                            [](DefinitionArchive& a) { a.setField("EXTRA", "x"); },
                            {},
                            false,
                            false,
                            false,
                            QRegularExpression::escape(kIncorrectState)},
                ArchiveCase{
                    "FourthChildInAFeature",
                    [](DefinitionArchive& a) {
                        // A feature with a fourth child fails the same state check as a definition
                        // with 27 or 29 children.
                        a.features[1].append(DefinitionArchive::Field("EXTRA", "x"));
                    },
                    {},
                    false,
                    false,
                    false,
                    QRegularExpression::escape(kIncorrectState)},
                ArchiveCase{"MissingLocaleEntry",
                            [](DefinitionArchive& a) { a.omitted << "locale"; },
                            {},
                            false,
                            false,
                            false,
                            "9 - .+" + kExtraction + "HOME/temp"},
                ArchiveCase{"MissingBrowserEntry",
                            [](DefinitionArchive& a) { a.omitted << "Browser.exe"; },
                            {},
                            false,
                            false,
                            false,
                            "9 - .+" + kExtraction + "HOME/temp/LBTEST/1033/1\\.0/"},
                ArchiveCase{"BadChecksum", [](DefinitionArchive& a) { a.compress = false; },
                            flipStoredHelpByte, false, false, false,
                            "7 - .+" + kExtraction + "HOME/temp/LBTEST/1033/1\\.0/"},
                ArchiveCase{"Truncated",
                            {},
                            [](const QString& p, const DefinitionArchive&) { truncateTo(p, 0.6); },
                            false,
                            false,
                            false,
                            "(17|19|21) - .+" + kExtraction + "HOME/temp"},
                ArchiveCase{
                    "NotAZip",
                    {},
                    [](const QString& p, const DefinitionArchive&) {
                        // Overwrites the archive with one line of plain text, so the file is not
                        // an archive at all.
                        QFile file(p);
                        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                        file.write("collector,locale,version\r\n");
                    },
                    false,
                    false,
                    false,
                    "19 - .+" + kExtraction + "HOME/temp"},
                ArchiveCase{"ParentFolderInCollector",
                            [](DefinitionArchive& a) { a.collector = "../escape"; },
                            {},
                            false,
                            false,
                            false,
                            QRegularExpression::escape(kUnreadableIdentity)},
                ArchiveCase{"SlashInVersion",
                            [](DefinitionArchive& a) { a.version = "1.0/../../escape"; },
                            {},
                            false,
                            false,
                            false,
                            QRegularExpression::escape(kUnreadableIdentity)},
                ArchiveCase{"NulInLocale",
                            [](DefinitionArchive& a) { a.locale = QString("10") + QChar(0) + "33"; },
                            {},
                            false,
                            false,
                            false,
                            QRegularExpression::escape(kUnreadableIdentity)},
                ArchiveCase{"EmptyCollector",
                            [](DefinitionArchive& a) { a.collector.clear(); },
                            {},
                            false,
                            false,
                            false,
                            QRegularExpression::escape(kUnreadableIdentity)},
                ArchiveCase{"DialogCancelled", {}, {}, false, true, false, {}})),
    [](const ::testing::TestParamInfo<std::tuple<int, ArchiveCase>>& info) {
        // Produces names such as Oracle_Good or SqlServer_NotAZip.
        return dialectName(std::get<0>(info.param)).toStdString() + "_" + std::get<1>(info.param).name;
    });

// ---------------------------------------------------------------------------
// The definition row, column by column.

struct ColumnCase {
    // The column name, looked up in the row's QVariantMap.
    const char* column;
    QVariant expected; // an invalid QVariant stands for NULL
};

// The parameter is the dialect number alone.
class DefinitionColumnsTest : public DefUploadTest, public ::testing::WithParamInterface<int> {};

TEST_P(DefinitionColumnsTest, EveryColumnHoldsWhatTheArchiveSays) {
    LB_REQUIRE_PG();
    DefUploadFixture fixture(GetParam());
    DefinitionArchive archive;
    archive.setField("BROWSER_IMPLEMENTED", "True"); // only exactly "true" is true
    archive.setField("UD_REQ3", "TRUE");
    archive.setField("UD_CAPTION2", ""); // empty captions are null
    archive.setField("BROWSER_CAPTION4", "");
    archive.setField("COLLECTOR_DATEADJUST_IMPLEMENTED", "True"); // compared in lower case
    archive.setField("COLLECTOR_DATEADJUST_CAPTION", "");         // empty stays empty text
    // Nothing below can be checked unless the archive registers, so the test stops here on
    // failure.
    ASSERT_TRUE(fixture.upload(fixture.writeArchive(archive)));

    const QList<QVariantMap> files = fixture.plant().rows("select id, filename from qorroot.files");
    QVariant helpId, pluginId;
    for (const QVariantMap& file : files)
        (file["filename"] == "HELP.CHM" ? helpId : pluginId) = file["id"];
    const QList<QVariantMap> rows = fixture.plant().rows("select * from qorroot.g2_server_lu");
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap& row = rows[0];
    // Booleans are stored as -1 for true and 0 for false. Expected values are compared as text, so
    // 0 and -1 match whatever numeric type the dialect gives the column.
    const QList<ColumnCase> columns = {
        {"lu_id", "LBTEST"},
        {"lu_version", "1.0"},
        {"lu_locale_id", "1033"},
        {"quick_desc", "Test interface"},
        {"collector_context", "LIMS"},
        {"collector_type", "DB"},
        {"collector_com", "LimsBridge.Collector"},
        {"browser_implemented", 0},
        {"chm_file_id", helpId},
        {"ud_req1", -1},
        {"ud_req2", 0},
        {"ud_req3", 0},
        {"ud_req4", 0},
        {"ud_req5", -1},
        {"ud_caption1", "User field 1"},
        {"ud_caption2", QVariant()},
        {"ud_caption3", "User field 3"},
        {"ud_caption4", "User field 4"},
        {"ud_caption5", "User field 5"},
        {"browser_plugin_file_id", pluginId},
        {"browser_chm_article_id", "1200"},
        {"browser_req1", 0},
        {"browser_req2", -1},
        {"browser_req3", 0},
        {"browser_req4", 0},
        {"browser_req5", 0},
        {"browser_caption1", "Browser field 1"},
        {"browser_caption2", "Browser field 2"},
        {"browser_caption3", "Browser field 3"},
        {"browser_caption4", QVariant()},
        {"browser_caption5", "Browser field 5"},
        {"collector_dateadjust_imp", -1},
        {"collector_dateadjust_caption", ""},
    };
    // The list names all 33 columns, and the row must have no others, so a column added or dropped
    // by the upload fails here.
    ASSERT_EQ(columns.size(), 33);
    EXPECT_EQ(row.size(), 33);
    for (const ColumnCase& column : columns) {
        SCOPED_TRACE(column.column);
        const QVariant value = row.value(column.column);
        // row.value gives an invalid QVariant for a missing key. This assertion makes a missing
        // column fail clearly instead of passing as NULL.
        ASSERT_TRUE(row.contains(column.column));
        // An invalid expected value means the column must be NULL. Any other expected value must
        // be non-null and equal as text, so an empty string and NULL are told apart, as
        // ud_caption2 and collector_dateadjust_caption show.
        if (!column.expected.isValid()) {
            EXPECT_TRUE(value.isNull()) << value.toString().toStdString();
        } else {
            EXPECT_FALSE(value.isNull());
            EXPECT_EQ(value.toString(), column.expected.toString());
        }
    }
    expectRegistered(fixture.plant(), archive);

    // The dialog was asked with its title, filter and folder; the pointer was
    // busy from the choice to the end.
    EXPECT_EQ(fixture.answer.asked, QStringList({"Please Locate your new Definition File.",
                                                 "G2_Server_LU Files ", "*.g2_Server_lu", App::Path()}));
    // busyCalls records each change of the busy pointer: switched on once the file is chosen, and
    // off at the end.
    EXPECT_EQ(fixture.answer.busyCalls, QList<bool>({true, false}));
}

// An archive that lacks an entry must not be read with the entry of the
// archive extracted before it.
TEST_P(DefinitionColumnsTest, AnEntryMissingFromTheNextArchiveIsNotTakenFromThePreviousOne) {
    // Both uploads use one fixture and thus the same temp folder, so whatever the first extraction
    // leaves there is visible to the second.
    LB_REQUIRE_PG();
    DefUploadFixture fixture(GetParam());
    DefinitionArchive first;
    first.collector = "FIRST";
    ASSERT_TRUE(fixture.upload(fixture.writeArchive(first, "first.g2_Server_lu")));
    const QString afterFirst = fixture.tables();

    DefinitionArchive second;
    second.collector = "SECOND";
    // The second archive lacks both its locale entry and its plug-in. Reading either from the
    // first archive's extracted files would let it get further than it should.
    second.omitted << "locale"
                   << "Browser.exe";
    EXPECT_FALSE(fixture.upload(fixture.writeArchive(second, "second.g2_Server_lu")));
    // The failed upload leaves the tables as the first one left them. It shows exactly one box,
    // ending in the extraction path under temp.
    EXPECT_EQ(fixture.tables(), afterFirst);
    ASSERT_EQ(fixture.boxes.prompts.size(), 1);
    EXPECT_TRUE(
        fixture.boxes.prompts[0].endsWith(" Could not extract files to " + fixture.env().home() + "/temp"))
        << fixture.boxes.prompts[0].toStdString();

    // With its locale back, the second archive lacks only its plug-in, which
    // the first one's folder must not lend it either.
    second.omitted = QStringList{"Browser.exe"};
    // With the first archive's locale and version, the second extracts into the same version
    // folder, where the first archive's plug-in was extracted.
    second.locale = first.locale;
    second.version = first.version;
    // Prompts accumulate across uploads, so they are cleared to count only those of the third
    // archive.
    fixture.boxes.prompts.clear();
    EXPECT_FALSE(fixture.upload(fixture.writeArchive(second, "third.g2_Server_lu")));
    EXPECT_EQ(fixture.tables(), afterFirst);
    ASSERT_EQ(fixture.boxes.prompts.size(), 1);
    // Only the code prefix 9 is checked, the same code the MissingBrowserEntry row expects.
    EXPECT_TRUE(fixture.boxes.prompts[0].startsWith("9 - ")) << fixture.boxes.prompts[0].toStdString();
}

// Runs both tests of DefinitionColumnsTest once per dialect.
INSTANTIATE_TEST_SUITE_P(Dialects, DefinitionColumnsTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return dialectName(info.param).toStdString();
                         });

// ---------------------------------------------------------------------------
// Failures injected after the first store: each must leave the three tables
// as they were.

enum class Fault { RejectInsert, TerminateSession, UnreadablePlugin };

// One injected fault: its kind, the insert it hits counted across all three tables, and the
// message expected in the single box.
struct FaultCase {
    const char* name;
    Fault fault;
    int insert; // the insert (1, 2: files; 3: definition; 4, 5: features) that fails
    // A full regular-expression pattern, anchored at both ends when matched.
    QString message;
};

// Lets gtest print a failing fault row by its name.
void PrintTo(const FaultCase& row, std::ostream* out) {
    *out << row.name;
}

// A trigger on the three tables counts the inserts of a session and, at the
// planned one, either raises an error or ends its own session as a lost
// connection would.
void installFaultTrigger(PlantDb& plant, int failAt, const QString& mode) {
    // The plan row's seen counter is updated inside the same transaction as the insert that fires
    // the trigger, so a rolled-back upload also rolls back the count. In terminate mode, the sleep
    // holds the statement until the session ends, so the RAISE after it is not reached first.
    const QStringList statements = {
        "CREATE TABLE qorroot.test_fault_plan (fail_at integer, mode text, seen integer DEFAULT 0)",
        QString("INSERT INTO qorroot.test_fault_plan (fail_at, mode) VALUES (%1, '%2')")
            .arg(failAt)
            .arg(mode),
        "CREATE FUNCTION qorroot.test_fault() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ "
        "DECLARE plan record; BEGIN "
        "UPDATE qorroot.test_fault_plan SET seen = seen + 1 RETURNING * INTO plan; "
        "IF plan.seen = plan.fail_at THEN "
        "  IF plan.mode = 'terminate' THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
        "    PERFORM pg_sleep(10); END IF; "
        "  RAISE EXCEPTION 'injected failure at insert %', plan.seen; "
        "END IF; RETURN NEW; END $$",
    };
    // The first failing statement stops the setup and reports the server's error.
    for (const QString& statement : statements)
        ASSERT_TRUE(plant.exec(statement)) << plant.lastError().toStdString();
    // The same trigger is placed on all three tables, before each inserted row, so one counter
    // numbers the upload's inserts in the order made: 1 and 2 in files, 3 in the definition table,
    // 4 and 5 in the features table.
    for (const char* table : {"files", "g2_server_lu", "g2_lu_f_lu"})
        ASSERT_TRUE(plant.exec(QString("CREATE TRIGGER test_fault BEFORE INSERT ON qorroot.%1 "
                                       "FOR EACH ROW EXECUTE FUNCTION qorroot.test_fault()")
                                   .arg(table)))
            << plant.lastError().toStdString();
}

// The parameter pairs a dialect number with one fault row.
class InjectedFaultTest : public DefUploadTest,
                          public ::testing::WithParamInterface<std::tuple<int, FaultCase>> {};

// An earlier definition is stored first, so the snapshot comparison would catch a rollback that
// went too far as well as one that was incomplete.
TEST_P(InjectedFaultTest, LeavesFilesAndDefinitionTablesAsTheyWere) {
    LB_REQUIRE_PG();
    const auto& [dbType, row] = GetParam();
    DefUploadFixture fixture(dbType);
    fixture.addEarlierDefinition("EARLIER", "1033", "2.0");
    DefinitionArchive archive;
    const QString path = fixture.writeArchive(archive);
    // The plug-in fault needs no trigger. Once the activity log reports the help file stored, the
    // extracted browser.exe is replaced by a folder of the same name, so reading it fails between
    // the first and the second store.
    if (row.fault == Fault::UnreadablePlugin) {
        // Once the help file is stored, the extracted plug-in turns into
        // something that exists but cannot be read.
        const QString plugin = fixture.versionFolder(archive) + "/browser.exe";
        // The path is captured by value because the local string ends with this block, while the
        // callback runs during the upload.
        fixture.activity.onLine = [plugin](const QString& line) {
            if (line.startsWith("Stored help.chm")) {
                QFile::remove(plugin);
                QDir().mkpath(plugin);
            }
        };
    } else {
        installFaultTrigger(fixture.plant(), row.insert,
                            row.fault == Fault::TerminateSession ? "terminate" : "raise");
    }
    // The snapshot is taken after the trigger is installed, so setup changes are not part of the
    // comparison.
    const QString before = fixture.tables();

    EXPECT_FALSE(fixture.upload(path));

    // Whichever insert failed, and however it failed, the tables must read exactly as before the
    // upload.
    EXPECT_EQ(fixture.tables(), before);
    EXPECT_FALSE(fixture.activity.lines.contains("Upload Successful"));
    ASSERT_EQ(fixture.boxes.prompts.size(), 1) << fixture.boxes.prompts.join('\n').toStdString();
    EXPECT_TRUE(QRegularExpression("^" + row.message + "$").match(fixture.boxes.prompts[0]).hasMatch())
        << fixture.boxes.prompts[0].toStdString();
    // The plan table exists only for trigger faults. A seen of 0 shows that the counting updates
    // were undone together with the failed transaction, after a raised error as well as a lost
    // session.
    if (row.fault != Fault::UnreadablePlugin) {
        EXPECT_EQ(fixture.plant().scalar("select seen from qorroot.test_fault_plan").toInt(), 0)
            << "the counter is part of the rolled-back transaction";
    }
}

// The leading code may be any integer, a negative one included, so one pattern serves both the
// raised error and the lost connection.
const QString kNotInserted = "-?\\d+ - .+ Could not insert recordes into g2_lu or g2_lu_f_lu\\.";

// Eleven fault rows over two dialects give 22 tests. Inserts 1 and 2 expect the message of the
// file being stored; inserts 3 to 5 share kNotInserted.
INSTANTIATE_TEST_SUITE_P(
    Faults, InjectedFaultTest,
    ::testing::Combine(
        ::testing::Values(1, 2),
        ::testing::Values(
            FaultCase{"RejectHelpFile", Fault::RejectInsert, 1, QRegularExpression::escape(kChmNotStored)},
            FaultCase{"RejectPlugin", Fault::RejectInsert, 2, QRegularExpression::escape(kBrowserNotStored)},
            FaultCase{"RejectDefinition", Fault::RejectInsert, 3, kNotInserted},
            FaultCase{"RejectFirstFeature", Fault::RejectInsert, 4, kNotInserted},
            FaultCase{"RejectSecondFeature", Fault::RejectInsert, 5, kNotInserted},
            FaultCase{"LoseConnectionAtHelpFile", Fault::TerminateSession, 1,
                      QRegularExpression::escape(kChmNotStored)},
            FaultCase{"LoseConnectionAtPlugin", Fault::TerminateSession, 2,
                      QRegularExpression::escape(kBrowserNotStored)},
            FaultCase{"LoseConnectionAtDefinition", Fault::TerminateSession, 3, kNotInserted},
            FaultCase{"LoseConnectionAtFirstFeature", Fault::TerminateSession, 4, kNotInserted},
            FaultCase{"LoseConnectionAtSecondFeature", Fault::TerminateSession, 5, kNotInserted},
            FaultCase{"UnreadablePlugin", Fault::UnreadablePlugin, 0,
                      QRegularExpression::escape(kBrowserNotStored)})),
    [](const ::testing::TestParamInfo<std::tuple<int, FaultCase>>& info) {
        // Produces names such as Oracle_RejectPlugin.
        return dialectName(std::get<0>(info.param)).toStdString() + "_" + std::get<1>(info.param).name;
    });

} // namespace
