/*
 * Starts the built executable with a controlled environment and polls for conditions, for tests
 * that run the program as its own process.
 */
#include "app/ProgramProcess.h"

#include <QProcessEnvironment>
#include <QThread>

namespace limsbridge::testing {

bool startProgram(QProcess& process, const QString& home, const QStringList& arguments, Display display,
                  const QList<QPair<QString, QString>>& variables) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LIMSBRIDGE_HOME", home);
    // With DISPLAY, WAYLAND_DISPLAY and, for Display::None, QT_QPA_PLATFORM gone, the child has no
    // platform to open a window on; Offscreen names the offscreen platform instead.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // A program started by the tests must not report to the service manager of the test run.
    env.remove("NOTIFY_SOCKET");
    if (display == Display::Offscreen)
        env.insert("QT_QPA_PLATFORM", "offscreen");
    else
        env.remove("QT_QPA_PLATFORM");
    // The caller's variables go in last, so they override any set above.
    for (const auto& [name, value] : variables)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("LIMSBRIDGE_BIN") + "/limsbridge", arguments);
    return process.waitForStarted(10000);
}

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    // Checks at 0, 50, 100 ms and so on, then once more after time is up: a 120 ms wait checks at
    // 0, 50, 100 and after about 150.
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

} // namespace limsbridge::testing
