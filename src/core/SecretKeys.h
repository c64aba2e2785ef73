// Which configuration keys hold secrets, decided in this one place, and how a
// secret's value may appear in the log.
#pragma once

#include <QString>

namespace limsbridge {

//! True when the key's value is a secret: the last part of its path names a
//! password (it ends in PASSWORD or PWD), or the key is one whose text can
//! carry credentials (the proxy, which may hold user:password@host).
bool IsSecretKey(const QString& key);

//! The value as the log may show it: "###" for a secret that is set, the value
//! itself otherwise (an empty secret stays empty, which is worth knowing).
QString LoggableValue(const QString& key, const QString& value);

} // namespace limsbridge
