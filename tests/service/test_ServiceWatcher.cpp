// Watching and controlling the service: the status texts and label colours
// from what the service manager says, the exact systemctl calls of start and
// stop, and the log tail newest line first. systemd cannot run here, so a
// stand-in systemctl (tests/support/fake-systemctl) answers as systemd does;
// the log files are written by the real logger.
#include "core/AppInfo.h"
#include "core/MessageBoxHandler.h"
#include "core/MessageBoxPresenter.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "platform/SystemdServiceManager.h"
#include "service/IntervalTimer.h"
#include "service/ServiceWatcher.h"

#include "support/FakeSystemctl.h"
#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Keeps the last caption and colour set; colour starts at -1 so a test can tell that no colour was
// ever set.
class Label : public ServiceStatusLabel {
public:
    void setCaption(const QString& caption) override { this->caption = caption; }
    void setBackColor(qint32 rgb) override { colour = rgb; }
    QString caption;
    qint32 colour = -1;
};

// Keeps the text set by the watcher so the test can read it back.
class LogView : public ServiceLogView {
public:
    void setText(const QString& text) override { m_text = text; }
    QString text() const override { return m_text; }

private:
    QString m_text;
};

// The stand-in as the systemctl the program finds, and a home for the logs.
class ServiceManagerTest : public ::testing::Test {
protected:
    // Points the program's files at a fresh temporary directory, so the log handle file and the
    // logs of each test land there.
    void SetUp() override {
        application();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_systemctl.isValid());
        App::setPath(m_dir.path());
    }
    // Resets the path so no later test uses a removed directory, and ends the sleep process of the
    // pause test so it does not outlive the test.
    void TearDown() override {
        App::setPath(QString());
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Sets the ActiveState and, optionally, the main PID that FakeSystemctl reports for the unit;
    // 0 means no PID is given.
    void unit(const QString& name, const QString& active, qint64 pid = 0) {
        ASSERT_TRUE(m_systemctl.setUnit(name, active, pid));
    }
    // Switches how FakeSystemctl answers; the tests use "broken", "no-manager", "refuse-stop" and
    // "normal".
    void mode(const char* word) { ASSERT_TRUE(m_systemctl.setMode(word)); }
    // Every argument line systemctl has been called with, in order.
    QStringList calls() const { return m_systemctl.calls(); }

    QTemporaryDir m_dir;
    FakeSystemctl m_systemctl;
    QProcess m_process;
    Services m_services;
};

} // namespace

// Blanks are removed, the name is lower-cased, and ".service" is added when no unit suffix is
// given; an existing suffix and an @ instance are kept. A slash, a leading dash, a semicolon, an
// empty name or a bare suffix gives the empty string, which the tests below show as "Service not
// found".
TEST(UnitName, ConfiguredNamesBecomeUnits) {
    const struct {
        const char* configured;
        const char* unit;
    } rows[] = {
        {"LIMS Bridge", "limsbridge.service"},
        {" Lims  Bridge ", "limsbridge.service"},
        {"labsync.service", "labsync.service"},
        {"Night Import.timer", "nightimport.timer"},
        {"import@north", "import@north.service"},
        {"bad/name", ""},
        {"--help", ""},
        {"", ""},
        {".service", ""},
        {"a;rm -rf", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SystemdServiceManager::UnitName(row.configured), row.unit) << row.configured;
}

// Only "active" paints green; the other known states paint red, and "reloading" gives empty texts
// and leaves the colour untouched (-1).
TEST_F(ServiceManagerTest, StatusTextsAndLabelsFollowTheManager) {
    const struct {
        const char* active;
        const char* status;
        const char* caption;
        qint32 colour; // -1: left as it was
    } rows[] = {
        {"active", "Running", "Running", ServiceWatcher::Green},
        {"inactive", "Stopped", "Stopped", ServiceWatcher::Red},
        {"failed", "Stopped", "Stopped", ServiceWatcher::Red},
        {"activating", "Start Pending", "Start Pending", ServiceWatcher::Red},
        {"deactivating", "Stop Pending", "Stop Pending", ServiceWatcher::Red},
        {"reloading", "", "", -1},
    };
    // ServiceStatus takes a host first (empty here) and the configured name, which it turns into a
    // unit name.
    ServiceControl manager;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.active);
        unit("limsbridge.service", row.active);
        EXPECT_EQ(manager.ServiceStatus("", "LIMS Bridge"), row.status);
        unit("limsbridge.service", row.active);
        // A fresh watcher and label for each row, so no row sees another's state.
        ServiceWatcher watcher(m_services);
        Label label;
        QString message;
        ASSERT_TRUE(watcher.Init(nullptr));
        ASSERT_TRUE(watcher.InitServiceControl("LIMS Bridge", &label, message));
        EXPECT_EQ(message, "");
        EXPECT_EQ(label.caption, row.caption);
        EXPECT_EQ(label.colour, row.colour);
    }
    // The status query reads four properties, with "--" placed before the unit name so that the
    // name cannot be read as an option.
    EXPECT_EQ(calls().first(),
              "show --property=LoadState,ActiveState,SubState,MainPID -- limsbridge.service");
}

