// The source configuration dialog, the source read test and the unit table
// offscreen, against real SQLite and PostgreSQL laboratory databases: the
// query test's grid and verdict, the connection test, what an apply stores,
// and stepping through the records of a read.
#include "UiTestSupport.h"
#include "core/ConfigPasswordPrompt.h"
#include "core/ConfigStore.h"
#include "core/MessageBoxHandler.h"
#include "core/TextLogger.h"
#include "source/LimsFixture.h"
#include "support/plantdb/TestProcess.h"
#include "ui/DateRangeDialog.h"
#include "ui/MainWindow.h"
#include "ui/SourceConfigDialog.h"
#include "ui/SourceReadTestDialog.h"
#include "ui/UnitConversionDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Builds a local date and time with seconds left at zero.
QDateTime at(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// A one-day range, 5 March inclusive to 6 March exclusive. The pH (14:00) and TSS (15:00) results
// on 5 March fall inside it, and BOD on 7 March does not. That is why a query using the date
// placeholders yields two rows or two records.
const QDateTime kStart = at(2024, 3, 5, 0, 0);
const QDateTime kEnd = at(2024, 3, 6, 0, 0);

// A recursive CTE that both SQLite and PostgreSQL accept, giving one column named final with the
// values 1 to count. For example, numbered(3) yields the rows 1, 2 and 3.
QString numbered(int count) {
    return QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "SELECT i AS final FROM n")
        .arg(count);
}

// A missing button fails the ASSERT, which only leaves this helper; the calling test goes on
// without the click.
void click(QWidget& dialog, const char* name) {
    auto* button = dialog.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

//! The services of a test, with a laboratory database the source keys point at.
class LimsProcess {
public:
    // EXPECT is used because ASSERT needs a void function, which a constructor is not. The fixture
    // is given the process's config and logger, so the source keys it writes are the ones the
    // dialogs read.
    explicit LimsProcess(LimsDriver driver) {
        EXPECT_TRUE(m_home.isValid());
        m_process = std::make_unique<TestProcess>(m_home.path());
        m_process->services().setWindowsAllowed(true);
        m_lims = std::make_unique<LimsFixture>(driver, m_process->config(), m_process->logger());
    }
    Services& services() { return m_process->services(); }
    LimsFixture& lims() { return *m_lims; }

private:
    // Destruction runs in reverse order: the fixture, then the process, then the temporary home.
    QTemporaryDir m_home;
    std::unique_ptr<TestProcess> m_process;
    std::unique_ptr<LimsFixture> m_lims;
};

// Every test in the suite runs once per driver. PostgreSQL runs first pass through LB_REQUIRE_PG
// before any data is set up.
class SourceDialogs : public ::testing::TestWithParam<LimsDriver> {
protected:
    void SetUp() override {
        if (GetParam() == LimsDriver::PostgreSql)
            LB_REQUIRE_PG();
        m_test = std::make_unique<LimsProcess>(GetParam());
        m_lims = &m_test->lims();
        LimsFixture& lims = *m_lims;
        // One order with three results: two inside the kStart to kEnd day and one outside it. The
        // trivial source query here is replaced by the tests that need another one.
        lims.addFolder(1, "Wastewater");
        lims.addProgram("P1", "Influent");
        lims.addOrder("O-1", at(2024, 3, 5, 13, 30), "P1", 1, "S-1", "amy");
        lims.addResult("O-1", "pH", "7.2", "SU", at(2024, 3, 5, 14, 0), "Done", "North", 11);
        lims.addResult("O-1", "TSS", "12", "mg/L", at(2024, 3, 5, 15, 0), "Done", "North", 12);
        lims.addResult("O-1", "BOD", "3", "mg/L", at(2024, 3, 7, 9, 0), "Done", "North", 13);
        lims.useAsSource("SELECT 1 AS final");
    }
    Services& services() { return m_test->services(); }

    std::unique_ptr<LimsProcess> m_test;
    LimsFixture* m_lims = nullptr;
};

} // namespace

