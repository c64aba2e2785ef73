#include "ui/CsvSettingsNotice.h"

#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/CoreKeys.h"
#include "core/Services.h"
#include "csvcloud/PasswordScrambler.h"
#include "platform/RaisedError.h"
#include "service/ServiceControl.h"
#include "service/ServiceWatcher.h"

#include <QFileInfo>

namespace limsbridge {

namespace {

constexpr int kYes = 6;
// Yes and No with the question mark, No the default: the service is
// restarted only on a deliberate Yes.
constexpr int kYesNoQuestion = 292;

bool isCsvKey(const QString& key) {
    return key.startsWith(QLatin1String("CSV\\"));
}

// The value as the service would use it. The cloud password is stored under
// a disguise with random characters, different at every apply, so its clear
// text is what is compared.
QString comparable(const QString& key, const QString& stored) {
    if (key != QLatin1String("CSV\\CSV_EXP_PWD"))
        return stored;
    try {
        return UnscramblePassword(stored);
    } catch (const RaisedError&) {
        return stored;
    }
}

} // namespace

CsvSettingsNotice::CsvSettingsNotice(const Services& services) : m_services(services) {
    const ConfigStore& config = services.config();
    if (!config.ChangeWasMade() || !QFileInfo(config.path()).isFile())
        return;
    // The file read as the service reads it when it starts, into a store of
    // its own, so that the one the window uses keeps its unsaved changes.
    ConfigStore saved;
    saved.setPath(config.path());
    RegisterCoreKeys(saved, Clock::now());
    if (!saved.ReadConfig())
        return;
    for (const QString& key : saved.keys()) {
        if (isCsvKey(key))
            m_saved[key] = comparable(key, saved.item(key));
    }
}

bool CsvSettingsNotice::csvSettingChanged() const {
    const ConfigStore& config = m_services.config();
    for (const auto& [key, value] : m_saved) {
        if (config.ItemExists(key) && comparable(key, config.item(key)) != value)
            return true;
    }
    return false;
}

void CsvSettingsNotice::offerServiceRestart() const {
    if (m_saved.empty() || !csvSettingChanged())
        return;
    const QString serviceName = m_services.config().item("OPTIONS\\INSTANCE_SERVICE_NAME").trimmed();
    if (ServiceControl(m_services.waitingWork()).ServiceStatus(QString(), serviceName) !=
        QLatin1String("Running"))
        return;
    const QString prompt = "The automated import service is running and keeps the CSV settings it loaded "
                           "when it started. It uses the changed settings after a restart.\r\n\r\n"
                           "Restart the service now?";
    if (m_services.ask(prompt, kYesNoQuestion, "CSV settings") != kYes)
        return;
    // Restarted as the status window starts and stops it: a refusal of the
    // service manager is said with its reason.
    ServiceWatcher watcher(m_services);
    QString why;
    if (watcher.Init(nullptr) && watcher.InitServiceControl(serviceName, nullptr, why))
        watcher.restartService();
}

} // namespace limsbridge
