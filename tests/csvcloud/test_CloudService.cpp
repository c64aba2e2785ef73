// The cloud requests against the substitute service over real TLS: the bytes
// of sign-in and upload as they arrive, ports and proxies, refusals, and the
// failures an exchange must survive (silence, a dropped connection, a
// redirect, a certificate the program cannot trust).
#include "csvcloud/CsvTestSupport.h"

#include "core/MessageBoxHandler.h"
#include "core/MessageBoxPresenter.h"
#include "csvcloud/CloudOperations.h"
#include "csvcloud/CloudSignIn.h"
#include "csvcloud/CsvUpload.h"
#include "platform/HttpClient.h"
#include "platform/StopRequest.h"
#include "support/cloud/CloudServiceSubstitute.h"
#include "support/cloud/ConnectProxy.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>

using namespace limsbridge;
using namespace limsbridge::testing;
using Service = CloudServiceSubstitute;

namespace {

// Takes the place of the real message boxes. Each box is recorded as "title|prompt", or as the
// prompt alone when the title is empty, so cases can compare exactly what the user would read. It
// always answers 1, whatever buttons were asked for.
class BoxRecorder : public MessageBoxPresenter {
public:
    int show(const QString& prompt, int buttons, const QString& title, const QString&, int) override {
        boxes << (title.isEmpty() ? QString() : title + "|") + prompt;
        Q_UNUSED(buttons);
        return 1;
    }
    QStringList boxes;
};

QByteArray header(const Service::Recorded& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return "<none>";
}

// Keeps the names in arrival order and in the case they were sent in, so a case can check both
// which headers came and in what order.
QList<QByteArray> headerNames(const Service::Recorded& request) {
    QList<QByteArray> names;
    for (const auto& [key, value] : request.headers)
        names << key;
    return names;
}

// One service for the whole program: port 443 is bound once.
Service* g_service = nullptr;
// The port of the substitute's second listener, which the system chooses because 0 was asked for.
// It is used to put an explicit port in the configured address.
quint16 g_secondPort = 0;
// Non-empty when the substitute could not start listening. SetUp reads it before every case.
QString g_unavailable;

class CloudService : public ::testing::Test {
protected:
    // {443, 0} asks for the fixed HTTPS port plus one the system picks; port(1) reads back the
    // picked one.
    static void SetUpTestSuite() {
        g_service = new Service({443, 0});
        g_unavailable = g_service->failure();
        g_secondPort = g_service->port(1);
    }
    // Runs once after the last case, releasing both ports.
    static void TearDownTestSuite() {
        delete g_service;
        g_service = nullptr;
    }

    // The skip check comes first, so no HttpClient test settings are made for a case that will not
    // run.
    void SetUp() override {
        if (!g_unavailable.isEmpty()) {
            // On a CI machine a substitute that cannot listen fails the case, so the suite cannot
            // pass with every case skipped.
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "the substitute cloud service cannot listen on 127.0.0.1:443: "
                       << g_unavailable.toStdString();
            GTEST_SKIP() << "the substitute cloud service cannot listen on 127.0.0.1:443: "
                         << g_unavailable.toStdString();
        }
        // These are the process's own settings, the ones access() and uploadFile() read. Every
        // case therefore starts from the substitute's address and credentials, no proxy and
        // operation "OP-2", whatever the case before changed.
        CsvSettings& csv = m_process.csv();
        csv.CsvExpUrl = Service::kConfiguredUrl;
        csv.CsvExpUser = Service::kUser;
        csv.CsvExpPassword = Service::kPassword;
        csv.CsvExpProxy.clear();
        csv.CsvExpPlantId = "OP-2";
        // Sends the API host to loopback and trusts the substitute's authority, so real TLS
        // verification succeeds without DNS. The 3000 ms time-out keeps the failure cases short.
        HttpClient::setTestHostAddress(Service::kApiHost, "127.0.0.1");
        HttpClient::addTestCaCertificate(g_service->certificates().authority);
        HttpClient::setTestTimeoutMs(3000);
        // Boxes stay audible so that they reach m_boxes rather than being suppressed.
        m_process.process().msgBoxHandler().setSilentOperation(false);
        m_process.process().msgBoxHandler().setPresenter(&m_boxes);
        // g_service is shared by all cases, so a behaviour set or a request recorded by an earlier
        // case is reset here.
        g_service->setBehaviour(Service::Behaviour::Answer);
        g_service->clearRequests();
    }
    // The HttpClient test settings are static and would otherwise carry over into the next case.
    void TearDown() override { HttpClient::clearTestSettings(); }

