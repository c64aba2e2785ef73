// The service's status-and-control dialog and its activity windows offscreen,
// against the stand-in systemctl of tests/support (systemd cannot run here),
// which runs the real program in service mode as its unit: what they show,
// how often they refresh, the calls start and stop make, and the real
// service's log followed newest line first.
#include "UiTestSupport.h"
#include "core/AppInfo.h"
#include "core/ConfigStore.h"
#include "core/TextLogger.h"
#include "service/IntervalTimer.h"
#include "service/ServiceWatcher.h"
#include "support/FakeSystemctl.h"
#include "support/plantdb/TestProcess.h"
#include "ui/MainWindow.h"
#include "ui/ServiceActivityWindow.h"
#include "ui/ServiceControlDialog.h"
#include "ui/ServiceWatchWidgets.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// The unit every test registers with FakeSystemctl, and the name each expected start or stop call
// ends with.
const QString kUnit = "limsbridge.service";
// The line break that each failure prompt puts between "for the following reason :" and the reason
// itself.
const QString kCrLf = "\r\n";

// Each test gets a new temporary home, its own FakeSystemctl, a TestProcess built on that home,
// and a RecordingPresenter that records message boxes instead of showing them, so prompts() can be
// compared as plain strings.
class ServiceWindows : public ::testing::Test {
protected:
    // The order matters: the home and FakeSystemctl must be valid before TestProcess is built on
    // the home path, and the presenter must wrap the process's services before any window is
    // created so every box is recorded.
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_systemctl.isValid());
        m_process = std::make_unique<TestProcess>(m_home.path());
        m_presenter = std::make_unique<RecordingPresenter>(services());
        services().setWindowsAllowed(true);
        App::setPath(m_home.path());
    }
    // Kills whatever MainPID FakeSystemctl recorded, so a real service started by a test cannot
    // outlive it, even when an assertion ended the test before Stop. App's path is then cleared so
    // the next test does not see this home.
    void TearDown() override {
        // An unset or empty MainPID converts to 0, which the check below skips.
        const qint64 pid = value("MainPID").toLongLong();
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        App::setPath(QString());
    }

    Services& services() { return m_process->services(); }
    ConfigStore& config() { return m_process->config(); }

    //! A unit the stand-in knows, with extra Key=Value lines.
    void unit(const QString& active, const QStringList& extra = {}) {
        ASSERT_TRUE(m_systemctl.setUnit(kUnit, active, 0, extra));
    }
    QString value(const QString& key) const { return m_systemctl.unitValue(kUnit, key); }
    // The words used in this file are "normal", "slow", "refuse-stop" and "no-manager"; a mode
    // stays in force until the next call.
    void mode(const char* word) { ASSERT_TRUE(m_systemctl.setMode(word)); }
    // The start and stop calls FakeSystemctl received, in order, each as its argument string.
    QStringList controlCalls() const { return m_systemctl.controlCalls(); }
    //! A logger writing the current log of the home and its handle file, as
    //! service mode does.
    std::unique_ptr<TextLogger> serviceLogger() {
        // A buffer length of 1 and verbosity 0 are set because the tests read the file right after
        // WriteLog. The handle file, named after App::EXEName in the home, is where the activity
        // watcher looks up the current log path.
        auto logger = std::make_unique<TextLogger>();
        logger->setLogPath(m_home.path() + "/servicelog");
        logger->setEnabled(true);
        logger->setBufferLength(1);
        logger->setVerbosity(0);
        logger->setLogHandleAssertion(true);
        logger->setLogHandlePath(m_home.path() + "/" + App::EXEName() + ".log_handle");
        return logger;
    }
    // Joins caption, key and tooltip as "text/objectName/toolTip", so a single list comparison
    // checks all three for every action in toolbar order.
    static QStringList toolbar(QWidget& window) {
        QStringList buttons;
        for (const QAction* action : window.findChild<QToolBar*>("myToolBar")->actions())
            buttons << action->text() + "/" + action->objectName() + "/" + action->toolTip();
        return buttons;
    }
    static QString label(QWidget& window, const char* name) {
        return window.findChild<QLabel*>(name)->text();
    }
    // SkipEmptyParts drops blank lines, so a trailing newline in the view does not add an empty
    // entry to the count.
    static QStringList viewLines(QWidget& window) {
        return window.findChild<QPlainTextEdit*>("UI_logview")->toPlainText().split('\n', Qt::SkipEmptyParts);
    }

    // Members are destroyed in reverse order, so the presenter and the process go before
    // FakeSystemctl and the home directory are removed.
    QTemporaryDir m_home;
    FakeSystemctl m_systemctl;
    std::unique_ptr<TestProcess> m_process;
    std::unique_ptr<RecordingPresenter> m_presenter;
};

