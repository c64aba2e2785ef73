/*
 * Runs the picker window modally, preloaded with every variable, and records whether it was
 * cancelled; a cancel returns no gatherer, otherwise the gatherer the window gives back.
 */
#include "ui/VariablePickerDialogs.h"

#include "plantdb/VariableGatherer.h"
#include "ui/VariablePickerDialog.h"

namespace limsbridge {

std::unique_ptr<VariableGatherer> VariablePickerDialogs::PickVariables(VariableGatherer& all,
                                                                       bool& wasCancelled) {
    VariablePickerDialog picker(m_services, m_owner);
    picker.PreLoadVariables(all);
    picker.exec();
    wasCancelled = picker.WasCancelled();
    return wasCancelled ? nullptr : picker.ResultVarGatherer();
}

} // namespace limsbridge
