// The startup sequence of the program and its two run modes.
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

#include <optional>

namespace limsbridge {

//! True when the command line selects service mode: the whole line, upper-cased, is "NTSERVICE".
bool IsServiceCommandLine(const QString& commandLine);

//! "LIMS Bridge <version>", as --version prints it.
QString VersionText();
//! The short usage that --help prints: the two modes, LIMSBRIDGE_HOME and the files of the home.
QString UsageText();
//! The text to print for a command line that only asks about the program
//! ("--help", "-h", "--version" as its only argument); nothing for one that runs it.
std::optional<QString> InformationRequest(const QStringList& arguments);

//! Runs the startup sequence and starts the chosen mode. False when the program
//! must end at once (its configuration could not be read).
bool Main(const QString& commandLine);

//! `limsbridge --check`: checks the home's configuration and what an import
//! needs, one line per check on out; 0 when every check passed, else 1.
int RunConfigurationCheck(QTextStream& out);

void StartInteractiveMode();
void StartServiceMode();

//! The interactive window's caption.
QString InteractiveCaption();

//! Ends the process's event loop; in service mode only once no scheduled
//! import is running, so that a run in progress finishes its writes.
void RequestEnd(int signal);
//! True once an end was requested; the event loop is then not started.
bool EndRequested();

//! What interactive mode says on standard error when it has no display to
//! open its window on (the reason given), pointing to service mode.
QString NoDisplayText(const QString& reason);
//! NoDisplayText when neither DISPLAY, WAYLAND_DISPLAY nor QT_QPA_PLATFORM is
//! set; nothing otherwise.
QString MissingDisplayText();

//! Closes the log and releases the process-wide objects (at the end of the process).
void ShutdownProcessObjects();

} // namespace limsbridge
