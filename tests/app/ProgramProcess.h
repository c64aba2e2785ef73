// Runs the built executable as a user would on a machine without a display.
#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace limsbridge::testing {

enum class Display {
    None,      //!< no platform at all: a window could not open
    Offscreen, //!< windows draw offscreen
};

//! Starts "limsbridge <arguments>" on the home (LIMSBRIDGE_HOME) without
//! DISPLAY or WAYLAND_DISPLAY, and without the NOTIFY_SOCKET of whatever runs
//! the tests, with the variables given set as well; false when it did not start.
bool startProgram(QProcess& process, const QString& home, const QStringList& arguments, Display display,
                  const QList<QPair<QString, QString>>& variables = {});

//! Polls the condition every 50 ms until it holds or the time is up; its last answer.
bool waitFor(const std::function<bool()>& condition, int milliseconds);

} // namespace limsbridge::testing
