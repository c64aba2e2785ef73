// Service mode end to end with CSV input, output and upload: a scheduler tick
// reads the CSV variable list, writes the CSV file, sends it to the
// substitute cloud service over TLS on port 443 and logs the summary; the
// list's last-run date is stored in the plant database, or a warning is
// written when that database is down. No message box waits for anybody.
#include "csvcloud/CsvTestSupport.h"
#include "source/LimsFixture.h"

#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "csvcloud/CsvFacilityWriter.h"
#include "csvcloud/CsvImportWorkflows.h"
#include "import/ImportWorkflows.h"
#include "platform/HttpClient.h"
#include "service/ServiceImportRoutines.h"
#include "service/ServiceRunner.h"
#include "source/SourceSettings.h"
#include "support/NotifySocket.h"
#include "support/cloud/CloudServiceSubstitute.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <iostream>

using namespace limsbridge;
using namespace limsbridge::testing;
using Service = CloudServiceSubstitute;

namespace {

// Moments in May 2024. The fixture's clock starts at at(15, 10), and the list's default last run
// is the 13th.
QDateTime at(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute));
}

class CsvServiceRun : public ::testing::Test {
protected:
    // If the substitute service cannot listen on 443, the test fails under CI and is skipped
    // elsewhere. The clock reads m_now, so a test moves time by assigning to it. Only the PH
    // result has a list row; NH3 "n/a" is left unmatched.
    void SetUp() override {
        LB_REQUIRE_PG();
        m_service = std::make_unique<Service>(QList<quint16>{443});
        if (!m_service->failure().isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "the substitute cloud service cannot listen: "
                       << m_service->failure().toStdString();
            GTEST_SKIP() << "the substitute cloud service cannot listen: "
                         << m_service->failure().toStdString();
        }
        m_now = at(15, 10);
        Clock::setSource([this] { return m_now; });
        m_env = std::make_unique<PlantDbEnvironment>(2);
        m_lims = std::make_unique<LimsFixture>(LimsDriver::Sqlite, m_env->config(), m_env->logger());
        m_lims->useAsSource(DefaultSourceQuery(), 2);
        m_lims->addFolder(1, "Lab");
        m_lims->addProgram("IN", "INLET");
        m_lims->addOrder("S1", "2024-05-14 08:00:00", "IN", 1);
        m_lims->addResult("S1", "PH", "7.25", "", at(14, 9));
        m_lims->addOrder("S2", "2024-05-14 09:00:00", "IN", 1);
        m_lims->addResult("S2", "NH3", "n/a", "", at(14, 10));

        // A run every half hour from the 13th on, one attempt at the source.
        const std::pair<const char*, const char*> settings[] = {
            {"OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN", "05-13-2024 00:00:00"},
            {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\DAILY", "NO"},
            {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY", "YES"},
            {"OPTIONS\\AUTOMATED_IMPORT\\SCHEDULE\\MINUTELY_MINUTE", "30"},
            {"SOURCE\\RECOVERY\\ATTEMPTS", "1"},
            {"SOURCE\\RECOVERY\\SECONDS", "0"},
        };
        for (const auto& [key, value] : settings)
            m_env->config().setItem(key, value);
        ASSERT_TRUE(m_env->config().SaveConfig());

        // One list row: INLET/PH at 1 decimal place, so 7.25 is written as "7.3".
        writeBytes(m_env->home() + "/list.csv", "Location;Test;UD1;Decimals;Type\r\nINLET;PH;;1;P\r\n");
        CsvSettings& csv = m_env->services().csv();
        csv.CsvInputEnabled = true;
        csv.CsvInPath = m_env->home() + "/";
        csv.CsvInFileName = "list.csv";
        csv.CsvOutputEnabled = true;
        csv.CsvOutPath = m_env->home() + "/";
        // At the fixture's clock of 15 May this expands to "lab-20240515.csv".
        csv.CsvOutFileName = "lab-{yyyy}{mm}{dd}.csv";
        csv.CsvOutOverwrite = true;
        csv.CsvExportEnabled = true;
        csv.CsvExpUrl = Service::kConfiguredUrl;
        csv.CsvExpUser = Service::kUser;
        csv.CsvExpPassword = Service::kPassword;
        csv.CsvExpPlantId = "OP-2";
        // Sends the configured API host to the local substitute and trusts its certificate
        // authority, so the TLS upload on port 443 stays on this machine.
        HttpClient::setTestHostAddress(Service::kApiHost, "127.0.0.1");
        HttpClient::addTestCaCertificate(m_service->certificates().authority);
        m_form = wiredRunner();
    }

    // The scheduler as the startup sequence wires the service.
    std::unique_ptr<ServiceRunner> wiredRunner() {
        auto runner = std::make_unique<ServiceRunner>(m_env->services());
        ServiceImportRoutines routines = HeadlessServiceImportRoutines();
        routines.ImportAll = ImportAll;
        routines.ImportAllFromCsv = ImportAllFromCsv;
        routines.csvOutput = RunImportToCsv;
        runner->setImportRoutines(routines);
        return runner;
    }
    // Returns early when SetUp skipped before the environment existed. Otherwise it releases the
    // runner, the HTTP test settings, the LIMS fixture and then the environment, and clears the
    // clock last.
    void TearDown() override {
        if (!m_env)
            return;
        m_form.reset();
        HttpClient::clearTestSettings();
        m_lims.reset();
        m_env.reset();
        Clock::setSource({});
    }

    // Starts the service. If that did not already start a CSV import, one scheduler tick is
    // forced, so a test gets exactly one run.
    void tick() {
        m_form->RunService();
        if (lineCount("Import started. Output to CSV.") == 0)
            m_form->onSchedulerTick();
    }
    int lineCount(const QString& line) { return int(m_env->logLines().count(line)); }
    // Reads the stored last run of the 'CSVLIMS' list, formatted "MM-dd HH:mm" for comparison.
    QString lastRun() {
        return m_env->plant()
            .scalar(
                "SELECT lastrun FROM qorroot.g2_server_run WHERE interface_id = 0 AND filename = 'CSVLIMS'")
            .toDateTime()
            .toString("MM-dd HH:mm");
    }
    //! The log files as written, line ends and all.
    QByteArray logText() {
        QByteArray text;
        const QDir folder(m_env->home() + "/log");
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            text += fileBytes(folder.filePath(name));
        return text;
    }
    // Prints each request the substitute recorded to stdout, to help diagnose a failing test.
    void printRequests() {
        for (const Service::Recorded& request : m_service->requests())
            std::cout << "  recorded: port " << request.port << ' ' << request.method.toStdString() << ' '
                      << request.path.toStdString() << ", " << request.body.size() << " body bytes\n";
    }

    QDateTime m_now;
    std::unique_ptr<Service> m_service;
    std::unique_ptr<PlantDbEnvironment> m_env;
    std::unique_ptr<LimsFixture> m_lims;
    std::unique_ptr<ServiceRunner> m_form;
};

// A token request, then the file posted to the plant id OP-2. The stored last run equals the clock
// at the tick, 10:00 on the 15th.
TEST_F(CsvServiceRun, ATickWritesUploadsAndStoresTheListsLastRun) {
    tick();
    printRequests();
    const QStringList lines = m_env->logLines();
    ASSERT_EQ(lineCount("Import was successful."), 1) << lines.join('\n').toStdString();
    const QString path = m_env->home() + "/lab-20240515.csv";
    EXPECT_EQ(fileBytes(path), "\"StartTime\",\"StopTime\",\"SampleLocation\",\"Analyte\",\"Value\"\r\n"
                               "\"2024/5/14 0:00\",\"2024/5/14 0:00\",\"INLET\",\"PH\",\"7.3\"\r\n");
    EXPECT_EQ(lineCount("File Uploaded " + path), 1);
    EXPECT_EQ(lineCount("Rows in file 1"), 1);
    const QByteArray log = logText();
    EXPECT_TRUE(log.contains(" : Rows in file 1\r\n") || log.contains(" : Rows in file 1\n"));
    EXPECT_TRUE(log.contains(" : ImportedRecords=3\r\nMatchedTags=2\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("PROMPT= File successfully uploaded\r\n" + path.toUtf8() +
                             "\r\n\r\nImportedRecords=3\r\nMatchedTags=2\r\n"));
    EXPECT_EQ(lineCount("File upload succeeded."), 1);

    const QList<Service::Recorded> requests = m_service->requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method + " " + requests[0].path, "POST /connect/token");
    EXPECT_EQ(requests[1].method + " " + requests[1].path, "POST /operations/spreadsheet/v1/OP-2/importfile");
    EXPECT_TRUE(requests[1].body.contains(fileBytes(path)));
    EXPECT_EQ(lastRun(), "05-15 10:00");
}

// Port 1 on localhost points the plant database at nothing. The import and upload still succeed,
// and only the last-run date is lost, with the date shown in the warning.
TEST_F(CsvServiceRun, APlantDatabaseThatIsDownOnlyCostsTheLastRunDate) {
    m_env->config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE", "127.0.0.1:1/nowhere");
    ASSERT_TRUE(m_env->config().SaveConfig());
    tick();
    printRequests();
    const QStringList lines = m_env->logLines();
    EXPECT_EQ(lineCount("WARNING : Unable to persist Last Run Date 5/15/2024 10:00:00 AM"), 1)
        << lines.join('\n').toStdString();
    EXPECT_EQ(lineCount("Import was successful."), 1);
    EXPECT_EQ(lineCount("File upload succeeded."), 1);
    EXPECT_EQ(m_service->requests().size(), 2);
}

// A run that cannot open its file has written nothing, so it neither counts
// as successful nor uploads the file an earlier run left behind.
TEST_F(CsvServiceRun, ARunThatCannotOpenItsFileFailsAndUploadsNothing) {
    // The first tick writes into out/ and uploads, giving two requests.
    const QString folder = m_env->home() + "/out";
    ASSERT_TRUE(QDir().mkpath(folder));
    m_env->services().csv().CsvOutPath = folder + "/";
    tick();
    ASSERT_EQ(lineCount("File upload succeeded."), 1) << m_env->logLines().join('\n').toStdString();
    ASSERT_EQ(m_service->requests().size(), 2);

    // The folder becomes a file: nothing can be opened inside it.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeBytes(folder, "not a folder");
    // 10:30 is the next half-hour slot, so the tick below starts a second run.
    m_now = at(15, 10, 30);
    m_form->onSchedulerTick();
    const QStringList lines = m_env->logLines();
    const QString path = folder + "/lab-20240515.csv";
    const QString failure = "Unable to open the CSV output file '" + path + "': ";
    EXPECT_EQ(lineCount("Import was successful."), 1) << lines.join('\n').toStdString();
    const qsizetype opened = lines.indexOf(QRegularExpression(QRegularExpression::escape(failure) + ".+"));
    ASSERT_GE(opened, 0) << lines.join('\n').toStdString();
    // The run's error line repeats the open failure word for word. The upload counts, the request
    // count and the 10:00 last run all stay as they were after the first tick.
    EXPECT_TRUE(lines.contains("Import terminated with error(s): " + lines[opened]))
        << lines.join('\n').toStdString();
    EXPECT_EQ(lineCount("File upload succeeded."), 1);
    EXPECT_EQ(lineCount("File upload failed."), 0);
    EXPECT_EQ(m_service->requests().size(), 2);
    EXPECT_EQ(lastRun(), "05-15 10:00");
}

// The service manager hears the figures of a run into the CSV file as of
// any other: the row written, and the result the list has no row for.
TEST_F(CsvServiceRun, TheStatusOfARunIntoTheCsvFileCarriesItsFigures) {
    // The status line reports the PH row written, no rejections and NH3 unmatched, with the next
    // run half an hour after 10:00.
    NotifySocket socket;
    ASSERT_TRUE(socket.isValid());
    NotifySocketVariable variable(socket.name());
    m_form = wiredRunner();
    tick();
    ASSERT_EQ(lineCount("Import was successful."), 1) << m_env->logLines().join('\n').toStdString();
    EXPECT_EQ(socket.received(),
              QList<QByteArray>(
                  {"READY=1",
                   "STATUS=Last import 05/15/2024 10:00: 1 values, 0 rejected, 1 unmatched; next 10:30"}));
}

} // namespace
