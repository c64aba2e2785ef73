/*
 * Builds the main window: an activity list, the clicked line and run state in the status bar, and
 * menus and a toolbar whose actions are found again by object name. prepareWindow, called after
 * construction, creates the dialogs that answer a run's questions. It also registers the window
 * and its password prompt with the shared services, which the destructor undoes. Imports go
 * through the m_imports functions with a RunContext, and only one runs at a time. Closing during a
 * run asks it to stop, and the window closes once runEnded sees the run finished.
 */
#include "ui/MainWindow.h"

#include "core/ConfigStore.h"
#include "core/HelpTopic.h"
#include "core/Services.h"
#include "core/TextConversions.h"
#include "csvcloud/CsvImportWorkflows.h"
#include "import/DateRangeQuestion.h"
#include "import/ImportSelected.h"
#include "import/ImportWorkflows.h"
#include "platform/StopRequest.h"
#include "ui/ActivityLineDelegate.h"
#include "ui/DateRangeDialogs.h"
#include "ui/DefinitionFileDialog.h"
#include "ui/HelpButton.h"
#include "ui/OffWindowThread.h"
#include "ui/ProtectionDialogs.h"
#include "ui/ToolBarButton.h"
#include "ui/UiIcons.h"
#include "ui/VariablePickerDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <array>

namespace limsbridge {

namespace {

struct HelpChapter {
    const char* caption;
    const char* topic;
};

// Help chapters in menu order; the last one is preceded by the Release Notes submenu built from
// kReleaseNoteChapters.
constexpr std::array<HelpChapter, 5> kChapters = {{
    {"Step-by-step Configuration Instructions", "12069"},
    {"Introduction", "2T2S2V"},
    {"How To's", "4A6A5S"},
    {"Main Menu", "2B1I3K"},
    {"Interface Specific Topics", "7Q7F2O"},
}};

constexpr std::array<HelpChapter, 3> kReleaseNoteChapters = {{
    {"Interface", "13622"},
    {"Type", "12322"},
    {"Platform", "12033"},
}};

// The entries that CSV input switches off: with the variables coming from a
// file, nothing about the plant database's variables or collectors applies.
constexpr std::array<const char*, 6> kCsvOffEntries = {
    "mnuImportSelected", "mnuConnection",         "mnuCollector",
    "mnuTestConnection", "mnuTestImportSelected", "mnuUpload",
};

// A label that wraps its text and asks for the rows that takes: in a status
// bar a wrapping label otherwise gets one row and shows the rest cut off.
class WrappedLineLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setLine(const QString& text) {
        setText(text);
        setToolTip(text);
        fitHeight();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fitHeight();
    }

private:
    // heightForWidth gives the height the wrapped text needs at the current width. A non-positive
    // answer is ignored, and the minimum height is only set when it changes.
    void fitHeight() {
        const int needed = heightForWidth(width());
        if (needed > 0 && needed != minimumHeight())
            setMinimumHeight(needed);
    }
};

} // namespace

// The real workflows; csvOutput is the CSV writer handed to every RunContext.
MainWindowImports DefaultMainWindowImports() {
    MainWindowImports imports;
    imports.ImportAll = ImportAll;
    imports.ImportSelected = ImportSelected;
    imports.ImportAllFromCsv = ImportAllFromCsv;
    imports.csvOutput = RunImportToCsv;
    return imports;
}

MainWindow::MainWindow(Services& services, QWidget* parent)
    : QMainWindow(parent), m_services(services), m_cloudOperations(services),
      m_imports(DefaultMainWindowImports()),
      m_openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    m_activityLog = new QListWidget(this);
    m_activityLog->setObjectName("lstActivityLog");
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_activityLog->setFont(fixed);
    m_activityLog->setUniformItemSizes(true);
    // The delegate is told of each added line and each clear, so it must exist before any line is
    // appended.
    m_lines = new ActivityLineDelegate(m_activityLog);
    setCentralWidget(m_activityLog);
    // While the cloud service or the service manager is asked, the window keeps painting.
    m_services.setWaitingWork([this](const std::function<void()>& work) { m_offWindow.run(work); });
    statusBar()->setObjectName("StatusBar1");
    // The clicked line, whole: wrapped over as many rows as it takes.
    m_clickedLine = new WrappedLineLabel(this);
    m_clickedLine->setObjectName("lblActivityLine");
    m_clickedLine->setWordWrap(true);
    m_clickedLine->setTextFormat(Qt::PlainText);
    m_clickedLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_clickedLine->setFont(fixed);
    // Stretch 1 lets the clicked line take the width that the two permanent labels leave.
    statusBar()->addWidget(m_clickedLine, 1);
    m_runMode = new QLabel(this);
    m_runMode->setObjectName("lblRunMode");
    statusBar()->addPermanentWidget(m_runMode);
    m_progress = new QLabel(this);
    m_progress->setObjectName("lblProgress");
    statusBar()->addPermanentWidget(m_progress);
    connect(m_activityLog, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showClickedLine(item->text()); });
    setWindowIcon(UiIcon("voxmo"));
    buildMenus();
    buildToolBar();
    resize(900, 600);
}

