#include "csvcloud/CsvImportRun.h"

#include "core/Clock.h"
#include "import/RunContext.h"
#include "import/WriteRules.h"
#include "source/VariableRecord.h"

namespace limsbridge {

CsvImportRun::CsvImportRun(RunContext& run) : ImportRun(run, false) {}

CsvImportRun::~CsvImportRun() = default;

bool CsvImportRun::OpenFacilityWriter(const QString& facility, const QDateTime& lockDate) {
    CsvOutputTarget target;
    if (m_target) {
        // The run's first writer has emptied the file when asked to; the
        // later ones add to it.
        target = {m_target->fullPath, false};
    } else {
        target = ConfiguredCsvOutputTarget(run().csv(), Clock::now());
        m_target = target;
    }
    m_csvWriter = std::make_unique<CsvFacilityWriter>(run().services(), target);
    m_csvWriter->setfacilID(facility);
    m_csvWriter->setLockDate(lockDate);
    m_csvWriter->setTestMode(testMode());
    // Without its file the run has nothing to write into, and an upload
    // after it would send whatever file an earlier run left there.
    if (!m_csvWriter->FileCreated()) {
        FailRun(m_csvWriter->OpenFailure());
        return false;
    }
    return true;
}

void CsvImportRun::CloseFacilityWriter() {
    m_csvWriter.reset();
}

bool CsvImportRun::WriteCsvValue(const VariableRecord& V, const QDateTime& stamp, double number,
                                 const QString& text, qint32 approvalLevel, const QString& location,
                                 const QString& test) {
    if (!m_csvWriter->WriteToZuriVARU(V.gVarType(), V.gID(), stamp, number, text, approvalLevel, nullptr,
                                      location, test))
        return false;
    runReport().CountValue(ImportRunReport::Outcome::Written);
    runStatistics().ReportValueWrite(
        m_csvWriter->PerfromedWriteDateStamp, V, text, m_csvWriter->PerfromedLogicalWrite,
        m_csvWriter->PerfromedPhysicalWrite, m_csvWriter->ApprovalLevelDisabledWrite,
        m_csvWriter->PerformedAINFOfieldsLogicalWrite, m_csvWriter->PerformedAINFOfieldsPhysicalWrite);
    return true;
}

bool CsvImportRun::WriteResult(const QVariant& result, const QString& comment, const VariableRecord& V,
                               QDateTime slot, const QString& sourceUnits,
                               const std::shared_ptr<HashTable<QString>>& additionalInfo,
                               qint32 approvalLevel, const QDateTime& collectionDate) {
    // The file has no additional-info columns.
    Q_UNUSED(additionalInfo);
    Q_UNUSED(collectionDate);
    bool chosen = false;
    const WriteRules::ValueChoice choice = WriteRules::ChooseValue(result, V, sourceUnits, unitConverter());
    if (choice.writeValue) {
        if (!WriteCsvValue(V, slot, choice.number, choice.text, approvalLevel, V.gLimsLocation(),
                           V.gLimsTest()))
            return false;
        chosen = true;
    }
    // A comment has no place in the file; it still makes the result count as handled.
    if (!WriteRules::AssembleComment(choice.commentPart, comment).isNull())
        chosen = true;

    if (!chosen)
        RejectUnchosenResult(V, result, comment);
    return true;
}

} // namespace limsbridge
