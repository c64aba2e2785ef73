/*
 * Drives one import run. StartImport prepares the matcher, source reader, unit converter and
 * counters. For each facility of the gatherer it opens a facility writer, reads the source over
 * the facility's date range with reconnection, and writes every variable match of each record. It
 * then commits the batch before moving the facility's last-run date on. The writer is closed, with
 * its batch committed, after every facility however it ended. Stop requests are checked between
 * facilities and between single match writes, and the first one seen is logged once.
 */
#include "import/ImportRun.h"
#include "import/ImportProgress.h"
#include "import/RunContext.h"
#include "import/WriteRules.h"

#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/DateText.h"
#include "core/Services.h"
#include "core/SettingValues.h"
#include "core/ValueConversions.h"
#include "plantdb/AuditUser.h"
#include "plantdb/FacilityWriter.h"
#include "plantdb/RunDates.h"
#include "plantdb/VariableGatherer.h"
#include "plantdb/VariableTypeCode.h"
#include "platform/DbConnection.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"
#include "platform/StopRequest.h"
#include "source/LabResult.h"
#include "source/LabSourceReader.h"
#include "source/ResultMatchFinder.h"
#include "source/UnitConverter.h"
#include "source/VariableMatcher.h"
#include "source/VariableRecord.h"

#include <cmath>
#include <utility>

