// The automated import's settings dialog offscreen: how each stored value is
// shown, how each edited value is clamped and stored, the per-field
// validation message, and that an apply which cannot store a value, or a
// close without applying, changes no key.
#include "UiTestSupport.h"
#include "core/ConfigStore.h"
#include "support/plantdb/TestProcess.h"
#include "ui/AutomatedImportDialog.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Every key the dialog edits lies under this prefix. set(), stored() and snapshot() add it, so the
// tables below name keys relative to it, e.g. "SCHEDULE\\DAILY_HOUR".
const QString kPrefix = "OPTIONS\\AUTOMATED_IMPORT\\";

// Each test gets its own process rooted in a fresh temporary directory, so stored keys, the
// configuration file and the recorded message boxes never leak between tests. Keys set within one
// test do carry over between the rows of its table.
class ServiceSettingsDialog : public ::testing::Test {
protected:
    // The order is needed: services() goes through m_process, so the process must exist first. The
    // presenter is built over those services, and the tests read from it the boxes each dialog
    // raises.
    void SetUp() override {
        // Without a usable temporary directory there is no home for the process, so the test stops
        // here instead of building one on an invalid path.
        ASSERT_TRUE(m_home.isValid());
        m_process = std::make_unique<TestProcess>(m_home.path());
        m_presenter = std::make_unique<RecordingPresenter>(services());
        services().setWindowsAllowed(true);
    }

    Services& services() { return m_process->services(); }
    ConfigStore& config() { return m_process->config(); }
    void set(const QString& key, const QString& value) { config().setItem(kPrefix + key, value); }
    QString stored(const QString& key) { return config().item(kPrefix + key); }
    //! Every key the dialog edits, with its value.
    std::map<QString, QString> snapshot() {
        std::map<QString, QString> values;
        for (const QString& key : config().keys())
            if (key.startsWith(kPrefix))
                values[key] = config().item(key);
        return values;
    }
    // The tests use the result without a null check, so every object name passed here must exist
    // in the dialog; a renamed widget fails as a crash, not as an assertion.
    static QLineEdit* box(QWidget& dialog, const char* name) { return dialog.findChild<QLineEdit*>(name); }
    static QRadioButton* option(QWidget& dialog, const char* name) {
        return dialog.findChild<QRadioButton*>(name);
    }

    // Members are destroyed in reverse order: the presenter first, then the process whose services
    // it was built on, and the temporary home directory last, after nothing uses it.
    QTemporaryDir m_home;
    std::unique_ptr<TestProcess> m_process;
    std::unique_ptr<RecordingPresenter> m_presenter;
};

} // namespace

// Each row edits one box in a fresh dialog, applies with the "check" toolbar action, and reads the
// stored key. The ranges are 0..23 for the hour, 0..59 for minutes and -86400..86400 for the
// shift. Halves go to the even neighbour, so 7.5 stores 8 but 6.5 stores 6. The minutely interval
// is capped at 1440, but a negative value stores 10 while 0 is kept as 0.
TEST_F(ServiceSettingsDialog, AppliedNumbersAreClampedToTheirRanges) {
    const struct {
        const char* box;
        const char* text;
        const char* key;
        const char* stored;
    } rows[] = {
        {"dayTimeHour", "25", "SCHEDULE\\DAILY_HOUR", "23"},
        {"dayTimeHour", "-3", "SCHEDULE\\DAILY_HOUR", "0"},
        {"dayTimeHour", "7.5", "SCHEDULE\\DAILY_HOUR", "8"},
        {"dayTimeHour", "6.5", "SCHEDULE\\DAILY_HOUR", "6"},
        {"dayTimeMinutes", "60", "SCHEDULE\\DAILY_MINUTE", "59"},
        {"dayTimeMinutes", "-1", "SCHEDULE\\DAILY_MINUTE", "0"},
        {"HourTimeMinutes", "59", "SCHEDULE\\HOURLY_MINUTE", "59"},
        {"HourTimeMinutes", "300", "SCHEDULE\\HOURLY_MINUTE", "59"},
        {"MinutelyMinutes", "-5", "SCHEDULE\\MINUTELY_MINUTE", "10"},
        {"MinutelyMinutes", "2000", "SCHEDULE\\MINUTELY_MINUTE", "1440"},
        {"MinutelyMinutes", "0", "SCHEDULE\\MINUTELY_MINUTE", "0"},
        {"txtTimeShift", "-100000", "STARTDATE_SHIFT_MINUTE", "-86400"},
        {"txtTimeShift", "100000", "STARTDATE_SHIFT_MINUTE", "86400"},
        {"txtTimeShift", "-90", "STARTDATE_SHIFT_MINUTE", "-90"},
        {"txtTimeShift", "40000", "STARTDATE_SHIFT_MINUTE", "40000"}, // 32 bits: no overflow
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.box) + " " + row.text);
        // The dialog is rebuilt for each row, so each edit starts from freshly loaded controls and
        // only one box differs from what is stored.
        AutomatedImportDialog dialog(services());
        dialog.loadControls();
        box(dialog, row.box)->setText(row.text);
        TriggerToolbar(&dialog, "check");
        EXPECT_EQ(stored(row.key), row.stored);
        // Clamping is silent: no row may raise a message box.
        EXPECT_EQ(m_presenter->prompts(), QStringList());
        m_presenter->boxes.clear();
    }
}

