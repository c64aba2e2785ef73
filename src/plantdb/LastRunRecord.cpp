/*
 * Reads and writes one facility's row of g2_server_run, keyed by collector id and facility file
 * name. Both methods use the collector id passed in or, when that is 0, the one set with
 * setInterfaceID. With both 0 they return false without touching the database. A RaisedError from
 * the database becomes a false result.
 */
#include "plantdb/LastRunRecord.h"

#include "core/DateText.h"

#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"

namespace limsbridge {

bool LastRunRecord::SetLastRunDate(const QString& facility, const QDateTime& lastRun,
                                   DbConnection& connection, qint32 collectorId) {
    const qint32 id = collectorId != 0 ? collectorId : m_interfaceId;
    if (id == 0)
        return false;
    try {
        // The id goes in as a number and the facility as the connection's text literal. The row is
        // opened with a pessimistic lock.
        DbRecordset run("Select INTERFACE_ID, FILENAME, LASTRUN from g2_server_run where interface_id = " +
                            QString::number(id) + " and filename=" + connection.textLiteral(facility),
                        connection, DbLockType::Pessimistic);
        // A missing row is added; an existing one is changed in place.
        if (run.Eof())
            run.AddNew();
        run.setField("interface_id", id);
        run.setField("FileName", facility);
        run.setField("LASTRUN", lastRun);
        run.Update();
        run.Close();
        return true;
    } catch (const RaisedError&) {
        return false;
    }
}

bool LastRunRecord::ReadLastRunInfo(const QString& facility, DbConnection& connection, QDateTime& lastRun,
                                    qint32 collectorId) {
    const qint32 id = collectorId != 0 ? collectorId : m_interfaceId;
    if (id == 0)
        return false;
    try {
        DbRecordset run(
            "Select AUDITUSER, FILENAME, LASTRUN, WORKSTATION, NETUSER, IP, LOCALPATH from g2_server_run "
            "where interface_id = " +
                QString::number(id) + " and filename=" + connection.textLiteral(facility),
            connection, DbLockType::Pessimistic);
        // With no row, both lastRun and the properties keep their previous values.
        if (run.Eof())
            return false;
        // A row without a date has nothing to show; it counts as unreadable and
        // leaves the properties as they were.
        const QDateTime stored = DateText::Read(run.Field("LASTRUN"));
        if (!stored.isValid())
            return false;
        // Nothing is assigned until the date has proven valid, so a failed read never leaves
        // half-filled properties. LastRun keeps the date in DateText::General form.
        lastRun = stored;
        m_lastRun = DateText::General(stored);
        m_auditUser = DbValue::textOf(run.Field("AUDITUSER"));
        m_facilityId = DbValue::textOf(run.Field("FILENAME"));
        m_workStation = DbValue::textOf(run.Field("WORKSTATION"));
        m_netUser = DbValue::textOf(run.Field("NETUSER"));
        m_ip = DbValue::textOf(run.Field("IP"));
        m_localPath = DbValue::textOf(run.Field("LOCALPATH"));
        return true;
    } catch (const RaisedError&) {
        return false;
    }
}

} // namespace limsbridge
