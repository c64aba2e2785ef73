#include "app/ProgramProcess.h"

#include <QProcessEnvironment>
#include <QThread>

namespace limsbridge::testing {

bool startProgram(QProcess& process, const QString& home, const QStringList& arguments, Display display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LIMSBRIDGE_HOME", home);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    if (display == Display::Offscreen)
        env.insert("QT_QPA_PLATFORM", "offscreen");
    else
        env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("LIMSBRIDGE_BIN") + "/limsbridge", arguments);
    return process.waitForStarted(10000);
}

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return condition();
}

} // namespace limsbridge::testing