//! Lets events run until done() holds or the time is up.
bool eventually(const std::function<bool()>& done, int milliseconds = 15000) {
    // done() is checked before the deadline, so a condition that already holds returns true at
    // once. Each round handles events for up to 50 ms and then sleeps 20 ms, so the default 15000
    // ms allows roughly 200 rounds.
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

// The state letter comes one space after the last ')' in /proc/<pid>/stat. The last ')' is used
// because the command name in parentheses may itself contain ')'. For "1234 (limsbridge) S ...",
// close is 16 and the letter at 18 is 'S'. A zombie ('Z') counts as not running, and so does a
// missing stat file.
bool processRuns(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

} // namespace

TEST_F(ServiceWindows, ToolbarsCaptionsKeysAndTooltips) {
    ServiceControlDialog control(services());
    EXPECT_EQ(control.windowTitle(), "NT Service Status and Control");
    EXPECT_EQ(toolbar(control), QStringList({
                                    "Start Service/add/Attempts to start service",
                                    "Stop Service/stop/Attempts to stop service",
                                    "Help/help/Displays Help Article",
                                    "Close/Close/Closes this form",
                                }));
    // No unit is registered and startWatching is not called, so this is the caption the label
    // starts with.
    EXPECT_EQ(label(control, "UIsvcLabel"), "Stopped");
    ServiceActivityWindow activity(services());
    EXPECT_EQ(toolbar(activity), QStringList({
                                     "Refresh/refresh/Manually refreshes log file view",
                                     "View Full Log/order/Opens full Log File",
                                     "Help/help/Displays Help Article",
                                     "Close/close/Closes this form",
                                 }));
    EXPECT_EQ(label(activity, "HiddenStatus"), "Hidden Label");
    EXPECT_FALSE(activity.findChild<QLabel*>("HiddenStatus")->isVisible());
}

// The rows fix the mapping: "5" gives 5000 ms and "7.5" rounds to 8000. "0" and "-3" are raised to
// 1000. "500", "abc" and "" all give 99000. The timer is expected to be enabled in every row.
TEST_F(ServiceWindows, StatusRefreshPeriodFromTheSetting) {
    const struct {
        const char* setting;
        qint32 milliseconds; // 0: no automatic refresh
    } rows[] = {
        {"0", 1000}, {"500", 99000}, {"abc", 99000}, {"", 99000}, {"5", 5000}, {"7.5", 8000}, {"-3", 1000},
    };
    // An active unit lets watching succeed, so the status timer is started in each row.
    unit("active");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        config().setItem("OPTIONS\\REFRESH_STATUS_SECONDS", row.setting);
        ServiceControlDialog dialog(services());
        dialog.startWatching();
        EXPECT_TRUE(dialog.watcher()->StatusTimer()->Enabled());
        EXPECT_EQ(dialog.watcher()->StatusTimer()->Interval(), row.milliseconds);
    }
}

