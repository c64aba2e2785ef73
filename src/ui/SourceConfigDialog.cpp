/*
 * Builds the source configuration dialog with three tabs: connection fields, the source query with
 * a test grid, and matching and approval options. loadControls fills the controls from the
 * configuration store, and choosing a template in the combo reloads the connection fields from
 * that template's keys. The toolbar's apply calls ApplySettings, which gathers every value and
 * writes them in one StoreSettings call. The test buttons open a DbConnection from the unsaved
 * fields, and the query test runs the edited query with dates picked in a DateRangeDialog.
 */
#include "ui/SourceConfigDialog.h"

#include "core/ConfigStore.h"
#include "core/Services.h"
#include "platform/DbConnection.h"
#include "platform/DbError.h"
#include "platform/RaisedError.h"
#include "source/LabSourceReader.h"
#include "source/SourceQueryText.h"
#include "source/SourceSettings.h"
#include "ui/ConfigDialogToolBar.h"
#include "ui/DateRangeDialog.h"
#include "ui/DialogButtonRow.h"
#include "ui/SettingBindings.h"
#include "ui/SourceQueryTest.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>
#include <exception>

namespace limsbridge {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kAttempting = QStringLiteral("Attempting to connect to LIMS source...");

// The connection fields, each stored under "K52907\" (+ a template's prefix) + its name.
struct ConnectionField {
    const char* name;
    const char* control;
};
// Loading reads "K52907\" + prefix + name, e.g. "K52907\TEMPLATE2\DB_CONN_SOURCE" for the second
// template, while ApplySettings always writes the unprefixed keys. Each control name must match an
// edit made by framedEdit.
constexpr std::array<ConnectionField, 8> kConnectionFields = {{
    {"DB_CONN_SOURCE", "datasource"},
    {"DB_CONN_OLE_DB_PROVIDER", "provider"},
    {"DB_CONN_TIMEOUT", "connection_timeout"},
    {"DB_CONN_COMMAND_TIMEOUT", "command_timeout"},
    {"DB_CONN_NAME", "txtDatabase"},
    {"DB_CONN_USERNAME", "txtUsername"},
    {"DB_CONN_PASSWORD", "txtPassword"},
    {"DB_CONN_CUSTOMIZATION", "customization"},
}};

// The Switch rows compare exactly, so a stored "true" loads as off. tableOwner is loaded trimmed
// and, by the default trimOnApply, stored trimmed.
constexpr std::array<SettingBinding, 4> kSwitches = {{
    {"TARGET\\IGNORECASEDURINGMATCH\\ENABLED", "IgnoreCaseEnabled", BindingKind::Switch, "TRUE", "FALSE",
     "IgnoreCaseDisabled"},
    {"TARGET\\COMMENTWRITER\\ENABLED", "CommentsEnabled", BindingKind::Switch, "TRUE", "FALSE",
     "CommentsDisabled"},
    {"K52907\\IMPORTDATAAPP", "optDataApp_Source", BindingKind::Switch, "RESULTSTATUS", "VAR",
     "optDataApp_Var"},
    {"K52907\\TABLEOWNER", "tableOwner", BindingKind::TrimmedText},
}};

// The answer of ask is dropped; only the box is shown.
void message(const Services& services, const QString& prompt, int buttons, const QString& title = QString()) {
    services.ask(prompt, buttons, title);
}

SqlDialect dialectOfIndex(int index) {
    // Combo index 0 is Oracle and 2 is Access; any other index, including -1 for no choice, is SQL
    // Server.
    return index == 0 ? SqlDialect::Oracle : index == 2 ? SqlDialect::Access : SqlDialect::SqlServer;
}

// The object name is what findChild and the binding tables later look the edit up by.
QLineEdit* framedEdit(QWidget* owner, QFormLayout* form, const char* name, const QString& caption) {
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(name);
    form->addRow(caption, edit);
    return edit;
}

} // namespace

SourceConfigDialog::SourceConfigDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CustomConfig");
    setWindowTitle("Source Configuration");
    auto* layout = new QVBoxLayout(this);
    // ApplySettings is the toolbar's apply action.
    layout->addWidget(MakeConfigDialogToolBar(
        m_services, this, [this] { return ApplySettings(); }, "12327"));
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("tabs");
    tabs->addTab(buildConnectionPage(), "Connection");
    tabs->addTab(buildQueryPage(), "Source Query");
    tabs->addTab(buildMatchingPage(), "Matching and Approval");
    layout->addWidget(tabs);
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName("StatusBar1");
    m_statusBar->setSizeGripEnabled(false);
    layout->addWidget(m_statusBar);
    resize(720, 560);
}

