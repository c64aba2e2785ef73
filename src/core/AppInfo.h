// What the program knows about itself: its home folder and executable name.
// The home is the folder the environment variable LIMSBRIDGE_HOME names; without it, an installed program
// (one that runs from the bin folder of its install prefix) uses the shared home of the installation,
// /var/lib/limsbridge, and any other build its own folder.
#pragma once

#include <QString>

namespace limsbridge::App {

//! The application home, without a trailing "/".
QString Path();
//! The executable's name without extension ("limsbridge").
QString EXEName();
//! Overrides the home folder (tests); an empty text restores the default.
void setPath(const QString& path);

//! The home for a LIMSBRIDGE_HOME value (empty when unset), the folder the
//! executable runs from, the bin folder of the install prefix and the shared
//! home of an installation.
QString HomeFor(const QString& environmentHome, const QString& programFolder,
                const QString& installedBinFolder, const QString& installedHome);
//! The shared home of an installation ("/var/lib/limsbridge").
QString InstalledHome();
//! The application's name as people see it: "LIMS Bridge".
QString DisplayName();

} // namespace limsbridge::App
