// Writes the values, comments and additional-info fields of one facility into
// its schema of the plant database on behalf of an import run. It owns the
// facility connection, sends each value to the daily or the sub-daily
// interface of the variable's frequency, applies the facility's lock date and
// the approval-level rule, honours test mode (everything is checked and
// counted, nothing is stored), and tells through its public status members
// what happened to the last value.
//
// Outside test mode the writes go into batches: the first write opens a
// transaction that holds the following ones until the caller commits it
// (BatchDue says when a batch is full or old enough). A failed write rolls the
// open batch back, so the caller, which keeps the batch's values, replays them.
//
// The procedure wrappers are built once per connection (and per frequency) and
// reused for every write. A dead connection must fail the write that meets it,
// so every write first makes sure the connection is alive; see EnsureConnection.
#pragma once

#include "core/HashTable.h"
#include "plantdb/AuditUser.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <array>
#include <memory>

namespace limsbridge {

class ConfigStore;
class Services;
class DailyComments;
class ServerClock;
class SubDailyValues;
class DailyValues;
class DbConnection;
class DbTransaction;

class FacilityWriter {
public:
    //! Connects with the settings, which must outlive it.
    FacilityWriter(const Services& services, const ConfigStore& settings);
    ~FacilityWriter();
    FacilityWriter(const FacilityWriter&) = delete;
    FacilityWriter& operator=(const FacilityWriter&) = delete;

    // What happened to the last value or comment; the import run reads these
    // after every call.
    //! The last call stored something in the database.
    bool PerfromedPhysicalWrite = false;
    //! The last call would have stored (true in test mode too).
    bool PerfromedLogicalWrite = false;
    //! The last value was refused because of the lock date or the approval level.
    bool ApprovalLevelDisabledWrite = false;
    //! Of those, refused because the day or slot lies before the lock date.
    bool LockDateDisabledWrite = false;
    //! Day or slot start of the last value handled; the zero date before any.
    QDateTime PerfromedWriteDateStamp;
    //! Additional-info fields handled for the last value.
    qint16 PerformedAINFOfieldsLogicalWrite = 0;
    //! Additional-info fields stored for the last value (0 in test mode).
    qint16 PerformedAINFOfieldsPhysicalWrite = 0;
    //! Why the last value or comment failed, as "number - description" of the
    //! database's error; empty when it did not fail or nothing was tried.
    QString LastWriteError;
    //! The last failure was of the kind that may pass when tried again a
    //! little later (a deadlock, a lock or statement time-out).
    bool LastWriteTransient = false;
    //! The last value's additional-info fields failed inside a batch, which
    //! was therefore rolled back: the value itself did not fail, and is to be
    //! written again without them.
    bool AdditionalInfoRolledBack = false;

    //! The facility's file name; nothing is written while it is empty.
    void setfacilID(const QString& facility) { m_facilID = facility; }
    //! The facility's lock date; nothing is written while it is the zero date (or invalid).
    void setLockDate(const QDateTime& lockDate) { m_lockDate = lockDate; }
    //! Check and count, but store nothing (and open no transaction).
    void setTestMode(bool testMode) { m_testMode = testMode; }
    //! The user stamped on what is written from now on (the program's own by
    //! default); a write replayed later must set its own again.
    void setAuditUser(const QString& user);
    //! The clock the additional-info rows are stamped by (not owned; without
    //! one, the local clock).
    void setServerClock(const ServerClock* clock) { m_serverClock = clock; }
    //! Writes in batches from now on: a batch is due for its commit once it
    //! holds `values` values or is `milliseconds` old. Without this call every
    //! write stands on its own (autocommit).
    void setBatchLimits(qint32 values, qint32 milliseconds);

    //! A transaction holds values not yet committed.
    bool BatchOpen() const;
    //! The open batch is full or old enough to be committed.
    bool BatchDue() const;
    //! Values written in the open batch (0 when none is open).
    qint32 BatchValues() const { return m_batchValues; }
    //! Commits the open batch (true when none is open). False when the
    //! database refused: the batch is then lost and LastWriteError says why.
    bool CommitBatch();
    //! Drops the open batch; never raises.
    void RollbackBatch();
    //! Batches committed so far.
    qint32 Commits() const { return m_commits; }

    //! Closes the facility connection (errors ignored) and drops it; the next
    //! write opens a new one.
    void DestroyConnection();
    //! True when the connection exists and answers the probe query.
    bool ConnectionAlive();