// Loading applies rules of its own. A text that is not a number falls back per field (0 for the
// daily hour, 1 for the minutes, 10 for the minutely interval). The daily hour is not clamped when
// loaded, so 25 is shown. The minutely interval is clamped or reset (-5 shows 10, 2000 shows
// 1440). The shift is shown exactly as stored, even "abc".
TEST_F(ServiceSettingsDialog, StoredValuesAreShownAsWholeNumbersOrTheirFallbacks) {
    const struct {
        const char* key;
        const char* value;
        const char* box;
        const char* shown;
    } rows[] = {
        {"SCHEDULE\\DAILY_HOUR", "x", "dayTimeHour", "0"},
        {"SCHEDULE\\DAILY_HOUR", "25", "dayTimeHour", "25"}, // no clamp when loaded
        {"SCHEDULE\\DAILY_HOUR", "7.5", "dayTimeHour", "8"},
        {"SCHEDULE\\DAILY_MINUTE", "x", "dayTimeMinutes", "1"},
        {"SCHEDULE\\HOURLY_MINUTE", "", "HourTimeMinutes", "1"},
        {"SCHEDULE\\HOURLY_MINUTE", "42", "HourTimeMinutes", "42"},
        {"SCHEDULE\\MINUTELY_MINUTE", "-5", "MinutelyMinutes", "10"},
        {"SCHEDULE\\MINUTELY_MINUTE", "2000", "MinutelyMinutes", "1440"},
        {"SCHEDULE\\MINUTELY_MINUTE", "abc", "MinutelyMinutes", "10"},
        {"STARTDATE_SHIFT_MINUTE", "abc", "txtTimeShift", "abc"}, // shown as stored
        {"STARTDATE_SHIFT_MINUTE", "-100000", "txtTimeShift", "-100000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + "=" + row.value);
        set(row.key, row.value);
        // The key is set before the dialog is built, because loadControls reads the store only
        // once, when it is called.
        AutomatedImportDialog dialog(services());
        dialog.loadControls();
        EXPECT_EQ(box(dialog, row.box)->text(), row.shown);
        EXPECT_EQ(m_presenter->prompts(), QStringList());
    }
}

// When several schedule switches are "YES", daily wins over hourly and hourly over minutely. When
// none is exactly "YES" (lowercase "yes" does not count), minutely is selected. An apply then
// writes "YES" for the selected schedule and "NO" for the other two.
TEST_F(ServiceSettingsDialog, OneScheduleIsSelectedAndApplyingLeavesOnlyItOn) {
    const struct {
        const char* daily;
        const char* hourly;
        const char* minutely;
        const char* selected;
        QStringList applied; // DAILY, HOURLY, MINUTELY
    } rows[] = {
        {"YES", "YES", "NO", "optDaily", {"YES", "NO", "NO"}},
        {"YES", "YES", "YES", "optDaily", {"YES", "NO", "NO"}},
        {"NO", "YES", "YES", "optHourly", {"NO", "YES", "NO"}},
        {"NO", "NO", "NO", "optMinutely", {"NO", "NO", "YES"}},
        {"yes", "NO", "NO", "optMinutely", {"NO", "NO", "YES"}}, // exact words only
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.daily) + row.hourly + row.minutely);
        set("SCHEDULE\\DAILY", row.daily);
        set("SCHEDULE\\HOURLY", row.hourly);
        set("SCHEDULE\\MINUTELY", row.minutely);
        AutomatedImportDialog dialog(services());
        dialog.loadControls();
        EXPECT_TRUE(option(dialog, row.selected)->isChecked());
        // The radio buttons must be mutually exclusive after loading, so exactly one is counted as
        // checked.
        int checked = 0;
        for (const char* name : {"optDaily", "optHourly", "optMinutely"})
            checked += option(dialog, name)->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, 1);
        // ApplySettings is called directly here rather than through the toolbar; its true result
        // means every value could be stored.
        ASSERT_TRUE(dialog.ApplySettings());
        EXPECT_EQ(QStringList(
                      {stored("SCHEDULE\\DAILY"), stored("SCHEDULE\\HOURLY"), stored("SCHEDULE\\MINUTELY")}),
                  row.applied);
    }
}

