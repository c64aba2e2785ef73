// The character type the program gives itself: UTF-8 whatever the
// environment, so that text reaches an ODBC driver without wide-character
// functions (the SQLite driver here, Access's elsewhere) and comes back whole.
#include "platform/test_DbSupport.h"

#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/ProcessLocale.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Restores the character type the test executable started with.
class CharacterType : public ::testing::Test {
protected:
    void SetUp() override { m_before = std::setlocale(LC_CTYPE, nullptr); }
    void TearDown() override { std::setlocale(LC_CTYPE, m_before.c_str()); }
    std::string m_before;
};

} // namespace

// A service started without LANG runs under the "C" locale, whose character
// set is ASCII; a lab unit such as "µg/l" read through the SQLite ODBC driver
// then came back cut to single bytes.
TEST_F(CharacterType, UnderTheCLocaleTextCrossesAnOdbcDriverWhole) {
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    UseUtf8CharacterType();
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");

    ScratchSqliteFile file;
    DbConnection connection;
    connection.setConnectionString(file.odbcConnectionString());
    connection.Open();
    connection.Execute("create table results (units varchar(50), comment varchar(2000))");
    const QString units = QString::fromUtf8("µg/l");
    QString comment;
    while (comment.size() < 2000)
        comment += QString::fromUtf8("äöüß € ÿ ½ Œ œ ");
    comment.truncate(2000);
    connection.Execute("insert into results values (" + connection.textLiteral(units) + ", " +
                       connection.textLiteral(comment) + ")");
    DbRecordset stored("select units, hex(units) as bytes, comment from results", connection);
    ASSERT_EQ(stored.RecordCount(), 1);
    EXPECT_EQ(stored.Field("bytes").toString(), "C2B5672F6C") << "stored as UTF-8";
    EXPECT_EQ(stored.Field("units").toString(), units);
    EXPECT_EQ(stored.Field("comment").toString(), comment);
}
