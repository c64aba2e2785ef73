// The run report that follows the statistics block: for each facility what
// became of its results (written, refused by the lock date, kept by a higher
// approval level, kept by overwrite protection, rejected), then how many
// source results matched no variable of any facility, with, at verbosity 5
// and above, each location and test among them once with its count. It
// answers "which results did not land, and why" at one glance.
#pragma once

#include <QDateTime>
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
    //! Transactions a facility writer committed to the plant database; the
    //! report states them once any writer has told its count.
    void CountCommits(qint32 commits) {
        m_commits += commits;
        m_commitsTold = true;
    }
    qint32 Commits() const { return m_commits; }
    //! A source result read for the current facility, and whether it matched
    //! a variable there. Each facility reads the results anew, so a result is
    //! unmatched only when no facility matched it.
    void CountRead(const QString& sample, const QDateTime& taken, const QString& location,
                   const QString& test, bool matched);

    //! The report's counts over every facility.
    struct Totals {
        qint32 values = 0;
        qint32 comments = 0;
        qint32 lockDate = 0;
        qint32 approval = 0;
        qint32 overwrite = 0;
        qint32 rejected = 0;
        //! Results that matched no variable of any facility.
        qint32 unmatched = 0;
    };
    Totals RunTotals() const;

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
    };
    struct Result {
        QString pair; // "location / test"
        bool matched = false;
    };
    //! One result of the source; every facility reads it again. Its parts
    //! are kept as they came (shared, not copied), so that looking one up
    //! builds no text.
    struct ResultKey {
        QString sample;
        qint64 day = 0;
        int msecs = 0;
        QString location;
        QString test;
        bool operator==(const ResultKey&) const = default;
        friend size_t qHash(const ResultKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.sample, key.day, key.msecs, key.location, key.test);
        }
    };
    Counts& current();
    void countRefusal(Outcome outcome);

    QList<Counts> m_facilities;
    qint32 m_commits = 0;
    bool m_commitsTold = false;
    // Every result read, by sample, time, location and test, in reading order.
    QHash<ResultKey, qsizetype> m_resultIndex;
    QList<Result> m_results;
};

} // namespace limsbridge
