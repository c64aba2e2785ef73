// The workflows of CSV mode: an import whose variables come from the CSV
// variable list, and the runs that write the CSV file (with either kind of
// gatherer) and then, when asked to, send it to the cloud service.
#pragma once

#include "csvcloud/CsvUpload.h"

#include <QString>

#include <memory>
#include <optional>

namespace limsbridge {

class VariableGatherer;
class CsvVariableGatherer;
class RunContext;

//! What a run into the CSV file produced.
struct CsvRunResult {
    //! True when the run completed.
    bool completed = false;
    //! The full path of the run's file; empty when the run opened none.
    QString filePath;
    //! The upload of the file; none when it was not sent.
    std::optional<UploadResult> upload;
};

//! Reads the CSV variable list, asks for the date range and runs the import into the CSV file.
CsvRunResult ImportAllFromCsv(RunContext& run);
//! The filled list gatherer, or null when the list could not be read.
std::unique_ptr<CsvVariableGatherer> GatherVariablesFromCsv(RunContext& run);
//! The plant database's variables into the CSV file (the runs' CSV output).
CsvRunResult RunImportToCsv(RunContext& run, VariableGatherer& gatherer);
//! The list's variables into the CSV file.
CsvRunResult RunImportCsvFromCsv(RunContext& run, CsvVariableGatherer& gatherer);

} // namespace limsbridge
