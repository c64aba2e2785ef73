/*
 * Holds the dates of an import run per facility and stores the run's result. ReadZuriVARU loads
 * the collector's last-run dates from the root schema, and ReadZuriVARUFacilLockDates reads each
 * requested facility's lock date from its own schema. StartDate combines the two: the last run, or
 * the default start, but never before the lock date. PersistLastRunDate writes the facility's row
 * back with the host's details and, when configured, queues a calculation request. Database
 * failures surface as false results.
 */
#include "plantdb/RunDates.h"

#include "core/DateText.h"
#include "core/ValueConversions.h"
#include "plantdb/AuditUser.h"
#include "plantdb/ConnectionManager.h"

#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"
#include "platform/NetInfo.h"
#include "platform/RaisedError.h"

#include <memory>

namespace limsbridge {

namespace {

// Facilities that never had a lock date may change from this day on.
QDateTime noLockDate() {
    // A missing or unreadable LockDate setting yields this date rather than the zero date, so such
    // a facility is still writable.
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0));
}

} // namespace

// Start and end are the same instant, the clock reading at construction.
RunDates::RunDates(const Services& services, const ConfigStore& settings)
    : m_services(services), m_settings(settings), m_defaultStart(Clock::now()), m_defaultEnd(m_defaultStart) {
}

bool RunDates::ReadZuriVARU(qint32 collectorId, DbConnection& rootConnection, bool scheduled) {
    try {
        m_lastRuns.SetSize(2048);
        if (!scheduled)
            return true; // interactive runs start every facility at the default start
        DbRecordset runs("Select Filename,lastrun from g2_server_run where interface_id = " +
                             QString::number(collectorId),
                         rootConnection);
        // Every row of the collector is visited, one per facility it has run.
        for (; !runs.Eof(); runs.MoveNext()) {
            const QString fileName = DbValue::textOf(runs.Field("Filename"));
            const QDateTime lastRun = DateText::Read(runs.Field("lastrun"), &m_services.logger());
            // A row without a date carries no position to continue from; the
            // facility then starts at the default start like one never run.
            if (!lastRun.isValid())
                continue;
            m_lastRuns.Add(fileName, lastRun);
            m_services.log("Last Run Date for facility " + fileName + " was detected to be " +
                               DateText::General(lastRun),
                           0);
        }
        return true;
    } catch (const RaisedError&) {
        return false;
    }
}

// The list is split at "~", so "A~B" reads A and then B. The first facility that fails stops the
// loop with false, and the dates already added stay.
bool RunDates::ReadZuriVARUFacilLockDates(const QString& RequestedFacilityTilda) {
    if (RequestedFacilityTilda.isEmpty())
        return true; // an empty list names no facility
    try {
        for (const QString& facility : RequestedFacilityTilda.split(QLatin1Char('~'))) {
            QDateTime lockDate;
            if (!ReadFacilityLockDate(facility, lockDate))
                return false;
            m_lockDates.Add(facility, lockDate);
        }
        return true;
    } catch (const RaisedError&) {
        return false; // a facility named twice, or an empty name
    }
}

bool RunDates::ReadFacilityLockDate(const QString& facility, QDateTime& lockDate) {
    // Set before anything can fail, so every outcome leaves lockDate defined. A facility without
    // the setting row still returns true with this date.
    lockDate = noLockDate();
    try {
        ConnectionManager manager(m_services.logger());
        if (!ConfigureConnectionManager(manager, m_settings))
            return false;
        DbConnection connection;
        // Each facility gets its own connection, opened and dropped within this call.
        manager.ConfigCnn4FACILITY(connection, facility);
        connection.Open();
        DbRecordset setting("Select curvalue from Settings Where Setting = 'LockDate'", connection);
        if (!setting.Eof()) {
            const QDateTime stored = DateText::Read(setting.Field("curvalue"));
            if (stored.isValid())
                lockDate = stored;
            setting.Close();
            connection.Close();
            m_services.logActivity("Facility " + facility + " lockdate set to " + DateText::General(lockDate),
                                   9);
        }
        return true;
    } catch (const RaisedError&) {
        return false;
    }
}

// Keys are upper-cased, so "abc" and "ABC" find the same lock date.
QDateTime RunDates::LockDate(const QString& facility) const {
    const QString key = facility.toUpper();
    // A facility whose lock date was never read gets the zero date, which lets
    // nothing be written into it.
    if (key.isEmpty() || !m_lockDates.Exists(key))
        return DateText::ZeroDate();
    return m_lockDates.Item(key);
}

// A facility not yet known gets the default start stored, so later calls for it return the same
// value. A lock date later than the start wins: a last run on day 3 and a lock on day 10 give day
// 10.
QDateTime RunDates::StartDate(const QString& facility) {
    const QString key = facility.toUpper();
    if (!m_lastRuns.Exists(key))
        m_lastRuns.Add(key, m_defaultStart);
    const QDateTime start = m_lastRuns.Item(key);
    const QDateTime lock = LockDate(key);
    return start < lock ? lock : start;
}

