// The connection settings, collector and last-run windows offscreen against
// the substitute plant database: what they apply, what they refuse, and what
// they store in the database.
#include "UiTestSupport.h"
#include "core/ActivityLog.h"
#include "core/ConfigStore.h"
#include "support/plantdb/PlantDbEnvironment.h"
#include "ui/CollectorDialog.h"
#include "ui/LastRunDialog.h"
#include "ui/PlantConnectionDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Keys of the plant connection settings. When nothing is applied, the connection test below
// expects kCommandKey to hold "30" in a fresh environment.
const char* kTimeoutKey = "ZURIVARU\\ZURIVARU_CONNECTION_TIMEOUT";
const char* kCommandKey = "ZURIVARU\\ZURIVARU_CONNECTION_COMMAND_TIMEOUT";
const char* kDataSourceKey = "ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE";
const char* kCustomizationKey = "ZURIVARU\\ZURIVARU_CONNECTION_CUSTOMIZATIONS";

// An activity sink that keeps log lines in memory so tests can search them. Each test detaches it
// with setActivitySink(nullptr) before it goes out of scope, because it is declared after the
// environment and is destroyed first.
struct Lines : ActivitySink {
    QStringList lines;
    int lineCount() const override { return int(lines.size()); }
    void appendLine(const QString& text) override { lines << text; }
    void clear() override { lines.clear(); }
};

// Returns nullptr when no line edit has this name.
QLineEdit* field(QWidget& dialog, const char* name) {
    return dialog.findChild<QLineEdit*>(name);
}

} // namespace

// The parameter selects the dialect: 1 is Oracle and 2 is Microsoft SQL Server, as the combo-box
// text and the instance names below show.
class ConnectionDialog : public ::testing::TestWithParam<int> {};