TEST_P(SourceDialogs, QueryTestShowsTheGridAndTheVerdict) {
    struct Row {
        const char* name;
        QString query;
        QString verdict; // what txtTestResults holds afterwards
        int rows;
        QStringList boxes;
    };
    // The verdict field is filled before each click, so the row that returns no rows can show that
    // this text is left untouched.
    const QString earlier = "earlier verdict";
    // Required names match in any case: FINAL, SAMPDATE, ANALYTE, SAMPLOC and UNITS. Missing ones
    // are listed in that order, each followed by ", ", which is why the verdict has a double blank
    // before "are". The grid is capped at 500 rows, and the message appears only when there are
    // more.
    const Row rows[] = {
        {"required names in any case pass",
         "SELECT final AS Final, dateenter AS sampdate, analyte AS ANALYTE, units AS UnItS, s AS samploc "
         "FROM results",
         "Passed - All required fields present",
         3,
         {}},
        {"two names missing: a comma and a blank each",
         "SELECT dateenter AS sampdate, analyte, s AS samploc FROM results",
         "Failed Required Fields FINAL, UNITS,  are not in result set",
         3,
         {}},
        {"a query over two lines is tested as it is saved",
         "SELECT final, analyte\nFROM results",
         "Failed Required Fields SAMPDATE, SAMPLOC, UNITS,  are not in result set",
         3,
         {}},
        {"the range of the date dialog replaces the placeholders",
         "SELECT final FROM results\r\nWHERE dateenter >= #SD# AND dateenter < #ED#",
         "Failed Required Fields SAMPDATE, ANALYTE, SAMPLOC, UNITS,  are not in result set",
         2,
         {}},
        {"no rows: the header only, the verdict unchanged",
         "SELECT final FROM results WHERE 1 = 0",
         earlier,
         0,
         {}},
        {"500 rows, no message",
         numbered(500),
         "Failed Required Fields SAMPDATE, ANALYTE, SAMPLOC, UNITS,  are not in result set",
         500,
         {}},
        {"501 rows: the message and 500 rows",
         numbered(501),
         "Failed Required Fields SAMPDATE, ANALYTE, SAMPLOC, UNITS,  are not in result set",
         500,
         {"More than 500 rows returned, only the first 500 displayed"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingPresenter presenter(services());
        SourceConfigDialog dialog(services());
        dialog.loadControls();
        dialog.findChild<QPlainTextEdit*>("txtSourceQuery")->setPlainText(row.query);
        auto* verdict = dialog.findChild<QLineEdit*>("txtTestResults");
        verdict->setText(earlier);
        // Cancelled or not, the dialog's range is taken.
        WhenModal([](QWidget* modal) {
            auto* picker = qobject_cast<DateRangeDialog*>(modal);
            ASSERT_NE(picker, nullptr);
            picker->setStartValue(kStart);
            picker->setEndValue(kEnd);
            picker->reject();
        });
        click(dialog, "btnTestQuery");
        auto* grid = dialog.findChild<QTableWidget*>("grdTestResults");
        EXPECT_EQ(presenter.prompts(), row.boxes);
        EXPECT_EQ(verdict->text(), row.verdict);
        EXPECT_EQ(grid->rowCount(), row.rows);
        ASSERT_GE(grid->columnCount(), 1);
        // The aliases differ in case ("Final", "final"), so the header is upper-cased before
        // comparing. Only the query starting "SELECT dateenter" puts SAMPDATE first.
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text().toUpper(),
                  row.query.startsWith("SELECT dateenter") ? QString("SAMPDATE") : QString("FINAL"));
        // The grid stays shown even when the query returned no rows.
        EXPECT_FALSE(grid->isHidden());
    }
}

TEST_P(SourceDialogs, QueryErrorIsShownAndTold) {
    RecordingPresenter presenter(services());
    SourceConfigDialog dialog(services());
    dialog.loadControls();
    dialog.findChild<QPlainTextEdit*>("txtSourceQuery")->setPlainText("SELECT nothing FROM nowhere");
    // The date dialog is rejected so the query runs with whatever range it held.
    WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    click(dialog, "btnTestQuery");
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].prompt.startsWith("Error: ")) << presenter.boxes[0].prompt.toStdString();
    // "Error: " is 7 characters, so mid(7) leaves the bare message. The verdict must read "Error
    // in query: " followed by that same text.
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtTestResults")->text(),
              "Error in query: " + presenter.boxes[0].prompt.mid(7));
}

