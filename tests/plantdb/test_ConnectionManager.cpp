// Connection strings of the plant database and the settings behind them.
#include "core/AnsiCodePage.h"
#include "core/AppInfo.h"
#include "core/ConfigStore.h"
#include "core/TextLogger.h"
#include "plantdb/ConnectionManager.h"
#include "platform/RaisedError.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace limsbridge;
using limsbridge::testing::encodePasswordLine;

namespace {

// Fixture giving each test a fresh temporary root with a "home" folder under it, set as the
// application path; the root itself is the parent folder that the password lookup also searches.
class ConnectionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp ends the test before App::setPath runs if the temporary directory or
        // its home folder could not be made.
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath("home"));
        App::setPath(m_root.path() + "/home");
    }
    // Clears the application path so it does not keep pointing into the temporary directory, which
    // is removed when m_root is destroyed with the fixture.
    void TearDown() override { App::setPath(QString()); }

    // Writes tzpo.pzt in the given folder with the given first line, then CRLF and a second line;
    // the tests only vary the first line, and the passwords they expect come from it alone.
    void writePasswordFile(const QString& folder, const QByteArray& firstLine) {
        QFile file(folder + "/tzpo.pzt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(firstLine + "\r\nsecond line is ignored\r\n");
    }
    QString home() const { return m_root.path() + "/home"; }

    QTemporaryDir m_root;
    // One logger per fixture, handed by reference to every ConnectionManager the tests build, so
    // it outlives each of them.
    TextLogger m_log;
};

} // namespace

// Table-driven: each row builds a fresh manager with its type and customization, then checks the
// full connection string for one user and the template with its placeholders.
TEST_F(ConnectionManagerTest, ConnectionAndTemplateStrings) {
    writePasswordFile(home(), encodePasswordLine("Secr3t"));
    struct Row {
        const char* name;
        qint16 type;
        const char* user;
        const char* customization;
        const char* expected;
        const char* expectedTemplate;
    };
    // The rows show the rules: the user is upper-cased (north_plant becomes NORTH_PLANT); type 1
    // puts it in User ID, type 2 in Initial Catalog with User ID fixed to QORDBA; the
    // customization goes last; the template puts @@@ for user or catalog and ### for the password,
    // with Data Source ahead of Persist Security Info.
    const Row rows[] = {
        {"oracle root", 1, "QORROOT", "",
         "Provider=OraOLEDB.Oracle;Persist Security Info=False;Data Source=plant;User "
         "ID=QORROOT;Password=Secr3t;"
         "OLE DB Services =-2;Application Name=52907;",
         "Provider=OraOLEDB.Oracle;Data Source=plant;Persist Security Info=False;User ID=@@@;Password=###;"
         "OLE DB Services =-2;Application Name=52907;"},
        {"oracle facility lower case", 1, "north_plant", "FetchSize=100",
         "Provider=OraOLEDB.Oracle;Persist Security Info=False;Data Source=plant;User ID=NORTH_PLANT;"
         "Password=Secr3t;OLE DB Services =-2;Application Name=52907;FetchSize=100",
         "Provider=OraOLEDB.Oracle;Data Source=plant;Persist Security Info=False;User ID=@@@;Password=###;"
         "OLE DB Services =-2;Application Name=52907;FetchSize=100"},
        {"sql server root", 2, "qorroot", "",
         "Provider=OraOLEDB.Oracle;Persist Security Info=False;Data Source=plant;Initial Catalog=QORROOT;"
         "User ID=QORDBA;Password=Secr3t;OLE DB Services =-2;Application Name=52907;",
         "Provider=OraOLEDB.Oracle;Data Source=plant;Persist Security Info=False;Initial Catalog=@@@;"
         "User ID=QORDBA;Password=###;OLE DB Services =-2;Application Name=52907;"},
        {"sql server facility", 2, "Plant1", "Encrypt=no",
         "Provider=OraOLEDB.Oracle;Persist Security Info=False;Data Source=plant;Initial Catalog=PLANT1;"
         "User ID=QORDBA;Password=Secr3t;OLE DB Services =-2;Application Name=52907;Encrypt=no",
         "Provider=OraOLEDB.Oracle;Data Source=plant;Persist Security Info=False;Initial Catalog=@@@;"
         "User ID=QORDBA;Password=###;OLE DB Services =-2;Application Name=52907;Encrypt=no"},
    };
    for (const Row& row : rows) {
        ConnectionManager manager(m_log);
        // Provider, data source and customization are padded with spaces, and the expected strings
        // show them trimmed; the provider in every row comes from this argument, whatever the
        // type.
        ASSERT_TRUE(manager.Init(row.type, " OraOLEDB.Oracle ", " plant ", QString(" ") + row.customization,
                                 false, 15, 30))
            << row.name;
        EXPECT_EQ(manager.BuildConnectionString(row.user), row.expected) << row.name;
        EXPECT_EQ(manager.TemplateCnnString(), row.expectedTemplate) << row.name;
    }
}

