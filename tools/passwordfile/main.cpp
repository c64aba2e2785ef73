// lb-passwordfile: writes the plant-database password file (tzpo.pzt) that
// the program reads to sign in, readable by its owner only.
//
//   lb-passwordfile [PATH]
//
// PATH defaults to tzpo.pzt in the program's home: $LIMSBRIDGE_HOME, or for
// the installed tool the shared home /var/lib/limsbridge. The password is read from
// standard input (its first line); on a terminal it is asked for twice
// without echo. The file is 0600, or 0660 in a shared (set-group-id) home.
// Run as root, the file is given to the owner of its folder, so that the
// service user of an installed home can read it.
#include "core/AppInfo.h"
#include "plantdb/ConnectionManager.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

void tell(const QString& text) {
    std::fputs(("lb-passwordfile: " + text + "\n").toLocal8Bit().constData(), stderr);
}

// One line of standard input without its line end; echo is off on a terminal.
bool readLine(const char* prompt, std::string& line) {
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs(prompt, stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    line.clear();
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n')
        line.push_back(char(c));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return c != EOF || !line.empty();
}

int usage() {
    std::fputs("usage: lb-passwordfile [PATH]   (the password on standard input; PATH defaults to "
               "$LIMSBRIDGE_HOME/tzpo.pzt, or the installed home's)\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    // The application object tells the tool's own folder, which decides the default home.
    QCoreApplication app(argc, argv);
    QString path;
    if (argc == 2 && argv[1][0] != '-')
        path = QString::fromLocal8Bit(argv[1]);
    else if (argc == 1 && (!qEnvironmentVariable("LIMSBRIDGE_HOME").isEmpty() ||
                           limsbridge::App::Path() == limsbridge::App::InstalledHome()))
        path = limsbridge::App::Path() + "/tzpo.pzt";
    else
        return usage();

    std::string password;
    if (!readLine("Plant-database password: ", password) || password.empty()) {
        tell("no password given; nothing written");
        return 1;
    }
    if (::isatty(STDIN_FILENO)) {
        std::string again;
        if (!readLine("Again: ", again) || again != password) {
            tell("the two entries differ; nothing written");
            return 1;
        }
    }
    QString error;
    if (!limsbridge::ConnectionManager::WritePasswordFile(path, QString::fromLocal8Bit(password.c_str()),
                                                          error)) {
        tell("cannot write " + path + ": " + error);
        return 1;
    }
    if (::geteuid() == 0) {
        struct stat folder {};
        const QByteArray folderPath = QFile::encodeName(QFileInfo(path).absolutePath());
        if (::stat(folderPath.constData(), &folder) != 0 ||
            ::chown(QFile::encodeName(path).constData(), folder.st_uid, folder.st_gid) != 0) {
            tell("wrote " + path + " but could not give it to the owner of its folder");
            return 1;
        }
    }
    tell("wrote " + path);
    return 0;
}
