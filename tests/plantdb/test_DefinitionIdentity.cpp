// Reading the identity files of a definition archive, and which identity
// values may name folders.
#include "plantdb/DefinitionFileQuestion.h"
#include "plantdb/DefinitionIdentity.h"

#include <gtest/gtest.h>

using namespace limsbridge;

namespace {

// One row of the first-field table: a case name for the generated test, the raw bytes of an
// identity file, and the text DefinitionFirstField must return for those bytes.
struct FirstFieldCase {
    const char* name;
    QByteArray content;
    QString value;
};

class FirstFieldTest : public ::testing::TestWithParam<FirstFieldCase> {};

// Each row is checked by equality alone. For example, "\"A,B\",C\r\n" yields A,B because a comma
// inside quotes does not end the field. In "  2.1 ,x", the blanks around the plain value are
// trimmed, giving 2.1.
TEST_P(FirstFieldTest, IsTheTextUpToACommaOrTheLineEndWithoutQuotes) {
    EXPECT_EQ(DefinitionFirstField(GetParam().content), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Files, FirstFieldTest,
                         ::testing::Values(FirstFieldCase{"Quoted", "\"LBTEST\",\"comment\"\r\n", "LBTEST"},
                                           FirstFieldCase{"Plain", "LBTEST\r\n", "LBTEST"},
                                           FirstFieldCase{"PlainUpToComma", "1033,English\n", "1033"},
                                           FirstFieldCase{"NoLineEnd", "1.0", "1.0"},
                                           FirstFieldCase{"QuotedWithComma", "\"A,B\",C\r\n", "A,B"},
                                           FirstFieldCase{"BlanksAroundPlain", "  2.1 ,x\r\n", "2.1"},
                                           FirstFieldCase{"OnlyTheFirstLine", "FIRST\r\nSECOND\r\n", "FIRST"},
                                           FirstFieldCase{"ByteOrderMark", "\xEF\xBB\xBF\"LB\"\r\n", "LB"},
                                           FirstFieldCase{"Empty", "", ""},
                                           FirstFieldCase{"EmptyQuoted", "\"\"\r\n", ""}),
                         [](const ::testing::TestParamInfo<FirstFieldCase>& info) {
                             // The row's name becomes the test name, so every name in the table
                             // must be unique and usable as an identifier.
                             return std::string(info.param.name);
                         });

// plain is the answer IsPlainFolderName is expected to give for value.
struct FolderNameCase {
    const char* name;
    QString value;
    bool plain;
};

class FolderNameTest : public ::testing::TestWithParam<FolderNameCase> {};

// Blanks and apostrophes are accepted. Empty text, "." and "..", a ".." run even inside a name,
// either slash and an embedded NUL are all refused.
TEST_P(FolderNameTest, OnlyAPlainNameIsAccepted) {
    EXPECT_EQ(IsPlainFolderName(GetParam().value), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FolderNameTest,
    ::testing::Values(FolderNameCase{"Word", "LBTEST", true}, FolderNameCase{"Version", "1.0.2", true},
                      FolderNameCase{"Blank", "My Lims", true}, FolderNameCase{"Quote", "O'NEIL", true},
                      FolderNameCase{"Empty", "", false}, FolderNameCase{"Dot", ".", false},
                      FolderNameCase{"DotDot", "..", false}, FolderNameCase{"ParentPath", "../x", false},
                      FolderNameCase{"DotsInside", "a..b", false}, FolderNameCase{"Slash", "a/b", false},
                      FolderNameCase{"Backslash", "a\\b", false},
                      FolderNameCase{"Nul", QString("a") + QChar(0) + "b", false}),
    [](const ::testing::TestParamInfo<FolderNameCase>& info) { return std::string(info.param.name); });

// dirName joins collector, locale and version with hyphens. usableAsFolders turns false as soon as
// any one of the three, here the version, is not a plain folder name.
TEST(DefinitionIdentityTest, NamesItsFilesDirectoryAndChecksEveryValue) {
    DefinitionIdentity identity{"LBTEST", "1033", "1.0"};
    EXPECT_EQ(identity.dirName(), "LBTEST-1033-1.0");
    EXPECT_TRUE(identity.usableAsFolders());
    identity.version = "../1.0";
    EXPECT_FALSE(identity.usableAsFolders());
}

// Only the full extension after the last dot counts, in any letter case. A further ".zip" suffix
// fails, and so does a bare name without the dot.
TEST(DefinitionIdentityTest, TheArchiveExtensionMatchesInAnyLetterCase) {
    EXPECT_TRUE(IsDefinitionFileName("/home/lab/new.g2_Server_lu"));
    EXPECT_TRUE(IsDefinitionFileName("/home/lab/NEW.G2_SERVER_LU"));
    EXPECT_FALSE(IsDefinitionFileName("/home/lab/new.g2_server_lu.zip"));
    EXPECT_FALSE(IsDefinitionFileName("/home/lab/g2_server_lu"));
}

} // namespace