TEST_F(ServiceWindows, StartAndStopShowThePendingStateOnTheColouredLabel) {
    unit("inactive");
    // The status is refreshed only where the test says so: a refresh of the
    // dialog's own timer while a start or stop waits for the service manager
    // would move the unit on to its next state before the label is read.
    config().setItem("OPTIONS\\REFRESH_STATUS_SECONDS", "99");
    ServiceControlDialog dialog(services());
    dialog.startWatching();
    auto* status = dialog.findChild<ServiceStatusWidget*>("UIsvcLabel");
    EXPECT_EQ(label(dialog, "Panel1"), "LIMS Bridge");
    // Trace: "add" sends start and the label shows Start Pending; a tick moves it to Running.
    // Under "refuse-stop" the stop call is still recorded, but the unit stays Running. "normal"
    // lifts the refusal, so "Stop" gives Stop Pending and the last tick gives Stopped. That yields
    // three recorded calls: one start and two stops.
    const struct {
        const char* step; // a toolbar key, "tick" for a status refresh, or a stand-in mode
        const char* caption;
        qint32 colour;
    } steps[] = {
        {"", "Stopped", ServiceWatcher::Red},          {"add", "Start Pending", ServiceWatcher::Red},
        {"tick", "Running", ServiceWatcher::Green},    {"refuse-stop", "Running", ServiceWatcher::Green},
        {"stop", "Running", ServiceWatcher::Green},    {"normal", "Running", ServiceWatcher::Green},
        {"Stop", "Stop Pending", ServiceWatcher::Red}, {"tick", "Stopped", ServiceWatcher::Red},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const QString key = step.step;
        if (key == "tick")
            dialog.watcher()->StatusTimer()->RaiseTimer();
        else if (key == "normal" || key == "refuse-stop")
            mode(step.step);
        else if (!key.isEmpty())
            TriggerToolbar(&dialog, key.toLower());
        EXPECT_EQ(status->text(), step.caption);
        EXPECT_EQ(status->backColor(), step.colour);
    }
    // ServiceWatcher::Red is expected to paint the label's Window role pure red.
    EXPECT_EQ(status->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Each call carries --no-block, so the dialog gets its answer before the unit has changed
    // state, which is why the pending captions can be seen.
    EXPECT_EQ(controlCalls(), QStringList({"--no-block --no-ask-password start -- " + kUnit,
                                           "--no-block --no-ask-password stop -- " + kUnit,
                                           "--no-block --no-ask-password stop -- " + kUnit}));
}

// With the main window up, a service manager that is slow to answer keeps
// the program waiting but not frozen: the window's timers go on meanwhile.
TEST_F(ServiceWindows, ASlowServiceManagerDoesNotFreezeTheWindow) {
    unit("active");
    // In "slow" mode FakeSystemctl takes long enough to answer that startWatching lasts at least
    // 900 ms, as asserted below.
    mode("slow");
    MainWindow window(services());
    int ticks = 0;
    QTimer ticker;
    // The ticker fires every 50 ms only while the event loop runs. A wait of 900 ms could yield
    // about 18 ticks, so requiring 10 shows that events were processed during the wait.
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    ServiceControlDialog dialog(services(), &window);
    QElapsedTimer waited;
    waited.start();
    dialog.startWatching();
    EXPECT_GE(waited.elapsed(), 900);
    EXPECT_GE(ticks, 10) << "the event loop stood still for " << waited.elapsed() << " ms";
    EXPECT_EQ(dialog.findChild<ServiceStatusWidget*>("UIsvcLabel")->text(), "Running");
    // No override cursor may be left behind once the wait is over.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ServiceWindows, AServiceThatCannotBeWatchedIsReported) {
    // Each row must end in the same prompt, "Failed to Initialize Service Control for the
    // following reason : \r\n" plus the reason. For example, the name "bad/name" gives "Service
    // not found (bad/name)", and "  " gives the empty-name reason, so a name of blanks counts as
    // empty.
    const struct {
        const char* name;
        const char* mode;
        bool unitExists;
        const char* serviceName;
        QString why;
    } rows[] = {
        {"no such unit", "normal", false, "LIMS Bridge", "Service not found (LIMS Bridge)"},
        {"no service manager", "no-manager", true, "LIMS Bridge", "Unable to connect to service manager"},
        {"a name systemd cannot take", "normal", true, "bad/name", "Service not found (bad/name)"},
        {"no name", "normal", true, "  ", "Empty service name provided"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The unit is removed before each row so that a unit from an earlier row cannot make a "no
        // such unit" row succeed.
        m_systemctl.removeUnit(kUnit);
        if (row.unitExists)
            unit("active");
        mode(row.mode);
        config().setItem("OPTIONS\\INSTANCE_SERVICE_NAME", row.serviceName);
        const QString expected = "for the following reason : " + kCrLf + row.why;

        // The boxes are cleared before each window so prompts() holds only the box that window
        // raised.
        m_presenter->boxes.clear();
        ServiceControlDialog control(services());
        control.startWatching();
        EXPECT_EQ(m_presenter->prompts(), QStringList({"Failed to Initialize Service Control " + expected}));
        EXPECT_EQ(m_presenter->boxes[0].buttons, 0);
        EXPECT_EQ(label(control, "UIsvcLabel"), "Stopped");
        // After a failure, Panel1 stays empty, the label stays Stopped and the status timer is
        // never started.
        EXPECT_EQ(label(control, "Panel1"), "");
        EXPECT_FALSE(control.watcher()->StatusTimer()->Enabled());

        m_presenter->boxes.clear();
        ServiceActivityWindow activity(services());
        activity.startWatching();
        // The title uses the configured name exactly as stored, blanks and slash included, even
        // when watching failed.
        EXPECT_EQ(activity.windowTitle(), QString("NT Service Activity View for '") + row.serviceName + "'");
        EXPECT_EQ(m_presenter->prompts(), QStringList({"Failed to Initialize Service Control " + expected}));
        EXPECT_FALSE(activity.watcher()->LogTimer()->Enabled());
    }
}

TEST_F(ServiceWindows, LogRefreshPeriodAndTailSizeFromTheSettings) {
    // Trace of the rows: seconds round to whole seconds ("7.5" gives 8000 ms), and "0", "0.4" and
    // "-8" all disable the timer. "abc" falls back to 30000, and 999999 is capped at 86400000, one
    // day. The tail size truncates "100.4" to 100, maps "", "0" and "-5" to 4096, and caps at
    // 16777216 (16 × 1024 × 1024).
    const struct {
        const char* seconds;
        const char* bytes;
        qint32 milliseconds; // 0: no automatic refresh
        qint32 tail;
    } rows[] = {
        {"2", "4096", 2000, 4096},
        {"abc", "", 30000, 4096},
        {"7.5", "100.4", 8000, 100},
        {"0", "-5", 0, 4096},
        {"0.4", "2048", 0, 2048},
        {"-8", "0", 0, 4096},
        {"999999", "99999999999", 86400000, 16777216},
    };
    unit("active");
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.seconds) + " / " + row.bytes);
        config().setItem("OPTIONS\\REFRESH_LOG_SECONDS", row.seconds);
        config().setItem("OPTIONS\\REFRESH_LOGSIZE", row.bytes);
        ServiceActivityWindow window(services());
        window.startWatching();
        EXPECT_EQ(window.watcher()->LogTimer()->Enabled(), row.milliseconds > 0);
        if (row.milliseconds > 0)
            EXPECT_EQ(window.watcher()->LogTimer()->Interval(), row.milliseconds);
        EXPECT_EQ(window.watcher()->TailSize(), row.tail);
        // The activity window follows only the log, so its status timer never runs.
        EXPECT_FALSE(window.watcher()->StatusTimer()->Enabled());
    }
}

