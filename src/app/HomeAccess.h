// Whether this user can use an application home, and what to tell one who
// cannot. The usual cause on an installed system is a user who is not (or
// not yet, until the next login) a member of the home's group.
#pragma once

#include <QString>

namespace limsbridge {

//! Why the home cannot be used, or nothing: a home that is missing, not a
//! folder, not writable for this user, or whose configuration this user
//! cannot read.
QString HomeProblem(const QString& home, const QString& configPath);

//! The message for a home that cannot be used: the folder, the cause and the
//! fix (join the home's group and log in again, or set LIMSBRIDGE_HOME).
QString HomeProblemMessage(const QString& home, const QString& cause);

} // namespace limsbridge
