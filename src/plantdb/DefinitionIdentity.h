// The identity of an interface definition as its archive names it: the
// definition id ("collector"), the locale and the version, each the first
// field of a small text file. The three values also name the folders the
// definition's binaries are extracted to, so only plain names are accepted.
#pragma once

#include <QByteArray>
#include <QString>

namespace limsbridge {

struct DefinitionIdentity {
    QString collector;
    QString locale;
    QString version;

    //! The FILES directory of the definition's files: "collector-locale-version".
    QString dirName() const { return collector + '-' + locale + '-' + version; }
    //! True when each value can serve as a folder name below the working folder.
    bool usableAsFolders() const;
};

//! The first field of a text file's content: the text of its first line up to
//! a comma, without the double quotes around a quoted value (a quoted value
//! may hold commas). Leading and trailing blanks of an unquoted value are
//! dropped.
QString DefinitionFirstField(const QByteArray& content);

//! True for a value that names one folder: not empty, not "." and without
//! "/", "\", "..", or NUL.
bool IsPlainFolderName(const QString& value);

} // namespace limsbridge