TEST_F(ServiceWindows, ActivityWindowShowsTheLogNewestFirstAndOpensTheWholeFile) {
    unit("active");
    // Without automatic refresh the Refresh button still works.
    config().setItem("OPTIONS\\REFRESH_LOG_SECONDS", "0");
    // Both lines are written before the window opens, so the first view already holds two lines,
    // newest on top.
    auto logger = serviceLogger();
    logger->WriteLog("first line", 0);
    logger->WriteLog("second line", 0);
    ServiceActivityWindow window(services());
    QList<QUrl> opened;
    // The injected opener records the URL instead of launching an external viewer. Returning true
    // reports success, so no error box is expected.
    window.setFileOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    window.startWatching();
    EXPECT_EQ(window.windowTitle(), "NT Service Activity View for 'LIMS Bridge'");
    EXPECT_EQ(label(window, "SBPanel1"), "LIMS Bridge");
    EXPECT_EQ(label(window, "SBPanel2"), "Running");
    QStringList lines = viewLines(window);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" : second line"));
    EXPECT_TRUE(lines[1].endsWith(" : first line"));
    EXPECT_FALSE(window.watcher()->LogTimer()->Enabled());

    logger->WriteLog("third line", 0);
    // With the timer off, only this manual refresh brings the third line into the view.
    TriggerToolbar(&window, "refresh");
    lines = viewLines(window);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(" : third line"));

    TriggerToolbar(&window, "order");
    // View Full Log opens exactly the file the logger is writing, as a local file URL.
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(logger->currentFile())}));
    EXPECT_EQ(m_presenter->prompts(), QStringList());
}

// Every menu click opens another activity window, which lives until closed;
// the status dialog is modal and a close by its frame ends it.
TEST_F(ServiceWindows, MenuEntriesOpenTheWindows) {
    unit("active");
    MainWindow window(services());
    // Both entries open an activity window parented to the main window, so two triggers are
    // expected to give two children.
    window.action("mnuActivityView")->trigger();
    window.action("tbsetup")->trigger();
    const auto views = window.findChildren<ServiceActivityWindow*>();
    ASSERT_EQ(views.size(), 2);
    EXPECT_TRUE(views[0]->isVisible());
    EXPECT_TRUE(views[0]->isWindow());
    EXPECT_EQ(label(*views[1], "SBPanel2"), "Running");
    // QPointer turns null once the closed window is deleted. The deletion happens through the
    // event loop, so eventually polls for it instead of checking right away.
    QPointer<ServiceActivityWindow> closed = views[0];
    TriggerToolbar(closed, "close");
    EXPECT_TRUE(eventually([&] { return closed.isNull(); }, 5000));
    EXPECT_EQ(window.findChildren<ServiceActivityWindow*>().size(), 1);

    QString shown;
    // The handler must be registered before the trigger because the modal dialog's exec blocks
    // inside trigger(). Closing the dialog from the handler ends that exec, and only then does
    // trigger return.
    WhenModal([&](QWidget* modal) {
        shown = modal->objectName() + ":" + label(*modal, "UIsvcLabel");
        modal->close();
    });
    window.action("mnuStatusControl")->trigger();
    EXPECT_EQ(shown, "CommonNTControl:Running");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(m_presenter->prompts(), QStringList());
}

