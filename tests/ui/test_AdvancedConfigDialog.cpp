// The advanced configuration dialog offscreen: the clamps and messages of its
// number fields, its load rules, the cross-checks, an apply that cannot finish
// changing no key, the protection switch with its password dialogs, and the
// CSV and cloud values it refreshes.
#include "UiTestSupport.h"
#include "core/ConfigStore.h"
#include "csvcloud/PasswordScrambler.h"
#include "support/plantdb/TestProcess.h"
#include "ui/AdvancedConfigDialog.h"
#include "ui/AdvancedSettingRules.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Each test gets a new process in its own temporary home, so keys one test stores never reach
// another.
class AdvancedDialog : public ::testing::Test {
protected:
    // The home must be valid before the process is created in it.
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        m_process = std::make_unique<TestProcess>(m_home.path());
        services().setWindowsAllowed(true);
    }

    Services& services() const { return m_process->services(); }
    ConfigStore& config() const { return m_process->config(); }
    CsvSettings& csv() const { return m_process->csv(); }
    //! Every key the dialog may write, with its value.
    std::map<QString, QString> snapshot() const {
        // Reads every key listed in AdvancedControls, plus the protection password key. Two
        // snapshots compared show whether an apply wrote any of them.
        std::map<QString, QString> values;
        for (const AdvancedControl& control : AdvancedControls())
            values[control.key] = config().item(control.key);
        values["OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD"] =
            config().item("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD");
        return values;
    }

    QTemporaryDir m_home;
    std::unique_ptr<TestProcess> m_process;
};

template <typename T> T* child(QWidget& dialog, const char* name) {
    // EXPECT rather than ASSERT, because the helper returns a value. A missing name is reported
    // with the name itself.
    T* widget = dialog.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void setText(QWidget& dialog, const char* name, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>(name);
    // ASSERT is allowed here because the function returns void; it returns early when the field is
    // missing.
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
}

} // namespace

TEST_F(AdvancedDialog, ClampsAndTheirMessages) {
    // The rounding message names the typed 2.5, so it matches only the "poll wait 2.5" row.
    const QString rounding =
        "Artificial Wait between Source Polling field can only accept whole numbers. 2.5 will "
        "be rounded to nearest whole number";
    const QString minimum =
        "Invalid value provided for Artificial Wait between Source Polling. Will use minimum value "
        "of 1.";
    const QString maximum =
        "Invalid value provided for Artificial Wait between Source Polling. Will use maximum value "
        "of 9999.";
    // One typed value, the value expected in both the store and the field, and the messages
    // expected.
    struct Row {
        const char* name;
        const char* control;
        const char* key;
        QString typed;
        QString stored; // afterwards, and shown in the field
        QStringList boxes;
    };
    // Keep-logs clamps 3 to 7 and 5000 to 1000 without a word; only text that is not a number
    // gives a message and keeps the seeded 15. The poll wait reports each clamp. Halves round to
    // the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const Row rows[] = {
        {"keep logs 3", "o_log_keepdays", "OPTIONS\\KEEP_LOGS_FOR", "3", "7", {}},
        {"keep logs 5000", "o_log_keepdays", "OPTIONS\\KEEP_LOGS_FOR", "5000", "1000", {}},
        {"keep logs abc",
         "o_log_keepdays",
         "OPTIONS\\KEEP_LOGS_FOR",
         "abc",
         "15",
         {"Invalid value provided for 'OPTIONS\\KEEP_LOGS_FOR'. Will use previous value."}},
        {"refresh status -4", "o_display_status", "OPTIONS\\REFRESH_STATUS_SECONDS", "-4", "0", {}},
        {"refresh status 250", "o_display_status", "OPTIONS\\REFRESH_STATUS_SECONDS", "250", "99", {}},
        {"refresh log x",
         "o_display_log",
         "OPTIONS\\REFRESH_LOG_SECONDS",
         "x",
         "15",
         {"Invalid value provided for 'OPTIONS\\REFRESH_LOG_SECONDS'. Will use previous value."}},
        {"log size 100", "o_display_bytes", "OPTIONS\\REFRESH_LOGSIZE", "100", "1024", {}},
        {"log size 50000 fits", "o_display_bytes", "OPTIONS\\REFRESH_LOGSIZE", "50000", "50000", {}},
        {"poll wait 2.5", "txtPollWait", "OPTIONS\\PERFORMANCE\\POLL_WAIT", "2.5", "2", {rounding}},
        {"poll wait 0", "txtPollWait", "OPTIONS\\PERFORMANCE\\POLL_WAIT", "0", "1", {minimum}},
        {"poll wait 12000", "txtPollWait", "OPTIONS\\PERFORMANCE\\POLL_WAIT", "12000", "9999", {maximum}},
        {"poll wait none",
         "txtPollWait",
         "OPTIONS\\PERFORMANCE\\POLL_WAIT",
         "",
         "15",
         {"Invalid value provided for Artificial Wait between Source Polling. Will use previous value."}},
        {"source seconds 0", "o_source_reconnect_second", "SOURCE\\RECOVERY\\SECONDS", "0", "1", {}},
        {"target seconds 75", "o_oxmo_reconnect_second", "TARGET\\RECOVERY\\SECONDS", "75", "59", {}},
        {"target attempts 1500", "o_oxmo_reconnect_total", "TARGET\\RECOVERY\\ATTEMPTS", "1500", "999", {}},
        {"source attempts 3.5 to even",
         "o_source_reconnect_total",
         "SOURCE\\RECOVERY\\ATTEMPTS",
         "3.5",
         "4",
         {}},
    };
    // Each row seeds 15 as the previous value, which text that is not a number falls back to.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        config().setItem(row.key, "15");
        RecordingPresenter presenter(services());
        AdvancedConfigDialog dialog(services());
        dialog.loadControls();
        setText(dialog, row.control, row.typed);
        // A clamp or a fallback does not stop the apply; it still succeeds.
        EXPECT_TRUE(dialog.ApplySettings());
        EXPECT_EQ(config().item(row.key), row.stored);
        // The field is rewritten with the stored value, so the user sees what was kept.
        EXPECT_EQ(child<QLineEdit>(dialog, row.control)->text(), row.stored);
        EXPECT_EQ(presenter.prompts(), row.boxes);
        // Every message raised here carries the "Validation failed" title.
        for (const ShownBox& box : presenter.boxes)
            EXPECT_EQ(box.title, "Validation failed");
    }
}

