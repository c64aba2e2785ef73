// An import run whose variables come from the CSV variable list instead of
// the plant database, writing a CSV file. A result matches the first list
// line with its location, test and user-defined value (blanks and case
// ignored); its value is rounded to the line's decimal places and written
// with the result's own location and test. No cross-references, no unit
// conversion, no comments.
#pragma once

#include "csvcloud/CsvImportRun.h"
#include "csvcloud/CsvVariableGatherer.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace limsbridge {

class LabResult;

class CsvListImportRun : public CsvImportRun {
public:
    //! A run over the rows of a list (CsvVariableGatherer::Rows), which
    //! outlive the run.
    CsvListImportRun(RunContext& run, const CsvVariableRows& list);

    //! The first row (from 1) of the list that the record matches; 0 for none.
    qint32 FindCsvVariableRow(const LabResult& record) const;
    //! A number passes unchanged, an empty text becomes null, any other text passes.
    static QVariant NormalizeCsvResult(const QVariant& result);

protected:
    bool PrepareMatching(VariableGatherer& aVarGatgerer) override;
    bool WriteRecordMatches(const QString& facility, qint32 recordNumber, bool& stopRun) override;

private:
    //! The first row of each location, test and user-defined value of the
    //! list, so that a result is matched in constant time however long the
    //! list.
    using RowIndex = QHash<QString, qint32>;
    static RowIndex IndexRows(const CsvVariableRows& list);
    static qint32 FindRow(const RowIndex& rows, const LabResult& record);
    //! Writes the record's value as the row says; false ends the run.
    bool WriteCsvRow(const LabResult& record, qint32 row);

    const CsvVariableRows& m_list;
    RowIndex m_rows;
};

} // namespace limsbridge