TEST_P(SourceDialogs, ConnectionTestEndsWithItsOutcomeInTheStatusBar) {
    // A high verbosity makes the failure lines reach the log that logLines() reads.
    m_lims->logger().setVerbosity(9);
    RecordingPresenter presenter(services());
    SourceConfigDialog dialog(services());
    dialog.loadControls();
    auto* status = dialog.findChild<QStatusBar*>("StatusBar1");
    click(dialog, "btnTestConnection");
    EXPECT_EQ(status->currentMessage(), "Connected!");

    // An unknown provider forces the connection to fail. The failure is reported in the status bar
    // and in the log, never in a box.
    dialog.findChild<QLineEdit*>("provider")->setText("NoSuchProvider");
    click(dialog, "btnTestConnection");
    EXPECT_TRUE(status->currentMessage().startsWith("Connection failed with error : "))
        << status->currentMessage().toStdString();
    const QStringList lines = m_lims->logLines();
    EXPECT_TRUE(lines.contains(status->currentMessage())) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Unable to connect to LIMS source from Custom Configuration "));
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_P(SourceDialogs, ReadTestStepsThroughTheRecords) {
    // Only the pH and TSS results fall inside the range, so the read yields two records. The query
    // selects no raw-result column.
    m_lims->useAsSource("SELECT orders.sampdate, results.final, 'North' AS samploc, results.analyte, "
                        "results.units FROM orders, results WHERE orders.ordno = results.ordno AND "
                        "dateenter >= #SD# AND dateenter < #ED# ORDER BY results.analyte DESC");
    RecordingPresenter presenter(services());
    SourceReadTestDialog dialog(services());
    dialog.loadControls();
    dialog.findChild<QDateTimeEdit*>("dateS")->setDateTime(kStart);
    dialog.findChild<QDateTimeEdit*>("dateE")->setDateTime(kEnd);
    auto* position = dialog.findChild<QGroupBox*>("fraPosition");
    auto* test = dialog.findChild<QLineEdit*>("LimsTest");
    auto* raw = dialog.findChild<QLineEdit*>("LimsResultRAW");
    click(dialog, "Command1");
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_EQ(position->title(), "Showing Record 1 out of 2");
    EXPECT_EQ(test->text(), "pH");
    EXPECT_TRUE(test->isEnabled());
    // With no raw-result column in the query, the raw field reads "NULL" and is disabled.
    EXPECT_EQ(raw->text(), "NULL");
    EXPECT_FALSE(raw->isEnabled());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("LimsResult")->text(), "7.2");

    click(dialog, "Command2");
    EXPECT_EQ(position->title(), "Showing Record 2 out of 2");
    EXPECT_EQ(test->text(), "TSS");
    // Past the end: a beep, and the last record stays on screen.
    click(dialog, "Command2");
    // The record number stays at 2, matching the caption.
    EXPECT_EQ(dialog.recordNumber(), 2);
    EXPECT_EQ(position->title(), "Showing Record 2 out of 2");
    EXPECT_EQ(test->text(), "TSS");
}

TEST_P(SourceDialogs, ReadTestFailureHidesThePosition) {
    // The query fails when run: one box is expected, and the position frame is hidden.
    m_lims->useAsSource("SELECT nothing FROM nowhere WHERE x >= #SD#");
    RecordingPresenter presenter(services());
    SourceReadTestDialog dialog(services());
    dialog.loadControls();
    click(dialog, "Command1");
    EXPECT_EQ(presenter.prompts(), QStringList{"Execution error occured"});
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("fraPosition")->isHidden());
}

// limsDriverName gives each instantiation a readable suffix in the test names.
INSTANTIATE_TEST_SUITE_P(Drivers, SourceDialogs,
                         ::testing::Values(LimsDriver::Sqlite, LimsDriver::PostgreSql),
                         [](const auto& info) { return limsDriverName(info.param); });

class SourceSettings : public ::testing::Test {
protected:
    // The settings tests need no second database, so they use SQLite only. config() is the store
    // the fixture writes its source keys into.
    void SetUp() override { m_test = std::make_unique<LimsProcess>(LimsDriver::Sqlite); }
    Services& services() { return m_test->services(); }
    ConfigStore& config() { return m_test->lims().config(); }

