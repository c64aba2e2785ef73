/*
 * Chooses how a connection is opened: a plain Open when no windows are allowed, otherwise the
 * modal dialog path or the modeless progress path. Each function catches everything, turns the
 * current error into errorText through CurrentErrorNumberText and returns false. The progress path
 * writes activity lines before and after Open and hides its window on success and on failure
 * alike.
 */
#include "core/PlantConnectionOpen.h"

#include "core/ConnectProgress.h"
#include "core/Services.h"
#include "platform/DbConnection.h"

#include <QCoreApplication>

namespace limsbridge {

bool OpenTargetConnection(const Services& services, DbConnection& connection, QString& errorText,
                          bool useDialog, QObject* ownerForm) {
    try {
        // Without windows there is no progress to show and no activity line is written here.
        // Failures still come back through the catch below.
        if (!services.windowsAllowed()) {
            connection.Open();
            return true;
        }
        if (useDialog)
            return OpenConnectionViaDialog(services, connection, errorText, ownerForm);
        return OpenConnectionWithProgress(services, connection, errorText);
    } catch (...) {
        errorText = CurrentErrorNumberText();
        return false;
    }
}

bool OpenConnectionWithProgress(const Services& services, DbConnection& connection, QString& errorText) {
    ConnectProgress* window = services.connectProgress();
    try {
        services.logActivity("Connecting to Vell OXMO server '" + connection.DataSource() + "' ...", 0);
        if (window)
            window->showModeless();
        // Once, so that the window paints before the thread blocks in Open.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        connection.Open();
        if (window)
            window->hideWindow();
        services.logActivity("Connection to Vell OXMO was established.", 0);
        return true;
    } catch (...) {
        errorText = CurrentErrorNumberText();
        // The window is hidden on failure too, since Open threw after the window was shown.
        if (window)
            window->hideWindow();
        services.logActivity("Failed to Connect to Vell OXMO.", 0);
        return false;
    }
}

bool OpenConnectionViaDialog(const Services& services, DbConnection& connection, QString& errorText,
                             QObject* ownerForm) {
    try {
        if (ConnectProgress* window = services.connectProgress())
            return window->connectModally(connection, errorText, ownerForm);
        // No window to show: do at once what it would do when it became active.
        // As with the window, the error text is its message, empty on success.
        QString message;
        const bool connected = ConnectWithListLines(services, connection, message);
        errorText = message;
        return connected;
    } catch (...) {
        // Errors from the window or from ConnectWithListLines that escape as exceptions end here
        // and replace errorText.
        errorText = CurrentErrorNumberText();
        return false;
    }
}

} // namespace limsbridge
