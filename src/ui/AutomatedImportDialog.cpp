/*
 * Builds and runs the automated import settings dialog: a schedule choice with its hour and minute
 * boxes, two YES/NO option pairs, a last-run date picker and a start-date shift box, all stored
 * under one key prefix. Static tables describe each number box, option pair and schedule option.
 * LoadSettings reads stored texts into the controls through loaded(). ApplySettings works every
 * control out through applied() into a list of writes before changing any key. A box whose text is
 * no number is reported and reset from the store, while an overflow or a key missing from the
 * store ends the apply with nothing written.
 */
#include "ui/AutomatedImportDialog.h"

#include "core/ConfigStore.h"
#include "core/DateText.h"
#include "core/Services.h"
#include "core/SettingValues.h"
#include "core/TextConversions.h"
#include "ui/ConfigDialogToolBar.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <optional>
#include <vector>

namespace limsbridge {

namespace {

// Every key this dialog reads or writes is this prefix followed by a table key.
const QString kPrefix = QStringLiteral("OPTIONS\\AUTOMATED_IMPORT\\");
// Used both as the picker's display format and to write a changed last-run date, so a date this
// dialog writes has a month-day-year date and a 24-hour time.
const QString kLastRunFormat = QStringLiteral("MM-dd-yyyy HH:mm:ss");
const char* const kLastRunKey = "DEFAULT_LAST_RUN";

// The width a box's number must fit on apply: Int16 goes through CInt on the text, Int32 through
// the 32-bit range of wholeNumber.
enum class Store { Int16, Int32 };

// One text box holding a number. Loading shows the stored text itself
// (shownAsStored) or the whole number it holds, `loadFallback` for a text
// that is no number, clamped only when `clampOnLoad`. Applying converts to
// the store's width (an overflow fails the whole apply) and clamps to
// `clamp.low`..`clamp.high`, a value below low becoming `clamp.belowLow`.
struct NumberBox {
    // The QLineEdit's object name, which box() uses to find it with findChild.
    const char* name;
    const char* key; // below kPrefix
    // The text the box holds until the first load.
    const char* designText;
    // True puts the stored text in the box unchanged, with no check that it is a number.
    bool shownAsStored;
    double loadFallback;
    // Also clamps a stored number at load; otherwise the number is shown as it stands and clamped
    // only on apply.
    bool clampOnLoad;
    Store store;
    NumberRule clamp;
};

// In the order the values are applied.
const NumberBox kNumberBoxes[] = {
    {"dayTimeHour", "SCHEDULE\\DAILY_HOUR", "23", false, 0, false, Store::Int16, {0, 0, 23, 0}},
    {"dayTimeMinutes", "SCHEDULE\\DAILY_MINUTE", "59", false, 1, false, Store::Int16, {0, 0, 59, 0}},
    {"HourTimeMinutes", "SCHEDULE\\HOURLY_MINUTE", "59", false, 1, false, Store::Int16, {0, 0, 59, 0}},
    {"MinutelyMinutes", "SCHEDULE\\MINUTELY_MINUTE", "10", false, 10, true, Store::Int16, {0, 0, 1440, 10}},
    {"txtTimeShift",
     "STARTDATE_SHIFT_MINUTE",
     "-90",
     true,
     0,
     false,
     Store::Int32,
     {0, -86400, 86400, -86400}},
};

// A pair of options over one "YES"/"NO" switch.
struct Switch {
    // A stored exactly "YES" checks yesOption; any other text, including "yes" or empty, checks
    // noOption.
    const char* key;
    const char* yesOption;
    const char* noOption;
};

const Switch kSwitches[] = {
    {"SUBMIT_CALC_REQUEST", "optCalcAll", "optCalcNone"},
    {"REAL_OPERATION_MODE", "modeReal", "modeTest"},
};

// The schedule: one option per switch, exactly one selected. Loading selects
// the first of the first two whose switch is "YES", else the last.
struct ScheduleOption {
    const char* key;
    const char* option;
};

// On apply, each of the three keys is written, YES for the checked option and NO for the others;
// loading reads only the first two keys.
const ScheduleOption kSchedule[] = {
    {"SCHEDULE\\DAILY", "optDaily"},
    {"SCHEDULE\\HOURLY", "optHourly"},
    {"SCHEDULE\\MINUTELY", "optMinutely"},
};

QString item(const ConfigStore& config, const char* key) {
    return config.item(kPrefix + key);
}

void message(const Services& services, const QString& prompt, int buttons, const QString& title = QString()) {
    services.ask(prompt, buttons, title);
}

// A number rounded to a whole one (halves to even) that fits 32 bits.
std::optional<qint32> wholeNumber(double value) {
    // With the default rounding mode, nearbyint sends halves to even: 2.5 gives 2, 3.5 gives 4 and
    // -90.5 gives -90.
    const double rounded = std::nearbyint(value);
    // The bounds are compared as doubles before the cast, so a value such as 3e9 gives nullopt
    // instead of an out-of-range conversion.
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return std::nullopt;
    return qint32(rounded);
}

// Above high becomes high, but below low becomes belowLow, which need not equal low. With low 0,
// high 1440 and belowLow 10, -5 gives 10 and 2000 gives 1440.
qint32 clamped(const NumberBox& box, qint32 value) {
    if (value < box.clamp.low)
        return qint32(box.clamp.belowLow);
    if (value > box.clamp.high)
        return qint32(box.clamp.high);
    return value;
}

// What applying one box gives: the text to store, no number at all, or a
// number its store cannot hold.
struct Applied {
    enum { Value, NotNumeric, Overflow } outcome = Value;
    QString text;
};

// Example for an Int32 box clamped to -86400..86400: "-90.5" rounds to -90 and stores "-90",
// "100000" stores "86400", "3e9" is Overflow and "abc" is NotNumeric.
Applied applied(const NumberBox& box, const QString& text) {
    if (!TextConversions::IsNumeric(text))
        return {Applied::NotNumeric, {}};
    std::optional<qint32> number;
    if (box.store == Store::Int16) {
        // For Int16 the text goes straight to CInt. No value from it counts as Overflow, not
        // NotNumeric, because IsNumeric has already accepted the text.
        if (const auto small = TextConversions::CInt(text))
            number = *small;
    } else {
        number = wholeNumber(*TextConversions::ToDouble(text));
    }
    if (!number)
        return {Applied::Overflow, {}};
    return {Applied::Value, QString::number(clamped(box, *number))};
}

// The text a box shows for the stored text; nullopt when it cannot be shown.
std::optional<QString> loaded(const NumberBox& box, const QString& stored) {
    // txtTimeShift is the only such row. Its stored text reaches the box unchecked, and a text
    // that is no number is caught only on apply.
    if (box.shownAsStored)
        return stored;
    // A stored text that is no number shows the row's loadFallback (0, 1 or 10 in the table)
    // without any message.
    if (!TextConversions::IsNumeric(stored))
        return QString::number(box.loadFallback);
    // A stored "30.5" shows "30"; a number beyond 32 bits gives nullopt, which makes LoadSettings
    // return false.
    auto number = wholeNumber(*TextConversions::ToDouble(stored));
    if (!number)
        return std::nullopt;
    // MinutelyMinutes is the only row with clampOnLoad, so an out-of-range stored number in any
    // other box is shown as it is until the next apply clamps it.
    return QString::number(box.clampOnLoad ? clamped(box, *number) : *number);
}

} // namespace

// Passes ApplySettings to the toolbar as its apply callback, together with a help identifier and
// the four buttons' captions and tips.
AutomatedImportDialog::AutomatedImportDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonConfigNTSvc");
    setWindowTitle("Automated Import Configuration");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeConfigDialogToolBar(
        m_services, this, [this] { return ApplySettings(); }, "12044",
        {{"check", "Apply Settings", "Applies settings (but does not save into configuration XML)"},
         {"save", "Save Settings", "Applies Settings and Saves them into Configuration XML"},
         {"help", "Help", "Displays Help Article"},
         {"Close", "Close", "Closes this form"}}));

    // Creates a box named after a table row and gives it that row's designText; a name with no row
    // gets an empty box.
    auto numberBox = [this](QWidget* frame, const char* name) {
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(name);
        edit->setMaximumWidth(70);
        for (const NumberBox& row : kNumberBoxes)
            if (qstrcmp(row.name, name) == 0)
                edit->setText(row.designText);
        return edit;
    };
    auto radio = [](QWidget* frame, const char* name, const QString& caption) {
        auto* button = new QRadioButton(caption, frame);
        button->setObjectName(name);
        return button;
    };

    // Radio buttons are auto-exclusive among siblings of one parent, so the schedule, calculation
    // and mode options each form their own group through their group boxes.
    auto* schedule = new QGroupBox("Automated Import Scheduled to Run", this);
    auto* grid = new QGridLayout(schedule);
    grid->addWidget(radio(schedule, "optDaily", "Daily at"), 0, 0);
    grid->addWidget(numberBox(schedule, "dayTimeHour"), 0, 1);
    grid->addWidget(new QLabel("hours [0 - 23]", schedule), 0, 2);
    grid->addWidget(numberBox(schedule, "dayTimeMinutes"), 0, 3);
    grid->addWidget(new QLabel("minutes [0 - 59]", schedule), 0, 4);
    grid->addWidget(radio(schedule, "optHourly", "Hourly at"), 1, 0);
    grid->addWidget(numberBox(schedule, "HourTimeMinutes"), 1, 1);
    grid->addWidget(new QLabel("minutes [0 - 59]", schedule), 1, 2);
    grid->addWidget(radio(schedule, "optMinutely", "Minutely"), 2, 0);
    auto* every = new QLabel("Every", schedule);
    every->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(every, 2, 1);
    grid->addWidget(numberBox(schedule, "MinutelyMinutes"), 2, 2);
    grid->addWidget(new QLabel("minutes", schedule), 2, 3);
    grid->setColumnStretch(5, 1);
    layout->addWidget(schedule);

    auto* calc = new QGroupBox("Calculations After Automated Import", this);
    auto* calcLayout = new QVBoxLayout(calc);
    calcLayout->addWidget(radio(calc, "optCalcNone", "Do not submit request"));
    calcLayout->addWidget(radio(
        calc, "optCalcAll", "Submit Request to re-calculate ALL calculated variables within each facility"));
    layout->addWidget(calc);

    auto* mode = new QGroupBox("Import Operation Mode", this);
    auto* modeLayout = new QVBoxLayout(mode);
    modeLayout->addWidget(radio(mode, "modeReal", "Real"));
    modeLayout->addWidget(radio(mode, "modeTest", "Test (Vell OXMO is NEVER modified)"));
    layout->addWidget(mode);

    auto* lastRun = new QGroupBox("Default Last Run Date", this);
    auto* lastRunLayout = new QVBoxLayout(lastRun);
    m_start = new QDateTimeEdit(lastRun);
    m_start->setObjectName("dtStart");
    m_start->setDisplayFormat(kLastRunFormat);
    m_start->setCalendarPopup(true);
    // A wall-clock value: a date that falls into a daylight-saving gap of
    // this computer's zone is shown and kept as it is, not moved.
    m_start->setTimeSpec(Qt::UTC);
    // The picker refuses dates before 1 January 1900 UTC, so an earlier loaded date is moved up to
    // this minimum.
    m_start->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC));
    lastRunLayout->addWidget(m_start);
    layout->addWidget(lastRun);

    auto* shift = new QGroupBox("Constant to Add to Start Date Each Time Import Runs", this);
    auto* shiftLayout = new QHBoxLayout(shift);
    shiftLayout->addWidget(numberBox(shift, "txtTimeShift"));
    shiftLayout->addWidget(new QLabel(" minutes [0 - +- 86400]", shift));
    shiftLayout->addStretch();
    layout->addWidget(shift);
    layout->addStretch();
}

