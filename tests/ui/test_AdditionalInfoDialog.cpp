// The additional-info grid offscreen: its two checks (nothing stored when one
// fails), what an apply stores, and the two pickers that fill its cells.
#include "UiTestSupport.h"
#include "core/ConfigStore.h"
#include "core/HashTable.h"
#include "plantdb/VariableGatherer.h"
#include "support/plantdb/PlantDbEnvironment.h"
#include "support/plantdb/TestProcess.h"
#include "ui/AdditionalInfoDialog.h"
#include "ui/AdditionalInfoPickers.h"
#include "ui/AdvancedConfigDialog.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// One grid row for fill(): its check box, its source cell and its target cell.
struct MapRow {
    int row; // 1-based, as the keys count
    bool enabled;
    QString source;
    QString target;
};

// A picker's list, its cells and its selection, as a user sees them.
QTreeView* pickerList(QWidget* picker) {
    // Both pickers name their list lpVars.
    return picker->findChild<QTreeView*>("lpVars");
}

int rowCount(const QTreeView* list) {
    return list->model()->rowCount();
}

QString cell(const QTreeView* list, int row, int column) {
    return list->model()->index(row, column).data().toString();
}

// Adds the whole row to the selection without clearing rows already selected.
void selectRow(QTreeView* list, int row) {
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

//! The row whose first column reads `text`, or -1.
int rowOf(const QTreeView* list, const QString& text) {
    // Scans column 0 from the top, so the first match wins.
    for (int row = 0; row < rowCount(list); ++row)
        if (cell(list, row, 0) == text)
            return row;
    return -1;
}

class AdditionalInfoGrid : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        m_process = std::make_unique<TestProcess>(m_home.path());
        // TestProcess disallows windows, and these tests show dialogs.
        services().setWindowsAllowed(true);
    }
    Services& services() const { return m_process->services(); }
    ConfigStore& config() const { return m_process->config(); }
    // Every key an apply may write: the two switches, plus ENABLED, SOURCEID and TARGETID for each
    // of the kRows map rows, keyed by full path so two snapshots compare with ==.
    std::map<QString, QString> snapshot() const {
        std::map<QString, QString> values;
        for (const char* key : {"TARGET\\AINFO\\ENABLED", "TARGET\\AINFO\\LOGNUMBERWRITES"})
            values[key] = config().item(key);
        for (int n = 1; n <= AdditionalInfoDialog::kRows; ++n) {
            for (const char* field : {"ENABLED", "SOURCEID", "TARGETID"}) {
                // For example, n 7 and SOURCEID give TARGET\AINFO\MAP7\SOURCEID.
                const QString key = QString("TARGET\\AINFO\\MAP%1\\%2").arg(n).arg(field);
                values[key] = config().item(key);
            }
        }
        return values;
    }
    static void fill(QTableWidget* grid, const std::vector<MapRow>& rows) {
        for (const MapRow& row : rows) {
            // row.row - 1 maps the 1-based row to the grid, so row 7 fills grid row 6; column 0 is
            // the check box, 1 the source and 2 the target.
            grid->item(row.row - 1, 0)->setCheckState(row.enabled ? Qt::Checked : Qt::Unchecked);
            grid->item(row.row - 1, 1)->setText(row.source);
            grid->item(row.row - 1, 2)->setText(row.target);
        }
    }

    QTemporaryDir m_home;
    std::unique_ptr<TestProcess> m_process;
};

} // namespace

