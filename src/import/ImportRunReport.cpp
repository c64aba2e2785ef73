#include "import/ImportRunReport.h"

#include "core/ActivityLog.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace limsbridge {

namespace {

constexpr int kPairVerbosity = 5;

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

void ImportRunReport::CountRead(const QString& sample, const QDateTime& taken, const QString& location,
                                const QString& test, bool matched) {
    const ResultKey key{sample, taken.date().toJulianDay(), taken.time().msecsSinceStartOfDay(), location,
                        test};
    const auto known = m_resultIndex.constFind(key);
    if (known == m_resultIndex.constEnd()) {
        m_resultIndex.insert(key, m_results.size());
        m_results.append({location + QStringLiteral(" / ") + test, matched});
    } else if (matched) {
        m_results[*known].matched = true;
    }
}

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
    totals.unmatched = qint32(std::count_if(m_results.cbegin(), m_results.cend(),
                                            [](const Result& result) { return !result.matched; }));
    return totals;
}

QStringList ImportRunReport::Lines(bool testMode, bool withPairs) const {
    QStringList lines;
    lines << (testMode
                  ? QStringLiteral("Run Report (test run: nothing was stored; this is what a real run would "
                                   "have done) :")
                  : QStringLiteral("Run Report :"));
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

    if (m_commitsTold && !testMode)
        lines << QStringLiteral(" Transactions committed to the plant database: ") +
                     QString::number(m_commits);

    // Unmatched results, and their locations and tests in the order met.
    QHash<QString, qint32> pairCounts;
    QStringList pairOrder;
    qint32 unmatched = 0;
    for (const Result& result : m_results) {
        if (result.matched)
            continue;
        ++unmatched;
        qint32& count = pairCounts[result.pair];
        if (count++ == 0)
            pairOrder << result.pair;
    }
    lines << QStringLiteral(" Results that matched no variable of any facility: ") +
                 QString::number(unmatched);
    if (withPairs)
        for (const QString& pair : pairOrder)
            lines << QStringLiteral("  ") + pair + QStringLiteral(" : ") +
                         QString::number(pairCounts.value(pair));
    return lines;
}

void ImportRunReport::Log(bool testMode) const {
    const QStringList withoutPairs = Lines(testMode, false);
    for (const QString& line : withoutPairs)
        LogActivity(line, 0);
    if (!ActivityLevelWanted(kPairVerbosity))
        return;
    const QStringList all = Lines(testMode, true);
    for (qsizetype i = withoutPairs.size(); i < all.size(); ++i)
        LogActivity(all.at(i), kPairVerbosity);
}

} // namespace limsbridge
