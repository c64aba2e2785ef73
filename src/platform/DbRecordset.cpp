/*
 * Implements the in-memory recordset: load runs the statement, copies each row's values into one
 * flat vector and only then marks the recordset open, so any failure leaves it closed. Reads go
 * through fieldIndex and cellIndex into that vector. Edits start with AddNew or the first
 * setField, which keep a snapshot and per-column change flags. Update turns them into an INSERT or
 * UPDATE built from the table and condition parseStatement took from the statement. Errors are
 * recorded with the connection while it still exists, tracked through a weak token, and thrown as
 * RaisedError.
 */
#include "platform/DbRecordset.h"

#include "platform/DbConnection.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace limsbridge {

namespace {

// INSERT and UPDATE take RETURNING on PostgreSQL (through either driver) and
// through Qt's SQLite driver; the SQLite ODBC driver hands back no such rows.
bool driverReturnsRows(const DbConnection& connection) {
    // Decides whether Update may append RETURNING * and read the saved row back, or must judge
    // success by the count of affected rows.
    return connection.serverIsPostgreSql() || connection.driverKind() == DbDriverKind::Sqlite;
}

} // namespace

DbRecordset::DbRecordset(const QString& sql, DbConnection& connection, DbLockType lock) {
    Open(sql, connection, lock);
}

void DbRecordset::Open(const QString& sql, DbConnection& connection, DbLockType lock) {
    load(sql, connection, lock, nullptr);
}

void DbRecordset::OpenWithFields(const QString& sql, DbConnection& connection,
                                 const std::function<bool(const QString&)>& wanted) {
    load(sql, connection, DbLockType::ReadOnly, &wanted);
}

void DbRecordset::OpenWithValues(const QString& sql, DbConnection& connection, const QVariantList& values) {
    load(sql, connection, DbLockType::ReadOnly, nullptr, &values);
}

void DbRecordset::load(const QString& sql, DbConnection& connection, DbLockType lock,
                       const std::function<bool(const QString&)>* wanted, const QVariantList* values) {
    // Close first so that a reopened recordset keeps no names, rows or pending edit from the last
    // statement.
    Close();
    connection.checkOpen();
    connection.clearErrors();
    m_connection = &connection;
    // The weak token tells later calls whether the connection has been destroyed meanwhile; fail
    // and liveConnection check it before touching the pointer.
    m_connectionAlive = connection.lifeToken();
    m_lock = lock;
    m_sql = sql;

    // The rows are fetched as they are read, so the watch lasts until the last one.
    QSqlQuery query = connection.newQuery();
    StatementWatch watch = connection.watchStatement(query);
    bool ran = false;
    // Values are bound in order to the ? placeholders; when prepare fails, exec is skipped and the
    // prepare error is reported below.
    if (values) {
        ran = query.prepare(sql);
        for (const QVariant& value : *values)
            query.addBindValue(value);
        ran = ran && query.exec();
    } else {
        ran = query.exec(sql);
    }
    if (!ran)
        connection.raiseStatementFailure(watch, query);

    const QSqlRecord record = query.record();
    const int columns = record.count();
    m_fieldNames.reserve(columns);
    m_lowerCaseIndex.reserve(columns);
    // Names keep the driver's spelling. For columns ID, Name, id, the backward fill below stores
    // id→2, name→1, then id→0, so Field("ID") reads column 0.
    for (int column = 0; column < columns; ++column) {
        const QString name = record.fieldName(column);
        m_fieldNames.append(name);
    }
    // Filled backwards so that, of two fields with the same name, the first wins.
    for (int column = columns - 1; column >= 0; --column)
        m_lowerCaseIndex.insert(m_fieldNames.at(column).toLower(), column);
    // The fields to convert, in column order; only they take room in a row.
    std::vector<int> loaded;
    loaded.reserve(size_t(columns));
    // With a filter, m_slots maps each column to its place in a row, or -1. Five columns with 1
    // and 3 wanted give {-1, 0, -1, 1, -1} and a row width of 2, so cellIndex(4, 3) = 4 * 2 + 1 =
    // 9.
    if (wanted)
        m_slots.assign(size_t(columns), -1);
    for (int column = 0; column < columns; ++column) {
        if (wanted && !(*wanted)(m_fieldNames.at(column)))
            continue;
        if (wanted)
            m_slots[size_t(column)] = int(loaded.size());
        loaded.push_back(column);
    }
    m_rowWidth = loaded.size();
    // size() is -1 when the driver cannot count rows in advance, and then nothing is reserved.
    if (query.size() > 0)
        m_values.reserve(size_t(query.size()) * m_rowWidth);
    // A statement that returns no result set has no columns; next is not called and the recordset
    // opens with no rows.
    if (columns > 0) {
        while (query.next()) {
            for (const int column : loaded) {
                QVariant value = query.value(column);
                if (value.isNull())
                    m_values.emplace_back();
                else
                    m_values.push_back(std::move(value));
            }
            ++m_rowCount;
        }
        // next() returns false both at the end and on a failed fetch, so the error state tells
        // them apart; the rows read so far are dropped before the failure is reported.
        if (query.lastError().isValid()) {
            const QSqlError error = query.lastError();
            Close();
            connection.raiseStatementFailure(watch, error);
        }
    }
    // If ending the watch raises, the loaded rows are dropped so the recordset stays closed while
    // the error goes on to the caller.
    try {
        connection.endStatement(watch);
    } catch (const RaisedError&) {
        Close();
        throw;
    }
    // Only a recordset that may save needs to know its table and condition.
    if (lock != DbLockType::ReadOnly)
        parseStatement(sql);
    else
        m_statementUnderstood = false;
    m_position = 0;
    m_open = true;
}

