/*
 * Compares typed text to the stored protection password exactly, with nothing trimmed or
 * case-folded.
 */
#include "ui/ConfigProtectionPassword.h"

#include "core/ConfigStore.h"

namespace limsbridge {

bool IsConfigProtectionPassword(const ConfigStore& config, const QString& typed) {
    return typed == config.item("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD");
}

} // namespace limsbridge
