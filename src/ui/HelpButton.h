// Opens a help page from a window, and says so when it cannot: a help button
// that does nothing would leave the user guessing.
#pragma once

#include <QString>

namespace limsbridge {

class Services;

//! Opens the topic's page; on failure shows "Unable to display help" (48).
void ShowHelpOrSay(const Services& services, const QString& topic);

} // namespace limsbridge
