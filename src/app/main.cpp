// The executable: "limsbridge NTSERVICE" runs headless as the scheduled
// service, "--check" checks the configuration, "--help" and "--version" only
// print, anything else opens the main window.
#include "app/Program.h"
#include "app/ProgramText.h"
#include "platform/ProcessLocale.h"
#include "platform/ProcessTimeZone.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void say(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// Qt ends the process with an abort (and a core dump) when no platform can be
// loaded, as on a server without a display; while the application object is
// made, that end is replaced by a plain message and exit code 1.
void endWithoutDisplay(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        say(message + "\n");
        return;
    }
    say(limsbridge::NoDisplayText("the display could not be opened (" + message.section('\n', 0, 0) + ")"));
    std::_Exit(1);
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Answered before any application object exists: needs neither a display nor the home.
    if (const auto information = limsbridge::InformationRequest(arguments)) {
        std::fputs(information->toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    limsbridge::PinProcessTimeZone();
    if (arguments == QStringList{QStringLiteral("--check")}) {
        QCoreApplication app(argc, argv);
        limsbridge::UseUtf8CharacterType();
        QTextStream out(stdout);
        limsbridge::Program program;
        return program.check(out);
    }
    const QString commandLine = arguments.join(' ');

    // Service mode never needs a display, so it must not create a widget application.
    std::unique_ptr<QCoreApplication> app;
    if (limsbridge::IsServiceCommandLine(commandLine)) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        if (const QString missing = limsbridge::MissingDisplayText(); !missing.isEmpty()) {
            say(missing);
            return 1;
        }
        const QtMessageHandler previous = qInstallMessageHandler(endWithoutDisplay);
        app = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(previous);
    }
    // After the application object, which takes the locale from the environment.
    limsbridge::UseUtf8CharacterType();

    limsbridge::Program program;
    limsbridge::TerminationSignals termination([&program](int signal) { program.requestEnd(signal); });
    int exitCode = 1;
    if (program.start(commandLine))
        exitCode = program.endRequested() ? 0 : app->exec();
    program.shutdown();
    return exitCode;
}
