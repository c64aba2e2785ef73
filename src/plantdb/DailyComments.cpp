/*
 * Writes and deletes a facility's daily comments through two stored procedures whose parameter
 * lists are fixed in kSignatures. Connect hands the open facility connection to the
 * PreparedProcedures set built from those signatures. Each call fills its prepared command's
 * parameters by position, stamps m_auditUser and executes.
 */
#include "plantdb/DailyComments.h"

#include "plantdb/AuditUser.h"
#include "plantdb/ProcedureCommand.h"

#include "platform/DbCommand.h"
#include "platform/RaisedError.h"

namespace limsbridge {

namespace {

using Type = DbDataType;
constexpr auto In = DbParameterDirection::Input;

// The comment procedures spell the id "varId" and the writer's user "audittuser".
constexpr ProcedureParameter kDelete[] = {
    {"date", Type::Date, In, 0},
    {"varId", Type::Integer, In, 0},
    {"audituser", Type::VarChar, In, 50},
};
constexpr ProcedureParameter kWrite[] = {
    {"date", Type::Date, In, 0},
    {"varId", Type::Integer, In, 0},
    {"comment_in", Type::VarWChar, In, 2000},
    {"audittuser", Type::VarChar, In, 50},
};

// The order must match the Procedure enum, because prepared() uses the enum value as the index:
// Delete is 0 and Write is 1.
const ProcedureSignature kSignatures[] = {
    {"deletecmts", kDelete},
    {"WRITETBL_C", kWrite},
};

} // namespace

DailyComments::DailyComments() : m_procedures(kSignatures) {}
DailyComments::~DailyComments() = default;

void DailyComments::Connect(DbConnection& connection) {
    m_procedures.Connect(connection);
}

DbCommand& DailyComments::prepared(Procedure procedure) {
    return m_procedures.prepared(static_cast<size_t>(procedure));
}

void DailyComments::WriteData(const QDateTime& day, qint32 varId, const QString& comment) {
    DbCommand& write = prepared(Procedure::Write);
    write.Parameter(0).setValue(day);
    write.Parameter(1).setValue(varId);
    // A null comment is sent as empty text rather than NULL.
    write.Parameter(2).setValue(comment.isNull() ? QVariant(QStringLiteral("")) : QVariant(comment));
    write.Parameter(3).setValue(m_auditUser);
    write.Execute();
}

void DailyComments::deletecmts(const QDateTime& day, qint32 varId) {
    DbCommand& remove = prepared(Procedure::Delete);
    remove.Parameter(0).setValue(day);
    remove.Parameter(1).setValue(varId);
    remove.Parameter(2).setValue(m_auditUser);
    remove.Execute();
}

// Executes nothing and leaves every output argument as the caller set it.
void DailyComments::Seekcmts(const QDateTime&, qint32, QString&, QString&, QDateTime&) {}

} // namespace limsbridge
