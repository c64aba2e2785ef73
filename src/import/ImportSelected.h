// The import of variables the user picks by hand: every variable linked to the
// collector is gathered, the user chooses some of them in the variable picker
// of the user interface, and only those are imported.
#pragma once

#include <memory>

namespace limsbridge {

class VariableGatherer;

//! How the workflow asks the user to choose variables; the user interface
//! implements it with its picker window.
class VariablePickerQuestion {
public:
    virtual ~VariablePickerQuestion() = default;

    //! Shows every variable of the gatherer and lets the user choose. Sets
    //! wasCancelled; otherwise returns a gatherer of the chosen variables that
    //! shares the lookups and collector settings of the given one (null when
    //! nothing could be returned).
    virtual std::unique_ptr<VariableGatherer> PickVariables(VariableGatherer& all, bool& wasCancelled) = 0;
};

//! Installs the picker (not owned); null: nobody can choose, so the import is cancelled.
void setVariablePickerQuestion(VariablePickerQuestion* question);
//! The installed picker; null when none is.
VariablePickerQuestion* variablePickerQuestion();

void ImportSelected(bool testMode);

} // namespace limsbridge