    //! Writes a value (and its additional-info fields) for the variable at the
    //! day or slot of DateStamp. False when nothing could be tried (no facility,
    //! no lock date, no connection) or the database failed; a refusal by lock
    //! date or approval level is a success with ApprovalLevelDisabledWrite set.
    //! dtLimsCollectDate is accepted for the callers' sake and not used.
    bool WriteToZuriVARU(const QString& Vartype, qint32 varId, const QDateTime& DateStamp, double CurValue,
                         const QString& textValue, qint32 ApprovalLevel,
                         const HashTable<QString>* AdditionalInfoHash = nullptr,
                         const QDateTime& dtLimsCollectDate = QDateTime());
    //! Writes a comment (cut to 2000 characters) and the additional-info fields.
    bool WriteCOMtoZuriVARU(const QString& Vartype, qint32 varId, const QDateTime& DateStamp,
                            const QString& comment, const HashTable<QString>* AdditionalInfoHash = nullptr);

    //! The open facility connection, or null; for diagnostics and tests.
    DbConnection* connection() const { return m_connection.get(); }

private:
    // Where the values of a variable type go: the daily procedures, or the
    // sub-daily ones of a frequency, and the table of its additional info.
    struct Target {
        bool daily = true;
        qint32 intervalsPerDay = 1;
        QString valueTable;
    };
    //! Decoded once per type code and kept, since a run writes many values of few types.
    Target TargetOf(const QString& vartype);

    void CloseConnectionQuietly();
    //! Opens the batch's transaction unless one is open (or in test mode).
    bool joinBatch();
    //! Fields that failed inside a batch: rolls it back and says so.
    void additionalInfoFailed();
    bool OpenFacilityConnection();
    bool EnsureConnection();
    //! After a failed statement: when the write skipped the probe and this was
    //! its first statement, asks the probe now. True when the connection no
    //! longer answers it; the write then fails as it would have at the probe,
    //! silently and before anything else is tried.
    bool lostAtOwedProbe();
    //! Keeps the error of a failed value write and logs it, unless lostAtOwedProbe().
    void logWriteError(const QString& line);
    //! Keeps the error of a failed comment write; comments log nothing here.
    void noteCommentError(const QString& line);
    template <class Seek, class Write>
    bool store(const QDateTime& stamp, qint32 approvalLevel, Seek seek, Write write);
    void writeFailed(bool value, const QString& error);
    bool WriteDailyValue(qint32 varId, const QDateTime& day, double value, const QString& textValue,
                         qint32 approvalLevel);
    bool WriteSubDailyValue(qint32 intervalsPerDay, qint32 varId, const QDateTime& slotStart, double value,
                            const QString& textValue, qint32 approvalLevel);
    bool WriteDailyComment(qint32 varId, const QDateTime& day, const QString& comment);
    bool WriteSubDailyComment(qint32 intervalsPerDay, qint32 varId, const QDateTime& slotStart,
                              const QString& comment);
    bool WriteToZuriVARUainfo(const QString& valueTable, qint32 varId, const QDateTime& dateStamp,
                              const HashTable<QString>& table);
    void DumpAdditionalInfo(const QString& label, const HashTable<QString>& table, int verbosity) const;

    void resetStatus(bool withAdditionalInfoCounts);
    bool canWrite() const;
    //! True (and the status set) when the day or slot start lies before the lock date.
    bool refusedByLockDate(const QDateTime& dayOrSlotStart);
    //! One-second variables have no write procedures in the plant database.
    bool refuseOneSecondValue(qint32 varId, const QDateTime& slotStart, const char* what);

    DailyValues& datatbl();
    DailyComments& comments();
    SubDailyValues& dataDD(qint32 intervalsPerDay);

    const Services& m_services;
    const ConfigStore& m_settings;
    QString m_facilID = QStringLiteral("0");
    QString m_auditUser = AuditUserName();
    const ServerClock* m_serverClock = nullptr;
    QDateTime m_lockDate;
    bool m_testMode = false;
    std::unique_ptr<DbConnection> m_connection;
    // The open batch, on m_connection; it goes before the connection.
    std::unique_ptr<DbTransaction> m_batch;
    qint32 m_batchValues = 0;
    QElapsedTimer m_batchAge;
    // 0 while writes are not batched.
    qint32 m_batchLimit = 0;
    qint32 m_batchMilliseconds = 0;
    qint32 m_commits = 0;
    // The connection has answered the probe query since it was opened.
    bool m_probeAnswered = false;
    // The current write skipped the probe and has not yet run a statement.
    bool m_probeOwed = false;
    // The current write's first statement failed and so did the owed probe.
    bool m_lostAtProbe = false;
    // Bound to m_connection; dropped with it.
    std::unique_ptr<DailyValues> m_datatbl;
    std::unique_ptr<DailyComments> m_comments;
    struct SubDaily {
        qint32 intervalsPerDay = 0;
        std::unique_ptr<SubDailyValues> data;
    };
    // One per frequency in use (there are six sub-daily frequencies).
    std::array<SubDaily, 8> m_subDaily;
    QHash<QString, Target> m_targets;
};

} // namespace limsbridge