// The connection time-out is clamped to 1..99 (0 stores 1, 250 stores 99). A text that is not a
// number, a value that does not fit the store, or settings that cannot connect leave every key as
// it was. Note that 40000 still connects first and only then fails to store.
TEST_P(ConnectionDialog, TimeoutsAreClampedAndWhatCannotBeAppliedChangesNoKey) {
    LB_REQUIRE_PG();
    struct Row {
        const char* name;
        QString connectionTimeout;
        QString dataSource; // empty: the working one
        QString stored;     // the stored connection time-out; empty: nothing applied
        QStringList boxes;
    };
    const Row rows[] = {
        {"0 stores 1", "0", {}, "1", {"Connection to Vell OXMO was successful."}},
        {"250 stores 99", "250", {}, "99", {"Connection to Vell OXMO was successful."}},
        {"not a number fails the test silently", "abc", {}, {}, {"Unable to apply settings"}},
        {"40000 does not fit the store",
         "40000",
         {},
         {},
         {"Connection to Vell OXMO was successful.", "Unable to apply settings"}},
        {"settings that do not connect",
         "15",
         "127.0.0.1:1/nowhere",
         {},
         {"Connection Error :", "Unable to apply settings"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh environment for each row, so a row that did store values cannot affect the keys
        // the next row checks.
        PlantDbEnvironment env(GetParam());
        // Through ODBC the server's address is in the customization, which the Oracle dialect reads.
        if (!row.dataSource.isEmpty() && PlantDbEnvironment::throughOdbc())
            env.pointAtNoServer();
        env.services().setWindowsAllowed(true);
        RecordingPresenter presenter(env.services());
        ConfigStore& config = env.config();
        config.setItem(kTimeoutKey, "15");
        const QString dataSource = config.item(kDataSourceKey);
        // Through ODBC the customization names the driver and the server: what is typed keeps them.
        const QString customization = config.item(kCustomizationKey);
        // The typed customization keeps the environment's own driver and server text and adds
        // ";keep". It is entered with surrounding spaces at the next step, and the stored value is
        // compared with the text without them, e.g. "  keep  " stores "keep".
        const QString typed = customization.isEmpty() ? QStringLiteral("keep") : customization + ";keep";
        PlantConnectionDialog dialog(env.services());
        dialog.loadControls();
        field(dialog, "connection_timeout")->setText(row.connectionTimeout);
        field(dialog, "command_timeout")->setText("45");
        field(dialog, "customization")->setText("  " + typed + "  ");
        if (!row.dataSource.isEmpty())
            field(dialog, "datasource")->setText(row.dataSource);
        TriggerToolbar(&dialog, "check");
        QStringList prompts;
        // Only the first line of each prompt is compared, split at "\r\n", so the details after
        // "Connection Error :" do not matter.
        for (const ShownBox& box : presenter.boxes)
            prompts << box.prompt.section("\r\n", 0, 0);
        EXPECT_EQ(prompts, row.boxes);
        // An empty stored value in the row means the apply must change nothing.
        if (row.stored.isEmpty()) {
            EXPECT_EQ(config.item(kTimeoutKey), "15");
            EXPECT_EQ(config.item(kCommandKey), "30");
            EXPECT_EQ(config.item(kCustomizationKey), customization);
            EXPECT_EQ(config.item(kDataSourceKey), dataSource);
        } else {
            EXPECT_EQ(config.item(kTimeoutKey), row.stored);
            EXPECT_EQ(config.item(kCommandKey), "45");
            EXPECT_EQ(config.item(kCustomizationKey), typed);
        }
    }
}

// A stored command time-out that is not a number is shown as 30. setCurrentIndex does not emit
// activated, which Qt sends only for user choices, so the signal is emitted by hand. Choosing the
// Oracle type (index 0) sets the provider to OraOLEDB.Oracle, and index 1 sets it to SQLNCLI,
// which differs from the SQLNCLI11 of the stored ODBC route.
TEST_P(ConnectionDialog, LoadsTheStoredSettingsAndTheTypeReplacesTheProvider) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    env.config().setItem(kCommandKey, "soon");
    PlantConnectionDialog dialog(env.services());
    dialog.loadControls();
    auto* type = dialog.findChild<QComboBox*>("dbType");
    EXPECT_EQ(type->currentText(), GetParam() == 1 ? "Oracle" : "Microsoft SQL Server");
    EXPECT_EQ(field(dialog, "command_timeout")->text(), "30");
    // The provider of the route in use: PostgreSQL, or the dialect's ODBC provider.
    const char* storedProvider = !PlantDbEnvironment::throughOdbc() ? "PostgreSQL"
                                 : GetParam() == 1                  ? "OraOLEDB.Oracle"
                                                                    : "SQLNCLI11";
    EXPECT_EQ(field(dialog, "provider")->text(), storedProvider);
    type->setCurrentIndex(0);
    emit type->activated(0);
    EXPECT_EQ(field(dialog, "provider")->text(), "OraOLEDB.Oracle");
    type->setCurrentIndex(1);
    emit type->activated(1);
    EXPECT_EQ(field(dialog, "provider")->text(), "SQLNCLI");
}

// The name generator turns the parameters into readable instance names.
INSTANTIATE_TEST_SUITE_P(BothDialects, ConnectionDialog, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });

// addCollector returns the id it was given. Setting lu_id = 1 on collector 7 makes it another
// product's collector, so it is left out. The list starts with the unassigned entry, whose data is
// 0, and lists the rest by name with their ids as data. The stored id 11 selects "Beta Link".
// Applying Alpha Link stores 9, logs the designation, and raises a prompt about its version 0.9.1.
TEST(CollectorDialog, ListsThisProductsCollectorsByNameAndAppliesTheChoice) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(2);
    env.services().setWindowsAllowed(true);
    RecordingPresenter presenter(env.services());
    Lines lines;
    env.services().setActivitySink(&lines);
    ASSERT_EQ(env.plant().addCollector("zeta link", 7, 0, "1.0.0"), 7);
    ASSERT_EQ(env.plant().addCollector("Alpha Link", 9, 0, "0.9.1"), 9);
    // Another product's collector is not listed.
    ASSERT_TRUE(env.plant().exec("update qorroot.g2_server set lu_id = 1 where interface_id = 7"));
    ASSERT_EQ(env.plant().addCollector("Beta Link", 11, 0, "1.0.0"), 11);
    env.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", "11");
    CollectorDialog dialog(env.services());
    dialog.loadControls();
    auto* list = dialog.findChild<QComboBox*>("dbCollector");
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i) + "=" + list->itemData(i).toString();
    EXPECT_EQ(items, (QStringList{"{{{    Not yet assigned    }}}=0", "Alpha Link=9", "Beta Link=11"}));
    EXPECT_EQ(list->currentText(), "Beta Link");

    list->setCurrentIndex(list->findText("Alpha Link"));
    TriggerToolbar(&dialog, "check");
    EXPECT_EQ(env.config().item("ZURIVARU\\G2_SERVER_INTERFACE_ID"), "9");
    EXPECT_TRUE(lines.lines.contains("This Collector is now designated as : Alpha Link"));
    // Alpha Link links to another version of the interface.
    EXPECT_TRUE(presenter.prompts().join('\n').contains("different version (0.9.1)"));
    // The sink is detached before `lines` is destroyed, so the environment never keeps a dangling
    // pointer to it.
    env.services().setActivitySink(nullptr);
}

