/*
 * Counts and reports what one import run does. The writer calls ReportValueWrite,
 * ReportCommentWrite and ReportRejectedResult for each record, and each source read is added
 * through AddReadStatistics; these counters feed the closing statistics block. Durations come from
 * Timer, in seconds since midnight, and every rate divides by a duration floored at
 * kMinimumSeconds. Start must be the first call of a run, because it replaces the whole object and
 * so zeroes every counter.
 */
#include "import/ImportStatistics.h"

#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/DateText.h"
#include "core/RoundToDigits.h"
#include "core/Services.h"
#include "import/WriteRules.h"
#include "platform/DbValue.h"
#include "source/LabResult.h"
#include "source/VariableRecord.h"

#include <algorithm>

namespace limsbridge {

namespace {

// Rates divide by durations; the floor keeps them finite for runs that took
// no measurable time or passed midnight.
constexpr double kMinimumSeconds = 0.00001;

// Builds a leading space, the label, a tab and the value, for example " # Read Total Records
// : <TAB>300".
QString counterLine(const char* label, const QString& value) {
    return QLatin1Char(' ') + QLatin1String(label) + QLatin1Char('\t') + value;
}

} // namespace

// Millisecond precision: 13:30:15.250 gives 48615.25.
double ImportStatistics::Timer() {
    return Clock::now().time().msecsSinceStartOfDay() / 1000.0;
}

// Assigning a fresh object also resets m_showAdditionalInfoWrites to false, so
// setShowAdditionalInfoWrites must be called after Start, not before.
void ImportStatistics::Start() {
    *this = ImportStatistics(*m_services);
    m_startTimer = Timer();
}

void ImportStatistics::AddReadStatistics(double timerBefore, double timerAfter, qint32 recordCount) {
    // A read that passes midnight gives a negative difference, for example 0.2 - 86399.5; the
    // floor turns it into 0.00001 seconds.
    m_readSeconds += std::max(timerAfter - timerBefore, kMinimumSeconds);
    m_readRecords += recordCount;
}

// The head shared by value and comment lines, for example "<date> 14:05  PLANT1:42<TAB>Flow<TAB>",
// after which the value or comment follows.
QString ImportStatistics::LineHead(const QDateTime& writeTime, const VariableRecord& V) {
    return writeTime.toString(QStringLiteral("MM/dd/yyyy HH:mm")) + QStringLiteral("  ") + V.gFacilID() +
           QLatin1Char(':') + QString::number(V.gNumber()) + QLatin1Char('\t') + V.gName() +
           QLatin1Char('\t');
}

void ImportStatistics::ReportValueWrite(const QDateTime& writeTime, const VariableRecord& V,
                                        const QString& valueText, bool logicalWrite, bool physicalWrite,
                                        bool refusedWrite, qint16 ainfoLogicalWrites,
                                        qint16 ainfoPhysicalWrites) {
    Q_UNUSED(ainfoPhysicalWrites);
    const QString head = LineHead(writeTime, V);
    const QString valueLine =
        QStringLiteral("Wrote Data ") + head + valueText + QLatin1Char(' ') + V.gUnits();
    // The three flags are counted independently, so one call can count as a logical write, a
    // physical write and a skipped write at once.
    if (logicalWrite) {
        ++m_logicalWrites;
        m_services->logActivity(valueLine, 0);
        // The additional-info line exists only for a logical write that also wrote some
        // additional-info fields.
        if (ainfoLogicalWrites > 0) {
            const QString ainfoLine = QStringLiteral("Wrote AINFO ") + head +
                                      QString::number(ainfoLogicalWrites) +
                                      QStringLiteral(" additional info fields");
            // When the switch is off the line still reaches the log, at level 1, but not the
            // activity list.
            if (m_showAdditionalInfoWrites)
                m_services->logActivity(ainfoLine, 0);
            else
                m_services->log(ainfoLine, 1);
        }
    }
    if (physicalWrite)
        ++m_physicalWrites;
    // The refused write is logged with the full "Wrote Data" line inside quotes, so the value that
    // was not stored can be seen.
    if (refusedWrite) {
        ++m_skippedWrites;
        m_services->logActivity(
            QStringLiteral("Approval Level of Data (Or Lock Date) disallowed interface to write record '") +
                valueLine + QLatin1Char('\''),
            1);
    }
}

void ImportStatistics::ReportCommentWrite(const QDateTime& writeTime, const VariableRecord& V,
                                          const QString& comment, bool logicalWrite, bool physicalWrite,
                                          bool refusedWrite) {
    const QString line = QStringLiteral("Wrote Comment ") + LineHead(writeTime, V) + comment;
    if (logicalWrite) {
        ++m_logicalWrites;
        m_services->logActivity(line, 0);
    }
    if (physicalWrite)
        ++m_physicalWrites;
    if (refusedWrite) {
        ++m_skippedWrites;
        m_services->logActivity(
            QStringLiteral("Approval Level of Data (Or Lock Date) disallowed interface to write comment '") +
                line + QLatin1Char('\''),
            1);
    }
}

void ImportStatistics::ReportRejectedResult(const LabResult& record, const VariableRecord& V,
                                            const QString& reason) {
    // The rejected result is counted and logged at level 0 with its sample, date, location, test
    // and variable; the write counters are left as they are.
    ++m_rejectedResults;
    m_services->logActivity(
        QStringLiteral("Result rejected: sample '") + DbValue::textOf(record.LimsSampleIdentifier) +
            QStringLiteral("' of ") + DateText::Activity(record.LimsCollectedDate) +
            QStringLiteral(", location '") + record.LimsLocation + QStringLiteral("', test '") +
            record.LimsTest + QStringLiteral("', variable ") + V.gFacilID() + QLatin1Char(':') +
            QString::number(V.gNumber()) + QStringLiteral(" (") + V.gName() + QStringLiteral(") : ") + reason,
        0);
}

QStringList ImportStatistics::RunStatisticsLines() const {
    // Elapsed time runs from the last Start; before any Start, m_startTimer is 0, so this is the
    // time since midnight.
    const double elapsed = std::max(Timer() - m_startTimer, kMinimumSeconds);
    // With no reads counted this gives 0 / 0.00001 = 0 records per second. After any read,
    // m_readSeconds is already at least the floor.
    const double readSeconds = std::max(m_readSeconds, kMinimumSeconds);
    using WriteRules::NumberText;
    // Example: 300 records read over 1.5 read-seconds gives 200 records per second, and 120
    // logical writes over 60 elapsed seconds gives 2 write transactions per second.
    QStringList lines = {
        QStringLiteral("Session Statistics :"),
        counterLine("# of Logical Write Transactions   : ", QString::number(m_logicalWrites)),
        counterLine("# of Physical Write Transactions  : ", QString::number(m_physicalWrites)),
        counterLine("# of Skipped Write Transactions   : ", QString::number(m_skippedWrites)),
        counterLine("# of Source Connection Failures   : ", QString::number(m_sourceConnectionFailures)),
        counterLine("# of Target Connection Failures   : ", QString::number(m_targetConnectionFailures)),
        counterLine("# Seconds Elapsed                 : ", NumberText(RoundToDigits(elapsed, 0))),
        counterLine("# Read Total Records              : ", QString::number(m_readRecords)),
        counterLine("# Read Records per Second         : ",
                    NumberText(RoundToDigits(m_readRecords / readSeconds, 2))),
        counterLine("# Write Transactions per Second   : ",
                    NumberText(RoundToDigits(m_logicalWrites / elapsed, 2))),
    };
    // Rejected results are no part of a run that went well, so the line
    // appears only when there are some, and then it is hard to overlook.
    if (m_rejectedResults > 0)
        lines << counterLine("# of REJECTED Results             : ", QString::number(m_rejectedResults));
    return lines;
}

void ImportStatistics::LogRunStatistics() const {
    // Every line goes to the activity list at level 0, in the order RunStatisticsLines builds
    // them.
    for (const QString& line : RunStatisticsLines())
        m_services->logActivity(line, 0);
}

} // namespace limsbridge
