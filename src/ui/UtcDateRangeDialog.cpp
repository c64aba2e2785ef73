/*
 * Adds a time-zone choice and two UTC read-outs to the date-range dialog, so that a range entered
 * in UTC, in the collector's zone or in this computer's zone is always turned into UTC. Init
 * stores the collector's zone id, both offsets and the clock, and loadControls then fills the zone
 * list and the pickers. After that, every picker or zone change goes through pickersChanged, which
 * converts both picker values with toUtc in the selected zone and shows them. confirm copies those
 * converted values into the interactive range.
 */
#include "ui/UtcDateRangeDialog.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "core/Services.h"
#include "core/TimeUtilities.h"
#include "core/WallClock.h"
#include "import/DateRangeShortcuts.h"
#include "import/ImportWorkflows.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"
#include "platform/SystemTimeZone.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

namespace limsbridge {

UtcDateRangeDialog::UtcDateRangeDialog(const Services& services, QWidget* parent)
    : DateRangeDialog(services, parent), m_services(services) {
    setObjectName("CommonUIDatePickerUTC");
    auto* zoneFrame = new QGroupBox("Display Time With Regard To:", this);
    auto* zoneLayout = new QVBoxLayout(zoneFrame);
    m_zones = new QComboBox(zoneFrame);
    m_zones->setObjectName("cboTimeZone");
    zoneLayout->addWidget(m_zones);
    body()->insertWidget(0, zoneFrame);

    auto* labels = new QFormLayout;
    m_utcStart = new QLabel(this);
    m_utcStart->setObjectName("UTC_Start");
    m_utcEnd = new QLabel(this);
    m_utcEnd->setObjectName("UTC_End");
    labels->addRow("UTC Time:", m_utcStart);
    labels->addRow("UTC Time:", m_utcEnd);
    body()->addLayout(labels);
    // A zone change keeps the picker values and only reconverts and relabels them.
    connect(m_zones, &QComboBox::currentIndexChanged, this, [this] { zoneChanged(); });
}

void UtcDateRangeDialog::Init(qint32 collectorTimeZoneId, double collectorOffset, double interfaceOffset,
                              ServerClock* serverClock) {
    // A null clock falls back to the dialog's own clock, so m_serverClock is never null after
    // Init.
    m_serverClock = serverClock ? serverClock : &m_ownClock;
    m_collectorZoneId = collectorTimeZoneId;
    m_collectorOffset = collectorOffset;
    m_interfaceOffset = interfaceOffset;
}

void UtcDateRangeDialog::loadControls() {
    QString localName = CutAtNul(SystemTimeZone::information(Clock::now()).StandardName);
    if (localName.isEmpty())
        localName = "Local";
    // Clearing and refilling the list would otherwise fire zoneChanged before the pickers are
    // filled. The item order must match the Zone enum: Utc 0, Collector 1, Interface 2.
    const QSignalBlocker blocker(m_zones);
    m_zones->clear();
    m_zones->addItem("UTC [Greenwich Mean Time]");
    m_zones->addItem("Collector [" + collectorZoneName() + "]");
    m_zones->addItem("Interface [" + localName + "]");
    m_zones->setCurrentIndex(Collector);
    shortcuts()->setCurrentIndex(kDefaultDateRangeShortcut);
    // collectorZoneName, called two lines up, has already synchronised the server clock, so now()
    // here reads the synced time. It is expressed in Collector to match the zone just selected.
    fillFromShortcut(kDefaultDateRangeShortcut, expressIn(m_serverClock->now(), Collector));
}

QString UtcDateRangeDialog::collectorZoneName() const {
    // The name is decoration: any failure leaves it empty after the
    // connection messages.
    try {
        std::unique_ptr<DbConnection> root = OpenRootConnectionWithMessages(m_services, m_services.config());
        if (!root)
            return QString();
        m_serverClock->sync(*root);
        DbRecordset row("SELECT TIMEZONENAME FROM QORTIMEZONE WHERE  (QORTIMEZONEID = " +
                            root->textLiteral(QString::number(m_collectorZoneId)) + ")",
                        *root);
        // When no zone row is found, the name is empty and the entry reads "Collector []".
        return row.Eof() ? QString() : DbValue::textOf(row.Field(0)).trimmed();
    } catch (const std::exception&) {
        return QString();
    }
}

QDateTime UtcDateRangeDialog::expressIn(const QDateTime& local, int zone) const {
    switch (zone) {
    case Utc:
        return LocalToUtc(local);
    case Collector:
        // For example, a collector offset of 60 and an interface offset of -300 add 360 minutes,
        // so 09:00 local becomes 15:00 collector time.
        return WallClock::AddMinutes(local, m_collectorOffset - m_interfaceOffset);
    default:
        return local;
    }
}

QDateTime UtcDateRangeDialog::toUtc(const QDateTime& value, int zone) const {
    switch (zone) {
    case Utc:
        return value;
    case Collector:
        // Continuing the example: 15:00 collector time minus 60 minutes is 14:00 UTC, the same
        // instant as 09:00 at -300.
        return WallClock::AddMinutes(value, -m_collectorOffset);
    default:
        // Interface and any index outside the enum are read as this computer's local time.
        return LocalToUtc(value);
    }
}

int UtcDateRangeDialog::selectedZone() const {
    return m_zones->currentIndex();
}

void UtcDateRangeDialog::selectZone(int zone) {
    m_zones->setCurrentIndex(zone);
}

QDateTime UtcDateRangeDialog::shortcutBase() const {
    return LocalToUtc();
}

void UtcDateRangeDialog::zoneChanged() {
    // The pickers keep their values, now read in the new zone.
    pickersChanged();
}

void UtcDateRangeDialog::pickersChanged() {
    const int zone = selectedZone();
    m_utcStartValue = toUtc(startValue(), zone);
    m_utcEndValue = toUtc(endValue(), zone);
    m_utcStart->setText(DateText::Activity(m_utcStartValue));
    m_utcEnd->setText(DateText::Activity(m_utcEndValue));
}

void UtcDateRangeDialog::confirm() {
    // Refreshes first, so the range matches the pickers even if no change event followed the last
    // edit.
    pickersChanged();
    // The values themselves, not their label text read back.
    m_interactiveStart = m_utcStartValue;
    m_interactiveEnd = m_utcEndValue;
}

} // namespace limsbridge
