/*
 * Builds the advanced configuration dialog from five tab pages whose widgets are later found again
 * by object name, so the names given while building must match the control names in the
 * AdvancedControls() table. LoadSettings walks that table and puts each stored configuration item
 * into its widget by the row's rule. ApplySettings walks it the other way: it turns widgets into
 * key/value pairs, holds back the protection switch and the poll wait until last, and hands
 * everything to StoreSettings in one call. Buttons on the pages open the unit conversion and
 * additional-info dialogs, test the cloud sign-in and fill the operation list kept in
 * m_cloudOperations.
 */
#include "ui/AdvancedConfigDialog.h"

#include "core/ConfigStore.h"
#include "core/PlantConnectionOpen.h"
#include "core/Services.h"
#include "csvcloud/CloudOperations.h"
#include "csvcloud/CloudSignIn.h"
#include "csvcloud/PasswordScrambler.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "platform/RaisedError.h"
#include "ui/AdditionalInfoDialog.h"
#include "ui/ChangeConfigPasswordDialog.h"
#include "ui/ConfigDialogToolBar.h"
#include "ui/ConfigPasswordDialog.h"
#include "ui/DialogButtonRow.h"
#include "ui/SettingBindings.h"
#include "ui/UnitConversionDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <tuple>

namespace limsbridge {

namespace {

// The answer from services.ask is dropped, so each use is only a notice to the user.
void message(const Services& services, const QString& prompt, int buttons) {
    services.ask(prompt, buttons);
}

// The rules whose widget is a checkbox; ApplySettings stores these as "YES" or "NO".
bool isSwitchRule(AdvancedRule rule) {
    return rule == AdvancedRule::YesNoUpper || rule == AdvancedRule::YesNoExact ||
           rule == AdvancedRule::Protection;
}

// These rules go through LoadedNumber on load and AppliedNumber on apply; the constructor also
// narrows their fields.
bool isNumberRule(AdvancedRule rule) {
    return rule == AdvancedRule::WholeNumber || rule == AdvancedRule::ShortNumber;
}

// The object name is how textOf, setTextOf and the rule table reach this field later; the form
// takes over the row.
QLineEdit* addEdit(QWidget* owner, QFormLayout* form, const char* name, const QString& caption) {
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(name);
    form->addRow(caption, edit);
    return edit;
}

// Takes any QBoxLayout, so it serves both the page layouts and the CSV "If File Exists" row.
QCheckBox* addCheck(QWidget* owner, QBoxLayout* layout, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, owner);
    box->setObjectName(name);
    layout->addWidget(box);
    return box;
}

// A framed group of the CSV page: its switch, then the folder with its
// Browse button beside it and the file name, in a form the caller may add rows to.
struct CsvFileGroup {
    QGroupBox* box;
    QVBoxLayout* layout;
    QFormLayout* form;
    QPushButton* browse;
};

// check pairs the checkbox's object name with its caption. Only the box, layouts and Browse button
// come back; the folder and file fields are reached later by name.
CsvFileGroup addCsvFileGroup(QWidget* page, QBoxLayout* pageLayout, const QString& title,
                             std::pair<const char*, const char*> check, const char* folder,
                             const char* browseName, const char* fileName) {
    CsvFileGroup group;
    group.box = new QGroupBox(title, page);
    group.layout = new QVBoxLayout(group.box);
    addCheck(group.box, group.layout, check.first, check.second);
    // Created without a parent; addLayout below places it inside the group.
    group.form = new QFormLayout;
    // The Browse button beside the folder it fills.
    auto* folderEdit = new QLineEdit(group.box);
    folderEdit->setObjectName(folder);
    group.browse = new QPushButton("Browse...", group.box);
    group.browse->setObjectName(browseName);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderEdit);
    folderRow->addWidget(group.browse);
    group.form->addRow("Folder", folderRow);
    addEdit(group.box, group.form, fileName, "File Name");
    group.layout->addLayout(group.form);
    pageLayout->addWidget(group.box);
    return group;
}

// Gives the name of the off radio button of a pair, e.g. "optThrottleEnabled" becomes
// "optThrottleDisabled"; this works only while both halves of every pair are named this way.
QString offOption(const char* on) {
    return QString::fromLatin1(on).replace("Enabled", "Disabled");
}

