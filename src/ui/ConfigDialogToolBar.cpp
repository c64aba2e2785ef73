/*
 * Builds the shared configuration toolbar: each button's stored key is lower-cased and routed to
 * apply, apply-then-save, help or close, and both apply paths report a failed apply in a message.
 */
#include "ui/ConfigDialogToolBar.h"

#include "core/HelpTopic.h"
#include "core/SaveConfiguration.h"
#include "core/Services.h"
#include "ui/CsvSettingsNotice.h"
#include "ui/HelpButton.h"

#include <QDialog>

namespace limsbridge {

namespace {

bool applyWithMessage(const Services& services, const std::function<bool()>& apply) {
    if (apply())
        return true;
    services.ask("Unable to apply settings", 48);
    return false;
}

} // namespace

void SaveConfigurationWithMessage(const Services& services) {
    const CsvSettingsNotice csvNotice(services);
    // The notice is taken before the save, while the file still holds the old CSV values; the
    // restart is offered only after a successful save.
    if (SaveConfigurationIfChanged(services)) {
        services.ask("Saved successfully", 64);
        csvNotice.offerServiceRestart();
    } else {
        services.ask("Unable to save configuration", 48);
    }
}

QToolBar* MakeConfigDialogToolBar(const Services& services, QDialog* dialog, std::function<bool()> apply,
                                  const QString& helpTopic) {
    return MakeConfigDialogToolBar(services, dialog, std::move(apply), helpTopic,
                                   {{"check", "Apply", "Applies the settings"},
                                    {"save", "Save", "Applies the settings and saves the configuration file"},
                                    {"help", "Help", ""},
                                    {"close", "Close", "Closes this window"}});
}

QToolBar* MakeConfigDialogToolBar(const Services& services, QDialog* dialog, std::function<bool()> apply,
                                  const QString& helpTopic, std::initializer_list<ToolBarEntry> entries) {
    // services is captured by reference, so it must outlive the toolbar; apply and helpTopic are
    // copied into the handler.
    return MakeDialogToolBar(dialog, entries, [&services, dialog, apply, helpTopic](const QString& stored) {
        const QString key = stored.toLower();
        if (key == "check") {
            applyWithMessage(services, apply);
        } else if (key == "save") {
            // A failed apply stops here, so the file is never saved from controls that did not
            // reach the store.
            if (applyWithMessage(services, apply))
                SaveConfigurationWithMessage(services);
        } else if (key == "help") {
            ShowHelpOrSay(services, helpTopic);
        } else if (key == "close") {
            // Close ends the dialog as rejected; a key other than the four does nothing.
            dialog->done(QDialog::Rejected);
        }
    });
}

} // namespace limsbridge