// The first Init succeeds; each later one fails for its own reason (type 3, a blank provider, an
// empty data source) and must leave everything as the first call set it.
TEST_F(ConnectionManagerTest, InitRefusesBadSettingsAndKeepsThePreviousOnes) {
    ConnectionManager manager(m_log);
    ASSERT_TRUE(manager.Init(2, "SQLNCLI11", "server\\inst", "", false, 15, 30));
    EXPECT_FALSE(manager.Init(3, "SQLNCLI11", "other", "", false, 1, 1));
    EXPECT_FALSE(manager.Init(1, "  ", "other", "", false, 1, 1));
    EXPECT_FALSE(manager.Init(1, "OraOLEDB.Oracle", "", "", false, 1, 1));
    EXPECT_EQ(manager.databaseType(), 2);
    EXPECT_EQ(manager.DB_DATASOURCE(), "server\\inst");
    // 30 is the last argument of the successful Init, not the 1 passed to the refused ones.
    EXPECT_EQ(manager.COMMAND_TIMEOUT_s(), 30);
}

// Each block builds its own manager after the file is written, because the password is taken when
// the manager is constructed.
TEST_F(ConnectionManagerTest, PasswordFileRules) {
    // No file anywhere: the built-in default, five characters.
    {
        ConnectionManager manager(m_log);
        EXPECT_EQ(manager.password().size(), 5);
    }
    // A first line shorter than 88 characters carries no password.
    writePasswordFile(home(), QByteArray(87, 'x'));
    {
        // 87 is also the length of an encoded empty password (32 + 6 × 0 + 55, by the formula in
        // the last test), one short of the limit.
        ConnectionManager manager(m_log);
        EXPECT_EQ(manager.password(), "");
    }
    // Shifts cycle 2..6, 1, 2...: seven characters exercise the wrap.
    writePasswordFile(home(), encodePasswordLine("abcdefg"));
    {
        ConnectionManager manager(m_log);
        EXPECT_EQ(manager.password(), "abcdefg");
    }
    // The parent folder's file is found first, and it is the one read.
    writePasswordFile(m_root.path(), encodePasswordLine("parent"));
    {
        ConnectionManager manager(m_log);
        EXPECT_EQ(manager.password(), "parent");
    }
}

TEST_F(ConnectionManagerTest, DataSourceOverrideIsNeverUsedForTheRoot) {
    ConnectionManager manager(m_log);
    ASSERT_TRUE(manager.Init(2, "SQLNCLI11", "main", "", false, 15, 30));
    // With replacement on, the root user still gets the data source from Init; the match ignores
    // case, as QorRoot shows.
    manager.setDataSourceReplace(true);
    EXPECT_TRUE(manager.BuildConnectionString("QorRoot").contains(";Data Source=main;"));
    // A facility missing from the override table gets an empty data source.
    EXPECT_TRUE(manager.BuildConnectionString("PLANT1").contains(";Data Source=;"));
}

// ConfigureConnectionManager reads the ZURIVARU connection keys from the config tree; DBTYPE and
// both time-outs land in the manager's type and time-outs.
TEST_F(ConnectionManagerTest, ConfigureReadsTheSettingsAndSetsTheDialect) {
    ConfigStore config;
    config.DefineTree("ZURIVARU\\ZURIVARU_CONNECTION_DBTYPE", "1");
    config.DefineTree("ZURIVARU\\ZURIVARU_CONNECTION_PROVIDER", "OraOLEDB.Oracle");
    config.DefineTree("ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE", "plant");
    config.DefineTree("ZURIVARU\\ZURIVARU_CONNECTION_CUSTOMIZATIONS", "");
    config.DefineTree("ZURIVARU\\ZURIVARU_CONNECTION_TIMEOUT", "20");
    config.DefineTree("ZURIVARU\\ZURIVARU_CONNECTION_COMMAND_TIMEOUT", "40");
    ConnectionManager manager(m_log);
    EXPECT_TRUE(ConfigureConnectionManager(manager, config));
    EXPECT_EQ(manager.databaseType(), 1);
    EXPECT_EQ(manager.CONNECTION_TIMEOUT_s(), 20);
    EXPECT_EQ(manager.COMMAND_TIMEOUT_s(), 40);

    config.setItem("ZURIVARU\\ZURIVARU_CONNECTION_DBTYPE", "3");
    // It returns false when Init refuses the type read from the settings.
    EXPECT_FALSE(ConfigureConnectionManager(manager, config));
    // A type the manager refuses changes nothing of it.
    EXPECT_EQ(manager.databaseType(), 1);

    // DBTYPE is still 3 here, yet the call throws: the time-out text is converted before the type
    // can be refused.
    config.setItem("ZURIVARU\\ZURIVARU_CONNECTION_TIMEOUT", "soon");
    try {
        ConfigureConnectionManager(manager, config);
        ADD_FAILURE() << "no error for a time-out that is not a number";
    } catch (const RaisedError& error) {
        // 13 is the number a non-numeric time-out raises.
        EXPECT_EQ(error.number(), 13);
    }
}

// Round trip through the static encoder and decoder over an empty, a one-character, a mixed and a
// non-ASCII password.
TEST(PasswordLine, EncodedLinesDecodeToThePassword) {
    for (const QString& password :
         {QString(), QString("a"), QString("Plant#Test1"), QString("ÄÖü 12345678")}) {
        const QByteArray line = ConnectionManager::EncodePasswordLine(password);
        // Six characters of line per password character between fixed parts of 32 and 55;
        // "Plant#Test1" has 11, so 32 + 66 + 55 = 153.
        EXPECT_EQ(line.size(), 32 + 6 * password.size() + 55);
        EXPECT_EQ(ConnectionManager::DecodePasswordLine(line), password) << password.toStdString();
    }
}
