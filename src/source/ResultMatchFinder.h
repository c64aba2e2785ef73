// Turns one laboratory result into the list of plant variables it is written
// to, and lets the import walk that list. Every step leaves a trace line in the
// log at verbosity 9.
#pragma once

#include "core/HashTable.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace limsbridge {

class LabResult;
class VariableMatcher;
class VariableRecord;

class ResultMatchFinder {
public:
    ResultMatchFinder();

    bool MatchExists(const VariableMatcher& aCommonTypeVar,
                     const std::shared_ptr<LabResult>& aCommonTypeLimsMatchRec, const QString& aFacilID);
    //! Logbook cross-references are not matched: always false.
    bool MatchExistsLogbook(QString& LogBookID, const std::shared_ptr<LabResult>& aCommonTypeLimsMatchRec,
                            const QString& aFacilID, const QStringList& LBID, const QStringList& LBFFN,
                            const QStringList& LBXREF);
    bool EOF_() const;
    void MoveNext();
    std::shared_ptr<VariableRecord> CurrentTypeVarRec();
    qint32 RecordCound() const;
    //! The result of the source record for the current variable; null without one.
    QVariant getCustomResult() const;

private:
    void SetMatches(const QString& matchList);
    QString RemoveDuplicateMatches(const QString& matchList);
    bool tracing() const;
    void trace(const QString& line) const;

    std::shared_ptr<LabResult> m_record;
    const VariableMatcher* m_matcher = nullptr;
    QString m_facility;
    std::shared_ptr<VariableRecord> m_current;
    QStringList m_matches;
    qint32 m_cursor = 0;
    qint32 m_count = 0;
    HashTable<bool> m_seenKeys;
};

} // namespace limsbridge