TEST_F(AdditionalInfoGrid, ChecksRunBeforeAnythingIsStored) {
    const QString crlf = "\r\n";
    // The expected prompts join their lines with CRLF.
    const QString emptyRow7 = "You may not have an empty field in your enabled map" + crlf + "ROW 7" + crlf +
                              "Fill in the empty fields and try Apply again";
    const QString duplicate = "You may not have more than 1 source fields mapped to a single target field." +
                              crlf + "FAC1.SAMPLE_NO" + crlf +
                              "Remove the duplicate entry and try Apply again";
    struct Row {
        const char* name;
        std::vector<MapRow> rows;
        QStringList boxes; // empty: applied and the window closed
        QString title;
    };
    // A blank target of two spaces counts as empty; the duplicate check skips disabled rows and
    // compares case-sensitively; a disabled row may stay empty.
    const Row rows[] = {
        {"row 7 enabled without a target",
         {{7, true, "SAMPLE_ID", "  "}},
         {emptyRow7, "Unable to apply settings"},
         "VALIDATION ERROR : Empty Fields detected"},
        {"the same target on two enabled rows",
         {{2, true, "SAMPLE_ID", "FAC1.SAMPLE_NO"}, {9, true, "LAB", "FAC1.SAMPLE_NO"}},
         {duplicate, "Unable to apply settings"},
         "VALIDATION ERROR : Duplicate Entries detected"},
        {"a disabled row may repeat a target",
         {{2, true, "SAMPLE_ID", "FAC1.SAMPLE_NO"}, {9, false, "LAB", "FAC1.SAMPLE_NO"}},
         {},
         {}},
        {"the comparison is exact",
         {{2, true, "SAMPLE_ID", "FAC1.SAMPLE_NO"}, {9, true, "LAB", "fac1.sample_no"}},
         {},
         {}},
        {"a clear row with empty cells passes", {{4, false, "", ""}}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Taken before the dialog opens, so a failed check can be shown to leave every key as it
        // was.
        const auto before = snapshot();
        // A new presenter for each case, removed again at the end of each pass, so prompts hold
        // only this case's boxes.
        RecordingPresenter presenter(services());
        AdditionalInfoDialog dialog(services());
        dialog.loadControls();
        dialog.show();
        // Both switches are set on, so the snapshot comparison also proves that a failed check
        // stores neither of them.
        dialog.findChild<QRadioButton*>("enTrue")->setChecked(true);
        dialog.findChild<QRadioButton*>("logEnable")->setChecked(true);
        auto* grid = dialog.findChild<QTableWidget*>("sp");
        fill(grid, row.rows);
        // The check action runs both checks and, when they pass, stores the values and closes the
        // dialog.
        TriggerToolbar(&dialog, "check");
        // A failing check shows two boxes: the finding, then the refusal.
        EXPECT_EQ(presenter.prompts(), row.boxes);
        if (!row.boxes.isEmpty()) {
            EXPECT_EQ(presenter.boxes.at(0).title, row.title);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(snapshot() == before) << "no key changed, the switches included";
            continue;
        }
        // When both checks pass, the switches are stored as TRUE, each filled row's three keys are
        // stored, and the dialog closes.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(config().item("TARGET\\AINFO\\ENABLED"), "TRUE");
        EXPECT_EQ(config().item("TARGET\\AINFO\\LOGNUMBERWRITES"), "TRUE");
        for (const MapRow& mapRow : row.rows) {
            const QString base = QString("TARGET\\AINFO\\MAP%1\\").arg(mapRow.row);
            EXPECT_EQ(config().item(base + "ENABLED"), mapRow.enabled ? "TRUE" : "FALSE");
            EXPECT_EQ(config().item(base + "SOURCEID"), mapRow.source);
            EXPECT_EQ(config().item(base + "TARGETID"), mapRow.target);
        }
    }
}

TEST_F(AdditionalInfoGrid, LoadTakesOnlyTrueExactly) {
    // Only the exact text TRUE turns a switch or a row on: "true" selects enFalse, and "True"
    // leaves row 4 unchecked.
    config().setItem("TARGET\\AINFO\\ENABLED", "true");
    config().setItem("TARGET\\AINFO\\LOGNUMBERWRITES", "TRUE");
    config().setItem("TARGET\\AINFO\\MAP3\\ENABLED", "TRUE");
    config().setItem("TARGET\\AINFO\\MAP4\\ENABLED", "True");
    // Texts load untrimmed: " lab " keeps its spaces in grid row 2, which is MAP3.
    config().setItem("TARGET\\AINFO\\MAP3\\SOURCEID", " lab ");
    AdditionalInfoDialog dialog(services());
    dialog.loadControls();
    auto* grid = dialog.findChild<QTableWidget*>("sp");
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("enFalse")->isChecked());
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("logEnable")->isChecked());
    EXPECT_EQ(grid->item(2, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(grid->item(3, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(grid->item(2, 1)->text(), " lab ");
}

TEST_F(AdditionalInfoGrid, PickersFillTheCells) {
    VariableGatherer gatherer(services(), config());
    // The gatherer is filled by hand, with no database: FAC1 has two columns and a name, and EMPTY
    // has no columns and no name.
    gatherer.FacilID2ainfoHash = std::make_shared<FacilityAinfoTable>();
    gatherer.FacilID2FacilNameHash = std::make_shared<HashTable<QString>>();
    auto columns = std::make_shared<AinfoColumnTable>();
    // Type and size are tab-separated; the picker is expected to show "VARCHAR2\t50" as "VARCHAR2
    // (50)" and "NUMBER\t" as plain "NUMBER".
    columns->setItem("SAMPLE_NO", "VARCHAR2\t50");
    columns->setItem("TEMP_READING", "NUMBER\t");
    gatherer.FacilID2ainfoHash->setItem("FAC1", columns);
    gatherer.FacilID2ainfoHash->setItem("EMPTY", std::make_shared<AinfoColumnTable>());
    gatherer.FacilID2FacilNameHash->setItem("FAC1", "North Plant");

    AdditionalInfoDialog dialog(services());
    dialog.varGatherer = &gatherer;
    dialog.loadControls();
    auto* grid = dialog.findChild<QTableWidget*>("sp");
    // Row 0 starts filled so that each case shows whether the picker replaced the cell or kept it.
    grid->item(0, 1)->setText("KEEP");
    grid->item(0, 2)->setText("KEEP.ME");

    struct Row {
        const char* name;
        int column;
        std::function<void(QWidget*)> act;
        QString cell;
    };
    // The cases run in order on the same cell, and each one that chooses nothing expects what the
    // previous case left.
    const Row rows[] = {
        {"a typed source id arrives upper-cased", 1,
         [](QWidget* picker) {
             // Surrounding spaces are trimmed and the text is upper-cased, so " sample_id "
             // becomes SAMPLE_ID.
             picker->findChild<QLineEdit*>("txtfieldID")->setText(" sample_id ");
             TriggerToolbar(picker, "ok");
         },
         "SAMPLE_ID"},
        {"a cancelled source picker leaves the cell", 1,
         [](QWidget* picker) { TriggerToolbar(picker, "cancel"); }, "SAMPLE_ID"},
        {"a source picker closed by its frame leaves the cell", 1, [](QWidget* picker) { picker->close(); },
         "SAMPLE_ID"},
        {"the target list and the chosen row", 2,
         [](QWidget* picker) {
             // Only FAC1's two columns appear; EMPTY adds no row.
             QTreeView* list = pickerList(picker);
             ASSERT_EQ(rowCount(list), 2);
             QStringList first;
             for (int column = 0; column < 4; ++column)
                 first << cell(list, 0, column);
             // The columns are identifier, column name, type and facility name.
             EXPECT_EQ(first, (QStringList{"FAC1.SAMPLE_NO", "SAMPLE_NO", "VARCHAR2 (50)", "North Plant"}));
             EXPECT_EQ(cell(list, 1, 2), "NUMBER");
             // Row 1 is TEMP_READING, since row 0 was checked as SAMPLE_NO.
             selectRow(list, 1);
             TriggerToolbar(picker, "ok");
         },
         "FAC1.TEMP_READING"},
        {"a cancelled target picker leaves the cell", 2,
         [](QWidget* picker) {
             selectRow(pickerList(picker), 0);
             TriggerToolbar(picker, "cancel");
         },
         "FAC1.TEMP_READING"},
        {"OK with no row chosen empties the cell", 2, [](QWidget* picker) { TriggerToolbar(picker, "ok"); },
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Armed before PickForCell: its timer can only fire in the event loop that runs while the
        // picker is open, and the cell is read after PickForCell returns.
        WhenModal(row.act);
        dialog.PickForCell(0, row.column);
        EXPECT_EQ(grid->item(0, row.column)->text(), row.cell);
    }
}

TEST_F(AdditionalInfoGrid, SourceListSortsByHeadingClicks) {
    SourceFieldPicker picker(services());
    QTreeView* list = pickerList(&picker);
    ASSERT_GT(rowCount(list), 1) << "the catalogue fills the list";
    auto firstColumn = [list](int column) {
        QStringList texts;
        for (int i = 0; i < rowCount(list); ++i)
            texts << cell(list, i, column);
        return texts;
    };
    // Emitting sectionClicked acts as a click on the first heading; the first click orders
    // ascending by QString's own comparison, and the second reverses that order.
    emit list->header()->sectionClicked(0);
    QStringList ascending = firstColumn(0);
    QStringList sorted = ascending;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ascending, sorted);
    emit list->header()->sectionClicked(0);
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(firstColumn(0), sorted);
}

// A click on another heading orders the plant's columns by it, rows it
// leaves equal by identifier, a second click the other way round; the chosen
// row stays chosen.
TEST_F(AdditionalInfoGrid, PlantListSortsByAHeadingWithTheIdentifierAsSecondKey) {
    VariableGatherer gatherer(services(), config());
    gatherer.FacilID2ainfoHash = std::make_shared<FacilityAinfoTable>();
    // Four columns of two facilities, given in no sorted order; a facility's table is created when
    // its first column is added.
    for (const auto& [facility, column, type] :
         {std::tuple{"FAC2", "ANALYST", "VARCHAR2\t50"}, std::tuple{"FAC1", "TEMP", "NUMBER\t"},
          std::tuple{"FAC1", "SAMPLE_NO", "VARCHAR2\t50"}, std::tuple{"FAC1", "LAB", "NUMBER\t"}}) {
        if (!gatherer.FacilID2ainfoHash->Exists(facility))
            gatherer.FacilID2ainfoHash->setItem(facility, std::make_shared<AinfoColumnTable>());
        gatherer.FacilID2ainfoHash->Item(facility)->setItem(column, type);
    }
    PlantColumnPicker picker(services());
    picker.varGatherer = &gatherer;
    picker.FillTargetList();
    QTreeView* list = pickerList(&picker);
    // Read order, with no heading showing an order yet.
    EXPECT_EQ(list->header()->sortIndicatorSection(), -1);
    const auto rows = [list] {
        QStringList texts;
        for (int row = 0; row < rowCount(list); ++row)
            texts << cell(list, row, 0) + " " + cell(list, row, 2);
        return texts;
    };
    // The row is chosen before sorting, to prove that the choice follows the row and not its
    // position.
    selectRow(list, rowOf(list, "FAC1.TEMP"));
    EXPECT_EQ(picker.ReturnValue, "FAC1.TEMP");

    // Column 2 is the type: NUMBER comes before VARCHAR2 (50), and ties go by identifier, so
    // FAC1.LAB precedes FAC1.TEMP.
    emit list->header()->sectionClicked(2);
    EXPECT_EQ(rows(), (QStringList{"FAC1.LAB NUMBER", "FAC1.TEMP NUMBER", "FAC1.SAMPLE_NO VARCHAR2 (50)",
                                   "FAC2.ANALYST VARCHAR2 (50)"}));
    emit list->header()->sectionClicked(2);
    // Descending order reverses the types but keeps the identifier ascending within a type, so
    // FAC1.LAB still precedes FAC1.TEMP.
    EXPECT_EQ(rows(), (QStringList{"FAC1.SAMPLE_NO VARCHAR2 (50)", "FAC2.ANALYST VARCHAR2 (50)",
                                   "FAC1.LAB NUMBER", "FAC1.TEMP NUMBER"}));
    EXPECT_EQ(list->header()->sortIndicatorSection(), 2);
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // After two reorderings exactly one row is selected, and it is still FAC1.TEMP.
    const QModelIndexList selected = list->selectionModel()->selectedRows(0);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().data().toString(), "FAC1.TEMP");
    EXPECT_EQ(picker.ReturnValue, "FAC1.TEMP");
}

// The grid's context menu: "Clear Cell" on a field of a row empties that
// cell only; the check-box column has no menu.
TEST_F(AdditionalInfoGrid, ClearCellEmptiesTheCellRightClicked) {
    AdditionalInfoDialog dialog(services());
    dialog.loadControls();
    dialog.show();
    auto* grid = dialog.findChild<QTableWidget*>("sp");
    // Row 3 of fill() is grid row 2.
    fill(grid, {{3, true, "LAB_ID", "NORTH.LAB_ID"}});
    // Right-clicks the cell; the item named act is triggered on the menu
    // that comes up. True when a menu came up.
    const auto rightClick = [grid](int row, int column, const char* act) {
        // The popup is looked for from a 50 ms single-shot timer, so the look happens whether or
        // not the menu holds the emit below until it closes; looked keeps the call waiting until
        // that look has run.
        bool menuShown = false;
        bool looked = false;
        QTimer look;
        look.setSingleShot(true);
        QObject::connect(&look, &QTimer::timeout, [&menuShown, &looked, act] {
            looked = true;
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup)
                return;
            // Only a popup named mnuPopUp counts as the grid's menu.
            menuShown = popup->objectName() == "mnuPopUp";
            if (auto* action = popup->findChild<QAction*>(act))
                action->trigger();
            // Closing the popup ends the menu whether or not an action matched act.
            popup->close();
        });
        look.start(50);
        // The centre of the cell's rectangle, in the viewport coordinates that the signal carries.
        const QPoint inside = grid->visualRect(grid->model()->index(row, column)).center();
        emit grid->customContextMenuRequested(inside);
        // WaitForMoreEvents sleeps until an event arrives instead of spinning.
        while (!looked)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return menuShown;
    };
    // The check-box column opens no menu, so nothing is triggered and the check state stays.
    EXPECT_FALSE(rightClick(2, 0, "mnuClearCell"));
    EXPECT_EQ(grid->item(2, 0)->checkState(), Qt::Checked);
    EXPECT_TRUE(rightClick(2, 2, "mnuClearCell"));
    EXPECT_EQ(grid->item(2, 2)->text(), "");
    EXPECT_EQ(grid->item(2, 1)->text(), "LAB_ID");
    // No action is named none, so the menu just closes.
    EXPECT_TRUE(rightClick(2, 1, "none"));
    EXPECT_EQ(grid->item(2, 1)->text(), "LAB_ID") << "a menu closed without a choice clears nothing";
    EXPECT_TRUE(rightClick(2, 1, "mnuClearCell"));
    EXPECT_EQ(grid->item(2, 1)->text(), "");
}

// "Configure Additional Info" of the advanced dialog reads every facility's
// additional-info columns from the plant database for the target picker.
class AdditionalInfoFromPlant : public ::testing::TestWithParam<int> {};

TEST_P(AdditionalInfoFromPlant, TheAdvancedDialogOffersEachFacilitysColumns) {
    LB_REQUIRE_PG();
    // GetParam() is the dialect: 1 for Oracle, 2 for SQL Server.
    PlantDbEnvironment env(GetParam());
    ASSERT_TRUE(env.addFacility("NORTH", "North Plant"));
    ASSERT_TRUE(env.addFacility("SOUTH", "South Plant"));
    // lab_id is added to NORTH only; the picker is expected to list it upper-cased among NORTH's
    // other columns.
    ASSERT_TRUE(env.plant().addInfoColumn("NORTH", "lab_id", "varchar", 12));
    // With SOUTH's table gone, the listing must still succeed without any box, as checked further
    // down.
    ASSERT_TRUE(env.plant().exec("DROP TABLE south.datatbl_i"));
    // The environment's process disallows windows.
    env.services().setWindowsAllowed(true);
    RecordingPresenter presenter(env.services());
    AdvancedConfigDialog advanced(env.services());
    advanced.loadControls();

    QStringList offered;
    // The outer act handles the grid dialog that the button opens; the inner act, armed before
    // PickForCell, handles the picker that the grid then opens modally.
    WhenModal([&offered](QWidget* grid) {
        ASSERT_EQ(grid->objectName(), "CommonConfigAInfo");
        WhenModal([&offered](QWidget* picker) {
            QTreeView* list = pickerList(picker);
            // Each offered row is recorded as identifier | facility name.
            for (int i = 0; i < rowCount(list); ++i)
                offered << cell(list, i, 0) + " | " + cell(list, i, 3);
            EXPECT_GE(rowOf(list, "NORTH.LAB_ID"), 0);
            selectRow(list, rowOf(list, "NORTH.LAB_ID"));
            TriggerToolbar(picker, "ok");
        });
        // The modal widget is known from its object name to be the grid dialog.
        static_cast<AdditionalInfoDialog*>(grid)->PickForCell(0, 2);
        auto* cells = grid->findChild<QTableWidget*>("sp");
        cells->item(0, 0)->setCheckState(Qt::Checked);
        cells->item(0, 1)->setText("LAB_ID");
        // check applies grid row 0 as MAP1.
        TriggerToolbar(grid, "check");
        TriggerToolbar(grid, "close");
    });
    advanced.findChild<QPushButton*>("LaunchAInfoConfig")->click();
    // In the column table's key order; SOUTH, without the table, offers nothing.
    offered.sort();
    EXPECT_EQ(offered, QStringList({"NORTH.ANALYST | North Plant", "NORTH.LAB_ID | North Plant",
                                    "NORTH.METHOD | North Plant", "NORTH.REMARKS | North Plant",
                                    "NORTH.SAMPLE_NO | North Plant"}));
    EXPECT_EQ(env.config().item("TARGET\\AINFO\\MAP1\\TARGETID"), "NORTH.LAB_ID");
    EXPECT_EQ(env.config().item("TARGET\\AINFO\\MAP1\\SOURCEID"), "LAB_ID");
    EXPECT_TRUE(presenter.boxes.empty()) << presenter.prompts().join('|').toStdString();

    // The second click meets no server and must report that in exactly one box, whose prompt
    // starts with the error heading.
    env.pointAtNoServer();
    advanced.findChild<QPushButton*>("LaunchAInfoConfig")->click();
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].title, "Failed to connect to Vell OXMO");
    EXPECT_EQ(presenter.boxes[0].buttons, 48);
    EXPECT_TRUE(presenter.boxes[0].prompt.startsWith("Error :\r\n"))
        << presenter.boxes[0].prompt.toStdString();
}

// Names the instances by dialect, for example
// Dialects/AdditionalInfoFromPlant.TheAdvancedDialogOffersEachFacilitysColumns/Oracle.
INSTANTIATE_TEST_SUITE_P(Dialects, AdditionalInfoFromPlant, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });
