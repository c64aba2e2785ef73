// lb-passwordfile, the administrator's way to put the plant-database password
// into a home: the file it writes is private and reads back as the password.
#include "plantdb/ConnectionManager.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace limsbridge;

// Each case feeds the password on standard input. A trailing "\n" or "\r\n" is not part of the
// password, and input without a line end is accepted. Empty input or a lone line end makes the
// tool exit with 1 and leave no file.
TEST(PasswordFileTool, WritesThePasswordFromStandardInputForItsOwnerOnly) {
    struct Case {
        const char* what;
        QByteArray input;
        bool byArgument; // the path as argument, else LIMSBRIDGE_HOME
        int exitCode;
        const char* password; // read back; nullptr: no file
    };
    const Case cases[] = {
        {"path as argument", "Plant#Secret 1\n", true, 0, "Plant#Secret 1"},
        {"home from the environment", "Plant#Secret 2\r\n", false, 0, "Plant#Secret 2"},
        {"no line end", "Plant#Secret 3", true, 0, "Plant#Secret 3"},
        {"empty input", "", true, 1, nullptr},
        {"empty line", "\n", true, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const QString path = home.path() + "/tzpo.pzt";
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LIMSBRIDGE_HOME is set in every case. The argument cases name the same file under that
        // home, so both routes are checked at one path.
        env.insert("LIMSBRIDGE_HOME", home.path());
        tool.setProcessEnvironment(env);
        const QStringList arguments = c.byArgument ? QStringList{path} : QStringList{};
        tool.start(qEnvironmentVariable("LIMSBRIDGE_BIN") + "/lb-passwordfile", arguments);
        ASSERT_TRUE(tool.waitForStarted(10000));
        tool.write(c.input);
        // Closing the write channel gives the tool end of file. A tool that reads standard input
        // to its end would otherwise wait until the timeout.
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(10000));
        EXPECT_EQ(tool.exitCode(), c.exitCode) << tool.readAllStandardError().toStdString();
        if (!c.password) {
            // A refused input must leave no file at all, not an empty or partial one.
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The permission bits must be exactly 0600, whatever the test's own umask.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // trimmed drops the line end written after the encoded password before decoding. The
        // result must equal the input without its line end.
        EXPECT_EQ(ConnectionManager::DecodePasswordLine(file.readLine().trimmed()),
                  QString::fromUtf8(c.password));
    }
}