// With no collectors, the unassigned entry is the only item and is selected even though 4 is
// stored. Applying replaces the 4 with 0 and raises no box.
TEST(CollectorDialog, WithoutCollectorsOnlyTheUnassignedEntryWhichStoresZero) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(1);
    env.services().setWindowsAllowed(true);
    RecordingPresenter presenter(env.services());
    env.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", "4");
    CollectorDialog dialog(env.services());
    dialog.loadControls();
    auto* list = dialog.findChild<QComboBox*>("dbCollector");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText(), "{{{    Not yet assigned    }}}");
    TriggerToolbar(&dialog, "check");
    EXPECT_EQ(env.config().item("ZURIVARU\\G2_SERVER_INTERFACE_ID"), "0");
    EXPECT_TRUE(presenter.boxes.empty());
}

// Both a real designation (11) and the unassigned one (0) are checked.
TEST(CollectorDialog, AListThatCannotBeReadIsSaidAndTheStoredDesignationKept) {
    LB_REQUIRE_PG();
    for (const char* stored : {"11", "0"}) {
        SCOPED_TRACE(stored);
        PlantDbEnvironment env(2);
        env.services().setWindowsAllowed(true);
        RecordingPresenter presenter(env.services());
        Lines lines;
        env.services().setActivitySink(&lines);
        ASSERT_EQ(env.plant().addCollector("Beta Link", 11, 0, "1.0.0"), 11);
        env.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", stored);
        // The collector is added and the key is set first, so the data exists but cannot be
        // reached when the dialog loads.
        env.pointAtNoServer();
        CollectorDialog dialog(env.services());
        dialog.loadControls();
        // Loading raises one box. The list is disabled and holds a single entry for the stored
        // designation, and a visible label explains why. Both "check" and "save" then refuse with
        // "Unable to apply settings", keep the stored id, and log no designation.
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_EQ(presenter.boxes[0].title, "Failed to connect to Vell OXMO");
        auto* list = dialog.findChild<QComboBox*>("dbCollector");
        ASSERT_EQ(list->count(), 1);
        EXPECT_FALSE(list->isEnabled());
        EXPECT_EQ(list->currentText(),
                  QString(stored) == "0" ? "{{{    Not yet assigned    }}}" : "Collector id 11 (as stored)");
        auto* said = dialog.findChild<QLabel*>("lblListUnavailable");
        ASSERT_NE(said, nullptr);
        EXPECT_FALSE(said->isHidden());
        EXPECT_EQ(said->text(), QString("The list of collectors could not be read from Vell OXMO. The stored "
                                        "designation (collector id %1) is kept; open this window again once "
                                        "Vell OXMO can be reached.")
                                    .arg(stored));
        presenter.boxes.clear();
        for (const char* key : {"check", "save"}) {
            TriggerToolbar(&dialog, key);
            EXPECT_EQ(env.config().item("ZURIVARU\\G2_SERVER_INTERFACE_ID"), stored);
        }
        EXPECT_EQ(presenter.prompts(), QStringList({"Unable to apply settings", "Unable to apply settings"}));
        EXPECT_TRUE(lines.lines.filter("designated").isEmpty()) << lines.lines.join('\n').toStdString();
        env.services().setActivitySink(nullptr);
    }
}

