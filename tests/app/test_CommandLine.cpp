// The questions a user asks the program on the command line: --help and
// --version answer without a display and without touching the home.
#include "VersionInfo.h"
#include "app/ProgramProcess.h"
#include "app/ProgramText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace limsbridge;

TEST(CommandLine, OnlyASingleInformationWordOnlyPrints) {
    struct Case {
        QStringList arguments;
        bool prints;
    };
    const Case cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--version"}, true},
        {{}, false},
        {{"NTSERVICE"}, false},
        {{"--HELP"}, false},
        {{"--help", "x"}, false},
        {{"help"}, false},
        {{"NTSERVICE", "--version"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InformationRequest(c.arguments).has_value(), c.prints)
            << c.arguments.join(' ').toStdString();
}

// The executable itself, run as a user would on a machine without a display,
// with a home it may not write.
TEST(CommandLine, HelpAndVersionPrintAndExitWithoutADisplayOrAWritableHome) {
    const QString version = QString::number(VersionInfo::Major) + "." + QString::number(VersionInfo::Minor) +
                            "." + QString::number(VersionInfo::Revision);
    struct Case {
        const char* argument;
        QStringList expected;
    };
    const Case cases[] = {
        {"--version", {"LIMS Bridge " + version}},
        {"--help", {"NTSERVICE", "LIMSBRIDGE_HOME", "limsbridge.xml", "tzpo.pzt", "log/"}},
        {"-h", {"Usage:"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir home;
        ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0555), 0);
        QProcess process;
        // Without any platform a window could not open at all.
        ASSERT_TRUE(limsbridge::testing::startProgram(process, home.path(), {c.argument},
                                                      limsbridge::testing::Display::None))
            << c.argument;
        ASSERT_TRUE(process.waitForFinished(10000)) << c.argument;
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.argument;
        EXPECT_EQ(process.exitCode(), 0) << c.argument;
        for (const QString& text : c.expected)
            EXPECT_TRUE(out.contains(text)) << c.argument << " printed: " << out.toStdString();
        EXPECT_TRUE(QDir(home.path()).isEmpty()) << c.argument << " touched the home";
        ::chmod(QFile::encodeName(home.path()).constData(), 0700);
    }
}

// The check, run as the executable: it creates nothing, not even the
// configuration it did not find or a log, and its exit code says the verdict.
TEST(CommandLine, CheckOnAnEmptyHomeSaysWhatIsMissingAndWritesNothing) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess process;
    ASSERT_TRUE(limsbridge::testing::startProgram(process, home.path(), {"--check"},
                                                  limsbridge::testing::Display::None));
    ASSERT_TRUE(process.waitForFinished(60000));
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    ASSERT_EQ(lines.size(), 10) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.first(),
              "FAIL home: there is no configuration " + home.path() +
                  "/limsbridge.xml. Fix: start LIMS Bridge once (the window, or the service) to "
                  "create it with its defaults.");
    EXPECT_EQ(lines.last(), "At least one check failed.");
    EXPECT_TRUE(QDir(home.path()).isEmpty()) << "the check wrote into the home";
}
