#include "app/ProgramProcess.h"

#include <QProcessEnvironment>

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

} // namespace limsbridge::testing