namespace limsbridge {

// The public constructor always reads and reports the overwrite protection switch.
ImportRun::ImportRun(RunContext& run) : ImportRun(run, true) {}

ImportRun::ImportRun(RunContext& run, bool overwriteProtection) : m_run(run), m_statistics(run.services()) {
    if (!overwriteProtection)
        return;
    // Only the exact text "YES" turns protection on; any other text, including an absent setting,
    // leaves it off.
    m_dontOverwrite =
        run.settings().item(QStringLiteral("OPTIONS\\DONT_OVERWRITE_OXMO")) == QLatin1String("YES");
    if (m_dontOverwrite)
        m_run.logActivity(QStringLiteral("Configuration set to 'Not' overwrite OXMO data"), 0);
}

ImportRun::~ImportRun() = default;

qint32 ImportRun::StartDateShiftMinutes(const ConfigStore& settings, SettingReports& reports) {
    // At most a day either way, as the service settings allow; no number: no shift.
    constexpr NumberRule kShift{0, -86400, 86400, -86400};
    // nearbyint rounds halves to even under the default rounding mode, so 2.5 minutes becomes 2.
    return qint32(std::nearbyint(SettingValues::Number(
        settings, QStringLiteral("OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE"), kShift, reports)));
}

bool ImportRun::PrepareRun(VariableGatherer& aVarGatgerer) {
    // Each run tells its own log which settings it could not use.
    m_run.settingReports().forget();
    m_matcher = std::make_unique<VariableMatcher>(m_run.services(), m_run.settings());
    m_gatherer = &aVarGatgerer;
    m_source = std::make_unique<LabSourceReader>(m_run.services(), m_run.settings());
    // The reader keeps a pointer to the run context's map, which must outlive the reader.
    m_source->setAdditionalInfoMap(&m_run.additionalInfo());
    m_testMode = m_run.testMode();

    if (!PrepareMatching(aVarGatgerer))
        return false;

    m_writeAsUser = aVarGatgerer.CollectorWriteAsUser().trimmed();
    // LookupLastRun may be null here; ImportFacility later dereferences it unchecked, which is why
    // the header requires it to be filled.
    if (aVarGatgerer.LookupLastRun)
        aVarGatgerer.LookupLastRun->setAuditUser(AuditUserName(m_writeAsUser));
    m_runStart = Clock::now();
    m_statistics.Start();
    m_statistics.setShowAdditionalInfoWrites(
        m_run.settings().item(QStringLiteral("TARGET\\AINFO\\LOGNUMBERWRITES")) == QLatin1String("TRUE"));
    // A fresh report per run keeps earlier totals out of this run's outcome.
    m_report = ImportRunReport();
    return true;
}

bool ImportRun::PrepareMatching(VariableGatherer& aVarGatgerer) {
    m_logbookIds.clear();
    m_logbookFacilities.clear();
    m_logbookCrossReferences.clear();
    if (!m_matcher->ReadZuriVARU(aVarGatgerer, m_logbookIds, m_logbookFacilities, m_logbookCrossReferences))
        return false;
    m_unitConverter = std::make_unique<UnitConverter>();
    m_unitConverter->Init(m_run.settings(), m_run.services().logger());
    return true;
}

bool ImportRun::StartImport(VariableGatherer& aVarGatgerer) {
    // Clearing first keeps a reason from an earlier call from surviving into a run that goes
    // through or is stopped.
    m_failureReason.clear();
    if (!PrepareRun(aVarGatgerer)) {
        m_failureReason = QStringLiteral("The variables to import into could not be read.");
        return false;
    }

    int facilityIndex = 0;
    m_sourceReadFacilities = 0;
    m_sourceFailedFacilities = 0;
    for (aVarGatgerer.MoveFirst(); !aVarGatgerer.EOF_Facility(); aVarGatgerer.MoveNext_Facility()) {
        // A stop requested between facilities ends the run before the next facility is announced,
        // without FinishSource or the statistics block.
        if (StopRequestedAt(aVarGatgerer.Current_Facility()))
            return false;
        // Pre-incrementing makes the index 1-based, as ImportProgress expects.
        m_run.progress().facility(
            ++facilityIndex, aVarGatgerer.TotalFacility(), aVarGatgerer.Current_Facility(),
            aVarGatgerer.FacilID2FacilNameHash
                ? aVarGatgerer.FacilID2FacilNameHash->Item(aVarGatgerer.Current_Facility())
                : QString());
        bool stopRun = false;
        ImportFacility(aVarGatgerer.Current_Facility(), stopRun);
        // The writer is closed before stopRun is tested, so a facility interrupted mid-run still
        // commits its open batch.
        CloseFacilityWriter();
        if (stopRun)
            return false;
    }

    FinishSource();
    LogRunStatistics();
    m_report.Log(m_run.services(), m_testMode);
    // A run that read nothing because the source never opened has imported
    // nothing it was asked to, whatever else went well.
    if (m_sourceFailedFacilities > 0 && m_sourceReadFacilities == 0) {
        m_failureReason =
            QStringLiteral("Unable to connect to source: the results of no facility could be read.");
        return false;
    }
    return true;
}

bool ImportRun::ImportFacility(const QString& facility, bool& stopRun) {
    RunDates& lastRun = *m_gatherer->LookupLastRun;
    // runEnd is the end date that is persisted as the last-run date once the facility's values are
    // committed.
    const QDateTime runEnd = lastRun.enddate(facility);
    const QString facilityName =
        m_gatherer->FacilID2FacilNameHash ? m_gatherer->FacilID2FacilNameHash->Item(facility) : QString();
    m_report.BeginFacility(facility);
    m_run.logActivity(QStringLiteral("Processing facility '") + facilityName + QStringLiteral("' (") +
                          facility + QLatin1Char(')'),
                      0);

    // A lock-date violation skips only this facility: stopRun stays false, so the loop goes on to
    // the next one.
    if (lastRun.ViolatesLockDate(facility)) {
        m_run.logActivity(QStringLiteral("Unable to import into '") + facilityName +
                              QStringLiteral("' because selected date range violates Lock Date of ") +
                              DateText::General(lastRun.LockDate(facility)),
                          0);
        return false;
    }

    QDateTime start = lastRun.StartDate(facility);
    const QDateTime end = lastRun.enddate(facility);
    // The shift is read again for each facility; a shift of -60 moves the start back by 3600
    // seconds.
    const qint32 shift = StartDateShiftMinutes(m_run.settings(), m_run.settingReports());
    if (shift != 0)
        start = start.addSecs(qint64(shift) * 60);

    m_source->PrepareForNextFacility(facility);
    m_run.logActivity(QStringLiteral("Date Range for import into ") + facility +
                          QStringLiteral(" is set to ") + DateText::Activity(start) + QStringLiteral(" to ") +
                          DateText::Activity(end),
                      0);

    // Failing to open a writer ends the whole run, not just this facility.
    if (!OpenFacilityWriter(facility, lastRun.LockDate(facility))) {
        stopRun = true;
        return false;
    }
    m_source->setStartDate(start);
    m_source->setenddate(end);

    m_run.logActivity(QStringLiteral("Loading records from source ..."), 0);
    if (!ReadSourceWithRecovery(*m_source)) {
        // A source that could not be read ends the run only when a stop was requested; otherwise
        // the next facility is tried.
        stopRun = StopRequestedAt(facility);
        ++m_sourceFailedFacilities;
        return false;
    }
    ++m_sourceReadFacilities;
    m_run.logActivity(QStringLiteral("Loaded ") + QString::number(m_source->RecordCount()) +
                          QStringLiteral(" record(s) from source."),
                      0);

    // Record numbers are 1-based, and progress is reported before the record's matches are
    // written.
    for (qint32 recordNumber = 1; !m_source->EOF_LimsRec(); ++recordNumber) {
        m_run.progress().record(recordNumber, m_source->RecordCount());
        // On a false return the source is not advanced; the facility ends with its batch still
        // open for CloseFacilityWriter.
        if (!WriteRecordMatches(facility, recordNumber, stopRun))
            return false;
        m_source->MoveNext_LimsRec();
    }

    // The last-run date moves on only over values that are stored.
    if (!CommitBatch()) {
        stopRun = true;
        StopRequestedAt(facility);
        return false;
    }
    // A test run stores nothing, its last-run dates included.
    if (!m_source->HoldLastRundate() && m_run.scheduled() && !m_testMode) {
        // A failed persist is only logged; the facility still counts as imported.
        if (!lastRun.PersistLastRunDate(m_gatherer->CollectorID(), facility, runEnd))
            m_run.logActivity(
                QStringLiteral("WARNING : Unable to persist Last Run Date ") + DateText::General(runEnd), 0);
    }
    return true;
}

bool ImportRun::WriteRecordMatches(const QString& facility, qint32 recordNumber, bool& stopRun) {
    // A batch old enough is committed even while few results match.
    if (m_writer && m_writer->BatchDue() && !CommitBatch()) {
        stopRun = true;
        StopRequestedAt(facility);
        return false;
    }
    const std::shared_ptr<LabResult> record = m_source->Get_LimsRec();
    // A missing record is passed over, and the caller still moves to the next one.
    if (!record)
        return true;

    ResultMatchFinder finder;
    const bool matched = finder.MatchExists(*m_matcher, record, facility);
    // Every record is counted as read, matched or not, with its sample, date, location and test.
    m_report.CountRead(DbValue::textOf(record->LimsSampleIdentifier), record->LimsCollectedDate,
                       record->LimsLocation, record->LimsTest, matched);
    if (!matched) {
        QString logBookId;
        finder.MatchExistsLogbook(logBookId, record, facility, m_logbookIds, m_logbookFacilities,
                                  m_logbookCrossReferences);
        // Checking the level first avoids building the line when activity at level 9 is not
        // logged.
        if (m_run.activityWanted(9))
            m_run.logActivity(QStringLiteral("Variable or logbook not found for source record #") +
                                  QString::number(recordNumber),
                              9);
        return true;
    }

    if (m_run.activityWanted(3))
        m_run.logActivity(QStringLiteral("Found ") + QString::number(finder.RecordCound()) +
                              QStringLiteral(" variables matching source record #") +
                              QString::number(recordNumber),
                          3);
    // m_record lets RejectResult name the record while its matches are written; `record` keeps it
    // alive during this loop.
    m_record = record.get();
    for (; !finder.EOF_(); finder.MoveNext()) {
        // Each match is a write of its own: a stop request ends the run
        // between two of them, never in the middle of one.
        if (StopRequestedAt(facility)) {
            stopRun = true;
            return false;
        }
        const std::shared_ptr<VariableRecord> V = finder.CurrentTypeVarRec();
        // A match without a variable record is skipped without being counted.
        if (!V)
            continue;
        const QVariant result = finder.getCustomResult();
        const QDateTime slot = VariableTypeCode::SlotStart(record->LimsCollectedDate, V->gVarType());
        qint32 approvalLevel = 0;
        // A default status takes the variable's own approval level; any other status must itself
        // convert to a number, so "3" gives level 3.
        if (WriteRules::IsDefaultStatus(record->LimsResultStatus)) {
            approvalLevel = V->gDataApproval();
        } else {
            // When the conversion raises, only this match is rejected, with the error number, its
            // description and the status text; the loop goes on with the next match.
            try {
                approvalLevel = ValueConversions::toLong(record->LimsResultStatus);
            } catch (const RaisedError& error) {
                RejectResult(*V, QString::number(error.number()) + QStringLiteral(" - ") +
                                     error.description() + QStringLiteral(" (result status '") +
                                     DbValue::textOf(record->LimsResultStatus) + QStringLiteral("')"));
                continue;
            }
        }
        // WriteResult returning false means the write failed for good, which stops the whole run.
        if (!WriteResult(result, record->LIMSResultComment, *V, slot, DbValue::textOf(record->LimsUnits),
                         record->LimsAINFO, approvalLevel, record->LimsCollectedDate)) {
            stopRun = true;
            StopRequestedAt(facility);
            return false;
        }
    }
    return true;
}

QString ImportRun::AuditUserOf(const LabResult& record) const {
    // The laboratory's audit user applies only to results with the default status and a non-empty
    // user. Every other case falls back to the collector's write-as user or the program's own.
    if (WriteRules::IsDefaultStatus(record.LimsResultStatus)) {
        const QString laboratoryUser = DbValue::textOf(record.LimsAuditUser);
        if (!laboratoryUser.isEmpty())
            return laboratoryUser;
    }
    return AuditUserName(m_writeAsUser);
}

void ImportRun::RejectResult(const VariableRecord& V, const QString& reason) {
    // The rejection is counted even when no current record is set; only the detailed report needs
    // m_record.
    m_report.CountRejected();
    if (m_record)
        m_statistics.ReportRejectedResult(*m_record, V, reason);
}

bool ImportRun::StopRequestedAt(const QString& facility) {
    if (!StopRequested())
        return false;
    // std::exchange returns the previous flag, so only the first stop seen in a run is logged.
    if (!std::exchange(m_stopReported, true))
        m_run.logActivity(QStringLiteral("Import stopped because the program was asked to end; facility '") +
                              facility + QStringLiteral("' keeps its last-run date."),
                          0);
    return true;
}

bool ImportRun::OpenFacilityWriter(const QString& facility, const QDateTime& lockDate) {
    // A new writer for each facility takes the facility, lock date, test mode, audit user and
    // server clock. Batch limits and target recovery settings are read again for each facility.
    m_writer = std::make_unique<FacilityWriter>(m_run.services(), m_run.settings());
    m_writer->setfacilID(facility);
    m_writer->setLockDate(lockDate);
    m_writer->setTestMode(m_testMode);
    m_writer->setAuditUser(AuditUserName(m_writeAsUser));
    m_writer->setServerClock(&m_run.serverClock());
    m_batchSettings = WriteBatchSettings::Read(m_run.settings(), m_run.settingReports());
    m_targetRecovery =
        RecoverySettings::Read(m_run.settings(), QStringLiteral("TARGET"), m_run.settingReports());
    m_writer->setBatchLimits(m_batchSettings.values, m_batchSettings.milliseconds);
    return true;
}

// A run asked to end commits the batch in progress here: its values are
// counted, and the facility keeps its last-run date all the same.
void ImportRun::CloseFacilityWriter() {
    if (m_writer) {
        // Commits are counted from the writer before it is destroyed; the count is lost once it is
        // reset.
        CommitBatch();
        m_report.CountCommits(m_writer->Commits());
    }
    m_batch.clear();
    m_writer.reset();
    // Dropping the check connection makes the next facility's overwrite check open its own.
    m_checkConnection.reset();
}

void ImportRun::FinishSource() {
    // Only std::exception is caught; the failure is logged at level 1 and the run's result is
    // unaffected.
    try {
        if (m_source)
            m_source->FinishRun_CleanUp();
    } catch (const std::exception&) {
        m_run.log(QStringLiteral("Error after all facilities processed data in Cleaning Up"), 1);
    }
}

// Forwards to the run's statistics, which ReadSourceWithRecovery fills after each successful read.
void ImportRun::AddReadStatistics(double timerBefore, double timerAfter, qint32 recordCount) {
    m_statistics.AddReadStatistics(timerBefore, timerAfter, recordCount);
}

void ImportRun::LogRunStatistics() {
    m_statistics.LogRunStatistics();
}

} // namespace limsbridge
