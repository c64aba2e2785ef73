/*
 * Matches each lab result to a line of the CSV variable list and writes its value through the
 * inherited CSV writer. PrepareMatching builds a hash from normalized location, test and
 * user-defined value to the first list row that has them. WriteRecordMatches looks each source
 * record up and counts it as read. For a match it hands the record to WriteCsvRow, which
 * normalizes, rounds and formats the value and describes the list row as a VariableRecord for the
 * statistics. A failure in WriteCsvRow stops the whole run, not just the record.
 */
#include "csvcloud/CsvListImportRun.h"

#include "core/RoundToDigits.h"
#include "core/TextConversions.h"
#include "csvcloud/CsvVariableGatherer.h"
#include "import/RunContext.h"
#include "import/WriteRules.h"
#include "plantdb/VariableTypeCode.h"
#include "platform/DbValue.h"
#include "source/LabResult.h"
#include "source/LabSourceReader.h"
#include "source/VariableRecord.h"

namespace limsbridge {

namespace {

// Column positions within one list row.
enum CsvField { Location = 0, Test = 1, UserDefined1 = 2, DecimalPlaces = 3, TypeCode = 4 };

// Location, test and user-defined value as they are compared: blanks around
// and letter case do not count. Each part carries its length, so that no
// text inside a part can pass for a boundary between two.
QString rowKey(const QString& location, const QString& test, const QString& userDefined) {
    // Example: location " a ", test "Bc" and an empty user value give "1:A2:BC0:". Without the
    // lengths, "AB" with "C" and "A" with "BC" would give the same key; here they give "2:AB1:C"
    // and "1:A2:BC".
    QString key;
    for (const QString& part : {location, test, userDefined}) {
        const QString compared = part.trimmed().toUpper();
        key += QString::number(compared.size()) + QLatin1Char(':') + compared;
    }
    return key;
}

} // namespace

CsvListImportRun::CsvListImportRun(RunContext& run, const CsvVariableRows& list)
    : CsvImportRun(run), m_list(list) {}

CsvListImportRun::RowIndex CsvListImportRun::IndexRows(const CsvVariableRows& list) {
    RowIndex rows;
    rows.reserve(qsizetype(list.size()));
    // Row 0 is never indexed, which leaves 0 free to mean no match in FindRow.
    for (size_t row = 1; row < list.size(); ++row) {
        const CsvVariableRow& fields = list[row];
        // Only the first of equal rows is ever used.
        const QString key = rowKey(fields[Location], fields[Test], fields[UserDefined1]);
        if (!rows.contains(key))
            rows.insert(key, qint32(row));
    }
    return rows;
}

qint32 CsvListImportRun::FindRow(const RowIndex& rows, const LabResult& record) {
    // A database null never matches; a value the source does not deliver at
    // all (no such column) is the empty text.
    if (record.LimsUD1.isValid() && record.LimsUD1.isNull())
        return 0;
    // A key that is not in the index yields 0, the no-match row.
    return rows.value(rowKey(record.LimsLocation, record.LimsTest, DbValue::textOf(record.LimsUD1)), 0);
}

qint32 CsvListImportRun::FindCsvVariableRow(const LabResult& record) const {
    // Builds a fresh index from the list on each call instead of using m_rows, so it also works
    // before PrepareMatching has run.
    return FindRow(IndexRows(m_list), record);
}

// Example: a database null becomes an invalid QVariant, 3.5 passes, "" becomes invalid, and a
// non-numeric text such as "abc" passes.
QVariant CsvListImportRun::NormalizeCsvResult(const QVariant& result) {
    if (DbValue::isNull(result))
        return QVariant();
    if (TextConversions::IsNumeric(result))
        return result;
    if (DbValue::textOf(result).isEmpty())
        return QVariant();
    return result;
}

bool CsvListImportRun::PrepareMatching(VariableGatherer& aVarGatgerer) {
    // The list is the matcher: nothing to read, and no units to convert.
    Q_UNUSED(aVarGatgerer);
    // The index is built once per run here and then used by every WriteRecordMatches call.
    m_rows = IndexRows(m_list);
    return true;
}

bool CsvListImportRun::WriteRecordMatches(const QString& facility, qint32 recordNumber, bool& stopRun) {
    const std::shared_ptr<LabResult> record = source().Get_LimsRec();
    // A missing record is skipped and the run goes on.
    if (!record)
        return true;
    const qint32 row = FindRow(m_rows, *record);
    // Every record is counted as read, matched or not, before the no-match return below.
    runReport().CountRead(DbValue::textOf(record->LimsSampleIdentifier), record->LimsCollectedDate,
                          record->LimsLocation, record->LimsTest, row >= 1);
    if (row < 1) {
        if (run().activityWanted(9))
            run().logActivity(QStringLiteral("Variable or logbook not found for source record #") +
                                  QString::number(recordNumber),
                              9);
        return true;
    }
    if (run().activityWanted(3))
        run().logActivity(QStringLiteral("Found ") + QString::number(source().RecordCount()) +
                              QStringLiteral(" variables matching source record ."),
                          3);
    // The stop check happens only after a match, and it sets stopRun so that the caller ends the
    // whole run rather than just this record.
    if (StopRequestedAt(facility)) {
        stopRun = true;
        return false;
    }
    // The current record is set before the write so that the run can refer to it while the value
    // is written.
    setCurrentRecord(record.get());
    if (!WriteCsvRow(*record, row)) {
        stopRun = true;
        return false;
    }
    return true;
}

bool CsvListImportRun::WriteCsvRow(const LabResult& record, qint32 row) {
    const QVariant result = NormalizeCsvResult(record.LimsResult);
    // A result that normalized to null writes nothing and lets the run continue.
    if (result.isNull())
        return true;
    const CsvVariableRow& fields = m_list[size_t(row)];
    const QString typeCode = fields[TypeCode];
    const QDateTime stamp = VariableTypeCode::SlotStart(record.LimsCollectedDate, typeCode);

    bool whole = false;
    // Blanks around the field are ignored, so " 2 " gives 2. "2.5" or an empty field fails and
    // stops the run with a log line naming the list row.
    const qint32 decimalPlaces = fields[DecimalPlaces].trimmed().toInt(&whole);
    if (!whole) {
        run().logActivity(
            QStringLiteral("Line ") + QString::number(row) +
                QStringLiteral(" of the CSV variable list cannot be used: its decimal places '") +
                fields[DecimalPlaces] + QStringLiteral("' are not a whole number."),
            0);
        return false;
    }

    const QString units = DbValue::textOf(record.LimsUnits);
    double number = 0;
    QString text;
    if (VariableTypeCode::IsTypeTextParameter(typeCode)) {
        text = WriteRules::ValueText(result);
    } else {
        // Only a result that passes IsNumeric is converted; any other result, or a failed
        // conversion, stops the import.
        const std::optional<double> value = TextConversions::IsNumeric(result)
                                                ? TextConversions::ToDouble(DbValue::textOf(result))
                                                : std::nullopt;
        if (!value) {
            run().logActivity(QStringLiteral("The result '") + WriteRules::ValueText(result) +
                                  QStringLiteral("' of ") + record.LimsLocation + QLatin1Char('~') +
                                  record.LimsTest +
                                  QStringLiteral(" is not a number; the import stops here."),
                              0);
            return false;
        }
        // kKeepDecimals skips RoundToDigits, so the value goes on exactly as read; any other place
        // count is passed to RoundToDigits.
        number = decimalPlaces == VariableRecord::kKeepDecimals
                     ? *value
                     : RoundToDigits(*value, qint16(decimalPlaces));
        // DecimalsToShow receives both the original result and the row's place count.
        text = WriteRules::FormatValueText(number, WriteRules::DecimalsToShow(result, decimalPlaces));
    }

    // The statistics line names the list row the way it names a plant variable.
    VariableRecord rowVariable;
    rowVariable.setFacilID(CsvVariableGatherer::kFacility);
    rowVariable.setNumber(row);
    rowVariable.setName(record.LimsLocation + QLatin1Char('~') + record.LimsTest);
    rowVariable.setUnits(units);
    rowVariable.setVartype(typeCode);
    // The approval level is always 0, and the line carries the result's own location and test, not
    // anything taken from the list row.
    return WriteCsvValue(rowVariable, stamp, number, text, 0, record.LimsLocation, record.LimsTest);
}

} // namespace limsbridge
