// The service as systemd runs it, importing from a laboratory database into
// the substitute plant database: it tells the notification socket that it is
// ready, how its first import went and that it stops, and gives the journal
// one line per import with the priority of its outcome.
#include "app/ProgramProcess.h"
#include "app/ServicePlantTest.h"
#include "core/ConfigStore.h"
#include "core/PlantConnectionOpen.h"
#include "core/Services.h"
#include "plantdb/ConnectionManager.h"
#include "platform/DbConnection.h"
#include "source/LimsFixture.h"
#include "support/NotifySocket.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QDateTime>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Every five minutes, the first import at once.
constexpr int kMinutes = 5;

class ServiceReports : public ServicePlantTest {
protected:
    void SetUp() override {
        ServicePlantTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PlantVariable ph;
        ph.facility = "North";
        ph.name = "Inlet pH";
        ph.limsLoc = "INLET";
        ph.limsTest = "PH";
        ph.collector = kCollector;
        ph.decplaces = 1;
        ASSERT_GT(plant().addVariable(ph), 0);
        // Noon of each of the last three days: three daily values; and a
        // result that no variable takes.
        const QDate today = QDate::currentDate();
        for (int day = 1; day <= 3; ++day)
            addResult("S" + QString::number(day), "PH", "7." + QString::number(day), today.addDays(-day));
        addResult("S1", "COD", "12", today.addDays(-1));
        configureMinutelyService(kMinutes, today.addDays(-4));
    }

    //! An order taken at noon of the day with one result, entered at that time.
    void addResult(const QString& order, const QString& test, const QString& value, const QDate& day) {
        const QDateTime taken(day, QTime(12, 0));
        if (!m_orders.contains(order)) {
            m_lims->addOrder(order, taken.toString("yyyy-MM-dd HH:mm:ss"), "IN", 1);
            m_orders << order;
        }
        m_lims->addResult(order, test, value, "", taken);
    }

    //! The status after the first import, for each minute it may have started in.
    static QStringList importStatuses(const QDateTime& from, const QDateTime& to, const QString& figures) {
        QStringList statuses;
        for (QDateTime minute(from.date(), QTime(from.time().hour(), from.time().minute())); minute <= to;
             minute = minute.addSecs(60)) {
            const QDateTime next = minute.addSecs(kMinutes * 60);
            statuses << "STATUS=Last import " + minute.toString("MM/dd/yyyy HH:mm") + ": " + figures +
                            "; next " +
                            next.toString(next.date() == minute.date() ? "HH:mm" : "MM/dd/yyyy HH:mm");
        }
        return statuses;
    }

    //! What the program's own connection attempt says of the plant database as configured now.
    QString connectionError() {
        ConnectionManager manager(m_env->logger());
        EXPECT_TRUE(ConfigureConnectionManager(manager, m_env->config()));
        DbConnection connection;
        manager.ConfigCnn4QORROOT(connection);
        QString errorText;
        EXPECT_FALSE(OpenTargetConnection(m_env->services(), connection, errorText, false, nullptr));
        return errorText.simplified();
    }

    QStringList m_orders;
};

} // namespace

TEST_F(ServiceReports, TheServiceManagerHearsReadyTheFirstImportAndStopping) {
    NotifySocket socket;
    ASSERT_TRUE(socket.isValid());
    const QDateTime started = QDateTime::currentDateTime();
    QProcess service;
    ASSERT_TRUE(startProgram(service, m_env->home(), {"NTSERVICE"}, Display::None,
                             {{"NOTIFY_SOCKET", socket.name()}}));

    EXPECT_EQ(socket.receive(20000), QByteArray("READY=1"));
    const std::optional<QByteArray> status = socket.receive(60000);
    const QDateTime told = QDateTime::currentDateTime();
    ASSERT_TRUE(status.has_value()) << service.readAllStandardError().toStdString();
    const QStringList expected = importStatuses(started, told, "3 values, 0 rejected, 1 unmatched");
    EXPECT_TRUE(expected.contains(QString::fromUtf8(*status))) << status->toStdString() << "\nis none of\n"
                                                               << expected.join('\n').toStdString();
    EXPECT_EQ(m_env->plant().scalar("select count(*) from north.datatbl").toInt(), 3);

    service.terminate();
    EXPECT_EQ(socket.receive(10000), QByteArray("STOPPING=1"));
    ASSERT_TRUE(service.waitForFinished(10000));
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
    EXPECT_EQ(socket.received(), QList<QByteArray>());
}

TEST_F(ServiceReports, StandardErrorCarriesOneLineForEachImportWithItsPriority) {
    // Without a socket to tell, the service tells nobody and runs all the same.
    EXPECT_EQ(standardErrorOfOneImport(),
              "<6>Import finished: 3 values, 0 comments, 0 rejected, 1 unmatched\n");

    // A result whose number after its symbol cannot be read is rejected; the
    // run starts from the default last run again.
    PlantDb& plant = m_env->plant();
    ASSERT_GT(plant.addSymbol("ND", 0), 0);
    PlantVariable cyanide;
    cyanide.facility = "North";
    cyanide.name = "Inlet cyanide";
    cyanide.limsLoc = "INLET";
    cyanide.limsTest = "CN";
    cyanide.collector = kCollector;
    const int varid = plant.addVariable(cyanide);
    ASSERT_GT(varid, 0);
    ASSERT_TRUE(plant.setSymbolRule("North", varid, 1, 4, 0.1));
    addResult("S2", "CN", "ND 5x", QDate::currentDate().addDays(-2));
    ASSERT_TRUE(plant.exec("delete from qorroot.g2_server_run"));
    EXPECT_EQ(
        standardErrorOfOneImport(),
        "<4>Import finished, but 1 result(s) were REJECTED: 3 values, 0 comments, 1 rejected, 1 unmatched\n");

    m_env->pointAtNoServer();
    ASSERT_TRUE(m_env->config().SaveConfig());
    const QString refused = connectionError();
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_EQ(standardErrorOfOneImport(),
              "<3>Import failed: Failed to connect to Vell OXMO: " + refused + "\n");
}
