// The two date-range dialogs offscreen: the shortcuts at a fixed time, the
// entry they open on, Cancel and the window frame as cancel, and the UTC
// dialog's zone list (read from the plant database) and UTC values.
#include "UiTestSupport.h"
#include "core/ActivityLog.h"
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "import/ImportDateRange.h"
#include "import/RunContext.h"
#include "plantdb/RunDates.h"
#include "platform/SystemTimeZone.h"
#include "support/plantdb/PlantDbEnvironment.h"
#include "support/plantdb/TestProcess.h"
#include "ui/DateRangeDialog.h"
#include "ui/DateRangeDialogs.h"
#include "ui/UtcDateRangeDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Builds a local-time value. Omitted fields are zero, so at(2024, 5, 1) is midnight on 1 May.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Comparing as text compares only the wall-clock fields to the second. A UTC value and a local
// value with the same fields therefore match.
QString text(const QDateTime& t) {
    return t.toString("yyyy-MM-dd HH:mm:ss");
}

// setCurrentIndex does not emit activated, which Qt emits only for user interaction, so the signal
// is sent by hand. ASSERT_GE returns only from this helper when the entry is missing.
void choose(QComboBox* combo, const QString& entry) {
    const int index = combo->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Keeps activity lines in memory so tests can compare them. clear lets one sink serve several
// table rows.
struct Lines : ActivitySink {
    QStringList lines;
    int lineCount() const override { return int(lines.size()); }
    void appendLine(const QString& text) override { lines << text; }
    void clear() override { lines.clear(); }
};

// Clock and SystemTimeZone are set through static calls. TearDown resets both so a fixed time or
// zone does not leak into later tests.
class DateDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        m_process = std::make_unique<TestProcess>(m_home.path());
        services().setWindowsAllowed(true);
        services().setActivitySink(&m_lines);
    }
    void TearDown() override {
        Clock::setSource({});
        SystemTimeZone::setZone(QTimeZone());
    }
    Services& services() { return m_process->services(); }

    QTemporaryDir m_home;
    Lines m_lines;
    std::unique_ptr<TestProcess> m_process;
};

} // namespace

