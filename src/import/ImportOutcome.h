// What an import came to, in a few figures and one sentence, for whoever
// reports imports beyond the log: service mode tells the service manager and
// the journal. The workflows record each ending in the run's context, from a
// plant database that cannot be reached to a run that went through.
#pragma once

#include <QString>

#include <optional>

namespace limsbridge {

class ImportRun;

struct ImportOutcome {
    enum class Ending {
        //! No variable to import into (or nothing recorded at all).
        NothingToImport,
        //! The run went through every facility; results may have been rejected.
        Finished,
        //! The import could not start, or ended before its end.
        Failed,
        //! The program was asked to end during the run.
        Stopped,
    };
    Ending ending = Ending::NothingToImport;
    //! Values and comments written, results rejected and results that matched
    //! no variable, once a run has started.
    qint32 values = 0;
    qint32 comments = 0;
    qint32 rejected = 0;
    qint32 unmatched = 0;
    //! Why a failed import failed, on one line.
    QString reason;

    //! The outcome of an engine whose StartImport returned `completed`.
    static ImportOutcome OfRun(const ImportRun& engine, bool completed);
    //! An import that failed for the reason (line breaks become blanks).
    static ImportOutcome Failure(const QString& reason);
};

//! The last activity line of a run that did not complete: "Import terminated
//! with error(s)." and, when the run knows why, its reason after a colon.
QString TerminatedLine(const ImportRun& engine);

} // namespace limsbridge