// A row of buttons of one width, at the right end under the fields they act on.
QHBoxLayout* buttonRow(QWidget* owner, std::initializer_list<std::pair<const char*, const char*>> buttons) {
    // The leading stretch pushes the buttons to the right end of the row.
    auto* row = new QHBoxLayout;
    row->addStretch();
    QList<QPushButton*> made;
    int width = 0;
    for (const auto& [name, caption] : buttons) {
        auto* button = new QPushButton(caption, owner);
        button->setObjectName(name);
        // The widest hint wins, e.g. hints of 90, 140 and 120 pixels give every button 140.
        width = std::max(width, button->sizeHint().width());
        made << button;
        row->addWidget(button);
    }
    // A second pass is needed because the common width is only known once every button exists.
    for (QPushButton* button : made)
        button->setMinimumWidth(width);
    return row;
}

// The forms of a page share one label column, so that their fields line up.
void alignFormLabels(QWidget* page) {
    // findChildren searches recursively, so forms nested in group boxes share the width as well.
    QList<QWidget*> labels;
    int width = 0;
    for (QFormLayout* form : page->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            // A row added without a label, such as a button row, has no LabelRole item and is
            // skipped.
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget()) {
                labels << item->widget();
                width = std::max(width, item->widget()->sizeHint().width());
            }
        }
    }
    for (QWidget* label : labels)
        label->setMinimumWidth(width);
}

} // namespace

// Passes an owned list and a null shared pointer, so the delegated constructor binds
// m_cloudOperations to the owned one.
AdvancedConfigDialog::AdvancedConfigDialog(const Services& services, QWidget* parent)
    : AdvancedConfigDialog(services, std::make_unique<CloudOperationList>(services), nullptr, parent) {}

// Only a reference is kept, so the caller's list must outlive the dialog.
AdvancedConfigDialog::AdvancedConfigDialog(const Services& services, CloudOperationList& operations,
                                           QWidget* parent)
    : AdvancedConfigDialog(services, nullptr, &operations, parent) {}

// m_ownOperations is declared before m_cloudOperations, so it is already set when the reference is
// bound to it in the case where shared is null.
AdvancedConfigDialog::AdvancedConfigDialog(const Services& services, std::unique_ptr<CloudOperationList> own,
                                           CloudOperationList* shared, QWidget* parent)
    : QDialog(parent), m_services(services), m_ownOperations(std::move(own)),
      m_cloudOperations(shared ? *shared : *m_ownOperations) {
    setObjectName("CommonConfigAdvanced");
    setWindowTitle("Advanced Configuration");
    auto* layout = new QVBoxLayout(this);
    // The toolbar is given ApplySettings as its save action.
    layout->addWidget(MakeConfigDialogToolBar(
        m_services, this, [this] { return ApplySettings(); }, "12045"));
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("tabs");
    // Every tab's title in view: the dialog is at least as wide as they are.
    tabs->setUsesScrollButtons(false);
    tabs->addTab(buildLoggingPage(), "Logging and Monitoring");
    tabs->addTab(buildProtectionPage(), "Protection and Recovery");
    tabs->addTab(buildPerformancePage(), "Performance");
    tabs->addTab(buildCsvPage(), "CSV");
    tabs->addTab(buildCloudPage(), "Cloud Upload");
    layout->addWidget(tabs);
    // Number fields (and the verbosity) as wide as their values need, not the whole row.
    for (const AdvancedControl& control : AdvancedControls()) {
        // Skips rows with no widget and any row that is not a number, the poll wait or the log
        // verbosity.
        if (!control.control || !(isNumberRule(control.rule) || control.rule == AdvancedRule::PollWait ||
                                  control.key == QLatin1String("OPTIONS\\LOG_VERBOSITY")))
            continue;
        // The rule table's control names must exist on the built pages, or field is null here.
        auto* field = findChild<QWidget*>(QString::fromLatin1(control.control));
        // Room for seven digits plus 32 pixels for the frame and, on the verbosity combo, its
        // arrow.
        field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 32);
    }
    // As large as the fullest tab needs, no larger.
    adjustSize();
}

QWidget* AdvancedConfigDialog::buildLoggingPage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    auto* verbosity = new QComboBox(page);
    verbosity->setObjectName("o_log_level");
    verbosity->setEditable(true);
    // Offers levels 0 to 9, but the combo is editable, so other text can be typed and is read back
    // through textOf.
    for (int level = 0; level <= 9; ++level)
        verbosity->addItem(QString::number(level));
    form->addRow("Verbosity of Log", verbosity);
    addEdit(page, form, "o_log_keepdays", "Keep Logfiles For (days)");
    addEdit(page, form, "o_ntservice_name", "NT Service Name to Monitor");
    addEdit(page, form, "o_display_status", "Auto-Refresh Service Status every (seconds)");
    addEdit(page, form, "o_display_log", "Auto-Refresh Log View every (seconds)");
    addEdit(page, form, "o_display_bytes", "Log Size to Read during Refresh, latest (bytes)");
    // The three buttons share one width and sit right-aligned under the fields.
    form->addRow(buttonRow(page, {{"LaunchAInfoConfig", "Configure Additional Info"},
                                  {"LaunchUnitConfig", "Configure Conversion"},
                                  {"LaunchCacheConfig", "Configure Caching"}}));
    findChild<QPushButton*>("LaunchCacheConfig")->setEnabled(false);
    connect(findChild<QPushButton*>("LaunchAInfoConfig"), &QPushButton::clicked, this,
            &AdvancedConfigDialog::openAdditionalInfo);
    connect(findChild<QPushButton*>("LaunchUnitConfig"), &QPushButton::clicked, this,
            &AdvancedConfigDialog::openUnitConversion);
    return page;
}

QWidget* AdvancedConfigDialog::buildProtectionPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    addCheck(page, layout, "o_protect_encrypt", "Encrypt Configuration File");
    addCheck(page, layout, "o_require_interactive",
             "Require Vell OXMO Super User Login Credentials to Import Data in Interactive Mode");
    addCheck(page, layout, "o_protect_change", "Require Password to Change Configuration");
    addCheck(page, layout, "chkOverwriteOXMO", "Don't Overwrite OXMO Data");
    auto* reconnection = new QHBoxLayout;
    // Two identical groups are built from tuples of title, attempts field name and seconds field
    // name.
    for (auto [title, attempts, seconds] :
         {std::tuple{"When Source Connection breaks", "o_source_reconnect_total",
                     "o_source_reconnect_second"},
          std::tuple{"When Vell OXMO Connection breaks", "o_oxmo_reconnect_total",
                     "o_oxmo_reconnect_second"}}) {
        auto* group = new QGroupBox(title, page);
        auto* form = new QFormLayout(group);
        addEdit(group, form, attempts, "Attempts");
        addEdit(group, form, seconds, "Seconds between attempts");
        reconnection->addWidget(group);
    }
    layout->addLayout(reconnection);
    layout->addStretch();
    return page;
}

QWidget* AdvancedConfigDialog::buildPerformancePage() {
    auto* page = new QWidget(this);
    // The throttle beside the wait it switches; the two message frames below, side by side.
    auto* layout = new QGridLayout(page);
    layout->addWidget(
        MakeOptionPair(page, "Performance Throttle", "optThrottleEnabled", "optThrottleDisabled"), 0, 0);
    auto* wait = new QGroupBox("Insert Artifical Wait between Source Polling", page);
    wait->setObjectName("fraPollWait");
    auto* waitLayout = new QHBoxLayout(wait);
    waitLayout->addWidget(new QLabel("Every", wait));
    auto* pollWait = new QLineEdit(wait);
    pollWait->setObjectName("txtPollWait");
    waitLayout->addWidget(pollWait);
    waitLayout->addWidget(new QLabel("Milliseconds", wait));
    waitLayout->addStretch();
    layout->addWidget(wait, 0, 1);
    layout->addWidget(
        MakeOptionPair(page, "Process Messages Before Wait", "optMsgBeforeEnabled", "optMsgBeforeDisabled"),
        1, 0);
    layout->addWidget(
        MakeOptionPair(page, "Process Messages After Wait", "optMsgAfterEnabled", "optMsgAfterDisabled"), 1,
        1);
    // Stretching the empty third row keeps the two frame rows at the top.
    layout->setRowStretch(2, 1);
    // Only the enabled button is connected: toggled fires on both checking and unchecking, so
    // choosing Disabled also sends false.
    connect(findChild<QRadioButton*>("optThrottleEnabled"), &QRadioButton::toggled, this,
            &AdvancedConfigDialog::throttleChosen);
    return page;
}

QWidget* AdvancedConfigDialog::buildCsvPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    const CsvFileGroup output = addCsvFileGroup(
        page, layout, "Output", {"chkOutputCSV", "Output data to CSV file instead of to OXMO"},
        "txtOutputCSVPath", "btnOutCSVBrowse", "txtOutputCSVFilename");
    // Parented to the output frame and placed in that frame's form, under the folder and file
    // name.
    auto* exists = new QComboBox(output.box);
    exists->setObjectName("optOutputFileExist");
    exists->addItems({"Overwrite", "Append"});
    auto* existsRow = new QHBoxLayout;
    existsRow->addWidget(exists);
    existsRow->addSpacing(24);
    addCheck(output.box, existsRow, "chkOutScadaStat", "Append Statistic to Tag");
    existsRow->addStretch();
    output.form->addRow("If File Exists", existsRow);
    const CsvFileGroup input =
        addCsvFileGroup(page, layout, "Input", {"chkInputCSV", "Input Variables from CSV (Bypass OXMO)"},
                        "txtInputCSVPath", "btnInCSVBrowse", "txtInputCSVFilename");
    layout->addStretch();
    // Run after both groups exist, so the Output and Input forms share one label width.
    alignFormLabels(page);
    connect(output.browse, &QPushButton::clicked, this, &AdvancedConfigDialog::browseOutputFolder);
    connect(input.browse, &QPushButton::clicked, this, &AdvancedConfigDialog::browseInputFile);
    return page;
}

QWidget* AdvancedConfigDialog::buildCloudPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    addCheck(page, layout, "chkAutoUpload", "Auto upload of csv file to Ulo");
    auto* form = new QFormLayout;
    addEdit(page, form, "txtULOURL", "URL");
    addEdit(page, form, "txtULOUser", "User");
    // Typed characters are masked in the field.
    addEdit(page, form, "txtULOPwd", "Password")->setEchoMode(QLineEdit::Password);
    addEdit(page, form, "txtULOProxy", "Proxy");
    auto* plant = new QComboBox(page);
    plant->setObjectName("cboULOPlant");
    plant->setEditable(true);
    form->addRow("Operation", plant);
    form->addRow(buttonRow(
        page,
        {{"btnTest", "Test Connection"}, {"btnLoadTennant", "Load"}, {"btnDefaultURL", "Set to Default"}}));
    layout->addLayout(form);
    layout->addStretch();
    auto* test = findChild<QPushButton*>("btnTest");
    auto* load = findChild<QPushButton*>("btnLoadTennant");
    auto* defaultUrl = findChild<QPushButton*>("btnDefaultURL");
    connect(test, &QPushButton::clicked, this, &AdvancedConfigDialog::testCloudConnection);
    connect(load, &QPushButton::clicked, this, &AdvancedConfigDialog::loadOperations);
    // Only fills the field; nothing is stored until an apply.
    connect(defaultUrl, &QPushButton::clicked, this,
            [this] { setTextOf("txtULOURL", QString::fromLatin1(kDefaultCloudUrl)); });
    return page;
}

// A combo gives its current text and a line edit its text; any other widget, or a name not found,
// gives an empty string.
QString AdvancedConfigDialog::textOf(const char* control) const {
    QWidget* widget = findChild<QWidget*>(QString::fromLatin1(control));
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    return QString();
}

// Does nothing when the name is not found or the widget is neither a combo nor a line edit.
void AdvancedConfigDialog::setTextOf(const char* control, const QString& text) {
    QWidget* widget = findChild<QWidget*>(QString::fromLatin1(control));
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
}

