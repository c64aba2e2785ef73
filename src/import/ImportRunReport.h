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

#include <utility>
#include <vector>

namespace limsbridge {

class Services;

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
    void Log(const Services& services, bool testMode) const;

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
    //! One result of the source, in 16 bytes: every facility reads it
    //! again, and a long range holds millions of them. The sample and the
    //! time are kept as one 64-bit hash of both, the location and test as
    //! the number of their pair; two results are the same when sample, time,
    //! location and test are. Two results of one location and test that
    //! differ would be taken for one only if their hashes met: for a year
    //! of 15-minute results of 100 variables, once in some 300 million runs.
    struct Result {
        quint64 sampleAndTime = 0;
        quint32 pair = 0;
        //! The result's place among the results first read, with the top bit
        //! telling whether a facility matched it.
        quint32 firstAndMatched = 0;
    };
    static constexpr quint32 kMatched = 0x80000000u;
    //! Results that matched no variable, and per pair of location and test
    //! their count, in the order their first result was read.
    struct Unmatched {
        qint32 results = 0;
        QList<std::pair<quint32, qint32>> pairs;
    };
    //! Merges the results read since the last merge into the blocks, each
    //! result once (with its first place, and matched when any reading
    //! matched it).
    void mergeResults() const;
    Unmatched unmatched() const;
    Counts& current();
    void countRefusal(Outcome outcome);

    QList<Counts> m_facilities;
    qint32 m_commits = 0;
    bool m_commitsTold = false;
    // Every result read, each once, ordered by identity, in blocks of a
    // fixed size: a merge writes new blocks as it frees the old ones, so it
    // never holds two copies of them. The results read since are merged
    // into them now and then.
    mutable std::vector<std::vector<Result>> m_blocks;
    mutable size_t m_mergedSize = 0;
    mutable std::vector<Result> m_pending;
    quint32 m_readCount = 0;
    // The pairs of location and test met, numbered in the order met.
    QHash<QString, QHash<QString, quint32>> m_pairIndex;
    QList<std::pair<QString, QString>> m_pairs;
};

} // namespace limsbridge
