// Files that hold secrets are written for their owner only, and readable
// ones are named in a warning; run with a umask that takes nothing away.
#include "core/FileModes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/FileModeTools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Writes a line longer than any content the tests write, so a writer that did not truncate would
// leave old bytes behind and fail the exact content check. The mode comes from chmod, so the umask
// in force does not matter. An ASSERT failing here ends only this helper, not the calling test.
void makeFile(const QString& path, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("old content that is longer than the new one\n");
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Gives a marker rather than an empty array when the file cannot be opened, so a mode that locks
// out the owner shows up as a plain content mismatch.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Each row gets its own temporary folder, so no file from an earlier row is ever the old file.
// With umask 000 a result of 0600 shows the mode is set by the writer itself, and the rows with
// old modes 0644 and 0666 show a wider mode is narrowed, not kept.
TEST(FileModes, OwnerOnlyFileIsPrivateWhateverTheUmaskAndTheOldMode) {
    struct Row {
        const char* name;
        mode_t umask;
        // Any value from 0 up is passed to chmod as the mode of a file that exists before the
        // write.
        int existingMode; // -1: no file yet
    };
    const Row rows[] = {
        {"new, umask 000", 0, -1},
        {"new, umask 022", 022, -1},
        {"existing 0644, umask 000", 0, 0644},
        {"existing 0666, umask 000", 0, 0666},
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.path() + "/tzpo.pzt";
        if (row.existingMode >= 0)
            makeFile(path, mode_t(row.existingMode));
        ScopedUmask mask(row.umask);
        QString error;
        // The carriage return is part of the expected bytes, so the content must be written
        // without any line-ending translation.
        EXPECT_TRUE(FileModes::writeSecretFile(path, "secret\r\n", error)) << row.name << error.toStdString();
        EXPECT_EQ(modeOf(path), 0600) << row.name;
        EXPECT_EQ(readBytes(path), "secret\r\n") << row.name;
    }
}

TEST(FileModes, WriteFailureNamesTheReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    // The parent folder "missing" is never created, so the write cannot succeed; only a non-empty
    // reason is required, not its wording.
    EXPECT_FALSE(FileModes::writeSecretFile(dir.path() + "/missing/tzpo.pzt", "x", error));
    EXPECT_FALSE(error.isEmpty());
}

// One file is reused and removed before each row. Group write alone (0620) and other write alone
// (0602) give no warning: only a group-read or other-read bit does, and 0755 shows that execute
// bits do not hide it. The -1 row leaves no file at all, which gives no warning. The mode is shown
// as four octal digits.
TEST(FileModes, FilesReadableByGroupOrOthersAreNamedWithTheirMode) {
    struct Row {
        int mode;          // -1: no file
        const char* shown; // empty: no warning
    };
    const Row rows[] = {
        {0600, ""},     {0400, ""},     {0700, ""},     {0620, ""},     {0602, ""}, {0640, "0640"},
        {0604, "0604"}, {0644, "0644"}, {0666, "0666"}, {0755, "0755"}, {-1, ""},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/limsbridge.xml";
    for (const Row& row : rows) {
        QFile::remove(path);
        if (row.mode >= 0)
            makeFile(path, mode_t(row.mode));
        const QString warning = FileModes::exposedFileWarning(path);
        const QString shown = QString::fromUtf8(row.shown);
        if (shown.isEmpty()) {
            EXPECT_TRUE(warning.isEmpty()) << std::oct << row.mode << ": " << warning.toStdString();
            continue;
        }
        // The warning must name the path with its mode, give the reason, and end with the exact
        // command that restricts the file.
        EXPECT_TRUE(warning.contains(path + " has mode " + shown)) << warning.toStdString();
        EXPECT_TRUE(warning.contains("readable by group or others")) << warning.toStdString();
        EXPECT_TRUE(warning.endsWith("chmod 600 " + path)) << warning.toStdString();
    }
}

// A home shared by a group is marked by the set-group-id bit of its folder.
TEST(FileModes, InASharedFolderSecretsAreTheGroupsAndLogFoldersTakeItsWrites) {
    // Mode 02770 carries the set-group-id bit (02000), which marks the folder as shared. There the
    // secret is expected at 0660 and the log folder at 02770, keeping group write and the bit; a
    // 0700 folder expects 0600 and 0750.
    struct Row {
        const char* name;
        mode_t folderMode;
        int secretMode;
        int logFolderMode;
    };
    const Row rows[] = {
        {"a home of one user", 0700, 0600, 0750},
        {"a shared home", 02770, 0660, 02770},
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), row.folderMode), 0);
        // Under umask 022 a newly created 0660 file would lose group write, so seeing 0660 shows
        // the mode is applied whatever the umask.
        ScopedUmask mask(022);
        const QString path = dir.path() + "/tzpo.pzt";
        QString error;
        EXPECT_TRUE(FileModes::writeSecretFile(path, "secret\r\n", error)) << row.name;
        EXPECT_EQ(modeOf(path), row.secretMode) << row.name;
        EXPECT_EQ(FileModes::secretFileMode(dir.path()) == FileModes::OwnerAndGroup, row.secretMode == 0660);
        // modeText pads to four octal digits: 0700 becomes "0700", and 02770 becomes "2770".
        EXPECT_EQ(FileModes::modeText(dir.path()), QString::number(row.folderMode, 8).rightJustified(4, '0'));

        // A new log folder, and one an earlier version left open.
        EXPECT_TRUE(FileModes::prepareLogFolder(dir.path(), dir.path() + "/log")) << row.name;
        // The first call creates the log folder. The chmod to 0755 then stands in for a folder
        // left open, which the second call must narrow back to the row's mode.
        EXPECT_EQ(modeOf(dir.path() + "/log"), row.logFolderMode) << row.name;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path() + "/log").constData(), 0755), 0);
        EXPECT_TRUE(FileModes::prepareLogFolder(dir.path(), dir.path() + "/log")) << row.name;
        EXPECT_EQ(modeOf(dir.path() + "/log"), row.logFolderMode) << row.name;
        // The parent "missing" does not exist, so preparing the log folder reports failure instead
        // of creating the whole path.
        EXPECT_FALSE(FileModes::prepareLogFolder(dir.path(), dir.path() + "/missing/log")) << row.name;
    }
}

