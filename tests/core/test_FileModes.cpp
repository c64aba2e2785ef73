// Files that hold secrets are written for their owner only, and readable
// ones are named in a warning; run with a umask that takes nothing away.
#include "core/FileModes.h"

#include <QFile>
#include <QTemporaryDir>

#include "support/FileModeTools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

void makeFile(const QString& path, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("old content that is longer than the new one\n");
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(FileModes, OwnerOnlyFileIsPrivateWhateverTheUmaskAndTheOldMode) {
    struct Row {
        const char* name;
        mode_t umask;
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
        EXPECT_TRUE(FileModes::writeOwnerOnlyFile(path, "secret\r\n", error))
            << row.name << error.toStdString();
        EXPECT_EQ(modeOf(path), 0600) << row.name;
        EXPECT_EQ(readBytes(path), "secret\r\n") << row.name;
    }
}

TEST(FileModes, WriteFailureNamesTheReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    EXPECT_FALSE(FileModes::writeOwnerOnlyFile(dir.path() + "/missing/tzpo.pzt", "x", error));
    EXPECT_FALSE(error.isEmpty());
}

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
        EXPECT_TRUE(warning.contains(path + " has mode " + shown)) << warning.toStdString();
        EXPECT_TRUE(warning.contains("readable by group or others")) << warning.toStdString();
        EXPECT_TRUE(warning.endsWith("chmod 600 " + path)) << warning.toStdString();
    }
}
