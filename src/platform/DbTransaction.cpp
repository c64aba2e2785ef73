/*
 * Wraps one database transaction on a DbConnection: the constructor begins it, Commit or Rollback
 * ends it, and the destructor rolls back anything not committed. m_active and the connection's
 * in-transaction flag are changed together, and a life token taken from the connection lets
 * Rollback tell whether the connection still exists.
 */
#include "platform/DbTransaction.h"

#include "platform/DbConnection.h"
#include "platform/DbError.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace limsbridge {

DbTransaction::DbTransaction(DbConnection& connection)
    : m_connection(connection), m_connectionAlive(connection.lifeToken()) {
    connection.checkOpen();
    connection.clearErrors();
    QSqlDatabase db = QSqlDatabase::database(connection.connectionName(), false);
    if (!db.transaction())
        connection.raise(
            DbError::fromSqlError(connection.driverKind(), db.lastError(), "Cannot start a transaction"));
    // Reached only after the driver began the transaction, so the destructor never rolls back one
    // that was not started.
    m_active = true;
    connection.setInTransaction(true);
}

DbTransaction::~DbTransaction() {
    Rollback();
}

void DbTransaction::Commit() {
    if (!m_active)
        return;
    // Cleared before the commit is tried, so a refused commit still ends the transaction and the
    // destructor's Rollback then does nothing.
    m_active = false;
    m_connection.setInTransaction(false);
    m_connection.checkOpen();
    QSqlDatabase db = QSqlDatabase::database(m_connection.connectionName(), false);
    if (!db.commit())
        m_connection.raise(DbError::fromSqlError(m_connection.driverKind(), db.lastError(),
                                                 "Cannot commit the transaction"));
}

void DbTransaction::Rollback() {
    if (!m_active)
        return;
    m_active = false;
    // A connection that is gone or closed has lost the transaction already.
    if (m_connectionAlive.expired())
        return;
    m_connection.setInTransaction(false);
    if (!m_connection.isOpen())
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connection.connectionName(), false);
    if (db.isOpen())
        db.rollback();
}

} // namespace limsbridge