// "NO" for SUBMIT_CALC_REQUEST selects optCalcNone, and "YES" for REAL_OPERATION_MODE selects
// modeReal. The last-run date is read and written month first as MM-dd-yyyy HH:mm:ss, so
// "03-04-2025" is 4 March and a picked 31 December 2024 23:59:58 is written back as "12-31-2024
// 23:59:58".
TEST_F(ServiceSettingsDialog, SwitchesAndTheLastRunDateRoundTrip) {
    set("SUBMIT_CALC_REQUEST", "NO");
    set("REAL_OPERATION_MODE", "YES");
    set("DEFAULT_LAST_RUN", "03-04-2025 17:05:09");
    AutomatedImportDialog dialog(services());
    dialog.loadControls();
    EXPECT_TRUE(option(dialog, "optCalcNone")->isChecked());
    EXPECT_TRUE(option(dialog, "modeReal")->isChecked());
    auto* start = dialog.findChild<QDateTimeEdit*>("dtStart");
    EXPECT_EQ(start->dateTime(), QDateTime(QDate(2025, 3, 4), QTime(17, 5, 9), Qt::UTC));

    option(dialog, "optCalcAll")->setChecked(true);
    option(dialog, "modeTest")->setChecked(true);
    start->setDateTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58), Qt::UTC));
    TriggerToolbar(&dialog, "check");
    EXPECT_EQ(stored("SUBMIT_CALC_REQUEST"), "YES");
    EXPECT_EQ(stored("REAL_OPERATION_MODE"), "NO");
    EXPECT_EQ(stored("DEFAULT_LAST_RUN"), "12-31-2024 23:59:58");
    EXPECT_EQ(m_presenter->prompts(), QStringList());
}

