#include "core/SaveConfiguration.h"

#include "core/ConfigPasswordPrompt.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "platform/RaisedError.h"

namespace limsbridge {

bool SaveConfigurationIfChanged(const Services& services) {
    ConfigStore& config = services.config();
    if (!config.ChangeWasMade())
        return true;
    try {
        config.setEncryptData(config.item("OPTIONS\\ENCRYPT_PROTECT_CONFIG").toUpper() == "YES");
        if (config.item("OPTIONS\\PASSWORD_PROTECT_CONFIG") == "YES") {
            // Without a dialog (service mode, tests) nobody can give the
            // password: the protection holds, as if the dialog were cancelled.
            ConfigPasswordPrompt* prompt = services.passwordPrompt();
            if (!prompt || !prompt->askConfigPassword())
                return false;
        }
    } catch (const RaisedError&) {
        // An undefined key: the store was not set up, so there is nothing to save it with.
        return false;
    }
    if (!config.SaveConfig())
        return false;
    services.logActivity("Configuration saved to " + config.path(), 0);
    return true;
}

} // namespace limsbridge
