// The main window's menus and toolbar: their order and captions, the CSV input
// mode, Save All, the support items, and how imports started from them are
// guarded (one at a time, a close request ends a run after its write).
#include "UiTestSupport.h"
#include "core/AppInfo.h"
#include "core/ConfigStore.h"
#include "import/ImportProgress.h"
#include "platform/StopRequest.h"
#include "support/plantdb/TestProcess.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Each test gets a fresh TestProcess rooted in its own temporary home, so configuration, CSV
// settings and services never carry over between tests. The RecordingPresenter takes the message
// boxes the code under test raises and keeps their prompts, titles and button codes for the tests
// to read.
class MainWindowMenus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        // The process is built first because the presenter is built on its services, which exist
        // only once the process does.
        m_process = std::make_unique<TestProcess>(m_home.path());
        m_presenter = std::make_unique<RecordingPresenter>(services());
        services().setWindowsAllowed(true);
    }
    // The stop request is read and cleared through free functions, not through the window or the
    // process, so it outlives both. It is cleared here so that a close during a run in one test
    // does not leave a stop pending for the next.
    void TearDown() override { ClearStopRequest(); }

    // Both accessors reach into m_process and so are valid only after SetUp has run.
    Services& services() { return m_process->services(); }
    CsvSettings& csv() { return m_process->csv(); }

    // Returns the activity list's lines from top to bottom, so mid(n) gives the lines added after
    // the first n.
    QStringList listLines(const MainWindow& window) const {
        QStringList lines;
        for (int i = 0; i < window.lstActivityLog()->count(); ++i)
            lines << window.lstActivityLog()->item(i)->text();
        return lines;
    }
    //! Imports that only record which one was started.
    MainWindowImports recording(QStringList& started) {
        MainWindowImports imports;
        imports.ImportAll = [&started](RunContext& run) { started << (run.testMode() ? "test all" : "all"); };
        imports.ImportAllFromCsv = [&started](RunContext& run) {
            started << (run.testMode() ? "test csv" : "csv");
        };
        imports.ImportSelected = [&started](RunContext& run) {
            started << (run.testMode() ? "test selected" : "selected");
        };
        return imports;
    }

    QTemporaryDir m_home;
    std::unique_ptr<TestProcess> m_process;
    std::unique_ptr<RecordingPresenter> m_presenter;
};

// Each menu as one line: its entries joined by "|", "-" for a separator and
// "Sub>" before the entries of a submenu, which end with "<".
QString describe(const QMenu* menu) {
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            entries << "-";
        else if (action->menu())
            entries << action->text() + ">" + describe(action->menu()) + "<";
        else
            entries << action->text();
    }
    return entries.join('|');
}

} // namespace

// The window is not prepared here, so the constructor alone builds the whole menu bar with its
// access keys and separators.
TEST_F(MainWindowMenus, MenusInTheirOrderWithAccessKeysAndSeparators) {
    MainWindow window(services());
    const QStringList expected = {
        "&File: Import &All|Import For Selected &Variables|-|E&xit",
        "&Configuration: &Connection to Vell OXMO|Co&llector Configuration|&Source Configuration|Automated "
        "&Import Configuration|&Advanced Configuration|-|Sa&ve All Configuration",
        "&Automated Import: &Activity Log View|&Status And Control|&Last Run Dates",
        "&Test: &Source Read Test|-|Test Connection to Vell OXMO|Test Import All|Test Import For Selected "
        "&Variables",
        "&Utilities: Upload definition file to Vell OXMO",
        "&Support: &Release Notes|Getting &Support",
        "&Help: &Contents|Cha&pters>Step-by-step Configuration Instructions|Introduction|How To's|Main "
        "Menu|Release Notes>Interface|Type|Platform<|Interface Specific Topics<|-|&About",
    };
    QStringList menus;
    for (const QAction* top : window.menuBar()->actions())
        menus << top->text() + ": " + describe(top->menu());
    EXPECT_EQ(menus, expected);
}

TEST_F(MainWindowMenus, ToolbarButtonsKeysAndTooltipsWithSeparators) {
    MainWindow window(services());
    // The toolbar is found by its object name. Each button is described as caption, object name
    // and tooltip, so a renamed action fails the test as well.
    const QToolBar* toolBar = window.findChild<QToolBar*>("myToolBar");
    ASSERT_NE(toolBar, nullptr);
    QStringList buttons;
    for (const QAction* action : toolBar->actions())
        buttons << (action->isSeparator()
                        ? "-"
                        : action->text() + "/" + action->objectName() + "/" + action->toolTip());
    const QStringList expected = {
        "Import All/tbwizard/Imports Data For a Specified Date Range",
        "-",
        "Import For Vars/tbselectvar/Imports Data For a Set of Variables",
        "-",
        "Activity Log View/tbsetup/Activity Log View",
        "-",
        "Help/tbhelp/Displays Interface Documentation and Help",
        "-",
        "About .../tbvoxmo/Displays Information about this interface version",
        "-",
        "Exit/tbexit/Exists Application",
    };
    EXPECT_EQ(buttons, expected);
}

