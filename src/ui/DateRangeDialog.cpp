/*
 * Builds the import date-range dialog: a shortcut list and two pickers that hold wall-clock times
 * under UTC, with virtual hooks for subclasses. Choosing a shortcut fills both pickers under
 * m_filling and then calls pickersChanged once; editing a picker, or focus entering or leaving it,
 * calls pickersChanged too. Import runs confirm and then accepts; WasCancelled stays true for any
 * close other than Import.
 */
#include "ui/DateRangeDialog.h"

#include "core/Clock.h"
#include "core/HelpTopic.h"
#include "import/DateRangeShortcuts.h"
#include "ui/HelpButton.h"
#include "ui/ToolBarButton.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolBar>
#include <QVBoxLayout>

namespace limsbridge {

namespace {

const QString kPickerFormat = QStringLiteral("MM/dd/yyyy HH:mm:ss");

QGroupBox* frame(const QString& title, QWidget* content, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(content);
    return box;
}

QDateTimeEdit* makePicker(const QString& name, QWidget* parent) {
    auto* picker = new QDateTimeEdit(parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(kPickerFormat);
    picker->setCalendarPopup(true);
    // Wall-clock values: the pickers must not move a time that falls into a
    // daylight-saving gap of this computer's zone.
    picker->setTimeSpec(Qt::UTC);
    // No moment before the start of 1900 can be picked.
    picker->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC));
    return picker;
}

QDateTime wholeSeconds(const QDateTime& value) {
    const QTime time = value.time();
    return QDateTime(value.date(), QTime(time.hour(), time.minute(), time.second()));
}

} // namespace

DateRangeDialog::DateRangeDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonUIDatePicker");
    setWindowTitle("Select Date Range to Import");
    auto* layout = new QVBoxLayout(this);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("myToolBar");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QAction* import = AddToolBarButton(toolBar, "wizard", "Import");
    import->setObjectName("wizard");
    import->setToolTip("Start Import for selected variables");
    QAction* help = AddToolBarButton(toolBar, "help", "Help");
    help->setObjectName("help");
    QAction* cancel = AddToolBarButton(toolBar, "cancel", "Cancel");
    cancel->setObjectName("cancel");
    cancel->setToolTip("Cancels Import");
    layout->addWidget(toolBar);

    m_body = new QVBoxLayout;
    layout->addLayout(m_body);
    m_shortcuts = new QComboBox(this);
    m_shortcuts->setObjectName("cboRelDateSetting");
    for (const DateRangeShortcut& shortcut : kDateRangeShortcuts)
        m_shortcuts->addItem(QString::fromLatin1(shortcut.name));
    m_body->addWidget(frame("Set Using Start and End Date Shortcuts", m_shortcuts, this));
    m_start = makePicker("dtStart", this);
    m_end = makePicker("dtEnd", this);
    m_body->addWidget(frame("Start Date and Time", m_start, this));
    m_body->addWidget(frame("End Date and Time", m_end, this));
    m_start->installEventFilter(this);
    m_end->installEventFilter(this);

    connect(import, &QAction::triggered, this, [this] {
        confirm();
        // confirm runs while the dialog is still open and before the flag is cleared.
        m_wasCancelled = false;
        accept();
    });
    connect(cancel, &QAction::triggered, this, [this] {
        m_wasCancelled = true;
        reject();
    });
    connect(help, &QAction::triggered, this, [this] { ShowHelpOrSay(m_services, "12058"); });
    // activated fires only for a user's choice, so the setCurrentIndex in loadControls does not
    // trigger a second fill.
    connect(m_shortcuts, &QComboBox::activated, this,
            [this](int index) { fillFromShortcut(index, shortcutBase()); });
    for (QDateTimeEdit* picker : {m_start, m_end})
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this] {
            // Without this check each setDateTime of a shortcut fill would call the hook with the
            // start updated and the end still stale.
            if (!m_filling)
                pickersChanged();
        });
}

void DateRangeDialog::loadControls() {
    m_shortcuts->setCurrentIndex(kDefaultDateRangeShortcut);
    // Uses the clock directly, so an overridden shortcutBase affects only the shortcuts the user
    // chooses later.
    fillFromShortcut(kDefaultDateRangeShortcut, Clock::now());
}

QDateTime DateRangeDialog::shortcutBase() const {
    return Clock::now();
}

void DateRangeDialog::fillFromShortcut(int index, const QDateTime& base) {
    // An out-of-range index, or a shortcut that yields no range, leaves the pickers unchanged and
    // calls no hook.
    if (index < 0 || index >= int(kDateRangeShortcuts.size()))
        return;
    const auto range =
        DateRangeForShortcut(QString::fromLatin1(kDateRangeShortcuts[size_t(index)].name), base);
    if (!range)
        return;
    m_filling = true;
    setStartValue(range->start);
    setEndValue(range->end);
    m_filling = false;
    pickersChanged();
}

QDateTime DateRangeDialog::startValue() const {
    const QDateTime value = m_start->dateTime();
    // The picker's UTC reading is rebuilt with the same date and clock time, turning it back into
    // the local wall-clock value the dialog works in.
    return wholeSeconds(QDateTime(value.date(), value.time()));
}

QDateTime DateRangeDialog::endValue() const {
    const QDateTime value = m_end->dateTime();
    return wholeSeconds(QDateTime(value.date(), value.time()));
}

void DateRangeDialog::setStartValue(const QDateTime& value) {
    // Stores the local clock reading as if it were UTC, so the picker shows the same numbers
    // without any zone shift.
    m_start->setDateTime(QDateTime(value.date(), value.time(), Qt::UTC));
}

void DateRangeDialog::setEndValue(const QDateTime& value) {
    m_end->setDateTime(QDateTime(value.date(), value.time(), Qt::UTC));
}

bool DateRangeDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        pickersChanged();
    // The event is passed on, never consumed, so the pickers still get their own focus handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace limsbridge
