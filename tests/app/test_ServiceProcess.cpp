// The executable as an operator runs it: headless in service mode, alive
// until it is terminated, alone on its home, and never silent about its log.
#include "app/ProgramProcess.h"
#include "support/NotifySocket.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <signal.h>

namespace {

using limsbridge::testing::waitFor;

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Starts "limsbridge <arguments>" on the home, with no display (service mode
// needs none; the interactive window draws offscreen).
std::unique_ptr<QProcess> startProgram(const QString& home, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    EXPECT_TRUE(limsbridge::testing::startProgram(*process, home, arguments,
                                                  limsbridge::testing::Display::Offscreen));
    return process;
}

std::unique_ptr<QProcess> startService(const QString& home) {
    return startProgram(home, {"NTSERVICE"});
}

// A service is up once it has made its configuration and named its log.
bool serviceIsUp(const QString& home) {
    return waitFor(
        [&] {
            return QFile::exists(home + "/limsbridge.log_handle") && QFile::exists(home + "/limsbridge.xml");
        },
        20000);
}

void terminate(QProcess& process) {
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(10000));
}

// Every line of every log file in the home's log folder.
QString allLogText(const QString& home) {
    QString text;
    QDirIterator files(home + "/log", QDir::Files);
    while (files.hasNext())
        text += readFile(files.next());
    return text;
}

} // namespace

TEST(ServiceProcess, RunsHeadlessUntilTerminated) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess process;
    ASSERT_TRUE(limsbridge::testing::startProgram(process, home.path(), {"NTSERVICE"},
                                                  limsbridge::testing::Display::None));

    const QString handle = home.path() + "/limsbridge.log_handle";
    ASSERT_TRUE(waitFor(
        [&] { return QFile::exists(handle) && QFile::exists(home.path() + "/limsbridge.xml"); }, 20000));
    QFile handleFile(handle);
    ASSERT_TRUE(handleFile.open(QIODevice::ReadOnly));
    const QString logPath = QString::fromUtf8(handleFile.readAll()).trimmed();
    EXPECT_TRUE(logPath.endsWith("_ntservice.log")) << logPath.toStdString();
    EXPECT_TRUE(QFile::exists(logPath));

    EXPECT_FALSE(process.waitForFinished(1000)) << "service mode ended by itself";
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST(ServiceProcess, SecondProcessOfAModeOnOneHomeRefusesToStart) {
    struct Row {
        const char* name;
        QStringList first;
        QStringList second;
        const char* mode;
        bool oldLock; // the holder has run for hours: its lock file's age says nothing
    };
    const Row rows[] = {
        {"two services", {"NTSERVICE"}, {"NTSERVICE"}, "service", false},
        {"two services, lock made hours ago", {"NTSERVICE"}, {"NTSERVICE"}, "service", true},
        {"two interactive windows", {}, {}, "interactive", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        auto first = startProgram(home.path(), row.first);
        ASSERT_TRUE(waitFor([&] { return QFile::exists(home.path() + "/limsbridge.xml"); }, 20000));
        const QString handleBefore = readFile(home.path() + "/limsbridge.log_handle");
        if (row.oldLock) {
            QFile lock(home.path() + "/limsbridge_ntservice.lock");
            ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
            ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-5 * 3600),
                                         QFileDevice::FileModificationTime));
        }

        auto second = startProgram(home.path(), row.second);
        if (!row.first.isEmpty()) {
            ASSERT_TRUE(second->waitForFinished(20000)) << "the second process kept running";
        } else {
            // A window says so in a box as well, which waits for the user; a
            // logout's SIGTERM ends it.
            ASSERT_TRUE(
                waitFor([&] { return allLogText(home.path()).contains("already runs on the home"); }, 20000));
            ASSERT_FALSE(second->waitForFinished(300)) << "the box did not wait";
            second->terminate();
            ASSERT_TRUE(second->waitForFinished(5000)) << "SIGTERM did not end the refused window";
        }
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_NE(second->exitCode(), 0);
        const QString expected =
            QString("Another %1 process (pid %2) already runs on the home %3 (lock file %3/"
                    "limsbridge_%4.lock); this one does not start.")
                .arg(row.mode)
                .arg(first->processId())
                .arg(home.path(), row.first.isEmpty() ? "interactive" : "ntservice");
        const QString stderrText = QString::fromLocal8Bit(second->readAllStandardError());
        // A service's standard error is the journal: the refusal is an error there.
        const QString priority = row.first.isEmpty() ? "" : "<3>";
        EXPECT_TRUE(stderrText.contains(priority + "LIMS Bridge: " + expected + "\n"))
            << stderrText.toStdString();
        if (row.first.isEmpty()) {
            EXPECT_FALSE(stderrText.contains("<3>")) << stderrText.toStdString();
        }
        EXPECT_TRUE(allLogText(home.path()).contains(" : " + expected + "\n"));

        // The first goes on, and its log stays the one the service monitor finds.
        EXPECT_FALSE(first->waitForFinished(500)) << "the first process ended";
        EXPECT_EQ(readFile(home.path() + "/limsbridge.log_handle"), handleBefore);
        terminate(*first);
    }
}

