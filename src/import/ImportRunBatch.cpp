// The part of ImportRun that keeps the writer's open batch: the values
// written since its last commit, what to count and report of each once the
// batch is committed, and the commit itself.
#include "import/ImportRun.h"

#include "plantdb/FacilityWriter.h"
#include "platform/StopRequest.h"
#include "source/VariableRecord.h"

namespace limsbridge {

// Copies the writer's flags, which describe only its most recent write; PlayBatch takes this copy
// right after each successful write, so CountBatch can report every value of the batch after the
// commit.
ImportRun::WriterStatus ImportRun::writerStatus() const {
    WriterStatus status;
    status.logical = m_writer->PerfromedLogicalWrite;
    status.physical = m_writer->PerfromedPhysicalWrite;
    status.refused = m_writer->ApprovalLevelDisabledWrite;
    status.lockDate = m_writer->LockDateDisabledWrite;
    status.stamp = m_writer->PerfromedWriteDateStamp;
    status.ainfoLogical = m_writer->PerformedAINFOfieldsLogicalWrite;
    status.ainfoPhysical = m_writer->PerformedAINFOfieldsPhysicalWrite;
    return status;
}

// The order of the tests sets precedence: a logical write counts as Written whatever else is set,
// and a write refused by both the lock date and the approval level counts as LockDate.
ImportRunReport::Outcome ImportRun::outcomeOf(const WriterStatus& status) {
    if (status.logical)
        return ImportRunReport::Outcome::Written;
    if (status.lockDate)
        return ImportRunReport::Outcome::LockDate;
    if (status.refused)
        return ImportRunReport::Outcome::Approval;
    return ImportRunReport::Outcome::NotWritten;
}

// Plays only the value just appended (from its own index) without committing; on Failed or
// Stopped, PlayBatch has already rolled back and cleared the batch.
ImportRun::WriteOutcome ImportRun::WriteInBatch(PendingWrite write) {
    m_batch.push_back(std::move(write));
    const WriteOutcome outcome = PlayBatch(m_batch.size() - 1, false);
    if (outcome == WriteOutcome::Failed || outcome == WriteOutcome::Stopped)
        return outcome;
    // An open transaction that is not yet due stays open, and its values are counted only when it
    // is committed.
    if (m_writer->BatchOpen() && !m_writer->BatchDue())
        return outcome;
    // A full batch, or a value written without a transaction (a test run),
    // is final now.
    if (!CommitBatch())
        return StopRequested() ? WriteOutcome::Stopped : WriteOutcome::Failed;
    return outcome;
}

// With no values pending and no open transaction there is nothing to commit; otherwise PlayBatch
// starts past the last value and only commits, replaying everything from the first value if the
// commit fails.
bool ImportRun::CommitBatch() {
    if (!m_writer || (m_batch.empty() && !m_writer->BatchOpen()))
        return true;
    const WriteOutcome outcome = PlayBatch(m_batch.size(), true);
    if (outcome == WriteOutcome::Failed || outcome == WriteOutcome::Stopped)
        return false;
    // Values are counted and reported only once their commit has succeeded.
    CountBatch();
    return true;
}

// Each pending write is counted by the status captured when it was written, not by the writer's
// current flags.
void ImportRun::CountBatch() {
    for (const PendingWrite& pending : m_batch) {
        const WriterStatus& status = pending.status;
        if (pending.comment) {
            m_report.CountComment(outcomeOf(status));
            m_statistics.ReportCommentWrite(status.stamp, *pending.variable, pending.text, status.logical,
                                            status.physical, status.refused);
        } else {
            m_report.CountValue(outcomeOf(status));
            m_statistics.ReportValueWrite(status.stamp, *pending.variable, pending.text, status.logical,
                                          status.physical, status.refused, status.ainfoLogical,
                                          status.ainfoPhysical);
        }
    }
    m_batch.clear();
}

// Removing an entry shifts the later ones down by one; PlayBatch adjusts its index of the newest
// value for this.
void ImportRun::RejectPending(size_t index, const QString& reason) {
    const PendingWrite& pending = m_batch[index];
    m_report.CountRejected();
    m_statistics.ReportRejectedResult(pending.record, *pending.variable,
                                      reason.isEmpty() ? QStringLiteral("the plant database refused it")
                                                       : reason);
    m_batch.erase(m_batch.begin() + qsizetype(index));
}

} // namespace limsbridge
