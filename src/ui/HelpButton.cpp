/*
 * Shows a help topic and, when it cannot be shown, tells the user with an exclamation box.
 */
#include "ui/HelpButton.h"

#include "core/HelpTopic.h"
#include "core/Services.h"

namespace limsbridge {

namespace {
constexpr int kExclamation = 48;
} // namespace

void ShowHelpOrSay(const Services& services, const QString& topic) {
    if (!ShowHelpTopic(services, topic))
        services.ask(QStringLiteral("Unable to display help"), kExclamation);
}

} // namespace limsbridge