    std::unique_ptr<LimsProcess> m_test;
};

TEST_F(SourceSettings, LoadRulesCompareExactly) {
    struct Row {
        const char* name;
        const char* key;
        QString stored;
        const char* checkedOption;
    };
    // Loading compares exactly: only "TRUE" selects the enabled option and only "RESULTSTATUS"
    // selects the source option; any other spelling selects the opposite. For example, "yes" loads
    // as CommentsDisabled, and an apply then stores "FALSE".
    const Row rows[] = {
        {"ignore case TRUE", "TARGET\\IGNORECASEDURINGMATCH\\ENABLED", "TRUE", "IgnoreCaseEnabled"},
        {"ignore case true", "TARGET\\IGNORECASEDURINGMATCH\\ENABLED", "true", "IgnoreCaseDisabled"},
        {"comments TRUE", "TARGET\\COMMENTWRITER\\ENABLED", "TRUE", "CommentsEnabled"},
        {"comments yes", "TARGET\\COMMENTWRITER\\ENABLED", "yes", "CommentsDisabled"},
        {"approval RESULTSTATUS", "K52907\\IMPORTDATAAPP", "RESULTSTATUS", "optDataApp_Source"},
        {"approval resultstatus", "K52907\\IMPORTDATAAPP", "resultstatus", "optDataApp_Var"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        config().setItem(row.key, row.stored);
        SourceConfigDialog dialog(services());
        dialog.loadControls();
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(row.checkedOption)->isChecked());
        // An apply without edits writes the canonical form of what was loaded.
        ASSERT_TRUE(dialog.ApplySettings());
        // Whether the checked option means on is taken from its name suffix, "Enabled" or
        // "Source".
        const bool on =
            QString(row.checkedOption).endsWith("Enabled") || QString(row.checkedOption).endsWith("Source");
        const QString expected = QString(row.key) == "K52907\\IMPORTDATAAPP" ? (on ? "RESULTSTATUS" : "VAR")
                                                                             : (on ? "TRUE" : "FALSE");
        EXPECT_EQ(config().item(row.key), expected);
    }
}

TEST_F(SourceSettings, ApplyStoresTheControls) {
    config().setItem("K52907\\DB_CONN_OLE_DB_PROVIDER", "MyProvider");
    config().setItem("K52907\\DB_CONN_DBMS_TYPE", "1");
    SourceConfigDialog dialog(services());
    dialog.loadControls();
    auto* provider = dialog.findChild<QLineEdit*>("provider");
    // At load, the stored provider takes precedence over the one implied by the stored DBMS type.
    EXPECT_EQ(provider->text(), "MyProvider") << "the stored provider wins over the type's";
    auto* dbType = dialog.findChild<QComboBox*>("dbType");
    dbType->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // test emits it to run the dialog's handler. Index 1 is stored as type "2", one more than the
    // index.
    emit dbType->activated(1);
    EXPECT_EQ(provider->text(), "SQLNCLI");
    dialog.findChild<QLineEdit*>("tableOwner")->setText("  LAB  ");
    dialog.findChild<QPlainTextEdit*>("txtSourceQuery")
        ->setPlainText("  SELECT final\nFROM results\r\nWHERE 1 = 1 ");
    // On apply, the table owner is trimmed, and the query has its \n and \r\n breaks turned into
    // single spaces and its outer blanks removed before storing.
    ASSERT_TRUE(dialog.ApplySettings());
    EXPECT_EQ(config().item("K52907\\DB_CONN_OLE_DB_PROVIDER"), "SQLNCLI");
    EXPECT_EQ(config().item("K52907\\DB_CONN_DBMS_TYPE"), "2");
    EXPECT_EQ(config().item("K52907\\TABLEOWNER"), "LAB");
    EXPECT_EQ(config().item("K52907\\SOURCE_QUERY"), "SELECT final FROM results WHERE 1 = 1");

    // Reopened, the dialog shows the stored provider again.
    SourceConfigDialog again(services());
    again.loadControls();
    EXPECT_EQ(again.findChild<QLineEdit*>("provider")->text(), "SQLNCLI");
}