// Six entries are triggered in a fixed order and only the enabled ones run. With CSV input on,
// tbwizard starts "csv", mnuImportAll "all" and mnuTestImportAll "test all", and the three
// selected-variable entries are disabled, which gives three labels. With it off, tbwizard and
// mnuImportAll both start "all", and the selected entries add "selected", "selected" and "test
// selected".
TEST_F(MainWindowMenus, CsvInputSendsTheToolbarToTheCsvListButTheMenuToImportAll) {
    struct Row {
        const char* name;
        bool csvInput;
        QStringList started;
        bool entriesEnabled;
    };
    const Row rows[] = {
        {"CSV input on", true, {"csv", "all", "test all"}, false},
        {"CSV input off", false, {"all", "all", "test all", "selected", "selected", "test selected"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The mode is set before the window is built and prepared, and each row gets a new window,
        // so every row is read in its own mode.
        csv().CsvInputEnabled = row.csvInput;
        QStringList started;
        MainWindow window(services());
        window.setImports(recording(started));
        window.prepareWindow();
        for (const char* name : {"tbwizard", "mnuImportAll", "mnuTestImportAll", "tbselectvar",
                                 "mnuImportSelected", "mnuTestImportSelected"}) {
            QAction* action = window.action(name);
            ASSERT_NE(action, nullptr) << name;
            // Disabled actions are skipped rather than triggered, so they add nothing to started.
            if (action->isEnabled())
                action->trigger();
        }
        EXPECT_EQ(started, row.started);
        for (const char* name : {"tbselectvar", "mnuImportSelected", "mnuConnection", "mnuCollector",
                                 "mnuTestConnection", "mnuTestImportSelected", "mnuUpload"})
            EXPECT_EQ(window.action(name)->isEnabled(), row.entriesEnabled) << name;
        // The activity log view stays enabled in both modes, unlike the entries checked just
        // above.
        EXPECT_TRUE(window.action("tbsetup")->isEnabled());
    }
}

// Even with nothing changed, Save All reports exactly one box. Its prompt and its button code are
// pinned as they stand.
TEST_F(MainWindowMenus, SaveAllWithNothingChangedStillSaysSaved) {
    MainWindow window(services());
    window.prepareWindow();
    window.action("mnuSaveAll")->trigger();
    ASSERT_EQ(m_presenter->boxes.size(), 1u);
    EXPECT_EQ(m_presenter->boxes[0].prompt, "Saved successfully");
    EXPECT_EQ(m_presenter->boxes[0].buttons, 64);
}

// The support items lead to pages of the local help, which need no network:
// the release notes, and what to collect and whom to ask.
TEST_F(MainWindowMenus, SupportItemsOpenTheirLocalHelpPage) {
    // The help folder sits under the test's temporary home, so the pages it opens are all local
    // files made by this test.
    const QString help = m_home.path() + "/help";
    ASSERT_TRUE(QDir().mkpath(help));
    services().setHelpFolder(help);
    struct Row {
        const char* entry;
        const char* page;
        bool present;
        QStringList opened;
        QStringList boxes;
    };
    const Row rows[] = {
        {"mnuReleaseNotes", "13622", true, {"13622.html"}, {}},
        {"mnuUpdates", "13623", true, {"13623.html"}, {}},
        {"mnuUpdates", "13623", false, {}, {"Unable to display help"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.entry) + (row.present ? "" : ", page missing"));
        // Opening the file write-only creates it empty, and it is closed when page goes out of
        // scope at the end of the row. The missing-page row comes last and removes the 13623.html
        // that the row before it made, so the order of the rows matters.
        QFile page(help + "/" + row.page + ".html");
        if (row.present)
            ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        else
            page.remove();
        MainWindow window(services());
        QStringList opened;
        // The opener replaces the real URL handling. It records each page relative to the help
        // folder and reports success, so nothing is shown outside the test.
        window.setUrlOpener([&opened, &help](const QUrl& url) {
            EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
            opened << QDir(help).relativeFilePath(url.toLocalFile());
            return true;
        });
        // The presenter lives across all rows, so its boxes are cleared to keep each row's
        // expected prompts apart.
        m_presenter->boxes.clear();
        window.action(row.entry)->trigger();
        EXPECT_EQ(opened, row.opened);
        EXPECT_EQ(m_presenter->prompts(), row.boxes);
    }
}

// While the first run is going, the two further triggers are each refused with an activity line,
// so runs stays at 1 and the refusal line appears twice. The entry stays enabled during the run,
// so the refusal comes from the running check, not from a greyed entry. After the run,
// importRunning is false again.
TEST_F(MainWindowMenus, AnImportStartedDuringARunIsRefusedWithALine) {
    MainWindow window(services());
    window.prepareWindow();
    int runs = 0;
    MainWindowImports imports;
    imports.ImportAll = [&](RunContext&) {
        ++runs;
        // A menu click handled while the run lets pending events run.
        window.action("mnuImportAll")->trigger();
        window.action("mnuTestImportAll")->trigger();
        EXPECT_TRUE(window.action("mnuImportAll")->isEnabled());
    };
    window.setImports(imports);
    window.action("mnuImportAll")->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(listLines(window).filter("An import is already running").size(), 2);
    EXPECT_FALSE(window.importRunning());
}

// A test import reads like a real one until its end: its first line and the
// status bar say that it is a test run.
TEST_F(MainWindowMenus, ATestRunBeginsWithItsLineAndTheStatusBarSaysSo) {
    const QString toPlant =
        "TEST RUN: results are read, matched and counted as in a real import, but nothing "
        "will be stored: Vell OXMO is NEVER modified.";
    const QString toCsv = "TEST RUN: results are read, matched and written to the CSV file as in a real "
                          "import, but the file is not uploaded and Vell OXMO is NEVER modified.";
    struct Row {
        const char* entry;
        bool csvOutput;
        QString firstLine; // empty: no line of its own
        QString status;
    };
    // Only test entries add a first line and set the run-mode label. CSV output changes which line
    // a test run shows, and real runs from the menu or the toolbar add neither.
    const Row rows[] = {
        {"mnuTestImportAll", false, toPlant, "Test run"},
        {"mnuTestImportSelected", false, toPlant, "Test run"},
        {"mnuTestImportAll", true, toCsv, "Test run"},
        {"mnuImportAll", false, {}, ""},
        {"tbwizard", false, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.entry) + (row.csvOutput ? " with CSV output" : ""));
        csv().CsvOutputEnabled = row.csvOutput;
        MainWindow window(services());
        window.prepareWindow();
        const qsizetype before = listLines(window).size();
        QStringList newLines;
        QString status;
        auto* runMode = window.statusBar()->findChild<QLabel*>("lblRunMode");
        ASSERT_NE(runMode, nullptr);
        // The import itself takes a snapshot of the new lines and of the run-mode label while the
        // run is in progress. Afterwards the label is checked again to be empty, so the mode is
        // cleared once the run ends.
        auto import = [&](RunContext&) {
            newLines = listLines(window).mid(before);
            status = runMode->text();
        };
        // The same lambda fills every import slot, so whichever import an entry starts, it takes
        // the snapshot.
        window.setImports({import, import, import});
        window.action(row.entry)->trigger();
        EXPECT_EQ(newLines, row.firstLine.isEmpty() ? QStringList() : QStringList{row.firstLine});
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(runMode->text(), "");
    }
}

// Inside the run, close() is refused and the window stays visible, but a stop is requested, which
// the run sees through StopRequested. The window closes only after the run returns.
TEST_F(MainWindowMenus, ClosingDuringARunAsksTheRunToStopAndClosesAfterIt) {
    MainWindow window(services());
    window.prepareWindow();
    window.show();
    bool stopSeen = false;
    MainWindowImports imports;
    imports.ImportAll = [&](RunContext&) {
        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.isVisible());
        stopSeen = StopRequested();
    };
    window.setImports(imports);
    window.action("mnuImportAll")->trigger();
    EXPECT_TRUE(stopSeen);
    // The deferred close happens only once pending events are handled after the run; before that
    // the window is still visible.
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowMenus, TheStatusBarShowsFacilityAndRecordAFewTimesASecond) {
    MainWindow window(services());
    window.prepareWindow();
    // The reporter writes to the window, and progressText shows what it last put in the status
    // bar.
    ImportProgressReporter progress(&window);
    progress.facility(2, 3, "NORTH", "North Plant");
    EXPECT_EQ(window.progressText(), "Facility 2 of 3: North Plant");
    progress.record(1, 500);
    EXPECT_EQ(window.progressText(), "Facility 2 of 3: North Plant");
    // The first record comes right after the facility: too soon for a report.
    progress.record(2, 500);
    EXPECT_EQ(window.progressText(), "Facility 2 of 3: North Plant");
    // The record equal to the total is shown although little time has passed since the ones before
    // it, which were held back.
    progress.record(500, 500);
    EXPECT_EQ(window.progressText(), "Facility 2 of 3: North Plant, record 500 of 500");
    progress.ended();
    EXPECT_EQ(window.progressText(), "");
}

// The definition upload from the menu: an upload that does not happen (here
// the plant database cannot be reached, which its own box says first) is told
// with the box and the activity line.
TEST_F(MainWindowMenus, AnUploadThatDoesNotHappenIsToldWithABoxAndALine) {
    // The test environment has no plant database to reach, so the database's own error box comes
    // first and the upload's failure box comes last.
    MainWindow window(services());
    window.prepareWindow();
    window.findChild<QAction*>("mnuUpload")->trigger();
    ASSERT_GE(m_presenter->boxes.size(), 2u);
    EXPECT_TRUE(m_presenter->boxes.front().prompt.startsWith("Error :"))
        << m_presenter->boxes.front().prompt.toStdString();
    EXPECT_EQ(m_presenter->boxes.back().prompt, "Failed to upload");
    EXPECT_EQ(m_presenter->boxes.back().buttons, 0);
    EXPECT_TRUE(listLines(window).contains("Upload Failed."));
}
