// The interactive program started as a person starts it, where it cannot run:
// no display, a home it cannot use, a window already open on the home. Each
// says what is wrong and how to fix it, and none leaves a process behind.
#include "app/ProgramProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

using limsbridge::testing::waitFor;

using limsbridge::testing::Display;

// Standard error read so far, gathered as it comes.
class ErrorText {
public:
    // Making standard error the read channel means the waitForReadyRead in operator() waits for
    // data on that pipe rather than on standard output.
    explicit ErrorText(QProcess& process) : m_process(process) {
        m_process.setReadChannel(QProcess::StandardError);
    }
    // Each call adds whatever standard error has delivered since the last call and returns all of
    // it, so repeated calls inside waitFor see a growing text. Once the process has stopped, a
    // call only drains what is left without waiting.
    QString operator()() {
        // Without an event loop, the pipe is read only while waiting on it.
        if (m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(20);
        // readAllStandardError empties Qt's buffer, so earlier output survives only in m_text;
        // without it a later call would lose lines already read.
        m_text += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_text;
    }

private:
    // Held by reference: an ErrorText must not outlive the QProcess it reads.
    QProcess& m_process;
    QString m_text;
};

// The process ends on SIGTERM within five seconds, whatever it shows.
void expectEndsOnTerminate(QProcess& process) {
    // ASSERT inside a helper returns only from this helper, so a process that has already exited
    // skips the terminate while the calling test goes on to its own checks.
    ASSERT_EQ(process.state(), QProcess::Running) << "the box did not wait for the user";
    process.terminate();
    // On Unix a process ended by an uncaught signal reports CrashExit, so NormalExit shows the
    // program handled SIGTERM and exited by itself.
    EXPECT_TRUE(process.waitForFinished(5000)) << "SIGTERM did not end it";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
}

} // namespace

TEST(InteractiveStart, WithoutADisplayItSaysSoNamesServiceModeAndEnds) {
    struct Row {
        const char* name;
        QStringList arguments;
        const char* display; // nullptr: not set
        const char* reason;
    };
    // The mistyped word does not select service mode, so the program tries interactive mode and
    // fails for lack of a display. Its reason is checked by a shorter prefix of the first row's
    // text.
    const Row rows[] = {
        {"no display set", {}, nullptr, "none is set (DISPLAY and WAYLAND_DISPLAY are empty)"},
        {"a mistyped command word", {"NTSERVCE"}, nullptr, "none is set"},
        {"a display that is not there", {}, ":93", "the display could not be opened"},
    };
    for (const Row& row : rows) {
        // A fresh empty home for each row, so the final check that it stays empty applies to that
        // row alone.
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcess process;
        // All three display variables are removed so the test session's own display cannot reach
        // the child. Only the third row then sets a DISPLAY.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LIMSBRIDGE_HOME", home.path());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (row.display)
            env.insert("DISPLAY", row.display);
        process.setProcessEnvironment(env);
        // The test run must set LIMSBRIDGE_BIN, the folder that holds the binary.
        process.start(qEnvironmentVariable("LIMSBRIDGE_BIN") + "/limsbridge", row.arguments);
        // No box can be shown without a display, so the process must end by itself within ten
        // seconds; a hang fails this row.
        ASSERT_TRUE(process.waitForFinished(10000)) << row.name;
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << row.name << ": " << errors.toStdString();
        EXPECT_EQ(process.exitCode(), 1) << row.name;
        EXPECT_TRUE(
            errors.contains("LIMS Bridge: interactive mode needs a display to open its window on, and " +
                            QString::fromUtf8(row.reason)))
            << row.name << ": " << errors.toStdString();
        // Even for the mistyped row, the hint spells the service-mode command correctly.
        EXPECT_TRUE(errors.contains("limsbridge NTSERVICE")) << row.name;
        // With its default filter, QDir::isEmpty ignores "." and "..". An empty home shows the
        // program wrote nothing there before refusing.
        EXPECT_TRUE(QDir(home.path()).isEmpty()) << row.name << " touched the home";
    }
}

TEST(InteractiveStart, AHomeThatCannotBeUsedIsNamedWithItsCauseAndTheFix) {
    struct Row {
        const char* name;
        const char* cause;
        bool isFile; // a file stands where the home should be
    };
    const Row rows[] = {
        {"missing", "it does not exist", false},
        {"a file", "it is not a folder", true},
    };
    for (const Row& row : rows) {
        QTemporaryDir parent;
        ASSERT_TRUE(parent.isValid());
        // The home lies inside a temporary parent, so the parent's listing can show afterwards
        // what the program created.
        const QString home = parent.path() + "/home";
        if (row.isFile) {
            QFile file(home);
            // The QFile closes when it leaves scope, leaving an empty file where a folder is
            // expected.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QProcess process;
        ASSERT_TRUE(limsbridge::testing::startProgram(process, home, {}, Display::Offscreen));
        ErrorText errors(process);
        const QString expected = "LIMS Bridge: LIMS Bridge cannot use its home folder " + home + ": " +
                                 QString::fromUtf8(row.cause) + ".";
        // errors() is polled until the full sentence, cause and closing period included, has
        // arrived. The fix lines below are then checked against the text already gathered.
        EXPECT_TRUE(waitFor([&] { return errors().contains(expected); }, 10000))
            << row.name << ": " << errors().toStdString();
        for (const char* fix : {"become a member of the group limsbridge", "then log out and log in again",
                                "set the environment variable LIMSBRIDGE_HOME"})
            EXPECT_TRUE(errors().contains(QString::fromUtf8(fix))) << row.name << ": " << fix;
        // The box waits for the user; SIGTERM (a logout) ends it.
        expectEndsOnTerminate(process);
        // Ending on SIGTERM still counts as a failed start, so the exit code is not zero.
        EXPECT_NE(process.exitCode(), 0) << row.name;
        // The parent must hold exactly what the test put there: "home" for the file row, nothing
        // for the missing row. This shows the program did not create the missing home.
        EXPECT_EQ(QDir(parent.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList(row.isFile ? QStringList{"home"} : QStringList{}))
            << row.name;
    }
}

TEST(InteractiveStart, ASecondWindowOnTheHomeSaysSoInABoxAndEndsOnTerminate) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess first;
    ASSERT_TRUE(limsbridge::testing::startProgram(first, home.path(), {}, Display::Offscreen));
    // The lock file appears once the first window holds the home. Waiting for it keeps the second
    // process from racing the first.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(home.path() + "/limsbridge_interactive.lock"); }, 20000));

    QProcess second;
    ASSERT_TRUE(limsbridge::testing::startProgram(second, home.path(), {}, Display::Offscreen));
    ErrorText errors(second);
    const QString expected =
        QString("LIMS Bridge: Another interactive process (pid %1) already runs on the home %2")
            .arg(first.processId())
            .arg(home.path());
    EXPECT_TRUE(waitFor([&] { return errors().contains(expected); }, 20000)) << errors().toStdString();
    expectEndsOnTerminate(second);
    EXPECT_NE(second.exitCode(), 0);

    // The refused second process must leave the first running. Here a terminated window ends with
    // code 0.
    EXPECT_EQ(first.state(), QProcess::Running) << "the first window ended";
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitCode(), 0);
}
