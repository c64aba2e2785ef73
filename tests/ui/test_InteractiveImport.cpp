// Interactive imports from the main window's menus against a substitute plant
// database and a SQLite laboratory: Import All through the real date dialog,
// and Import Selected through the real picker, with their lines and values.
#include "UiTestSupport.h"
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/TextLogger.h"
#include "import/ImportSelected.h"
#include "import/RunContext.h"
#include "source/LimsFixture.h"
#include "source/SourceSettings.h"
#include "support/plantdb/PlantDbEnvironment.h"
#include "ui/MainWindow.h"
#include "ui/SourceConfigDialog.h"
#include "ui/VariablePickerDialog.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// addCollector must return kCollector for build to succeed. The run is pointed at this id in the
// configuration below.
constexpr int kCollector = 3;
constexpr int kZone = 5;

// All times are local, in May 2024.
QDateTime on(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute));
}

// A plant with two facilities (one variable each, both measured in the
// laboratory on 14 May) and a collector they are linked to.
struct Plant {
    PlantDbEnvironment env{2};
    std::unique_ptr<LimsFixture> lims;
    int north = 0;
    int south = 0;

    // Returns false at the first failed step, so callers can ASSERT on it. One variable is added
    // twice with only its facility changed, giving two ids. The laboratory result at 09:00 on 14
    // May lies inside the range chooseRange picks.
    bool build() {
        if (!env.addFacility("North", "North Plant") || !env.addFacility("South", "South Plant"))
            return false;
        if (!env.plant().addTimeZone(kZone, "Eastern Standard Time") ||
            env.plant().addCollector("Lab Link", kCollector, kZone) != kCollector)
            return false;
        PlantVariable variable;
        variable.name = "Inlet pH";
        variable.limsLoc = "INLET";
        variable.limsTest = "PH";
        variable.collector = kCollector;
        variable.decplaces = 1;
        variable.facility = "North";
        north = env.plant().addVariable(variable);
        variable.facility = "South";
        south = env.plant().addVariable(variable);
        lims = std::make_unique<LimsFixture>(LimsDriver::Sqlite, env.config(), env.logger());
        lims->useAsSource(DefaultSourceQuery(), 2);
        lims->addFolder(1, "Lab");
        lims->addProgram("IN", "INLET");
        lims->addOrder("S1", "2024-05-14 08:00:00", "IN", 1);
        lims->addResult("S1", "PH", "7.5", "", on(14, 9));
        ConfigStore& config = env.config();
        // The run takes its collector from this item, and both variables are linked to that
        // collector.
        config.setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector));
        for (const char* side : {"SOURCE", "TARGET"}) {
            config.setItem(QString(side) + "\\RECOVERY\\ATTEMPTS", "1");
            config.setItem(QString(side) + "\\RECOVERY\\SECONDS", "0");
        }
        env.services().setWindowsAllowed(true);
        // Non-zero ids show that both variable inserts succeeded.
        return north > 0 && south > 0;
    }
    // Returns the last matching curvalue, or an empty string when no row exists. Tests use the
    // empty string to mean nothing was written.
    QString stored(const QString& schema, int id) {
        QString value;
        for (const QVariantMap& r : env.plant().rows("select curvalue from " + schema +
                                                     ".datatbl where varid = " + QString::number(id)))
            value = r["curvalue"].toString();
        return value;
    }
    // Counts stored last-run rows. The interactive Import All is expected to leave none.
    int lastRunRows() { return env.plant().scalar("select count(*) from qorroot.g2_server_run").toInt(); }
};

// 14 May 00:00 to 15 May 10:00 covers the 09:00 result. The wizard button confirms the dialog.
void chooseRange(QWidget* dialog) {
    dialog->findChild<QDateTimeEdit*>("dtStart")->setDateTime(
        QDateTime(QDate(2024, 5, 14), QTime(0, 0), Qt::UTC));
    dialog->findChild<QDateTimeEdit*>("dtEnd")->setDateTime(
        QDateTime(QDate(2024, 5, 15), QTime(10, 0), Qt::UTC));
    TriggerToolbar(dialog, "wizard");
}

QStringList listLines(const MainWindow& window) {
    QStringList lines;
    for (int i = 0; i < window.lstActivityLog()->count(); ++i)
        lines << window.lstActivityLog()->item(i)->text();
    return lines;
}

