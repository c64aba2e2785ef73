/*
 * Configures a local connection manager on the services' logger and lets it set up a root
 * connection. It then opens that connection through OpenTargetConnection. Either failure shows its
 * message box and returns null, so the caller only checks the pointer. The manager is dropped once
 * the connection is configured.
 */
#include "plantdb/RootConnectionOpen.h"

#include "core/PlantConnectionOpen.h"
#include "core/Services.h"
#include "plantdb/ConnectionManager.h"
#include "platform/DbConnection.h"

namespace limsbridge {

namespace {
constexpr int kExclamation = 48;
} // namespace

std::unique_ptr<DbConnection> OpenRootConnectionOrSay(const Services& services, const ConfigStore& settings) {
    ConnectionManager manager(services.logger());
    if (!ConfigureConnectionManager(manager, settings)) {
        services.ask(QStringLiteral("Unable to init Vell OXMO Connection Manager"), kExclamation);
        return nullptr;
    }
    auto connection = std::make_unique<DbConnection>();
    manager.ConfigCnn4QORROOT(*connection);
    QString errorText;
    if (!OpenTargetConnection(services, *connection, errorText, false, nullptr)) {
        services.ask("Error :\r\n" + errorText, kExclamation,
                     QStringLiteral("Failed to connect to Vell OXMO"));
        return nullptr;
    }
    return connection;
}

} // namespace limsbridge
