#include "import/ImportSelected.h"

#include "core/ActivityLog.h"
#include "core/ConfigStore.h"
#include "core/Globals.h"
#include "core/ValueConversions.h"
#include "import/ImportDateRange.h"
#include "import/ImportWorkflows.h"
#include "plantdb/VariableGatherer.h"

namespace limsbridge {

namespace {

VariablePickerQuestion* g_picker = nullptr;

} // namespace

void setVariablePickerQuestion(VariablePickerQuestion* question) {
    g_picker = question;
}

VariablePickerQuestion* variablePickerQuestion() {
    return g_picker;
}

void ImportSelected(bool testMode) {
    if (ServiceMode) {
        LogActivity("Operation is not supported in NTSERVICE mode.", 0);
        return;
    }
    std::unique_ptr<VariableGatherer> all = GatherVariablesForImport();
    if (!all)
        return;
    if (all->TotalVariable() == 0) {
        LogActivity("Nothing to import into at this time.", 0);
        return;
    }
    bool cancelled = true;
    std::unique_ptr<VariableGatherer> chosen;
    if (g_picker)
        chosen = g_picker->PickVariables(*all, cancelled);
    if (cancelled) {
        LogActivity("Import cancelled by user.", 0);
        return;
    }
    if (!chosen) {
        LogActivity("Nothing returned. Unable to import.", 0);
        return;
    }
    if (chosen->TotalVariable() == 0) {
        LogActivity("Nothing to import into at this time.", 0);
        return;
    }
    // The collector id exactly as configured, without quotes.
    LogActivity(
        "User selected " + QString::number(chosen->TotalVariable()) + " variable(s) in " +
            QString::number(chosen->TotalFacility()) + " facility(s) that are linked to Collector " +
            QString::number(ValueConversions::toLong(Config->item("ZURIVARU\\G2_SERVER_INTERFACE_ID"))),
        0);
    for (chosen->MoveFirst(); !chosen->EOF_Facility(); chosen->MoveNext_Facility()) {
        const QString facility = chosen->Current_Facility();
        for (; !chosen->EOF_Variable(); chosen->MoveNext_Variable())
            LogActivity("User Selected Variable Detail : " + facility + "~" +
                            QString::number(chosen->Current_Variable()),
                        1);
    }
    if (ChooseImportDateRange(*chosen))
        RunImportToTargetOrCsv(*chosen, testMode);
}

} // namespace limsbridge
