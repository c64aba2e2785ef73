// The main window of interactive mode: menus and toolbar that start the
// imports and open the dialogs, the activity list that shows every activity
// line as it happens, and the status bar with the line the user clicked and
// the progress of a running import. The window coordinates; the dialogs and
// the workflows keep their own logic.
#pragma once

#include "core/ActivityLog.h"
#include "csvcloud/CloudOperations.h"
#include "import/ImportProgress.h"
#include "import/RunContext.h"
#include "ui/OffWindowThread.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QUrl;

namespace limsbridge {

class Services;

class ActivityLineDelegate;
class DateRangeDialogs;
class ProtectionDialogs;
class VariablePickerDialogs;

//! The imports the window starts; the defaults are the import workflows.
struct MainWindowImports {
    std::function<void(RunContext& run)> ImportAll;
    //! Used by the toolbar's Import All when CSV input is on.
    std::function<void(RunContext& run)> ImportAllFromCsv;
    std::function<void(RunContext& run)> ImportSelected;
    //! The CSV writer of the runs, when CSV output is on.
    CsvOutputRun csvOutput;
};
//! The workflows of the import engine; the CSV-list import is the scheduler's
//! stand-in, which logs that nothing was imported, until one is given.
MainWindowImports DefaultMainWindowImports();

class MainWindow : public QMainWindow, public ActivitySink, public ImportProgress {
    Q_OBJECT
public:
    explicit MainWindow(Services& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    //! Fills the activity list with its first lines and installs the window's
    //! dialogs and progress display; called once before showing.
    void prepareWindow();
    //! Enables or disables the entries that CSV input makes meaningless.
    void ApplyCsvInputMode();

    void setImports(MainWindowImports imports) { m_imports = std::move(imports); }
    //! Where the window's runs report their progress (not owned); null: the window itself.
    void setProgressDisplay(ImportProgress* display) { m_progressDisplay = display; }
    //! How the support items open their help page (the desktop's handler by default).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }

    QListWidget* lstActivityLog() const { return m_activityLog; }
    //! A menu or toolbar entry by its object name ("mnuImportAll", "tbwizard", ...).
    QAction* action(const QString& objectName) const;
    bool importRunning() const { return m_importRunning; }
    //! The progress panel's text (empty when no import runs).
    QString progressText() const;

    int lineCount() const override;
    void appendLine(const QString& text) override;
    void clear() override;

    void facilityStarted(int index, int count, const QString& facility, const QString& name) override;
    void recordReached(int record, int count) override;
    void runEnded() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Services& m_services;
    //! The cloud operations the advanced configuration's Load read last, kept
    //! for the window's session.
    CloudOperationList m_cloudOperations;
    OffWindowThread m_offWindow;
    void buildMenus();
    void buildToolBar();
    QAction* addEntry(QMenu* menu, const QString& caption, const QString& name,
                      std::function<void()> handler);
    //! Runs a menu or toolbar handler; an error it does not handle itself is
    //! shown and logged instead of ending the program.
    void runHandler(const std::function<void()>& handler);
    //! Starts an import unless one is running already.
    void runImport(const std::function<void(RunContext&)>& import, bool testMode);

    void TestConnectionToTarget();
    void SaveAllConfiguration();
    void OpenSupportPage(bool updates);
    void ShowAbout();
    void OpenConnectionDialog();
    void OpenCollectorDialog();
    void OpenSourceConfigDialog();
    void OpenSourceReadTest();
    void OpenAdvancedDialog();
    void OpenLastRunViewer();
    void OpenServiceConfigDialog();
    void OpenServiceControl();
    //! A new activity window each time, living until it is closed.
    void OpenActivityView();

    //! Shows a clicked activity line in the status bar.
    void showClickedLine(const QString& line);
    //! The first line of a test import.
    QString TestRunLine() const;

    QListWidget* m_activityLog = nullptr;
    ActivityLineDelegate* m_lines = nullptr;
    QLabel* m_clickedLine = nullptr;
    QLabel* m_runMode = nullptr;
    QLabel* m_progress = nullptr;
    QMenu* m_automatedMenu = nullptr;
    MainWindowImports m_imports;
    ImportProgress* m_progressDisplay = nullptr;
    std::function<bool(const QUrl&)> m_openUrl;
    std::unique_ptr<DateRangeDialogs> m_dateDialogs;
    std::unique_ptr<VariablePickerDialogs> m_picker;
    std::unique_ptr<ProtectionDialogs> m_protection;
    QString m_facilityProgress;
    bool m_importRunning = false;
    bool m_closeRequested = false;
};

} // namespace limsbridge
