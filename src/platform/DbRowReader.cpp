/*
 * Implements the forward-only walk. Open runs the statement and reads the column names, and fetch
 * moves the driver's query on by one row. Field reads the current row straight from the query, and
 * bad calls are reported through the connection.
 */
#include "platform/DbRowReader.h"

#include "platform/DbConnection.h"
#include "platform/RaisedError.h"

#include <QSqlError>
#include <QSqlRecord>

namespace limsbridge {

DbRowReader::DbRowReader() = default;

DbRowReader::~DbRowReader() {
    Close();
}

void DbRowReader::Open(const QString& sql, DbConnection& connection) {
    Close();
    connection.checkOpen();
    connection.clearErrors();
    m_connection = &connection;
    m_query = std::make_unique<QSqlQuery>(connection.newQuery());
    {
        // This watch covers only running the statement; each later fetch gets its own.
        StatementWatch watch = connection.watchStatement(*m_query);
        if (!m_query->exec(sql))
            connection.raiseStatementFailure(watch, *m_query);
        connection.endStatement(watch);
    }
    const QSqlRecord record = m_query->record();
    for (int column = 0; column < record.count(); ++column)
        m_fieldNames.append(record.fieldName(column));
    fetch();
}

void DbRowReader::Close() {
    if (m_query)
        m_query->finish();
    m_query.reset();
    m_fieldNames.clear();
    m_onRow = false;
    m_rowsRead = 0;
}

// Each fetch is a wait on the server of its own, watched with the command's
// limit: a walk whose rows are handled slowly must not be given up for the
// time spent between fetches.
void DbRowReader::fetch() {
    m_onRow = false;
    // A statement without a result set has no columns, so the walk is at its end at once.
    if (!m_query || m_fieldNames.isEmpty())
        return;
    StatementWatch watch = m_connection->watchStatement(*m_query);
    m_onRow = m_query->next();
    // next() returns false at the end and on failure alike; only an error state makes it a
    // failure, and the walk is closed before it is reported.
    if (!m_onRow && m_query->lastError().isValid()) {
        const QSqlError error = m_query->lastError();
        Close();
        m_connection->raiseStatementFailure(watch, error);
    }
    m_connection->endStatement(watch);
    if (m_onRow)
        ++m_rowsRead;
}

void DbRowReader::MoveNext() {
    if (!m_onRow)
        m_connection->raise(
            {DbError::NoCurrentRecord, "There is no current row: the walk is at its end", {}, {}});
    fetch();
}

int DbRowReader::fieldIndex(const QString& name) const {
    // Linear search: of two fields whose names differ only in case, the first wins.
    for (int column = 0; column < m_fieldNames.size(); ++column)
        if (m_fieldNames.at(column).compare(name, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

QVariant DbRowReader::Field(int index) const {
    if (!m_onRow)
        m_connection->raise(
            {DbError::NoCurrentRecord, "There is no current row: the walk is at its end", {}, {}});
    if (index < 0 || index >= m_fieldNames.size())
        m_connection->raise({DbError::ItemNotFound,
                             QStringLiteral("The walk has no field at position %1").arg(index),
                             {},
                             {}});
    QVariant value = m_query->value(index);
    // A database NULL becomes an invalid QVariant, as DbRecordset stores it.
    return value.isNull() ? QVariant() : value;
}

QVariant DbRowReader::Field(const QString& name) const {
    const int index = fieldIndex(name);
    if (index < 0)
        m_connection->raise(
            {DbError::ItemNotFound, "The recordset has no field named '" + name + "'", {}, {}});
    return Field(index);
}

} // namespace limsbridge
