// The workflows of CSV mode: an import whose variables come from the CSV
// variable list, and the runs that write the CSV file (with either kind of
// gatherer) and then, when asked to, send it to the cloud service.
#pragma once

#include <memory>

namespace limsbridge {

class VariableGatherer;
class CsvVariableGatherer;
class RunContext;

//! Reads the CSV variable list, asks for the date range and runs the import into the CSV file.
void ImportAllFromCsv(RunContext& run);
//! The filled list gatherer, or null when the list could not be read.
std::unique_ptr<CsvVariableGatherer> GatherVariablesFromCsv(RunContext& run);
//! The plant database's variables into the CSV file (the runs' CSV output);
//! true when the run completed.
bool RunImportToCsv(RunContext& run, VariableGatherer& gatherer);
//! The list's variables into the CSV file; true when the run completed.
bool RunImportCsvFromCsv(RunContext& run, CsvVariableGatherer& gatherer);

} // namespace limsbridge
