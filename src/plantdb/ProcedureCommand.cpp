/*
 * Builds stored-procedure commands from constant signature tables and keeps them per connection.
 * Connect sets the connection and the name code. prepared builds the command of one index on first
 * use and reuses it afterwards. A Connect with another connection or code drops all built
 * commands, so the next prepared call builds them anew.
 */
#include "plantdb/ProcedureCommand.h"

#include "platform/DbCommand.h"
#include "platform/DbConnection.h"
#include "platform/RaisedError.h"

namespace limsbridge {

std::unique_ptr<DbCommand> PrepareProcedure(DbConnection& connection, const ProcedureSignature& signature,
                                            const QString& nameCode) {
    // The name is the three parts joined: procedure "A", code "B" and suffix "C" give "ABC".
    auto command = std::make_unique<DbCommand>(connection, QLatin1String(signature.procedure) + nameCode +
                                                               QLatin1String(signature.suffix));
    for (const ProcedureParameter& parameter : signature.parameters)
        command->Append(QString::fromLatin1(parameter.name), parameter.type, parameter.direction,
                        parameter.size);
    return command;
}

PreparedProcedures::PreparedProcedures(std::span<const ProcedureSignature> signatures)
    : m_signatures(signatures), m_commands(signatures.size()) {}

PreparedProcedures::~PreparedProcedures() = default;

void PreparedProcedures::Connect(DbConnection& connection, const QString& nameCode) {
    // The commands hold nothing but names and types, so a repeated call for
    // the same connection and code keeps them instead of building them again.
    const bool same = m_connection == &connection && !m_connectionAlive.expired() &&
                      m_connectionAlive.lock() == connection.lifeToken().lock() && m_nameCode == nameCode;
    m_connection = &connection;
    m_connectionAlive = connection.lifeToken();
    m_nameCode = nameCode;
    if (same)
        return;
    for (auto& command : m_commands)
        command.reset();
}

DbCommand& PreparedProcedures::prepared(std::size_t index) {
    // index must be below the number of signatures, because m_commands is sized from them.
    if (!m_commands[index]) {
        if (!m_connection)
            throw RaisedError(91, QStringLiteral("Object variable or With block variable not set"));
        m_commands[index] = PrepareProcedure(*m_connection, m_signatures[index], m_nameCode);
    }
    return *m_commands[index];
}

} // namespace limsbridge