// A program starter is injected, so nothing is really run; it receives the path and the arguments
// separately. Id 12 starts collector/k12.exe with "VISIBLE". Id 13 has no program there. With the
// name built as for 12, "x/../k12" would reach collector/k12.exe through kx, and "x/../../k12"
// would reach home/k12.exe. Each refusal logs a line starting "Unable to launch ".
TEST(CollectorDialog, LaunchStartsOnlyAPlainNameOfTheCollectorFolderWithoutAShell) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(2);
    env.services().setWindowsAllowed(true);
    Lines lines;
    env.services().setActivitySink(&lines);
    // A program in the collector folder, and one outside it that an id with
    // ".." would reach through the folder "kx".
    QDir(env.home()).mkpath("collector/kx");
    // Both files are empty: only their existence matters, since the starter never runs them.
    for (const char* path : {"/collector/k12.exe", "/k12.exe"}) {
        QFile program(env.home() + path);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    }
    struct Row {
        QString id;
        bool started;
    };
    const Row rows[] = {{"12", true}, {"13", false}, {"x/../../k12", false}, {"x/../k12", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id.toStdString());
        lines.clear();
        env.config().DefineTree("COLLECTOR_OPTIONS\\COLLECTOR_ID", row.id);
        env.config().setItem("COLLECTOR_OPTIONS\\COLLECTOR_ID", row.id);
        CollectorDialog dialog(env.services());
        QStringList started;
        dialog.setProgramStarter([&started](const QString& path, const QStringList& arguments) {
            started << path + " " + arguments.join(' ');
            return true;
        });
        dialog.LaunchCollector();
        if (row.started) {
            EXPECT_EQ(started, QStringList{env.home() + "/collector/k12.exe VISIBLE"});
        } else {
            EXPECT_TRUE(started.isEmpty());
            EXPECT_TRUE(lines.lines.last().startsWith("Unable to launch "))
                << lines.lines.join('\n').toStdString();
        }
    }
    env.services().setActivitySink(nullptr);
}

namespace {

// Facilities named "<file> Plant", each with one variable of collector 3,
// which the configuration designates.
void addLastRunFacilities(PlantDbEnvironment& env, std::initializer_list<const char*> files) {
    ASSERT_EQ(env.plant().addCollector("Lab Link", 3), 3);
    for (const char* file : files) {
        ASSERT_TRUE(env.addFacility(file, QString(file) + " Plant"));
        PlantVariable variable;
        variable.facility = file;
        variable.name = "pH";
        variable.collector = 3;
        ASSERT_GT(env.plant().addVariable(variable), 0);
    }
    env.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", "3");
}

// The database query compares the file name in upper case and formats the last run to the minute,
// so the expected strings are like "2024-05-01 06:00".
QString storedLastRun(PlantDbEnvironment& env, const char* file) {
    return env.plant()
        .scalar(QString("select to_char(lastrun, 'YYYY-MM-DD HH24:MI') from qorroot.g2_server_run where "
                        "interface_id = 3 and upper(filename) = '%1'")
                    .arg(file))
        .toString();
}

} // namespace