TEST_F(DateDialogs, ShortcutsFillBothPickersFromTheClock) {
    struct Row {
        QDateTime now;
        const char* shortcut;
        QDateTime start;
        QDateTime end;
    };
    // Traced at 2024-05-15 14:37:21. LAST HOUR gives whole hours, 13:00 to 14:00. TODAY runs from
    // midnight to the current minute, 14:37. QUATER TO DATE runs from 1 April to today's midnight.
    // "30 DAYS 7 DAYS AGO" ends on 15 May minus 7 days, which is 8 May, and starts 30 days
    // earlier, on 8 April. In February, LAST QUATER crosses the year boundary, giving 1 Oct 2023
    // to 1 Jan 2024.
    const Row rows[] = {
        {at(2024, 5, 15, 14, 37, 21), "LAST MONTH", at(2024, 4, 1), at(2024, 5, 1)},
        {at(2024, 5, 15, 14, 37, 21), "QUATER TO DATE", at(2024, 4, 1), at(2024, 5, 15)},
        {at(2024, 5, 15, 14, 37, 21), "LAST QUATER", at(2024, 1, 1), at(2024, 4, 1)},
        {at(2024, 5, 15, 14, 37, 21), "LAST HOUR", at(2024, 5, 15, 13), at(2024, 5, 15, 14)},
        {at(2024, 5, 15, 14, 37, 21), "TODAY", at(2024, 5, 15), at(2024, 5, 15, 14, 37)},
        {at(2024, 5, 15, 14, 37, 21), "30 DAYS 7 DAYS AGO", at(2024, 4, 8), at(2024, 5, 8)},
        {at(2024, 2, 10, 9, 0), "LAST QUATER", at(2023, 10, 1), at(2024, 1, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shortcut);
        // The clock is fixed before the dialog is built, so loadControls reads this row's time.
        Clock::setFixed(row.now);
        DateRangeDialog dialog(services());
        dialog.loadControls();
        choose(dialog.findChild<QComboBox*>("cboRelDateSetting"), row.shortcut);
        EXPECT_EQ(text(dialog.startValue()), text(row.start));
        EXPECT_EQ(text(dialog.endValue()), text(row.end));
    }
}

TEST_F(DateDialogs, OpensOnYesterdayAndTodayWithTheListInOrder) {
    Clock::setFixed(at(2024, 5, 15, 14, 37, 21));
    DateRangeDialog dialog(services());
    dialog.loadControls();
    const auto* combo = dialog.findChild<QComboBox*>("cboRelDateSetting");
    // 36 entries, with the default at index 3. The end is cut to the minute (14:37:00).
    // WasCancelled is true until a button confirms the dialog.
    ASSERT_EQ(combo->count(), 36);
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(combo->currentText(), "YESTERDAY AND TODAY");
    EXPECT_EQ(combo->itemText(0), "LAST HOUR");
    EXPECT_EQ(combo->itemText(35), "ALL");
    EXPECT_EQ(text(dialog.startValue()), "2024-05-14 00:00:00");
    EXPECT_EQ(text(dialog.endValue()), "2024-05-15 14:37:00");
    EXPECT_EQ(dialog.windowTitle(), "Select Date Range to Import");
    EXPECT_TRUE(dialog.WasCancelled());
}

// The interactive date range through the real dialog, as the workflows ask it.
TEST_F(DateDialogs, ImportOrCancelOrTheFrameDecideTheRange) {
    m_process->config().setItem("ZURIVARU\\G2_INDIRECT_TYPE", "FALSE");
    struct Row {
        const char* name;
        std::function<void(QWidget*)> act;
        bool chosen;
        QString line;
    };
    // Each action runs once the dialog is modal. Import changes only the start, to 06:30, and
    // keeps the opening end of 14:37. The closing line prints both in month/day/year form.
    const Row rows[] = {
        {"Import",
         [](QWidget* dialog) {
             dialog->findChild<QDateTimeEdit*>("dtStart")->setDateTime(
                 QDateTime(QDate(2024, 5, 2), QTime(6, 30), Qt::UTC));
             TriggerToolbar(dialog, "wizard");
         },
         true, "Date Range selected : from 05/02/2024 06:30:00 to 05/15/2024 14:37:00"},
        {"Cancel", [](QWidget* dialog) { TriggerToolbar(dialog, "cancel"); }, false,
         "Import cancelled by user."},
        {"window frame", [](QWidget* dialog) { dialog->close(); }, false, "Import cancelled by user."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_lines.clear();
        Clock::setFixed(at(2024, 5, 15, 14, 37, 21));
        // A fresh owner and dialogs object for each row, so no state from a previous row's dialog
        // carries over.
        QWidget owner;
        DateRangeDialogs dialogs(services(), &owner);
        RunQuestions questions;
        questions.dateRange = &dialogs;
        RunContext run(services(), {}, questions);
        // The action must be queued before ChooseImportDateRange opens the dialog, because that
        // call blocks until the dialog closes.
        WhenModal(row.act);
        RunDates lastRun(services(), run.settings());
        EXPECT_EQ(ChooseImportDateRange(run, lastRun, ImportDateRangeCollector{}), row.chosen);
        // value returns an empty string for a missing index, so a missing line fails the
        // comparison instead of crashing.
        EXPECT_EQ(m_lines.lines.value(0), "Waiting for user to select import date range ...");
        EXPECT_EQ(m_lines.lines.value(1), row.line);
        if (row.chosen) {
            // Only a confirmed range reaches lastRun. The start comes from the picker and the end
            // stays at the opening time.
            EXPECT_EQ(text(lastRun.StartDate("NORTH")), "2024-05-02 06:30:00");
            EXPECT_EQ(text(lastRun.enddate("NORTH")), "2024-05-15 14:37:00");
        }
    }
}

// Parameterised by the dialect number that PlantDbEnvironment takes. The instantiation below names
// the values.
class UtcDateDialog : public DateDialogs, public ::testing::WithParamInterface<int> {};

TEST_P(UtcDateDialog, ZoneListFromThePlantDatabaseAndUtcValues) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    ASSERT_TRUE(env.plant().addTimeZone(5, "Central Europe Standard Time"));
    // With New York as this computer's zone, the Interface entry and its conversion do not depend
    // on the machine running the test. In May that zone is on daylight time, four hours behind
    // UTC.
    SystemTimeZone::setZone(QTimeZone("America/New_York"));
    RecordingPresenter presenter(env.services());
    Clock::setFixed(at(2024, 5, 15, 14, 37, 21));

    UtcDateRangeDialog dialog(env.services());
    ServerClock runClock;
    // Zone 5 is the one added above, so its name appears in the Collector entry. runClock receives
    // the measured offset.
    dialog.Init(5, 60, 0, &runClock);
    dialog.loadControls();
    // The dialog measured the run's clock against the server, whose clock is
    // not held at 2024 as ours is.
    EXPECT_GT(runClock.offsetSeconds(), 0);
    const auto* zones = dialog.findChild<QComboBox*>("cboTimeZone");
    ASSERT_EQ(zones->count(), 3);
    EXPECT_EQ(zones->itemText(0), "UTC [Greenwich Mean Time]");
    EXPECT_EQ(zones->itemText(1), "Collector [Central Europe Standard Time]");
    EXPECT_EQ(zones->itemText(2), "Interface [Eastern Standard Time]");
    // The Collector entry is selected by default. No message box appears because the zone name was
    // read.
    EXPECT_EQ(zones->currentIndex(), 1);
    EXPECT_TRUE(presenter.boxes.empty());

    // In the collector's zone (+60 minutes) 10:00 is 09:00 UTC, and 09:00 is returned.
    dialog.findChild<QDateTimeEdit*>("dtStart")->setDateTime(
        QDateTime(QDate(2024, 5, 14), QTime(10, 0), Qt::UTC));
    // The UTC label follows the picker at once, before any button is pressed.
    EXPECT_EQ(dialog.findChild<QLabel*>("UTC_Start")->text(), "05/14/2024 09:00:00");
    TriggerToolbar(&dialog, "wizard");
    EXPECT_FALSE(dialog.WasCancelled());
    EXPECT_EQ(text(dialog.InteractiveStart()), "2024-05-14 09:00:00");

    // The same picker value read as UTC, and as this computer's time (EDT, -4 hours).
    struct Row {
        int zone;
        const char* label;
    };
    // Zone 0 reads the picker as UTC, so 10:00 stays 10:00. Zone 2 reads it as EDT, so 10:00 plus
    // 4 hours is 14:00.
    for (const Row& row : {Row{0, "05/14/2024 10:00:00"}, Row{2, "05/14/2024 14:00:00"}}) {
        dialog.selectZone(row.zone);
        EXPECT_EQ(dialog.findChild<QLabel*>("UTC_Start")->text(), row.label) << row.zone;
    }
}

// With no server reachable, the zone lookup fails. Exactly one box reports it, and the Collector
// entry keeps empty brackets.
TEST_P(UtcDateDialog, AZoneNameThatCannotBeReadLeavesTheEntryEmptyAfterTheMessage) {
    LB_REQUIRE_PG();
    PlantDbEnvironment env(GetParam());
    env.pointAtNoServer();
    RecordingPresenter presenter(env.services());
    UtcDateRangeDialog dialog(env.services());
    // Called without a clock pointer, unlike the test above.
    dialog.Init(5, 60, 0);
    dialog.loadControls();
    EXPECT_EQ(dialog.findChild<QComboBox*>("cboTimeZone")->itemText(1), "Collector []");
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].title, "Failed to connect to Vell OXMO");
    EXPECT_TRUE(presenter.boxes[0].prompt.startsWith("Error :\r\n"));
}

INSTANTIATE_TEST_SUITE_P(BothDialects, UtcDateDialog, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });
