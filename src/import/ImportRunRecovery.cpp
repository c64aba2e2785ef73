// The part of ImportRun that rides out lost connections: the source read
// and the plant-database write, each repeated after a pause until it succeeds,
// the attempts run out or the program is asked to end.
#include "import/ImportRun.h"

#include "core/ActivityLog.h"
#include "core/Globals.h"
#include "core/TextLogger.h"
#include "import/ImportStatistics.h"
#include "import/RecoverySettings.h"
#include "plantdb/FacilityWriter.h"
#include "platform/StopRequest.h"
#include "source/LabSourceReader.h"

namespace limsbridge {

namespace {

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

bool ImportRun::ReadSourceWithRecovery(LabSourceReader& source) {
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

ImportRun::WriteOutcome ImportRun::WriteWithRecovery(const std::function<bool()>& write) {
    // Every attempt repeats the same call with the same arguments; the write
    // procedures replace the row of the day or slot, so a value that reached
    // the database before the connection broke is not stored twice.
    const RecoverySettings settings = RecoverySettings::Read(QStringLiteral("TARGET"));
    for (qint32 attempt = 1;; ++attempt) {
        if (attempt > settings.attempts) {
            LogActivity(QStringLiteral("Unable to connect to Vell OXMO."), 0);
            const QString error = m_writer->LastWriteError.simplified();
            m_failureReason = error.isEmpty() ? QStringLiteral("Unable to connect to Vell OXMO.")
                                              : QStringLiteral("Unable to connect to Vell OXMO: ") + error;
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
