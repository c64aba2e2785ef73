// The text logger against a real temporary folder, with the clock set by the tests.
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/TextLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/FileModeTools.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace limsbridge;
using namespace limsbridge::testing;

// Readable failure messages for texts and lists of texts.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// An unopenable file reads as "<unreadable>" rather than "". Because of this, a missing log cannot
// pass a check that expects an empty file.
QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

// Empty parts are dropped, so the trailing newline of the last line does not add an empty entry.
QStringList lines(const QString& path) {
    return readFile(path).split('\n', Qt::SkipEmptyParts);
}

// Creates a file of the given size (sparse) and sets its last-write time.
void makeFile(const QString& path, qint64 size, const QDateTime& modified) {
    QFile file(path);
    // A fatal ASSERT inside a void helper only returns from the helper. The calling test then goes
    // on with whatever file state was reached.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate)) << path.toStdString();
    // resize extends the file without writing data. That lets the retention tests give files large
    // sizes cheaply.
    ASSERT_TRUE(file.resize(size));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// For folders, which QFile cannot open to set their time.
void setTimes(const QString& path, const QDateTime& modified) {
    // Access and modification times both get whole seconds; any sub-second part of the moment is
    // dropped.
    const utimbuf times{modified.toSecsSinceEpoch(), modified.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
}

// Each test gets a fresh temporary folder as the application path and a fixed clock at 2022-04-22
// 21:31:19. It also gets an enabled logger with buffer length 1, so each line reaches the file at
// once. That is why expected lines start with "21:31:19 : ".
class Logger : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        App::setPath(m_home.path());
        setNow(QDateTime(QDate(2022, 4, 22), QTime(21, 31, 19)));
        m_logger = std::make_unique<TextLogger>();
        // setLogPath creates this folder; the next-but-one test checks that it exists.
        m_logger->setLogPath(logFolder());
        m_logger->setBufferLength(1);
        m_logger->setEnabled(true);
    }
    void TearDown() override {
        // The logger is destroyed first. Then the clock goes back to its default source and the
        // application path is cleared, so neither leaks into the next test.
        m_logger.reset();
        Clock::setSource({});
        App::setPath(QString());
    }

    void setNow(const QDateTime& now) { Clock::setFixed(now); }
    QString home() const { return m_home.path(); }
    QString logFolder() const { return m_home.path() + "/log"; }
    TextLogger& logger() { return *m_logger; }

private:
    // Declared before m_logger, so the logger is destroyed before the temporary folder is removed.
    QTemporaryDir m_home;
    std::unique_ptr<TextLogger> m_logger;
};

} // namespace

// The defaults derive from the application path set in SetUp: a "log" subfolder and a handle file
// beside it, buffer 1024, verbosity 0, and disabled.
TEST_F(Logger, DefaultsAreTheApplicationsLogFolderAndHandleFile) {
    TextLogger fresh;
    EXPECT_EQ(fresh.LogPath(), home() + "/log");
    EXPECT_EQ(fresh.logHandlePath(), home() + "/limsbridge.log_handle");
    EXPECT_EQ(fresh.BufferLength(), 1024);
    EXPECT_EQ(fresh.Verbosity(), 0);
    EXPECT_FALSE(fresh.Enabled());
}

// Only the last folder level is made. home/missing/deeper needs the absent "missing" parent, so
// nothing is created at all.
TEST_F(Logger, SettingTheFolderCreatesOneLevel) {
    EXPECT_TRUE(QFileInfo(logFolder()).isDir());
    logger().setLogPath(home() + "/missing/deeper");
    EXPECT_FALSE(QFileInfo(home() + "/missing").exists());
}