TEST_F(AdvancedDialog, LoadRules) {
    struct Row {
        const char* name;
        const char* key;
        QString stored;
        const char* control;
        QString shown; // a number field's text, or "on" / "off" for a switch
    };
    // Each key has its own spelling rule. THROTTLE takes "true" but not "yes"; CSV_OUTPUT takes
    // "YES" but not "yes"; the encryption switch takes "yes". Spaces around " TRUE " and " Yes "
    // are ignored. Numbers that cannot be read, or a log size that is too large, load as the
    // listed values, while keep-logs text is shown exactly as stored.
    const Row rows[] = {
        {"throttle true loads Enabled", "OPTIONS\\PERFORMANCE\\THROTTLE", "true", "optThrottleEnabled", "on"},
        {"throttle yes loads Disabled", "OPTIONS\\PERFORMANCE\\THROTTLE", "yes", "optThrottleEnabled", "off"},
        {"message before ' TRUE '", "OPTIONS\\PERFORMANCE\\MSG_BEFORE", " TRUE ", "optMsgBeforeEnabled",
         "on"},
        {"CSV output yes stays unchecked", "CSV\\CSV_OUTPUT", "yes", "chkOutputCSV", "off"},
        {"CSV output YES", "CSV\\CSV_OUTPUT", "YES", "chkOutputCSV", "on"},
        {"encryption yes is checked", "OPTIONS\\ENCRYPT_PROTECT_CONFIG", "yes", "o_protect_encrypt", "on"},
        {"super user ' Yes '", "OPTIONS\\PASSWORD_PROTECT_INTERACTIVE_IMPORT", " Yes ",
         "o_require_interactive", "on"},
        {"don't overwrite yes", "OPTIONS\\DONT_OVERWRITE_OXMO", "yes", "chkOverwriteOXMO", "off"},
        {"refresh status not a number", "OPTIONS\\REFRESH_STATUS_SECONDS", "abc", "o_display_status", "5"},
        {"refresh log not a number", "OPTIONS\\REFRESH_LOG_SECONDS", "", "o_display_log", "30"},
        {"log size not a number", "OPTIONS\\REFRESH_LOGSIZE", "x", "o_display_bytes", "4096"},
        {"log size too large", "OPTIONS\\REFRESH_LOGSIZE", "200000", "o_display_bytes", "99999"},
        {"attempts not a number", "SOURCE\\RECOVERY\\ATTEMPTS", "many", "o_source_reconnect_total", "99"},
        {"seconds not a number", "TARGET\\RECOVERY\\SECONDS", "x", "o_oxmo_reconnect_second", "5"},
        {"poll wait not a number", "OPTIONS\\PERFORMANCE\\POLL_WAIT", "x", "txtPollWait", "500"},
        {"keep logs as stored", "OPTIONS\\KEEP_LOGS_FOR", " 3.5 ", "o_log_keepdays", " 3.5 "},
        {"keep logs not a number as stored", "OPTIONS\\KEEP_LOGS_FOR", "a month", "o_log_keepdays",
         "a month"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        config().setItem(row.key, row.stored);
        AdvancedConfigDialog dialog(services());
        dialog.loadControls();
        QWidget* widget = dialog.findChild<QWidget*>(row.control);
        ASSERT_NE(widget, nullptr);
        // Switches are compared as "on" or "off", so buttons and text fields fit in one table.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            EXPECT_EQ(button->isChecked() ? "on" : "off", row.shown);
        else
            EXPECT_EQ(qobject_cast<QLineEdit*>(widget)->text(), row.shown);
    }

    // The throttle switches the wait and the message frames with it.
    config().setItem("OPTIONS\\PERFORMANCE\\THROTTLE", "FALSE");
    // With the throttle off, loading disables the wait field and the message options. Checking the
    // throttle enables them at once, without an apply.
    AdvancedConfigDialog dialog(services());
    dialog.loadControls();
    EXPECT_FALSE(child<QLineEdit>(dialog, "txtPollWait")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(dialog, "optMsgAfterDisabled")->isEnabled());
    child<QRadioButton>(dialog, "optThrottleEnabled")->setChecked(true);
    EXPECT_TRUE(child<QLineEdit>(dialog, "txtPollWait")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(dialog, "optMsgAfterDisabled")->isEnabled());
}

// A stored value that is not a number is shown untouched at load. Applying then validates it: one
// message appears, and both the store and the field keep the old text.
TEST_F(AdvancedDialog, KeepLogsStoredAsNoNumberMeetsItsValidationWhenAppliedUntouched) {
    config().setItem("OPTIONS\\KEEP_LOGS_FOR", "a month");
    RecordingPresenter presenter(services());
    AdvancedConfigDialog dialog(services());
    dialog.loadControls();
    EXPECT_EQ(child<QLineEdit>(dialog, "o_log_keepdays")->text(), "a month");
    // The toolbar's "check" action runs the apply, as the failing-apply test also shows through
    // its "Unable to apply settings" prompt.
    TriggerToolbar(&dialog, "check");
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].prompt,
              "Invalid value provided for 'OPTIONS\\KEEP_LOGS_FOR'. Will use previous value.");
    EXPECT_EQ(presenter.boxes[0].title, "Validation failed");
    EXPECT_EQ(presenter.boxes[0].buttons, 48);
    EXPECT_EQ(config().item("OPTIONS\\KEEP_LOGS_FOR"), "a month");
    EXPECT_EQ(child<QLineEdit>(dialog, "o_log_keepdays")->text(), "a month");
}

