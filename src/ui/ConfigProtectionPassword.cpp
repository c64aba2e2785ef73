#include "ui/ConfigProtectionPassword.h"

#include "core/ConfigStore.h"
#include "core/Globals.h"

namespace limsbridge {

bool IsConfigProtectionPassword(const QString& typed) {
    return Config && typed == Config->item("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD");
}

} // namespace limsbridge
