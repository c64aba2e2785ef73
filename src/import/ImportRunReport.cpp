/*
 * Counts what became of each facility's results and keeps every source result read, so that those
 * no facility matched can be listed, then formats the report. BeginFacility opens a row of counts,
 * and the counting calls that follow add to that last row. CountRead stores each reading as a
 * compact Result in m_pending. Once enough have gathered, mergeResults sorts them and merges them
 * into the sorted blocks, folding repeated readings into one entry. unmatched, RunTotals and Lines
 * all merge first and then read the blocks, and Log writes the lines without pairs before the pair
 * lines.
 */
#include "import/ImportRunReport.h"

#include "core/Services.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace limsbridge {

namespace {

constexpr int kPairVerbosity = 5;
// Milliseconds in a day, so that takenAt below orders the date first and the time within it
// second: Julian day 2 at 00:00:01.500 gives 2 × 86400000 + 1500 = 172801500.
constexpr qint64 kMillisecondsPerDay = 86400000;
// The results read between two merges: at least so many, and at least an
// eighth of those merged, so that all merges together cost a few passes
// over what they hold.
constexpr size_t kMergeEvery = 4096;
// Results per block of the merged ones: 64 KiB.
constexpr size_t kBlockSize = 4096;

// Each column is as wide as its heading, so "Lock date" gives a column of 9 characters.
const char* const kHeadings[] = {"Values", "Comments", "Lock date", "Approval", "Overwrite", "Rejected"};

} // namespace

void ImportRunReport::BeginFacility(const QString& facility) {
    Counts counts;
    counts.facility = facility;
    m_facilities << counts;
}

ImportRunReport::Counts& ImportRunReport::current() {
    // Counts that arrive before any facility (a derived run that writes
    // directly) go to an unnamed one.
    if (m_facilities.isEmpty())
        BeginFacility(QString());
    return m_facilities.last();
}

// Written and NotWritten add nothing here; only the two refusals are counted.
void ImportRunReport::countRefusal(Outcome outcome) {
    if (outcome == Outcome::LockDate)
        ++current().lockDate;
    else if (outcome == Outcome::Approval)
        ++current().approval;
}

void ImportRunReport::CountValue(Outcome outcome) {
    if (outcome == Outcome::Written)
        ++current().values;
    countRefusal(outcome);
}

void ImportRunReport::CountComment(Outcome outcome) {
    if (outcome == Outcome::Written)
        ++current().comments;
    countRefusal(outcome);
}

// A location and test pair is given its number the first time it is met; that number is also its
// index in m_pairs.
void ImportRunReport::CountRead(const QString& sample, const QDateTime& taken, const QString& location,
                                const QString& test, bool matched) {
    QHash<QString, quint32>& tests = m_pairIndex[location];
    auto pair = tests.constFind(test);
    if (pair == tests.constEnd()) {
        // The new number is the count of pairs so far, so the first pair gets 0.
        pair = tests.insert(test, quint32(m_pairs.size()));
        m_pairs.append({location, test});
    }
    const qint64 takenAt =
        taken.date().toJulianDay() * kMillisecondsPerDay + taken.time().msecsSinceStartOfDay();
    Result result;
    // The time, mixed by a one-to-one hash, seeds the hash of the sample.
    result.sampleAndTime = quint64(qHash(sample, qHash(takenAt, size_t(0))));
    result.pair = *pair;
    // m_readCount advances on every reading, including repeats by later facilities; the place goes
    // in the low 31 bits and the matched flag in the top bit.
    result.firstAndMatched = m_readCount++ | (matched ? kMatched : 0);
    m_pending.push_back(result);
    // The threshold grows with what has been merged: with 100000 results merged, 12500 readings
    // gather before the next merge; below 32768 merged, the floor of 4096 applies.
    if (m_pending.size() >= std::max(kMergeEvery, m_mergedSize / 8))
        mergeResults();
}

void ImportRunReport::mergeResults() const {
    if (m_pending.empty())
        return;
    // The identity leaves out the matched flag and the place, so readings of one result by
    // different facilities compare equal.
    const auto identity = [](const Result& result) { return std::pair(result.sampleAndTime, result.pair); };
    // In identity order, and of one identity the first place first.
    const auto before = [&identity](const Result& a, const Result& b) {
        // The flag is masked off, so the sort is by identity first and then by place.
        return std::pair(identity(a), a.firstAndMatched & ~kMatched) <
               std::pair(identity(b), b.firstAndMatched & ~kMatched);
    };
    std::sort(m_pending.begin(), m_pending.end(), before);

    std::vector<std::vector<Result>> merged;
    std::vector<Result> block;
    size_t count = 0;
    // Appends a result, or folds it into the last one of the same identity.
    const auto add = [&](const Result& result) {
        // Folding keeps the earlier place and sets matched when either reading was matched.
        if (!block.empty() && identity(block.back()) == identity(result)) {
            Result& last = block.back();
            const quint32 matched = (last.firstAndMatched | result.firstAndMatched) & kMatched;
            last.firstAndMatched =
                std::min(last.firstAndMatched & ~kMatched, result.firstAndMatched & ~kMatched) | matched;
            return;
        }
        if (block.size() == kBlockSize) {
            merged.push_back(std::move(block));
            block = std::vector<Result>();
        }
        if (block.empty())
            block.reserve(kBlockSize);
        block.push_back(result);
        ++count;
    };
    // A result equal to the last one of a full block is folded into it
    // before that block is put away, so each identity stays in one entry.
    auto pending = m_pending.cbegin();
    // The old blocks are already sorted, so one forward walk interleaves the sorted pending
    // results. Since add folds into block.back(), an equal identity coming from either side is
    // folded in either order.
    for (std::vector<Result>& old : m_blocks) {
        for (const Result& result : old) {
            while (pending != m_pending.cend() && before(*pending, result))
                add(*pending++);
            add(result);
        }
        // Swapping with an empty vector frees the old block's memory now, which clear would not.
        std::vector<Result>().swap(old);
    }
    while (pending != m_pending.cend())
        add(*pending++);
    if (!block.empty())
        merged.push_back(std::move(block));
    m_blocks = std::move(merged);
    // The number of distinct results, which sets the next merge threshold.
    m_mergedSize = count;
    m_pending.clear();
}