// In a shared (02770) home, closeToOthers takes the listed files and the log folder. Only the bits
// for others are cleared: 0644 becomes 0640, 0604 becomes 0600, and 0666 becomes 0660, with group
// bits neither added nor removed. A file outside both lists keeps 0644.
TEST(FileModes, WhatOthersCouldReadIsClosedWhereThisUserOwnsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02770), 0);
    const QString log = dir.path() + "/log";
    ASSERT_TRUE(QDir().mkdir(log));
    makeFile(dir.path() + "/limsbridge.xml", 0644);
    makeFile(dir.path() + "/tzpo.pzt", 0604);
    makeFile(dir.path() + "/unrelated.txt", 0644);
    makeFile(log + "/old.log", 0644);
    makeFile(log + "/older.log", 0666);
    makeFile(log + "/foreign.log", 0644);
    // Another user's file is that user's to fix (only root can make one here).
    const bool foreign =
        ::geteuid() == 0 && ::chown(QFile::encodeName(log + "/foreign.log").constData(), 65534, 65534) == 0;

    FileModes::closeToOthers({dir.path() + "/limsbridge.xml", dir.path() + "/tzpo.pzt"}, log);
    EXPECT_EQ(modeOf(dir.path() + "/limsbridge.xml"), 0640);
    EXPECT_EQ(modeOf(dir.path() + "/tzpo.pzt"), 0600);
    EXPECT_EQ(modeOf(log + "/old.log"), 0640);
    EXPECT_EQ(modeOf(log + "/older.log"), 0660);
    EXPECT_EQ(modeOf(dir.path() + "/unrelated.txt"), 0644);
    // When the chown worked the file has another owner and keeps 0644; otherwise it is this user's
    // own and is narrowed like old.log.
    EXPECT_EQ(modeOf(log + "/foreign.log"), foreign ? 0644 : 0640);

    // In the shared home the listed secrets are opened to the group for reading and writing, 0640
    // and 0600 both becoming 0660.
    FileModes::shareSecretsWithGroup({dir.path() + "/limsbridge.xml", dir.path() + "/tzpo.pzt"});
    EXPECT_EQ(modeOf(dir.path() + "/limsbridge.xml"), 0660);
    EXPECT_EQ(modeOf(dir.path() + "/tzpo.pzt"), 0660);

    // A link put where a file was expected leaves its target as it is.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.path() + "/private";
    // The target sits in another folder with mode 0604. Symbolic links replace both old.log in the
    // log folder and the secret in the list, and after both calls the target still has 0604, so
    // neither call changes a file through a link.
    makeFile(target, 0604);
    ASSERT_TRUE(QFile::remove(log + "/old.log"));
    ASSERT_TRUE(QFile::link(target, log + "/old.log"));
    ASSERT_TRUE(QFile::remove(dir.path() + "/tzpo.pzt"));
    ASSERT_TRUE(QFile::link(target, dir.path() + "/tzpo.pzt"));
    FileModes::closeToOthers({dir.path() + "/tzpo.pzt"}, log);
    FileModes::shareSecretsWithGroup({dir.path() + "/tzpo.pzt"});
    EXPECT_EQ(modeOf(target), 0604);

    // Outside a shared home the owner keeps the mode; the start warns instead.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
    // The folder is now 0700 and so not shared, and shareSecretsWithGroup leaves this 0640 file
    // untouched.
    makeFile(dir.path() + "/limsbridge.xml", 0640);
    FileModes::shareSecretsWithGroup({dir.path() + "/limsbridge.xml"});
    EXPECT_EQ(modeOf(dir.path() + "/limsbridge.xml"), 0640);
}

// In a shared home, group access is expected, so 0600, 0640 and 0660 give no warning. Only
// other-read (0664) warns, and the command it suggests is chmod 660, not the 600 used outside a
// shared home.
TEST(FileModes, InASharedFolderOnlyWhatOthersMayReadIsNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02770), 0);
    const QString path = dir.path() + "/limsbridge.xml";
    for (const int mode : {0600, 0640, 0660}) {
        makeFile(path, mode_t(mode));
        EXPECT_TRUE(FileModes::exposedFileWarning(path).isEmpty()) << std::oct << mode;
    }
    makeFile(path, 0664);
    EXPECT_EQ(FileModes::exposedFileWarning(path),
              "WARNING: " + path +
                  " has mode 0664 and is readable by others, but it holds passwords. Restrict it "
                  "with: chmod 660 " +
                  path);
}
