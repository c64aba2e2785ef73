// The imports a scheduled run starts. The workflows live in the import
// engine; the startup sequence hands them to the scheduler, which only knows
// these two calls. Until they are given, a run only logs that nothing was
// imported.
#pragma once

#include "import/RunContext.h"

#include <functional>

namespace limsbridge {

struct ServiceImportRoutines {
    //! All variables linked to the collector.
    std::function<void(RunContext& run)> ImportAll;
    //! The variables of the CSV input file (used when CSV input is on).
    std::function<void(RunContext& run)> ImportAllFromCsv;
    //! The CSV writer the runs use when CSV output is on.
    CsvOutputRun csvOutput;
};

//! Routines that write one log line each and import nothing.
ServiceImportRoutines HeadlessServiceImportRoutines();

} // namespace limsbridge
