// The modes of the files that hold secrets or log lines. They are set
// explicitly rather than left to the umask, so that a permissive umask never
// makes a password or a log readable by every local user.
//
// A home whose folder carries the set-group-id bit is shared: the service user
// and the operators of its group all work in it (an installed home is made so).
// There the group may read and write the configuration and the password file
// and write into the log folder; elsewhere they belong to their owner alone.
// Nothing is ever readable by others.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace limsbridge::FileModes {

//! 0600: the configuration file and the password file of a home used by one user.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
//! 0660: the configuration file and the password file of a shared home.
constexpr QFileDevice::Permissions OwnerAndGroup =
    OwnerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
//! 0640: log files, which the owner's group (operators) may read.
constexpr QFileDevice::Permissions LogFile = OwnerOnly | QFileDevice::ReadGroup;

//! The owner, group and other bits of a mode as octal text, such as "0644".
QString octal(QFileDevice::Permissions permissions);

//! The whole mode of a path as octal text with its special bits, such as
//! "2770" for a shared home; empty when it cannot be read.
QString modeText(const QString& path);

//! True when the folder carries the set-group-id bit: a home shared by a group.
bool isSharedFolder(const QString& folder);

//! The mode a file holding secrets gets in the folder: OwnerAndGroup in a
//! shared folder, OwnerOnly elsewhere.
QFileDevice::Permissions secretFileMode(const QString& folder);

//! Writes the data as the whole content of the file, which gets the secret
//! mode of its folder before any byte reaches it (an existing file is
//! truncated and restricted too).
bool writeSecretFile(const QString& path, const QByteArray& data, QString& error);

//! Makes the log folder of a home, or brings an existing one that this user
//! owns to its mode: 02770 in a shared home (the service and the operators
//! each write their logs there), 0750 elsewhere. True when the folder exists.
bool prepareLogFolder(const QString& home, const QString& folder);

//! Takes the "other" bits from the given files and from every entry of the
//! log folder, where this user owns them (what an earlier version or a
//! permissive umask left). Anything else is left as it is.
void closeToOthers(const QStringList& files, const QString& logFolder);

//! In a shared home, gives the files that hold secrets, where this user owns
//! them, the group's mode (OwnerAndGroup): the service and the operators each
//! read and save what the other saved.
void shareSecretsWithGroup(const QStringList& files);

//! For an existing file holding passwords that it should not expose (others
//! may read it; or, outside a shared home, its group may): a warning that
//! names the file and its mode and says how to restrict it. Empty otherwise.
QString exposedFileWarning(const QString& path);

} // namespace limsbridge::FileModes
