// The dialog that says which registered collector of the plant database this
// installation is, with the version check of the chosen collector and, where
// a collector program is configured, the button that starts it.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;

namespace limsbridge {

class Services;

class CollectorDialog : public QDialog {
    Q_OBJECT
public:
    explicit CollectorDialog(const Services& services, QWidget* parent = nullptr);

    void loadControls();
    //! Adds one entry per collector of this product, ordered by name; false
    //! when the list could not be read (the plant database out of reach).
    bool FillCollectorList();
    //! Selects the configured collector; the first entry when none matches.
    void SelectConfiguredCollector();
    //! Stores the selected collector's id and checks its version; false, with
    //! the stored id kept, when the list could not be read.
    bool ApplyCollector();
    //! The collector program's path: home + "/collector/k" + id + ".exe".
    static QString CollectorProgramPath(const QString& collectorId);
    //! True for an id that can name a file of the collector folder and no other.
    static bool IsPlainProgramName(const QString& collectorId);
    bool ProgramExists(const QString& path) const;
    void LaunchCollector();

    //! How the program is started (detached, without a shell, by default).
    void setProgramStarter(std::function<bool(const QString&, const QStringList&)> starter) {
        m_startProgram = std::move(starter);
    }

private:
    const Services& m_services;
    //! Shows the stored designation alone, and why the list is missing.
    void showListUnavailable();

    QComboBox* m_collectors = nullptr;
    QLabel* m_listUnavailable = nullptr;
    bool m_listRead = false;
    QGroupBox* m_launchFrame = nullptr;
    QStringList m_versions;
    std::function<bool(const QString&, const QStringList&)> m_startProgram;
};

} // namespace limsbridge