QLineEdit* AutomatedImportDialog::box(const char* name) const {
    return findChild<QLineEdit*>(name);
}

QRadioButton* AutomatedImportDialog::option(const char* name) const {
    return findChild<QRadioButton*>(name);
}

// A failed load only shows a message. Controls set before the failing step keep their new values,
// and the rest keep what they held.
void AutomatedImportDialog::loadControls() {
    if (!LoadSettings())
        message(m_services, "Failed to refresh UI from CONFIG", 0);
}

// An exception from the store or a conversion gives false, the same result as a value that cannot
// be shown.
bool AutomatedImportDialog::LoadSettings() {
    try {
        auto loadBoxes = [this](bool shownAsStored) {
            for (const NumberBox& row : kNumberBoxes) {
                if (row.shownAsStored != shownAsStored)
                    continue;
                const auto text = loaded(row, item(m_services.config(), row.key));
                if (!text)
                    return false;
                box(row.name)->setText(*text);
            }
            return true;
        };
        // The order decides what a partial load leaves behind: the stored-text box comes first,
        // then the last-run date, the schedule, the other number boxes and the switches. A bad
        // last-run date therefore stops before the schedule.
        if (!loadBoxes(true))
            return false;
        // The raw text is kept for ApplySettings. The date is cleared first so that a failed parse
        // leaves it invalid, and a later apply then writes the picker's formatted value.
        m_loadedLastRunText = item(m_services.config(), kLastRunKey);
        m_loadedLastRun = QDateTime();
        // A time in a daylight-saving gap of this computer's zone is no valid
        // local moment, but its date and time are what the picker shows.
        const QDateTime lastRun = DateText::ParseFields(m_loadedLastRunText);
        if (!lastRun.isValid())
            return false;
        m_start->setDateTime(lastRun);
        // Read back from the picker rather than taken from the parsed value, so the apply compares
        // against what the picker actually holds, for instance after it moved a pre-1900 date up.
        m_loadedLastRun = m_start->dateTime();
        // If DAILY is "YES", optDaily is chosen, even when HOURLY is also "YES". Otherwise HOURLY
        // "YES" chooses optHourly. If neither is "YES", optMinutely is chosen whatever MINUTELY
        // holds.
        const ScheduleOption& chosen =
            item(m_services.config(), kSchedule[0].key) == QLatin1String("YES")   ? kSchedule[0]
            : item(m_services.config(), kSchedule[1].key) == QLatin1String("YES") ? kSchedule[1]
                                                                                  : kSchedule[2];
        option(chosen.option)->setChecked(true);
        if (!loadBoxes(false))
            return false;
        // Checking one option of a pair unchecks the other through auto-exclusivity, so each pair
        // ends with exactly one selected.
        for (const Switch& row : kSwitches)
            option(item(m_services.config(), row.key) == QLatin1String("YES") ? row.yesOption : row.noOption)
                ->setChecked(true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool AutomatedImportDialog::ApplySettings() {
    try {
        // Every value is worked out before the first key is written, so that
        // an apply that fails leaves the configuration as it was.
        std::vector<std::pair<QString, QString>> writes;
        // Rows whose text is no number. Their keys are left out of the writes, and they are
        // reported only after every check below has passed.
        std::vector<const NumberBox*> rejected;
        for (const NumberBox& row : kNumberBoxes) {
            const Applied value = applied(row, box(row.name)->text());
            // An overflow returns before any message or write, leaving every box as typed.
            if (value.outcome == Applied::Overflow)
                return false;
            if (value.outcome == Applied::NotNumeric)
                rejected.push_back(&row);
            else
                writes.emplace_back(kPrefix + row.key, value.text);
        }
        const QDateTime lastRun = m_start->dateTime();
        // A picker left at its loaded value writes the stored text back unchanged, keeping
        // whatever format it was stored in; any change writes the kLastRunFormat text.
        writes.emplace_back(kPrefix + kLastRunKey, m_loadedLastRun.isValid() && lastRun == m_loadedLastRun
                                                       ? m_loadedLastRunText
                                                       : lastRun.toString(kLastRunFormat));
        for (const ScheduleOption& row : kSchedule)
            writes.emplace_back(kPrefix + row.key, option(row.option)->isChecked() ? "YES" : "NO");
        for (const Switch& row : kSwitches)
            writes.emplace_back(kPrefix + row.key, option(row.yesOption)->isChecked() ? "YES" : "NO");
        // A key not already present in the store fails the apply here, before any message, reset
        // or write, so the configuration and the boxes stay as they were.
        for (const auto& [key, value] : writes)
            if (!m_services.config().ItemExists(key))
                return false;

        for (const NumberBox* row : rejected) {
            message(m_services,
                    "Invalid value provided for '" + kPrefix + row->key + "'. Will use previous value.", 48,
                    "Validation failed");
            // The box gets the stored text as it is, not the text loaded() would show for it.
            box(row->name)->setText(item(m_services.config(), row->key));
        }
        // Keys are written in list order: number boxes, last-run date, schedule, then switches.
        for (const auto& [key, value] : writes)
            m_services.config().setItem(key, value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace limsbridge