// The process's time zone for the life of the object.
class ProcessZone {
public:
    // The constructor records whether TZ was set, and its old value, so that the destructor can
    // restore it or remove it. tzset() makes the C library re-read TZ at once, so the new zone
    // takes effect within the test.
    explicit ProcessZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    // The previous zone is restored even when an assertion ends the test early, so later tests see
    // the process's original time zone.
    ~ProcessZone() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// In this zone, 02:30 on 10 March 2024 is not a real local time. The stored date is still shown as
// the same wall-clock text, with no shift to 03:30. An untouched picker writes back the stored
// text exactly: "3/10/2024 2:30:15 AM" is shown normalised but written back verbatim. A picked UTC
// 02:15 is written as "03-10-2024 02:15:00", not moved by the zone.
TEST_F(ServiceSettingsDialog, TheDefaultLastRunIsAWallClockTimeWrittenBackUnchangedWhenUntouched) {
    // New York's clocks went from 02:00 to 03:00 on 10 March 2024.
    ProcessZone zone("America/New_York");
    struct Row {
        const char* name;
        QString stored;
        QDateTime typed; // invalid: the picker is left alone
        QString shown;
        QString applied;
    };
    const Row rows[] = {
        {"a time in the daylight-saving gap",
         "03-10-2024 02:30:00",
         {},
         "03-10-2024 02:30:00",
         "03-10-2024 02:30:00"},
        {"another form of the same date",
         "3/10/2024 2:30:15 AM",
         {},
         "03-10-2024 02:30:15",
         "3/10/2024 2:30:15 AM"},
        {"a gap time typed", "01-02-2024 06:00:00", QDateTime(QDate(2024, 3, 10), QTime(2, 15), Qt::UTC),
         "01-02-2024 06:00:00", "03-10-2024 02:15:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        set("DEFAULT_LAST_RUN", row.stored);
        AutomatedImportDialog dialog(services());
        dialog.loadControls();
        auto* start = dialog.findChild<QDateTimeEdit*>("dtStart");
        EXPECT_EQ(start->text(), row.shown);
        // An invalid typed value means the picker is left alone, which is what makes the
        // write-back of the stored text observable.
        if (row.typed.isValid())
            start->setDateTime(row.typed);
        TriggerToolbar(&dialog, "check");
        EXPECT_EQ(stored("DEFAULT_LAST_RUN"), row.applied);
    }
    // Neither a gap time nor another spelling of the date may raise a message box.
    EXPECT_EQ(m_presenter->prompts(), QStringList());
}

// When one box holds text that is not a number, exactly one warning box names its full key, using
// button code 48. The box is reset to the stored "7" and the key keeps "7". The other edits made
// in the same apply are still written: modeTest stores REAL_OPERATION_MODE "NO" and optHourly
// stores SCHEDULE\HOURLY "YES".
TEST_F(ServiceSettingsDialog, ATextThatIsNoNumberIsReportedResetAndTheRestWritten) {
    const struct {
        const char* box;
        const char* key;
    } rows[] = {
        {"dayTimeHour", "SCHEDULE\\DAILY_HOUR"},        {"dayTimeMinutes", "SCHEDULE\\DAILY_MINUTE"},
        {"HourTimeMinutes", "SCHEDULE\\HOURLY_MINUTE"}, {"MinutelyMinutes", "SCHEDULE\\MINUTELY_MINUTE"},
        {"txtTimeShift", "STARTDATE_SHIFT_MINUTE"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        set(row.key, "7");
        set("REAL_OPERATION_MODE", "YES");
        set("SCHEDULE\\DAILY", "YES");
        AutomatedImportDialog dialog(services());
        dialog.loadControls();
        // Loading may raise boxes of its own; clearing them here makes the count below include
        // only what the apply raised.
        m_presenter->boxes.clear();
        box(dialog, row.box)->setText("abc");
        option(dialog, "modeTest")->setChecked(true);
        option(dialog, "optHourly")->setChecked(true);
        TriggerToolbar(&dialog, "check");

        ASSERT_EQ(m_presenter->boxes.size(), 1u);
        EXPECT_EQ(m_presenter->boxes[0].prompt,
                  "Invalid value provided for '" + kPrefix + row.key + "'. Will use previous value.");
        EXPECT_EQ(m_presenter->boxes[0].title, "Validation failed");
        EXPECT_EQ(m_presenter->boxes[0].buttons, 48);
        EXPECT_EQ(box(dialog, row.box)->text(), "7");
        EXPECT_EQ(stored(row.key), "7");
        EXPECT_EQ(stored("REAL_OPERATION_MODE"), "NO");
        EXPECT_EQ(stored("SCHEDULE\\HOURLY"), "YES");

        // The box holds the stored value again: a second apply says nothing.
        TriggerToolbar(&dialog, "check");
        // Because the box was reset to the stored value, the second apply finds nothing invalid
        // and the count stays at one.
        EXPECT_EQ(m_presenter->boxes.size(), 1u);
    }
}

// The text parses as a number, but the value cannot be stored, so the whole apply is refused.
// Edits to fields applied both before and after it are undone, nothing under the prefix changes,
// the change flag stays false, and a single "Unable to apply settings" box with button code 48 is
// raised.
TEST_F(ServiceSettingsDialog, AValueThatDoesNotFitItsStoreChangesNoKey) {
    const struct {
        const char* box;
        const char* text;
    } rows[] = {
        {"dayTimeHour", "40000"},
        {"HourTimeMinutes", "40000"},
        {"MinutelyMinutes", "-40000"},
        {"txtTimeShift", "3000000000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.box) + " " + row.text);
        AutomatedImportDialog dialog(services());
        dialog.loadControls();
        // The snapshot is taken after loadControls, and the change flag is reset, so that only
        // what the apply does is measured.
        const auto before = snapshot();
        config().setChangeWasMade(false);
        m_presenter->boxes.clear();
        // Edits to fields applied before and after the one that cannot be stored.
        box(dialog, "dayTimeHour")->setText("5");
        box(dialog, "dayTimeMinutes")->setText("6");
        box(dialog, "txtTimeShift")->setText("12");
        dialog.findChild<QDateTimeEdit*>("dtStart")->setDateTime(
            QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        option(dialog, "optMinutely")->setChecked(true);
        option(dialog, "modeTest")->setChecked(true);
        box(dialog, row.box)->setText(row.text);
        TriggerToolbar(&dialog, "check");

        EXPECT_EQ(m_presenter->prompts(), QStringList({"Unable to apply settings"}));
        EXPECT_EQ(m_presenter->boxes[0].buttons, 48);
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(config().ChangeWasMade());
    }
}

// Save applies first and then writes limsbridge.xml in the process home. Success is reported with
// one "Saved successfully" box with button code 64, and the applied hour is both stored and
// present in the file.
TEST_F(ServiceSettingsDialog, SaveAppliesAndWritesTheFile) {
    AutomatedImportDialog dialog(services());
    dialog.loadControls();
    box(dialog, "dayTimeHour")->setText("4");
    TriggerToolbar(&dialog, "save");
    EXPECT_EQ(m_presenter->prompts(), QStringList({"Saved successfully"}));
    EXPECT_EQ(m_presenter->boxes[0].buttons, 64);
    EXPECT_EQ(stored("SCHEDULE\\DAILY_HOUR"), "4");
    QFile file(m_home.path() + "/limsbridge.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("DAILY_HOUR"));
}

// Opened from the main window's menu, modal; closed by "Close" or by its
// frame after edits, it leaves every key as it was.
TEST_F(ServiceSettingsDialog, ClosingAfterEditsChangesNothing) {
    // Both ways of closing are checked: the toolbar's Close action, and close() on the window
    // itself, which stands for the frame's close button.
    for (const bool byFrame : {false, true}) {
        SCOPED_TRACE(byFrame ? "frame" : "Close");
        const auto before = snapshot();
        config().setChangeWasMade(false);
        MainWindow window(services());
        // The flag proves that the handler ran on the expected dialog, identified by the object
        // name "CommonConfigNTSvc", and not on some other modal window.
        bool seen = false;
        // The handler must be registered before the menu action is triggered, because the action
        // opens the dialog modally. The edits it makes cover a number, the shift, a schedule and a
        // mode.
        WhenModal([&](QWidget* modal) {
            seen = modal->objectName() == "CommonConfigNTSvc";
            auto& dialog = *modal;
            box(dialog, "dayTimeHour")->setText("5");
            box(dialog, "txtTimeShift")->setText("77");
            option(dialog, "optHourly")->setChecked(true);
            option(dialog, "modeTest")->setChecked(true);
            if (byFrame)
                modal->close();
            else
                TriggerToolbar(modal, "Close");
        });
        window.action("mnuServiceConfig")->trigger();
        EXPECT_TRUE(seen);
        // No modal window may be left open after the dialog closes.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(config().ChangeWasMade());
        EXPECT_EQ(m_presenter->prompts(), QStringList());
    }
}

// Toolbar actions are checked in order as caption/objectName/tooltip. The object names "check" and
// "save" are the ones the other tests trigger. No loadControls call is made here, so the boxes
// still hold their design-time texts.
TEST_F(ServiceSettingsDialog, ToolbarCaptionsKeysAndTooltips) {
    AutomatedImportDialog dialog(services());
    EXPECT_EQ(dialog.windowTitle(), "Automated Import Configuration");
    QStringList buttons;
    for (const QAction* action : dialog.findChild<QToolBar*>("myToolBar")->actions())
        buttons << action->text() + "/" + action->objectName() + "/" + action->toolTip();
    EXPECT_EQ(buttons, QStringList({
                           "Apply Settings/check/Applies settings (but does not save into configuration XML)",
                           "Save Settings/save/Applies Settings and Saves them into Configuration XML",
                           "Help/help/Displays Help Article",
                           "Close/Close/Closes this form",
                       }));
    // The design-time texts, replaced when the settings are loaded.
    QStringList texts;
    for (const char* name :
         {"dayTimeHour", "dayTimeMinutes", "HourTimeMinutes", "MinutelyMinutes", "txtTimeShift"})
        texts << box(dialog, name)->text();
    EXPECT_EQ(texts, QStringList({"23", "59", "59", "10", "-90"}));
}
