/*
 * Drives a CSV-mode import from the variable list or the plant database into the CSV file, then
 * optionally uploads the file. ImportAllFromCsv reads the list and returns early when it is
 * unreadable or empty. Otherwise it asks for the date range and hands the gatherer to
 * RunImportCsvFromCsv. Both run functions build their engine and share runIntoCsv, which records
 * the outcome before any upload is tried.
 */
#include "csvcloud/CsvImportWorkflows.h"

#include "core/Services.h"
#include "csvcloud/CsvImportRun.h"
#include "csvcloud/CsvListImportRun.h"
#include "csvcloud/CsvUpload.h"
#include "csvcloud/CsvVariableGatherer.h"
#include "import/ImportDateRange.h"
#include "import/ImportOutcome.h"
#include "import/RunContext.h"
#include "platform/RaisedError.h"

#include <QCoreApplication>

namespace limsbridge {

namespace {

// Both runs: the engine, then the result line, then the upload of a good run.
CsvRunResult runIntoCsv(RunContext& run, CsvImportRun& engine, VariableGatherer& gatherer) {
    run.logActivity(QStringLiteral("Import started. Output to CSV."), 0);
    // The additional-info map is loaded before StartImport so that the engine has it during the
    // run.
    run.additionalInfo().LoadMap(run.settings(), run.services().logger());
    CsvRunResult result;
    result.completed = engine.StartImport(gatherer);
    // Read after the run; it stays empty when no facility writer was ever opened.
    result.filePath = engine.OutputPath();
    run.recordOutcome(ImportOutcome::OfRun(engine, result.completed));
    run.logActivity(result.completed ? QStringLiteral("Import was successful.") : TerminatedLine(engine), 0);
    // An upload follows only a completed run with export enabled; in every other case
    // result.upload stays empty.
    if (!result.completed || !run.csv().CsvExportEnabled)
        return result;
    // A test run must not send real data to the cloud service.
    if (run.testMode()) {
        run.logActivity(QStringLiteral("File upload skipped: this was a test-mode import."), 0);
        return result;
    }
    // RunCsvUpload catches its own raised errors, so a failed sign-in or a file that cannot be
    // read arrives here as a default result, not as an exception.
    result.upload = RunCsvUpload({run.services(), run.csv()}, result.filePath);
    run.logActivity(result.upload->succeeded ? QStringLiteral("File upload succeeded.")
                                             : QStringLiteral("File upload failed."),
                    0);
    return result;
}

} // namespace

CsvRunResult ImportAllFromCsv(RunContext& run) {
    std::unique_ptr<CsvVariableGatherer> gatherer = GatherVariablesFromCsv(run);
    // GatherVariablesFromCsv has already recorded the failure outcome and asked the user, so only
    // an empty result is returned.
    if (!gatherer)
        return {};
    if (gatherer->TotalVariable() < 1) {
        run.logActivity(QStringLiteral("Nothing to import into at this time."), 0);
        // An empty outcome is recorded so that a run with nothing to do still leaves an outcome.
        run.recordOutcome(ImportOutcome());
        return {};
    }
    try {
        // When the range choice answers false, nothing runs and an empty result is returned.
        if (ChooseImportDateRange(run, *gatherer))
            return RunImportCsvFromCsv(run, *gatherer);
    } catch (const RaisedError& error) {
        const QString reason = QString::number(error.number()) + QStringLiteral(" - ") + error.description();
        run.logActivity(QStringLiteral("ImportAllFromCsv: ") + reason, 0);
        run.recordOutcome(ImportOutcome::Failure(QStringLiteral("Error ") + reason));
    }
    return {};
}

std::unique_ptr<CsvVariableGatherer> GatherVariablesFromCsv(RunContext& run) {
    run.services().logger().LSM_Run();
    run.logActivity(QStringLiteral("Reading variables to process from csv file."), 0);
    auto gatherer = std::make_unique<CsvVariableGatherer>(run.services(), run.settings(), run.csv());
    if (!gatherer->ReadZuriVARU()) {
        run.recordOutcome(ImportOutcome::Failure(
            QStringLiteral("Failed to read Vell OXMO for list of variables to import into.")));
        run.services().ask(QStringLiteral("Failed to read Vell OXMO for list of variables to import into."),
                           48);
        return nullptr;
    }
    run.logActivity(QStringLiteral("Found ") + QString::number(gatherer->TotalVariable()) +
                        QStringLiteral(" variable(s) in ") + QString::number(gatherer->TotalFacility()) +
                        QStringLiteral(" facility(s) that are linked to Collector '") +
                        gatherer->CollectorName() + QLatin1Char('\''),
                    0);
    // Each facility's variables are logged at detail level 1, one line each in the form
    // facility~variable.
    for (gatherer->MoveFirst(); !gatherer->EOF_Facility(); gatherer->MoveNext_Facility()) {
        const QString facility = gatherer->Current_Facility();
        for (; !gatherer->EOF_Variable(); gatherer->MoveNext_Variable())
            run.logActivity(QStringLiteral("Found Variable Detail : ") + facility + QLatin1Char('~') +
                                gatherer->Current_Variable(),
                            1);
    }
    // Pending events are processed before the gatherer is handed to the caller for the run.
    QCoreApplication::processEvents();
    return gatherer;
}

CsvRunResult RunImportToCsv(RunContext& run, VariableGatherer& gatherer) {
    CsvImportRun engine(run);
    return runIntoCsv(run, engine, gatherer);
}

CsvRunResult RunImportCsvFromCsv(RunContext& run, CsvVariableGatherer& gatherer) {
    // The engine keeps a reference to the gatherer's rows, which are valid because the gatherer
    // outlives this call.
    CsvListImportRun engine(run, gatherer.Rows());
    return runIntoCsv(run, engine, gatherer);
}

} // namespace limsbridge
