/*
 * Passes a run's progress to an optional display and lets the application's pending events run
 * after each report passed on. Record reports are throttled to one per 250 ms, except the
 * facility's last record.
 */
#include "import/ImportProgress.h"

#include <QCoreApplication>

namespace limsbridge {

namespace {

// Four passes a second keep the status bar alive without slowing the run.
constexpr qint64 kRecordReportMilliseconds = 250;

// Without a QCoreApplication, as in tests or service mode, no event processing is attempted.
void letEventsRun() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

void ImportProgressReporter::facility(int index, int count, const QString& facility, const QString& name) {
    if (!m_display)
        return;
    m_display->facilityStarted(index, count, facility, name);
    // Restarting the timer here means a record reached within 250 ms of the facility's start is
    // held back unless it is the last one.
    m_sinceLastReport.start();
    letEventsRun();
}

void ImportProgressReporter::record(int record, int count) {
    if (!m_display)
        return;
    // A record equal to count always passes, so the display ends on count of count. With 1000
    // records arriving quickly, only about four a second get through.
    if (m_sinceLastReport.isValid() && m_sinceLastReport.elapsed() < kRecordReportMilliseconds &&
        record != count)
        return;
    m_sinceLastReport.start();
    m_display->recordReached(record, count);
    letEventsRun();
}

void ImportProgressReporter::ended() {
    if (m_display)
        m_display->runEnded();
}

} // namespace limsbridge