SourceConfigDialog::~SourceConfigDialog() = default;

QWidget* SourceConfigDialog::buildConnectionPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    m_templates = new QComboBox(page);
    m_templates->setObjectName("cboTemplates");
    form->addRow("Configuration Template", m_templates);
    m_dbType = new QComboBox(page);
    m_dbType->setObjectName("dbType");
    m_dbType->addItems({"Oracle", "Microsoft SQL Server", "MS Access"});
    form->addRow("DBMS Type", m_dbType);
    framedEdit(page, form, "provider", "OLE DB Provider");
    framedEdit(page, form, "datasource", "Data Source");
    framedEdit(page, form, "txtDatabase", "Database Name");
    framedEdit(page, form, "txtUsername", "Database Login  Username:");
    framedEdit(page, form, "txtPassword", "Password:")->setEchoMode(QLineEdit::Password);
    layout->addLayout(form);
    auto* advanced = new QGroupBox("Advanced Configuration", page);
    auto* advancedForm = new QFormLayout(advanced);
    // These defaults show only until LoadConnectionFields runs, which sets every connection edit
    // to its stored text.
    framedEdit(advanced, advancedForm, "connection_timeout", "Connection Timeout in Seconds")->setText("15");
    framedEdit(advanced, advancedForm, "command_timeout", "Command Timeout in Seconds")->setText("30");
    framedEdit(advanced, advancedForm, "customization", "Customizations");
    layout->addWidget(advanced);
    auto* buttons = new QHBoxLayout;
    auto* testConnection = new QPushButton("Test Connection", page);
    testConnection->setObjectName("btnTestConnection");
    auto* viewString = new QPushButton("View Connection String", page);
    viewString->setObjectName("btnViewConString");
    buttons->addWidget(testConnection);
    buttons->addWidget(viewString);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    // activated fires only on a user's choice, so setCurrentIndex calls in the loaders do not
    // re-enter these handlers.
    connect(m_dbType, &QComboBox::activated, this, &SourceConfigDialog::dbTypeChosen);
    connect(m_templates, &QComboBox::activated, this, [this](int index) {
        // Index 0, "User Defined", loads the unprefixed keys; index 2 loads
        // "K52907\TEMPLATE2\...".
        LoadConnectionFields(index > 0 ? "TEMPLATE" + QString::number(index) + "\\" : QString());
    });
    connect(testConnection, &QPushButton::clicked, this, [this] {
        if (!TestSourceConnection())
            m_services.log("Unable to connect to LIMS source from Custom Configuration ", 0);
    });
    connect(viewString, &QPushButton::clicked, this, [this] { ShowConnectionString(m_services, this); });
    return page;
}

// The option names here are those kSwitches binds, with the on option first in each pair.
QWidget* SourceConfigDialog::buildMatchingPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* owner = new QFormLayout;
    framedEdit(page, owner, "tableOwner", "Source Tables Owner");
    layout->addLayout(owner);
    layout->addWidget(
        MakeOptionPair(page,
                       "Ignore Case when matching between Source Identifiers and OXMO Variable Cross "
                       "References",
                       "IgnoreCaseEnabled", "IgnoreCaseDisabled"));
    layout->addWidget(MakeOptionPair(page, "Import Invalid Results as Vell OXMO Comments", "CommentsEnabled",
                                     "CommentsDisabled"));
    layout->addWidget(
        MakeOptionPair(page, "Data Approval Settings", "optDataApp_Source", "optDataApp_Var",
                       "Import From Source Result/Sample Status (RESULTSTATUS Field)",
                       "Set to Variable's \"Data Approval Level to Write With\" Interface Setting"));
    layout->addStretch();
    return page;
}

QWidget* SourceConfigDialog::buildQueryPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    m_query = new QPlainTextEdit(page);
    m_query->setObjectName("txtSourceQuery");
    layout->addWidget(m_query, 1);
    auto* buttons = new QHBoxLayout;
    auto* test = new QPushButton("Test", page);
    test->setObjectName("btnTestQuery");
    m_hideResults = new QPushButton("Hide Test Results", page);
    m_hideResults->setObjectName("btnHideTestResults");
    buttons->addWidget(test);
    buttons->addWidget(m_hideResults);
    buttons->addStretch();
    layout->addLayout(buttons);
    m_verdict = new QLineEdit(page);
    m_verdict->setObjectName("txtTestResults");
    m_verdict->setReadOnly(true);
    layout->addWidget(m_verdict);
    m_results = new QTableWidget(page);
    m_results->setObjectName("grdTestResults");
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_results, 2);
    // Test results stay hidden until the first query test.
    HideTestResults();
    connect(test, &QPushButton::clicked, this, &SourceConfigDialog::TestQuery);
    connect(m_hideResults, &QPushButton::clicked, this, &SourceConfigDialog::HideTestResults);
    return page;
}

