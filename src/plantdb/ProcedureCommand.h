// Stored-procedure commands described by a constant table of parameters, so
// that a class can keep its procedures' signatures as data and prepare each
// command in one call.
#pragma once

#include "platform/DbParameter.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

namespace limsbridge {

class DbCommand;
class DbConnection;

struct ProcedureParameter {
    const char* name;
    DbDataType type;
    DbParameterDirection direction;
    int size; //!< characters of a text parameter, 0 otherwise
};

//! A procedure's name and parameters. A family of procedures that differ by a
//! code in the middle of their names (one per frequency) shares a signature:
//! the name is `procedure` + the code + `suffix`.
struct ProcedureSignature {
    const char* procedure;
    std::span<const ProcedureParameter> parameters;
    const char* suffix = "";
};

//! A command on the connection for the procedure, its parameters appended in
//! the table's order, all without a value; `nameCode` goes between the
//! signature's name and suffix.
std::unique_ptr<DbCommand> PrepareProcedure(DbConnection& connection, const ProcedureSignature& signature,
                                            const QString& nameCode = QString());

//! The commands of a fixed set of procedures on one connection. Each command is
//! prepared when it is first used: most users seek and write, few delete.
class PreparedProcedures {
public:
    explicit PreparedProcedures(std::span<const ProcedureSignature> signatures);
    ~PreparedProcedures();

    //! Works on the connection from now on (it must outlive this object), with
    //! the code that goes into the procedures' names; commands prepared for
    //! another connection or code are dropped, those of the same are kept.
    void Connect(DbConnection& connection, const QString& nameCode = QString());
    //! The command of the signature at the index; raises error 91 before Connect.
    DbCommand& prepared(std::size_t index);

private:
    std::span<const ProcedureSignature> m_signatures;
    DbConnection* m_connection = nullptr;
    // Expires with the connection, so that a new one at the same address is
    // never taken for the old.
    std::weak_ptr<void> m_connectionAlive;
    QString m_nameCode;
    std::vector<std::unique_ptr<DbCommand>> m_commands;
};

} // namespace limsbridge