// Because each identity is one entry after the merge, every unmatched result is counted once
// however many facilities read it.
ImportRunReport::Unmatched ImportRunReport::unmatched() const {
    mergeResults();
    Unmatched unmatched;
    // Per pair: its count and the place of its first unmatched result.
    QHash<quint32, std::pair<quint32, qint32>> pairs;
    for (const std::vector<Result>& block : m_blocks)
        for (const Result& result : block) {
            if (result.firstAndMatched & kMatched)
                continue;
            ++unmatched.results;
            auto known = pairs.find(result.pair);
            if (known == pairs.end())
                known = pairs.insert(result.pair, {result.firstAndMatched, 0});
            known->first = std::min(known->first, result.firstAndMatched);
            ++known->second;
        }
    std::vector<std::pair<quint32, quint32>> order; // first place, pair
    for (auto pair = pairs.cbegin(); pair != pairs.cend(); ++pair)
        order.emplace_back(pair->first, pair.key());
    // Sorting on (first place, pair) lists the pairs in the order their earliest unmatched result
    // was read.
    std::sort(order.begin(), order.end());
    for (const auto& [first, pair] : order)
        unmatched.pairs.append({pair, pairs.value(pair).second});
    return unmatched;
}

// Sums the counts of every facility; the unmatched count comes from the merged results.
ImportRunReport::Totals ImportRunReport::RunTotals() const {
    Totals totals;
    for (const Counts& counts : m_facilities) {
        totals.values += counts.values;
        totals.comments += counts.comments;
        totals.lockDate += counts.lockDate;
        totals.approval += counts.approval;
        totals.overwrite += counts.overwrite;
        totals.rejected += counts.rejected;
    }
    totals.unmatched = unmatched().results;
    return totals;
}

QStringList ImportRunReport::Lines(bool testMode, bool withPairs) const {
    QStringList lines;
    lines << (testMode
                  ? QStringLiteral("Run Report (test run: nothing was stored; this is what a real run would "
                                   "have done) :")
                  : QStringLiteral("Run Report :"));
    // The name column is at least as wide as "Facility" and widens to the longest facility name.
    qsizetype nameWidth = qsizetype(qstrlen("Facility"));
    for (const Counts& counts : m_facilities)
        nameWidth = std::max(nameWidth, counts.facility.size());

    QString heading = QStringLiteral(" ") + QStringLiteral("Facility").leftJustified(nameWidth);
    for (const char* title : kHeadings)
        heading += QStringLiteral("  ") + QString::fromLatin1(title);
    lines << heading;
    for (const Counts& counts : m_facilities) {
        const qint32 values[] = {counts.values,   counts.comments,  counts.lockDate,
                                 counts.approval, counts.overwrite, counts.rejected};
        QString line = QStringLiteral(" ") + counts.facility.leftJustified(nameWidth);
        for (size_t i = 0; i < std::size(values); ++i)
            line += QStringLiteral("  ") + QString::number(values[i]).rightJustified(qstrlen(kHeadings[i]));
        lines << line;
    }

    // The commit count appears only once a writer has told one, and never in a test run.
    if (m_commitsTold && !testMode)
        lines << QStringLiteral(" Transactions committed to the plant database: ") +
                     QString::number(m_commits);

    // Unmatched results, and their locations and tests in the order met.
    const Unmatched results = unmatched();
    lines << QStringLiteral(" Results that matched no variable of any facility: ") +
                 QString::number(results.results);
    if (withPairs)
        for (const auto& [pair, count] : results.pairs)
            lines << QStringLiteral("  ") + m_pairs.at(pair).first + QStringLiteral(" / ") +
                         m_pairs.at(pair).second + QStringLiteral(" : ") + QString::number(count);
    return lines;
}

void ImportRunReport::Log(const Services& services, bool testMode) const {
    const QStringList withoutPairs = Lines(testMode, false);
    for (const QString& line : withoutPairs)
        services.logActivity(line, 0);
    if (!services.activityWanted(kPairVerbosity))
        return;
    const QStringList all = Lines(testMode, true);
    // Lines appends the pair lines last, so they are exactly the lines past the report without
    // pairs.
    for (qsizetype i = withoutPairs.size(); i < all.size(); ++i)
        services.logActivity(all.at(i), kPairVerbosity);
}

} // namespace limsbridge
