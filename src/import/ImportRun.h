// One import run: for every facility of a prepared variable gatherer it works
// out the facility's date range, reads the laboratory results of that range,
// finds the plant variables each result belongs to and writes value, comment
// and additional-info fields through a facility writer, with bounded
// reconnection to the source and to the plant database, and closes with a
// statistics block. One object serves one StartImport call.
//
// The writer commits in batches. Until its batch is committed a value is
// only held here, with what it takes to write it again: a batch that fails is
// rolled back and replayed from its first value, and a value is counted and
// reported once, when its batch has been committed.
#pragma once

#include "core/HashTable.h"
#include "import/ImportRunReport.h"
#include "import/ImportStatistics.h"
#include "import/RecoverySettings.h"
#include "import/WriteBatchSettings.h"
#include "platform/DbConnection.h"
#include "source/LabResult.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace limsbridge {

class DbConnection;
class FacilityWriter;
class VariableMatcher;
class VariableRecord;
class UnitConverter;
class VariableGatherer;
class LabSourceReader;
class RunContext;
class ConfigStore;
class SettingReports;

class ImportRun {
public:
    //! Reads the overwrite protection switch ("OPTIONS\DONT_OVERWRITE_OXMO":
    //! when on, a value is not written for a day that already holds one).
    explicit ImportRun(RunContext& run);
    virtual ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    //! The minutes a run's start is moved by (OPTIONS\AUTOMATED_IMPORT\STARTDATE_SHIFT_MINUTE,
    //! -86400 to 86400; no number: none), each replacement told in the log.
    static qint32 StartDateShiftMinutes(const ConfigStore& settings, SettingReports& reports);

    //! Runs the import over every facility of the gatherer, whose
    //! LookupLastRun must be filled, in the run's test mode. True when the run went through all
    //! facilities; false when the variables could not be read, the source
    //! could not be read for any facility, a write failed for good or the
    //! program was asked to end (StopRequested). A result the
    //! plant database refuses, or whose status or symbol number cannot be
    //! read, is reported, counted as rejected and passed over.
    bool StartImport(VariableGatherer& aVarGatgerer);

    //! Values are not written over stored ones ("OPTIONS\DONT_OVERWRITE_OXMO" is "YES").
    bool OverwriteProtected() const { return m_dontOverwrite; }
    //! The run's counters (all 0 before StartImport).
    const ImportStatistics& statistics() const { return m_statistics; }
    //! What became of each facility's results.
    const ImportRunReport& report() const { return m_report; }
    //! Why StartImport returned false, in one sentence; empty after a run that
    //! went through or was asked to end.
    const QString& FailureReason() const { return m_failureReason; }

protected:
    //! For runs that write elsewhere than the plant database: without the
    //! overwrite protection, the switch is neither read nor reported.
    ImportRun(RunContext& run, bool overwriteProtection);

    // The steps of a run, reachable by a derived class so that the write
    // rules can be exercised on their own, and the ones a run with another
    // output or another variable list replaces.

    //! Steps 1 to 4 of a run: matcher, audit user, unit converter, counters.
    //! False when the variables cannot be read.
    bool PrepareRun(VariableGatherer& aVarGatgerer);
    //! Loads the variables' cross-references and the unit converter. False
    //! when the variables cannot be read.
    virtual bool PrepareMatching(VariableGatherer& aVarGatgerer);
    //! A fresh facility writer for the facility. False ends the run with the
    //! reason given to FailRun.
    virtual bool OpenFacilityWriter(const QString& facility, const QDateTime& lockDate);
    virtual void CloseFacilityWriter();
    //! Writes every match of the current source record; false ends the facility
    //! (stopRun: and the run).
    virtual bool WriteRecordMatches(const QString& facility, qint32 recordNumber, bool& stopRun);

    bool ReadSourceWithRecovery(LabSourceReader& source);
    virtual bool WriteResult(const QVariant& result, const QString& comment, const VariableRecord& V,
                             QDateTime slot, const QString& sourceUnits,
                             const std::shared_ptr<HashTable<QString>>& additionalInfo, qint32 approvalLevel,
                             const QDateTime& collectionDate);
    //! True when the variable holds a value for the slot's day; the slot is
    //! replaced by the day (daily) or the slot start (sub-daily).
    bool IsDataWritten(const VariableRecord& V, QDateTime& slot);
    void AddReadStatistics(double timerBefore, double timerAfter, qint32 recordCount);
    void LogRunStatistics();

