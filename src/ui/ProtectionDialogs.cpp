/*
 * Answers the protection questions by running the password dialog or the super-user login dialog
 * modally over the owner. A cancelled dialog answers false, and a completed login hands back its
 * user name.
 */
#include "ui/ProtectionDialogs.h"

#include "ui/ConfigPasswordDialog.h"
#include "ui/SuperUserLoginDialog.h"

namespace limsbridge {

bool ProtectionDialogs::askConfigPassword() {
    ConfigPasswordDialog dialog(m_services, m_owner);
    dialog.exec();
    return !dialog.CancelPressed;
}

bool ProtectionDialogs::askCredentials(DbConnection& rootConnection, QString& userName) {
    SuperUserLoginDialog dialog(m_services, m_owner);
    dialog.Con = &rootConnection;
    dialog.exec();
    if (dialog.CancelPressed)
        return false;
    userName = dialog.userName();
    return true;
}

} // namespace limsbridge