// The error texts map to causes: no such unit or no valid unit name; a non-empty host; a query
// that fails; no manager answering; and no systemctl on PATH at all.
TEST_F(ServiceManagerTest, ErrorsOfTheManager) {
    ServiceControl manager;
    EXPECT_EQ(manager.ServiceStatus("", "LIMS Bridge"), "ERROR: Service not found!");
    EXPECT_EQ(manager.ServiceStatus("", "bad/name"), "ERROR: Service not found!");
    EXPECT_EQ(manager.ServiceStatus("plant-server", "LIMS Bridge"),
              "ERROR: Unable to connect to service manager!");
    unit("limsbridge.service", "active");
    mode("broken");
    EXPECT_EQ(manager.ServiceStatus("", "LIMS Bridge"), "ERROR: Unable to get status!");
    mode("no-manager");
    EXPECT_EQ(manager.ServiceStatus("", "LIMS Bridge"), "ERROR: Unable to connect to service manager!");
    qputenv("PATH", "/nonexistent");
    EXPECT_EQ(manager.ServiceStatus("", "LIMS Bridge"), "ERROR: Unable to connect to service manager!");
}

// The checks run in this order: Init first, then a name that is blank after trimming, then an
// unknown unit, then a missing manager; after these failures no service name is kept.
TEST_F(ServiceManagerTest, InitServiceControlSaysWhyItCannotWatch) {
    ServiceWatcher watcher(m_services);
    Label label;
    QString message;
    EXPECT_FALSE(watcher.InitServiceControl("LIMS Bridge", &label, message));
    EXPECT_EQ(message, "General Init must be performed before calling InitServiceControl()");
    ASSERT_TRUE(watcher.Init(nullptr));
    EXPECT_FALSE(watcher.InitServiceControl("  ", &label, message));
    EXPECT_EQ(message, "Empty service name provided");
    EXPECT_FALSE(watcher.InitServiceControl("LIMS Bridge", &label, message));
    EXPECT_EQ(message, "Service not found (LIMS Bridge)");
    mode("no-manager");
    EXPECT_FALSE(watcher.InitServiceControl("LIMS Bridge", &label, message));
    EXPECT_EQ(message, "Unable to connect to service manager");
    EXPECT_EQ(watcher.NTserviceNAME(), "");
    // A failed query of a service that exists still watches it: "N/A" on red.
    unit("limsbridge.service", "active");
    mode("broken");
    // A failed status query is not fatal once the unit exists: the call succeeds and shows "N/A"
    // on red.
    ASSERT_TRUE(watcher.InitServiceControl("LIMS Bridge", &label, message));
    EXPECT_EQ(label.caption, "N/A");
    EXPECT_EQ(label.colour, ServiceWatcher::Red);
}

