// Files stored in the plant database's FILES table, in both SQL dialects.
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "plantdb/AuditUser.h"
#include "plantdb/StoredFiles.h"
#include "platform/DbValue.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Fixed instant that SetUp installs in Clock; each store's audit timestamp is compared against it,
// and later against it plus an hour once the clock is moved.
const QDateTime kNow(QDate(2024, 5, 2), QTime(14, 5, 9));

// The parameter is the dialect number handed to PlantDbEnvironment; the instantiation at the end
// runs every test with 1 and with 2.
class BlobIoTest : public ::testing::TestWithParam<int> {
protected:
    // Fixing the clock before each test makes the audit timestamp predictable; TearDown hands
    // Clock an empty source so the fixed time does not carry into later tests.
    void SetUp() override { Clock::setFixed(kNow); }
    void TearDown() override { Clock::setSource({}); }

    // A failed open is recorded as a non-fatal failure and the path is still returned. WriteOnly
    // truncates, so writing an existing name replaces its whole contents.
    QString writeLocal(const QString& name, const QByteArray& bytes) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The QFile is destroyed on return, closing and flushing the file, so the bytes are on
        // disk before the caller stores the path.
        return path;
    }

    // Each fixture object has its own temporary folder, removed together with it.
    QTemporaryDir m_folder;
};

// Bytes of every value, the NUL and quote included, and larger than one
// buffer of the drivers.
QByteArray allBytes(int repeat) {
    QByteArray bytes;
    for (int round = 0; round < repeat; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
    // The quote and backslash are appended after the rounds, so allBytes(300) is 300 × 256 + 2 =
    // 76,802 bytes.
    return bytes + "'\\";
}

} // namespace

TEST_P(BlobIoTest, StoresTheBytesUnderUpperCaseNamesAndKeepsTheIdWhenStoredAgain) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    const QByteArray first = allBytes(300);
    const QString path = writeLocal("Help.chm", first);

    QString idText;
    // The names go in lower case and are checked below in upper case; idText receives the new
    // row's id as text.
    ASSERT_TRUE(StoreFile(env.services(), path, "lbtest-1033-1.0", "help.chm", idText));
    QList<QVariantMap> rows = env.plant().rows("select * from qorroot.files");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["id"].toString(), idText);
    EXPECT_EQ(rows[0]["dirname"].toString(), "LBTEST-1033-1.0");
    EXPECT_EQ(rows[0]["filename"].toString(), "HELP.CHM");
    EXPECT_EQ(rows[0]["filedata"].toByteArray(), first);
    EXPECT_EQ(rows[0]["audituser"].toString(), AuditUserName());
    EXPECT_EQ(DbValue::dateOf(rows[0]["audittimestamp"]), kNow);
    EXPECT_TRUE(QFile::exists(path)) << "StoreFile keeps the local file";

    // The same names in another letter case address the same row.
    const QDateTime later = kNow.addSecs(3600);
    // Moving the clock an hour lets the audit timestamp prove that the second store rewrote the
    // row.
    Clock::setFixed(later);
    // Same local path as before, now holding only the six bytes of "second".
    writeLocal("Help.chm", "second");
    QString again;
    ASSERT_TRUE(StoreFile(env.services(), path, "LBTest-1033-1.0", "HELP.chm", again));
    EXPECT_EQ(again, idText);
    rows = env.plant().rows("select * from qorroot.files");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["filedata"].toByteArray(), QByteArray("second"));
    // A file is stored by the program itself, whatever user an import writes as.
    EXPECT_EQ(rows[0]["audituser"].toString(), "VIA_K52907");
    EXPECT_EQ(DbValue::dateOf(rows[0]["audittimestamp"]), later);

    // Another name is another row with its own id.
    QString other;
    // The local file is b.exe, but the row takes the name passed in, upper-cased.
    ASSERT_TRUE(
        StoreFile(env.services(), writeLocal("b.exe", "MZ"), "lbtest-1033-1.0", "browser.exe", other));
    EXPECT_NE(other, idText);
    EXPECT_EQ(env.plant().scalar("select filename from qorroot.files where id = " + other).toString(),
              "BROWSER.EXE");
}

TEST_P(BlobIoTest, DeleteAfterRemovesTheLocalFile) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    const QString path = writeLocal("x.bin", "x");
    qint32 id = 0;
    // The first flag removes the local file once stored, as the next check shows; the id comes
    // back as a qint32 rather than as text.
    ASSERT_TRUE(BLOBPutFile(env.services(), path, "D", "x.bin", true, false, id));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(env.plant().scalar("select id from qorroot.files where filename = 'X.BIN'").toInt(), id);
}

TEST_P(BlobIoTest, AMissingLocalFileGivesFalseAndMinusOneWithoutARow) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    // Preset so the check below proves StoreFile overwrites it with "-1" on failure.
    QString idText = "unset";
    EXPECT_FALSE(StoreFile(env.services(), m_folder.filePath("absent.chm"), "D", "absent.chm", idText));
    EXPECT_EQ(idText, "-1");
    EXPECT_EQ(env.plant().scalar("select count(*) from qorroot.files").toInt(), 0);
}

TEST_P(BlobIoTest, AConnectionThatCannotOpenIsReportedAndGivesFalse) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    // From here the environment's connection settings lead to no server, so StoreFile cannot open
    // its connection.
    env.pointAtNoServer();
    QString idText;
    EXPECT_FALSE(StoreFile(env.services(), writeLocal("a", "a"), "D", "a", idText));
    EXPECT_EQ(idText, "-1");
    const QStringList lines = env.logLines();
    // The streamed message prints every captured log line when the exact line is missing.
    EXPECT_TRUE(lines.contains("TITLE= Failed to connect to Vell OXMO")) << lines.join('\n').toStdString();
}

TEST_P(BlobIoTest, ANameWithAQuoteIsStoredAsItIs) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    QString idText;
    ASSERT_TRUE(StoreFile(env.services(), writeLocal("q", "q"), "O'NEIL-1-1", "it's.chm", idText));
    // A second store under the same quoted names must find the first row and overwrite it, so the
    // quote survives both the lookup and the write.
    ASSERT_TRUE(StoreFile(env.services(), writeLocal("q", "r"), "O'NEIL-1-1", "it's.chm", idText));
    const QList<QVariantMap> rows = env.plant().rows("select * from qorroot.files");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["dirname"].toString(), "O'NEIL-1-1");
    EXPECT_EQ(rows[0]["filename"].toString(), "IT'S.CHM");
    EXPECT_EQ(rows[0]["filedata"].toByteArray(), QByteArray("r"));
}

// The name generator turns 1 and 2 into readable suffixes for the test names.
INSTANTIATE_TEST_SUITE_P(Dialects, BlobIoTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 1 ? "Oracle" : "SqlServer");
                         });
