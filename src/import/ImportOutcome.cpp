/*
 * Builds the ImportOutcome of a finished engine from its report's totals, or of an import that
 * never ran, and the terminated activity line. A failed run's reason is reduced to one line with
 * simplified(), and a fixed sentence stands in when the engine gave none.
 */
#include "import/ImportOutcome.h"

#include "import/ImportRun.h"
#include "platform/StopRequest.h"

namespace limsbridge {

ImportOutcome ImportOutcome::OfRun(const ImportRun& engine, bool completed) {
    ImportOutcome outcome;
    const ImportRunReport::Totals totals = engine.report().RunTotals();
    outcome.values = totals.values;
    outcome.comments = totals.comments;
    outcome.rejected = totals.rejected;
    outcome.unmatched = totals.unmatched;
    // Order decides the ending: a completed run is Finished even if a stop arrived afterwards, and
    // an incomplete run with a pending stop request is Stopped rather than Failed, so it carries
    // no reason.
    if (completed) {
        outcome.ending = Ending::Finished;
    } else if (StopRequested()) {
        outcome.ending = Ending::Stopped;
    } else {
        outcome.ending = Ending::Failed;
        outcome.reason = engine.FailureReason().isEmpty() ? QStringLiteral("Import terminated with error(s).")
                                                          : engine.FailureReason().simplified();
    }
    return outcome;
}

ImportOutcome ImportOutcome::Failure(const QString& reason) {
    ImportOutcome outcome;
    outcome.ending = Ending::Failed;
    outcome.reason = reason.simplified();
    return outcome;
}

QString TerminatedLine(const ImportRun& engine) {
    const QString reason = engine.FailureReason().simplified();
    if (reason.isEmpty())
        return QStringLiteral("Import terminated with error(s).");
    return QStringLiteral("Import terminated with error(s): ") + reason;
}

} // namespace limsbridge