MainWindow::~MainWindow() {
    // Registrations are withdrawn so the services do not call into a destroyed window; each is
    // cleared only if it still points at this window's object.
    m_services.setWaitingWork({});
    if (m_services.activitySink() == this)
        m_services.setActivitySink(nullptr);
    if (m_protection && m_services.passwordPrompt() == m_protection.get())
        m_services.setPasswordPrompt(nullptr);
}

void MainWindow::prepareWindow() {
    m_dateDialogs = std::make_unique<DateRangeDialogs>(m_services, this);
    m_picker = std::make_unique<VariablePickerDialogs>(m_services, this);
    m_protection = std::make_unique<ProtectionDialogs>(m_services, this);
    m_services.setPasswordPrompt(m_protection.get());
    m_services.setActivitySink(this);
    clear();
    m_services.logActivity("Configuration loaded from " + m_services.config().path(), 0);
    // A missing or unparsable ID and an ID of 0 both count as no designation and add two warning
    // lines.
    const auto interfaceId =
        TextConversions::ToDouble(m_services.config().item("ZURIVARU\\G2_SERVER_INTERFACE_ID"));
    if (!interfaceId || *interfaceId == 0) {
        appendLine("WARNING : No designation has been made for this collector instance. Use "
                   "'Configuration\\Collector Configuration' to set it.");
        appendLine("Go to 'Help\\Chapters\\Step-by-step Configuration Instructions' for configuration help");
    }
    // CSV mode is applied last, after the menus and toolbar exist, because it looks actions up by
    // name.
    ApplyCsvInputMode();
}

void MainWindow::ApplyCsvInputMode() {
    // With CSV input on, the variable button and every entry in kCsvOffEntries are disabled. With
    // it off they are enabled again, along with the setup button, the automated-import
    // configuration entry and menu; otherwise their state is left as it was.
    const bool csvInput = m_services.csv().CsvInputEnabled;
    action("tbselectvar")->setEnabled(!csvInput);
    for (const char* name : kCsvOffEntries)
        action(name)->setEnabled(!csvInput);
    if (!csvInput) {
        action("tbsetup")->setEnabled(true);
        action("mnuServiceConfig")->setEnabled(true);
        m_automatedMenu->setEnabled(true);
    }
}

QAction* MainWindow::action(const QString& objectName) const {
    // Looks the action up by object name among the window's children; a name with no action gives
    // null.
    return findChild<QAction*>(objectName);
}

QAction* MainWindow::addEntry(QMenu* menu, const QString& caption, const QString& name,
                              std::function<void()> handler) {
    QAction* entry = menu->addAction(caption);
    entry->setObjectName(name);
    if (handler)
        connect(entry, &QAction::triggered, this, [this, handler] { runHandler(handler); });
    return entry;
}