// The dialog is as large as its fullest tab, every tab fills most of it, and
// the forms line up: the CSV folder and file boxes of Output and Input, the
// cloud buttons of one width at the right end of the fields.
TEST_F(AdvancedDialog, SizedToItsContentWithTheFormsLinedUp) {
    AdvancedConfigDialog dialog(services());
    dialog.loadControls();
    // Showing the dialog and processing events lets the layouts set real geometry before sizes are
    // read.
    dialog.show();
    QApplication::processEvents();
    EXPECT_LE(dialog.height(), dialog.sizeHint().height());
    auto* tabs = child<QTabWidget>(dialog, "tabs");
    // A named widget's rectangle in dialog coordinates, so widgets in different frames can be
    // compared. It is empty when the widget is missing.
    auto rect = [&dialog](const char* name) {
        QWidget* widget = child<QWidget>(dialog, name);
        return widget ? QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size()) : QRect();
    };
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        // Events are processed after switching tabs, so isVisible() reflects the page now shown.
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        QWidget* page = tabs->widget(tab);
        int lowest = 0;
        for (QWidget* widget : page->findChildren<QWidget*>())
            if (widget->isVisible())
                lowest = std::max(lowest, widget->mapTo(page, QPoint(0, widget->height())).y());
        // Content must reach below three fifths of the page: on a 500-pixel page the lowest bottom
        // edge must pass 300.
        EXPECT_GT(lowest, page->height() * 3 / 5) << lowest << " of " << page->height();
        if (tabs->tabText(tab) == "CSV") {
            // The Output and Input pairs must share their left edge and their width.
            for (auto [output, input] : {std::pair{"txtOutputCSVPath", "txtInputCSVPath"},
                                         std::pair{"txtOutputCSVFilename", "txtInputCSVFilename"},
                                         std::pair{"btnOutCSVBrowse", "btnInCSVBrowse"}}) {
                SCOPED_TRACE(output);
                EXPECT_EQ(rect(output).left(), rect(input).left());
                EXPECT_EQ(rect(output).width(), rect(input).width());
            }
        }
        if (tabs->tabText(tab) == "Cloud Upload") {
            // The three cloud buttons share btnTest's width, and the default-URL button ends where
            // the URL field ends.
            const int width = rect("btnTest").width();
            EXPECT_EQ(rect("btnLoadTennant").width(), width);
            EXPECT_EQ(rect("btnDefaultURL").width(), width);
            EXPECT_EQ(rect("btnDefaultURL").right(), rect("txtULOURL").right());
        }
    }
}

