#include "ui/ConfigDialogToolBar.h"

#include "core/Globals.h"
#include "core/HelpTopic.h"
#include "core/MessageBoxHandler.h"
#include "core/SaveConfiguration.h"
#include "ui/CsvSettingsNotice.h"
#include "ui/HelpButton.h"

#include <QDialog>

namespace limsbridge {

namespace {

void message(const QString& prompt, int buttons) {
    if (MsgBoxHandler)
        MsgBoxHandler->QorMsgBox(prompt, buttons);
}

bool applyWithMessage(const std::function<bool()>& apply) {
    if (apply())
        return true;
    message("Unable to apply settings", 48);
    return false;
}

} // namespace

void SaveConfigurationWithMessage() {
    const CsvSettingsNotice csvNotice;
    if (SaveConfigurationIfChanged()) {
        message("Saved successfully", 64);
        csvNotice.offerServiceRestart();
    } else {
        message("Unable to save configuration", 48);
    }
}

QToolBar* MakeConfigDialogToolBar(QDialog* dialog, std::function<bool()> apply, const QString& helpTopic) {
    return MakeConfigDialogToolBar(dialog, std::move(apply), helpTopic,
                                   {{"check", "Apply", "Applies the settings"},
                                    {"save", "Save", "Applies the settings and saves the configuration file"},
                                    {"help", "Help", ""},
                                    {"close", "Close", "Closes this window"}});
}

QToolBar* MakeConfigDialogToolBar(QDialog* dialog, std::function<bool()> apply, const QString& helpTopic,
                                  std::initializer_list<ToolBarEntry> entries) {
    return MakeDialogToolBar(dialog, entries, [dialog, apply, helpTopic](const QString& stored) {
        const QString key = stored.toLower();
        if (key == "check") {
            applyWithMessage(apply);
        } else if (key == "save") {
            if (applyWithMessage(apply))
                SaveConfigurationWithMessage();
        } else if (key == "help") {
            ShowHelpOrSay(helpTopic);
        } else if (key == "close") {
            dialog->done(QDialog::Rejected);
        }
    });
}

} // namespace limsbridge
