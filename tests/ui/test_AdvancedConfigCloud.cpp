// The cloud buttons of the advanced configuration dialog against the
// substitute cloud service over real TLS: Load fills the operation list, a
// save turns the chosen name into its id, a Load that failed keeps the stored
// id, Test Connection signs in, and the window keeps painting meanwhile.
#include "UiTestSupport.h"
#include "core/ConfigStore.h"
#include "csvcloud/PasswordScrambler.h"
#include "platform/HttpClient.h"
#include "support/cloud/CloudServiceSubstitute.h"
#include "support/plantdb/TestProcess.h"
#include "ui/AdvancedConfigDialog.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;
using Service = CloudServiceSubstitute;

namespace {

// The key where a save stores the id resolved for the chosen operation name; savedIdFor and the
// assertions read it back from the store.
const char* const kIdKey = "CSV\\CSV_EXP_PLANT_ID";

// Port 443 is bound once for the whole program.
Service* g_service = nullptr;

// All tests share one substitute service because its port is bound only once. Each test gets a
// fresh process home, a configuration that points at the substitute, and HttpClient test settings
// that send the API host to the loopback and trust the substitute's authority.
class AdvancedCloud : public ::testing::Test {
protected:
    // Built once before the suite's first test. A failure to listen is kept and reported through
    // failure(), which SetUp checks before each test.
    static void SetUpTestSuite() { g_service = new Service({443}); }
    // Deleting after the suite's last test releases the port. The pointer is reset so nothing
    // later reaches the freed service.
    static void TearDownTestSuite() {
        delete g_service;
        g_service = nullptr;
    }

    // The service check comes first, so no test runs against a service that is not listening. The
    // process must exist before config() or csv() is used.
    void SetUp() override {
        const QString failure = g_service->failure();
        if (!failure.isEmpty()) {
            // On CI an unavailable port fails the test, so it cannot pass unnoticed there;
            // elsewhere the test is only skipped.
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "the substitute cloud service cannot listen on 127.0.0.1:443: "
                       << failure.toStdString();
            GTEST_SKIP() << "the substitute cloud service cannot listen on 127.0.0.1:443: "
                         << failure.toStdString();
        }
        // The temporary home must exist before the process is created inside it.
        ASSERT_TRUE(m_home.isValid());
        m_process = std::make_unique<TestProcess>(m_home.path());
        services().setWindowsAllowed(true);
        // Seeds the stored cloud settings: address, user, the scrambled password, and a plant name
        // with the id "OP-STORED". The failure tests expect that id to survive.
        config().setItem("CSV\\CSV_EXP_URL", Service::kConfiguredUrl);
        config().setItem("CSV\\CSV_EXP_USER", Service::kUser);
        config().setItem("CSV\\CSV_EXP_PWD", ScramblePassword(Service::kPassword));
        config().setItem("CSV\\CSV_EXP_PLANT", "Stored Plant");
        config().setItem(kIdKey, "OP-STORED");
        // The module's in-memory settings get the plain password. The wrong-password row changes
        // only csv().CsvExpPassword and sees the sign-in fail, so a Load reads these values.
        csv().CsvExpUrl = Service::kConfiguredUrl;
        csv().CsvExpUser = Service::kUser;
        csv().CsvExpPassword = Service::kPassword;
        // Every request to the API host goes to the loopback, where the substitute listens.
        HttpClient::setTestHostAddress(Service::kApiHost, "127.0.0.1");
        // Trusting the substitute's authority lets TLS verification accept its certificates.
        HttpClient::addTestCaCertificate(g_service->certificates().authority);
        // With Stall behaviour each request ends at this one-second timeout, which the last test
        // measures as at least 900 ms.
        HttpClient::setTestTimeoutMs(1000);
        // The service is shared, so the behaviour, the locations answer and the recorded requests
        // left by earlier tests are reset here.
        g_service->setBehaviour(Service::Behaviour::Answer);
        g_service->setLocationsAnswer({});
        g_service->clearRequests();
    }
    // HttpClient test settings belong to the whole process, so they are cleared before they reach
    // another test.
    void TearDown() override { HttpClient::clearTestSettings(); }

    // Valid only after SetUp has created m_process.
    Services& services() const { return m_process->services(); }
    ConfigStore& config() const { return m_process->config(); }
    CsvSettings& csv() const { return m_process->csv(); }

    //! Chooses the operation by its text and saves; the stored id.
    QString savedIdFor(AdvancedConfigDialog& dialog, const QString& operation) const {
        // The name is set as text rather than as an index, so names missing from the list, and the
        // empty name, can be tried as well.
        dialog.findChild<QComboBox*>("cboULOPlant")->setCurrentText(operation);
        // EXPECT rather than ASSERT, because an ASSERT cannot stand in a function that returns a
        // value. The id is read even when the apply fails.
        EXPECT_TRUE(dialog.ApplySettings());
        return config().item(kIdKey);
    }

