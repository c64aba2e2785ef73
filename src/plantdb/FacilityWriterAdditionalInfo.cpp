// The additional-info part of FacilityWriter: one row per variable and
// day or slot in the "_I" table of the variable's value table, and the log
// block that tells exactly which field of which row failed.
#include "plantdb/FacilityWriter.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "core/ServerClock.h"
#include "core/Services.h"
#include "core/SqlDateLiteral.h"
#include "plantdb/AuditUser.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/RaisedError.h"

#include <exception>

namespace limsbridge {

namespace {

// Prefixes every line of the failure dump below, so that the block from BEGIN to END can be picked
// out of the log.
const QString kContext = QStringLiteral("CommonFacilityWriter.WriteToZuriVARUainfo():");

} // namespace

// Logs one line per field as the label, the key in brackets and its value, at the given verbosity.
// An empty table logs nothing. This runs at verbosity 5 to trace a success and at 9 inside the
// failure dump.
void FacilityWriter::DumpAdditionalInfo(const QString& label, const HashTable<QString>& table,
                                        int verbosity) const {
    if (table.Count() == 0)
        return;
    for (const QString& key : table.Keys())
        m_services.log(label + " [" + key + "] " + table.Item(key), verbosity);
}

// Seeks the row of the variable and day or slot in the value table's "_I" table and adds it when
// missing. It stamps the audit user and time and copies every field of the table into the row.
// Returns true and sets the field counts. On any RaisedError or std::exception it logs a dump and
// returns false, and the counts keep their previous values. For example, table "X" and varId 7
// select from X_I where varid=7 and the date matches.
bool FacilityWriter::WriteToZuriVARUainfo(const QString& valueTable, qint32 varId, const QDateTime& dateStamp,
                                          const HashTable<QString>& table) {
    // These hold the field being set, so that the dump names the one that failed.
    QString whenKey;
    QString whenValue;
    long errorNumber = 0;
    QString errorDescription;
    try {
        // Without a connection, error 91 is raised so that the dump and the false result follow as
        // for any database failure.
        if (!m_connection)
            throw RaisedError(91, QStringLiteral("Object variable or With block variable not set"));
        // The table name comes from the type table and the id is a number, so
        // nothing of the caller's text reaches the statement.
        DbRecordset row("select * from " + valueTable + "_I where varid=" + QString::number(varId) +
                            " and datestamp=" + SqlDateLiteral(dateStamp, m_connection->dialect()),
                        *m_connection, DbLockType::Optimistic);
        // The key columns are set only on a new row; an existing row keeps its own.
        if (row.Eof()) {
            row.AddNew();
            row.setField(QStringLiteral("datestamp"), dateStamp);
            row.setField(QStringLiteral("varid"), varId);
        }
        row.setField(QStringLiteral("audituser"), m_auditUser);
        // The server clock is used when one was set; otherwise the local clock stamps the row.
        row.setField(QStringLiteral("audittimestamp"), m_serverClock ? m_serverClock->now() : Clock::now());

        const QList<QString> keys = table.Keys();
        for (const QString& key : keys) {
            whenKey = key;
            whenValue = table.Item(key);
            // An empty value stores null rather than empty text, so it clears the column.
            row.setField(key, whenValue.isEmpty() ? QVariant() : QVariant(whenValue));
        }
        // Cleared so that a failure in Update or Close shows an empty key and value instead of the
        // last field.
        whenKey.clear();
        whenValue.clear();

        // In test mode every field is still assigned, so the row is checked up to the store, and
        // then the edit is discarded.
        if (m_testMode)
            row.CancelUpdate();
        else
            row.Update();
        row.Close();

        // The logical count is set in both modes; the physical count is set only when Update ran.
        const auto count = qint16(keys.size());
        PerformedAINFOfieldsLogicalWrite = count;
        if (!m_testMode)
            PerformedAINFOfieldsPhysicalWrite = count;
        DumpAdditionalInfo(m_testMode ? QStringLiteral("(Test) Wrote Additional Info [Field] Value :")
                                      : QStringLiteral("Wrote Additional Info [Field] Value :"),
                           table, 5);
        return true;
    } catch (const RaisedError& error) {
        errorNumber = error.number();
        errorDescription = error.description();
    } catch (const std::exception& error) {
        // A standard exception carries no number, so 0 keeps the "Generic Error" line out of the
        // dump.
        errorNumber = 0;
        errorDescription = QString::fromLocal8Bit(error.what());
    }

    m_services.log(kContext + "  Error Handler dump BEGIN --------------------------", 9);
    m_services.log(kContext + "  WHEN_KEY = " + whenKey + ", WHEN_VALUE = " + whenValue, 9);
    m_services.log(kContext + "  WHEN_FACILID = " + m_facilID + ", WHEN_VARID = " + QString::number(varId) +
                       ", WHEN_DATESTAMP = " + DateText::General(dateStamp),
                   9);
    if (errorNumber > 0)
        m_services.log(kContext + " Generic Error # " + QString::number(errorNumber) + " - '" +
                           errorDescription + " ' occured",
                       0);
    // Each error the connection reports is listed with its index, at level 0 like the generic
    // line, while the frame lines stay at 9.
    if (m_connection) {
        const QList<DbError>& errors = m_connection->Errors();
        for (qsizetype i = 0; i < errors.size(); ++i)
            m_services.log(kContext + " Connection Error (" + QString::number(i) + ") # " +
                               QString::number(errors.at(i).Number) + " - '" + errors.at(i).Description +
                               " ' occured",
                           0);
    }
    DumpAdditionalInfo(kContext + " HASH_DUMP : ", table, 9);
    m_services.log(kContext + "  Error Handler dump END   --------------------------", 9);
    return false;
}

} // namespace limsbridge
