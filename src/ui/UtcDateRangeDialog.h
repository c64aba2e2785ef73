// The date-range dialog of collectors that store their dates in UTC: the user
// enters the range in UTC, in the collector's zone or in this computer's own
// zone, sees the UTC equivalents, and the dialog always returns UTC.
#pragma once

#include "core/ServerClock.h"

#include "ui/DateRangeDialog.h"

class QLabel;

namespace limsbridge {

class Services;

class UtcDateRangeDialog : public DateRangeDialog {
    Q_OBJECT
public:
    //! The entries of the zone list.
    enum Zone { Utc = 0, Collector = 1, Interface = 2 };

    explicit UtcDateRangeDialog(const Services& services, QWidget* parent = nullptr);

    //! The collector's zone id and the two offsets from UTC (minutes east),
    //! and the run's server clock, which the dialog measures (without one, a
    //! clock of its own); called before loadControls.
    void Init(qint32 collectorTimeZoneId, double collectorOffset, double interfaceOffset,
              ServerClock* serverClock = nullptr);
    //! Fills the zone list (reading the collector's zone name from the plant
    //! database), synchronises the server clock and fills the pickers.
    void loadControls() override;

    //! The confirmed range in UTC, whole seconds.
    QDateTime InteractiveStart() const { return m_interactiveStart; }
    QDateTime InteractiveEnd() const { return m_interactiveEnd; }

    //! A local time expressed in a zone of the list.
    QDateTime expressIn(const QDateTime& local, int zone) const;
    //! A picker value read in a zone of the list, converted to UTC.
    QDateTime toUtc(const QDateTime& value, int zone) const;
    int selectedZone() const;
    void selectZone(int zone);

protected:
    QDateTime shortcutBase() const override;
    void pickersChanged() override;
    void confirm() override;

private:
    const Services& m_services;
    QString collectorZoneName() const;
    void zoneChanged();

    QComboBox* m_zones = nullptr;
    QLabel* m_utcStart = nullptr;
    QLabel* m_utcEnd = nullptr;
    ServerClock m_ownClock;
    ServerClock* m_serverClock = &m_ownClock;
    qint32 m_collectorZoneId = 0;
    double m_collectorOffset = 0;
    double m_interfaceOffset = 0;
    QDateTime m_utcStartValue;
    QDateTime m_utcEndValue;
    QDateTime m_interactiveStart;
    QDateTime m_interactiveEnd;
};

} // namespace limsbridge