TEST_F(Logger, FileNameCarriesPrefixTimeAndPostfix) {
    struct Row {
        const char* name;
        QDateTime now;
        const char* prefix;
        const char* postfix;
        const char* fileName;
        const char* line;
    };
    // The file name is the prefix, then MM_dd_yyyy__HH_mm_ss, then the postfix, then ".log". For 3
    // Nov 2023 09:05:07 with "lb_" and "_ntservice" that gives
    // lb_11_03_2023__09_05_07_ntservice.log.
    const Row rows[] = {
        {"evening", QDateTime(QDate(2022, 4, 22), QTime(21, 31, 19)), "", "_interactive",
         "04_22_2022__21_31_19_interactive.log", "21:31:19 : hello"},
        {"morning", QDateTime(QDate(2023, 11, 3), QTime(9, 5, 7)), "lb_", "_ntservice",
         "lb_11_03_2023__09_05_07_ntservice.log", "09:05:07 : hello"},
        {"bare", QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0)), "", "", "01_01_2024__00_00_00.log",
         "00:00:00 : hello"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setNow(row.now);
        // A new logger per row, so each row opens its own file at its own moment.
        TextLogger log;
        log.setLogPath(logFolder());
        log.setPrefix(row.prefix);
        log.setPostfix(row.postfix);
        log.setBufferLength(1);
        log.setEnabled(true);
        log.WriteLog("hello", 0);
        EXPECT_EQ(log.currentFile(), logFolder() + "/" + row.fileName);
        EXPECT_EQ(readFile(log.currentFile()), QString(row.line) + "\n");
    }
}

TEST_F(Logger, DisabledLoggerOpensAndWritesNothing) {
    logger().setEnabled(false);
    logger().WriteLog("quiet", 0);
    EXPECT_TRUE(logger().currentFile().isEmpty());
    EXPECT_TRUE(QDir(logFolder()).entryList(QDir::Files).isEmpty());
}

// The file is opened before the level is compared with verbosity. A filtered write therefore still
// creates an empty file.
TEST_F(Logger, FileIsCreatedOnFirstWriteEvenWhenTheLevelIsFiltered) {
    logger().WriteLog("detail", 2);
    ASSERT_FALSE(logger().currentFile().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(logger().currentFile()));
    EXPECT_EQ(readFile(logger().currentFile()), "");

    logger().WriteLog("always", 0);
    EXPECT_EQ(readFile(logger().currentFile()), "21:31:19 : always\n");
}

