#include "plantdb/RootConnectionOpen.h"

#include "core/Globals.h"
#include "core/MessageBoxHandler.h"
#include "core/PlantConnectionOpen.h"
#include "plantdb/ConnectionManager.h"
#include "platform/DbConnection.h"

namespace limsbridge {

namespace {
constexpr int kExclamation = 48;
} // namespace

std::unique_ptr<DbConnection> OpenRootConnectionOrSay(const ConfigStore& settings) {
    ConnectionManager manager;
    if (!ConfigureConnectionManager(manager, settings)) {
        if (MsgBoxHandler)
            MsgBoxHandler->QorMsgBox(QStringLiteral("Unable to init Vell OXMO Connection Manager"),
                                     kExclamation);
        return nullptr;
    }
    auto connection = std::make_unique<DbConnection>();
    manager.ConfigCnn4QORROOT(*connection);
    QString errorText;
    if (!OpenTargetConnection(*connection, errorText, false, nullptr)) {
        if (MsgBoxHandler)
            MsgBoxHandler->QorMsgBox("Error :\r\n" + errorText, kExclamation,
                                     QStringLiteral("Failed to connect to Vell OXMO"));
        return nullptr;
    }
    return connection;
}

} // namespace limsbridge
