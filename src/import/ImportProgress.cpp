#include "import/ImportProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace limsbridge {

namespace {

ImportProgress* g_progress = nullptr;

// Four passes a second keep the status bar alive without slowing the run.
constexpr qint64 kRecordReportMilliseconds = 250;

QElapsedTimer& sinceLastReport() {
    static QElapsedTimer timer;
    return timer;
}

void letEventsRun() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

void setImportProgress(ImportProgress* progress) {
    g_progress = progress;
}

ImportProgress* importProgress() {
    return g_progress;
}

void ReportFacilityProgress(int index, int count, const QString& facility, const QString& name) {
    if (!g_progress)
        return;
    g_progress->facilityStarted(index, count, facility, name);
    sinceLastReport().start();
    letEventsRun();
}

void ReportRecordProgress(int record, int count) {
    if (!g_progress)
        return;
    QElapsedTimer& timer = sinceLastReport();
    if (timer.isValid() && timer.elapsed() < kRecordReportMilliseconds && record != count)
        return;
    timer.start();
    g_progress->recordReached(record, count);
    letEventsRun();
}

void ReportRunEnded() {
    if (g_progress)
        g_progress->runEnded();
}

} // namespace limsbridge