    RunContext& run() { return m_run; }
    LabSourceReader& source() { return *m_source; }
    FacilityWriter* writer() { return m_writer.get(); }
    bool testMode() const { return m_testMode; }
    const UnitConverter& unitConverter() const { return *m_unitConverter; }
    ImportStatistics& runStatistics() { return m_statistics; }
    ImportRunReport& runReport() { return m_report; }
    //! The record whose matches are being written, for rejection lines.
    void setCurrentRecord(const LabResult* record) { m_record = record; }
    //! The user the record's values are written as: the laboratory's own
    //! audit user of a result approved as the variable says, otherwise the
    //! run's (the collector's write-as user, or the program's own).
    QString AuditUserOf(const LabResult& record) const;
    //! Reports the current record as rejected for the variable.
    void RejectResult(const VariableRecord& V, const QString& reason);
    //! For a result of which neither value nor comment was chosen: a blank one
    //! without comment is passed over, any other is rejected for the variable.
    void RejectUnchosenResult(const VariableRecord& V, const QVariant& result, const QString& comment);
    //! True when the program was asked to end; says once where the run stopped.
    bool StopRequestedAt(const QString& facility);
    //! Records why the run cannot go on (FailureReason).
    void FailRun(const QString& reason) { m_failureReason = reason; }
    //! Commits the writer's open batch, replaying it should the commit fail,
    //! and counts and reports its values. True when nothing is left uncommitted
    //! (also when there is no batch, or no plant-database writer).
    bool CommitBatch();

private:
    // How a write with reconnection ended.
    enum class WriteOutcome {
        Written,
        //! The write failed on a connection that still answers: the result
        //! itself cannot be stored, and trying again would fail again.
        Rejected,
        //! The reconnection attempts were used up.
        Failed,
        //! The program was asked to end while the write waited to reconnect.
        Stopped,
    };

    // What the writer's status members said after a value's last write.
    struct WriterStatus {
        bool logical = false;
        bool physical = false;
        bool refused = false;
        bool lockDate = false;
        QDateTime stamp;
        qint16 ainfoLogical = 0;
        qint16 ainfoPhysical = 0;
    };
    // A value or comment of the open batch: how to write it (again), and what
    // to count and report once its batch is committed.
    struct PendingWrite {
        std::function<bool(bool withAdditionalInfo)> write;
        bool withAdditionalInfo = true;
        bool comment = false;
        //! The matcher's variable, which lives as long as the run.
        const VariableRecord* variable = nullptr;
        LabResult record;
        //! The value's text, or the comment.
        QString text;
        WriterStatus status;
    };

    bool ImportFacility(const QString& facility, bool& stopRun);
    //! Adds the write to the batch and writes it; commits the batch when it is
    //! due. Rejected when this write was refused for good (and reported).
    WriteOutcome WriteInBatch(PendingWrite write);
    //! Writes the batch's values from `from` on, and commits them when asked.
    //! A failure rolls the whole batch back: a transient one is replayed after
    //! a short pause, a bounded number of times; a lost connection is reopened
    //! (with the configured attempts and pause) and the batch replayed; a value
    //! the database refuses on a live connection is rejected and the batch is
    //! replayed without it. Rejected when the batch's last value was so
    //! refused (and reported).
    WriteOutcome PlayBatch(size_t from, bool commit);
    //! Gives the write up after the attempts: says so, and drops the batch.
    WriteOutcome unableToConnect(const QString& error);
    //! Drops the batch of a run asked to end while it waited.
    WriteOutcome stopBatch();
    //! A write of the current record's result for the batch.
    PendingWrite pendingWrite(const VariableRecord& V, const QString& text, bool comment,
                              std::function<bool(bool withAdditionalInfo)> write) const;
    //! Counts and reports the committed batch's values, and forgets them.
    void CountBatch();
    //! Reports a value of the batch as rejected and drops it from the batch.
    void RejectPending(size_t index, const QString& reason);
    //! What the writer's status members say of its last write.
    WriterStatus writerStatus() const;
    static ImportRunReport::Outcome outcomeOf(const WriterStatus& status);
    //! The record's additional info as the facility's column table, or null.
    std::shared_ptr<HashTable<QString>>
    TargetAdditionalInfo(const std::shared_ptr<HashTable<QString>>& additionalInfo,
                         const VariableRecord& V) const;
    void FinishSource();

    RunContext& m_run;
    bool m_dontOverwrite = false;
    //! The collector's write-as user, or empty.
    QString m_writeAsUser;
    std::unique_ptr<VariableMatcher> m_matcher;
    VariableGatherer* m_gatherer = nullptr;
    bool m_testMode = false;
    QDateTime m_runStart;
    std::unique_ptr<LabSourceReader> m_source;
    std::unique_ptr<FacilityWriter> m_writer;
    // The overwrite check's own connection to the facility, kept from one
    // check to the next; it sees only what has been committed.
    std::unique_ptr<DbConnection> m_checkConnection;
    QString m_checkFacility;
    // The SQL dialect of the plant database the check connects to.
    SqlDialect m_checkDialect = SqlDialect::SqlServer;
    // The values of the writer's open batch, in the order written.
    std::vector<PendingWrite> m_batch;
    WriteBatchSettings m_batchSettings;
    // Read once per facility rather than at every value.
    RecoverySettings m_targetRecovery;
    std::unique_ptr<UnitConverter> m_unitConverter;
    ImportStatistics m_statistics;
    ImportRunReport m_report;
    // The record whose matches are being written, for rejection lines.
    const LabResult* m_record = nullptr;
    bool m_stopReported = false;
    QString m_failureReason;
    // Facilities whose results were read, and those whose source could not be read.
    qint32 m_sourceReadFacilities = 0;
    qint32 m_sourceFailedFacilities = 0;
    // The logbook cross-references the matcher reads with the variables.
    QStringList m_logbookIds;
    QStringList m_logbookFacilities;
    QStringList m_logbookCrossReferences;
};

} // namespace limsbridge
