// The password file as the tools write it: for its owner only, and read back
// by the connection manager.
#include "plantdb/ConnectionManager.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace limsbridge;

// Every row writes under umask 000, so a 0600 mode can only come from the writer itself. The
// second row also checks that an existing 0644 file is narrowed to 0600.
TEST(PasswordFile, IsWrittenForItsOwnerOnlyAndDecodesBack) {
    struct Row {
        const char* name;
        mode_t umask;
        int existingMode; // -1: no file yet
    };
    const Row rows[] = {
        {"new, umask 000", 0, -1},
        {"existing 0644, umask 000", 0, 0644},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString path = home.path() + "/tzpo.pzt";
        if (row.existingMode >= 0) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(row.existingMode)), 0);
        }
        // umask is process-wide, so it is restored straight after the write, before the assertion
        // below can return from the test early.
        const mode_t previous = ::umask(row.umask);
        QString error;
        const bool written = ConnectionManager::WritePasswordFile(path, "Target-3307", error);
        ::umask(previous);
        ASSERT_TRUE(written) << error.toStdString();

        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        // Masking with 0777 keeps only the permission bits, dropping the file-type bits in
        // st_mode.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray line = file.readLine();
        // The line ends in CRLF; chopping those two bytes leaves the encoded password for
        // DecodePasswordLine.
        EXPECT_TRUE(line.endsWith("\r\n"));
        EXPECT_EQ(ConnectionManager::DecodePasswordLine(line.chopped(2)), "Target-3307");
    }
}