QDateTime RunDates::enddate(const QString& /*facility*/) const {
    return m_defaultEnd;
}

// True when the lock date lies after the run's end.
bool RunDates::ViolatesLockDate(const QString& facility) const {
    return LockDate(facility) > enddate(facility);
}

bool RunDates::PersistLastRunDate(qint32 collectorId, const QString& facility, const QDateTime& lastRun) {
    try {
        m_services.log(QStringLiteral("PersistLastRunDate: About to Setup connection"), 9);
        ConnectionManager manager(m_services.logger());
        if (!ConfigureConnectionManager(manager, m_settings))
            return false;

        m_services.log(QStringLiteral("PersistLastRunDate: About to get NetInfo"), 9);
        // Gathered afresh for every save: a service runs for months, and its
        // address or user may change meanwhile.
        NetInfo& host = m_services.host();
        host.GetNetInfo();
        m_services.log("NetInfo Complete: IP=" + host.IPAddrs(), 9);

        DbConnection root;
        manager.ConfigCnn4QORROOT(root);
        root.Open();
        m_services.log(QStringLiteral("QORROOT Connection Opened"), 9);

        const QString id = QString::number(collectorId);
        const QString sql =
            "Select AUDITUSER,AUDITTIMESTAMP,interface_id,FileName,LASTRUN,WorkStation,NetUser,IP,"
            "LOCALPATH from g2_server_run where interface_id = " +
            id + " and filename=" + root.textLiteral(facility);
        // Opened with an optimistic lock; the same query either finds the facility's row or lets
        // one be added.
        DbRecordset run(sql, root, DbLockType::Optimistic);
        m_services.log("SQL " + sql, 9);
        if (run.Eof()) {
            m_services.log(QStringLiteral("Record not found, adding"), 9);
            run.AddNew();
        }
        // The audit time comes from the local clock, not from a server clock.
        run.setField("AUDITUSER", m_auditUser);
        run.setField("AUDITTIMESTAMP", Clock::now());
        m_services.log(QStringLiteral("Audit Fields set"), 9);
        run.setField("interface_id", collectorId);
        run.setField("FileName", facility);
        run.setField("LASTRUN", lastRun);
        m_services.log(
            "InterfaceID,FileName, LastRun set" + id + " " + facility + " " + DateText::General(lastRun), 9);
        run.setField("WorkStation", host.WorkStation());
        run.setField("NetUser", host.NetUser());
        run.setField("IP", host.IPAddrs());
        m_services.log(QStringLiteral("PC Info Set"), 9);
        run.setField("LOCALPATH", App::Path());
        // Every column is written, including the audit and host ones that SetLastRunDate leaves as
        // they are.
        run.Update();
        m_services.log(QStringLiteral("Rec Updated"), 9);
        run.Close();

        m_services.log("Updated Last Run Date for facility " + facility + " to " + DateText::General(lastRun),
                       0);
        // The request is queued only when the setting is exactly "YES". It uses the same root
        // connection before the connection is closed, and its failures do not change the true
        // result.
        if (m_settings.item("OPTIONS\\AUTOMATED_IMPORT\\SUBMIT_CALC_REQUEST") == QLatin1String("YES"))
            SubmitCalcRequest(root, facility, lastRun);
        root.Close();
        return true;
    } catch (const RaisedError& error) {
        m_services.log(
            "PersistLastRunDate Error: " + QString::number(error.number()) + " - " + error.description(), 0);
        return false;
    }
}

void RunDates::SubmitCalcRequest(DbConnection& rootConnection, const QString& facility,
                                 const QDateTime& end) {
    try {
        // Starts at midnight of the facility's start date, shifted by the configured minutes: a
        // shift of 90 gives 01:30. Calling StartDate may store the default start for a facility
        // not yet known.
        QDateTime start(StartDate(facility).date(), QTime(0, 0));
        const qint32 shiftMinutes =
            ValueConversions::toLong(m_settings.item("OPTIONS\\AUTOMATED_IMPORT\\STARTDATE_SHIFT_MINUTE"));
        if (shiftMinutes != 0)
            start = start.addSecs(qint64(shiftMinutes) * 60);

        // The query on ID 0 serves only to give a recordset that the new request row is added to.
        DbRecordset queue("select * from CALCQUEUE where ID=0", rootConnection, DbLockType::Pessimistic);
        queue.AddNew();
        queue.setField("status", 0);
        queue.setField("vlist", QStringLiteral(""));
        queue.setField("datestart", start);
        queue.setField("dateend", end);
        queue.setField("facility", facility);
        queue.setField("audituser", m_auditUser);
        queue.Update();

        m_services.log("Submitted Calc Request for facility " + facility + " for dates from " +
                           DateText::Activity(start) + " to " + DateText::Activity(end),
                       0);
    } catch (const RaisedError&) {
        // A request that cannot be queued must not undo the stored last run.
    }
}

} // namespace limsbridge
