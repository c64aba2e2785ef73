// The variable-picker question of the Import Selected workflow answered with
// the picker window, shown modally over the main window.
#pragma once

#include "import/ImportSelected.h"

class QWidget;

namespace limsbridge {

class Services;

class VariablePickerDialogs : public VariablePickerQuestion {
public:
    VariablePickerDialogs(const Services& services, QWidget* owner) : m_services(services), m_owner(owner) {}

    std::unique_ptr<VariableGatherer> PickVariables(VariableGatherer& all, bool& wasCancelled) override;

private:
    const Services& m_services;
    QWidget* m_owner;
};

} // namespace limsbridge