    // Always writes to the same path in the temporary home, replacing what was there, and returns
    // that path.
    QString writeCsvFile(const QByteArray& bytes) {
        writeBytes(m_csvFile, bytes);
        return m_csvFile;
    }
    //! The exchange with the service as the process's CSV settings have it.
    CloudAccess access() { return {m_process.services(), m_process.csv()}; }
    //! Whether the file written last was uploaded.
    bool uploadFile() { return RunCsvUpload(access(), m_csvFile).succeeded; }

    // m_process is declared before m_csvFile because members are initialised in declaration order,
    // and m_csvFile's initialiser calls home().
    InteractiveProcess m_process;
    QString m_csvFile = m_process.home() + "/results.csv";
    BoxRecorder m_boxes;
};

// Expected encoding in the body: a space becomes '+', and '&', '-', '.' and '@' become %26, %2D,
// %2E and %40. Only letters and digits pass unchanged.
TEST_F(CloudService, SignInSendsTheSixFieldsAndReadsTheToken) {
    QString token = "before";
    SignInToCloud(access(), token, true);
    EXPECT_EQ(token, Service::kToken);
    // SignInToCloud is called with true here, and the successful sign-in is announced in exactly
    // one box.
    EXPECT_EQ(m_boxes.boxes, QStringList{"Successfully connected and logged into Fenwa QOR DM"});
    const QList<Service::Recorded> requests = g_service->requests();
    ASSERT_EQ(requests.size(), 1);
    const Service::Recorded& request = requests.first();
    EXPECT_EQ(request.port, 443);
    EXPECT_EQ(
        request.raw,
        "POST /connect/token HTTP/1.1\r\n"
        "Host: api-eu.cloud.test\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 183\r\n\r\n"
        "client_id=YCDSSCNTbgkopvzl&client_secret=8B7B12F6%2D1F17%2D1E2D%2DD3A3%2D37A6F7A0A085&"
        "username=lab%2Euser%40example%2Ecom&password=p+a%26ss%2D1&grant_type=password&scope=PlaxAccessAPI");
}

// Both framings must give the same parsed list. The loop loads twice, so two "Load Completed!"
// boxes are expected.
TEST_F(CloudService, AnswersInChunksOrUntilTheConnectionClosesAreReadWhole) {
    for (const Service::Behaviour framing :
         {Service::Behaviour::ChunkedAnswers, Service::Behaviour::AnswersUntilClose}) {
        g_service->setBehaviour(framing);
        CloudOperationList list(m_process.services());
        EXPECT_TRUE(list.Load(Service::kUser));
        EXPECT_EQ(list.operationNames(), QStringList({"Plant A", "Plant B"}));
    }
    EXPECT_EQ(m_boxes.boxes, QStringList({"Load Completed!", "Load Completed!"}));
}

// A refused sign-in overwrites the token with an empty string. The box shows the HTTP status and
// then each member of the error record on its own line.
TEST_F(CloudService, ABadPasswordShowsTheStatusAndEveryErrorRecord) {
    m_process.csv().CsvExpPassword = "wrong";
    QString token = "before";
    SignInToCloud(access(), token, false);
    EXPECT_EQ(token, "");
    EXPECT_EQ(m_boxes.boxes, QStringList{"Login Failed\r\nReturn Status: 400: errorCode: invalid_grant\r\n"
                                         "message: Invalid user name or password\r\n"});
}

// A port written in the configured address carries over to the API host. The sign-in and both
// searches use it, and so does the upload's own sign-in, four requests in all. The upload request
// itself goes to 443.
TEST_F(CloudService, APortInTheAddressReachesTheRequestsButNotTheUpload) {
    ASSERT_NE(g_secondPort, 0);
    m_process.csv().CsvExpUrl = QString(Service::kConfiguredUrl) + ":" + QString::number(g_secondPort);
    writeCsvFile("\"StartTime\"\r\n\"a\"\r\n");
    CloudOperationList list(m_process.services());
    ASSERT_TRUE(list.Load(Service::kUser));
    EXPECT_TRUE(uploadFile());
    QList<quint16> ports;
    QList<QByteArray> paths;
    // Records each request's port and its method with path, in the order the substitute received
    // them.
    for (const Service::Recorded& request : g_service->requests()) {
        ports << request.port;
        paths << request.method + " " + request.path;
    }
    EXPECT_EQ(paths,
              QList<QByteArray>({"POST /connect/token", "GET /enterprise/core/v1/user?expand=tenant",
                                 "GET /enterprise/twin/v1/digitaltwin/ref/T-42/Descendants",
                                 "POST /connect/token", "POST /operations/spreadsheet/v1/OP-2/importfile"}));
    EXPECT_EQ(ports, QList<quint16>({g_secondPort, g_secondPort, g_secondPort, g_secondPort, 443}));
    EXPECT_EQ(header(g_service->requests().first(), "Host"),
              QByteArray(Service::kApiHost) + ":" + QByteArray::number(g_secondPort));
}

// The file contains bytes that are not valid UTF-8. The upload must pass them through byte for
// byte inside the multipart body.
TEST_F(CloudService, TheUploadSendsTheFileUnchangedAndSummarisesTheReport) {
    const QByteArray content =
        "\"StartTime\",\"Value\"\r\n\"2024/3/5 7:05\",\"Z\xfcrich \x80\"\r\n\"b\"\r\n\"c\"\r\n";
    const QString path = writeCsvFile(content);
    const UploadResult result = RunCsvUpload(access(), path);
    ASSERT_TRUE(result.succeeded);

    const QList<Service::Recorded> requests = g_service->requests();
    ASSERT_EQ(requests.size(), 2);
    const Service::Recorded& upload = requests.last();
    EXPECT_EQ(upload.method + " " + upload.path, "POST /operations/spreadsheet/v1/OP-2/importfile");
    EXPECT_EQ(headerNames(upload),
              QList<QByteArray>({"Host", "Content-Type", "Authorization", "Accept", "Accept-Encoding",
                                 "Connection", "User-Agent", "Content-Length"}));
    EXPECT_EQ(header(upload, "Content-Type"),
              "multipart/form-data; boundary=6cab69a0-c4df-0423-76a8-bdf2dd05e961");
    EXPECT_EQ(header(upload, "Authorization"), QByteArray("Bearer ") + Service::kToken);
    EXPECT_EQ(header(upload, "Accept"), "*/*");
    EXPECT_EQ(header(upload, "Accept-Encoding"), "gzip, deflate, br");
    EXPECT_EQ(header(upload, "Connection"), "keep-alive");
    EXPECT_EQ(header(upload, "User-Agent"), "Uploader");
    EXPECT_TRUE(upload.raw.contains(" HTTP/1.1\r\n"));
    EXPECT_EQ(upload.body, "--6cab69a0-c4df-0423-76a8-bdf2dd05e961\r\n"
                           "Content-Disposition: form-data; name=\"file\"; filename=\"results.csv\"\r\n"
                           "Content-Type: text/csv\r\n\r\n" +
                               content + "\r\n--6cab69a0-c4df-0423-76a8-bdf2dd05e961--\r\n");

    // Four lines, a header plus three data rows, give a row count of 3. The report keeps only its
    // two named figures for the activity lines and the box.
    EXPECT_EQ(result.responseText, Service::kUploadReport);
    EXPECT_EQ(result.rowCount, 3);
    EXPECT_TRUE(m_process.sink.has("File Uploaded " + path));
    EXPECT_TRUE(m_process.sink.has("Rows in file 3"));
    EXPECT_TRUE(m_process.sink.has("ImportedRecords=3\r\nMatchedTags=2\r\n"));
    EXPECT_EQ(m_boxes.boxes, QStringList{"File successfully uploaded\r\n" + path +
                                         "\r\n\r\nImportedRecords=3\r\nMatchedTags=2\r\n"});
}

// Status 200 counts as a refusal; only 201 Created means the upload succeeded.
TEST_F(CloudService, OnlyACreatedAnswerIsASuccessfulUpload) {
    writeCsvFile("h\r\n");
    g_service->setBehaviour(Service::Behaviour::UploadAnswers200);
    const UploadResult refused = RunCsvUpload(access(), m_csvFile);
    EXPECT_FALSE(refused.succeeded);
    // The answer of a refused upload is kept whole, though the box shows only its beginning.
    EXPECT_EQ(refused.responseText, Service::kUploadReport);
    EXPECT_EQ(refused.rowCount, 0);
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_TRUE(m_boxes.boxes.first().startsWith("File upload failed!  Response = '{\"id\":\"R-1\""))
        << m_boxes.boxes.first().toStdString();

    // A refused sign-in leaves the token empty, and the service refuses the upload.
    m_boxes.boxes.clear();
    // The second half checks the upload's own sign-in. A wrong password leaves the token empty,
    // and the upload is still sent with an empty bearer value.
    g_service->setBehaviour(Service::Behaviour::Answer);
    m_process.csv().CsvExpPassword = "wrong";
    EXPECT_FALSE(uploadFile());
    EXPECT_TRUE(g_service->requests().last().raw.contains("\r\nAuthorization: Bearer \r\n"));
    ASSERT_EQ(m_boxes.boxes.size(), 2);
    EXPECT_EQ(m_boxes.boxes.last(),
              "File upload failed!  Response = '[{\"errorCode\":\"401\",\"message\":\"no token\"}]'");
}

// An address without a hyphen fails with error 5, raised where the API address is built from it. A
// missing file fails with error 53. Both end in an activity line rather than a thrown error.
TEST_F(CloudService, AnUnusableAddressOrAMissingFileFailsTheUploadWithALine) {
    m_process.csv().CsvExpUrl = "https://portal.cloud.test";
    writeCsvFile("h\r\n");
    EXPECT_FALSE(uploadFile());
    ASSERT_FALSE(m_process.sink.lines.isEmpty());
    EXPECT_TRUE(m_process.sink.lines.last().startsWith("File upload: Error 5 - "))
        << m_process.sink.lines.last().toStdString();

    m_process.csv().CsvExpUrl = Service::kConfiguredUrl;
    const QString gone = m_process.home() + "/gone.csv";
    EXPECT_FALSE(RunCsvUpload(access(), gone).succeeded);
    EXPECT_TRUE(m_process.sink.lines.last().startsWith("File upload: Error 53 - File not found: '" + gone))
        << m_process.sink.lines.last().toStdString();
}

// name becomes the instance's name in test output; box is the expected beginning of the single box
// shown.
struct FailureCase {
    const char* name;
    Service::Behaviour behaviour;
    const char* box;
};

class CloudServiceFailure : public CloudService, public ::testing::WithParamInterface<FailureCase> {};

// Each transport failure must end well within 10 s, with the time-out set to 3 s. It leaves the
// token untouched, unlike a refused sign-in, which clears it.
TEST_P(CloudServiceFailure, EndsTheExchangeWithTheTransportMessage) {
    g_service->setBehaviour(GetParam().behaviour);
    QElapsedTimer timer;
    timer.start();
    QString token = "before";
    SignInToCloud(access(), token, true);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(token, "before");
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_TRUE(m_boxes.boxes.first().startsWith(QString::fromUtf8(GetParam().box)))
        << m_boxes.boxes.first().toStdString();
}

// The lambda names each instance after its case, for example
// Transport/CloudServiceFailure.EndsTheExchangeWithTheTransportMessage/Stall.
INSTANTIATE_TEST_SUITE_P(
    Transport, CloudServiceFailure,
    ::testing::Values(
        FailureCase{"Stall", Service::Behaviour::Stall, "WinHTTP Request|Error 12002 occured!\r\n"},
        FailureCase{"Drop", Service::Behaviour::Drop, "WinHTTP Request|Error 12152 occured!\r\n"},
        FailureCase{"Redirect", Service::Behaviour::Redirect,
                    "WinHTTP Request|Error 12156 occured!\r\nThe server redirected the request to "
                    "'https://elsewhere.cloud.test/'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both handshakes fail before any HTTP bytes are sent. So the substitute records no request, both
// boxes carry the same error number, and the token stays empty.
TEST_F(CloudService, ACertificateTheProgramDoesNotTrustIsNeverAccepted) {
    // Signed by an authority nobody told the program about.
    HttpClient::clearTestSettings();
    HttpClient::setTestHostAddress(Service::kApiHost, "127.0.0.1");
    HttpClient::addTestCaCertificate(g_service->certificates().strangerAuthority);
    QString token;
    SignInToCloud(access(), token, false);
    // Trusted, but for another name than the one asked for.
    HttpClient::addTestCaCertificate(g_service->certificates().authority);
    HttpClient::setTestHostAddress("api-us.cloud.test", "127.0.0.1");
    m_process.csv().CsvExpUrl = "https://portal-us.cloud.test";
    SignInToCloud(access(), token, false);
    EXPECT_EQ(token, "");
    ASSERT_EQ(m_boxes.boxes.size(), 2);
    for (const QString& box : m_boxes.boxes)
        EXPECT_TRUE(box.startsWith("WinHTTP Request|Error 12175 occured!\r\n")) << box.toStdString();
    EXPECT_TRUE(g_service->requests().isEmpty());
}

TEST_F(CloudService, TheRequestsTakeTheConfiguredProxyAndTheUploadTheSystemsOwn) {
    ConnectProxy configured;
    ConnectProxy system;
    ASSERT_NE(configured.port(), 0);
    ASSERT_NE(system.port(), 0);
    writeCsvFile("h\r\n\"a\"\r\n");
    qputenv("https_proxy", "http://127.0.0.1:" + QByteArray::number(system.port()));
    m_process.csv().CsvExpProxy = "127.0.0.1:" + QString::number(configured.port());
    const bool uploaded = uploadFile();
    // Without a configured proxy the requests go straight to the service,
    // whatever the environment says.
    m_process.csv().CsvExpProxy.clear();
    QString token;
    SignInToCloud(access(), token, false);
    // Removed before any check, so later cases run without the environment proxy.
    qunsetenv("https_proxy");

    EXPECT_TRUE(uploaded) << m_process.sink.lines.join("\n").toStdString()
                          << m_boxes.boxes.join("\n").toStdString();
    EXPECT_EQ(token, Service::kToken);
    EXPECT_EQ(configured.targets(), QByteArrayList{"127.0.0.1:443"});
    EXPECT_EQ(system.targets(), QByteArrayList{"127.0.0.1:443"});
    EXPECT_EQ(g_service->requests().size(), 3);
}

// mid(1) skips the sign-in. Each search request must carry exactly Host, Authorization and Accept.
TEST_F(CloudService, TheOperationListComesFromTheTenantsLocations) {
    CloudOperationList list(m_process.services());
    ASSERT_TRUE(list.Load(Service::kUser));
    EXPECT_EQ(list.tenantId(), Service::kTenant);
    // The item whose parent is its last field is not offered.
    EXPECT_EQ(list.operationNames(), QStringList({"Plant A", "Plant B"}));
    EXPECT_EQ(m_boxes.boxes, QStringList{"Load Completed!"});
    for (const Service::Recorded& request : g_service->requests().mid(1)) {
        EXPECT_EQ(headerNames(request), QList<QByteArray>({"Host", "Authorization", "Accept"}));
        EXPECT_EQ(header(request, "Accept"), "application/json");
    }
    // A listed name writes its id both to the argument and to the stored CSV settings. A name that
    // is not listed leaves the id as it was.
    QString id = "OLD";
    list.ResolveOperationId("Plant B", id);
    EXPECT_EQ(id, "OP-2");
    EXPECT_EQ(m_process.csv().CsvExpPlantId, "OP-2");
    list.ResolveOperationId("Not listed", id);
    EXPECT_EQ(id, "OP-2");
}

// A Load that got no usable answer returns false and does not reset the operation, so resolving
// afterwards keeps the caller's id.
TEST_F(CloudService, ALoadThatGotNoAnswerKeepsTheStoredOperation) {
    g_service->setBehaviour(Service::Behaviour::Drop);
    CloudOperationList list(m_process.services());
    EXPECT_FALSE(list.Load(Service::kUser));
    QString id = "KEPT";
    list.ResolveOperationId("", id);
    EXPECT_EQ(id, "KEPT");
    EXPECT_EQ(m_boxes.boxes.last(), "Error occured in GetUsers. Unable to load Operations!");

    // The user answered, the locations did not: still no Load that found nothing.
    m_boxes.boxes.clear();
    // In this behaviour the user request is answered and the locations request gets 500. Load
    // returns false but still shows "Load Completed!" after the error box.
    g_service->setBehaviour(Service::Behaviour::LocationsRefused);
    EXPECT_FALSE(list.Load(Service::kUser));
    EXPECT_EQ(m_boxes.boxes, QStringList({"GetLocations response returned error 500", "Load Completed!"}));
    list.ResolveOperationId("", id);
    EXPECT_EQ(id, "KEPT");

    // A Load that found nothing clears it.
    g_service->setBehaviour(Service::Behaviour::Answer);
    // An answer whose only item has no twin references yields no operations. Load then succeeds,
    // and resolving any name clears the id. An empty answer restores the substitute's default.
    g_service->setLocationsAnswer(R"({"items":[{"categoryId":1,"name":"x"}],"searchOption":{}})");
    EXPECT_TRUE(list.Load(Service::kUser));
    g_service->setLocationsAnswer(QByteArray());
    list.ResolveOperationId("", id);
    EXPECT_EQ(id, "");
}

} // namespace

// A stop request (a termination signal, the window closing) ends a wait on a
// server that never answers at once, whatever the time-out.
TEST_F(CloudService, AStopRequestEndsAWaitForAnAnswerAtOnce) {
    // The server never answers and the time-out is 60 s. A second thread waits up to 20 s for the
    // first recorded request and then asks the program to stop. The sign-in must return within 1 s
    // of that moment.
    g_service->setBehaviour(Service::Behaviour::Stall);
    HttpClient::setTestTimeoutMs(60000);
    QElapsedTimer clock;
    clock.start();
    // Written on the stopper thread and read on this one, hence atomic; -1 means the stop was
    // never requested.
    std::atomic<qint64> stoppedAt{-1};
    std::thread stopper([&] {
        const QDeadlineTimer deadline(20000);
        while (g_service->requests().isEmpty() && !deadline.hasExpired())
            QThread::msleep(10);
        stoppedAt = clock.elapsed();
        RequestStop();
    });
    QString token = "before";
    SignInToCloud(access(), token, false);
    const qint64 returnedAt = clock.elapsed();
    stopper.join();
    // The stop request is process-wide and would end every later exchange if it were left set.
    ClearStopRequest();
    ASSERT_GE(stoppedAt.load(), 0);
    EXPECT_LT(returnedAt - stoppedAt, 1000) << "returned " << returnedAt << " ms, stop at " << stoppedAt;
    EXPECT_EQ(token, "before");
    EXPECT_EQ(m_boxes.boxes, QStringList{"WinHTTP Request|Error 12017 occured!\r\nThe operation was canceled "
                                         "because the program is ending (waiting for the answer)"});
}

// Answers packed in a content coding are read as the server meant them; one
// this program cannot unpack fails the upload with a line saying so.
TEST_F(CloudService, CompressedAnswersAreDecodedBeforeTheyAreRead) {
    // One row per content coding. The last coding is one the program cannot unpack, so that upload
    // fails with the line shown.
    const struct {
        const char* coding;
        bool uploaded;
        const char* line;
    } rows[] = {
        {"gzip", true, "ImportedRecords=3\r\nMatchedTags=2\r\n"},
        {"deflate", true, "ImportedRecords=3\r\nMatchedTags=2\r\n"},
        {"br", true, "ImportedRecords=3\r\nMatchedTags=2\r\n"},
        {"compress", false,
         "File upload to api-eu.cloud.test: Error 12152 - The server's answer is encoded as 'compress', "
         "which "
         "this program cannot decode"},
    };
    writeCsvFile("h\r\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.coding);
        // The coding applies to every answer the substitute sends, the sign-in's included.
        g_service->setAnswerEncoding(row.coding);
        m_process.sink.lines.clear();
        EXPECT_EQ(uploadFile(), row.uploaded);
        EXPECT_TRUE(m_process.sink.has(row.line)) << m_process.sink.lines.join('\n').toStdString();
        // The sign-in's answer was packed too, and its token read.
        if (row.uploaded) {
            EXPECT_EQ(header(g_service->requests().last(), "Authorization"),
                      QByteArray("Bearer ") + Service::kToken);
        }
    }
    // Restores unpacked answers for the cases that follow.
    g_service->setAnswerEncoding({});
}

// An answer past the bound is not read at all; a long one that is read shows
// only its beginning in the message box.
TEST_F(CloudService, AnswersAreBoundedAndShownAsExcerpts) {
    // The substitute copies and encrypts all of a 20 MiB answer before its
    // first byte leaves, which on a busy machine has taken longer than the
    // 3 s of the other cases; the bound is what this case is about.
    HttpClient::setTestTimeoutMs(20000);
    writeCsvFile("h\r\n");
    // A 20 MiB answer exceeds the 1048576-byte bound, so it is not read. The upload fails even
    // with 201, and the box shows an empty response followed by the error.
    for (const int status : {201, 500}) {
        SCOPED_TRACE(status);
        g_service->setUploadAnswer(status, QByteArray(20 * 1024 * 1024, 'x'));
        m_process.sink.lines.clear();
        m_boxes.boxes.clear();
        EXPECT_FALSE(uploadFile());
        EXPECT_TRUE(
            m_process.sink.has("File upload to api-eu.cloud.test: Error 12152 - The server's answer is "
                               "larger than 1048576 bytes; it is not read"))
            << m_process.sink.lines.join('\n').toStdString();
        EXPECT_EQ(
            m_boxes.boxes,
            QStringList{"File upload failed!  Response = ''\r\nError 12152 - The server's answer is larger "
                        "than 1048576 bytes; it is not read"});
    }

    // 600000 bytes is under the bound, so the answer is read. The box shows its first 2000
    // characters, then an ellipsis and the total byte count.
    g_service->setUploadAnswer(500, QByteArray(600000, 'y'));
    m_boxes.boxes.clear();
    EXPECT_FALSE(uploadFile());
    EXPECT_EQ(m_boxes.boxes, QStringList{"File upload failed!  Response = '" + QString(2000, 'y') +
                                         QString::fromUtf8("\u2026 (600000 bytes)'")});

    // The next failure tells of its own exchange, not of the answer before.
    g_service->setUploadAnswer(0, {});
    // setUploadAnswer(0, {}) returns to the default answer. The dropped connection must report its
    // own error with an empty response, not text left over from the 600000-byte answer.
    g_service->setBehaviour(Service::Behaviour::Drop);
    m_boxes.boxes.clear();
    const UploadResult dropped = RunCsvUpload(access(), m_csvFile);
    EXPECT_FALSE(dropped.succeeded);
    EXPECT_EQ(dropped.responseText, "");
    ASSERT_FALSE(m_boxes.boxes.isEmpty());
    EXPECT_TRUE(m_boxes.boxes.last().startsWith("File upload failed!  Response = ''\r\nError 12152 - "))
        << m_boxes.boxes.last().toStdString();
}

// The time-out is for silence: an upload over a link slower than the file is
// long goes on as long as bytes move.
TEST_F(CloudService, ASlowUploadGoesOnWhileBytesMove) {
    // About 600 KiB read at 200 KiB/s takes roughly 3 s, three times the 1000 ms time-out. An
    // elapsed time over 1500 ms shows the exchange outlived the time-out while bytes kept moving.
    constexpr qint64 kRate = 200 * 1024;
    const QByteArray content = "h\r\n" + QByteArray(600 * 1024, 'v') + "\r\n";
    writeCsvFile(content);
    HttpClient::setTestTimeoutMs(1000);
    g_service->setReadRate(kRate);
    QElapsedTimer timer;
    timer.start();
    const bool uploaded = uploadFile();
    const qint64 elapsed = timer.elapsed();
    // Reset before the checks, so a failed expectation cannot leave later cases throttled.
    g_service->setReadRate(0);
    EXPECT_TRUE(uploaded) << m_process.sink.lines.join('\n').toStdString();
    // Longer than the time-out, as the link is slow.
    EXPECT_GT(elapsed, 1500);
    EXPECT_TRUE(g_service->requests().last().body.contains(content));
}
