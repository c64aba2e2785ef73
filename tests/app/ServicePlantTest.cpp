/*
 * Prepares the plant and laboratory databases for tests that run the service as its own process,
 * writes the settings for a minutely import into the saved configuration, and runs the service
 * through one import to collect its standard error. The helpers all go through m_env, so SetUp
 * must have succeeded before they are used.
 */
#include "app/ServicePlantTest.h"

#include "app/ProgramProcess.h"
#include "core/ConfigStore.h"
#include "source/SourceSettings.h"
#include "support/TestApplication.h"

#include <QDateTime>
#include <QProcess>

namespace limsbridge::testing {

void ServicePlantTest::SetUp() {
    LB_REQUIRE_PG();
    application();
    m_env = std::make_unique<PlantDbEnvironment>(2);
    ASSERT_TRUE(m_env->addFacility("North", "North Plant"));
    ASSERT_TRUE(plant().addTimeZone(5, "Eastern Standard Time"));
    // The collector must get the id kCollector, since configureMinutelyService names it by that id
    // in the settings.
    ASSERT_EQ(plant().addCollector("Lab Link", kCollector, 5), kCollector);
    // The laboratory fixture installs an additional-info map of its own.
    m_lims = std::make_unique<LimsFixture>(LimsDriver::Sqlite, m_env->config(), m_env->logger());
    m_lims->useAsSource(DefaultSourceQuery(), 2);
    m_lims->addFolder(1, "Lab");
    m_lims->addProgram("IN", "INLET");
}

void ServicePlantTest::TearDown() {
    // The laboratory fixture goes first: it was built from the environment's configuration and
    // logger.
    m_lims.reset();
    m_env.reset();
}

void ServicePlantTest::configureMinutelyService(int minutes, const QDate& defaultLastRun) {
    ConfigStore& config = m_env->config();
    config.setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector));
    // Midnight in MM-dd-yyyy HH:mm:ss: 15 May 2024 is written as 05-15-2024 00:00:00.
    config.setItem("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN",
                   QDateTime(defaultLastRun, QTime(0, 0)).toString("MM-dd-yyyy HH:mm:ss"));
    config.setItem("OPTIONS\\AUTOMATED_IMPORT\\REAL_OPERATION_MODE", "YES");
    config.setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY", "NO");
    config.setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY", "YES");
    config.setItem("OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", QString::number(minutes));
    config.setItem("OPTIONS\\LOG_VERBOSITY", "1");
    // One attempt and a zero-second pause at each side, so a database that cannot be reached ends
    // the import at once instead of retrying.
    for (const char* side : {"SOURCE", "TARGET"}) {
        config.setItem(QString(side) + "\\RECOVERY\\ATTEMPTS", "1");
        config.setItem(QString(side) + "\\RECOVERY\\SECONDS", "0");
    }
    ASSERT_TRUE(config.SaveConfig());
}

QString ServicePlantTest::standardErrorOfOneImport() {
    QProcess service;
    EXPECT_TRUE(startProgram(service, m_env->home(), {"NTSERVICE"}, Display::None));
    service.setReadChannel(QProcess::StandardError);
    QString text;
    // Each poll waits up to 50 ms for output on top of waitFor's own 50 ms sleep, so the 60000 ms
    // budget can stretch to about two minutes of real time.
    const bool told = waitFor(
        [&] {
            service.waitForReadyRead(50);
            text += QString::fromLocal8Bit(service.readAllStandardError());
            return text.contains("Import finished") || text.contains("Import failed");
        },
        60000);
    EXPECT_TRUE(told) << text.toStdString();
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(10000));
    EXPECT_EQ(service.exitCode(), 0);
    // Appends what arrived after the last poll, including anything written while the service was
    // ending.
    return text + QString::fromLocal8Bit(service.readAllStandardError());
}

} // namespace limsbridge::testing