// "View Connection String" shows the stored settings, not the dialog's
// unsaved edits, with the password masked unless the user says Yes; a
// silent message handler answers No.
TEST_F(SourceSettings, ViewConnectionStringMasksThePasswordUnlessAskedNotTo) {
    config().setItem("K52907\\DB_CONN_DBMS_TYPE", "2");
    config().setItem("K52907\\DB_CONN_OLE_DB_PROVIDER", "SQLOLEDB");
    config().setItem("K52907\\DB_CONN_SOURCE", "lab-server");
    config().setItem("K52907\\DB_CONN_NAME", "LIMS");
    config().setItem("K52907\\DB_CONN_USERNAME", "reader");
    config().setItem("K52907\\DB_CONN_PASSWORD", "Stored#1");
    const QString prompt = "By default, the connection string will be shown with a masked password.\r\n"
                           "Would you like to EXPOSE the real connection password in this case ?\r\n\r\n"
                           "Choose YES if you would like to expose the real password, or\r\n"
                           "Choose NO if you would like to keep the password masked.\r\n";
    struct Row {
        const char* name;
        std::optional<int> answer; // none: the handler is silent
        const char* password;
    };
    // Answer 6 exposes the stored password. Answer 7, or a silent handler that asks nothing, shows
    // "###" instead.
    const Row rows[] = {{"Yes", 6, "Stored#1"}, {"No", 7, "###"}, {"silent", std::nullopt, "###"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingPresenter presenter(services());
        if (row.answer)
            presenter.answers = {*row.answer};
        else
            services().messages().setSilentOperation(true);
        SourceConfigDialog dialog(services());
        dialog.loadControls();
        // These unsaved edits must not appear: the string is built from the stored keys.
        dialog.findChild<QLineEdit*>("txtPassword")->setText("Unsaved#2");
        dialog.findChild<QLineEdit*>("datasource")->setText("elsewhere");
        QString shown;
        // Registered before the click because the connection-string box runs modally inside the
        // button's handler. The handler reads the text and then closes the box.
        WhenModal([&shown](QWidget* box) {
            EXPECT_EQ(box->objectName(), "ConnectionStringBox");
            EXPECT_EQ(box->windowTitle(), "Connection String");
            shown = static_cast<QInputDialog*>(box)->textValue();
            EXPECT_EQ(static_cast<QInputDialog*>(box)->labelText(), "Connection String : ");
            box->close();
        });
        dialog.findChild<QPushButton*>("btnViewConString")->click();
        EXPECT_EQ(shown, QString("Provider=SQLOLEDB;Persist Security Info=False;Data Source=lab-server;"
                                 "Initial Catalog=LIMS;User ID=reader;Password=%1;OLE DB Services =-2;"
                                 "Application Name=52907;")
                             .arg(row.password));
        if (row.answer) {
            ASSERT_EQ(presenter.boxes.size(), 1u);
            EXPECT_EQ(presenter.boxes[0].prompt, prompt);
            // The question's title and buttons value are checked as well; with a silent handler no
            // box is recorded at all.
            EXPECT_EQ(presenter.boxes[0].buttons, 292);
            EXPECT_EQ(presenter.boxes[0].title, "Expose password in connection string?");
        } else {
            EXPECT_TRUE(presenter.boxes.empty());
        }
    }
}

TEST_F(SourceSettings, TemplatesFillTheConnectionFields) {
    config().setItem("K52907\\TEMPLATE1\\DB_CONN_SOURCE", "lab-server");
    config().setItem("K52907\\TEMPLATE1\\DB_CONN_DBMS_TYPE", "2");
    SourceConfigDialog dialog(services());
    dialog.loadControls();
    auto* templates = dialog.findChild<QComboBox*>("cboTemplates");
    // Item 0 is "User Defined", followed by one item for each of the TEMPLATE_COUNT stored
    // templates.
    EXPECT_EQ(templates->itemText(0), "User Defined");
    EXPECT_EQ(templates->count(), 1 + config().item("K52907\\TEMPLATE_COUNT").toInt());
    // The stored data source is read before switching, because choosing "User Defined" again must
    // restore it.
    const QString current = config().item("K52907\\DB_CONN_SOURCE");
    templates->setCurrentIndex(1);
    emit templates->activated(1);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("datasource")->text(), "lab-server");
    templates->setCurrentIndex(0);
    emit templates->activated(0);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("datasource")->text(), current);
}

