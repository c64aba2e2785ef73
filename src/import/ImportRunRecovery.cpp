// The part of ImportRun that rides out lost connections: the source read
// and the plant-database write, each repeated after a pause until it succeeds,
// the attempts run out or the program is asked to end.
#include "import/ImportRun.h"
#include "import/RunContext.h"

#include "import/ImportStatistics.h"
#include "import/RecoverySettings.h"
#include "plantdb/FacilityWriter.h"
#include "platform/StopRequest.h"
#include "source/LabSourceReader.h"

namespace limsbridge {

namespace {

// The two activity lines of a failed attempt; the second party is always
// named "source", for the plant database too, as the lines have always read.
void logRetry(const RunContext& run, const QString& party, const RecoverySettings& settings, qint32 attempt) {
    run.logActivity(QStringLiteral("Connection error occured while communicating with ") + party +
                        QStringLiteral(". Will attempt to re-connect to source for ") +
                        QString::number(settings.attempts - attempt + 1) + QStringLiteral(" times"),
                    1);
    run.logActivity(QStringLiteral("Waiting for ") + settings.secondsText +
                        QStringLiteral(" seconds before attempting to re-connect ... "),
                    1);
}

} // namespace

bool ImportRun::ReadSourceWithRecovery(LabSourceReader& source) {
    const RecoverySettings settings =
        RecoverySettings::Read(m_run.settings(), QStringLiteral("SOURCE"), m_run.settingReports());
    for (qint32 attempt = 1;; ++attempt) {
        if (attempt > settings.attempts) {
            m_run.logActivity(QStringLiteral("Unable to connect to source."), 0);
            return false;
        }
        m_run.log(QStringLiteral("TXT_Query(): ") + source.LogCustomSourceQuery(), 3);
        const double before = ImportStatistics::Timer();
        bool executionErrorOccured = false;
        source.ReadLIMSdata(executionErrorOccured);
        const double after = ImportStatistics::Timer();
        if (!executionErrorOccured) {
            AddReadStatistics(before, after, source.RecordCount());
            return true;
        }
        m_statistics.AddSourceConnectionFailure();
        // No transaction stays open while the run waits.
        if (!CommitBatch())
            return false;
        logRetry(m_run, QStringLiteral("source"), settings, attempt);
        source.DestroyConnection();
        RecoveryWait(settings.waitMilliseconds);
        if (StopRequested())
            return false;
    }
}

// Every attempt writes the batch again from its first value, each value
// sought anew so that the approval and overwrite rules decide afresh: nothing
// of a rolled-back batch is left on the server, and the write procedures
// replace the row of the day or slot, so nothing is stored twice either.
ImportRun::WriteOutcome ImportRun::PlayBatch(size_t from, bool commit) {
    const RecoverySettings& settings = m_targetRecovery;
    if (settings.attempts < 1 && from < m_batch.size())
        return unableToConnect(QString());
    constexpr size_t kNone = size_t(-1);
    // The batch's last value, the one this call adds, while it is in the batch.
    size_t newest = from < m_batch.size() ? m_batch.size() - 1 : kNone;
    bool newestRejected = false;
    qint32 lost = 0;
    qint32 retried = 0;
    for (size_t next = from;;) {
        bool failed = false;
        while (next < m_batch.size()) {
            PendingWrite& pending = m_batch[next];
            if (pending.write(pending.withAdditionalInfo)) {
                pending.status = writerStatus();
                ++next;
            } else if (m_writer->AdditionalInfoRolledBack) {
                // Only the fields failed; the batch goes again without them.
                pending.withAdditionalInfo = false;
                next = 0;
            } else {
                failed = true;
                break;
            }
        }
        const bool commitFailed = !failed && commit && !m_writer->CommitBatch();
        if (!failed && !commitFailed)
            return newestRejected ? WriteOutcome::Rejected : WriteOutcome::Written;
        // The writer has rolled the batch back.
        if (m_writer->ConnectionAlive()) {
            const QString error = m_writer->LastWriteError.simplified();
            if (m_writer->LastWriteTransient && retried < m_batchSettings.retries) {
                ++retried;
                m_run.logActivity(QStringLiteral("Transient error while writing to Vell OXMO: ") + error +
                                      QStringLiteral(". The batch of ") + QString::number(m_batch.size()) +
                                      QStringLiteral(" value(s) was rolled back; attempt ") +
                                      QString::number(retried + 1) + QStringLiteral(" of ") +
                                      QString::number(m_batchSettings.retries + 1) + QStringLiteral(" in ") +
                                      QString::number(m_batchSettings.retryMilliseconds) +
                                      QStringLiteral(" ms."),
                                  1);
                RecoveryWait(m_batchSettings.retryMilliseconds);
                if (StopRequested())
                    return stopBatch();
            } else if (commitFailed) {
                return unableToConnect(error);
            } else {
                // A connection that still answers did not lose the write: the
                // database refused this value (a text it cannot take, a stored
                // row it cannot read), and would refuse it again.
                if (next == newest) {
                    newestRejected = true;
                    newest = kNone;
                } else if (newest != kNone && next < newest) {
                    --newest;
                }
                RejectPending(next, error);
                retried = 0;
            }
        } else {
            if (++lost > settings.attempts)
                return unableToConnect(m_writer->LastWriteError.simplified());
            m_statistics.AddTargetConnectionFailure();
            logRetry(m_run, QStringLiteral("Vell OXMO"), settings, lost);
            m_writer->DestroyConnection();
            RecoveryWait(settings.waitMilliseconds);
            if (StopRequested())
                return stopBatch();
        }
        next = 0;
    }
}

ImportRun::WriteOutcome ImportRun::unableToConnect(const QString& error) {
    m_run.logActivity(QStringLiteral("Unable to connect to Vell OXMO."), 0);
    m_failureReason = error.isEmpty() ? QStringLiteral("Unable to connect to Vell OXMO.")
                                      : QStringLiteral("Unable to connect to Vell OXMO: ") + error;
    // What was not committed is not stored: it is neither counted nor reported.
    m_writer->RollbackBatch();
    m_batch.clear();
    return WriteOutcome::Failed;
}

ImportRun::WriteOutcome ImportRun::stopBatch() {
    m_writer->RollbackBatch();
    m_batch.clear();
    return WriteOutcome::Stopped;
}

} // namespace limsbridge
