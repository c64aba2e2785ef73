// The variable-picker question of the Import Selected workflow answered with
// the picker window, shown modally over the main window.
#pragma once

#include "import/ImportSelected.h"

class QWidget;

namespace limsbridge {

class VariablePickerDialogs : public VariablePickerQuestion {
public:
    explicit VariablePickerDialogs(QWidget* owner) : m_owner(owner) {}

    std::unique_ptr<VariableGatherer> PickVariables(VariableGatherer& all, bool& wasCancelled) override;

private:
    QWidget* m_owner;
};

} // namespace limsbridge
