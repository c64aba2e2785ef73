#include "core/ConnectProgress.h"

#include "core/ActivityLog.h"
#include "core/Services.h"
#include "platform/DbConnection.h"
#include "platform/RaisedError.h"

#include <QCoreApplication>

#include <exception>

namespace limsbridge {

namespace {
// The window's lines go to the list alone: the routines around it write their
// own lines to the log.
void listLine(const Services& services, const QString& text) {
    if (ActivitySink* sink = services.activitySink())
        sink->appendLine(text);
}
} // namespace

QString CurrentErrorNumberText() {
    try {
        throw;
    } catch (const RaisedError& error) {
        return QString::number(error.number()) + " - " + error.description();
    } catch (const std::exception& error) {
        // Not a database error: reported with the number of a failure without a code of its own.
        return QString::number(DbError::DriverFailure) + " - " + QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QString::number(DbError::DriverFailure) + " - Unknown error";
    }
}

bool ConnectWithListLines(const Services& services, DbConnection& connection, QString& errorMessage) {
    try {
        listLine(services, "Connecting to Vell OXMO server '" + connection.DataSource() + "' ...");
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        connection.Open();
        listLine(services, "Connection to Vell OXMO was established.");
        return true;
    } catch (...) {
        errorMessage = CurrentErrorNumberText();
        listLine(services, "Failed to Connect to Vell OXMO.");
    }
    return false;
}

} // namespace limsbridge