// The window's progress, and something done as the given facility (1-based) begins.
class ProgressHook : public ImportProgress {
public:
    ProgressHook(MainWindow& window, int facility, std::function<void()> hook)
        : m_window(window), m_facility(facility), m_hook(std::move(hook)) {}
    // The call is forwarded to the window first. std::exchange empties m_hook before calling it,
    // so the hook fires once even if this facility starts again or the hook re-enters.
    void facilityStarted(int index, int count, const QString& facility, const QString& name) override {
        m_window.facilityStarted(index, count, facility, name);
        if (index == m_facility && m_hook)
            std::exchange(m_hook, nullptr)();
    }
    void recordReached(int record, int count) override { m_window.recordReached(record, count); }
    void runEnded() override { m_window.runEnded(); }

private:
    MainWindow& m_window;
    int m_facility;
    std::function<void()> m_hook;
};

} // namespace

// A real Import All through the date dialog writes 7.5 into both facilities, stores no last-run
// row and raises no message box.
TEST(InteractiveImport, MenuImportAllThroughTheDateDialogWritesAndStoresNoLastRun) {
    LB_REQUIRE_PG();
    Plant plant;
    ASSERT_TRUE(plant.build());
    RecordingPresenter presenter(plant.env.services());
    MainWindow window(plant.env.services());
    window.prepareWindow();
    // Queued before the menu action, which blocks until the dialog closes.
    WhenModal(chooseRange);
    window.action("mnuImportAll")->trigger();
    const QStringList lines = listLines(window);
    EXPECT_TRUE(lines.contains("Date Range selected : from 05/14/2024 00:00:00 to 05/15/2024 10:00:00"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Import was successful."));
    EXPECT_EQ(plant.stored("north", plant.north), "7.5");
    EXPECT_EQ(plant.stored("south", plant.south), "7.5");
    EXPECT_EQ(plant.lastRunRows(), 0);
    EXPECT_TRUE(presenter.boxes.empty()) << presenter.prompts().join('\n').toStdString();
}

// The test variant reports success but leaves the stored value empty.
TEST(InteractiveImport, TestImportAllWritesNothing) {
    LB_REQUIRE_PG();
    Plant plant;
    ASSERT_TRUE(plant.build());
    RecordingPresenter presenter(plant.env.services());
    MainWindow window(plant.env.services());
    window.prepareWindow();
    WhenModal(chooseRange);
    window.action("mnuTestImportAll")->trigger();
    EXPECT_TRUE(listLines(window).contains("Import was successful."));
    EXPECT_EQ(plant.stored("north", plant.north), "");
}

TEST(InteractiveImport, ImportSelectedImportsOnlyThePickedRowsWithItsLines) {
    LB_REQUIRE_PG();
    Plant plant;
    ASSERT_TRUE(plant.build());
    // Verbosity is raised before the run, and the detail line checked below is expected under it.
    plant.env.logger().setVerbosity(1);
    RecordingPresenter presenter(plant.env.services());
    MainWindow window(plant.env.services());
    window.prepareWindow();
    WhenModal([&](QWidget* picker) {
        // The window is shown while the details are read; the sort waits for them.
        auto* dialog = qobject_cast<VariablePickerDialog*>(picker);
        ASSERT_TRUE(dialog);
        // The wait is capped at 30 seconds. Processing events lets the detail loading finish
        // before the rows are read.
        QDeadlineTimer deadline(30000);
        while (dialog->loadingDetails() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        auto* list = picker->findChild<QTableView*>("lpVars");
        ASSERT_EQ(list->model()->rowCount(), 2);
        // Rows are sorted by facility name: North Plant first.
        EXPECT_EQ(list->model()->index(0, VariablePickerDialog::FacilID).data().toString(), "NORTH");
        // Row 1 is South after the sort. The date dialog opens only after the picker confirms, so
        // its action is queued here.
        list->selectRow(1);
        WhenModal(chooseRange);
        TriggerToolbar(picker, "wizard");
    });
    window.action("mnuImportSelected")->trigger();
    const QStringList lines = listLines(window);
    EXPECT_TRUE(lines.contains("User selected 1 variable(s) in 1 facility(s) that are linked to Collector 3"))
        << lines.join('\n').toStdString();
    // The detail line joins the upper-case facility and the variable id with a tilde.
    EXPECT_TRUE(lines.contains("User Selected Variable Detail : SOUTH~" + QString::number(plant.south)));
    EXPECT_TRUE(lines.contains("Import was successful."));
    EXPECT_EQ(plant.stored("north", plant.north), "");
    EXPECT_EQ(plant.stored("south", plant.south), "7.5");
}

TEST(InteractiveImport, ImportSelectedEndsWithItsOwnLines) {
    LB_REQUIRE_PG();
    struct Row {
        const char* name;
        std::function<void(QWidget*)> act;
        QString line;
    };
    // Cancel and the window frame both end with the cancel line. Confirming with no row selected
    // ends with the nothing-to-import line.
    const Row rows[] = {
        {"cancelled", [](QWidget* picker) { TriggerToolbar(picker, "cancel"); }, "Import cancelled by user."},
        {"closed by the frame", [](QWidget* picker) { picker->close(); }, "Import cancelled by user."},
        {"nothing selected", [](QWidget* picker) { TriggerToolbar(picker, "wizard"); },
         "Nothing to import into at this time."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh plant and window for each row keep one row's result from reaching the next.
        Plant plant;
        ASSERT_TRUE(plant.build());
        RecordingPresenter presenter(plant.env.services());
        MainWindow window(plant.env.services());
        window.prepareWindow();
        WhenModal(row.act);
        window.action("mnuImportSelected")->trigger();
        EXPECT_EQ(listLines(window).last(), row.line);
    }
}

TEST(InteractiveImport, ImportSelectedIsNotForServiceMode) {
    LB_REQUIRE_PG();
    Plant plant;
    ASSERT_TRUE(plant.build());
    // A run built with these options is rejected by ImportSelected before any facility scan, as
    // the log lines below show.
    RunContext scheduled(plant.env.services(), RunContext::Options{false, true, {}});
    ImportSelected(scheduled);
    const QStringList lines = plant.env.logLines();
    EXPECT_TRUE(lines.last().endsWith("Operation is not supported in NTSERVICE mode."))
        << lines.last().toStdString();
    EXPECT_FALSE(lines.join('\n').contains("Scanning all facilities"));
}

// A window's run reads the settings as they were when it started: a source
// query applied from its dialog while the run is between its two facilities
// is for the next run.
TEST(InteractiveImport, ASettingAppliedDuringARunIsForTheNextRun) {
    LB_REQUIRE_PG();
    Plant plant;
    ASSERT_TRUE(plant.build());
    RecordingPresenter presenter(plant.env.services());
    MainWindow window(plant.env.services());
    window.prepareWindow();
    // Wrapping the default query with a false condition keeps its columns but returns no rows.
    const QString findsNothing = "SELECT * FROM (" + DefaultSourceQuery() + ") q WHERE 1 = 0";
    bool applied = false;
    // Facility 2 is South, the second facility. Applying the query between the facilities changes
    // the stored setting. South still receives 7.5, which shows the run kept the query it started
    // with.
    ProgressHook hook(window, 2, [&] {
        SourceConfigDialog dialog(plant.env.services());
        dialog.loadControls();
        dialog.findChild<QPlainTextEdit*>("txtSourceQuery")->setPlainText(findsNothing);
        applied = dialog.ApplySettings();
    });
    window.setProgressDisplay(&hook);
    WhenModal(chooseRange);
    window.action("mnuImportAll")->trigger();
    ASSERT_TRUE(applied);
    // The applied query is in the configuration at once, even though the running import did not
    // use it.
    EXPECT_TRUE(plant.env.config().item("K52907\\SOURCE_QUERY").endsWith("WHERE 1 = 0"));
    EXPECT_EQ(plant.stored("north", plant.north), "7.5");
    EXPECT_EQ(plant.stored("south", plant.south), "7.5") << listLines(window).join('\n').toStdString();

    // The next run reads with the new query, which finds nothing.
    ASSERT_TRUE(plant.env.plant().exec("delete from north.datatbl; delete from south.datatbl"));
    // The window reports its own progress again, without the hook.
    window.setProgressDisplay(nullptr);
    window.lstActivityLog()->clear();
    WhenModal(chooseRange);
    window.action("mnuImportAll")->trigger();
    const QStringList lines = listLines(window);
    // One such line per facility, because the new query finds no rows for either.
    EXPECT_EQ(lines.count("Loaded 0 record(s) from source."), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(plant.stored("north", plant.north), "");
    EXPECT_EQ(plant.stored("south", plant.south), "");
}