TEST_F(AdvancedDialog, WhatCannotBeAppliedChangesNoKey) {
    struct Row {
        const char* name;
        std::function<void(QWidget&)> edit;
        QStringList boxes;
    };
    // 5000 days clamps to 1000 in the clamp test, but 40000 makes the whole apply fail. Auto
    // upload and CSV input each require CSV output.
    const Row rows[] = {
        {"keep logs 40000 overflows",
         [](QWidget& dialog) { setText(dialog, "o_log_keepdays", "40000"); },
         {"Unable to apply settings"}},
        {"auto upload without CSV output",
         [](QWidget& dialog) { child<QCheckBox>(dialog, "chkAutoUpload")->setChecked(true); },
         {"If Auto Uploading CSV file, Output to CSV must be checked!", "Unable to apply settings"}},
        {"CSV input without CSV output",
         [](QWidget& dialog) { child<QCheckBox>(dialog, "chkInputCSV")->setChecked(true); },
         {"If importing Variables from CSV file, Output to CSV must be checked!",
          "Unable to apply settings"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Taken before the dialog exists, so any key the failed apply wrote would differ.
        const auto before = snapshot();
        RecordingPresenter presenter(services());
        AdvancedConfigDialog dialog(services());
        dialog.loadControls();
        // Earlier fields changed too: none of them may reach the store.
        child<QComboBox>(dialog, "o_log_level")->setCurrentText("7");
        setText(dialog, "o_ntservice_name", "other-service");
        setText(dialog, "txtULOUser", "someone");
        setText(dialog, "o_display_status", "12");
        row.edit(dialog);
        TriggerToolbar(&dialog, "check");
        EXPECT_EQ(presenter.prompts(), row.boxes);
        EXPECT_TRUE(snapshot() == before);
    }
}

TEST_F(AdvancedDialog, ProtectionSwitchAsksForThePasswords) {
    const char* key = "OPTIONS\\PASSWORD_PROTECT_CONFIG";
    const char* passwordKey = "OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD";
    // The protection starts off. The password key keeps the value the process started with until a
    // row sets a new one.
    config().setItem(key, "NO");
    RecordingPresenter presenter(services());
    struct Row {
        const char* name;
        bool check;
        std::function<void(QWidget*)> answer;
        QString protection;
        QString password;
    };
    // Types the current password and, when the dialog offers new-password fields, the new one
    // twice, then presses OK. The switching-off dialog has no pNew1, so only the current password
    // is typed.
    auto typeAndOk = [](const char* current, const char* fresh) {
        return [current, fresh](QWidget* modal) {
            setText(*modal, "pOld", current);
            if (modal->findChild<QLineEdit*>("pNew1")) {
                setText(*modal, "pNew1", fresh);
                setText(*modal, "pnew2", fresh);
            }
            modal->findChild<QPushButton*>("btnOK")->click();
        };
    };
    // Rows run in order on the same store: the switching-off rows rely on the third row turning
    // protection on with "Fresh9".
    const Row rows[] = {
        {"switching on, cancelled", true,
         [](QWidget* modal) { modal->findChild<QPushButton*>("btnCancel")->click(); }, "NO", "58203"},
        {"switching on, closed by the frame", true, [](QWidget* modal) { modal->close(); }, "NO", "58203"},
        {"switching on with a new password", true, typeAndOk("58203", "Fresh9"), "YES", "Fresh9"},
        {"switching off, closed by the frame with the password typed", false,
         [](QWidget* modal) {
             // Typing the right password and then closing the frame does not count as OK; the
             // protection stays on.
             setText(*modal, "pOld", "Fresh9");
             modal->close();
         },
         "YES", "Fresh9"},
        {"switching off with the password", false, typeAndOk("Fresh9", ""), "NO", "Fresh9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AdvancedConfigDialog dialog(services());
        dialog.loadControls();
        // The answer is registered only after the switch changes, so the password dialog is
        // expected during ApplySettings.
        child<QCheckBox>(dialog, "o_protect_change")->setChecked(row.check);
        WhenModal(row.answer);
        // The apply succeeds even when the password dialog is cancelled or closed.
        EXPECT_TRUE(dialog.ApplySettings());
        EXPECT_EQ(config().item(key), row.protection);
        // Switching off leaves the stored password as it was.
        EXPECT_EQ(config().item(passwordKey), row.password);
        // The switch shows what is stored: a cancelled dialog puts it back.
        EXPECT_EQ(child<QCheckBox>(dialog, "o_protect_change")->isChecked(), row.protection == "YES");
    }
    // No row raises a message box; every answer goes through the password dialogs.
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(AdvancedDialog, CsvAndCloudValuesReachTheModule) {
    config().setItem("CSV\\CSV_EXP_PLANT_ID", "twin-17");
    // Stored scrambled; loading shows it plain in the password field.
    config().setItem("CSV\\CSV_EXP_PWD", ScramblePassword("old secret"));
    AdvancedConfigDialog dialog(services());
    dialog.loadControls();
    EXPECT_EQ(child<QLineEdit>(dialog, "txtULOPwd")->text(), "old secret");
    child<QCheckBox>(dialog, "chkOutputCSV")->setChecked(true);
    child<QCheckBox>(dialog, "chkAutoUpload")->setChecked(true);
    // Index 0 of the file-exists choice stores CSV_OUT_OVERWRITE as "YES".
    child<QComboBox>(dialog, "optOutputFileExist")->setCurrentIndex(0);
    setText(dialog, "txtOutputCSVPath", "/data/out/");
    setText(dialog, "txtULOPwd", "n3w Secret");
    child<QComboBox>(dialog, "cboULOPlant")->setCurrentText("North Plant");
    // Fills the URL field with kDefaultCloudUrl, which the save then stores.
    child<QPushButton>(dialog, "btnDefaultURL")->click();
    ASSERT_TRUE(dialog.ApplySettings());

    EXPECT_EQ(config().item("CSV\\CSV_OUTPUT"), "YES");
    EXPECT_EQ(config().item("CSV\\CSV_OUT_OVERWRITE"), "YES");
    EXPECT_EQ(config().item("CSV\\CSV_EXP_URL"), kDefaultCloudUrl);
    // The store does not hold the typed password but its scrambled form, which unscrambles back to
    // it.
    EXPECT_NE(config().item("CSV\\CSV_EXP_PWD"), "n3w Secret");
    EXPECT_EQ(UnscramblePassword(config().item("CSV\\CSV_EXP_PWD")), "n3w Secret");
    EXPECT_EQ(config().item("CSV\\CSV_EXP_PLANT"), "North Plant");
    EXPECT_EQ(config().item("CSV\\CSV_EXP_PLANT_ID"), "twin-17") << "without a Load the stored id stays";
    // The module's settings change along with the store, including the plain password and the kept
    // id.
    EXPECT_TRUE(csv().CsvOutputEnabled);
    EXPECT_TRUE(csv().CsvExportEnabled);
    EXPECT_TRUE(csv().CsvOutOverwrite);
    EXPECT_EQ(csv().CsvOutPath, "/data/out/");
    EXPECT_EQ(csv().CsvExpPassword, "n3w Secret");
    EXPECT_EQ(csv().CsvExpPlant, "North Plant");
    EXPECT_EQ(csv().CsvExpPlantId, "twin-17");
}

// The folder chooser of the output adds the trailing "/"; the file chooser of
// the input splits the file into folder and name and keeps a name typed
// before; a cancelled chooser changes nothing.
TEST_F(AdvancedDialog, ChoosersFillTheCsvPaths) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.path() + "/lab results.csv";
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.close();
    // Answers a file chooser: points it at the folder, types the file name when a file is chosen,
    // then accepts.
    const auto choose = [](const QString& path) {
        return [path](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(chooser, nullptr) << modal->objectName().toStdString();
            const QFileInfo chosen(path);
            chooser->setDirectory(chosen.isDir() ? path : chosen.path());
            // Typed, as the directory's listing may not have arrived yet.
            if (!chosen.isDir())
                chooser->findChild<QLineEdit*>("fileNameEdit")->setText(chosen.fileName());
            // Calling the accept slot by name finishes the chooser as its OK button would.
            QMetaObject::invokeMethod(chooser, "accept");
        };
    };
    // Closing the chooser's frame counts as a cancel.
    const auto cancel = [](QWidget* modal) { modal->close(); };
    AdvancedConfigDialog dialog(services());
    dialog.loadControls();
    const auto text = [&dialog](const char* name) { return child<QLineEdit>(dialog, name)->text(); };

    WhenModal(choose(folder.path()));
    child<QPushButton>(dialog, "btnOutCSVBrowse")->click();
    // The chosen folder gets a trailing "/".
    EXPECT_EQ(text("txtOutputCSVPath"), folder.path() + "/");
    WhenModal(cancel);
    child<QPushButton>(dialog, "btnOutCSVBrowse")->click();
    EXPECT_EQ(text("txtOutputCSVPath"), folder.path() + "/");

    // Cleared, so the chosen file's name fills it.
    setText(dialog, "txtInputCSVFilename", "");
    WhenModal(choose(file));
    child<QPushButton>(dialog, "btnInCSVBrowse")->click();
    EXPECT_EQ(text("txtInputCSVPath"), folder.path() + "/");
    EXPECT_EQ(text("txtInputCSVFilename"), "lab results.csv");
    // With a name already typed, choosing a file changes only the folder; the typed name stays.
    setText(dialog, "txtInputCSVPath", "/elsewhere/");
    setText(dialog, "txtInputCSVFilename", "typed.csv");
    WhenModal(choose(file));
    child<QPushButton>(dialog, "btnInCSVBrowse")->click();
    EXPECT_EQ(text("txtInputCSVPath"), folder.path() + "/");
    EXPECT_EQ(text("txtInputCSVFilename"), "typed.csv");
    WhenModal(cancel);
    child<QPushButton>(dialog, "btnInCSVBrowse")->click();
    // A cancelled chooser leaves the folder chosen before.
    EXPECT_EQ(text("txtInputCSVPath"), folder.path() + "/");
}

TEST_F(AdvancedDialog, MainWindowEntryOpensItAndAppliesTheInputMode) {
    RecordingPresenter presenter(services());
    MainWindow window(services());
    window.prepareWindow();
    // Runs when the advanced dialog opens modally: it checks the dialog's object name, turns on
    // CSV output and input, applies with "check", then closes the dialog.
    WhenModal([](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), "CommonConfigAdvanced");
        child<QCheckBox>(*modal, "chkOutputCSV")->setChecked(true);
        child<QCheckBox>(*modal, "chkInputCSV")->setChecked(true);
        TriggerToolbar(modal, "check");
        TriggerToolbar(modal, "close");
    });
    window.findChild<QAction*>("mnuAdvanced")->trigger();
    // After the dialog closes, the module has CSV input on and the window's tbselectvar action is
    // disabled.
    EXPECT_TRUE(csv().CsvInputEnabled);
    EXPECT_FALSE(window.findChild<QAction*>("tbselectvar")->isEnabled());
}
