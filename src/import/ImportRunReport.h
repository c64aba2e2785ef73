// The run report that follows the statistics block: for each facility what
// became of its results (written, refused by the lock date, kept by a higher
// approval level, kept by overwrite protection, rejected) and how many source
// results matched none of its variables, with, at verbosity 5 and above, each
// location and test that matched nothing. It answers "which results did not
// land, and why" at one glance.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace limsbridge {

class ImportRunReport {
public:
    //! What a write of the facility writer came to, as its status members say.
    enum class Outcome { Written, LockDate, Approval, NotWritten };

    //! Starts the counts of a facility; later calls count for it.
    void BeginFacility(const QString& facility);
    void CountValue(Outcome outcome);
    void CountComment(Outcome outcome);
    void CountOverwriteProtected() { ++current().overwrite; }
    void CountRejected() { ++current().rejected; }
    //! A source result that matched no variable of the current facility.
    void CountUnmatched(const QString& location, const QString& test);

    //! The report's lines; the per-pair lines only when `withPairs`.
    QStringList Lines(bool testMode, bool withPairs) const;
    //! Writes the report as activity lines (the pairs at verbosity 5).
    void Log(bool testMode) const;

private:
    struct Counts {
        QString facility;
        qint32 values = 0;
        qint32 comments = 0;
        qint32 lockDate = 0;
        qint32 approval = 0;
        qint32 overwrite = 0;
        qint32 rejected = 0;
        qint32 unmatched = 0;
        // "location / test" -> results, and the order they were first met in.
        QHash<QString, qint32> unmatchedPairs;
        QStringList pairOrder;
    };
    Counts& current();
    void countRefusal(Outcome outcome);

    QList<Counts> m_facilities;
};

} // namespace limsbridge
