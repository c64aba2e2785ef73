/*
 * Builds the texts the program prints about itself: the version from VersionInfo's numbers, the
 * --help usage, and the message for interactive mode without a display. InformationRequest tells
 * main whether a command line only asks for one of these texts, so it can be answered before any
 * application object exists; IsServiceCommandLine and MissingDisplayText choose and check the run
 * mode.
 */
#include "app/ProgramText.h"

#include "VersionInfo.h"

namespace limsbridge {

QString VersionNumber() {
    using namespace VersionInfo;
    // Each part is written as a decimal number and joined by dots: Major 2, Minor 5 and Revision
    // 11 give "2.5.11".
    return QString::number(Major) + "." + QString::number(Minor) + "." + QString::number(Revision);
}

QString VersionText() {
    using namespace VersionInfo;
    return QString::fromUtf8(Title) + " " + VersionNumber() + " (build " +
           QString::fromUtf8(FileDescription) + ")";
}

QString UsageText() {
    return VersionText() + QStringLiteral(R"( - moves laboratory results into the plant-data database.

Usage:
  limsbridge              interactive mode: opens the main window (needs a display)
  limsbridge NTSERVICE    service mode: no window; imports on the configured schedule
                          until SIGTERM or SIGINT (the systemd unit runs this)
  limsbridge --check      checks the configuration, the plant and laboratory databases and
                          the matching without importing or writing anything; exit 0
                          when every check passed (run it as the service user)
  limsbridge --help       this text
  limsbridge --version    the version

Environment:
  LIMSBRIDGE_HOME         the home folder; without it, /var/lib/limsbridge for the
                          installed program (shared by the group limsbridge), else the
                          program's own folder

Files of the home:
  limsbridge.xml          the configuration, written with its defaults on the first start
                          (0600; 0660 in a shared home, whose folder is set-group-id)
  tzpo.pzt                the plant-database password, scrambled (0600 or 0660 as above; also
                          read from the parent folder)
  log/                    one log file per start and day (folder 0750, or 2770 in a shared
                          home; files 0640)
  limsbridge.log_handle   in service mode, the path of the current log
  limsbridge_*.lock       keep a second process of the same mode off the home
  help/                   help pages; without it, the pages installed beside the program
)");
}

std::optional<QString> InformationRequest(const QStringList& arguments) {
    // Only a line of exactly one argument can be a request; "--help --version" gets nullopt, so
    // main runs the program with that line.
    if (arguments.size() != 1)
        return std::nullopt;
    const QString& word = arguments.first();
    if (word == QLatin1String("--help") || word == QLatin1String("-h"))
        return UsageText();
    if (word == QLatin1String("--version"))
        return VersionText() + "\n";
    return std::nullopt;
}

QString NoDisplayText(const QString& reason) {
    // The reason finishes the first sentence after "and", so it is given as a lowercase clause
    // without a full stop.
    return "LIMS Bridge: interactive mode needs a display to open its window on, and " + reason +
           ".\nStart it in a desktop session, or run the scheduled imports without a window: "
           "limsbridge NTSERVICE (the systemd unit limsbridge.service runs that). limsbridge --help "
           "lists the modes.\n";
}

QString MissingDisplayText() {
    // One non-empty variable of the three is enough to return nothing; whether a display really
    // opens is left to the application object main creates afterwards.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return QString();
    }
    return NoDisplayText(QStringLiteral("none is set (DISPLAY and WAYLAND_DISPLAY are empty)"));
}

bool IsServiceCommandLine(const QString& commandLine) {
    // The comparison ignores case but covers the whole line: "ntservice" selects service mode,
    // "NTSERVICE -x" does not.
    return commandLine.toUpper() == QLatin1String("NTSERVICE");
}

QString InteractiveCaption() {
    using namespace VersionInfo;
    return "K" + QString::fromUtf8(ProductName) + " " + QString::fromUtf8(Comments) + " v" + VersionNumber() +
           " - Interactive Mode";
}

} // namespace limsbridge