    // A new directory for each test, removed with its contents when the fixture is destroyed.
    QTemporaryDir m_home;
    std::unique_ptr<TestProcess> m_process;
};

// Collects the item texts in order so a test can compare the whole list at once.
QStringList items(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

} // namespace

TEST_F(AdvancedCloud, LoadListsTheOperationsAndASaveStoresTheChosenId) {
    // Records each prompt the dialog shows, so prompts() can be compared with the expected
    // messages.
    RecordingPresenter presenter(services());
    // The window's list, kept for its session.
    CloudOperationList session(services());
    // The dialog gets the session list, so names that a Load resolved remain known after the
    // dialog is gone.
    auto dialog = std::make_unique<AdvancedConfigDialog>(services(), session);
    dialog->loadControls();
    // The session list is still empty before any Load, so "Plant B" resolves to nothing and the
    // seeded id remains.
    EXPECT_EQ(savedIdFor(*dialog, "Plant B"), "OP-STORED") << "before any Load the stored id stays";

    // One Load signs in, asks for the user with its tenant, then for the tenant's descendants. The
    // recorded paths at the end check this order.
    dialog->findChild<QPushButton*>("btnLoadTennant")->click();
    EXPECT_EQ(presenter.prompts(), QStringList{"Load Completed!"});
    auto* operations = dialog->findChild<QComboBox*>("cboULOPlant");
    // "Last Field" has its parent as the last field of its item: never listed.
    EXPECT_EQ(items(*operations), QStringList({"Plant A", "Plant B"}));
    EXPECT_TRUE(operations->isEnabled());

    // Index 1 is "Plant B", which the substitute pairs with the id "OP-2".
    operations->setCurrentIndex(1);
    // ASSERT, because every later check reads what this save stored.
    ASSERT_TRUE(dialog->ApplySettings());
    EXPECT_EQ(config().item(kIdKey), "OP-2");
    // The name and its id are both stored, and the module's settings receive the id too.
    EXPECT_EQ(config().item("CSV\\CSV_EXP_PLANT"), "Plant B");
    EXPECT_EQ(csv().CsvExpPlantId, "OP-2");
    // The lower-case "plant a" matches no entry, so the id saved for "Plant B" stays.
    EXPECT_EQ(savedIdFor(*dialog, "plant a"), "OP-2") << "names compare exactly";
    EXPECT_EQ(savedIdFor(*dialog, "Plant Z"), "OP-2") << "a name not in the list keeps the id";

    // The list outlives the dialog: a new one still resolves the names.
    dialog = std::make_unique<AdvancedConfigDialog>(services(), session);
    // A new dialog with the same session list resolves "Plant A" to "OP-1" without another Load.
    dialog->loadControls();
    EXPECT_EQ(savedIdFor(*dialog, "Plant A"), "OP-1");

    // Lists every request recorded since SetUp as "METHOD path". Only the three requests of the
    // one Load appear, so the saves and the second dialog resolve names without asking the
    // service.
    const QStringList paths = [] {
        QStringList sent;
        for (const Service::Recorded& request : g_service->requests())
            sent << QString::fromLatin1(request.method + " " + request.path);
        return sent;
    }();
    EXPECT_EQ(paths, QStringList({"POST /connect/token", "GET /enterprise/core/v1/user?expand=tenant",
                                  "GET /enterprise/twin/v1/digitaltwin/ref/T-42/Descendants"}));
}

// Whatever goes wrong in a Load, the id stored before it survives a save,
// even with a name chosen that an earlier list would not have known.
TEST_F(AdvancedCloud, ALoadThatFailedKeepsTheStoredId) {
    // One way a Load can fail: how the service behaves, which password the module sends, and the
    // prompts expected first.
    struct Row {
        const char* name;
        Service::Behaviour behaviour;
        const char* password;
        QStringList boxes;
    };
    const QString usersFailed = "Error occured in GetUsers. Unable to load Operations!";
    // A refused password still lets GetUsers run, which fails with 401. A stalling service times
    // out on both the token and the user request. Refused locations report their error, yet the
    // Load still ends with "Load Completed!".
    const Row rows[] = {
        {"locations refused",
         Service::Behaviour::LocationsRefused,
         Service::kPassword,
         {"GetLocations response returned error 500", "Load Completed!"}},
        {"wrong password",
         Service::Behaviour::Answer,
         "wrong",
         {"Login Failed\r\nReturn Status: 400: errorCode: invalid_grant\r\nmessage: Invalid user name or "
          "password\r\n",
          "GetUsers response returned error 401", usersFailed}},
        {"no answer",
         Service::Behaviour::Stall,
         Service::kPassword,
         {"Error 12002 occured!", "Error 12002 occured!", usersFailed}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_service->setBehaviour(row.behaviour);
        // Only the module's password changes; the stored password is still the right one.
        csv().CsvExpPassword = row.password;
        RecordingPresenter presenter(services());
        AdvancedConfigDialog dialog(services());
        dialog.loadControls();
        dialog.findChild<QPushButton*>("btnLoadTennant")->click();
        // Timeout prompts are cut to their first line, so "Error 12002 occured!\r\n…" becomes
        // "Error 12002 occured!". Other prompts keep every line, because section 0 to -1 is the
        // whole string.
        QStringList prompts = presenter.prompts();
        for (QString& prompt : prompts)
            prompt = prompt.section("\r\n", 0, prompt.startsWith("Error 12002") ? 0 : -1);
        // Only as many leading prompts as the row lists are compared, so any prompts after them do
        // not fail the case.
        EXPECT_EQ(prompts.mid(0, row.boxes.size()), row.boxes);
        // The operation box stays enabled after a failed Load, so a name can still be chosen.
        EXPECT_TRUE(dialog.findChild<QComboBox*>("cboULOPlant")->isEnabled());
        // Neither a name from the substitute's list nor an empty name replaces the stored id.
        EXPECT_EQ(savedIdFor(dialog, "Plant A"), "OP-STORED");
        EXPECT_EQ(savedIdFor(dialog, ""), "OP-STORED");
    }
}

TEST_F(AdvancedCloud, TestConnectionAppliesAndSignsIn) {
    RecordingPresenter presenter(services());
    AdvancedConfigDialog dialog(services());
    dialog.loadControls();
    // Only the dialog's field changes. The click must apply it before signing in, which the stored
    // password then confirms.
    dialog.findChild<QLineEdit*>("txtULOPwd")->setText("wrong");
    dialog.findChild<QPushButton*>("btnTest")->click();
    // The store holds the password scrambled, so it is unscrambled before comparing.
    EXPECT_EQ(UnscramblePassword(config().item("CSV\\CSV_EXP_PWD")), "wrong") << "applied before signing in";
    // Exactly one prompt: a failed sign-in reports the login failure and nothing more.
    ASSERT_EQ(presenter.prompts().size(), 1);
    EXPECT_TRUE(presenter.prompts().first().startsWith("Login Failed\r\nReturn Status: 400"));

    dialog.findChild<QLineEdit*>("txtULOPwd")->setText(Service::kPassword);
    dialog.findChild<QPushButton*>("btnTest")->click();
    EXPECT_EQ(presenter.prompts().last(), "Successfully connected and logged into Fenwa QOR DM");

    // An address the sign-in cannot derive the service's address from.
    dialog.findChild<QLineEdit*>("txtULOURL")->setText("https://nohyphen.cloud.test");
    // The sign-in cannot derive a service address from this address, so it fails before anything
    // is sent.
    dialog.findChild<QPushButton*>("btnTest")->click();
    EXPECT_TRUE(presenter.prompts().last().startsWith("Unable to connect!\r\nError 5 - "))
        << presenter.prompts().last().toStdString();
    // Two requests in all, one token request for each of the first two clicks; the third click
    // added none.
    EXPECT_EQ(g_service->requests().size(), 2);
}

// With the main window up, the requests wait off the window thread: the
// window's timers go on while the service keeps the program waiting.
TEST_F(AdvancedCloud, TheWindowKeepsRunningWhileTheServiceIsAsked) {
    RecordingPresenter presenter(services());
    // The dialog is parented to this window. Per the test's comment, that puts the requests off
    // the window thread.
    MainWindow window(services());
    // The service never answers, so the sign-in lasts until the one-second timeout.
    g_service->setBehaviour(Service::Behaviour::Stall);
    int ticks = 0;
    // A 50 ms ticker counts turns of the event loop. About a second of waiting gives about 20
    // ticks when the loop keeps running; the test asks for at least 10.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    AdvancedConfigDialog dialog(services(), &window);
    dialog.loadControls();
    QElapsedTimer waited;
    waited.start();
    // click() returns only when the sign-in has ended, so the elapsed time covers the whole wait.
    dialog.findChild<QPushButton*>("btnTest")->click();
    // At least 900 ms shows the request really waited for the timeout and did not fail early.
    EXPECT_GE(waited.elapsed(), 900);
    EXPECT_GE(ticks, 10) << "the event loop stood still for " << waited.elapsed() << " ms";
    // No override cursor is left set once the wait is over.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(presenter.prompts().size(), 1);
    EXPECT_TRUE(presenter.prompts().first().startsWith("Error 12002 occured!"));
}