// A real sleep process serves as the main PID, so the SIGSTOP and SIGCONT sent through systemctl
// really stop and resume it, and the status becomes "Paused" while it is stopped.
TEST_F(ServiceManagerTest, APausedMainProcessShowsPaused) {
    m_process.start("sleep", {"60"});
    ASSERT_TRUE(m_process.waitForStarted());
    const qint64 pid = m_process.processId();
    unit("limsbridge.service", "active", pid);
    ServiceControl manager;
    EXPECT_EQ(manager.ServiceStatus("", "LIMS Bridge"), "Running");
    manager.vbPauseService("", "LIMS Bridge");
    // The stop signal reaches the process at once, but its state may lag a moment.
    for (int i = 0; i < 100 && !SystemdServiceManager::ProcessIsStopped(pid); ++i)
        QThread::msleep(10);
    EXPECT_EQ(manager.ServiceStatus("", "LIMS Bridge"), "Paused");
    manager.vbContinueService("", "LIMS Bridge");
    for (int i = 0; i < 100 && SystemdServiceManager::ProcessIsStopped(pid); ++i)
        QThread::msleep(10);
    EXPECT_EQ(manager.ServiceStatus("", "LIMS Bridge"), "Running");
    EXPECT_TRUE(calls().contains("kill --kill-whom=main -s SIGSTOP -- limsbridge.service"));
    EXPECT_TRUE(calls().contains("kill --kill-whom=main -s SIGCONT -- limsbridge.service"));
}

// Start and stop are sent with --no-block, so systemctl returns at once and the label shows the
// pending state until the status timer next fires.
TEST_F(ServiceManagerTest, StartAndStopGoThroughThePendingState) {
    unit("limsbridge.service", "inactive");
    ServiceWatcher watcher(m_services);
    Label label;
    QString message;
    ASSERT_TRUE(watcher.Init(nullptr));
    ASSERT_TRUE(watcher.InitServiceControl("LIMS Bridge", &label, message));
    EXPECT_EQ(label.caption, "Stopped");

    watcher.StartNTservice();
    EXPECT_EQ(label.caption, "Start Pending");
    // RaiseTimer fires the status timer by hand, which reads the new state.
    watcher.StatusTimer()->RaiseTimer();
    EXPECT_EQ(label.caption, "Running");
    EXPECT_EQ(label.colour, ServiceWatcher::Green);

    // A refused stop changes nothing on the label.
    mode("refuse-stop");
    watcher.StopNTservice();
    EXPECT_EQ(label.caption, "Running");
    mode("normal");
    watcher.StopNTservice();
    EXPECT_EQ(label.caption, "Stop Pending");
    watcher.StatusTimer()->RaiseTimer();
    EXPECT_EQ(label.caption, "Stopped");

    // The refused stop is still sent, so there are three control calls.
    const QStringList controls = m_systemctl.controlCalls();
    EXPECT_EQ(controls, QStringList({"--no-block --no-ask-password start -- limsbridge.service",
                                     "--no-block --no-ask-password stop -- limsbridge.service",
                                     "--no-block --no-ask-password stop -- limsbridge.service"}));
}

// The timers keep fixed ids and start disabled; enabling the status refresh before both inits
// leaves it off. Seconds are kept as milliseconds: 5 becomes 5000 and 30 becomes 30000.
TEST_F(ServiceManagerTest, StatusRefreshEveryGivenSeconds) {
    unit("limsbridge.service", "active");
    ServiceWatcher watcher(m_services);
    Label label;
    QString message;
    EXPECT_EQ(watcher.StatusTimer()->id(), "SVCCOM_Status_Timer");
    EXPECT_EQ(watcher.LogTimer()->id(), "SVCCOM_Log_Timer");
    EXPECT_FALSE(watcher.StatusTimer()->Enabled());
    watcher.EnableStatusAutoRefresh(5);
    EXPECT_FALSE(watcher.StatusTimer()->Enabled()); // not initialised
    ASSERT_TRUE(watcher.Init(nullptr));
    ASSERT_TRUE(watcher.InitServiceControl("LIMS Bridge", &label, message));
    watcher.EnableStatusAutoRefresh(5);
    EXPECT_TRUE(watcher.StatusTimer()->Enabled());
    EXPECT_EQ(watcher.StatusTimer()->Interval(), 5000);
    watcher.EnableLogAutoRefresh(30, 4096);
    EXPECT_EQ(watcher.LogTimer()->Interval(), 30000);
    // The tail size is kept in bytes exactly as given.
    EXPECT_EQ(watcher.TailSize(), 4096);
}

