// What the window says after it saved the configuration file with a changed
// CSV setting. The service reads the CSV settings once, when it starts, and
// keeps them until it is restarted, so that no run sees them half changed; an
// operator who changed them while it runs is told so and offered a restart.
#pragma once

#include <QString>

#include <map>

namespace limsbridge {

class Services;

class CsvSettingsNotice {
public:
    //! Notes the CSV settings the configuration file holds before a save:
    //! none when no change waits to be saved or the file cannot be read.
    explicit CsvSettingsNotice(const Services& services);

    //! After the file was saved: when a CSV setting differs from the one noted
    //! and the service is running, asks whether to restart it; Yes restarts it.
    void offerServiceRestart() const;

private:
    bool csvSettingChanged() const;

    //! Each CSV key with the value the file held, in the form compared.
    const Services& m_services;
    std::map<QString, QString> m_saved;
};

} // namespace limsbridge
