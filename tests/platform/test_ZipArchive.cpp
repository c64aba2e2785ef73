// The zip adapter on archives written by the test helper, whole and damaged.
#include "platform/RaisedError.h"
#include "platform/ZipArchive.h"
#include "support/DefinitionArchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Gives an empty array when the file cannot be opened, so a missing output file never matches
// expected bytes that are not empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open ends only this helper, not the calling test. Opening write-only empties an
// existing file first, so the file holds exactly the given bytes afterwards.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Flips one byte of the stored (uncompressed) help entry, so that only its
// checksum can tell.
void flipHelpByte(const QString& path, const DefinitionArchive& archive) {
    // Finds the first place the help entry's bytes appear in the archive. That works only because
    // callers write the archive uncompressed, so the entry's bytes sit there verbatim.
    QByteArray bytes = readAll(path);
    const qsizetype at = bytes.indexOf(archive.help);
    ASSERT_GE(at, 0);
    // XOR with 0x20 changes one bit of the fourth byte and leaves the length alone, so the headers
    // still agree and only the checksum can show the damage.
    bytes[at + 3] = char(bytes[at + 3] ^ 0x20);
    writeAll(path, bytes);
}

} // namespace

// Lookup ignores letter case, so "BROWSER.EXE" and "Browser.exe" give the same index. A name
// without its extension finds nothing (-1).
TEST(ZipArchiveTest, FindsEntriesWithoutRegardToLetterCaseAndWritesTheChosenFile) {
    QTemporaryDir dir;
    DefinitionArchive archive;
    ASSERT_TRUE(archive.write(dir.filePath("a.zip")));
    ZipArchive zip;
    zip.Open(dir.filePath("a.zip"));
    EXPECT_GE(zip.findEntry("browser.exe"), 0);
    EXPECT_EQ(zip.findEntry("BROWSER.EXE"), zip.findEntry("Browser.exe"));
    EXPECT_EQ(zip.findEntry("browser"), -1);
    zip.ExtractEntry("browser.exe", dir.filePath("plugin.bin"));
    EXPECT_EQ(readAll(dir.filePath("plugin.bin")), archive.browser);
    // An existing file is replaced.
    zip.ExtractEntry("HELP.CHM", dir.filePath("plugin.bin"));
    EXPECT_EQ(readAll(dir.filePath("plugin.bin")), archive.help);
}

// One row per kind of damage. The test accepts the raised error if its number is any one of those
// in numbers.
struct DamageCase {
    const char* name;
    std::function<void(const QString& path, const DefinitionArchive& archive)> damage;
    const char* entry;         // the entry extracted after Open succeeded
    bool openFails;            // the damage is seen when the archive opens
    std::vector<long> numbers; // what the failure may be numbered
};

class ZipDamageTest : public ::testing::TestWithParam<DamageCase> {};

// Either Open throws, which must happen when openFails is set, or the extraction of entry must
// throw. Every path ends by checking that no output file was left behind.
TEST_P(ZipDamageTest, FailsWithNumberAndDescriptionAndLeavesNoFile) {
    const DamageCase& damage = GetParam();
    QTemporaryDir dir;
    DefinitionArchive archive;
    // Stored entries keep their bytes as they are, which flipHelpByte needs in order to find the
    // help entry.
    archive.compress = false;
    const QString path = dir.filePath("a.zip");
    ASSERT_TRUE(archive.write(path));
    damage.damage(path, archive);
    const QString target = dir.filePath("out.bin");

    ZipArchive zip;
    try {
        zip.Open(path);
        // EXPECT rather than ASSERT, so the extraction is still tried and its throw or absence is
        // still checked.
        EXPECT_FALSE(damage.openFails) << "the archive opened";
        zip.ExtractEntry(damage.entry, target);
        ADD_FAILURE() << "the entry was extracted";
    } catch (const RaisedError& error) {
        EXPECT_NE(std::find(damage.numbers.begin(), damage.numbers.end(), error.number()),
                  damage.numbers.end())
            << error.number() << " " << error.description().toStdString();
        EXPECT_FALSE(error.description().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(target));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ZipDamageTest,
    ::testing::Values(DamageCase{"BadChecksum", flipHelpByte, "help.chm", false, {7}},
                      DamageCase{"Truncated",
                                 [](const QString& path, const DefinitionArchive&) {
                                     const QByteArray bytes = readAll(path);
                                     // Keeps the first two thirds of the file: a 3000-byte archive
                                     // becomes 2000 bytes and loses its end, where the zip
                                     // directory lies.
                                     writeAll(path, bytes.left(bytes.size() * 2 / 3));
                                 },
                                 "help.chm",
                                 true,
                                 {19, 21, 17}},
                      DamageCase{"NotAZipAtAll",
                                 [](const QString& path, const DefinitionArchive&) {
                                     writeAll(path, "collector,locale,version\r\nnot an archive\r\n");
                                 },
                                 "help.chm",
                                 true,
                                 {19}},
                      DamageCase{"MissingEntry",
                                 [](const QString&, const DefinitionArchive&) {},
                                 "locale.txt",
                                 false,
                                 {ZipArchive::EntryNotFound}},
                      DamageCase{"MissingArchive",
                                 [](const QString& path, const DefinitionArchive&) { QFile::remove(path); },
                                 "help.chm",
                                 true,
                                 {9, 11}}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A damaged entry must not destroy a good file of the same name: the file is
// replaced only when the new bytes are complete.
TEST(ZipArchiveTest, ADamagedEntryLeavesTheEarlierFileAlone) {
    QTemporaryDir dir;
    DefinitionArchive archive;
    archive.compress = false;
    const QString path = dir.filePath("a.zip");
    ASSERT_TRUE(archive.write(path));
    flipHelpByte(path, archive);
    // The target already holds "earlier". The failed extraction must leave that content in place
    // rather than empty or half-written.
    writeAll(dir.filePath("help.chm"), "earlier");
    ZipArchive zip;
    zip.Open(path);
    EXPECT_THROW(zip.ExtractEntry("help.chm", dir.filePath("help.chm")), RaisedError);
    EXPECT_EQ(readAll(dir.filePath("help.chm")), "earlier");
}
