/*
 * Builds the connection settings form, fills it from the configuration keys, and tests or applies
 * what the user typed. A test reads the two time-outs as whole numbers, sets up a connection
 * manager from the fields, and opens and closes a connection. Apply first runs that test,
 * including its success message, and writes the six keys only after every value has been
 * converted. The time-outs are read one way for testing and another way for storing.
 */
#include "ui/PlantConnectionDialog.h"

#include "core/ConfigStore.h"
#include "core/PlantConnectionOpen.h"
#include "core/Services.h"
#include "core/TextConversions.h"
#include "plantdb/ConnectionManager.h"
#include "platform/DbConnection.h"
#include "ui/ConfigDialogToolBar.h"
#include "ui/ToolBarButton.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <vector>

namespace limsbridge {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Oracle is index 0 in the type box and SQL Server is index 1. The stored type is 1 for Oracle and
// 2 for SQL Server.
constexpr int kOracle = 0;

void message(const Services& services, const QString& prompt, int buttons, const QString& title = QString()) {
    services.ask(prompt, buttons, title);
}

// A time-out as the connection test reads it: a whole number, or nothing.
std::optional<qint32> wholeNumber(const QString& text) {
    // Any number in the 32-bit range is accepted and rounded to the nearest whole number, so
    // "14.6" becomes 15. Text that is not a number, or that lies beyond ±2147483647, gives
    // nothing.
    const auto number = TextConversions::ToDouble(text);
    if (!number || std::abs(*number) > 2147483647.0)
        return std::nullopt;
    return qint32(std::nearbyint(*number));
}

// A time-out as it is stored: a 16-bit whole number clamped to 1 .. 99.
std::optional<QString> storedTimeout(const QString& text) {
    // Unlike the test value, the stored value is clamped: "0" is stored as 1 and "120" as 99. So a
    // test that ran with 120 seconds writes 99.
    const auto number = TextConversions::CInt(text);
    if (!number)
        return std::nullopt;
    return QString::number(qBound(qint16(1), *number, qint16(99)));
}

// A stored value that is not a number shows the fallback instead: 15 for the connection time-out
// and 30 for the command time-out.
QString loadedTimeout(const QString& stored, const char* fallback) {
    const auto number = TextConversions::ToDouble(stored);
    return number ? QString::number(*number) : QString(fallback);
}

} // namespace

PlantConnectionDialog::PlantConnectionDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonConfigZuriVARU");
    setWindowTitle("Connection To Vell OXMO");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeConfigDialogToolBar(
        m_services, this, [this] { return ApplySettings(); }, "12037"));

    auto field = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        return edit;
    };
    m_dbType = new QComboBox(this);
    m_dbType->setObjectName("dbType");
    m_dbType->addItems({"Oracle", "Microsoft SQL Server"});
    m_provider = field("provider");
    m_dataSource = field("datasource");
    m_customization = field("customization");
    m_connectionTimeout = field("connection_timeout");
    m_commandTimeout = field("command_timeout");

    auto* main = new QGroupBox("Vell OXMO Connection Configuration", this);
    auto* mainForm = new QFormLayout(main);
    mainForm->addRow("Database Type", m_dbType);
    mainForm->addRow("OLE DB Provider", m_provider);
    mainForm->addRow("Data Source", m_dataSource);
    layout->addWidget(main);
    auto* advanced = new QGroupBox("Advanced Configuration", this);
    auto* advancedForm = new QFormLayout(advanced);
    advancedForm->addRow("Customizations", m_customization);
    advancedForm->addRow("Connection Timeout in Seconds", m_connectionTimeout);
    advancedForm->addRow("Command Timeout in Seconds", m_commandTimeout);
    layout->addWidget(advanced);

    auto* connectBar = new QToolBar(this);
    connectBar->setObjectName("Toolbar1");
    connectBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* connectAction = AddToolBarButton(connectBar, "connect", "Test Connection");
    connectAction->setObjectName("connect");
    connect(connectAction, &QAction::triggered, this, [this] { TestConnectionWithMessage(); });
    layout->addWidget(connectBar);

    // activated fires only when the user picks an entry, not on setCurrentIndex. So loading keeps
    // the stored provider, while a new choice by the user puts in that type's default provider.
    connect(m_dbType, &QComboBox::activated, this,
            [this](int index) { m_provider->setText(index == kOracle ? "OraOLEDB.Oracle" : "SQLNCLI"); });
    resize(460, 360);
}

