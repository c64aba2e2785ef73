#include "ui/DateRangeDialogs.h"

#include "ui/CommonUIDatePicker.h"
#include "ui/CommonUIDatePickerUTC.h"

namespace limsbridge {

DateRangeAnswer DateRangeDialogs::AskDateRange() {
    CommonUIDatePicker dialog(m_owner);
    dialog.Form_Load();
    dialog.exec();
    return DateRangeAnswer{dialog.WasCancelled(), dialog.startValue(), dialog.endValue()};
}

DateRangeAnswer DateRangeDialogs::AskDateRangeUtc(qint32 collectorTimeZoneId, double collectorOffset,
                                                  double interfaceOffset) {
    CommonUIDatePickerUTC dialog(m_owner);
    dialog.Init(collectorTimeZoneId, collectorOffset, interfaceOffset);
    dialog.Form_Load();
    dialog.exec();
    return DateRangeAnswer{dialog.WasCancelled(), dialog.InteractiveStart(), dialog.InteractiveEnd()};
}

} // namespace limsbridge