TEST_F(Logger, VerbosityFiltersClampedLevels) {
    struct Row {
        const char* name;
        qint16 verbosity;
        int level;
        bool written;
    };
    // Levels are clamped to 0..9, so level 15 counts as 9: it is written at verbosity 9 but not at
    // 8. At verbosity -1, even level -1 (counted as 0) is not written.
    const Row rows[] = {
        {"level 0 at verbosity 0", 0, 0, true},       {"level 1 at verbosity 0", 0, 1, false},
        {"level 2 at verbosity 2", 2, 2, true},       {"level 3 at verbosity 2", 2, 3, false},
        {"level 9 at verbosity 9", 9, 9, true},       {"level 15 counts as 9", 9, 15, true},
        {"level 15 above verbosity 8", 8, 15, false}, {"level -1 counts as 0", -1, -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows run at the same second and would share one file name, so the folder is wiped to
        // read only this row's output.
        QDir(logFolder()).removeRecursively();
        TextLogger log;
        log.setLogPath(logFolder());
        log.setBufferLength(1);
        log.setEnabled(true);
        log.setVerbosity(row.verbosity);
        log.WriteLog("text", row.level);
        EXPECT_EQ(readFile(log.currentFile()), row.written ? "21:31:19 : text\n" : "");
    }
}

TEST_F(Logger, BufferLengthOneFlushesEveryLine) {
    logger().WriteLog("first", 0);
    logger().WriteLog("second", 0);
    // Read while the logger still holds the file open.
    EXPECT_EQ(lines(logger().currentFile()), QStringList({"21:31:19 : first", "21:31:19 : second"}));
}

TEST_F(Logger, LargerBufferStillWritesEverythingByClose) {
    // With a large buffer the lines may stay in memory; closeLog must write them out. The path is
    // taken first so the file can be read after closing.
    logger().setBufferLength(1024);
    logger().WriteLog("first", 0);
    logger().WriteLog("second", 0);
    const QString path = logger().currentFile();
    logger().closeLog();
    EXPECT_EQ(lines(path), QStringList({"21:31:19 : first", "21:31:19 : second"}));
}

// The clock date changes between the two writes. The later write opens a file named for the new
// moment, and that file's first line names the previous file.
TEST_F(Logger, FirstWriteAfterMidnightStartsAChainedFile) {
    setNow(QDateTime(QDate(2022, 4, 22), QTime(23, 59, 58)));
    logger().WriteLog("before midnight", 0);
    const QString oldFile = logger().currentFile();

    setNow(QDateTime(QDate(2022, 4, 23), QTime(0, 0, 3)));
    logger().WriteLog("after midnight", 0);

    EXPECT_EQ(logger().currentFile(), logFolder() + "/04_23_2022__00_00_03.log");
    EXPECT_EQ(lines(oldFile), QStringList({"23:59:58 : before midnight"}));
    EXPECT_EQ(lines(logger().currentFile()),
              QStringList({"00:00:03 : Previous log file for this session = " + oldFile,
                           "00:00:03 : after midnight"}));
}

TEST_F(Logger, HandleFileNamesTheCurrentLogAndFollowsRollOver) {
    const QString handle = home() + "/limsbridge.log_handle";
    {
        QFile stale(handle);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        // The stale content is longer than the new path, so the check below proves the handle file
        // is rewritten from the start, not overwritten in place.
        stale.write("a much longer stale path that must not survive in the handle file\n");
    }
    logger().setLogHandleAssertion(true);
    logger().WriteLog("x", 0);
    // The handle file holds exactly the current log path plus a newline. After the date rollover
    // it names the new file.
    EXPECT_EQ(readFile(handle), logger().currentFile() + "\n");

    setNow(QDateTime(QDate(2022, 4, 23), QTime(0, 0, 1)));
    logger().WriteLog("y", 0);
    EXPECT_EQ(readFile(handle), logFolder() + "/04_23_2022__00_00_01.log\n");
}

// Without setLogHandleAssertion(true) no handle file appears. With it, a path set by
// setLogHandlePath replaces the default one.
TEST_F(Logger, HandleFileOnlyWhenAssertedAndWhereSet) {
    logger().WriteLog("x", 0);
    EXPECT_FALSE(QFileInfo::exists(home() + "/limsbridge.log_handle"));

    TextLogger log;
    log.setLogPath(logFolder());
    // A different postfix keeps this logger's file name apart from the fixture logger's file
    // opened in the same second.
    log.setPostfix("_other");
    log.setEnabled(true);
    log.setLogHandleAssertion(true);
    log.setLogHandlePath(home() + "/custom.log_handle");
    log.WriteLog("x", 0);
    EXPECT_EQ(readFile(home() + "/custom.log_handle"), log.currentFile() + "\n");
    EXPECT_FALSE(QFileInfo::exists(home() + "/limsbridge.log_handle"));
}

// While the folder is missing, WriteLog opens no file and the line is lost. The next write tries
// again and, once the folder exists, opens a file with only the new line.
TEST_F(Logger, UnopenableFolderWritesNothingAndRetriesLater) {
    const QString folder = home() + "/not/yet";
    logger().setLogPath(folder);
    logger().WriteLog("lost", 0);
    EXPECT_TRUE(logger().currentFile().isEmpty());

    ASSERT_TRUE(QDir().mkpath(folder));
    logger().WriteLog("kept", 0);
    EXPECT_EQ(logger().currentFile(), folder + "/04_22_2022__21_31_19.log");
    EXPECT_EQ(readFile(logger().currentFile()), "21:31:19 : kept\n");
}

// After closeLog the next write opens a fresh file named for the current time. The first file
// keeps its single line.
TEST_F(Logger, CloseLogEndsTheFileAndTheNextWriteOpensAnother) {
    logger().WriteLog("one", 0);
    const QString first = logger().currentFile();
    logger().closeLog();
    setNow(QDateTime(QDate(2022, 4, 22), QTime(21, 40, 0)));
    logger().WriteLog("two", 0);
    EXPECT_EQ(logger().currentFile(), logFolder() + "/04_22_2022__21_40_00.log");
    EXPECT_EQ(readFile(first), "21:31:19 : one\n");
    EXPECT_EQ(readFile(logger().currentFile()), "21:40:00 : two\n");
}

// The date is in US short form without leading zeros: 2 April 2022 shows as 4/2/2022.
TEST_F(Logger, AssertVerbosityNamesLevelAndUsShortDate) {
    setNow(QDateTime(QDate(2022, 4, 2), QTime(7, 8, 9)));
    logger().setVerbosity(3);
    logger().AssertVerbosity();
    EXPECT_EQ(lines(logger().currentFile()),
              QStringList({"07:08:09 : [Log Verbosity is set to 3, Log Date is 4/2/2022]"}));
}

TEST_F(Logger, RetentionInitClampsDaysAndAnnouncesTheFolder) {
    struct Row {
        int days;
        int clamped;
    };
    // Days below 7 (including -2) become 7 and days above 1000 become 1000. Each LSM_Init call
    // writes one announcement naming the folder in upper case.
    const Row rows[] = {{3, 7}, {7, 7}, {30, 30}, {1000, 1000}, {5000, 1000}, {-2, 7}};
    QStringList expected;
    for (const Row& row : rows) {
        logger().LSM_Init(row.days);
        expected << QString("21:31:19 : Logs in '%1' will be removed after they are older than %2 days.")
                        .arg(logFolder().toUpper())
                        .arg(row.clamped);
    }
    EXPECT_EQ(lines(logger().currentFile()), expected);
}

TEST_F(Logger, RetentionDeletesOlderFilesOncePerClockHour) {
    const QDateTime now(QDate(2022, 4, 22), QTime(12, 30, 0));
    setNow(now);
    // A file counts as due only when strictly older than now minus the clamped days.
    // at_threshold.log is kept and older.txt, one second older, is removed.
    const QDateTime threshold = now.addDays(-30);
    makeFile(logFolder() + "/at_threshold.log", 100, threshold);
    makeFile(logFolder() + "/older.txt", 2048, threshold.addSecs(-1));
    // 1262592 + 512 bytes plus older.txt's 2048 give 1265152 bytes. Divided by 1024 that is
    // 1235.5, logged below as "1,235.50 kB".
    makeFile(logFolder() + "/no_extension", 1262592 + 512, threshold.addDays(-400));
    makeFile(logFolder() + "/recent.log", 10, now.addDays(-1));
    ASSERT_TRUE(QDir(logFolder()).mkdir("old_folder"));
    // Folders are never removed, however old, and the logger's own current file survives too.
    setTimes(logFolder() + "/old_folder", threshold.addDays(-10));

    // LSM_Run before LSM_Init removes nothing and writes nothing.
    logger().LSM_Run(); // not initialised yet: nothing happens
    EXPECT_TRUE(QFileInfo::exists(logFolder() + "/older.txt"));

    logger().LSM_Init(30);
    logger().LSM_Run();
    EXPECT_TRUE(QFileInfo::exists(logFolder() + "/at_threshold.log"));
    EXPECT_FALSE(QFileInfo::exists(logFolder() + "/older.txt"));
    EXPECT_FALSE(QFileInfo::exists(logFolder() + "/no_extension"));
    EXPECT_TRUE(QFileInfo::exists(logFolder() + "/recent.log"));
    EXPECT_TRUE(QFileInfo(logFolder() + "/old_folder").isDir());
    EXPECT_TRUE(QFileInfo::exists(logger().currentFile()));

    // Later in the same clock hour nothing is removed, even a file that is due.
    setNow(QDateTime(QDate(2022, 4, 22), QTime(12, 59, 59)));
    makeFile(logFolder() + "/late.log", 0, threshold.addDays(-1));
    logger().LSM_Run();
    EXPECT_TRUE(QFileInfo::exists(logFolder() + "/late.log"));

    // The next clock hour cleans up again, with a threshold half an hour later.
    setNow(QDateTime(QDate(2022, 4, 22), QTime(13, 0, 0)));
    // At 13:00 the threshold has moved half an hour, so at_threshold.log (100 bytes) is now older.
    // With the empty late.log that frees 100/1024 ≈ 0.10 kB.
    logger().LSM_Run();
    EXPECT_FALSE(QFileInfo::exists(logFolder() + "/late.log"));
    EXPECT_FALSE(QFileInfo::exists(logFolder() + "/at_threshold.log"));
    EXPECT_TRUE(QFileInfo::exists(logFolder() + "/recent.log"));

    EXPECT_EQ(lines(logger().currentFile()),
              QStringList({"12:30:00 : Logs in '" + logFolder().toUpper() +
                               "' will be removed after they are older than 30 days.",
                           "12:30:00 : Removed 2 logs. Freed 1,235.50 kB of disk space.",
                           "13:00:00 : Removed 2 logs. Freed 0.10 kB of disk space."}));
}

TEST_F(Logger, RetentionUsesClampedDaysAndIsQuietWhenNothingIsRemoved) {
    const QDateTime now(QDate(2022, 4, 22), QTime(12, 30, 0));
    setNow(now);
    makeFile(logFolder() + "/five_days.log", 1, now.addDays(-5));
    // 3 days counts as 7, so a five-day-old file stays. The log then holds only the announcement:
    // a run that removes nothing writes no line.
    logger().LSM_Init(3); // counts as 7
    logger().LSM_Run();
    EXPECT_TRUE(QFileInfo::exists(logFolder() + "/five_days.log"));
    EXPECT_EQ(lines(logger().currentFile()).size(), 1);

    // One hour later a new run is allowed. The eight-day-old empty file goes, logged as 0.00 kB.
    setNow(now.addSecs(3600));
    makeFile(logFolder() + "/eight_days.log", 0, now.addDays(-8));
    logger().LSM_Run();
    EXPECT_FALSE(QFileInfo::exists(logFolder() + "/eight_days.log"));
    EXPECT_EQ(lines(logger().currentFile()).value(1),
              "13:30:00 : Removed 1 logs. Freed 0.00 kB of disk space.");
}

TEST(LoggerFiles, SizeIsTheLow32BitsAndZeroWhenUnreadable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime when(QDate(2021, 6, 1), QTime(8, 15, 30));
    makeFile(dir.path() + "/small", 1234, when);
    // 2^32 + 10 bytes: only the low 32 bits are reported, so the size reads as 10. A missing file
    // reads as 0.
    makeFile(dir.path() + "/huge", (qint64(1) << 32) + 10, when); // sparse
    EXPECT_EQ(TextLogger::GetFileSizeInBytes(dir.path() + "/small"), 1234);
    EXPECT_EQ(TextLogger::GetFileSizeInBytes(dir.path() + "/huge"), 10);
    EXPECT_EQ(TextLogger::GetFileSizeInBytes(dir.path() + "/missing"), 0);
}

TEST(LoggerFiles, LastModifiedTimeIsLocal) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime when(QDate(2021, 6, 1), QTime(8, 15, 30));
    makeFile(dir.path() + "/a", 1, when);
    // The time comes back in local time, equal to the one set with setFileTime. A missing file
    // gives an invalid QDateTime.
    EXPECT_EQ(TextLogger::GetLastModifiedFileTime(dir.path() + "/a"), when);
    EXPECT_FALSE(TextLogger::GetLastModifiedFileTime(dir.path() + "/missing").isValid());
}