void MainWindow::buildMenus() {
    // Entries whose dialogs this version does not have yet are listed, so the
    // menus keep their order, and do nothing.
    QMenu* file = menuBar()->addMenu("&File");
    addEntry(file, "Import &All", "mnuImportAll", [this] { runImport(m_imports.ImportAll, false); });
    addEntry(file, "Import For Selected &Variables", "mnuImportSelected",
             [this] { runImport(m_imports.ImportSelected, false); });
    file->addSeparator();
    addEntry(file, "E&xit", "mnuExit", [this] { close(); });

    QMenu* configuration = menuBar()->addMenu("&Configuration");
    addEntry(configuration, "&Connection to Vell OXMO", "mnuConnection", [this] { OpenConnectionDialog(); });
    addEntry(configuration, "Co&llector Configuration", "mnuCollector", [this] { OpenCollectorDialog(); });
    addEntry(configuration, "&Source Configuration", "mnuSourceConfig", [this] { OpenSourceConfigDialog(); });
    addEntry(configuration, "Automated &Import Configuration", "mnuServiceConfig",
             [this] { OpenServiceConfigDialog(); });
    addEntry(configuration, "&Advanced Configuration", "mnuAdvanced", [this] {
        OpenAdvancedDialog();
        // CSV mode is reapplied after the advanced dialog, so the entries follow whatever CSV
        // setting it leaves.
        ApplyCsvInputMode();
    });
    configuration->addSeparator();
    addEntry(configuration, "Sa&ve All Configuration", "mnuSaveAll", [this] { SaveAllConfiguration(); });

    m_automatedMenu = menuBar()->addMenu("&Automated Import");
    m_automatedMenu->setObjectName("mnuAutomatedImport");
    addEntry(m_automatedMenu, "&Activity Log View", "mnuActivityView", [this] { OpenActivityView(); });
    addEntry(m_automatedMenu, "&Status And Control", "mnuStatusControl", [this] { OpenServiceControl(); });
    addEntry(m_automatedMenu, "&Last Run Dates", "mnuLastRun", [this] { OpenLastRunViewer(); });

    QMenu* test = menuBar()->addMenu("&Test");
    addEntry(test, "&Source Read Test", "mnuSourceReadTest", [this] { OpenSourceReadTest(); });
    test->addSeparator();
    addEntry(test, "Test Connection to Vell OXMO", "mnuTestConnection", [this] { TestConnectionToTarget(); });
    addEntry(test, "Test Import All", "mnuTestImportAll", [this] { runImport(m_imports.ImportAll, true); });
    addEntry(test, "Test Import For Selected &Variables", "mnuTestImportSelected",
             [this] { runImport(m_imports.ImportSelected, true); });

    QMenu* utilities = menuBar()->addMenu("&Utilities");
    addEntry(utilities, "Upload definition file to Vell OXMO", "mnuUpload",
             [this] { UploadDefinitionFromMenu(m_services, this); });

    QMenu* support = menuBar()->addMenu("&Support");
    addEntry(support, "&Release Notes", "mnuReleaseNotes", [this] { OpenSupportPage(false); });
    addEntry(support, "Getting &Support", "mnuUpdates", [this] { OpenSupportPage(true); });

    QMenu* help = menuBar()->addMenu("&Help");
    addEntry(help, "&Contents", "mnuHelpContents", [this] { ShowHelpOrSay(m_services, "12036"); });
    QMenu* chapters = help->addMenu("Cha&pters");
    auto addChapter = [this](QMenu* menu, const HelpChapter& chapter) {
        const QString topic = QString::fromLatin1(chapter.topic);
        // Object names join mnuHelp and the topic, so each chapter entry has its own name as long
        // as the topics differ.
        addEntry(menu, QString::fromUtf8(chapter.caption), "mnuHelp" + topic,
                 [this, topic] { ShowHelpOrSay(m_services, topic); });
    };
    // The Release Notes submenu is inserted just before the last chapter. With five chapters, it
    // is added at i == 4, between "Main Menu" and "Interface Specific Topics".
    for (size_t i = 0; i < kChapters.size(); ++i) {
        if (i == kChapters.size() - 1) {
            QMenu* notes = chapters->addMenu("Release Notes");
            for (const HelpChapter& chapter : kReleaseNoteChapters)
                addChapter(notes, chapter);
        }
        addChapter(chapters, kChapters[i]);
    }
    help->addSeparator();
    addEntry(help, "&About", "mnuAbout", [this] { ShowAbout(); });
}

void MainWindow::buildToolBar() {
    QToolBar* toolBar = addToolBar("myToolBar");
    toolBar->setObjectName("myToolBar");
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Button {
        const char* caption;
        const char* key;
        const char* tip;
        std::function<void()> handler;
    };
    const Button buttons[] = {
        {"Import All", "wizard", "Imports Data For a Specified Date Range",
         [this] {
             // The choice is made at click time, so the button follows a CSV setting changed after
             // the toolbar was built.
             runImport(m_services.csv().CsvInputEnabled ? m_imports.ImportAllFromCsv : m_imports.ImportAll,
                       false);
         }},
        {"Import For Vars", "selectvar", "Imports Data For a Set of Variables",
         [this] {
             // With CSV input on, this button does nothing even when it is triggered.
             if (!m_services.csv().CsvInputEnabled)
                 runImport(m_imports.ImportSelected, false);
         }},
        {"Activity Log View", "setup", "", [this] { OpenActivityView(); }},
        {"Help", "help", "Displays Interface Documentation and Help",
         [this] { ShowHelpOrSay(m_services, "12036"); }},
        {"About ...", "voxmo", "Displays Information about this interface version", [this] { ShowAbout(); }},
        {"Exit", "exit", "Exists Application", [this] { close(); }},
    };
    bool first = true;
    for (const Button& button : buttons) {
        // A separator goes between buttons, not before the first.
        if (!first)
            toolBar->addSeparator();
        first = false;
        QAction* entry = AddToolBarButton(toolBar, button.key, button.caption);
        // The name is tb plus the key, e.g. "tbselectvar", which is the name ApplyCsvInputMode
        // looks for.
        entry->setObjectName(QString("tb") + button.key);
        entry->setToolTip(button.tip);
        if (button.handler)
            connect(entry, &QAction::triggered, this,
                    [this, handler = button.handler] { runHandler(handler); });
    }
}

