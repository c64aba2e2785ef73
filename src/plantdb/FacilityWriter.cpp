#include "plantdb/FacilityWriter.h"

#include "core/DateText.h"
#include "core/Services.h"
#include "core/ValueConversions.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/DailyComments.h"
#include "plantdb/DailyValues.h"
#include "plantdb/SubDailyValues.h"
#include "plantdb/VariableTypeCode.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbTransaction.h"
#include "platform/RaisedError.h"

#include <exception>
#include <type_traits>
#include <utility>

namespace limsbridge {

namespace {

constexpr qsizetype kMaxCommentLength = 2000;
constexpr qint32 kOneSecondIntervals = 86400;

QDateTime dayOf(const QDateTime& t) {
    return QDateTime(t.date(), QTime(0, 0), t.timeSpec());
}

} // namespace

FacilityWriter::FacilityWriter(const Services& services, const ConfigStore& settings)
    : PerfromedWriteDateStamp(DateText::ZeroDate()), m_services(services), m_settings(settings) {
    DestroyConnection();
}

FacilityWriter::~FacilityWriter() {
    DestroyConnection();
}

// An unknown code stores daily values, as the data-table rule says. The empty
// code matches every frequency; its values go to the daily procedures, so its
// additional info goes to the daily table too.
FacilityWriter::Target FacilityWriter::TargetOf(const QString& vartype) {
    const auto known = m_targets.constFind(vartype);
    if (known != m_targets.constEnd())
        return *known;
    Target target;
    const qint32 intervals = VariableTypeCode::IntervalsPerDay(vartype);
    target.daily = VariableTypeCode::IsFrequencyDay(vartype) || intervals <= 1;
    target.intervalsPerDay = target.daily ? 1 : intervals;
    target.valueTable = target.daily ? QStringLiteral("DATATBL") : VariableTypeCode::DataTableName(vartype);
    return *m_targets.insert(vartype, target);
}

void FacilityWriter::setBatchLimits(qint32 values, qint32 milliseconds) {
    m_batchLimit = qMax<qint32>(1, values);
    m_batchMilliseconds = qMax<qint32>(0, milliseconds);
}

bool FacilityWriter::BatchOpen() const {
    return m_batch && m_batch->active();
}

bool FacilityWriter::BatchDue() const {
    return BatchOpen() && (m_batchValues >= m_batchLimit || m_batchAge.hasExpired(m_batchMilliseconds));
}

bool FacilityWriter::joinBatch() {
    if (m_testMode || m_batchLimit < 1 || BatchOpen())
        return true;
    try {
        m_batch = std::make_unique<DbTransaction>(*m_connection);
    } catch (const RaisedError& error) {
        m_batch.reset();
        LastWriteError = QString::number(error.number()) + " - " + error.description();
        return false;
    }
    m_batchValues = 0;
    m_batchAge.start();
    return true;
}

bool FacilityWriter::CommitBatch() {
    if (!BatchOpen()) {
        m_batch.reset();
        return true;
    }
    LastWriteError.clear();
    LastWriteTransient = false;
    try {
        m_batch->Commit();
    } catch (const RaisedError& error) {
        LastWriteError = QString::number(error.number()) + " - " + error.description();
        LastWriteTransient = m_connection && !m_connection->Errors().isEmpty() &&
                             m_connection->Errors().constFirst().IsTransient();
        m_batch.reset();
        m_batchValues = 0;
        return false;
    }
    m_batch.reset();
    m_batchValues = 0;
    ++m_commits;
    return true;
}

void FacilityWriter::RollbackBatch() {
    if (m_batch)
        m_batch->Rollback();
    m_batch.reset();
    m_batchValues = 0;
}

void FacilityWriter::CloseConnectionQuietly() {
    // Nothing of an uncommitted batch survives its connection; the wrappers
    // point at the connection too, and go first.
    RollbackBatch();
    m_datatbl.reset();
    m_comments.reset();
    for (SubDaily& subDaily : m_subDaily) {
        subDaily.data.reset();
        subDaily.intervalsPerDay = 0;
    }
    m_probeAnswered = false;
    m_probeOwed = false;
    if (m_connection) {
        try {
            m_connection->Close();
        } catch (...) {
            // A connection that cannot even be closed is dropped all the same.
        }
    }
}

void FacilityWriter::DestroyConnection() {
    CloseConnectionQuietly();
    m_connection.reset();
}

bool FacilityWriter::OpenFacilityConnection() {
    auto connection = std::make_unique<DbConnection>();
    ConnectionManager manager(m_services.logger());
    try {
        if (!ConfigureConnectionManager(manager, m_settings))
            return false;
    } catch (const RaisedError&) {
        // Settings that are no numbers cannot become a connection either.
        return false;
    }
    manager.ConfigCnn4FACILITY(*connection, m_facilID);
    try {
        connection->Open();
    } catch (const RaisedError& error) {
        const DbError first = connection->firstErrorOr(error);
        m_services.logActivity("Unable to Open Connection to Vell OXMO. Error : " +
                                   QString::number(first.Number) + " - " + first.Description,
                               1);
        // Nothing is kept of a connection that never opened: the next write tries anew.
        return false;
    }
    m_connection = std::move(connection);
    return true;
}

bool FacilityWriter::ConnectionAlive() {
    if (!m_connection)
        return false;
    try {
        DbRecordset probe(QStringLiteral("select count(id) from approvalini"), *m_connection);
        ValueConversions::toLong(probe.Field(0));
        return true;
    } catch (...) {
        return false;
    }
}

// The probe query would cost a round trip per value, a third of the time a
// write takes. So a connection that has answered it once, and on which the
// server has sent nothing since the last statement, is taken as alive without
// asking: a session the server has ended always leaves its farewell to read.
// The probe is then owed: should the write's first statement fail, the probe
// is asked after all, and a connection that no longer answers it fails the
// write just as the probe would have failed it up front.
bool FacilityWriter::EnsureConnection() {
    m_probeOwed = false;
    m_lostAtProbe = false;
    if (!m_connection && !OpenFacilityConnection())
        return false;
    if (m_probeAnswered && m_connection->QuietSinceLastStatement()) {
        m_probeOwed = true;
        return true;
    }
    m_probeAnswered = ConnectionAlive();
    return m_probeAnswered;
}

bool FacilityWriter::lostAtOwedProbe() {
    const bool probeOwed = std::exchange(m_probeOwed, false);
    m_lostAtProbe = probeOwed && !ConnectionAlive();
    return m_lostAtProbe;
}

void FacilityWriter::logWriteError(const QString& line) {
    LastWriteError = line;
    if (!lostAtOwedProbe())
        m_services.log(line, 0);
}

void FacilityWriter::noteCommentError(const QString& line) {
    LastWriteError = line;
    lostAtOwedProbe();
}

void FacilityWriter::setAuditUser(const QString& user) {
    if (user == m_auditUser)
        return;
    m_auditUser = user;
    if (m_datatbl)
        m_datatbl->setAuditUser(user);
    if (m_comments)
        m_comments->setAuditUser(user);
    for (SubDaily& subDaily : m_subDaily)
        if (subDaily.data)
            subDaily.data->setAuditUser(user);
}

DailyValues& FacilityWriter::datatbl() {
    if (!m_datatbl) {
        m_datatbl = std::make_unique<DailyValues>();
        m_datatbl->Connect(*m_connection);
        m_datatbl->setAuditUser(m_auditUser);
    }
    return *m_datatbl;
}

DailyComments& FacilityWriter::comments() {
    if (!m_comments) {
        m_comments = std::make_unique<DailyComments>();
        m_comments->Connect(*m_connection);
        m_comments->setAuditUser(m_auditUser);
    }
    return *m_comments;
}

SubDailyValues& FacilityWriter::dataDD(qint32 intervalsPerDay) {
    SubDaily* freeEntry = nullptr;
    for (SubDaily& subDaily : m_subDaily) {
        if (subDaily.data && subDaily.intervalsPerDay == intervalsPerDay)
            return *subDaily.data;
        if (!subDaily.data && !freeEntry)
            freeEntry = &subDaily;
    }
    // More frequencies than entries cannot occur with the known type codes;
    // should it, the first entry is rebound rather than growing without end.
    SubDaily& entry = freeEntry ? *freeEntry : m_subDaily.front();
    entry.data = std::make_unique<SubDailyValues>();
    entry.data->ConnectTo(*m_connection, intervalsPerDay);
    entry.data->setAuditUser(m_auditUser);
    entry.intervalsPerDay = intervalsPerDay;
    return *entry.data;
}

void FacilityWriter::resetStatus(bool withAdditionalInfoCounts) {
    PerfromedPhysicalWrite = false;
    PerfromedLogicalWrite = false;
    ApprovalLevelDisabledWrite = false;
    LockDateDisabledWrite = false;
    PerfromedWriteDateStamp = DateText::ZeroDate();
    LastWriteError.clear();
    LastWriteTransient = false;
    AdditionalInfoRolledBack = false;
    if (withAdditionalInfoCounts) {
        PerformedAINFOfieldsLogicalWrite = 0;
        PerformedAINFOfieldsPhysicalWrite = 0;
    }
}

bool FacilityWriter::canWrite() const {
    return !m_facilID.isEmpty() && m_lockDate.isValid() && m_lockDate != DateText::ZeroDate();
}

bool FacilityWriter::refusedByLockDate(const QDateTime& dayOrSlotStart) {
    if (dayOrSlotStart >= m_lockDate)
        return false;
    ApprovalLevelDisabledWrite = true;
    LockDateDisabledWrite = true;
    PerfromedWriteDateStamp = dayOrSlotStart;
    return true;
}

// The plant database keeps a table for one-second values but no procedures to
// write them, and the sub-daily interface would file them under the hourly
// procedures with slots of no length. Such values are refused like a value
// before the lock date, so that the run goes on and counts them as skipped,
// and the reason is put in the activity list.
bool FacilityWriter::refuseOneSecondValue(qint32 varId, const QDateTime& slotStart, const char* what) {
    ApprovalLevelDisabledWrite = true;
    PerfromedWriteDateStamp = slotStart;
    m_services.logActivity(
        QStringLiteral("Unable to write the %1 of variable %2 for %3: the plant database has no procedures "
                       "for one-second values")
            .arg(QLatin1String(what), QString::number(varId), DateText::General(slotStart)),
        1);
    return true;
}

bool FacilityWriter::WriteToZuriVARU(const QString& Vartype, qint32 varId, const QDateTime& DateStamp,
                                     double CurValue, const QString& textValue, qint32 ApprovalLevel,
                                     const HashTable<QString>* AdditionalInfoHash,
                                     const QDateTime& /*dtLimsCollectDate*/) {
    resetStatus(true);
    if (!canWrite() || !EnsureConnection() || !joinBatch())
        return false;
    if (BatchOpen())
        ++m_batchValues;

    const Target target = TargetOf(Vartype);
    QDateTime stamp;
    bool result = false;
    if (target.daily) {
        stamp = dayOf(DateStamp);
        result = WriteDailyValue(varId, stamp, CurValue, textValue, ApprovalLevel);
    } else {
        stamp = VariableTypeCode::SlotStart(DateStamp, Vartype);
        result = target.intervalsPerDay == kOneSecondIntervals
                     ? refuseOneSecondValue(varId, stamp, "value")
                     : WriteSubDailyValue(target.intervalsPerDay, varId, stamp, CurValue, textValue,
                                          ApprovalLevel);
    }

    if (result && AdditionalInfoHash && !ApprovalLevelDisabledWrite && AdditionalInfoHash->Count() > 0 &&
        !WriteToZuriVARUainfo(target.valueTable, varId, stamp, *AdditionalInfoHash)) {
        m_services.log(
            QStringLiteral("CommonFacilityWriter.WriteToZuriVARU() : WriteToZuriVARUainfo returned failure "
                           "during write of Additional Info Fields"),
            9);
        additionalInfoFailed();
        return !AdditionalInfoRolledBack;
    }
    return result;
}

// A failed statement may have ended the whole transaction (PostgreSQL refuses
// anything after it but a rollback), so the batch is rolled back; the value
// did not fail, and is written again, without its fields.
void FacilityWriter::additionalInfoFailed() {
    if (!BatchOpen())
        return;
    RollbackBatch();
    AdditionalInfoRolledBack = true;
}

bool FacilityWriter::WriteCOMtoZuriVARU(const QString& Vartype, qint32 varId, const QDateTime& DateStamp,
                                        const QString& comment,
                                        const HashTable<QString>* AdditionalInfoHash) {
    resetStatus(false);
    if (!canWrite() || !EnsureConnection() || !joinBatch())
        return false;
    if (BatchOpen())
        ++m_batchValues;

    const QString text = comment.size() > kMaxCommentLength ? comment.left(kMaxCommentLength) : comment;
    const Target target = TargetOf(Vartype);
    QDateTime stamp;
    bool result = false;
    if (target.daily) {
        stamp = dayOf(DateStamp);
        result = WriteDailyComment(varId, stamp, text);
    } else {
        stamp = VariableTypeCode::SlotStart(DateStamp, Vartype);
        result = target.intervalsPerDay == kOneSecondIntervals
                     ? refuseOneSecondValue(varId, stamp, "comment")
                     : WriteSubDailyComment(target.intervalsPerDay, varId, stamp, text);
    }

    // The fields belong to the slot whatever became of the comment, unless
    // the connection was found dead, as the probe would have found it.
    if (m_lostAtProbe)
        return false;
    if (AdditionalInfoHash && !ApprovalLevelDisabledWrite && AdditionalInfoHash->Count() > 0 &&
        !WriteToZuriVARUainfo(target.valueTable, varId, stamp, *AdditionalInfoHash)) {
        m_services.log(
            QStringLiteral("CommonFacilityWriter.WriteToZuriVARU() : WriteToZuriVARUainfo returned failure "
                           "during write of Additional Info Fields"),
            9);
        additionalInfoFailed();
        return result && !AdditionalInfoRolledBack;
    }
    return result;
}

// Every write has one shape: refused before the lock date; otherwise, for a
// value, the stored row is sought and a row of a higher approval level is
// kept; then the value or comment is written (or, in test mode, only
// counted). Seek and write are what differ between daily and sub-daily
// values; comments have no seek (nullptr) and log no error here.
template <class Seek, class Write>
bool FacilityWriter::store(const QDateTime& stamp, qint32 approvalLevel, Seek seek, Write write) {
    constexpr bool isValue = !std::is_same_v<Seek, std::nullptr_t>;
    if (refusedByLockDate(stamp))
        return true;
    try {
        if constexpr (isValue) {
            bool found = false;
            const qint32 storedStatus = seek(found);
            m_probeOwed = false;
            if (found && approvalLevel < storedStatus) {
                ApprovalLevelDisabledWrite = true;
                PerfromedWriteDateStamp = stamp;
                return true;
            }
        }
        if (!m_testMode) {
            write();
            PerfromedPhysicalWrite = true;
        }
        PerfromedWriteDateStamp = stamp;
        PerfromedLogicalWrite = true;
        return true;
    } catch (const RaisedError& error) {
        LastWriteTransient = m_connection && !m_connection->Errors().isEmpty() &&
                             m_connection->Errors().constFirst().IsTransient();
        writeFailed(isValue, QString::number(error.number()) + " - " + error.description());
    } catch (const std::exception& error) {
        writeFailed(isValue, "0 - " + QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void FacilityWriter::writeFailed(bool value, const QString& error) {
    // The failed statement may have ended the transaction; the probe that may
    // follow needs a session outside it.
    RollbackBatch();
    if (value)
        logWriteError(error);
    else
        noteCommentError(error);
}

bool FacilityWriter::WriteDailyValue(qint32 varId, const QDateTime& day, double value,
                                     const QString& textValue, qint32 approvalLevel) {
    const auto seek = [&](bool& found) {
        DailyValues& data = datatbl();
        double storedValue = 0;
        QString storedText;
        QString storedUser;
        QDateTime storedTime;
        qint32 storedForced = 0;
        qint32 storedStatus = 0;
        data.SeekDateVarId(day, varId, storedValue, storedText, &storedUser, &storedTime, &storedForced,
                           &storedStatus);
        found = !data.NoMatch().toBool();
        return storedStatus;
    };
    return store(day, approvalLevel, seek,
                 [&] { datatbl().WriteData(day, varId, value, textValue, approvalLevel); });
}

bool FacilityWriter::WriteSubDailyValue(qint32 intervalsPerDay, qint32 varId, const QDateTime& slotStart,
                                        double value, const QString& textValue, qint32 approvalLevel) {
    const auto seek = [&](bool& found) {
        SubDailyValues& data = dataDD(intervalsPerDay);
        QDateTime storedStamp;
        double storedValue = 0;
        QString storedText;
        QString storedUser;
        QDateTime storedTime;
        qint32 storedStatus = 0;
        qint32 storedForced = 0;
        data.SeekData(slotStart, varId, storedStamp, storedValue, storedText, &storedUser, &storedTime,
                      &storedStatus, &storedForced);
        found = !data.NoMatch().toBool();
        return storedStatus;
    };
    return store(slotStart, approvalLevel, seek, [&] {
        m_services.log(QStringLiteral("Writing DD Value to database."), 9);
        dataDD(intervalsPerDay).WriteData(slotStart, slotStart, varId, value, textValue, approvalLevel);
    });
}

bool FacilityWriter::WriteDailyComment(qint32 varId, const QDateTime& day, const QString& comment) {
    return store(day, 0, nullptr, [&] { comments().WriteData(day, varId, comment); });
}

bool FacilityWriter::WriteSubDailyComment(qint32 intervalsPerDay, qint32 varId, const QDateTime& slotStart,
                                          const QString& comment) {
    return store(slotStart, 0, nullptr,
                 [&] { dataDD(intervalsPerDay).WriteComment(slotStart, slotStart, varId, comment); });
}

} // namespace limsbridge