// Grid rows are 0-based while keys are 1-based: grid row n holds UNIT(n+1). A stored factor of -1
// loads as "Degrees F to C" and -2 as "Degrees C to F", each showing 1 in its factor cell; any
// other number loads as a multiplication.
TEST_F(SourceSettings, UnitTableLoadsAndStoresItsRows) {
    auto key = [](int n, const char* name) {
        return QString("TARGET\\UNITCONVERT\\UNIT%1\\%2").arg(n).arg(name);
    };
    config().setItem("TARGET\\UNITCONVERT\\ENABLED", "true");
    config().setItem(key(1, "FACTOR"), "-1");
    config().setItem(key(2, "FACTOR"), "-2");
    config().setItem(key(3, "FACTOR"), "2.5");
    config().setItem(key(3, "ENABLED"), "TRUE");
    config().setItem(key(3, "FROMUNIT"), "g/L");
    config().setItem(key(3, "TOUNIT"), " mg/L ");
    UnitConversionDialog dialog(services());
    dialog.loadControls();
    auto* grid = dialog.findChild<QTableWidget*>("sp");
    auto kind = [grid](int row) { return qobject_cast<QComboBox*>(grid->cellWidget(row, 2)); };
    // The stored "true" is lowercase, so the table loads as disabled, and an apply writes the
    // canonical "FALSE".
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("enFalse")->isChecked()) << "only TRUE exactly enables";
    struct Row {
        int row;
        const char* kind;
        const char* factor;
    };
    for (const Row& row :
         {Row{0, "Degrees F to C", "1"}, Row{1, "Degrees C to F", "1"}, Row{2, "Multiplication", "2.5"}}) {
        SCOPED_TRACE(row.row);
        EXPECT_EQ(kind(row.row)->currentText(), row.kind);
        EXPECT_EQ(grid->item(row.row, 3)->text(), row.factor);
    }
    EXPECT_EQ(grid->item(2, 0)->checkState(), Qt::Checked);

    // A Celsius row stores -2 whatever its factor cell holds; the target unit is kept untrimmed.
    kind(3)->setCurrentText("Degrees C to F");
    grid->item(3, 3)->setText("7");
    grid->item(4, 1)->setText("  ppm ");
    ASSERT_TRUE(dialog.ApplySettings());
    EXPECT_EQ(config().item(key(4, "FACTOR")), "-2");
    EXPECT_EQ(config().item(key(5, "FROMUNIT")), "ppm");
    EXPECT_EQ(config().item(key(3, "TOUNIT")), " mg/L ");
    EXPECT_EQ(config().item("TARGET\\UNITCONVERT\\ENABLED"), "FALSE");

    // A factor that is not a number: nothing is stored, not even the switch.
    const QString row8 = config().item(key(8, "FROMUNIT"));
    dialog.findChild<QRadioButton*>("enTrue")->setChecked(true);
    grid->item(6, 3)->setText("abc");
    grid->item(7, 1)->setText("kg");
    EXPECT_FALSE(dialog.ApplySettings());
    EXPECT_EQ(config().item("TARGET\\UNITCONVERT\\ENABLED"), "FALSE");
    EXPECT_EQ(config().item(key(8, "FROMUNIT")), row8);
}

