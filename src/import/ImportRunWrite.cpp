// The part of ImportRun that writes one matched result: the overwrite
// check, the value and comment the write rules choose, and their report.
#include "import/ImportRun.h"

#include "core/Services.h"
#include "core/SqlDateLiteral.h"
#include "import/RunContext.h"
#include "import/WriteRules.h"
#include "plantdb/AdditionalInfoMap.h"
#include "plantdb/AuditUser.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/FacilityWriter.h"
#include "plantdb/VariableGatherer.h"
#include "plantdb/VariableTypeCode.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/RaisedError.h"
#include "source/LabSourceReader.h"
#include "source/UnitConverter.h"
#include "source/VariableRecord.h"

namespace limsbridge {

namespace {

QDateTime dayOf(const QDateTime& value) {
    return QDateTime(value.date(), QTime(0, 0));
}

} // namespace

bool ImportRun::IsDataWritten(const VariableRecord& V, QDateTime& slot) {
    const QString code = V.gVarType();
    const bool daily = VariableTypeCode::IsFrequencyDay(code);
    // Sub-daily rows are stamped with their time within the day, so the slot
    // is looked for as the interval it covers; comparing with midnight would
    // protect the first slot of the day only.
    slot = daily ? dayOf(slot) : VariableTypeCode::SlotStart(slot, code);
    const qint64 slotSeconds = 86400 / qMax<qint32>(1, VariableTypeCode::IntervalsPerDay(code));
    // The date literals are those of the dialect of the connection asked.
    const auto statement = [&](SqlDialect dialect) {
        QString sql = QStringLiteral("Select VARID from ") + VariableTypeCode::DataTableName(code) +
                      QStringLiteral(" WHERE VARID = ") + QString::number(V.gID());
        if (daily)
            return sql + QStringLiteral(" AND DATESTAMP= ") + SqlDateLiteral(slot, dialect);
        return sql + QStringLiteral(" AND DATESTAMP >= ") + SqlDateLiteral(slot, dialect) +
               QStringLiteral(" AND DATESTAMP < ") + SqlDateLiteral(slot.addSecs(slotSeconds), dialect);
    };

    // Opening a connection costs more round trips than the check itself, so
    // the facility's one is kept from one check to the next. A kept one that
    // fails may only have been ended by the server meanwhile: the check is
    // asked once more on a new one before it counts as failed.
    for (bool kept = m_checkConnection && m_checkFacility == V.gFacilID();; kept = false) {
        try {
            if (!kept) {
                m_checkConnection.reset();
                ConnectionManager manager(m_run.services().logger());
                if (!ConfigureConnectionManager(manager, m_run.settings()))
                    return false;
                auto connection = std::make_unique<DbConnection>();
                manager.ConfigCnn4FACILITY(*connection, V.gFacilID());
                connection->Open();
                m_checkConnection = std::move(connection);
                m_checkFacility = V.gFacilID();
                m_checkDialect = m_checkConnection->dialect();
            }
            DbRecordset recordset(statement(m_checkDialect), *m_checkConnection, DbLockType::Optimistic);
            const bool written = !recordset.Eof();
            recordset.Close();
            return written;
        } catch (const RaisedError& error) {
            m_checkConnection.reset();
            if (kept)
                continue;
            m_run.log(QStringLiteral("IsDataWritten: ") + QString::number(error.number()) + QLatin1Char('-') +
                          error.description(),
                      9);
            return false;
        }
    }
}

std::shared_ptr<HashTable<QString>>
ImportRun::TargetAdditionalInfo(const std::shared_ptr<HashTable<QString>>& additionalInfo,
                                const VariableRecord& V) const {
    const AdditionalInfoMap& map = m_run.additionalInfo();
    if (map.Count_Map() <= 0 || !additionalInfo || additionalInfo->Count() < 1)
        return nullptr;
    if (!m_gatherer || !m_gatherer->FacilID2ainfoHash)
        return nullptr;
    return map.TransposeSource2Result(additionalInfo, V.gFacilID(), *m_gatherer->FacilID2ainfoHash);
}

bool ImportRun::WriteResult(const QVariant& result, const QString& comment, const VariableRecord& V,
                            QDateTime slot, const QString& sourceUnits,
                            const std::shared_ptr<HashTable<QString>>& additionalInfo, qint32 approvalLevel,
                            const QDateTime& collectionDate) {
    // The check reads through a connection of its own, which sees only what
    // has been committed.
    if (m_dontOverwrite && !CommitBatch())
        return false;
    if (m_dontOverwrite && IsDataWritten(V, slot)) {
        m_run.log(QStringLiteral("Variable '") + QString::number(V.gID()) + QStringLiteral("' for ") +
                      SqlDateLiteral(dayOf(slot), m_checkDialect) +
                      QStringLiteral("was not written as it was previously written"),
                  9);
        m_report.CountOverwriteProtected();
        return true;
    }

    bool chosen = false;
    // A replayed write stamps the user it was first written as.
    const QString auditUser = m_record ? AuditUserOf(*m_record) : AuditUserName(m_writeAsUser);
    const WriteRules::ValueChoice choice = WriteRules::ChooseValue(result, V, sourceUnits, *m_unitConverter);
    if (choice.writeValue) {
        const std::shared_ptr<HashTable<QString>> targetInfo = TargetAdditionalInfo(additionalInfo, V);
        FacilityWriter* writer = m_writer.get();
        const WriteOutcome outcome = WriteInBatch(pendingWrite(
            V, choice.text, false,
            [writer, &V, slot, choice, approvalLevel, targetInfo, collectionDate,
             auditUser](bool withAdditionalInfo) {
                writer->setAuditUser(auditUser);
                return writer->WriteToZuriVARU(V.gVarType(), V.gID(), slot, choice.number, choice.text,
                                               approvalLevel, withAdditionalInfo ? targetInfo.get() : nullptr,
                                               collectionDate);
            }));
        // A value the database refused is not followed by its comment.
        if (outcome == WriteOutcome::Rejected)
            return true;
        if (outcome != WriteOutcome::Written)
            return false;
        chosen = true;
    }

    const QVariant commentPart = WriteRules::AssembleComment(choice.commentPart, comment);
    if (!commentPart.isNull()) {
        chosen = true;
        if (m_source->CommentWriterEnabled()) {
            const QString commentText = commentPart.toString();
            const std::shared_ptr<HashTable<QString>> targetInfo = TargetAdditionalInfo(additionalInfo, V);
            FacilityWriter* writer = m_writer.get();
            const WriteOutcome outcome = WriteInBatch(pendingWrite(
                V, commentText, true, [writer, &V, slot, commentText, targetInfo, auditUser](bool withInfo) {
                    writer->setAuditUser(auditUser);
                    return writer->WriteCOMtoZuriVARU(V.gVarType(), V.gID(), slot, commentText,
                                                      withInfo ? targetInfo.get() : nullptr);
                }));
            if (outcome == WriteOutcome::Rejected)
                return true;
            if (outcome != WriteOutcome::Written)
                return false;
        }
    }

    if (!chosen)
        RejectUnchosenResult(V, result, comment);
    return true;
}

void ImportRun::RejectUnchosenResult(const VariableRecord& V, const QVariant& result,
                                     const QString& comment) {
    // A blank result with no comment has nothing to store; it is passed over
    // instead of stopping the run.
    if (WriteRules::ValueText(result).trimmed().isEmpty() && comment.trimmed().isEmpty())
        return;
    // Neither value nor comment: a symbol applied but the number after it
    // cannot be read. That result can never be stored; the others can.
    RejectResult(V, QStringLiteral("13 - Type mismatch (no number can be read after the symbol of '") +
                        WriteRules::ValueText(result) + QStringLiteral("')"));
}

ImportRun::PendingWrite ImportRun::pendingWrite(const VariableRecord& V, const QString& text, bool comment,
                                                std::function<bool(bool)> write) const {
    PendingWrite pending;
    pending.write = std::move(write);
    pending.comment = comment;
    pending.variable = &V;
    if (m_record)
        pending.record = *m_record;
    pending.text = text;
    return pending;
}

} // namespace limsbridge
