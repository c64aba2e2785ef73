// A forward-only walk over the rows of a text command: each row is fetched
// from the driver when the walk reaches it and only that row is held, so a
// statement that returns millions of rows costs the memory of one. Fields are
// found by position or by name without regard to case; a database NULL reads
// as an invalid QVariant, as with DbRecordset.
#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace limsbridge {

class DbConnection;
class StatementWatch;

class DbRowReader {
public:
    DbRowReader();
    ~DbRowReader();
    DbRowReader(const DbRowReader&) = delete;
    DbRowReader& operator=(const DbRowReader&) = delete;

    //! Runs the statement and fetches its first row. Raises RaisedError
    //! (recorded in the connection's Errors()) when the statement fails.
    void Open(const QString& sql, DbConnection& connection);
    //! Ends the walk; the rows not yet fetched are dropped.
    void Close();

    //! True when the walk is past the last row (always true without rows).
    bool Eof() const { return !m_onRow; }
    //! Fetches the next row; raises when the driver fails while fetching.
    void MoveNext();
    //! The rows fetched so far, the current one included.
    long rowsRead() const { return m_rowsRead; }

    const QStringList& FieldNames() const { return m_fieldNames; }
    //! The position of a field by name, ignoring case; -1 when there is none.
    int fieldIndex(const QString& name) const;
    //! The value of the current row; raises at the end or for a bad position.
    QVariant Field(int index) const;
    //! The same by name; raises ItemNotFound, as a recordset does, for a
    //! field the statement does not return.
    QVariant Field(const QString& name) const;

private:
    void fetch();

    DbConnection* m_connection = nullptr;
    std::unique_ptr<QSqlQuery> m_query;
    QStringList m_fieldNames;
    bool m_onRow = false;
    long m_rowsRead = 0;
};

} // namespace limsbridge
