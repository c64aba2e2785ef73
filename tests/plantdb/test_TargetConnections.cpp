// Root and facility connections opened through the connection manager against
// the substitute plant database, in both SQL dialects.
#include "core/ConfigStore.h"
#include "plantdb/ConnectionManager.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

// Each instance gets the database type the environment and manager are built with; the values and
// the instance names are given at the bottom.
class TargetConnections : public ::testing::TestWithParam<int> {};

TEST_P(TargetConnections, RootAndFacilityOpenInTheirSchemas) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    ASSERT_TRUE(env.addFacility("North", "North Plant"));

    ConnectionManager manager(env.logger());
    ASSERT_TRUE(ConfigureConnectionManager(manager, env.config()));
    // The manager reads its database type from the configuration the environment wrote, so it must
    // match the parameter the environment was built with.
    EXPECT_EQ(manager.databaseType(), GetParam());

    DbConnection root;
    manager.ConfigCnn4QORROOT(root);
    ASSERT_NO_THROW(root.Open());
    // Only one facility was added, so the root connection's facility table holds exactly one row,
    // and its FILENAME comes back as it was added.
    DbRecordset facilities("select filename, name from facility order by lower(filename)", root);
    ASSERT_EQ(facilities.RecordCount(), 1);
    EXPECT_EQ(DbValue::textOf(facilities.Field("FILENAME")), "North");

    DbConnection facility;
    // The name is passed padded and in lower case, so the open below succeeds only if
    // ConfigCnn4FACILITY accepts the surrounding spaces and the different case.
    manager.ConfigCnn4FACILITY(facility, " north ");
    ASSERT_NO_THROW(facility.Open());
    // The table has no schema prefix, so it is found through the facility connection's own schema;
    // a count always yields one row, so the recordset is not at Eof.
    DbRecordset probe("select count(*) as n from approvalini", facility);
    EXPECT_FALSE(probe.Eof());

    // A failing statement leaves the connection usable.
    EXPECT_THROW(facility.Execute("select no_such_column from vardesc"), RaisedError);
    EXPECT_FALSE(facility.Errors().isEmpty());
    DbRecordset again("select count(*) as n from vardesc", facility);
    EXPECT_EQ(again.Field("n").toInt(), 0);
}

TEST_P(TargetConnections, WrongPasswordAndUnknownSchemaFailWithAClearError) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    ConnectionManager manager(env.logger());
    ASSERT_TRUE(ConfigureConnectionManager(manager, env.config()));

    DbConnection missing;
    // NOWHERE was never added, so there is no schema or login behind it, and Open must throw a
    // RaisedError with a number and a description.
    manager.ConfigCnn4FACILITY(missing, "NOWHERE");
    try {
        missing.Open();
        ADD_FAILURE() << "a facility without schema opened";
    } catch (const RaisedError& error) {
        EXPECT_NE(error.number(), 0);
        EXPECT_FALSE(error.description().isEmpty());
    }

    DbConnection wrong;
    // Starting from the manager's own root string and swapping only the known test password means
    // the wrong password is the only difference.
    QString text = manager.BuildConnectionString("QORROOT");
    text.replace(QString("Password=") + PlantDbEnvironment::kPassword, "Password=wrong");
    wrong.setConnectionString(text);
    // This connection does not go through ConfigCnn4QORROOT, so the dialect is set here from the
    // parameter.
    wrong.setDialect(static_cast<SqlDialect>(GetParam()));
    try {
        wrong.Open();
        ADD_FAILURE() << "a wrong password opened";
    } catch (const RaisedError& error) {
        EXPECT_TRUE(error.description().contains("password authentication failed")) << error.what();
    }
}

// Every character of the password reaches the server as typed, through the
// PostgreSQL provider and through psqlODBC alike, and a password that looks
// like more settings is only a wrong password. A facility's own login is
// used, so that no other test's login changes its password.
TEST(TypedPassword, ReachesTheServerAsTypedAndAddsNoSetting) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(1);
    const QString facility = "Typed" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    ASSERT_TRUE(env.addFacility(facility, "Typed Plant"));
    // Sets the role's server password and writes the configured one as the only line of tzpo.pzt;
    // both take effect only for a manager configured afterwards, which is why each case below
    // builds a new ConnectionManager.
    auto usePassword = [&](const QString& rolePassword, const QString& configured) {
        QString literal = rolePassword;
        // Doubling single quotes keeps the whole password inside the SQL string literal of ALTER
        // ROLE.
        literal.replace("'", "''");
        // The lower-case role is always altered; the upper-case one is altered only when the tests
        // run through ODBC.
        for (const QString& role : {facility.toLower(), facility.toUpper()})
            if (role == facility.toLower() || PlantDbEnvironment::throughOdbc())
                ASSERT_TRUE(env.plant().exec("ALTER ROLE \"" + role + "\" PASSWORD '" + literal + "'"))
                    << env.plant().lastError().toStdString();
        QFile file(env.home() + "/tzpo.pzt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(encodePasswordLine(configured) + "\r\n");
    };

    // The text holds a semicolon, an equals sign, braces, both quote marks and a space, each of
    // which has a meaning inside a connection string.
    const QString typed = "p;w=1{x}'y\" z";
    usePassword(typed, typed);
    {
        ConnectionManager manager(env.logger());
        ASSERT_TRUE(ConfigureConnectionManager(manager, env.config()));
        DbConnection connection;
        manager.ConfigCnn4FACILITY(connection, facility);
        ASSERT_NO_THROW(connection.Open());
        // Checking the database and the user shows the typed password did not steer the session
        // anywhere else.
        DbRecordset where("select current_database() as db, current_user as who", connection);
        EXPECT_EQ(DbValue::textOf(where.Field("db")), env.plant().database());
        EXPECT_EQ(DbValue::textOf(where.Field("who")).toLower(), facility.toLower());
    }

    // The role password is "x", so if the text were split at the first semicolon the open would
    // succeed; failing with an authentication error shows the whole text, extra settings included,
    // was sent as the password.
    const QString injected =
        PlantDbEnvironment::throughOdbc() ? "x;Database=postgres;Server=127.0.0.1" : "x;dbname=postgres";
    usePassword("x", injected);
    ConnectionManager manager(env.logger());
    ASSERT_TRUE(ConfigureConnectionManager(manager, env.config()));
    DbConnection connection;
    manager.ConfigCnn4FACILITY(connection, facility);
    try {
        connection.Open();
        ADD_FAILURE() << "the password '" << injected.toStdString() << "' opened a connection";
    } catch (const RaisedError& error) {
        EXPECT_TRUE(error.description().contains("password authentication failed")) << error.what();
    }
}

// Instances are named Oracle and SqlServer for the parameters 1 and 2.
INSTANTIATE_TEST_SUITE_P(BothDialects, TargetConnections, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });
