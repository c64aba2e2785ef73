// The advanced configuration dialog: logging, monitoring refresh, protection,
// reconnection, the performance throttle, the CSV output and input, the cloud
// upload and the overwrite protection. The controls are the rows of
// AdvancedControls(); an apply validates and clamps every value first and
// then writes them all, or none.
#pragma once

#include "ui/AdvancedSettingRules.h"
#include "ui/SettingBindings.h"

#include <QDialog>

#include <functional>

class QComboBox;

namespace limsbridge {

//! The cloud requests the dialog's buttons use. The sign-in, tenant and
//! location requests live with the cloud upload; until they are installed the
//! dialog's "Test Connection" and "Load" buttons stay disabled and a save keeps
//! the stored operation id.
struct AdvancedCloudHooks {
    //! Signs in with the applied settings; showSuccess says so in a box.
    std::function<bool(bool showSuccess)> signIn;
    //! Loads the operation names into the combo (and keeps their ids).
    std::function<void(QComboBox* operations)> load;
    //! The id to store for the chosen operation name, given the stored one.
    std::function<QString(const QString& operation, const QString& storedId)> resolveOperationId;
};
void setAdvancedCloudHooks(AdvancedCloudHooks hooks);

class CommonConfigAdvanced : public QDialog {
    Q_OBJECT
public:
    explicit CommonConfigAdvanced(QWidget* parent = nullptr);

    void Form_Load();
    bool LoadSettings();
    bool ApplySettings();

private:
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
    //! The protection keys to store, after the password dialog where one is due;
    //! false when that dialog was cancelled (then the switch stays as it was).
    bool protectionValues(const AdvancedControl& control, SettingValuesToStore& values);
    QString textOf(const char* control) const;
    void setTextOf(const char* control, const QString& text);
};

} // namespace limsbridge
