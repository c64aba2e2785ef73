#include "import/ImportRunReport.h"

#include "core/ActivityLog.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace limsbridge {

namespace {

constexpr int kPairVerbosity = 5;

const char* const kHeadings[] = {"Values",    "Comments", "Lock date", "Approval",
                                 "Overwrite", "Rejected", "Unmatched"};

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

void ImportRunReport::CountUnmatched(const QString& location, const QString& test) {
    Counts& counts = current();
    ++counts.unmatched;
    const QString pair = location + QStringLiteral(" / ") + test;
    auto found = counts.unmatchedPairs.find(pair);
    if (found == counts.unmatchedPairs.end()) {
        counts.unmatchedPairs.insert(pair, 1);
        counts.pairOrder << pair;
    } else {
        ++*found;
    }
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
        const qint32 values[] = {counts.values,    counts.comments, counts.lockDate, counts.approval,
                                 counts.overwrite, counts.rejected, counts.unmatched};
        QString line = QStringLiteral(" ") + counts.facility.leftJustified(nameWidth);
        for (size_t i = 0; i < std::size(values); ++i)
            line += QStringLiteral("  ") + QString::number(values[i]).rightJustified(qstrlen(kHeadings[i]));
        lines << line;
    }

    if (!withPairs)
        return lines;
    bool titled = false;
    for (const Counts& counts : m_facilities) {
        for (const QString& pair : counts.pairOrder) {
            if (!std::exchange(titled, true))
                lines << QStringLiteral(
                    " Results that matched no variable (facility, location / test : results):");
            lines << QStringLiteral("  ") + counts.facility + QStringLiteral("  ") + pair +
                         QStringLiteral(" : ") + QString::number(counts.unmatchedPairs.value(pair));
        }
    }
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
