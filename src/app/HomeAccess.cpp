/*
 * Decides whether the current user can use an application home, and builds the message for a user
 * who cannot. HomeProblem tests, in order, that the home exists, that it is a folder, that it
 * grants this user read, write and search, and that an existing configuration file is readable. It
 * returns the first failure as a short clause, or an empty text. HomeProblemMessage wraps such a
 * clause in advice that names the group to join.
 */
#include "app/HomeAccess.h"

#include "core/AppInfo.h"
#include "core/FileModes.h"

#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace limsbridge {

namespace {

QString userName() {
    // The name of the effective user from the password database, else the USER variable, which may
    // also be empty.
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QString HomeProblem(const QString& home, const QString& configPath) {
    const QFileInfo folder(home);
    const QString user = userName();
    const QString who = user.isEmpty() ? QStringLiteral("this user") : "the user " + user;
    const auto ownership = [](const QFileInfo& info) {
        return " (owner " + info.owner() + ", group " + info.group() + ", mode " +
               FileModes::modeText(info.filePath()) + ")";
    };
    if (!folder.exists())
        return QStringLiteral("it does not exist");
    if (!folder.isDir())
        return QStringLiteral("it is not a folder");
    // access tests the process's real user; read, write and search are all required.
    if (::access(QFile::encodeName(home).constData(), R_OK | W_OK | X_OK) != 0)
        return who + " may not write to it" + ownership(folder);
    const QFileInfo config(configPath);
    // A configuration file that does not exist yet is no problem; only an existing one that cannot
    // be read is.
    if (config.exists() && ::access(QFile::encodeName(configPath).constData(), R_OK) != 0)
        return who + " may not read its configuration file " + configPath + ownership(config);
    return QString();
}

QString HomeProblemMessage(const QString& home, const QString& cause) {
    const QFileInfo folder(home);
    // The group of a shared home gives its members the right to use it.
    const bool groupMayWrite = folder.isDir() && folder.permissions().testFlag(QFileDevice::WriteGroup);
    // Falls back to the group limsbridge when the folder is not group-writable or its group name
    // is unknown.
    const QString group =
        groupMayWrite && !folder.group().isEmpty() ? folder.group() : QStringLiteral("limsbridge");
    const QString user = userName();
    return App::DisplayName() + " cannot use its home folder " + home + ": " + cause +
           ".\n\nThe home holds the configuration, the password file and the logs. To use this one, "
           "become a member of the group " +
           group + " (an administrator runs: adduser " + (user.isEmpty() ? QStringLiteral("<user>") : user) +
           " " + group +
           "), then log out and log in again. To use another folder, set the environment "
           "variable LIMSBRIDGE_HOME to it.";
}

} // namespace limsbridge