// The stand-in runs the real program in service mode as the unit: the
// control dialog starts it, an activity window follows the log it writes,
// and the dialog's Stop ends it with its last line on disk.
TEST_F(ServiceWindows, TheRealServiceStartedFollowedAndStopped) {
    // The built program comes from LIMSBRIDGE_BIN. The ASSERT stops the test if the binary is
    // missing rather than failing later inside FakeSystemctl.
    const QString program = qEnvironmentVariable("LIMSBRIDGE_BIN") + "/limsbridge";
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    // NTSERVICE runs the program in service mode. The environment gives the child this test's
    // home, so its log and handle file land where the activity window looks, and the offscreen
    // platform lets it run without a display.
    unit("inactive", {"ExecStart=" + program + " NTSERVICE",
                      "Environment=LIMSBRIDGE_HOME=" + m_home.path() + " QT_QPA_PLATFORM=offscreen"});
    // A one-second log refresh lets the activity window's own timer catch up well within the 15 s
    // that eventually allows.
    config().setItem("OPTIONS\\REFRESH_LOG_SECONDS", "1");
    // The status is refreshed only where the test says so.
    config().setItem("OPTIONS\\REFRESH_STATUS_SECONDS", "99");

    ServiceControlDialog control(services());
    control.startWatching();
    EXPECT_EQ(label(control, "UIsvcLabel"), "Stopped");
    TriggerToolbar(&control, "add");
    EXPECT_EQ(label(control, "UIsvcLabel"), "Start Pending");
    // FakeSystemctl records the child's pid as MainPID. TearDown kills it if the test ends before
    // Stop.
    const qint64 pid = value("MainPID").toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(processRuns(pid));
    control.watcher()->StatusTimer()->RaiseTimer();
    EXPECT_EQ(label(control, "UIsvcLabel"), "Running");

    // The service names its log in the handle file once it has started.
    ServiceActivityWindow activity(services());
    // The window is only started after the handle file names a log. It reads LastLogFilePath while
    // watching, and it would have nothing to follow before the service writes the handle file.
    ASSERT_TRUE(eventually([&] { return !activity.watcher()->LastLogFilePath().isEmpty(); }));
    activity.startWatching();
    EXPECT_EQ(label(activity, "SBPanel2"), "Running");
    const QString logPath = activity.watcher()->LastLogFilePath();
    // The whole file is re-read on each call. A file that cannot be opened, or has no lines, gives
    // an empty string.
    auto lastLineOnDisk = [&logPath] {
        QFile file(logPath);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last().trimmed();
    };
    // Followed by the window's own timer: its top line is the newest on disk.
    ASSERT_TRUE(eventually([&] {
        // Requiring more than two lines, a top line equal to the last line on disk, and a last
        // line containing "Going to Sleep mode" means the service has reached its idle point and
        // the view has caught up. On failure the view's lines are printed joined by " | ".
        const QStringList lines = viewLines(activity);
        return lines.size() > 2 && lines.first().trimmed() == lastLineOnDisk() &&
               lastLineOnDisk().contains("Going to Sleep mode");
    })) << viewLines(activity).join(" | ").toStdString();

    // Stop is expected to end the child with SIGTERM, signal 15, which the service logs as its
    // last line before exiting.
    TriggerToolbar(&control, "stop");
    // processRuns also treats a zombie as ended, so this holds as soon as the child has exited,
    // whether or not it has been reaped.
    EXPECT_TRUE(eventually([&] { return !processRuns(pid); }));
    EXPECT_TRUE(lastLineOnDisk().endsWith("Service mode end requested (signal 15)."))
        << lastLineOnDisk().toStdString();
    control.watcher()->StatusTimer()->RaiseTimer();
    EXPECT_EQ(label(control, "UIsvcLabel"), "Stopped");
    // The window's timer keeps reading the log after the process has gone, so its top line becomes
    // the service's final line.
    ASSERT_TRUE(eventually([&] {
        const QStringList lines = viewLines(activity);
        return !lines.isEmpty() && lines.first().endsWith("Service mode end requested (signal 15).");
    }));
}