// The wait frame and both message frames follow the throttle together; LoadSettings also calls
// this.
void AdvancedConfigDialog::throttleChosen(bool enabled) {
    findChild<QGroupBox*>("fraPollWait")->setEnabled(enabled);
    findChild<QGroupBox*>("optMsgBeforeEnabledFrame")->setEnabled(enabled);
    findChild<QGroupBox*>("optMsgAfterEnabledFrame")->setEnabled(enabled);
}

// The dialog's entry point for filling the widgets, turning a failed load into a notice.
void AdvancedConfigDialog::loadControls() {
    if (!LoadSettings())
        message(m_services, "Failed to refresh UI from CONFIG", 0);
}

// A std::exception from any row stops the walk: widgets already filled keep their new values,
// later ones keep their old ones, and false is returned.
bool AdvancedConfigDialog::LoadSettings() {
    try {
        for (const AdvancedControl& control : AdvancedControls()) {
            // Rows without a widget have nothing to show.
            if (!control.control)
                continue;
            const QString stored = m_services.config().item(QString::fromLatin1(control.key));
            switch (control.rule) {
            case AdvancedRule::WholeNumber:
            case AdvancedRule::ShortNumber:
            case AdvancedRule::PollWait:
                setTextOf(control.control, LoadedNumber(control, stored));
                break;
            case AdvancedRule::YesNoUpper:
            case AdvancedRule::YesNoExact:
            case AdvancedRule::Protection:
                findChild<QCheckBox*>(control.control)->setChecked(LoadedSwitch(control.rule, stored));
                break;
            case AdvancedRule::TrueFalseUpper: {
                const bool on = LoadedSwitch(control.rule, stored);
                // Exactly one button of the pair is checked: the named one when the stored switch
                // is on, otherwise its partner from offOption.
                findChild<QRadioButton*>(on ? QString(control.control) : offOption(control.control))
                    ->setChecked(true);
                // Called directly because setChecked(true) on a button that is already checked
                // emits no toggled signal, which would leave the frames in their previous state.
                if (control.control == QLatin1String("optThrottleEnabled"))
                    throttleChosen(on);
                break;
            }
            case AdvancedRule::OverwriteItem:
                findChild<QComboBox*>(control.control)
                    ->setCurrentIndex(LoadedSwitch(control.rule, stored) ? 0 : 1);
                break;
            case AdvancedRule::Scrambled:
                // Shown in clear; ApplySettings scrambles it again before storing.
                setTextOf(control.control, UnscramblePassword(stored));
                break;
            default:
                setTextOf(control.control, stored);
                break;
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Compares the stored "YES" with the checkbox: switching on asks for a new password, switching off
// asks for the current one, and an unchanged switch only rewrites its own key.
bool AdvancedConfigDialog::protectionValues(const AdvancedControl& control, SettingValuesToStore& values) {
    const QString key = QString::fromLatin1(control.key);
    const bool wasOn = m_services.config().item(key) == QLatin1String("YES");
    auto* protection = findChild<QCheckBox*>(control.control);
    const bool checked = protection->isChecked();
    // A cancelled password dialog leaves the protection as it was, and the
    // switch shows it so.
    auto cancelled = [protection, wasOn] {
        protection->setChecked(wasOn);
        return false;
    };
    if (checked && !wasOn) {
        ChangeConfigPasswordDialog dialog(m_services, this);
        dialog.exec();
        if (dialog.CancelPressed)
            return cancelled();
        // The new password is added to the same list, so it is written in the same store as the
        // switch.
        values.emplace_back("OPTIONS\\PASSWORD_PROTECT_CONFIG_PASSWORD", dialog.newPassword());
    } else if (!checked && wasOn) {
        ConfigPasswordDialog dialog(m_services, this);
        dialog.exec();
        if (dialog.CancelPressed)
            return cancelled();
    }
    // Also reached when the switch did not change, which stores the same value again.
    values.emplace_back(key, checked ? "YES" : "NO");
    return true;
}

// Both CSV dependencies are checked before anything is computed, so a refusal changes no field.
bool AdvancedConfigDialog::ApplySettings() {
    if (findChild<QCheckBox*>("chkAutoUpload")->isChecked() &&
        !findChild<QCheckBox*>("chkOutputCSV")->isChecked()) {
        message(m_services, "If Auto Uploading CSV file, Output to CSV must be checked!", 0);
        return false;
    }
    if (findChild<QCheckBox*>("chkInputCSV")->isChecked() &&
        !findChild<QCheckBox*>("chkOutputCSV")->isChecked()) {
        message(m_services, "If importing Variables from CSV file, Output to CSV must be checked!", 0);
        return false;
    }
    // Every value is worked out first; only then is anything written, so an
    // apply that fails on the way leaves the configuration as it was.
    SettingValuesToStore values;
    QString clearPassword;
    const AdvancedControl* protection = nullptr;
    const AdvancedControl* pollWait = nullptr;
    // Numbers as they will be stored, written back into their fields only once the store has
    // succeeded.
    std::vector<std::pair<const AdvancedControl*, QString>> numbersShown;
    try {
        for (const AdvancedControl& control : AdvancedControls()) {
            const QString key = QString::fromLatin1(control.key);
            QString value;
            // The protection row is put off, so its password dialog appears only after every other
            // value has been worked out without an exception.
            if (control.rule == AdvancedRule::Protection) {
                protection = &control;
                continue;
            }
            if (control.rule == AdvancedRule::PollWait) {
                pollWait = &control;
                continue;
            }
            // A row without a widget starts from its stored value; ResolveOperationId may replace
            // it using the operation name chosen in cboULOPlant.
            if (!control.control) {
                value = m_services.config().item(key);
                cloudOperations().ResolveOperationId(textOf("cboULOPlant"), value);
            } else if (isNumberRule(control.rule)) {
                const auto number = AppliedNumber(m_services, control, textOf(control.control));
                // A rejected number puts the stored text back in the field and leaves its key out
                // of the values, so the stored value stays.
                if (!number) {
                    setTextOf(control.control, m_services.config().item(key));
                    continue;
                }
                value = *number;
                numbersShown.emplace_back(&control, value);
            } else if (isSwitchRule(control.rule)) {
                value = findChild<QCheckBox*>(control.control)->isChecked() ? "YES" : "NO";
            } else if (control.rule == AdvancedRule::TrueFalseUpper) {
                value = findChild<QRadioButton*>(control.control)->isChecked() ? "TRUE" : "FALSE";
            } else if (control.rule == AdvancedRule::OverwriteItem) {
                value = findChild<QComboBox*>(control.control)->currentIndex() == 0 ? "YES" : "NO";
            } else if (control.rule == AdvancedRule::Scrambled) {
                // The clear password is kept for the refresh callbacks below.
                clearPassword = textOf(control.control);
                value = ScramblePassword(clearPassword);
            } else {
                value = textOf(control.control);
                if (control.rule == AdvancedRule::TrimmedText)
                    value = value.trimmed();
            }
            values.emplace_back(key, value);
        }
        // Its pairs go after all the others in the list given to StoreSettings.
        if (protection)
            protectionValues(*protection, values);
        if (pollWait) {
            // The poll wait is worked out last, after any protection password dialog.
            if (const auto wait = AppliedPollWait(m_services, textOf(pollWait->control))) {
                values.emplace_back(QString::fromLatin1(pollWait->key), *wait);
                numbersShown.emplace_back(pollWait, *wait);
            } else {
                setTextOf(pollWait->control, m_services.config().item(QString::fromLatin1(pollWait->key)));
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    // When the store fails, the fields keep the text as typed.
    if (!StoreSettings(m_services.config(), values))
        return false;
    // Each number field now shows the value actually stored, which can differ from the typed text
    // when AppliedNumber changed it.
    for (const auto& [control, shown] : numbersShown)
        setTextOf(control->control, shown);
    // Rows with a refresh callback pass the stored value to the CSV service; the scrambled row
    // passes the clear password instead of its stored form.
    for (const AdvancedControl& control : AdvancedControls()) {
        if (!control.refresh)
            continue;
        const QString stored = m_services.config().item(QString::fromLatin1(control.key));
        control.refresh(m_services.csv(), control.rule == AdvancedRule::Scrambled ? clearPassword : stored);
    }
    return true;
}

// A folders-only chooser, non-native, found by its object name "FolderChooser".
void AdvancedConfigDialog::browseOutputFolder() {
    QFileDialog chooser(this, "Browse for the destination folder for the exported file");
    chooser.setObjectName("FolderChooser");
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    // A trailing slash is added, e.g. "C:/data" becomes "C:/data/".
    setTextOf("txtOutputCSVPath", chooser.selectedFiles().first().trimmed() + "/");
}

void AdvancedConfigDialog::browseInputFile() {
    QFileDialog chooser(this, "Select Folder");
    chooser.setObjectName("FileChooser");
    chooser.setNameFilter("CSV (*.csv)");
    chooser.setDefaultSuffix("csv");
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString file = chooser.selectedFiles().first();
    // With no slash, lastIndexOf gives -1, so the folder becomes empty and the file name the whole
    // path.
    const qsizetype slash = file.lastIndexOf('/');
    setTextOf("txtInputCSVPath", file.left(slash + 1));
    // A file name already typed is kept; only an empty one is filled from the choice.
    if (textOf("txtInputCSVFilename").isEmpty())
        setTextOf("txtInputCSVFilename", file.mid(slash + 1));
}

void AdvancedConfigDialog::testCloudConnection() {
    // Applies first, so the sign-in reads the values now in the fields; a refused or failed apply
    // stops the test.
    if (!ApplySettings()) {
        message(m_services, "Unable to apply settings", 48);
        return;
    }
    QString token;
    try {
        SignInToCloud({m_services, m_services.csv()}, token, true);
    } catch (const RaisedError& error) {
        // An address the sign-in cannot use (one without "-") is said, not fatal.
        message(m_services,
                "Unable to connect!\r\nError " + QString::number(error.number()) + " - " +
                    error.description(),
                48);
    }
}

// The sign-in and the two requests wait on the network off the window thread
// (see OffWindowThread); the list stays disabled meanwhile.
void AdvancedConfigDialog::loadOperations() {
    // The list is disabled before Load and enabled again after it returns.
    auto* operations = findChild<QComboBox*>("cboULOPlant");
    operations->setEnabled(false);
    // The callback drops the old entries and lists the names now held by the shared operation
    // list.
    cloudOperations().Load(textOf("txtULOUser"), [this, operations] {
        operations->clear();
        operations->addItems(cloudOperations().operationNames());
    });
    operations->setEnabled(true);
}

void AdvancedConfigDialog::openUnitConversion() {
    // loadControls runs before exec, so the dialog opens already filled.
    UnitConversionDialog dialog(m_services, this);
    dialog.loadControls();
    dialog.exec();
}

void AdvancedConfigDialog::openAdditionalInfo() {
    // The connection manager is set up from the configuration before the target connection is
    // configured from it.
    ConnectionManager manager(m_services.logger());
    if (!ConfigureConnectionManager(manager, m_services.config())) {
        message(m_services, "Unable to init Vell OXMO Connection Manager", 48);
        return;
    }
    DbConnection root;
    manager.ConfigCnn4QORROOT(root);
    QString errorText;
    if (!OpenTargetConnection(m_services, root, errorText, true, this)) {
        m_services.ask("Error :\r\n" + errorText, 48, "Failed to connect to Vell OXMO");
        return;
    }
    // Collector 0: every facility, with its additional-info columns.
    VariableGatherer gatherer(m_services, m_services.config());
    if (!gatherer.ReadZuriVARU(0, root)) {
        message(m_services, "Failed to read Vell OXMO list of available additional info fields.", 48);
        return;
    }
    // The root connection is closed before the dialog opens; the dialog only uses what the
    // gatherer has already read.
    root.Close();
    AdditionalInfoDialog dialog(m_services, this);
    // The dialog gets a pointer to the local gatherer, and the pointer is cleared after exec
    // because the gatherer ends with this method.
    dialog.varGatherer = &gatherer;
    dialog.loadControls();
    dialog.exec();
    dialog.varGatherer = nullptr;
}

} // namespace limsbridge
