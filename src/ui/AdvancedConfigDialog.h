// The advanced configuration dialog: logging, monitoring refresh, protection,
// reconnection, the performance throttle, the CSV output and input, the cloud
// upload and the overwrite protection. The controls are the rows of
// AdvancedControls(); an apply validates and clamps every value first and
// then writes them all, or none.
#pragma once

#include "csvcloud/CloudOperations.h"

#include <memory>

#include "ui/AdvancedSettingRules.h"
#include "ui/SettingBindings.h"

#include <QDialog>

namespace limsbridge {

class Services;

class CloudOperationList;

class AdvancedConfigDialog : public QDialog {
    Q_OBJECT
public:
    //! With a list of cloud operations of its own.
    explicit AdvancedConfigDialog(const Services& services, QWidget* parent = nullptr);
    //! With the list the window keeps for the session.
    AdvancedConfigDialog(const Services& services, CloudOperationList& operations, QWidget* parent = nullptr);

    void loadControls();
    bool LoadSettings();
    bool ApplySettings();

    //! The operations the last Load found. The window keeps them for its
    //! session, not for one opening of the dialog: a save after the dialog was
    //! closed and opened again still turns the chosen name into its id.
    CloudOperationList& cloudOperations() { return m_cloudOperations; }

private:
    AdvancedConfigDialog(const Services& services, std::unique_ptr<CloudOperationList> own,
                         CloudOperationList* shared, QWidget* parent);

    const Services& m_services;
    std::unique_ptr<CloudOperationList> m_ownOperations;
    //! Before a Load read them, the stored id stays.
    CloudOperationList& m_cloudOperations;
    QWidget* buildLoggingPage();
    QWidget* buildProtectionPage();
    QWidget* buildPerformancePage();
    QWidget* buildCsvPage();
    QWidget* buildCloudPage();
    void throttleChosen(bool enabled);
    void browseOutputFolder();
    void browseInputFile();
    void openAdditionalInfo();
    void openUnitConversion();
    void testCloudConnection();
    void loadOperations();
    //! The protection keys to store, after the password dialog where one is due;
    //! false when that dialog was cancelled (then the switch stays as it was).
    bool protectionValues(const AdvancedControl& control, SettingValuesToStore& values);
    QString textOf(const char* control) const;
    void setTextOf(const char* control, const QString& text);
};

} // namespace limsbridge
