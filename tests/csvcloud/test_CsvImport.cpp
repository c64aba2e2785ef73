// Import runs into a CSV file: with the plant database's variables (one line
// per matched variable, one file per run, every facility's lines kept) and
// with the CSV variable list (matching, rounding, the lines of the run, the
// record that stops it), in test and in service mode, with the laboratory
// results on PostgreSQL and in SQLite.
#include "csvcloud/CsvTestSupport.h"
#include "source/LimsFixture.h"

#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "csvcloud/CsvFacilityWriter.h"
#include "csvcloud/CsvImportRun.h"
#include "csvcloud/CsvImportWorkflows.h"
#include "csvcloud/CsvListImportRun.h"
#include "csvcloud/CsvVariableGatherer.h"
#include "import/RunContext.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/RunDates.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "source/SourceSettings.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// The collector number the plant's LIMS collector is registered under; SetUp asserts that
// addCollector hands back this same number, addVariable gives it to each variable, and
// runFromPlant reads only this collector's variables.
constexpr int kCollector = 5;

// Moments in March 2024. The runs' default window runs from at(1, 0, 0) to at(10, 0, 0), so
// results sampled on the 5th or 6th fall inside it.
QDateTime at(int day, int hour, int minute) {
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

// The header line each output file is expected to start with: five quoted names and a CRLF ending.
const QByteArray kHeader = "\"StartTime\",\"StopTime\",\"SampleLocation\",\"Analyte\",\"Value\"\r\n";

// Builds one expected output line, with the stamp used for both StartTime and StopTime. For
// example, line("2024/3/5 0:00", "Influent", "pH", "7.3") gives "2024/3/5 0:00","2024/3/5
// 0:00","Influent","pH","7.3" with each field quoted and CRLF at the end.
QByteArray line(const char* stamp, const char* location, const char* test, const char* value) {
    return "\"" + QByteArray(stamp) + "\",\"" + stamp + "\",\"" + location + "\",\"" + test + "\",\"" +
           value + "\"\r\n";
}

// Parameterised by the LIMS driver, so each TEST_P below runs once against PostgreSQL and once
// against SQLite, following the instantiation at the end of the file.
class CsvImport : public ::testing::TestWithParam<LimsDriver> {
protected:
    // Sets up two facilities and one time zone. The LIMS program P1 maps to location Influent and
    // P2 to Effluent, and the tests rely on this to choose the SampleLocation of a result.
    void SetUp() override {
        LB_REQUIRE_PG();
        m_env = std::make_unique<PlantDbEnvironment>(2);
        ASSERT_TRUE(m_env->addFacility("Fac1", "Plant One"));
        ASSERT_TRUE(m_env->addFacility("Fac2", "Plant Two"));
        ASSERT_TRUE(m_env->plant().addTimeZone(1, "Eastern Standard Time"));
        ASSERT_EQ(m_env->plant().addCollector("LIMS", kCollector, 1), kCollector);
        m_lims = std::make_unique<LimsFixture>(GetParam(), m_env->config(), m_env->logger());
        m_lims->addFolder(1, "Lab");
        m_lims->addProgram("P1", "Influent");
        m_lims->addProgram("P2", "Effluent");
        m_lims->useAsSource(DefaultSourceQuery(), 2);
        m_env->config().setItem("SOURCE\\RECOVERY\\SECONDS", "0");
        // The plant database's overwrite protection is switched on here so the first test can show
        // that a CSV run never logs it.
        m_env->config().setItem("OPTIONS\\DONT_OVERWRITE_OXMO", "YES");
        CsvSettings& settings = csv();
        // CsvOutPath is a bare prefix and not a folder: "<home>/out-" joined to "run.csv" gives
        // "<home>/out-run.csv". TheFileNameIsExpandedOncePerRun globs for this name.
        settings.CsvOutPath = m_env->home() + "/out-";
        settings.CsvOutFileName = "run.csv";
        // With overwrite off, successive runs append to one file under a single header, which
        // EachListRunUsesTheRowsOfItsOwnList depends on.
        settings.CsvOutOverwrite = false;
        settings.CsvInPath = m_env->home() + "/";
        settings.CsvInFileName = "list.csv";
        // Export stays off, so no run in this fixture tries an upload unless a test turns it back
        // on.
        settings.CsvExportEnabled = false;
        m_env->services().setWindowsAllowed(true);
        m_env->services().setActivitySink(&m_sink);
    }
    // The clock source is cleared first because some tests install their own. m_lims was built
    // from the environment's config and logger, so it is released before the environment.
    void TearDown() override {
        Clock::setSource({});
        m_lims.reset();
        m_env.reset();
    }

    //! The CSV settings of the process, as loaded at its start.
    CsvSettings& csv() const { return m_env->services().csv(); }

    // Registers a plant variable on kCollector. limsLoc and limsTest are what a source record has
    // to match, and decplaces sets the rounding. With 9999, 7.256 is written unrounded. A failed
    // insert is flagged, but its id is still returned.
    int addVariable(const QString& facility, const QString& name, const QString& test, int decplaces,
                    const QString& location = "Influent") {
        PlantVariable variable;
        variable.facility = facility;
        variable.name = name;
        variable.limsLoc = location;
        variable.limsTest = test;
        variable.collector = kCollector;
        variable.units = "mg/L";
        variable.decplaces = decplaces;
        const int id = m_env->plant().addVariable(variable);
        EXPECT_GT(id, 0) << m_env->plant().lastError().toStdString();
        return id;
    }

    // Each result gets an order of its own, "O-1", "O-2" and so on in the order of the calls,
    // which is why a rejection log names sample 'O-1'. The result is stamped one hour after
    // sampling. The program chooses the location.
    void addResult(const QString& analyte, const QVariant& final, const QDateTime& sampled,
                   const QString& program = "P1", const QString& lab = "North") {
        const QString order = "O-" + QString::number(++m_orders);
        m_lims->addOrder(order, sampled, program, 1);
        m_lims->addResult(order, analyte, final, "mg/L", sampled.addSecs(3600), "Done", lab, m_orders);
    }

    // The plant database's variables of the collector into the CSV file.
    bool runFromPlant(bool testMode = false) {
        ConnectionManager manager(m_env->logger());
        EXPECT_TRUE(ConfigureConnectionManager(manager, m_env->config()));
        DbConnection root;
        manager.ConfigCnn4QORROOT(root);
        root.Open();
        VariableGatherer gatherer(m_env->services(), m_env->config());
        EXPECT_TRUE(gatherer.ReadZuriVARU(kCollector, root));
        EXPECT_TRUE(gatherer.ReadAboutCollector(kCollector, root));
        root.Close();
        gatherer.LookupLastRun->setDefaultStart(at(1, 0, 0));
        gatherer.LookupLastRun->setDefaultEnd(at(10, 0, 0));
        RunContext run(m_env->services(), RunContext::Options{testMode, m_scheduled, {}});
        run.additionalInfo().LoadMap(run.settings(), m_env->logger());
        CsvImportRun engine(run);
        const bool completed = engine.StartImport(gatherer);
        m_outputPath = engine.OutputPath();
        return completed;
    }

    // The gatherer of a list, read from the configured file.
    std::unique_ptr<CsvVariableGatherer> readList(const QByteArray& list) {
        writeBytes(csv().CsvInPath + csv().CsvInFileName, list);
        auto gatherer = std::make_unique<CsvVariableGatherer>(m_env->services(), m_env->config(), csv());
        EXPECT_TRUE(gatherer->ReadZuriVARU());
        gatherer->LookupLastRun->setDefaultStart(at(1, 0, 0));
        gatherer->LookupLastRun->setDefaultEnd(at(10, 0, 0));
        return gatherer;
    }

    // The variables of a list into the CSV file.
    bool runList(CsvVariableGatherer& gatherer, bool testMode = false) {
        RunContext run(m_env->services(), RunContext::Options{testMode, m_scheduled, {}});
        run.additionalInfo().LoadMap(run.settings(), m_env->logger());
        CsvListImportRun engine(run, gatherer.Rows());
        const bool completed = engine.StartImport(gatherer);
        m_outputPath = engine.OutputPath();
        return completed;
    }
    bool runFromList(const QByteArray& list, bool testMode = false) {
        return runList(*readList(list), testMode);
    }

    // Always reads the fixed name "run.csv". Tests that template the name check m_outputPath
    // instead.
    QByteArray output() const { return fileBytes(csv().CsvOutPath + "run.csv"); }
    // QStringList::contains compares whole lines, so the text must equal a logged line exactly.
    bool logged(const QString& text) const { return m_env->logLines().contains(text); }

    //! Runs started by the scheduler store their last-run dates.
    bool m_scheduled = false;
    // Holds the environment as a pointer so it can be built after LB_REQUIRE_PG in SetUp and
    // destroyed after m_lims.
    std::unique_ptr<PlantDbEnvironment> m_env;
    std::unique_ptr<LimsFixture> m_lims;
    LineSink m_sink;
    // Counter behind the order names and the last argument given to addResult.
    int m_orders = 0;
    //! The path of the file the last run wrote.
    QString m_outputPath;
};

// One pH result matches three variables, and each variable's decimal places give its own line:
// 7.256 becomes 7.3 with 1, 7.26 with 2 and 7.256 with 9999. The "Unknown" analyte matches nothing
// and is only logged.
TEST_P(CsvImport, ARecordMatchingThreeVariablesWritesThreeLinesAndNothingIntoThePlantDatabase) {
    addVariable("FAC1", "pH one", "pH", 1);
    addVariable("FAC1", "pH two", "pH", 2);
    addVariable("FAC1", "pH raw", "pH", 9999);
    addResult("pH", "7.256", at(5, 9, 30));
    addResult("Unknown", "1", at(5, 9, 0));

    ASSERT_TRUE(runFromPlant());

    // The stamp written is the sample's day at 0:00, not its 9:30 sampling time.
    const QByteArray day = "2024/3/5 0:00";
    EXPECT_EQ(output(), kHeader + line(day, "Influent", "pH", "7.3") + line(day, "Influent", "pH", "7.26") +
                            line(day, "Influent", "pH", "7.256"));
    // The CSV run writes nothing into the facility's data table.
    EXPECT_EQ(m_env->plant().scalar("SELECT count(*) FROM fac1.datatbl").toInt(), 0);
    // Overwrite protection belongs to the plant database only.
    EXPECT_FALSE(logged("Configuration set to 'Not' overwrite OXMO data"));
    EXPECT_TRUE(logged("Variable or logbook not found for source record #1"));
}

TEST_P(CsvImport, TestModeWritesTheSameLines) {
    addVariable("FAC1", "pH", "pH", 2);
    addResult("pH", "7.256", at(5, 9, 30));
    ASSERT_TRUE(runFromPlant(true));
    EXPECT_EQ(output(), kHeader + line("2024/3/5 0:00", "Influent", "pH", "7.26"));
}

// With overwrite on, the FAC1 and FAC2 writers share one file, and only the first truncates it.
// The file ends with one header and both lines. At 1 decimal place, 7.04 and 6.97 both round to
// 7.0, which is written as "7".
TEST_P(CsvImport, WithOverwriteOnTheRunsFirstWriterAloneEmptiesTheFile) {
    csv().CsvOutOverwrite = true;
    writeBytes(csv().CsvOutPath + "run.csv", "old contents\r\n");
    addVariable("FAC1", "pH in", "pH", 1);
    addVariable("FAC2", "pH out", "pH", 1, "Effluent");
    addResult("pH", "7.04", at(5, 9, 0));
    addResult("pH", "6.97", at(6, 9, 0), "P2");

    ASSERT_TRUE(runFromPlant());

    const QByteArray bytes = output();
    EXPECT_EQ(bytes.count("StartTime"), 1);
    EXPECT_FALSE(bytes.contains("old contents"));
    EXPECT_TRUE(bytes.contains(line("2024/3/5 0:00", "Influent", "pH", "7")));
    EXPECT_TRUE(bytes.contains(line("2024/3/6 0:00", "Effluent", "pH", "7")));
}

TEST_P(CsvImport, TheFileNameIsExpandedOncePerRun) {
    // Every look at the clock is a minute later, so each facility would get
    // a name of its own if the name were expanded per facility.
    auto minute = std::make_shared<int>(0);
    // Each call to the clock returns 8:00 plus one more minute: 8:00, 8:01, and so on. A file name
    // built twice would therefore differ. The shared counter lives as long as the lambda does.
    Clock::setSource([minute] { return at(10, 8, 0).addSecs(60 * (*minute)++); });
    csv().CsvOutFileName = "run-{hh}{nn}.csv";
    addVariable("FAC1", "pH in", "pH", 1);
    addVariable("FAC2", "pH out", "pH", 1, "Effluent");
    addResult("pH", "7.04", at(5, 9, 0));
    addResult("pH", "6.97", at(6, 9, 0), "P2");

    ASSERT_TRUE(runFromPlant());

    const QStringList files = QDir(m_env->home()).entryList({"out-run-*.csv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_EQ(m_outputPath, m_env->home() + "/" + files.first());
    // Three CRLFs: the header plus one line from each facility, all in the single file.
    EXPECT_EQ(fileBytes(m_outputPath).count("\r\n"), 3);
}

// A result whose symbol applies but whose number cannot be read is rejected
// with its line and count, a blank result is passed over, and the run goes on.
TEST_P(CsvImport, ASymbolWhoseNumberCannotBeReadIsRejectedAndTheRunGoesOn) {
    // The symbol's number and the rule's arguments are passed as they stand. Only "ND 5x" meets
    // the rule and fails with error 13. The blank result is not counted as rejected, and 7.04 at 1
    // place is still written as "7".
    ASSERT_GT(m_env->plant().addSymbol("ND", 0), 0);
    const int cyanide = addVariable("FAC1", "Cyanide", "CN", 2);
    ASSERT_TRUE(m_env->plant().setSymbolRule("FAC1", cyanide, 1, 4, 0.1));
    addVariable("FAC1", "Blank", "Blank", 2);
    addVariable("FAC1", "pH", "pH", 1);
    addResult("CN", "ND 5x", at(5, 3, 0));
    addResult("Blank", " ", at(5, 3, 30));
    addResult("pH", "7.04", at(5, 4, 0));

    ASSERT_TRUE(runFromPlant());

    EXPECT_EQ(output(), kHeader + line("2024/3/5 0:00", "Influent", "pH", "7"));
    EXPECT_TRUE(
        logged("Result rejected: sample 'O-1' of 03/05/2024 03:00:00, location 'Influent', test 'CN', "
               "variable FAC1:" +
               QString::number(cyanide) +
               " (Cyanide) : 13 - Type mismatch (no number can be read after the symbol of 'ND 5x')"))
        << m_env->logLines().join('\n').toStdString();
    EXPECT_TRUE(logged(" # of REJECTED Results             : \t1"));
}

// " INFLUENT ;ph" matches Influent/pH regardless of case and surrounding blanks. Its 2 places beat
// the later 0-place duplicate, so 12.346 becomes 12.35. Rows may be split by commas as well as
// semicolons. TSS at 9999 places writes 7.50 as "7.5". Sky is written as its text, and "Other" has
// no row.
TEST_P(CsvImport, TheListMatchesWithoutCaseAndBlanksAndItsFirstRowWins) {
    addResult("pH", "12.346", at(5, 9, 30));
    addResult("TSS", "7.50", at(5, 10, 0), "P2");
    addResult("Sky", "clear", at(5, 11, 0));
    addResult("Other", "1", at(5, 12, 0));

    ASSERT_TRUE(runFromList("Loc;Test;UD1;Dec;Type\r\n"
                            " INFLUENT ;ph;;2;P\r\n"
                            "Influent;pH;;0;P\r\n"
                            "effluent,tss,,9999,H\r\n"
                            "Influent;Sky;;0;T\r\n"));

    // The record's own texts go into the file; a numeric value in the
    // general number form, a text as it is.
    EXPECT_EQ(output(), kHeader + line("2024/3/5 0:00", "Influent", "pH", "12.35") +
                            line("2024/3/5 10:00", "Effluent", "TSS", "7.5") +
                            line("2024/3/5 0:00", "Influent", "Sky", "clear"));
    // The number after CSVLIMS: is the list row, counting the first row after the header as 1. The
    // pH row is 1 and the TSS row is 3.
    EXPECT_TRUE(logged("Wrote Data 03/05/2024 00:00  CSVLIMS:1\tInfluent~pH\t12.35 mg/L"));
    EXPECT_TRUE(logged("Wrote Data 03/05/2024 10:00  CSVLIMS:3\tEffluent~TSS\t7.50 mg/L"));
    EXPECT_TRUE(logged("Found 4 variables matching source record ."));
    EXPECT_TRUE(logged("Variable or logbook not found for source record #4"));
}

// A run matches against the rows of its own list, whatever list was read
// after it.
TEST_P(CsvImport, EachListRunUsesTheRowsOfItsOwnList) {
    // Both lists are read before either run. The second readList replaces list.csv, yet the first
    // run still rounds to 1 place (7.3) and the second to 3 (7.256).
    addResult("pH", "7.256", at(5, 9, 0));
    const std::unique_ptr<CsvVariableGatherer> one = readList("h\r\nInfluent;pH;;1;P\r\n");
    const std::unique_ptr<CsvVariableGatherer> three = readList("h\r\nInfluent;pH;;3;P\r\n");

    ASSERT_TRUE(runList(*one));
    ASSERT_TRUE(runList(*three));

    EXPECT_EQ(output(), kHeader + line("2024/3/5 0:00", "Influent", "pH", "7.3") +
                            line("2024/3/5 0:00", "Influent", "pH", "7.256"));
}

TEST_P(CsvImport, TheUserDefinedValueTakesPartInTheMatch) {
    // The query is changed to select RESULTS.RN2 as LIMSUD1. The row's UD1 "south" then picks out
    // only the result added with lab "South", regardless of case, and the "North" result on the
    // 5th is left out.
    QString query = DefaultSourceQuery();
    query.replace("Select ", "Select RESULTS.RN2 as LIMSUD1, ");
    m_lims->useAsSource(query, 2);
    addResult("pH", "7", at(5, 9, 0), "P1", "North");
    addResult("pH", "8", at(6, 9, 0), "P1", "South");

    ASSERT_TRUE(runFromList("h\r\nInfluent;pH;south;1;P\r\n"));

    EXPECT_EQ(output(), kHeader + line("2024/3/6 0:00", "Influent", "pH", "8"));
}

// One way to stop a list run: a trace name, the list contents, and the exact line the run must
// log.
struct StopCase {
    const char* name;
    const char* list;
    const char* line;
};

// A separate fixture so these cases can be instantiated for SQLite alone.
class CsvImportStops : public CsvImport {};

// Both cases fail at the first record, the "<5" on the 5th, so the "7" on the 6th never reaches
// the file. The header is still written. The output file is removed before each case, so output()
// shows only that case's run.
TEST_P(CsvImportStops, ANonNumericResultOrUnusableDecimalPlacesEndTheRun) {
    const StopCase cases[] = {
        {"non-numeric", "h\r\nInfluent;pH;;2;P\r\n",
         "The result '<5' of Influent~pH is not a number; the import stops here."},
        {"decimal places", "h\r\nInfluent;pH;;two;P\r\n",
         "Line 1 of the CSV variable list cannot be used: its decimal places 'two' are not a whole number."},
    };
    addResult("pH", "<5", at(5, 9, 0));
    addResult("pH", "7", at(6, 9, 0));
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(csv().CsvOutPath + "run.csv");
        EXPECT_FALSE(runFromList(c.list));
        EXPECT_TRUE(logged(QString::fromUtf8(c.line)));
        // The run stopped at the first record: the second is not in the file.
        EXPECT_EQ(output(), kHeader);
    }
}

// A scheduled run stores the window's end, at(10, 0, 0), as the last run of the list, under
// filename 'CSVLIMS' and interface 0.
TEST_P(CsvImport, AServiceRunStoresTheListsLastRunDate) {
    addResult("pH", "7", at(5, 9, 0));
    m_scheduled = true;
    ASSERT_TRUE(runFromList("h\r\nInfluent;pH;;1;P\r\n"));
    EXPECT_EQ(
        m_env->plant()
            .scalar(
                "SELECT lastrun FROM qorroot.g2_server_run WHERE interface_id = 0 AND filename = 'CSVLIMS'")
            .toDateTime(),
        at(10, 0, 0));
}

// Goes through ImportAllFromCsv with test mode and scheduling both on and an export URL set. The
// default last run (March 1) and the fixed clock (March 10) frame the window. The run still writes
// its file but skips the upload and says why, and result.upload stays false.
TEST_P(CsvImport, ATestModeRunUploadsNothing) {
    csv().CsvExportEnabled = true;
    csv().CsvExpUrl = "https://nowhere.invalid";
    addResult("pH", "7", at(5, 9, 0));
    writeBytes(csv().CsvInPath + csv().CsvInFileName, "h\r\nInfluent;pH;;1;P\r\n");
    m_env->config().setItem("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "03-01-2024 00:00:00");
    Clock::setFixed(at(10, 0, 0));
    m_env->services().setWindowsAllowed(false);

    RunContext run(m_env->services(), RunContext::Options{true, true, {}});
    const CsvRunResult result = ImportAllFromCsv(run);

    const QStringList lines = m_env->logLines();
    const qsizetype started = lines.indexOf("Import started. Output to CSV.");
    ASSERT_GE(started, 0) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Import was successful."));
    EXPECT_TRUE(lines.contains("File upload skipped: this was a test-mode import."));
    EXPECT_FALSE(lines.contains("File upload failed."));
    EXPECT_FALSE(lines.contains("File upload succeeded."));
    EXPECT_EQ(output(), kHeader + line("2024/3/5 0:00", "Influent", "pH", "7"));
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.filePath, csv().CsvOutPath + "run.csv");
    EXPECT_FALSE(result.upload);
}

// Names each instance after its driver so the two runs of a test can be told apart in the output.
INSTANTIATE_TEST_SUITE_P(Sources, CsvImport, ::testing::Values(LimsDriver::PostgreSql, LimsDriver::Sqlite),
                         [](const auto& info) { return std::string(limsDriverName(info.param)); });
INSTANTIATE_TEST_SUITE_P(Sources, CsvImportStops, ::testing::Values(LimsDriver::Sqlite),
                         [](const auto& info) { return std::string(limsDriverName(info.param)); });

} // namespace
