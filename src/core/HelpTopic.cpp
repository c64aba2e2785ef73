#include "core/HelpTopic.h"

#include "core/Services.h"

#include "core/AppInfo.h"
#include "platform/HelpOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <exception>

namespace limsbridge {

QString HelpFolder(const QString& home, const QString& programFolder) {
    QString folder = home.trimmed();
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const QString ownPages = folder + "/help";
    if (QFileInfo(ownPages).isDir() || programFolder.isEmpty())
        return ownPages;
    // An installed program keeps its pages in <prefix>/help beside <prefix>/bin.
    const QString candidates[] = {QDir::cleanPath(programFolder + "/../help"),
                                  QDir::cleanPath(programFolder + "/help")};
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    return ownPages;
}

QString ProgramHelpFolder() {
    const QString programFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    // The help is a folder of <topic>.html pages rather than one compiled file.
    return HelpFolder(App::Path(), programFolder);
}

QString HelpTopicPage(const Services& services, const QString& topic) {
    return services.helpFolder() + "/" + topic + ".html";
}

bool ShowHelpTopic(const Services& services, const QString& topic) {
    // Nobody could read a page opened by the headless service.
    if (!services.windowsAllowed() || topic.trimmed().isEmpty())
        return false;
    try {
        const QString page = HelpTopicPage(services, topic);
        if (!QFileInfo(page).isFile())
            return false;
        return OpenHelpPage(page);
    } catch (const std::exception&) {
        return false;
    }
}

const QStringList& HelpTopicIds() {
    static const QStringList ids = {
        // Main window: its Help menu and toolbar.
        "12036",
        "12069",
        "2T2S2V",
        "4A6A5S",
        "2B1I3K",
        "13622",
        "12322",
        "12033",
        "7Q7F2O",
        // Service dialogs.
        "12044",
        "12047",
        "12049",
        // Date range dialogs and the variable picker.
        "12058",
        "12059",
        // Connection, collector and last-run dialogs.
        "12037",
        "12042",
        "12213",
        // Source configuration and unit conversion.
        "12327",
        "12132",
        // Advanced configuration.
        "12045",
        // Additional info and the protection dialogs.
        "12598",
        "13680",
        "12599",
        "12056",
        "12055",
        "12057",
        // The message box about a collector of another interface version.
        "12230",
    };
    return ids;
}

} // namespace limsbridge
