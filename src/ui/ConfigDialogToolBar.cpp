#include "ui/ConfigDialogToolBar.h"

#include "core/Globals.h"
#include "core/HelpTopic.h"
#include "core/QORmsgBoxHandler.h"
#include "core/SaveConfiguration.h"
#include "ui/HelpButton.h"
#include "ui/UiIcons.h"

#include <QDialog>
#include <QToolBar>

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
    if (SaveConfigurationIfChanged())
        message("Saved successfully", 64);
    else
        message("Unable to save configuration", 48);
}

QToolBar* MakeConfigDialogToolBar(QDialog* dialog, std::function<bool()> apply, const QString& helpTopic) {
    auto* toolBar = new QToolBar(dialog);
    toolBar->setObjectName("myToolBar");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Entry {
        const char* key;
        const char* caption;
        const char* tip;
    };
    const Entry entries[] = {{"check", "Apply", "Applies the settings"},
                             {"save", "Save", "Applies the settings and saves the configuration file"},
                             {"help", "Help", ""},
                             {"close", "Close", "Closes this window"}};
    for (const Entry& entry : entries) {
        QAction* action = toolBar->addAction(UiIcon(entry.key), entry.caption);
        action->setObjectName(entry.key);
        action->setToolTip(entry.tip);
    }
    QObject::connect(toolBar, &QToolBar::actionTriggered, dialog,
                     [dialog, apply, helpTopic](QAction* action) {
                         const QString key = action->objectName().toLower();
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
    return toolBar;
}

} // namespace limsbridge