// The log view reads the log the running service writes, through the handle
// file that names it.
TEST_F(ServiceManagerTest, LogTailNewestLineFirst) {
    // The logger writes its current file's name into the handle file; the watcher's Init reads
    // that file to find the log, as LastLogFilePath shows.
    TextLogger logger;
    logger.setLogPath(m_dir.path() + "/log");
    logger.setEnabled(true);
    logger.setBufferLength(1);
    logger.setVerbosity(0);
    logger.setLogHandleAssertion(true);
    logger.setLogHandlePath(m_dir.path() + "/limsbridge.log_handle");
    logger.WriteLog("first line", 0);
    logger.WriteLog("second line ü", 0);

    ServiceWatcher watcher(m_services);
    LogView view;
    QString message;
    ASSERT_TRUE(watcher.Init(nullptr));
    ASSERT_EQ(watcher.LastLogFilePath(), logger.currentFile());
    ASSERT_TRUE(watcher.InitLogView(&view, message));
    QStringList lines = view.text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The logger puts a time and " : " before each text; the ü checks that UTF-8 text is read back
    // intact.
    EXPECT_TRUE(lines[0].endsWith(" : second line ü"));
    EXPECT_TRUE(lines[1].endsWith(" : first line"));

    // A line written while the view is open shows at the next tick, on top.
    logger.WriteLog("third line", 0);
    // Refreshes read the last 1024 bytes; RaiseTimer refreshes at once without waiting the second.
    watcher.EnableLogAutoRefresh(1, 1024);
    watcher.LogTimer()->RaiseTimer();
    lines = view.text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(" : third line"));

    // No handle file: the view is cleared.
    logger.closeLog();
    // Once the handle file is gone, RefreshLog finds no log and empties the view.
    QFile::remove(m_dir.path() + "/limsbridge.log_handle");
    watcher.RefreshLog();
    EXPECT_EQ(view.text(), "");
}

TEST(LogTail, TheLastBytesOfTheFileNewestLineFirst) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/big.log";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // About 5000 bytes of CRLF lines, cut off partway through the last line.
    QByteArray content;
    for (int i = 0; content.size() < 5000; ++i)
        content += "12:00:00 : line " + QByteArray::number(i) + "\r\n";
    content.truncate(5000);
    file.write(content);
    file.close();

    QByteArray tail;
    ASSERT_TRUE(ServiceWatcher::ReadTail(path, 1024, tail));
    const QByteArray last1024 = content.right(1024);
    // The last 1024 bytes begin partway through a line, so everything up to and including the
    // first line feed is dropped.
    EXPECT_EQ(tail, last1024.mid(last1024.indexOf('\n') + 1));
    ASSERT_TRUE(ServiceWatcher::ReadTail(path, 99999, tail));
    // A size larger than the file reads from the file's start, so the whole content is returned
    // with its first line kept.
    EXPECT_EQ(tail, content);
    EXPECT_FALSE(ServiceWatcher::ReadTail(dir.path() + "/missing.log", 1024, tail));

    // Lines are reversed, CRLF becomes LF, and each line ends with a line feed, even a last line
    // that had none; empty input stays empty.
    EXPECT_EQ(ServiceWatcher::NewestFirst("ne\r\nb\r\nc\r\n"), "c\nb\nne\n");
    EXPECT_EQ(ServiceWatcher::NewestFirst("ne\nb\nc"), "c\nb\nne\n");
    EXPECT_EQ(ServiceWatcher::NewestFirst(""), "");
}

