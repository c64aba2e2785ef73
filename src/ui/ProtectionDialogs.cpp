#include "ui/ProtectionDialogs.h"

#include "ui/CommonAskForConfigPassword.h"
#include "ui/CommonUISuperUserLogin.h"

namespace limsbridge {

bool ProtectionDialogs::askConfigPassword() {
    CommonAskForConfigPassword dialog(m_owner);
    dialog.exec();
    return !dialog.CancelPressed;
}

bool ProtectionDialogs::askCredentials(DbConnection& rootConnection, QString& userName) {
    CommonUISuperUserLogin dialog(m_owner);
    dialog.Con = &rootConnection;
    dialog.exec();
    if (dialog.CancelPressed)
        return false;
    userName = dialog.userName();
    return true;
}

} // namespace limsbridge
