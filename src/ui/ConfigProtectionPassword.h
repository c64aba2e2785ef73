// The configuration-protection password as the protection dialogs compare it:
// the stored value, exactly (letter case and blanks count).
#pragma once

#include <QString>

namespace limsbridge {

class ConfigStore;

//! True when typed is the configuration's protection password.
bool IsConfigProtectionPassword(const ConfigStore& config, const QString& typed);

} // namespace limsbridge
