// LabSourceReader: running the query and turning its rows into records.
#include "source/LabSourceReader.h"

#include "core/ConfigStore.h"
#include "core/DateText.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "plantdb/AdditionalInfoMap.h"
#include "platform/DbConnection.h"
#include "platform/DbRowReader.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"
#include "source/LabResult.h"
#include "source/SourceQueryText.h"

#include <array>
#include <exception>

namespace limsbridge {

namespace {

// The source fields whose values may be collected as additional info.
constexpr std::array<const char*, 21> kAdditionalInfoFields = {"RESULTCOMMENT",
                                                               "LAB",
                                                               "ORIGINAL_SAMPNUM",
                                                               "EXTLAB_SAMPNUM",
                                                               "SAMPLENOTE",
                                                               "SAMPLEDBY",
                                                               "SAMPLENUM",
                                                               "SAMPNUM",
                                                               "SAMPLETYPE",
                                                               "ANALYZEDBY",
                                                               "ANALYSIS_START",
                                                               "ANALYSIS_END",
                                                               "ANALYSIS_METHOD",
                                                               "APPROVEDDATE",
                                                               "SAMPLEDATE",
                                                               "ANALYTE",
                                                               "MDL",
                                                               "RL",
                                                               "ML",
                                                               "UD1",
                                                               "UD2"};

// The comparison is exact and case-sensitive, so a map id of "lab" is not collected even though
// FieldExists would find the column in any case. The loop stops at the first hit and returns false
// only after all 21 names.
bool isAdditionalInfoField(const QString& id) {
    for (const char* name : kAdditionalInfoFields)
        if (id == QLatin1String(name))
            return true;
    return false;
}

// Where the columns of one result set are: found once per load, so that a row
// costs no name lookups. -1 for a column the result set lacks.
struct ColumnPositions {
    int sampDate = -1;
    int final = -1;
    int sampLoc = -1;
    int analyte = -1;
    int units = -1;
    int sampleIdentifier = -1;
    int resultStatus = -1;
    // Set only when a LIMSUD1 column exists; at -1 the record's LimsUD1 is left unset, which
    // MatchExists reads as no UD1 and so takes the lookup without it.
    int limsUd1 = -1;
    //! The additional-info fields to collect: the mapped id and its column.
    std::vector<std::pair<QString, int>> additionalInfo;
};

// A required column's value; a column the result set lacks fails the load with
// the recordset's own error for that name.
QVariant required(const DbRowReader& recordset, int position, const char* name) {
    // With a resolved position the value is read by index. At -1 it falls back to a lookup by
    // name, so any error that lookup raises ends the load through LoadResultRecords' handlers.
    return position >= 0 ? recordset.Field(position) : recordset.Field(QString::fromLatin1(name));
}

// The line of a row skipped because its sample date is text that is no date.
void logUnreadableDate(const Services& services, const DbRowReader& recordset, const ColumnPositions& columns,
                       const QVariant& sampDate) {
    // The sample id is optional: a result set with neither SAMPLENUM nor SAMPNUM logs an empty id.
    // Location and test go through required, just as they would for a stored row.
    const QString sample = columns.sampleIdentifier >= 0
                               ? DbValue::textOf(recordset.Field(columns.sampleIdentifier))
                               : QString();
    // Logged at level 0, like the load errors, rather than at the per-record trace level 9.
    services.log("Skipped a record whose sample date cannot be read: Sample ID: " + sample +
                     ", Location: " + DbValue::textOf(required(recordset, columns.sampLoc, "SampLoc")) +
                     ", Test: " + DbValue::textOf(required(recordset, columns.analyte, "Analyte")) +
                     ", Sample Date: '" + DbValue::textOf(sampDate) + "'",
                 0);
}

} // namespace

// Upper-cases both sides and scans every column name, so the cost grows with the column count.
// This is why loadRows calls it only while resolving columns, never once per row.
bool LabSourceReader::FieldExists(const DbRowReader& recordset, const QString& name) {
    const QString wanted = name.toUpper();
    for (const QString& field : recordset.FieldNames())
        if (field.toUpper() == wanted)
            return true;
    return false;
}

// Returns true with the cursor on the first record. It returns false with an empty spool and a
// zero count, so the previous read's records are never left visible. Steps: build the two
// literals, substitute them, build the read's fingerprint, then either reuse the spool or query
// the source.
bool LabSourceReader::LoadResultRecords() {
    try {
        // A failed query must not leave the previous read's records looking loaded.
        m_cursor = 0;
        m_recordCount = 0;
        m_current.reset();
        // DateLiteral gives empty text for an unknown database kind, so #SD# and #ED# are then
        // replaced by nothing.
        const QString startLiteral = SourceQueryText::DateLiteral(m_databaseKind, m_startDate);
        const QString endLiteral = SourceQueryText::DateLiteral(m_databaseKind, m_endDate);
        // Only the exact text RESULTSTATUS turns on reading a ResultStatus column. The registered
        // default "VAR" leaves it off, and every record then gets status 1.
        const bool statusSwitch =
            m_settings.item(QStringLiteral("K52907\\IMPORTDATAAPP")) == QLatin1String("RESULTSTATUS");
        const QString query = SourceQueryText::ReplaceDatePlaceholders(
            m_settings.item(QStringLiteral("K52907\\SOURCE_QUERY")), startLiteral, endLiteral);
        m_services.log("CustomSource.LoadResultRecords() Query : " + query, 5);

        // What decides the records besides the query: the status switch and
        // the additional-info fields collected.
        QString readWith = query + QLatin1Char('\n') + (statusSwitch ? "1" : "0");
        // Ids are appended in map order, so the same ids in another order count as a different
        // read and the source is asked again.
        if (m_additionalInfo && m_additionalInfo->Count_Map() >= 1)
            for (m_additionalInfo->MoveFirst_Map(); !m_additionalInfo->EOF_Map();
                 m_additionalInfo->MoveNext_Map())
                readWith += QLatin1Char('\n') + m_additionalInfo->Current_Map();
        // readWith always holds at least the newline and the switch digit, so it is never empty.
        // The isEmpty test only rejects the cleared state after a failed or discarded read.
        if (!m_spoolQuery.isEmpty() && readWith == m_spoolQuery) {
            // The previous facility read the same range: its records serve
            // this one too, without asking the source again.
            m_recordCount = m_spool.Count();
            m_services.log("CustomSource.LoadResultRecords() The same records as the previous read, " +
                               QString::number(m_recordCount) + " Records",
                           5);
            walkFromFirst();
            return true;
        }
        // Cleared before querying, so a failure midway cannot leave a fingerprint that lets a
        // later facility reuse a partial spool.
        m_spoolQuery.clear();
        m_spool.Clear();

        // A missing connection goes through the same RaisedError handler as a driver error and
        // yields a failed read.
        if (!m_connection)
            throw RaisedError(DbError::ConnectionClosed,
                              QStringLiteral("There is no connection to the source database"));
        DbRowReader rows;
        rows.Open(query, *m_connection);
        loadRows(rows, statusSwitch);
        m_services.log("CustomSource.LoadResultRecords() Query Executed succesfully, returned " +
                           QString::number(rows.rowsRead()) + " Records",
                       5);
        rows.Close();
        // Taken from the spool, not the recordset, because rows without a readable sample date
        // were skipped.
        m_recordCount = m_spool.Count();
        // Stored only after every row is in and the recordset is closed, so only a complete read
        // is ever reused.
        m_spoolQuery = readWith;
        walkFromFirst();
        return true;
    } catch (const RaisedError& error) {
        m_services.log("Error in LoadResultRecords: " + QString::number(error.number()) + " - " +
                           error.description(),
                       0);
    } catch (const std::exception& error) {
        // Exceptions that are not RaisedError are logged under DbError::DriverFailure, with their
        // what() text as the description.
        m_services.log("Error in LoadResultRecords: " + QString::number(DbError::DriverFailure) + " - " +
                           QString::fromUtf8(error.what()),
                       0);
    }
    // Reached only through a caught error; the caller sees false, an empty spool and EOF at once.
    m_spool.Clear();
    m_recordCount = 0;
    return false;
}

// Needed after every change to the spool's contents or count. It rewinds both the spool and the
// cursor, then preloads record 0 so Get_LimsRec works before the first MoveNext.
void LabSourceReader::walkFromFirst() {
    m_cursor = 0;
    m_spool.Rewind();
    readCurrent();
}

// The spool's read position and m_cursor must advance together. Each call takes the next spooled
// record, so reading out of step would hand out the wrong record for the cursor.
void LabSourceReader::readCurrent() {
    m_current.reset();
    if (EOF_LimsRec())
        return;
    bool hasAdditionalInfo = false;
    QStringList additionalInfo;
    m_current = m_spool.Next(hasAdditionalInfo, additionalInfo);
    // The additional info is rebuilt from the current map on every walk, so a reused spool still
    // gives each facility fresh info.
    if (m_current && hasAdditionalInfo && m_additionalInfo) {
        m_additionalInfo->SourceRecord_New();
        // Pairs are stored flat as id, value, id, value, and the i + 1 bound drops a trailing odd
        // entry. Example: {"LAB","L1","SAMPNUM","42"} gives two addTo calls, for LAB and SAMPNUM.
        for (qsizetype i = 0; i + 1 < additionalInfo.size(); i += 2)
            m_additionalInfo->SourceRecord_addTo(additionalInfo.at(i), additionalInfo.at(i + 1));
        m_current->LimsAINFO = m_additionalInfo->SourceRecord_download();
    }
}

void LabSourceReader::loadRows(DbRowReader& recordset, bool statusSwitch) {
    ColumnPositions columns;
    columns.sampDate = recordset.fieldIndex(QStringLiteral("SampDate"));
    columns.final = recordset.fieldIndex(QStringLiteral("FINAL"));
    columns.sampLoc = recordset.fieldIndex(QStringLiteral("SampLoc"));
    columns.analyte = recordset.fieldIndex(QStringLiteral("Analyte"));
    columns.units = recordset.fieldIndex(QStringLiteral("Units"));
    // SAMPLENUM wins when both columns exist; SAMPNUM is used only without it. With neither, the
    // sample id stays unset.
    if (FieldExists(recordset, QStringLiteral("SAMPLENUM")))
        columns.sampleIdentifier = recordset.fieldIndex(QStringLiteral("SAMPLENUM"));
    else if (FieldExists(recordset, QStringLiteral("SAMPNUM")))
        columns.sampleIdentifier = recordset.fieldIndex(QStringLiteral("SAMPNUM"));
    // With the switch off, a ResultStatus column is ignored even when the result set has one.
    if (statusSwitch && FieldExists(recordset, QStringLiteral("RESULTSTATUS")))
        columns.resultStatus = recordset.fieldIndex(QStringLiteral("ResultStatus"));
    if (FieldExists(recordset, QStringLiteral("LIMSUD1")))
        columns.limsUd1 = recordset.fieldIndex(QStringLiteral("LIMSUD1"));

    // The map is the same for every row: walk it once and keep the mapped
    // fields this result set can deliver, in the map's order.
    const bool collectAdditionalInfo = m_additionalInfo && m_additionalInfo->Count_Map() >= 1;
    if (collectAdditionalInfo) {
        for (m_additionalInfo->MoveFirst_Map(); !m_additionalInfo->EOF_Map();
             m_additionalInfo->MoveNext_Map()) {
            const QString id = m_additionalInfo->Current_Map();
            // An id must be both one of the known fields and a column of this result set; any
            // other mapped id is skipped without a log line.
            if (isAdditionalInfoField(id) && FieldExists(recordset, id))
                columns.additionalInfo.emplace_back(id, recordset.fieldIndex(id));
        }
    }

    // A single forward pass: every branch must call MoveNext, or the loop would read the same row
    // forever.
    while (!recordset.Eof()) {
        // A row without a sample date is passed over; one whose date cannot be
        // read is passed over with a line that lets the laboratory find it.
        const QVariant sampDate = required(recordset, columns.sampDate, "SampDate");
        // An invalid date covers both an empty value and unreadable text. IsBlank tells them
        // apart, so only unreadable text is logged.
        const QDateTime collected = DateText::Read(sampDate);
        if (!collected.isValid()) {
            if (!DateText::IsBlank(sampDate))
                logUnreadableDate(m_services, recordset, columns, sampDate);
            recordset.MoveNext();
            continue;
        }
        // Built as a local for each row and handed to Append.
        LabResult row;
        LabResult* const record = &row;
        const QString result = DbValue::textOf(required(recordset, columns.final, "FINAL"));
        record->LIMSResultComment = QString();
        record->LimsCollectedDate = collected;
        record->LimsLocation = DbValue::textOf(required(recordset, columns.sampLoc, "SampLoc"));
        record->LimsTest = DbValue::textOf(required(recordset, columns.analyte, "Analyte"));
        if (columns.sampleIdentifier >= 0)
            record->LimsSampleIdentifier = DbValue::textOf(recordset.Field(columns.sampleIdentifier));
        record->LimsResult = result;
        if (columns.resultStatus >= 0)
            record->LimsResultStatus = DbValue::textOf(recordset.Field(columns.resultStatus));
        else
            record->LimsResultStatus = 1;
        // Only the units are trimmed; every other text field is kept exactly as the source gives
        // it.
        record->LimsUnits = DbValue::textOf(required(recordset, columns.units, "Units")).trimmed();
        record->LimsResultFLAG = QString();
        if (columns.limsUd1 >= 0)
            record->LimsUD1 = DbValue::textOf(recordset.Field(columns.limsUd1));

        // A level-9 trace, returned from at once below that verbosity.
        LogResultRecord(*record, 9);
        // The additional info is collected when the record is walked, from
        // the fields and values kept here.
        QStringList additionalInfo;
        // The values must be read now, while this row is current. The walk pairs them with the map
        // later.
        if (collectAdditionalInfo)
            for (const auto& [id, position] : columns.additionalInfo)
                additionalInfo << id << DbValue::textOf(recordset.Field(position));
        // The collect flag is stored with the record, so readCurrent fills additional info only
        // for records that were read with a map.
        m_spool.Append(*record, collectAdditionalInfo, additionalInfo);
        recordset.MoveNext();
    }
}

void LabSourceReader::LogResultRecord(const LabResult& record, int verbosity) const {
    // Checked before the line is built, so a run below this verbosity skips all the concatenation.
    if (m_services.logger().Verbosity() < verbosity)
        return;
    m_services.log("Collect Date: " + DateText::General(record.LimsCollectedDate) +
                       ", Location: " + record.LimsLocation + ", Test: " + record.LimsTest +
                       ", Result: " + DbValue::textOf(record.LimsResult) +
                       ", Sample ID: " + DbValue::textOf(record.LimsSampleIdentifier) +
                       ", Units: " + DbValue::textOf(record.LimsUnits) +
                       ", Data Qualifier: " + DbValue::textOf(record.LimsResultFLAG),
                   verbosity);
}

} // namespace limsbridge