// Deleting returns true only when a file is actually removed. A file already gone and a folder
// both give false, and the folder stays.
TEST(LoggerFiles, KillFileReportsSuccessOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeFile(dir.path() + "/a", 1, QDateTime::currentDateTime());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_TRUE(TextLogger::KillFileAndDiscardError(dir.path() + "/a"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/a"));
    EXPECT_FALSE(TextLogger::KillFileAndDiscardError(dir.path() + "/a"));
    EXPECT_FALSE(TextLogger::KillFileAndDiscardError(dir.path() + "/folder"));
    EXPECT_TRUE(QFileInfo(dir.path() + "/folder").isDir());
}

// Rows vary the umask. Folder mode 0750 and file mode 0640 must come out the same under 000 (no
// wider) and 077 (no narrower).
TEST_F(Logger, FolderAndFilesAreClosedToOtherUsersWhateverTheUmask) {
    struct Row {
        const char* name;
        mode_t umask;
    };
    const Row rows[] = {{"umask 000", 0}, {"umask 022", 022}, {"umask 077", 077}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has its own folder, such as home/umask_022.
        const QString folder = home() + "/" + QString::fromUtf8(row.name).replace(' ', '_');
        ScopedUmask mask(row.umask);
        TextLogger log;
        log.setLogPath(folder);
        log.setBufferLength(1);
        log.setEnabled(true);
        log.WriteLog("x", 0);
        EXPECT_EQ(modeOf(folder), 0750);
        EXPECT_EQ(modeOf(log.currentFile()), 0640);

        // A folder the logger makes only when it opens a file.
        const QString late = folder + "/late";
        log.closeLog();
        // late/log does not exist when setLogPath is called, because "late" is made only
        // afterwards. So the logger creates it when the next write opens a file, and the mode must
        // hold for that path too.
        log.setLogPath(late + "/log");
        ASSERT_TRUE(QDir().mkdir(late));
        log.WriteLog("y", 0);
        EXPECT_EQ(modeOf(late + "/log"), 0750);
        EXPECT_EQ(modeOf(log.currentFile()), 0640);
    }
}

// A failure is reported once. Further failing writes stay silent until a write has succeeded, and
// the next failure after that is reported again. Each step does three writes.
TEST_F(Logger, FailuresAreToldOnceUntilTheLogHasWorkedAgain) {
    QStringList told;
    logger().setFailureReporter([&](const QString& message) { told << message; });
    const QString folder = home() + "/blocked";
    auto makePlainFile = [&](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // A file name that turns every write into "no space left".
    auto diskFull = [&](const QString& path) { ASSERT_EQ(QFile::link("/dev/full", path), true); };

    struct Step {
        const char* name;
        std::function<void()> before;
        int toldAfter;
        const char* lastTold; // what the last message names, after the folder
    };
    const Step steps[] = {
        {"folder is a plain file",
         [&] {
             makePlainFile(folder);
             logger().setLogPath(folder);
         },
         1, "cannot open the log file %1/04_22_2022__21_31_19.log: Not a directory"},
        {"still broken", [] {}, 1, nullptr},
        {"folder made: the log works again",
         [&] {
             ASSERT_TRUE(QFile::remove(folder));
             ASSERT_TRUE(QDir().mkdir(folder));
         },
         1, nullptr},
        {"next day's file cannot be written",
         [&] {
             setNow(QDateTime(QDate(2022, 4, 23), QTime(0, 0, 5)));
             // The date change makes the logger open a new file. That name is a link to /dev/full,
             // so it opens but cannot be written.
             diskFull(folder + "/04_23_2022__00_00_05.log");
         },
         2, "cannot write the log file %1/04_23_2022__00_00_05.log: No space left on device"},
        {"still full", [] {}, 2, nullptr},
        {"a day later the log works again", [&] { setNow(QDateTime(QDate(2022, 4, 24), QTime(8, 0, 0))); }, 2,
         nullptr},
        {"and fails anew",
         [&] {
             setNow(QDateTime(QDate(2022, 4, 25), QTime(8, 0, 0)));
             diskFull(folder + "/04_25_2022__08_00_00.log");
         },
         3, "cannot write the log file %1/04_25_2022__08_00_00.log: No space left on device"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        for (int i = 0; i < 3; ++i)
            logger().WriteLog("line", 0);
        ASSERT_EQ(told.size(), step.toldAfter) << told.join('\n').toStdString();
        if (step.lastTold) {
            // Each report wraps the message in a fixed prefix and the suffix ". The program goes
            // on without this log.", with the folder inserted for %1.
            EXPECT_EQ(told.last(), "LIMS Bridge: " + QString::fromUtf8(step.lastTold).arg(folder) +
                                       ". The program goes on without this log.");
        }
    }
    // Only the third step's three lines reached the 22 April file.
    EXPECT_EQ(lines(folder + "/04_22_2022__21_31_19.log").size(), 3);
    // Four lines: the line naming the previous file, then the three written lines.
    EXPECT_EQ(lines(folder + "/04_24_2022__08_00_00.log").size(), 4);
}
