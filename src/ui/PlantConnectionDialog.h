// The dialog of the plant-database connection settings: database type,
// provider, data source, customizations and the two time-outs, with a
// connection test. Settings that do not connect are never applied, and an
// apply writes every key or none.
#pragma once

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;

namespace limsbridge {

class Services;

class PlantConnectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit PlantConnectionDialog(const Services& services, QWidget* parent = nullptr);

    //! Loads the controls from the configuration.
    void loadControls();
    void LoadSettings();
    //! Tests the settings, then writes every key; false (nothing written) when
    //! the test fails or a value cannot be stored.
    bool ApplySettings();
    //! Opens a root connection with the controls' settings; a failure is
    //! shown, except for a time-out that is not a number.
    bool TestConnection();
    bool TestConnectionWithMessage();

private:
    const Services& m_services;
    QComboBox* m_dbType = nullptr;
    QLineEdit* m_provider = nullptr;
    QLineEdit* m_dataSource = nullptr;
    QLineEdit* m_customization = nullptr;
    QLineEdit* m_connectionTimeout = nullptr;
    QLineEdit* m_commandTimeout = nullptr;
};

} // namespace limsbridge
