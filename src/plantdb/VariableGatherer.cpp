/*
 * Gathers, for one collector, the ids of the enabled variables linked to it in every facility of
 * the plant database, and lets later stages walk them facility by facility. ReadZuriVARU lists the
 * facilities from the root connection and opens a separate connection per facility to read its
 * linked variables and its additional-info column layout. ADHOCAddVariable keeps one list per
 * upper-case facility key. MoveFirst takes a snapshot of those keys and copies the current
 * facility's ids, which the MoveNext, EOF and Current methods then step through.
 * ReadAboutCollector separately loads the collector's row and computes both UTC offsets.
 */
#include "plantdb/VariableGatherer.h"

#include "core/DateText.h"
#include "core/ValueConversions.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/RunDates.h"

#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"
#include "platform/SystemTimeZone.h"

namespace limsbridge {

namespace {

constexpr int MsgBoxExclamation = 48;

// The character types whose column length matters to the writer.
bool typeHasLength(const QString& type) {
    // The types are compared in upper case, which is how ReadAdditionalInfoColumns passes them.
    return type == QLatin1String("VARCHAR2") || type == QLatin1String("VARCHAR") ||
           type == QLatin1String("NVARCHAR") || type == QLatin1String("NVARCHAR2");
}

[[noreturn]] void raiseOutOfRange() {
    throw RaisedError(9, QStringLiteral("Subscript out of range"));
}

// Both queries alias their columns to name, type and length, so the same field names read either
// dialect's result; the audit, datestamp and varid columns are left out of the layout.
const QString OracleInfoColumns = QStringLiteral(
    "SELECT column_name name, data_type type, data_length length FROM user_tab_columns WHERE "
    "table_name='DATATBL_I' and column_name <> 'AUDITUSER' and column_name <> 'AUDITTIMESTAMP' and "
    "column_name <> 'DATESTAMP' and column_name  <> 'VARID'");

const QString SqlServerInfoColumns = QStringLiteral(
    "SELECT c.name, t.name type, c.length FROM syscolumns c, systypes t, sysobjects o WHERE o.name = "
    "'DATATBL_I' AND o.id = c.id AND c.xtype = t.xtype and c.name <> 'AUDITUSER' and c.name <> "
    "'AUDITTIMESTAMP' and c.name <> 'DATESTAMP' and c.name <> 'VARID' and t.name <> 'sysname' order by c.id");

} // namespace

// The lookups start out empty and the change time stamp starts at the zero date until
// ReadAboutCollector fills it.
VariableGatherer::VariableGatherer(const Services& services, const ConfigStore& settings)
    : FacilID2FacilNameHash(std::make_shared<HashTable<QString>>()),
      FacilID2ainfoHash(std::make_shared<FacilityAinfoTable>()),
      LookupLastRun(std::make_shared<RunDates>(services, settings)), m_services(services),
      m_settings(settings), m_collectorChangedTimeStamp(DateText::ZeroDate()) {}

VariableGatherer::~VariableGatherer() = default;

bool VariableGatherer::ReadZuriVARU(qint32 interface_id, DbConnection& aRootCNN) {
    try {
        // Fresh objects are assigned instead of clearing the old ones, so a gatherer still holding
        // the previous pointers keeps the previous contents.
        FacilID2FacilNameHash = std::make_shared<HashTable<QString>>();
        FacilID2ainfoHash = std::make_shared<FacilityAinfoTable>();

        // With a limit set, only the facility whose upper-case file name equals the upper-cased
        // setting is read, and the setting is quoted through textLiteral.
        const QString limit = m_settings.item("OPTIONS\\NOIU\\LIMITFACILITY");
        QString sql;
        if (!limit.isEmpty()) {
            m_services.log("Limiting gathering variables to facility: " + limit.toUpper(), 1);
            sql = "Select upper(filename),name from Facility where upper(filename) = " +
                  aRootCNN.textLiteral(limit.toUpper()) + " order by upper(filename)";
        } else {
            sql = QStringLiteral("Select upper(filename),name from Facility order by upper(filename)");
        }

        DbRecordset facilities(sql, aRootCNN);
        for (; !facilities.Eof(); facilities.MoveNext()) {
            const QString key = DbValue::textOf(facilities.Field(0)).trimmed().toUpper();
            // Failures inside one facility are swallowed there, so this loop always goes on and
            // the facility still gets its name entry; false is returned only when the facility
            // query itself fails.
            GatherFacilityVariables(key, interface_id);
            FacilID2FacilNameHash->Add(key, DbValue::textOf(facilities.Field(1)));
        }
        m_collectorId = interface_id;
        return true;
    } catch (const RaisedError&) {
        return false;
    }
}

void VariableGatherer::GatherFacilityVariables(const QString& facility, qint32 interface_id) {
    // A facility that cannot be read contributes the ids gathered before the
    // failure, and the other facilities are still gathered.
    try {
        ConnectionManager manager(m_services.logger());
        // When configuration fails, the user is asked once for each facility, because ReadZuriVARU
        // calls this for every row.
        if (!ConfigureConnectionManager(manager, m_settings)) {
            m_services.ask(QStringLiteral("Unable to init Vell OXMO Connection Manager"), MsgBoxExclamation);
            return;
        }
        DbConnection connection;
        manager.ConfigCnn4FACILITY(connection, facility);
        connection.Open();

        auto columns = std::make_shared<AinfoColumnTable>();
        // A facility whose column layout cannot be read gets no entry, which is what
        // FacilID2ainfoHash promises.
        if (ReadAdditionalInfoColumns(connection, *columns))
            FacilID2ainfoHash->Add(facility, columns);

        // Only variables linked to this interface and flagged enabled (-1) are taken, in ascending
        // id order, so each facility's list keeps that order.
        DbRecordset variables("Select Varid from Vardesc where G2_Interface_ID = " +
                                  QString::number(interface_id) + " and G2_Enabled = -1 order by varid",
                              connection);
        for (; !variables.Eof(); variables.MoveNext())
            ADHOCAddVariable(facility, ValueConversions::toLong(variables.Field("Varid")));
        variables.Close();
        connection.Close();
    } catch (const RaisedError&) {
    }
}

// Fills columns as name → type, a TAB and a length, for example "VARCHAR2\t20" or "NUMBER\t". An
// empty result returns false, and an error also empties the table and returns false.
bool VariableGatherer::ReadAdditionalInfoColumns(DbConnection& facilityConnection,
                                                 AinfoColumnTable& columns) {
    try {
        columns.RemoveAll();
        DbRecordset rows(facilityConnection.dialect() == SqlDialect::Oracle ? OracleInfoColumns
                                                                            : SqlServerInfoColumns,
                         facilityConnection, DbLockType::Optimistic);
        if (rows.Eof())
            return false; // no such table in this facility
        for (; !rows.Eof(); rows.MoveNext()) {
            const QString name = DbValue::textOf(rows.Field("name")).toUpper();
            const QString type = DbValue::textOf(rows.Field("type")).toUpper();
            const QString length = typeHasLength(type) ? DbValue::textOf(rows.Field("length")) : QString();
            if (!name.isEmpty())
                columns.Add(name, type + QLatin1Char('\t') + length);
        }
        return true;
    } catch (const RaisedError&) {
        columns.RemoveAll();
        return false;
    }
}

// Lists are created only when their first id arrives, so TotalFacility counts only facilities that
// hold at least one id. A duplicate returns true without touching the total.
bool VariableGatherer::ADHOCAddVariable(const QString& facility, qint32 variableId) {
    try {
        const QString key = facility.toUpper();
        std::shared_ptr<VariableList> list = m_variableLists.Item(key);
        if (list && ListHasVariable(variableId, *list))
            return true;
        if (!list) {
            list = std::make_shared<VariableList>();
            m_variableLists.Add(key, list);
        }
        list->ids.push_back(variableId);
        list->members.insert(variableId);
        ++m_totalVariables;
        return true;
    } catch (const RaisedError&) {
        return false;
    }
}

bool VariableGatherer::ListHasVariable(qint32 variableId, const VariableList& list) {
    // Whole ids are compared, so 12 is not taken for a part of 123.
    return list.members.contains(variableId);
}

void VariableGatherer::Clear() {
    // The cursors and the key snapshot are left as they are; only a later MoveFirst resets them.
    m_variableLists.RemoveAll();
    m_totalVariables = 0;
}

void VariableGatherer::loadCurrentIds() {
    // Copies the ids at the cursor, so ids added after this call are not seen until the facility
    // is loaded again. The cursor must point at an existing key.
    m_currentIds = m_variableLists.Item(m_facilityKeys.at(m_facilityCursor))->ids;
}

void VariableGatherer::MoveFirst() {
    m_facilityCursor = -1;
    m_variableCursor = -1;
    if (m_totalVariables == 0)
        return;
    // With nothing gathered, both cursors stay -1, so EOF_Facility and EOF_Variable are both true
    // and neither Current method succeeds.
    m_facilityKeys = m_variableLists.Keys();
    m_facilityCursor = 0;
    m_variableCursor = 0;
    loadCurrentIds();
}

void VariableGatherer::MoveNext_Facility() {
    if (m_facilityCursor == -1)
        return;
    // With two facilities, the cursor goes from 0 to 1 and loads the ids of the second facility,
    // then from 1 to 2, which is past the end. Calls after that change nothing, because 2 is not
    // less than 2.
    if (m_facilityCursor + 1 < m_facilityKeys.size()) {
        ++m_facilityCursor;
        loadCurrentIds();
        m_variableCursor = 0;
    } else if (m_facilityCursor < m_facilityKeys.size()) {
        ++m_facilityCursor; // past the end; the last facility's ids stay
    }
}

void VariableGatherer::MoveNext_Variable() {
    if (m_variableCursor == -1)
        return;
    // No upper bound is checked here; EOF_Variable reports when the cursor has passed the last id.
    ++m_variableCursor;
}

bool VariableGatherer::EOF_Facility() const {
    return m_facilityCursor == -1 || m_facilityCursor >= m_facilityKeys.size();
}

bool VariableGatherer::EOF_Variable() const {
    return m_variableCursor == -1 || m_variableCursor >= qint32(m_currentIds.size());
}

qint32 VariableGatherer::Current_Variable() const {
    if (m_variableCursor < 0 || m_variableCursor >= qint32(m_currentIds.size()))
        raiseOutOfRange();
    return m_currentIds[size_t(m_variableCursor)];
}

QString VariableGatherer::Current_Facility() const {
    if (m_facilityCursor < 0 || m_facilityCursor >= m_facilityKeys.size())
        raiseOutOfRange();
    // Keys are already upper case when they are added, so this only repeats that rule.
    return m_facilityKeys.at(m_facilityCursor).toUpper();
}

bool VariableGatherer::ReadAboutCollector(qint32 interface_id, DbConnection& aRootCNN) {
    try {
        DbRecordset collector(
            "Select audituser, audittimestamp, name,description,enabled,override_audituser,"
            "collector_dateadjust, collector_qortimezoneid from g2_server where interface_id=" +
                QString::number(interface_id),
            aRootCNN);
        if (collector.Eof())
            return false;
        m_collectorName = DbValue::textOf(collector.Field("name")).trimmed();
        m_collectorDescription = DbValue::textOf(collector.Field("description")).trimmed();
        m_collectorWriteAsUser = DbValue::textOf(collector.Field("override_audituser")).trimmed();
        m_collectorChangedAuditUser = DbValue::textOf(collector.Field("audituser")).trimmed();
        m_collectorEnabled = ValueConversions::toBoolean(collector.Field("enabled"));
        const QDateTime changed = DateText::Read(collector.Field("audittimestamp"));
        // An unreadable time stamp becomes the zero date rather than staying invalid.
        m_collectorChangedTimeStamp = changed.isValid() ? changed : DateText::ZeroDate();
        m_collectorId = interface_id;
        m_collectorTimeZoneId = ValueConversions::toLong(collector.Field("collector_qortimezoneid"));
        // This call also sets m_localTimeZoneOffset, so both offsets come from the same read.
        m_collectorTimeZoneOffset = ReadCollectorTimeZoneBias(m_collectorTimeZoneId, aRootCNN);
        m_collectorDateAdjust = ValueConversions::toDouble(collector.Field("collector_dateadjust"));
        return true;
    } catch (const RaisedError&) {
        return false;
    }
}

// Looks up the bias row for the zone and the current year and negates the stored bias: a
// bias_standard of 300 gives -300 minutes east. A missing row, or any error, gives 0.
double VariableGatherer::ReadCollectorTimeZoneBias(qint32 timeZoneId, DbConnection& rootConnection) {
    try {
        const QDateTime now = Clock::now();
        m_localTimeZoneOffset = LocalTimeZoneOffset();
        DbRecordset bias("select bias_standard, bias_daylight , start_standard, start_daylight from "
                         "qortimezone_bias where qortimezoneid = " +
                             QString::number(timeZoneId) +
                             " and yearid=" + QString::number(now.date().year()),
                         rootConnection);
        if (bias.Eof())
            return 0;
        const QVariant startDaylight = bias.Field("start_daylight");
        // When the zone has no daylight start, the standard bias is used.
        if (DbValue::textOf(startDaylight).isEmpty())
            return -ValueConversions::toDouble(bias.Field("bias_standard"));
        // Only a daylight period inside one calendar year is recognised; an
        // unreadable boundary counts as standard time.
        const QDateTime daylightFrom = DateText::Read(startDaylight);
        const QDateTime standardFrom = DateText::Read(bias.Field("start_standard"));
        if (daylightFrom.isValid() && standardFrom.isValid() && now >= daylightFrom && now < standardFrom)
            return -ValueConversions::toDouble(bias.Field("bias_daylight"));
        return -ValueConversions::toDouble(bias.Field("bias_standard"));
    } catch (const RaisedError&) {
        return 0;
    }
}

double VariableGatherer::LocalTimeZoneOffset() {
    const TimeZoneInformation zone = SystemTimeZone::information(Clock::now());
    // For example, a Bias of 300 and a DaylightBias of -60 with daylight in effect give -300 -
    // (-60) = -240 minutes east.
    double offset = -double(zone.Bias);
    if (zone.DaylightInEffect && zone.HasDaylightDate)
        offset -= double(zone.DaylightBias);
    return offset;
}

void VariableGatherer::CopyCollectorInfo(const VariableGatherer& other) {
    // Copies only the collector settings and the local offset; the variable lists, the cursors and
    // the shared lookups stay as they are.
    m_collectorChangedAuditUser = other.m_collectorChangedAuditUser;
    m_collectorChangedTimeStamp = other.m_collectorChangedTimeStamp;
    m_collectorDateAdjust = other.m_collectorDateAdjust;
    m_collectorDescription = other.m_collectorDescription;
    m_collectorEnabled = other.m_collectorEnabled;
    m_collectorId = other.m_collectorId;
    m_collectorName = other.m_collectorName;
    m_collectorTimeZoneId = other.m_collectorTimeZoneId;
    m_collectorTimeZoneOffset = other.m_collectorTimeZoneOffset;
    m_collectorWriteAsUser = other.m_collectorWriteAsUser;
    m_localTimeZoneOffset = other.m_localTimeZoneOffset;
}

} // namespace limsbridge
