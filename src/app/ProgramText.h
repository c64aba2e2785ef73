// What the program says about itself before it starts: its version, its
// usage, and why interactive mode cannot open its window.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace limsbridge {

//! "major.minor.revision".
QString VersionNumber();
//! "LIMS Bridge <version>", as --version prints it.
QString VersionText();
//! The short usage that --help prints: the two modes, LIMSBRIDGE_HOME and the files of the home.
QString UsageText();
//! The text to print for a command line that only asks about the program
//! ("--help", "-h", "--version" as its only argument); nothing for one that runs it.
std::optional<QString> InformationRequest(const QStringList& arguments);

//! True when the command line selects service mode: the whole line, upper-cased, is "NTSERVICE".
bool IsServiceCommandLine(const QString& commandLine);

//! The interactive window's caption.
QString InteractiveCaption();

//! What interactive mode says on standard error when it has no display to
//! open its window on (the reason given), pointing to service mode.
QString NoDisplayText(const QString& reason);
//! NoDisplayText when neither DISPLAY, WAYLAND_DISPLAY nor QT_QPA_PLATFORM is
//! set; nothing otherwise.
QString MissingDisplayText();

} // namespace limsbridge