// Saving writes only the rows whose cell holds a date. A cleared cell keeps the stored date
// (NORTH). A date typed into a never-imported row is saved (SOUTH). Text that is not a date keeps
// the old value (WEST) and raises the single box "Unable to save last run dates", while the other
// rows are still saved.
TEST(LastRunViewer, ShowsEditsAndSavesTheRowsThatHoldADate) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(2);
    env.services().setWindowsAllowed(true);
    RecordingPresenter presenter(env.services());
    ASSERT_NO_FATAL_FAILURE(addLastRunFacilities(env, {"North", "South", "West"}));
    ASSERT_TRUE(env.plant().setLastRun(3, "NORTH", QDateTime(QDate(2024, 5, 1), QTime(6, 0))));
    ASSERT_TRUE(env.plant().setLastRun(3, "WEST", QDateTime(QDate(2024, 5, 2), QTime(6, 0))));

    LastRunDialog viewer(env.services());
    viewer.loadControls();
    QTableWidget* grid = viewer.grid();
    ASSERT_EQ(grid->rowCount(), 3);
    // Row order is not assumed, so rows are found by file name; -1 means not found.
    auto rowOf = [grid](const QString& file) {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, LastRunDialog::FileName)->text() == file)
                return row;
        return -1;
    };
    // A never-imported row may have no item in a cell at all, so a missing item reads as empty
    // text.
    auto cell = [grid](int row, int column) {
        const QTableWidgetItem* item = grid->item(row, column);
        return item ? item->text() : QString();
    };
    const int north = rowOf("NORTH");
    const int south = rowOf("SOUTH");
    const int west = rowOf("WEST");
    ASSERT_GE(south, 0);
    // Never imported: only its name and file name.
    EXPECT_EQ(cell(south, LastRunDialog::FacilityName), "South Plant");
    for (int column = LastRunDialog::LastRun; column < LastRunDialog::ColumnCount; ++column)
        EXPECT_EQ(cell(south, column), "") << column;
    EXPECT_FALSE(cell(north, LastRunDialog::LastRun).isEmpty());

    grid->item(north, LastRunDialog::LastRun)->setText("");
    // setItem is used for SOUTH because its date cell may have no item to edit; the grid takes
    // ownership of the new item.
    grid->setItem(south, LastRunDialog::LastRun, new QTableWidgetItem("5/20/2024 8:00:00 AM"));
    grid->item(west, LastRunDialog::LastRun)->setText("not a date");
    TriggerToolbar(&viewer, "save");
    EXPECT_EQ(presenter.prompts(), QStringList{"Unable to save last run dates"});
    auto stored = [&env](const char* file) { return storedLastRun(env, file); };
    EXPECT_EQ(stored("NORTH"), "2024-05-01 06:00");
    EXPECT_EQ(stored("SOUTH"), "2024-05-20 08:00");
    EXPECT_EQ(stored("WEST"), "2024-05-02 06:00");
}

namespace {

// Types into a cell as a user would: F2 opens its editor, Return commits.
// False when no editor opened.
bool typeIntoCell(QTableWidget* grid, int row, int column, const QString& text) {
    // The editor is expected to open with the old text, so selectAll makes the typed text replace
    // it rather than append to it.
    grid->setCurrentCell(row, column);
    PressKey(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(OpenCellEditor(grid));
    if (!editor)
        return false;
    editor->selectAll();
    TypeKeys(editor, text);
    CommitCellEditor(editor);
    return true;
}

} // namespace

TEST(LastRunViewer, OnlyTheDateIsEditableAndItIsSavedForItsOwnFacility) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(2);
    env.services().setWindowsAllowed(true);
    RecordingPresenter presenter(env.services());
    ASSERT_NO_FATAL_FAILURE(addLastRunFacilities(env, {"North", "South"}));
    ASSERT_TRUE(env.plant().setLastRun(3, "NORTH", QDateTime(QDate(2024, 5, 1), QTime(6, 0))));

    LastRunDialog viewer(env.services());
    viewer.loadControls();
    viewer.show();
    QTableWidget* grid = viewer.grid();
    ASSERT_EQ(grid->rowCount(), 2);
    // There are exactly two rows in no fixed order, so SOUTH is whichever row NORTH is not.
    const int north = grid->item(0, LastRunDialog::FileName)->text() == "NORTH" ? 0 : 1;
    const int south = 1 - north;
    QStringList before;
    for (int column = 0; column < LastRunDialog::ColumnCount; ++column)
        before << grid->item(north, column)->text();
    // A stray keystroke in any other cell of the row changes nothing.
    for (int column = 0; column < LastRunDialog::ColumnCount; ++column) {
        if (column == LastRunDialog::LastRun)
            continue;
        SCOPED_TRACE(column);
        EXPECT_FALSE(typeIntoCell(grid, north, column, "SOUTH"));
        EXPECT_EQ(grid->item(north, column)->text(), before[column]);
    }
    // The date is typed, also into a row never imported, and saved for its own facility.
    ASSERT_TRUE(typeIntoCell(grid, north, LastRunDialog::LastRun, "6/2/2024 7:30:00 AM"));
    ASSERT_TRUE(typeIntoCell(grid, south, LastRunDialog::LastRun, "6/3/2024 8:00:00 AM"));
    TriggerToolbar(&viewer, "save");
    EXPECT_EQ(presenter.prompts(), QStringList{"Saved successfully"});
    auto stored = [&env](const char* file) { return storedLastRun(env, file); };
    EXPECT_EQ(stored("NORTH"), "2024-06-02 07:30");
    EXPECT_EQ(stored("SOUTH"), "2024-06-03 08:00");
}