void SourceConfigDialog::loadControls() {
    // Call after construction; a failure in any load step shows one message.
    if (!LoadSettings())
        message(m_services, "Failed to refresh UI from CONFIG", 0);
}

bool SourceConfigDialog::LoadSettings() {
    try {
        LoadSettingBindings(m_services.config(), this, kSwitches);
        const QString query = m_services.config().item("K52907\\SOURCE_QUERY");
        m_query->setPlainText(query.isEmpty() ? DefaultSourceQuery() : query);
        m_templates->clear();
        m_templates->addItem("User Defined");
        // A missing or non-numeric count gives 0, leaving only "User Defined". Names are listed
        // from TEMPLATE1_NAME on, so combo index n is template n.
        const int count = m_services.config().item("K52907\\TEMPLATE_COUNT").toInt();
        for (int n = 1; n <= count; ++n)
            m_templates->addItem(m_services.config().item("K52907\\TEMPLATE" + QString::number(n) + "_NAME"));
        bool numeric = false;
        const int chosen = m_services.config().item("K52907\\TEMPLATE").toInt(&numeric);
        // A stored index outside the list, or no number, leaves "User Defined" selected after the
        // clear above.
        if (numeric && chosen >= 0 && chosen < m_templates->count())
            m_templates->setCurrentIndex(chosen);
        // The chosen template is only shown: the fields always load from the unprefixed keys,
        // since setCurrentIndex does not emit activated.
        return LoadConnectionFields(QString());
    } catch (const std::exception&) {
        return false;
    }
}