TEST_F(SourceSettings, UnitTableNamesEveryBadFactorAndStaysOpenWithItsEdits) {
    auto key = [](int n, const char* name) {
        return QString("TARGET\\UNITCONVERT\\UNIT%1\\%2").arg(n).arg(name);
    };
    // A stored factor that is no number: shown as it is, and the rows after it still load.
    config().setItem(key(4, "FACTOR"), "twice");
    config().setItem(key(9, "FROMUNIT"), "lb");
    RecordingPresenter presenter(services());
    UnitConversionDialog dialog(services());
    dialog.loadControls();
    EXPECT_EQ(presenter.prompts(), QStringList{"Failed to refresh UI from CONFIG"});
    presenter.boxes.clear();
    dialog.show();
    auto* grid = dialog.findChild<QTableWidget*>("sp");
    auto kind = [grid](int row) { return qobject_cast<QComboBox*>(grid->cellWidget(row, 2)); };
    EXPECT_EQ(grid->item(3, 3)->text(), "twice");
    EXPECT_EQ(grid->item(8, 1)->text(), "lb");

    // A snapshot of every unit-conversion key, used to show that the failed apply changed none of
    // them.
    std::map<QString, QString> before;
    for (const QString& stored : config().keys())
        if (stored.startsWith("TARGET\\UNITCONVERT\\"))
            before[stored] = config().item(stored);
    grid->item(1, 3)->setText("");
    grid->item(6, 3)->setText("1,5x");
    kind(7)->setCurrentText("Degrees C to F");
    grid->item(7, 3)->setText("abc"); // not a multiplication: its factor does not count
    grid->item(10, 1)->setText("kg");
    TriggerToolbar(&dialog, "check");
    ASSERT_EQ(presenter.boxes.size(), 2u);
    // Rows are numbered from 1 in the message: grid rows 1, 3 and 6 become Rows 2, 4 and 7. Grid
    // row 7 is not in the list because it is no longer a multiplication, so its "abc" is not
    // checked.
    EXPECT_EQ(
        presenter.boxes[0].prompt,
        "A multiplication needs a number as its factor. Nothing was applied:\r\n"
        "Row 2: the factor is empty\r\n"
        "Row 4: the factor 'twice' is not a number\r\n"
        "Row 7: the factor '1,5x' is not a number\r\n"
        "Correct the factor, or choose another conversion, and apply again; Close discards the changes.");
    EXPECT_EQ(presenter.boxes[0].title, "Validation failed");
    EXPECT_EQ(presenter.boxes[0].buttons, 48);
    EXPECT_EQ(presenter.boxes[1].prompt, "Unable to apply settings");
    // The dialog stays open with its edits, so the user can correct them instead of starting over.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(grid->item(10, 1)->text(), "kg");
    EXPECT_EQ(kind(7)->currentText(), "Degrees C to F");
    for (const auto& [stored, value] : before)
        EXPECT_EQ(config().item(stored), value) << stored.toStdString();

    // The factor's editor takes only a number.
    grid->setCurrentCell(1, 3);
    PressKey(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(OpenCellEditor(grid));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // The editor rejects the "x", so only "0.5" gets through.
    TypeKeys(editor, "x0.5");
    EXPECT_EQ(editor->text(), "0.5");
    CommitCellEditor(editor);
    EXPECT_EQ(grid->item(1, 3)->text(), "0.5");

    grid->item(3, 3)->setText("2");
    grid->item(6, 3)->setText("1.5");
    presenter.boxes.clear();
    TriggerToolbar(&dialog, "check");
    EXPECT_EQ(presenter.prompts(), QStringList());
    // A successful apply closes the dialog. UNIT8 stores -2 because grid row 7 is now a
    // Celsius-to-Fahrenheit row.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(config().item(key(2, "FACTOR")), "0.5");
    EXPECT_EQ(config().item(key(4, "FACTOR")), "2");
    EXPECT_EQ(config().item(key(7, "FACTOR")), "1.5");
    EXPECT_EQ(config().item(key(8, "FACTOR")), "-2");
    EXPECT_EQ(config().item(key(11, "FROMUNIT")), "kg");
}

TEST_F(SourceSettings, MainWindowEntriesOpenTheDialogs) {
    RecordingPresenter presenter(services());
    {
        MainWindow window(services());
        // prepareWindow installs the password prompt that protected saves need; it is removed
        // again once the window is destroyed.
        window.prepareWindow();
        EXPECT_NE(services().passwordPrompt(), nullptr) << "the protected save has a dialog to ask with";
        for (const char* entry : {"mnuSourceConfig", "mnuSourceReadTest"}) {
            SCOPED_TRACE(entry);
            QString opened;
            // The handler rejects each dialog, which ends its exec so that trigger() returns and
            // the next entry can be tried.
            WhenModal([&opened](QWidget* modal) {
                opened = modal->objectName();
                qobject_cast<QDialog*>(modal)->reject();
            });
            window.findChild<QAction*>(entry)->trigger();
            EXPECT_EQ(opened, QString(entry) == "mnuSourceConfig" ? "CustomConfig" : "CommonTestSource");
        }
    }
    EXPECT_EQ(services().passwordPrompt(), nullptr);
}
