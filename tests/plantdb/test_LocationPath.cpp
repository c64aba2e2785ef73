// The path of a location in a facility's location tree, in both dialects:
// walked a level at a time, and from the whole tree read at once.
#include "core/LocationPath.h"
#include "core/LocationTree.h"
#include "core/TextLogger.h"
#include "plantdb/ConnectionManager.h"
#include "platform/DbConnection.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Fixture for each dialect instance: facility North gets the chain Plant, then Basin 1 under it,
// then Inlet under Basin 1, and m_connection is opened for North so that every test can walk that
// chain through the program's own connection setup.
class LocationPath : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        LB_REQUIRE_PG();
        // The test parameter goes straight to the environment; the instantiation at the end names
        // 1 and 2 after the two dialects, so each test runs once per dialect.
        m_env = std::make_unique<PlantDbEnvironment>(GetParam());
        // The facility must exist before any location is added to it, and each addLocation after
        // the first takes the id of the location added before it as its parent.
        ASSERT_TRUE(m_env->addFacility("North", "North Plant"));
        PlantDb& plant = m_env->plant();
        m_plant = plant.addLocation("North", "Plant");
        m_basin = plant.addLocation("North", "Basin 1", m_plant);
        m_inlet = plant.addLocation("North", "Inlet", m_basin);
        ASSERT_NE(m_inlet, 0);
        // The manager only configures m_connection for North; the connection is opened afterwards,
        // so a failure to open is reported separately from a configuration failure.
        ConnectionManager manager(m_env->logger());
        ASSERT_TRUE(ConfigureConnectionManager(manager, m_env->config()));
        manager.ConfigCnn4FACILITY(m_connection, "North");
        ASSERT_NO_THROW(m_connection.Open());
    }

    //! The location's path, failures logged to the environment's log.
    QString pathOf(const QString& locationId, DbConnection& connection) {
        return GetLocationPath(locationId, connection, m_env->logger());
    }

    // Reads the whole current log file as UTF-8. When the file cannot be opened it returns empty
    // text, which makes every EXPECT_FALSE(contains(...)) check pass.
    QString logText() const {
        QFile log(m_env->logger().currentFile());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Built per test in SetUp, so each dialect instance starts from its own environment and log.
    std::unique_ptr<PlantDbEnvironment> m_env;
    DbConnection m_connection;
    // Location ids stay 0 until SetUp assigns them.
    int m_plant = 0;
    int m_basin = 0;
    int m_inlet = 0;
};

} // namespace

// The walk goes Inlet, then Basin 1, then Plant, and joins the names from the top down with
// backslashes. A padded id such as " 5 " gives the same result as "5".
TEST_P(LocationPath, WalksUpToTheTop) {
    EXPECT_EQ(pathOf(QString::number(m_inlet), m_connection), "Plant\\Basin 1\\Inlet");
    EXPECT_EQ(pathOf(" " + QString::number(m_basin) + " ", m_connection), "Plant\\Basin 1");
    EXPECT_EQ(pathOf(QString::number(m_plant), m_connection), "Plant");
    EXPECT_EQ(pathOf("99999", m_connection), "");
    EXPECT_FALSE(logText().contains("GetLocationPath"));
}

// None of these ids reaches the database: the closed connection would make any query fail, and the
// check on the log confirms that nothing was logged.
TEST_P(LocationPath, NoLocationIdsNeedNoQuery) {
    // On a closed connection any query would fail and be logged.
    DbConnection closed;
    for (const char* id : {"0", "", "-1"}) {
        EXPECT_EQ(pathOf(id, closed), "") << id;
    }
    EXPECT_FALSE(logText().contains("GetLocationPath"));
}

