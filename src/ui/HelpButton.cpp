#include "ui/HelpButton.h"

#include "core/Globals.h"
#include "core/HelpTopic.h"
#include "core/MessageBoxHandler.h"

namespace limsbridge {

namespace {
constexpr int kExclamation = 48;
} // namespace

void ShowHelpOrSay(const QString& topic) {
    if (!ShowHelpTopic(topic) && MsgBoxHandler)
        MsgBoxHandler->QorMsgBox(QStringLiteral("Unable to display help"), kExclamation);
}

} // namespace limsbridge
