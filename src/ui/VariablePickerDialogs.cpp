#include "ui/VariablePickerDialogs.h"

#include "target/CommonVarGatherer.h"
#include "ui/CommonPickVariable.h"

namespace limsbridge {

std::unique_ptr<CommonVarGatherer> VariablePickerDialogs::PickVariables(CommonVarGatherer& all,
                                                                        bool& wasCancelled) {
    CommonPickVariable picker(m_owner);
    picker.PreLoadVariables(all);
    picker.exec();
    wasCancelled = picker.WasCancelled();
    return wasCancelled ? nullptr : picker.ResultVarGatherer();
}

} // namespace limsbridge
