// A transaction on an open connection that is rolled back unless committed:
// whatever happens between its start and Commit, the database either keeps
// every change or none. A connection lost in between loses the transaction on
// the server's side as well, so nothing of it survives there either.
#pragma once

#include <memory>

namespace limsbridge {

class DbConnection;

class DbTransaction {
public:
    //! Starts the transaction; raises RaisedError (recorded in the
    //! connection's Errors()) when the connection is closed or the driver
    //! refuses.
    explicit DbTransaction(DbConnection& connection);
    //! Rolls back unless committed; never raises.
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    //! Makes the changes permanent; raises RaisedError when the database
    //! refuses, and the transaction is then over all the same.
    void Commit();
    //! Drops the changes now; never raises. Does nothing once finished.
    void Rollback();
    bool active() const { return m_active; }

private:
    DbConnection& m_connection;
    std::weak_ptr<void> m_connectionAlive;
    bool m_active = false;
};

} // namespace limsbridge