void PlantConnectionDialog::loadControls() {
    try {
        LoadSettings();
    } catch (const std::exception&) {
        // A load that throws shows this message and leaves the controls filled only as far as
        // loading got.
        message(m_services, "Failed to refresh UI from CONFIG", 0);
    }
}

void PlantConnectionDialog::LoadSettings() {
    const auto type =
        TextConversions::ToDouble(m_services.config().item("ZURIVARU\\ZURIVARU_CONNECTION_DBTYPE"));
    // Only a stored 1 selects Oracle; any other value, or no value, selects SQL Server.
    m_dbType->setCurrentIndex(type && *type == 1 ? kOracle : 1);
    m_provider->setText(m_services.config().item("ZURIVARU\\ZURIVARU_CONNECTION_PROVIDER"));
    m_dataSource->setText(m_services.config().item("ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE"));
    m_customization->setText(m_services.config().item("ZURIVARU\\ZURIVARU_CONNECTION_CUSTOMIZATIONS"));
    m_connectionTimeout->setText(
        loadedTimeout(m_services.config().item("ZURIVARU\\ZURIVARU_CONNECTION_TIMEOUT"), "15"));
    m_commandTimeout->setText(
        loadedTimeout(m_services.config().item("ZURIVARU\\ZURIVARU_CONNECTION_COMMAND_TIMEOUT"), "30"));
}

bool PlantConnectionDialog::TestConnection() {
    const auto connectionTimeout = wholeNumber(m_connectionTimeout->text());
    const auto commandTimeout = wholeNumber(m_commandTimeout->text());
    if (!connectionTimeout || !commandTimeout)
        return false;
    ConnectionManager manager(m_services.logger());
    // The box index maps back to the stored type: index 0 gives 1 and index 1 gives 2.
    const qint16 type = m_dbType->currentIndex() == kOracle ? 1 : 2;
    // Init gets the raw field texts; only apply trims them before storing.
    if (!manager.Init(type, m_provider->text(), m_dataSource->text(), m_customization->text(), false,
                      *connectionTimeout, *commandTimeout)) {
        message(m_services, "Connection Init Failed", 48, "Connection test failed");
        return false;
    }
    DbConnection connection;
    manager.ConfigCnn4QORROOT(connection);
    QString errorText;
    if (!OpenTargetConnection(m_services, connection, errorText, true, this)) {
        // The error text returned by the open is shown on a new line under the heading.
        message(m_services, "Connection Error :" + kCrLf + errorText, 48, "Connection test failed");
        return false;
    }
    connection.Close();
    return true;
}

bool PlantConnectionDialog::TestConnectionWithMessage() {
    if (!TestConnection())
        return false;
    message(m_services, "Connection to Vell OXMO was successful.", 64, "Connection successful");
    return true;
}

bool PlantConnectionDialog::ApplySettings() {
    // A failed test has already shown its reason, or nothing for a bad time-out, so apply just
    // returns false. A passed test shows the success message before anything is written.
    if (!TestConnectionWithMessage())
        return false;
    // Every value is worked out before the first key is written, so that an
    // apply that fails leaves the configuration as it was.
    const auto connectionTimeout = storedTimeout(m_connectionTimeout->text());
    const auto commandTimeout = storedTimeout(m_commandTimeout->text());
    // A time-out that CInt cannot convert stops the apply here: the test has passed, but no key
    // has been written yet.
    if (!connectionTimeout || !commandTimeout)
        return false;
    const std::array<std::pair<const char*, QString>, 6> values = {{
        {"ZURIVARU\\ZURIVARU_CONNECTION_DBTYPE", m_dbType->currentIndex() == kOracle ? "1" : "2"},
        {"ZURIVARU\\ZURIVARU_CONNECTION_PROVIDER", m_provider->text().trimmed()},
        {"ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE", m_dataSource->text().trimmed()},
        {"ZURIVARU\\ZURIVARU_CONNECTION_CUSTOMIZATIONS", m_customization->text().trimmed()},
        {"ZURIVARU\\ZURIVARU_CONNECTION_TIMEOUT", *connectionTimeout},
        {"ZURIVARU\\ZURIVARU_CONNECTION_COMMAND_TIMEOUT", *commandTimeout},
    }};
    // The keys are written only once all six values exist. The provider, data source and
    // customizations are stored trimmed.
    for (const auto& [key, value] : values)
        m_services.config().setItem(key, value);
    return true;
}

} // namespace limsbridge