bool SourceConfigDialog::LoadConnectionFields(const QString& prefix) {
    try {
        const QString base = "K52907\\" + prefix;
        bool numeric = false;
        const int type = m_services.config().item(base + "DB_CONN_DBMS_TYPE").toInt(&numeric);
        // DBMS types are stored from 1, so 1 selects Oracle at index 0. A type out of range, or no
        // number, leaves the combo as it is.
        if (numeric && type >= 1 && type <= m_dbType->count()) {
            m_dbType->setCurrentIndex(type - 1);
            // The provider default is set here, before the loop, so a stored provider still
            // overwrites it.
            dbTypeChosen(type - 1);
        }
        for (const ConnectionField& field : kConnectionFields)
            findChild<QLineEdit*>(field.control)->setText(m_services.config().item(base + field.name));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void SourceConfigDialog::dbTypeChosen(int index) {
    const QString text = m_dbType->itemText(index);
    // Any text other than the first two, i.e. "MS Access", gets the third provider.
    const char* provider = text == "Oracle"                 ? "OraOLEDB.Oracle"
                           : text == "Microsoft SQL Server" ? "SQLNCLI"
                                                            : "Microsoft.Jet.OLEDB.4.0";
    findChild<QLineEdit*>("provider")->setText(provider);
}

QString SourceConfigDialog::QueryAsSaved(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // Each CRLF, LF or CR becomes one space, with CRLF matched first so it is not split in two,
    // and the ends are trimmed: "SELECT a\r\nFROM t\n" becomes "SELECT a FROM t".
    return QString(text).replace(lineBreak, QStringLiteral(" ")).trimmed();
}

bool SourceConfigDialog::ApplySettings() {
    // Every value is worked out before the first key is written.
    SettingValuesToStore values;
    // The template index is stored as shown, 0 for "User Defined", while the connection fields go
    // to the unprefixed keys.
    values.emplace_back("K52907\\TEMPLATE", QString::number(m_templates->currentIndex()));
    for (const ConnectionField& field : kConnectionFields)
        values.emplace_back("K52907\\" + QLatin1String(field.name),
                            findChild<QLineEdit*>(field.control)->text().trimmed());
    // Stored from 1, the reverse of LoadConnectionFields: Oracle at index 0 is written as 1.
    values.emplace_back("K52907\\DB_CONN_DBMS_TYPE", QString::number(m_dbType->currentIndex() + 1));
    CollectSettingBindings(this, kSwitches, values);
    // The query is stored on one line, as QueryAsSaved gives it.
    values.emplace_back("K52907\\SOURCE_QUERY", QueryAsSaved(m_query->toPlainText()));
    return StoreSettings(m_services.config(), values);
}

QString SourceConfigDialog::BuildTestConnectionString() const {
    // Texts are taken as typed, untrimmed and unsaved, unlike ApplySettings, which trims them.
    auto text = [this](const char* name) { return findChild<QLineEdit*>(name)->text(); };
    return limsbridge::BuildTestConnectionString(m_dbType->currentText(), text("provider"),
                                                 text("datasource"), text("txtDatabase"), text("txtUsername"),
                                                 text("txtPassword"), text("customization"));
}

void SourceConfigDialog::openTestConnection() {
    // Each test replaces the previous connection object, destroying it; the dialect follows the
    // combo's index.
    m_testConnection = std::make_unique<DbConnection>(dialectOfIndex(m_dbType->currentIndex()));
    m_testConnection->setCursorLocation(DbConnection::CursorLocation::Client);
    m_testConnection->setConnectionString(BuildTestConnectionString());
    m_testConnection->Open();
}

bool SourceConfigDialog::TestSourceConnection() {
    m_statusBar->showMessage(kAttempting);
    // Lets the status bar paint the message before Open blocks.
    QApplication::processEvents();
    try {
        openTestConnection();
    } catch (const RaisedError& error) {
        const QString description = m_testConnection->firstErrorOr(error).Description;
        m_services.log("Connection failed with error : " + description, 9);
        // The panel says how the attempt ended rather than that it is still going on.
        m_statusBar->showMessage("Connection failed with error : " + description);
        return false;
    }
    // Success and failure are reported only on the status bar; the button's handler logs a
    // failure.
    m_statusBar->showMessage("Connected!");
    QApplication::processEvents();
    return true;
}

void SourceConfigDialog::TestQuery() {
    try {
        // The connection is opened first, so a failure ends the test before the grid is shown or
        // the dates are asked for.
        openTestConnection();
        // The grid is emptied to no rows and no columns, so an earlier result does not stay in
        // view.
        m_results->clear();
        m_results->setRowCount(0);
        m_results->setColumnCount(0);
        m_results->show();
        m_hideResults->show();
        m_verdict->show();
        DateRangeDialog picker(m_services, this);
        picker.loadControls();
        // The query runs with the picker's start and end values however the picker is closed.
        picker.exec();
        const int index = m_dbType->currentIndex();
        // The date literal kind follows the stored DBMS type numbering, the combo index plus 1,
        // with 0 when nothing is chosen.
        const qint16 kind = index < 0 ? 0 : qint16(index + 1);
        // Date placeholders are replaced in the one-line form the query is saved in.
        const QString query = SourceQueryText::ReplaceDatePlaceholders(
            QueryAsSaved(m_query->toPlainText()), SourceQueryText::DateLiteral(kind, picker.startValue()),
            SourceQueryText::DateLiteral(kind, picker.endValue()));
        // The verdict text is passed in and out of RunQueryIntoGrid, which may rewrite it.
        QString verdict = m_verdict->text();
        RunQueryIntoGrid(m_services, *m_testConnection, query, m_results, verdict);
        m_verdict->setText(verdict);
        QApplication::processEvents();
    } catch (const RaisedError& error) {
        // Both the message box and the verdict line show the error number followed by its
        // description.
        const QString text = QString::number(error.number()) + " " + error.description();
        message(m_services, "Error: " + text, 0);
        m_verdict->setText("Error in query: " + text);
    }
}

// Hides the grid, the verdict and its own button; TestQuery shows all three again.
void SourceConfigDialog::HideTestResults() {
    m_results->hide();
    m_verdict->hide();
    m_hideResults->hide();
}

void ShowConnectionString(const Services& services, QWidget* owner) {
    try {
        const QString prompt =
            "By default, the connection string will be shown with a masked password." + kCrLf +
            "Would you like to EXPOSE the real connection password in this case ?" + kCrLf + kCrLf +
            "Choose YES if you would like to expose the real password, or" + kCrLf +
            "Choose NO if you would like to keep the password masked." + kCrLf;
        constexpr int kNo = 7;
        constexpr int kYes = 6;
        services.messages().setAnswer(kNo);
        const int answer = services.ask(prompt, 292, "Expose password in connection string?");
        LabSourceReader source(services, services.config());
        // The password is masked for every answer other than kYes. The string is generated from
        // the stored configuration, not from the dialog's unsaved fields.
        const QString text = source.GenerateSourceConnString(answer != kYes);
        QInputDialog box(owner);
        box.setObjectName("ConnectionStringBox");
        box.setWindowTitle("Connection String");
        box.setLabelText("Connection String : ");
        box.setTextValue(text);
        box.exec();
    } catch (const std::exception&) {
        // Nothing to tell: the box is only a view.
    }
}

} // namespace limsbridge
