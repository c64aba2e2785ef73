// Saving a changed CSV setting while the service runs: the window says that
// the service keeps the CSV settings it loaded at its start and offers to
// restart it. Driven through the real advanced configuration dialog offscreen,
// against the stand-in systemctl of tests/support (systemd cannot run here),
// with the boxes answered through the presenter.
#include "UiTestSupport.h"
#include "core/ConfigStore.h"
#include "csvcloud/PasswordScrambler.h"
#include "support/FakeSystemctl.h"
#include "support/plantdb/TestProcess.h"
#include "ui/AdvancedConfigDialog.h"
#include "ui/ConfigDialogToolBar.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

const QString kQuestion = "The automated import service is running and keeps the CSV settings it loaded "
                          "when it started. It uses the changed settings after a restart.\r\n\r\n"
                          "Restart the service now?";
const QString kUnit = "limsbridge.service";
const QString kRestart = "--no-block --no-ask-password restart -- " + kUnit;
constexpr int kYes = 6;
constexpr int kNo = 7;

class CsvSettingsSaved : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_systemctl.isValid());
        m_process = std::make_unique<TestProcess>(m_home.path());
        services().setWindowsAllowed(true);
    }

    Services& services() { return m_process->services(); }
    ConfigStore& config() { return m_process->config(); }

    QTemporaryDir m_home;
    FakeSystemctl m_systemctl;
    std::unique_ptr<TestProcess> m_process;
};

} // namespace

TEST_F(CsvSettingsSaved, ARunningServiceIsOfferedARestart) {
    enum class Save { InDialog, NotSaved, LaterInWindow };
    enum class Service { Running, Stopped, NotInstalled, NoManager };
    // Restarted: asked and answered Yes; Declined: asked and answered No;
    // NotAsked: no question, though a Yes is ready for one.
    enum class Expect { Restarted, Declined, NotAsked };
    using enum Save;
    using enum Service;
    using enum Expect;
    struct Row {
        const char* name;
        const char* field;
        const char* typed;
        Save save;
        Service service;
        Expect expect;
    };
    const Row rows[] = {
        {"output folder changed", "txtOutputCSVPath", "/data/new/", InDialog, Running, Restarted},
        {"cloud user changed", "txtULOUser", "reader", InDialog, Running, Declined},
        // The stored password text changes at every apply; the password does not.
        {"cloud password typed again", "txtULOPwd", "secret", InDialog, Running, NotAsked},
        {"only a setting besides CSV changed", "o_log_keepdays", "45", InDialog, Running, NotAsked},
        {"service stopped", "txtOutputCSVPath", "/data/new/", InDialog, Stopped, NotAsked},
        {"service not installed", "txtOutputCSVPath", "/data/new/", InDialog, NotInstalled, NotAsked},
        {"no service manager", "txtOutputCSVPath", "/data/new/", InDialog, NoManager, NotAsked},
        {"applied, not saved", "txtOutputCSVPath", "/data/new/", NotSaved, Running, NotAsked},
        {"applied, then saved from the main window", "txtOutputCSVPath", "/data/new/", LaterInWindow, Running,
         Restarted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The file as the service read it at its start.
        config().setItem("OPTIONS\\INSTANCE_SERVICE_NAME", "LIMS Bridge");
        config().setItem("CSV\\CSV_OUT_PATH", "/data/out/");
        config().setItem("CSV\\CSV_EXP_USER", "operator");
        config().setItem("CSV\\CSV_EXP_PWD", ScramblePassword("secret"));
        config().setItem("OPTIONS\\KEEP_LOGS_FOR", "30");
        ASSERT_TRUE(config().SaveConfig());
        m_systemctl.removeUnit(kUnit);
        if (row.service != NotInstalled)
            ASSERT_TRUE(m_systemctl.setUnit(kUnit, row.service == Stopped ? "inactive" : "active"));
        ASSERT_TRUE(m_systemctl.setMode(row.service == NoManager ? "no-manager" : "normal"));
        m_systemctl.clearCalls();

        RecordingPresenter presenter(services());
        presenter.answers = {1, row.expect == Declined ? kNo : kYes};
        AdvancedConfigDialog dialog(services());
        dialog.loadControls();
        auto* field = dialog.findChild<QLineEdit*>(row.field);
        ASSERT_NE(field, nullptr);
        field->setText(row.typed);
        TriggerToolbar(&dialog, row.save == InDialog ? "save" : "check");
        if (row.save == LaterInWindow)
            SaveConfigurationWithMessage(services());

        QStringList prompts;
        if (row.save != NotSaved)
            prompts << "Saved successfully";
        if (row.expect != NotAsked)
            prompts << kQuestion;
        EXPECT_EQ(presenter.prompts(), prompts);
        if (row.expect != NotAsked) {
            ASSERT_EQ(presenter.boxes.size(), 2u);
            EXPECT_EQ(presenter.boxes[1].title, "CSV settings");
            EXPECT_EQ(presenter.boxes[1].buttons, 292);
        }
        EXPECT_EQ(m_systemctl.controlCalls(),
                  row.expect == Restarted ? QStringList{kRestart} : QStringList());
    }
}
