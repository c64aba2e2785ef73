// The date-range question of interactive imports answered with the two date
// dialogs, shown modally over the main window.
#pragma once

#include "import/DateRangeQuestion.h"

class QWidget;

namespace limsbridge {

class Services;

class DateRangeDialogs : public DateRangeQuestion {
public:
    DateRangeDialogs(const Services& services, QWidget* owner) : m_services(services), m_owner(owner) {}

    DateRangeAnswer AskDateRange() override;
    DateRangeAnswer AskDateRangeUtc(qint32 collectorTimeZoneId, double collectorOffset,
                                    double interfaceOffset, ServerClock& serverClock) override;

private:
    const Services& m_services;
    QWidget* m_owner;
};

} // namespace limsbridge