TEST(ServiceProcess, ServiceAndInteractiveWindowShareAHome) {
    // The window watches and controls the service that runs on its home.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    auto service = startService(home.path());
    ASSERT_TRUE(serviceIsUp(home.path()));
    auto window = startProgram(home.path(), {});
    EXPECT_FALSE(window->waitForFinished(3000)) << window->readAllStandardError().toStdString();
    EXPECT_FALSE(service->waitForFinished(100));
    terminate(*window);
    terminate(*service);
}

TEST(ServiceProcess, LockOfAProcessThatNoLongerRunsIsTakenOver) {
    struct Row {
        const char* name;
        std::function<void(const QString& home)> leaveLock;
    };
    const Row rows[] = {
        {"holder killed",
         [](const QString& home) {
             auto holder = startService(home);
             ASSERT_TRUE(serviceIsUp(home));
             ::kill(pid_t(holder->processId()), SIGKILL);
             ASSERT_TRUE(holder->waitForFinished(10000));
             ASSERT_TRUE(QFile::exists(home + "/limsbridge_ntservice.lock"));
         }},
        {"lock file naming an ended process",
         [](const QString& home) {
             QProcess ended;
             ended.start("sleep", {"0.2"});
             ASSERT_TRUE(ended.waitForStarted(10000));
             const qint64 pid = ended.processId();
             ASSERT_GT(pid, 0);
             ASSERT_TRUE(ended.waitForFinished(10000));
             QFile lock(home + "/limsbridge_ntservice.lock");
             ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
             lock.write(QByteArray::number(pid) + "\nlimsbridge\n" + QSysInfo::machineHostName().toUtf8() +
                        "\n");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        row.leaveLock(home.path());
        QFile::remove(home.path() + "/limsbridge.log_handle");

        auto service = startService(home.path());
        ASSERT_TRUE(serviceIsUp(home.path())) << service->readAllStandardError().toStdString();
        EXPECT_FALSE(service->waitForFinished(1000)) << service->readAllStandardError().toStdString();
        EXPECT_TRUE(readFile(home.path() + "/limsbridge_ntservice.lock")
                        .startsWith(QString::number(service->processId()) + "\n"));
        terminate(*service);
    }
}

TEST(ServiceProcess, LogThatCannotBeOpenedIsToldOnceOnStandardError) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A plain file where the log folder belongs; a read-only folder would not
    // stop a service that runs as root.
    QFile blocker(home.path() + "/log");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto service = startService(home.path());
    ASSERT_TRUE(waitFor([&] { return QFile::exists(home.path() + "/limsbridge.xml"); }, 20000));
    EXPECT_FALSE(service->waitForFinished(1500)) << "the service ended without its log";
    terminate(*service);
    EXPECT_EQ(service->exitCode(), 0);

    const QString stderrText = QString::fromLocal8Bit(service->readAllStandardError());
    const QString told = "<3>LIMS Bridge: cannot open the log file " + home.path() + "/log/";
    EXPECT_EQ(stderrText.count(told), 1) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains("_ntservice.log: Not a directory. The program goes on without this log."))
        << stderrText.toStdString();
}

// A lock file that cannot be made keeps no second process off the home, but
// is no reason to stop: the service starts, and the journal and the log say
// so as a warning.
TEST(ServiceProcess, ALockFileThatCannotBeMadeIsAWarningAndTheServiceRuns) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A folder where the lock file belongs; a read-only home would not stop
    // a service that runs as root.
    const QString lockPath = home.path() + "/limsbridge_ntservice.lock";
    ASSERT_TRUE(QDir().mkpath(lockPath));

    auto service = startService(home.path());
    ASSERT_TRUE(serviceIsUp(home.path())) << service->readAllStandardError().toStdString();
    EXPECT_FALSE(service->waitForFinished(500)) << "the service ended";
    terminate(*service);
    EXPECT_EQ(service->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service->exitCode(), 0);

    const QString warning = "cannot create the lock file " + lockPath +
                            ": a folder stands in its place; nothing keeps a second process off this home.";
    const QString stderrText = QString::fromLocal8Bit(service->readAllStandardError());
    EXPECT_EQ(stderrText.count("<4>LIMS Bridge: " + warning + "\n"), 1) << stderrText.toStdString();
    // No refusal: the import that follows fails only for want of a plant database.
    EXPECT_FALSE(stderrText.contains("<3>LIMS Bridge: ")) << stderrText.toStdString();
    EXPECT_EQ(allLogText(home.path()).count(" : " + warning + "\n"), 1);
}

// A service that cannot read its configuration does not start: the journal
// gets the reason as an error, and the service manager never hears that it
// is ready.
TEST(ServiceProcess, AConfigurationThatCannotBeReadIsAnErrorAndTheServiceIsNeverReady) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QFile config(home.path() + "/limsbridge.xml");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("<configuration><data>half a file");
    config.close();
    limsbridge::testing::NotifySocket socket;
    ASSERT_TRUE(socket.isValid());

    QProcess service;
    ASSERT_TRUE(limsbridge::testing::startProgram(service, home.path(), {"NTSERVICE"},
                                                  limsbridge::testing::Display::None,
                                                  {{"NOTIFY_SOCKET", socket.name()}}));
    ASSERT_TRUE(service.waitForFinished(20000));
    EXPECT_EQ(service.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(service.readAllStandardError()),
              "<3>LIMS Bridge: Unable to read configuration at " + home.path() + "/limsbridge.xml\n");
    EXPECT_EQ(socket.received(), QList<QByteArray>());
}
