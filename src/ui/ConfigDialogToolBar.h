// The toolbar the configuration dialogs share: "check" applies the controls
// to the configuration store, "save" applies and saves the file, "help" shows
// the dialog's topic and "close" hides the dialog.
#pragma once

#include "ui/DialogToolBar.h"

#include <QString>

#include <functional>
#include <initializer_list>

class QDialog;
class QToolBar;

namespace limsbridge {

class Services;

//! Builds the toolbar on the dialog. apply returns false when the settings
//! could not be applied (then "Unable to apply settings" is shown).
QToolBar* MakeConfigDialogToolBar(const Services& services, QDialog* dialog, std::function<bool()> apply,
                                  const QString& helpTopic);
//! The same with the dialog's own captions and tooltips: the entries' keys are
//! "check", "save", "help" and "close", compared in lower case.
QToolBar* MakeConfigDialogToolBar(const Services& services, QDialog* dialog, std::function<bool()> apply,
                                  const QString& helpTopic, std::initializer_list<ToolBarEntry> entries);

//! Saves the configuration file, with "Saved successfully" or "Unable to save configuration";
//! a saved change of a CSV setting offers to restart the running service (CsvSettingsNotice).
void SaveConfigurationWithMessage(const Services& services);

} // namespace limsbridge
