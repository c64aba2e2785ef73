// Runs the built executable as a user would on a machine without a display.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace limsbridge::testing {

enum class Display {
    None,      //!< no platform at all: a window could not open
    Offscreen, //!< windows draw offscreen
};

//! Starts "limsbridge <arguments>" on the home (LIMSBRIDGE_HOME) without
//! DISPLAY or WAYLAND_DISPLAY; false when it did not start.
bool startProgram(QProcess& process, const QString& home, const QStringList& arguments, Display display);

} // namespace limsbridge::testing
