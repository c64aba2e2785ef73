/*
 * Runs an interactive import of variables the user picks by hand. Scheduled runs are refused.
 * GatherVariablesForImport connects and collects every variable linked to the configured
 * collector, and the installed picker narrows them to a new gatherer. Only that gatherer goes on
 * to the date-range choice and RunImportToTargetOrCsv. Each step that yields nothing logs one
 * activity line and returns.
 */
#include "import/ImportSelected.h"

#include "core/ConfigStore.h"
#include "core/ValueConversions.h"
#include "import/ImportDateRange.h"
#include "import/ImportWorkflows.h"
#include "import/RunContext.h"
#include "plantdb/VariableGatherer.h"

namespace limsbridge {

void ImportSelected(RunContext& run) {
    if (run.scheduled()) {
        run.logActivity("Operation is not supported in NTSERVICE mode.", 0);
        return;
    }
    std::unique_ptr<VariableGatherer> all = GatherVariablesForImport(run);
    // GatherVariablesForImport has already reported why it stopped, so nothing more is logged
    // here.
    if (!all)
        return;
    if (all->TotalVariable() == 0) {
        run.logActivity("Nothing to import into at this time.", 0);
        return;
    }
    // Starts true, so when no picker is installed the run is treated as cancelled instead of going
    // on.
    bool cancelled = true;
    std::unique_ptr<VariableGatherer> chosen;
    if (VariablePickerQuestion* picker = run.variablePicker())
        chosen = picker->PickVariables(*all, cancelled);
    if (cancelled) {
        run.logActivity("Import cancelled by user.", 0);
        return;
    }
    if (!chosen) {
        run.logActivity("Nothing returned. Unable to import.", 0);
        return;
    }
    if (chosen->TotalVariable() == 0) {
        run.logActivity("Nothing to import into at this time.", 0);
        return;
    }
    // The collector id exactly as configured, without quotes.
    run.logActivity("User selected " + QString::number(chosen->TotalVariable()) + " variable(s) in " +
                        QString::number(chosen->TotalFacility()) +
                        " facility(s) that are linked to Collector " +
                        QString::number(ValueConversions::toLong(
                            run.settings().item("ZURIVARU\\G2_SERVER_INTERFACE_ID"))),
                    0);
    // One level-1 detail line per chosen variable, written as facility, tilde and number, for
    // example "PLANT1~42".
    for (chosen->MoveFirst(); !chosen->EOF_Facility(); chosen->MoveNext_Facility()) {
        const QString facility = chosen->Current_Facility();
        for (; !chosen->EOF_Variable(); chosen->MoveNext_Variable())
            run.logActivity("User Selected Variable Detail : " + facility + "~" +
                                QString::number(chosen->Current_Variable()),
                            1);
    }
    // A false answer from the date-range choice ends the run without importing anything.
    if (ChooseImportDateRange(run, *chosen))
        RunImportToTargetOrCsv(run, *chosen);
}

} // namespace limsbridge