void DbRecordset::Close() {
    m_open = false;
    m_fieldNames.clear();
    m_lowerCaseIndex.clear();
    m_spelledIndex.clear();
    m_values.clear();
    m_rowWidth = 0;
    m_slots.clear();
    m_rowCount = 0;
    m_position = 0;
    m_edit = EditMode::None;
    m_changed.clear();
    m_originalRow.clear();
}

// Only the plain form "SELECT cols FROM table [WHERE condition]" can add or
// change rows: the table receives the INSERT, the condition picks the row an
// UPDATE changes.
void DbRecordset::parseStatement(const QString& sql) {
    // Example: "select a, b from lab.samples where id = 7;" gives table lab.samples and condition
    // id = 7. A join, a list of tables, or any clause other than WHERE right after the table name
    // does not match, and such a recordset refuses to save.
    static const QRegularExpression pattern(
        R"(^\s*select\s+.+?\s+from\s+((?:"[^"]+"|[\w$#]+)(?:\s*\.\s*(?:"[^"]+"|[\w$#]+))?)\s*(?:\s+where\s+(.*?))?\s*;?\s*$)",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(sql);
    m_statementUnderstood = match.hasMatch();
    m_table = m_statementUnderstood ? match.captured(1) : QString();
    m_where = m_statementUnderstood ? match.captured(2).trimmed() : QString();
}

void DbRecordset::fail(long number, const QString& description) const {
    // Records the error with the connection only while it still exists; the throw after it makes
    // sure the method never returns, as its declaration promises.
    if (!m_connectionAlive.expired())
        m_connection->raise({number, description, {}, {}});
    throw RaisedError(number, description);
}

void DbRecordset::checkOpen() const {
    if (!m_open)
        fail(DbError::ObjectClosed, "The recordset is closed");
}

void DbRecordset::checkCurrent() const {
    checkOpen();
    if (Eof())
        fail(DbError::NoCurrentRecord, "There is no current row: the recordset is at its end");
}

DbConnection& DbRecordset::liveConnection() const {
    // The connection is gone, so the error cannot be recorded there and is only thrown.
    if (m_connectionAlive.expired())
        throw RaisedError(DbError::ConnectionClosed, "The recordset's connection no longer exists");
    m_connection->checkOpen();
    return *m_connection;
}

void DbRecordset::MoveFirst() {
    checkOpen();
    // A pending edit is saved before the cursor moves, so moving never drops it silently.
    if (editing())
        Update();
    m_position = 0;
}

void DbRecordset::MoveNext() {
    // checkCurrent makes a move from the end raise NoCurrentRecord instead of going further past
    // it.
    checkCurrent();
    if (editing())
        Update();
    ++m_position;
}

int DbRecordset::fieldIndex(const QString& name) const {
    // Each spelling is cached with its result, -1 included, so repeated lookups of an unknown name
    // also skip the case folding.
    const auto spelled = m_spelledIndex.constFind(name);
    if (spelled != m_spelledIndex.constEnd())
        return spelled.value();
    const int index = m_lowerCaseIndex.value(name.toLower(), -1);
    m_spelledIndex.insert(name, index);
    return index;
}

int DbRecordset::requireField(const QString& name) const {
    checkOpen();
    const int index = fieldIndex(name);
    if (index < 0)
        fail(DbError::ItemNotFound, "The recordset has no field named '" + name + "'");
    return index;
}

void DbRecordset::checkLoaded(int column) const {
    // Only a recordset opened with a field filter has slots; a column it skipped holds -1 and
    // cannot be read.
    if (!m_slots.empty() && m_slots[size_t(column)] < 0)
        fail(DbError::ItemNotFound, "The field '" + m_fieldNames.at(column) + "' was not loaded");
}

QVariant DbRecordset::Field(const QString& name) const {
    const int index = requireField(name);
    checkLoaded(index);
    checkCurrent();
    return cell(m_position, index);
}

QVariant DbRecordset::Field(int index) const {
    checkOpen();
    if (index < 0 || index >= FieldCount())
        fail(DbError::ItemNotFound, QStringLiteral("The recordset has no field at position %1").arg(index));
    checkLoaded(index);
    checkCurrent();
    return cell(m_position, index);
}

void DbRecordset::AddNew() {
    checkOpen();
    if (m_lock == DbLockType::ReadOnly)
        fail(DbError::NotSupported, "The recordset was opened read-only; it cannot add rows");
    if (editing())
        Update();
    // Only OpenWithFields fills m_slots, and it opens read-only, so a recordset that may add has a
    // row width equal to FieldCount and the new row is appended after the last one.
    const size_t columns = size_t(FieldCount());
    m_values.resize(m_values.size() + columns);
    // Kept so CancelUpdate can return the cursor to where it was.
    m_positionBeforeAdd = m_position;
    m_position = m_rowCount++;
    m_edit = EditMode::Adding;
    m_changed.assign(columns, false);
}

void DbRecordset::setField(const QString& name, const QVariant& value) {
    setField(requireField(name), value);
}

void DbRecordset::setField(int index, const QVariant& value) {
    checkOpen();
    if (m_lock == DbLockType::ReadOnly)
        fail(DbError::NotSupported, "The recordset was opened read-only; it cannot change rows");
    if (index < 0 || index >= FieldCount())
        fail(DbError::ItemNotFound, QStringLiteral("The recordset has no field at position %1").arg(index));
    checkCurrent();
    // The first change to a read row snapshots it for CancelUpdate and starts the per-column flags
    // that Update turns into SET columns.
    if (m_edit == EditMode::None) {
        m_edit = EditMode::Changing;
        m_changed.assign(size_t(FieldCount()), false);
        m_originalRow.assign(m_values.begin() + ptrdiff_t(m_position * FieldCount()),
                             m_values.begin() + ptrdiff_t((m_position + 1) * FieldCount()));
    }
    // Whatever DbValue::isNull counts as null is stored as an invalid QVariant, the same form a
    // database NULL takes when read.
    cell(m_position, index) = DbValue::isNull(value) ? QVariant() : value;
    m_changed[size_t(index)] = true;
}

void DbRecordset::CancelUpdate() {
    // A new row is always the last one, so dropping the last FieldCount values removes it.
    if (m_edit == EditMode::Adding) {
        m_values.resize(m_values.size() - size_t(FieldCount()));
        --m_rowCount;
        m_position = m_positionBeforeAdd;
    } else if (m_edit == EditMode::Changing) {
        for (int column = 0; column < FieldCount(); ++column)
            cell(m_position, column) = m_originalRow[size_t(column)];
    }
    m_edit = EditMode::None;
    m_changed.clear();
    m_originalRow.clear();
}

void DbRecordset::Update() {
    checkOpen();
    if (m_edit == EditMode::None)
        return;
    DbConnection& connection = liveConnection();
    connection.clearErrors();
    if (!m_statementUnderstood)
        fail(DbError::NotSupported, "Cannot save the row: only a statement of the form "
                                    "SELECT columns FROM table [WHERE condition] can add or change rows");
    // The UPDATE reuses the statement's own condition, so it would change every row that condition
    // meets; saving is allowed only when exactly one was selected.
    if (m_edit == EditMode::Changing && m_rowCount != 1)
        fail(DbError::NotSupported, QStringLiteral("Cannot change the row: the statement selected %1 rows, "
                                                   "and its condition must select exactly one")
                                        .arg(m_rowCount));

    const QSqlDatabase db = QSqlDatabase::database(connection.connectionName(), false);
    QStringList columns;
    std::vector<int> changedIndexes;
    for (int column = 0; column < FieldCount(); ++column) {
        if (m_changed[size_t(column)]) {
            columns.append(db.driver()->escapeIdentifier(m_fieldNames.at(column), QSqlDriver::FieldName));
            changedIndexes.push_back(column);
        }
    }
    QString sql;
    // With no field set, the new row takes the table's defaults only.
    if (m_edit == EditMode::Adding) {
        if (columns.isEmpty())
            sql = "INSERT INTO " + m_table + " DEFAULT VALUES";
        else
            sql = "INSERT INTO " + m_table + " (" + columns.join(", ") + ") VALUES (" +
                  QStringList(columns.size(), "?").join(", ") + ")";
    } else {
        // A change that touched no field leaves nothing to save and is treated as cancelled.
        if (columns.isEmpty()) {
            CancelUpdate();
            return;
        }
        // Example: changed columns Name and Qty give UPDATE t SET Name = ?, Qty = ? (names quoted
        // by the driver), then the WHERE condition; the values are bound below in the same column
        // order.
        sql = "UPDATE " + m_table + " SET " + columns.join(" = ?, ") + " = ?";
        if (!m_where.isEmpty())
            sql += " WHERE " + m_where;
    }
    const bool returning = driverReturnsRows(connection);
    if (returning)
        sql += " RETURNING *";

    // The Qt driver writes bound texts as literals the way the session read
    // them when it opened.
    connection.keepStandardStrings();
    QSqlQuery query(db);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    StatementWatch watch = connection.watchStatement(query);
    if (!query.prepare(sql))
        connection.raiseStatementFailure(watch, query);
    for (int column : changedIndexes)
        query.addBindValue(DbValue::forBinding(cell(m_position, column)));
    if (!query.exec())
        connection.raiseStatementFailure(watch, query);

    bool rowSaved = true;
    // The returned row overwrites the matching fields by name, bringing in ids and defaults the
    // database assigned; returned columns the recordset lacks are skipped.
    if (returning) {
        if (query.next()) {
            const QSqlRecord record = query.record();
            for (int column = 0; column < record.count(); ++column) {
                const int index = fieldIndex(record.fieldName(column));
                if (index >= 0) {
                    const QVariant value = query.value(column);
                    cell(m_position, index) = value.isNull() ? QVariant() : value;
                }
            }
        } else {
            rowSaved = false;
        }
    } else {
        // numRowsAffected gives -1 when the driver cannot tell, which counts as saved; only a
        // definite 0 fails.
        rowSaved = query.numRowsAffected() != 0;
    }
    query.finish();
    connection.endStatement(watch);
    if (!rowSaved)
        fail(DbError::RowNotFound,
             "Cannot find the row to change: no row of " + m_table + " meets " + m_where);
    // Reached only after a successful save, so after a failure the row and its change flags remain
    // for another Update or a CancelUpdate.
    m_edit = EditMode::None;
    m_changed.clear();
    m_originalRow.clear();
}

} // namespace limsbridge
