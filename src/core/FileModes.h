// The modes of the files that hold secrets or log lines. They are set
// explicitly rather than left to the umask, so that a permissive umask never
// makes a password or a log readable by every local user.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace limsbridge::FileModes {

//! 0600: the configuration file and the password file.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
//! 0640: log files, which the owner's group (operators) may read.
constexpr QFileDevice::Permissions LogFile = OwnerOnly | QFileDevice::ReadGroup;
//! 0750: the log folder.
constexpr QFileDevice::Permissions LogFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ExeGroup;

//! The owner, group and other bits of a mode as octal text, such as "0644".
QString octal(QFileDevice::Permissions permissions);

//! Writes the data as the whole content of the file, which is made 0600 before
//! any byte reaches it (an existing file is truncated and restricted too).
bool writeOwnerOnlyFile(const QString& path, const QByteArray& data, QString& error);

//! For an existing file that group or others may read: a warning that
//! names the file and its mode and says how to restrict it. Empty otherwise.
QString exposedFileWarning(const QString& path);

} // namespace limsbridge::FileModes