void MainWindow::runImport(const std::function<void(RunContext&)>& import, bool testMode) {
    // The workflows let pending events run, so a second import started from a
    // menu would run inside the first one; it is refused instead.
    if (m_importRunning) {
        m_services.logActivity(
            "An import is already running: wait for it to end before starting another one.", 0);
        return;
    }
    // A missing workflow function returns quietly, before the running flag is set.
    if (!import)
        return;
    m_importRunning = true;
    struct Reset {
        MainWindow* window;
        // The destructor runs both on return and on an exception from the import, so the flag is
        // always cleared. It is cleared before runEnded, which only queues the deferred close once
        // no run is flagged.
        ~Reset() {
            window->m_importRunning = false;
            window->m_runMode->clear();
            window->runEnded();
        }
    } reset{this};
    // Its "Wrote Data" lines are those of a real run: the first line and the
    // status bar say that nothing is stored.
    if (testMode) {
        m_runMode->setText("Test run");
        m_services.logActivity(TestRunLine(), 0);
    }
    // The window's dialogs answer the run's questions; a window not yet
    // prepared has none, and its run is headless.
    RunQuestions questions;
    questions.dateRange = m_dateDialogs.get();
    questions.picker = m_picker.get();
    questions.superUserLogin = m_protection.get();
    // Progress goes to the window's own labels unless another display is set.
    questions.progress = m_progressDisplay ? m_progressDisplay : this;
    RunContext run(m_services, RunContext::Options{testMode, false, m_imports.csvOutput}, questions);
    import(run);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_importRunning) {
        // The run ends after its current write; the window closes when it has.
        if (!m_closeRequested)
            m_services.logActivity("Closing: the import stops after its current write.", 0);
        m_closeRequested = true;
        // The close event is ignored; runEnded closes the window again once the run has unwound.
        RequestStop();
        event->ignore();
        return;
    }
    event->accept();
    // An accepted close shuts every window and quits the event loop.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

QString MainWindow::progressText() const {
    return m_progress->text();
}

QString MainWindow::TestRunLine() const {
    // The test-run line depends on whether the run writes a CSV file.
    return m_services.csv().CsvOutputEnabled
               ? QStringLiteral(
                     "TEST RUN: results are read, matched and written to the CSV file as in a real "
                     "import, but the file is not uploaded and Vell OXMO is NEVER modified.")
               : QStringLiteral("TEST RUN: results are read, matched and counted as in a real import, but "
                                "nothing will be stored: Vell OXMO is NEVER modified.");
}

void MainWindow::showClickedLine(const QString& line) {
    // m_clickedLine is created as a WrappedLineLabel in the constructor, so the cast holds.
    static_cast<WrappedLineLabel*>(m_clickedLine)->setLine(m_lines->shown(line));
}

void MainWindow::facilityStarted(int index, int count, const QString& facility, const QString& name) {
    // With an empty name the facility ID is shown: index 2, count 5, facility F01 and no name give
    // "Facility 2 of 5: F01".
    m_facilityProgress =
        QString("Facility %1 of %2: %3").arg(index).arg(count).arg(name.isEmpty() ? facility : name);
    m_progress->setText(m_facilityProgress);
}

void MainWindow::recordReached(int record, int count) {
    // The facility text is kept so each record update can append to it, e.g. "Facility 2 of 5:
    // F01, record 10 of 40".
    m_progress->setText(QString("%1, record %2 of %3").arg(m_facilityProgress).arg(record).arg(count));
}

void MainWindow::runEnded() {
    m_facilityProgress.clear();
    m_progress->clear();
    if (m_closeRequested && !m_importRunning)
        QMetaObject::invokeMethod(this, &MainWindow::close, Qt::QueuedConnection);
}

int MainWindow::lineCount() const {
    return m_activityLog->count();
}

void MainWindow::appendLine(const QString& text) {
    // The delegate learns of the line before the list adds its item.
    m_lines->lineAdded(text);
    m_activityLog->addItem(text);
    // The newest line becomes the current row.
    m_activityLog->setCurrentRow(m_activityLog->count() - 1);
}

void MainWindow::clear() {
    m_activityLog->clear();
    m_lines->cleared();
}

} // namespace limsbridge