// A tail that starts inside a line leaves that line out, so the view never
// shows a fragment of it; one that starts at a line's start, or at the
// file's, keeps its first line.
TEST(LogTail, StartsAtTheFirstLineThatBeginsWithinIt) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/service.log";
    // Offsets: the second line spans bytes 28 to 77 with its line feed at 77, and the last line
    // spans 78 to 94.
    const QByteArray content = "10:00:00 : Facilities : 12\r\n"                       // 28 bytes
                               "10:00:01 : Total Variable Definitions   :   2406\r\n" // 50 bytes
                               "10:00:02 : done\r\n";                                 // 17 bytes
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), 95);
    file.close();
    const struct {
        const char* name;
        qint32 tailBytes;
        // Traces: 30 bytes start at offset 65, partway through the second line, so only the last
        // line is left. 67 bytes start at 28, exactly where the second line begins, so it is kept.
        // 18 bytes start on the line feed at 77, which is dropped. 10 bytes start at 85, and
        // dropping through the line feed at 94 leaves nothing.
        QByteArray tail;
    } rows[] = {
        {"inside the second line", 30, "10:00:02 : done\r\n"},
        {"at the second line's start", 67,
         "10:00:01 : Total Variable Definitions   :   2406\r\n10:00:02 : done\r\n"},
        {"one byte into the second line", 66, "10:00:02 : done\r\n"},
        {"on the line feed before the last line", 18, "10:00:02 : done\r\n"},
        {"inside the last line", 10, ""},
        {"the whole file", 95, content},
        {"more than the file", 4096, content},
        {"nothing", 0, ""},
    };
    for (const auto& row : rows) {
        // Preset so the test shows that ReadTail overwrites the output even when the result is
        // empty.
        QByteArray tail = "unchanged";
        ASSERT_TRUE(ServiceWatcher::ReadTail(path, row.tailBytes, tail)) << row.name;
        EXPECT_EQ(tail, row.tail) << row.name;
    }
}

namespace {

// Records every prompt and requires the same buttons value for each box; it answers 1 without any
// user.
class BoxRecorder : public MessageBoxPresenter {
public:
    int show(const QString& prompt, int buttons, const QString&, const QString&, int) override {
        prompts << prompt;
        EXPECT_EQ(buttons, 48);
        return 1;
    }
    QStringList prompts;
};

} // namespace

// A start or stop the service manager refuses is said in a box with its
// reason; a refusal for want of rights says who may.
TEST_F(ServiceManagerTest, ARefusedStartOrStopIsSaidWithTheReason) {
    // Every refusal leads to a box with the reason from systemctl. Only "Access denied" adds the
    // note about who may start and stop the service. The final start of the restored, inactive
    // unit succeeds and adds no box, so exactly three prompts are expected.
    BoxRecorder recorder;
    m_services.messages().setPresenter(&recorder);
    unit("limsbridge.service", "active");
    ServiceWatcher watcher(m_services);
    Label label;
    QString message;
    ASSERT_TRUE(watcher.Init(nullptr));
    ASSERT_TRUE(watcher.InitServiceControl("LIMS Bridge", &label, message));

    mode("refuse-stop");
    watcher.StopNTservice();
    EXPECT_EQ(label.caption, "Running");
    mode("normal");
    m_systemctl.removeUnit("limsbridge.service");
    watcher.StartNTservice();
    watcher.StopNTservice();
    unit("limsbridge.service", "inactive");
    watcher.StartNTservice();
    // Unhooked before recorder, a local, goes out of scope, so the services do not keep a pointer
    // to it.
    m_services.messages().setPresenter(nullptr);

    const QString who =
        "\n\nOnly root and the members of the group limsbridge may start and stop the service. A user "
        "who has just been added to the group must log out and log in again.";
    EXPECT_EQ(
        recorder.prompts,
        QStringList(
            {"Unable to stop the service limsbridge.service:\nFailed to stop limsbridge.service: "
             "Access denied" +
                 who,
             "Unable to start the service limsbridge.service:\nFailed to start limsbridge.service: Unit "
             "limsbridge.service not found.",
             "Unable to stop the service limsbridge.service:\nFailed to stop limsbridge.service: Unit "
             "limsbridge.service not loaded."}));
}
