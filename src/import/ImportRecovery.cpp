#include "import/ImportRecovery.h"

#include "core/ActivityLog.h"
#include "core/Globals.h"
#include "core/QORConfiguration.h"
#include "core/QORLoggerTXT.h"
#include "core/SettingValues.h"
#include "core/VbConvert.h"
#include "import/CommonImport.h"
#include "import/ImportStatistics.h"
#include "platform/StopRequest.h"
#include "source/CustomSource.h"
#include "target/CommonFacilityWriter.h"
#include "core/ValueConversions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace limsbridge {

namespace {

// Short enough that a window repaints and answers clicks while the run waits.
constexpr qint64 kWaitSliceMilliseconds = 20;

void letPendingEventsRun() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The two activity lines of a failed attempt; the second party is always
// named "source", for the plant database too, as the lines have always read.
void logRetry(const QString& party, const RecoverySettings& settings, qint32 attempt) {
    LogActivity(QStringLiteral("Connection error occured while communicating with ") + party +
                    QStringLiteral(". Will attempt to re-connect to source for ") +
                    QString::number(settings.attempts - attempt + 1) + QStringLiteral(" times"),
                1);
    LogActivity(QStringLiteral("Waiting for ") + settings.secondsText +
                    QStringLiteral(" seconds before attempting to re-connect ... "),
                1);
}

} // namespace

RecoverySettings RecoverySettings::Read(const QString& branch) {
    // The ranges and fallbacks of the advanced configuration, except that no
    // pause at all stays allowed.
    constexpr NumberRule kAttempts{99, 0, 999, 0};
    constexpr NumberRule kSeconds{5, 0, 59, 0};
    RecoverySettings settings;
    const QString attemptsKey = branch + QStringLiteral("\\RECOVERY\\ATTEMPTS");
    const QString secondsKey = branch + QStringLiteral("\\RECOVERY\\SECONDS");
    // Whole attempts, halves to even as every conversion to a whole number.
    settings.attempts = qint32(std::nearbyint(SettingValues::Number(attemptsKey, kAttempts)));
    const QString secondsText = Config ? Config->item(secondsKey) : QString();
    const double seconds = SettingValues::Number(secondsKey, secondsText, kSeconds);
    // The "Waiting for ..." line shows the text as configured, or the value used in its place.
    const std::optional<double> given = Vb::IsNumeric(secondsText) ? Vb::ToDouble(secondsText) : std::nullopt;
    settings.secondsText = given && *given == seconds ? secondsText : QString::number(seconds, 'g', 15);
    settings.waitMilliseconds = qint64(std::llround(seconds * 1000));
    return settings;
}

void RecoveryWait(qint64 milliseconds) {
    QDeadlineTimer deadline(std::max<qint64>(milliseconds, 0));
    while (!deadline.hasExpired() && !StopRequested()) {
        letPendingEventsRun();
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            break;
        QThread::msleep(quint64(std::min(remaining, kWaitSliceMilliseconds)));
    }
    letPendingEventsRun();
}

bool CommonImport::ReadSourceWithRecovery(CustomSource& source) {
    const RecoverySettings settings = RecoverySettings::Read(QStringLiteral("SOURCE"));
    for (qint32 attempt = 1;; ++attempt) {
        if (attempt > settings.attempts) {
            LogActivity(QStringLiteral("Unable to connect to source."), 0);
            return false;
        }
        if (Logger)
            Logger->WriteLog(QStringLiteral("TXT_Query(): ") + source.LogCustomSourceQuery(), 3);
        const double before = ImportStatistics::Timer();
        bool executionErrorOccured = false;
        source.ReadLIMSdata(executionErrorOccured);
        const double after = ImportStatistics::Timer();
        if (!executionErrorOccured) {
            AddReadStatistics(before, after, source.RecordCount());
            return true;
        }
        m_statistics.AddSourceConnectionFailure();
        logRetry(QStringLiteral("source"), settings, attempt);
        source.DestroyConnection();
        RecoveryWait(settings.waitMilliseconds);
        if (StopRequested())
            return false;
    }
}

CommonImport::WriteOutcome CommonImport::WriteWithRecovery(const std::function<bool()>& write) {
    // Every attempt repeats the same call with the same arguments; the write
    // procedures replace the row of the day or slot, so a value that reached
    // the database before the connection broke is not stored twice.
    const RecoverySettings settings = RecoverySettings::Read(QStringLiteral("TARGET"));
    for (qint32 attempt = 1;; ++attempt) {
        if (attempt > settings.attempts) {
            LogActivity(QStringLiteral("Unable to connect to Vell OXMO."), 0);
            return WriteOutcome::Failed;
        }
        if (write())
            return WriteOutcome::Written;
        // A connection that still answers did not lose the write: the
        // database refused this result (a text it cannot take, a stored row
        // it cannot read). Reconnecting would only refuse it again.
        if (m_writer->ConnectionAlive())
            return WriteOutcome::Rejected;
        m_statistics.AddTargetConnectionFailure();
        logRetry(QStringLiteral("Vell OXMO"), settings, attempt);
        m_writer->DestroyConnection();
        RecoveryWait(settings.waitMilliseconds);
        if (StopRequested())
            return WriteOutcome::Stopped;
    }
}

} // namespace limsbridge
