/*
 * Finds, for one laboratory result, the plant variables it matches through a VariableMatcher, and
 * lets the caller walk them. MatchExists stores the matcher, record and facility, and asks the
 * matcher with or without the UD1 value. It turns the tab-separated reply into a de-duplicated
 * list of facility~id keys. EOF_, MoveNext and CurrentTypeVarRec then walk that list,
 * CurrentTypeVarRec resolving each key to a variable record. getCustomResult answers only after
 * CurrentTypeVarRec has set the current variable.
 */
#include "source/ResultMatchFinder.h"

#include "core/Services.h"
#include "platform/DbValue.h"
#include "source/LabResult.h"
#include "source/VariableMatcher.h"
#include "source/VariableRecord.h"

namespace limsbridge {

namespace {
constexpr int kTraceLevel = 9;
} // namespace

// One finder serves one source record, which rarely matches more than a
// handful of variables: a small table is enough.
ResultMatchFinder::ResultMatchFinder() : m_seenKeys(16, 16, 16) {}

// False until MatchExists has set the matcher. trace dereferences m_matcher, so it is called only
// after this returns true.
bool ResultMatchFinder::tracing() const {
    return m_matcher && m_matcher->services().logger().Verbosity() >= kTraceLevel;
}

void ResultMatchFinder::trace(const QString& line) const {
    m_matcher->services().log(line, kTraceLevel);
}

bool ResultMatchFinder::MatchExists(const VariableMatcher& aCommonTypeVar,
                                    const std::shared_ptr<LabResult>& aCommonTypeLimsMatchRec,
                                    const QString& aFacilID) {
    m_matcher = &aCommonTypeVar;
    if (tracing())
        trace("Begin MatchExists");
    m_record = aCommonTypeLimsMatchRec;
    m_facility = aFacilID;

    const LabResult& record = *aCommonTypeLimsMatchRec;
    const QString ud1 = DbValue::textOf(record.LimsUD1);
    // A non-empty UD1 selects the lookup that also matches on UD1; an empty one matches on
    // location and test alone. The "~" passed here is the separator CurrentTypeVarRec later splits
    // each key on.
    const QString result =
        ud1.isEmpty()
            ? aCommonTypeVar.GetVarFromLocTestL(aFacilID, record.LimsLocation, record.LimsTest, "~")
            : aCommonTypeVar.GetVarFromLocTestLud1(aFacilID, record.LimsLocation, record.LimsTest, ud1, "~");
    if (tracing())
        trace("MatchExists=" + result);
    // An empty reply means no variable matches this record.
    if (result.isEmpty())
        return false;
    SetMatches(result);
    return true;
}

bool ResultMatchFinder::MatchExistsLogbook(QString&, const std::shared_ptr<LabResult>&, const QString&,
                                           const QStringList&, const QStringList&, const QStringList&) {
    return false;
}

// The count is the number of keys kept after de-duplication, and it bounds the walk.
void ResultMatchFinder::SetMatches(const QString& matchList) {
    const QString unique = RemoveDuplicateMatches(matchList);
    m_matches = unique.split('\t');
    m_count = qint32(m_matches.size());
}

// Example: "A~1\tB~2\tA~1" gives "A~1\tB~2". m_seenKeys is never cleared, so keys seen by earlier
// calls on the same finder are dropped as well.
QString ResultMatchFinder::RemoveDuplicateMatches(const QString& matchList) {
    QString kept;
    for (const QString& piece : matchList.split('\t')) {
        if (m_seenKeys.Exists(piece))
            continue;
        m_seenKeys.Add(piece, true);
        if (!kept.isEmpty())
            kept += '\t';
        kept += piece;
    }
    return kept;
}

bool ResultMatchFinder::EOF_() const {
    const bool atEnd = m_cursor >= m_count;
    if (tracing()) {
        trace("Begin EOF check");
        trace(QString("EOF=") + (atEnd ? "True" : "False"));
    }
    return atEnd;
}

void ResultMatchFinder::MoveNext() {
    if (tracing())
        trace("Begin MoveNext");
    ++m_cursor;
    // Clears the current variable, so getCustomResult returns null until CurrentTypeVarRec is
    // called for the new position.
    m_current.reset();
    if (tracing())
        trace("MoveNext=" + QString::number(m_cursor));
}

std::shared_ptr<VariableRecord> ResultMatchFinder::CurrentTypeVarRec() {
    if (tracing())
        trace("Begin CurrentTypeVarRec");
    if (m_count == 0 || m_cursor >= m_count || !m_matcher)
        return nullptr;
    // The key is split at its first '~': "F1~12" gives facility F1 and id 12. An id that is not a
    // number reaches GetVarRecord as 0.
    const QString& key = m_matches[m_cursor];
    const qsizetype tilde = key.indexOf('~');
    const QString facility = key.left(tilde);
    const QString id = key.mid(tilde + 1);
    m_current = m_matcher->GetVarRecord(facility, id.toInt());
    if (tracing())
        trace("CurrentTypeVarRec=" + facility + "~" + id);
    return m_current;
}

qint32 ResultMatchFinder::RecordCound() const {
    if (tracing()) {
        trace("Begin RecordCount");
        trace("RecordCount=" + QString::number(m_count));
    }
    return m_count;
}

QVariant ResultMatchFinder::getCustomResult() const {
    if (tracing())
        trace("Begin getCustomResult");
    // Both the current variable and the source record are required; before CurrentTypeVarRec or
    // after MoveNext this returns a null QVariant.
    if (!m_current || !m_record)
        return QVariant();
    if (tracing())
        trace("getCustomResult=" + DbValue::textOf(m_record->LimsResult));
    return m_record->LimsResult;
}

} // namespace limsbridge