// The walk stops at the first location it has already visited. From Inlet it goes Inlet, Basin 1,
// Plant, then Inlet again and stops, giving Plant\Basin 1\Inlet. From Basin 1 it goes Basin 1,
// Plant, Inlet, then Basin 1 again, giving Inlet\Plant\Basin 1.
TEST_P(LocationPath, ALoopEnds) {
    // Plant becomes a child of Inlet: every location is its own ancestor.
    ASSERT_TRUE(m_env->plant().exec(
        QString("update north.location set parentid = %1 where locid = %2").arg(m_inlet).arg(m_plant)));
    EXPECT_EQ(pathOf(QString::number(m_inlet), m_connection), "Plant\\Basin 1\\Inlet");
    EXPECT_EQ(pathOf(QString::number(m_basin), m_connection), "Inlet\\Plant\\Basin 1");

    // With Plant as its own parent, the first step already revisits Plant, so the path is the
    // single name.
    ASSERT_TRUE(m_env->plant().exec(
        QString("update north.location set parentid = locid where locid = %1").arg(m_plant)));
    EXPECT_EQ(pathOf(QString::number(m_plant), m_connection), "Plant");
}

// A query failure gives empty text and one log line, ending in CRLF, that carries the error
// number.
TEST_P(LocationPath, ErrorsAreLoggedAndGiveEmptyText) {
    DbConnection closed;
    EXPECT_EQ(pathOf(QString::number(m_inlet), closed), "");
    EXPECT_TRUE(logText().contains(" : Error found in Util.GetLocationPath. Error: 3709\r\n"))
        << logText().toStdString();

    // An id that is no number never reaches the statement.
    EXPECT_EQ(pathOf("1 OR 1=1", m_connection), "");
    // The rejected id is quoted on the line after the error number, and the error number differs
    // from the one for a failed query.
    EXPECT_TRUE(logText().contains(
        " : Error found in Util.GetLocationPath. Error: 3001\r\n'1 OR 1=1' is not a location id"))
        << logText().toStdString();
}

// Adds Deep under Inlet, a two-location loop (Loop B under Loop A, then Loop A's parent changed to
// Loop B) and Self, which is its own parent. The tree is read once and must agree with the
// level-by-level walk for every id, including ids that are missing, empty, zero, negative or not
// numeric.
TEST_P(LocationPath, TheTreeReadAtOnceGivesTheSamePathsAsTheWalk) {
    PlantDb& plant = m_env->plant();
    const int deep = plant.addLocation("North", "Deep", m_inlet);
    const int loopA = plant.addLocation("North", "Loop A");
    const int loopB = plant.addLocation("North", "Loop B", loopA);
    ASSERT_TRUE(plant.exec(
        QString("update north.location set parentid = %1 where locid = %2").arg(loopB).arg(loopA)));
    const int self = plant.addLocation("North", "Self");
    ASSERT_TRUE(plant.exec(QString("update north.location set parentid = locid where locid = %1").arg(self)));
    const QString ids[] = {QString::number(m_inlet),
                           " " + QString::number(m_basin) + " ",
                           QString::number(m_plant),
                           QString::number(deep),
                           QString::number(loopA),
                           QString::number(loopB),
                           QString::number(self),
                           "99999",
                           "0",
                           "",
                           "-1",
                           "1 OR 1=1"};
    // The tree is read only after all the updates, so it sees the same rows the walk queries.
    LocationTree tree;
    ASSERT_NO_THROW(tree.Read(m_connection));
    for (const QString& id : ids) {
        EXPECT_EQ(tree.Path(id), pathOf(id, m_connection)) << id.toStdString();
        // Asked again, from what the tree keeps.
        EXPECT_EQ(tree.Path(id), pathOf(id, m_connection)) << id.toStdString();
    }
    // Loop B leads to Loop A, then back to Loop B, and the walk stops there; the names read from
    // the top are Loop A\Loop B.
    EXPECT_EQ(tree.Path(QString::number(loopB)), "Loop A\\Loop B");
    EXPECT_EQ(tree.Path(QString::number(deep)), "Plant\\Basin 1\\Inlet\\Deep");
}

// The name generator turns parameters 1 and 2 into readable suffixes on the test names.
INSTANTIATE_TEST_SUITE_P(BothDialects, LocationPath, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });
