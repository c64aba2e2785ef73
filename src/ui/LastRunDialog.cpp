/*
 * Shows one editable grid row per facility of the configured interface and writes edited last-run
 * dates back. Loading and saving each configure a connection manager from the settings, open a
 * root connection and work through the last-run record m_lastRuns. The facility of each row is
 * stored in the file-name cell's user data at load time, and saving reads it from there. Errors
 * while loading empty the grid and show a message; errors while saving only make the result false.
 */
#include "ui/LastRunDialog.h"

#include "core/ConfigStore.h"
#include "core/DateText.h"
#include "core/HelpTopic.h"
#include "core/PlantConnectionOpen.h"
#include "core/Services.h"
#include "core/ValueConversions.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/RunDates.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "platform/RaisedError.h"
#include "ui/HelpButton.h"
#include "ui/ToolBarButton.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace limsbridge {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void message(const Services& services, const QString& prompt, int buttons) {
    services.ask(prompt, buttons);
}

// Shows the wait cursor for its lifetime, so every return and exception path of loading restores
// the cursor.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// A missing item reads as empty, the same as a blank cell, and surrounding spaces are trimmed.
QString cellText(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item = grid.item(row, column);
    return item ? item->text().trimmed() : QString();
}

// Only the last-run date is the user's to change; the other cells say which
// facility a row is and who ran it, and a stray keystroke there must not
// store a date for another facility or one that does not exist.
QTableWidgetItem* makeCell(int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    if (column != LastRunDialog::LastRun)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Opens a root connection with the configured settings, without a window.
std::unique_ptr<DbConnection> openRoot(ConnectionManager& manager) {
    auto connection = std::make_unique<DbConnection>();
    manager.ConfigCnn4QORROOT(*connection);
    connection->Open();
    return connection;
}

} // namespace

LastRunDialog::LastRunDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonLastRunViewer");
    setWindowTitle("Last Run Dates");
    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("myToolBar");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QAction* save = AddToolBarButton(toolBar, "save", "Save");
    save->setObjectName("save");
    save->setToolTip("Saves the last run dates to Vell OXMO");
    QAction* help = AddToolBarButton(toolBar, "help", "Help");
    help->setObjectName("help");
    QAction* close = AddToolBarButton(toolBar, "close", "Close");
    close->setObjectName("close");
    layout->addWidget(toolBar);

    // Rows are added at load time; the Column enum fixes both the header order and the cell
    // positions.
    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName("fpSpread");
    m_grid->setHorizontalHeaderLabels({"Facility", "File Name", "Last Run", "Audit User", "Workstation",
                                       "Network User", "IP", "Local Path"});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid);

    connect(save, &QAction::triggered, this, [this] {
        if (SaveLastRuns())
            message(m_services, "Saved successfully", 64);
        else
            message(m_services, "Unable to save last run dates", 48);
    });
    connect(help, &QAction::triggered, this, [this] { ShowHelpOrSay(m_services, "12213"); });
    connect(close, &QAction::triggered, this, &QDialog::reject);
    resize(820, 360);
}

void LastRunDialog::loadControls() {
    LoadLastRuns();
}

void LastRunDialog::LoadLastRuns() {
    BusyCursor busy;
    // The grid is emptied first, so a failed configuration or variable read leaves it empty rather
    // than showing old rows.
    m_grid->setRowCount(0);
    try {
        ConnectionManager manager(m_services.logger());
        if (!ConfigureConnectionManager(manager, m_services.config()))
            return;
        std::unique_ptr<DbConnection> root = openRoot(manager);
        // The interface ID is set on the record before any facility is read, and the gatherer
        // reads the variables of that same ID.
        m_lastRuns.setInterfaceID(
            ValueConversions::toLong(m_services.config().item("ZURIVARU\\G2_SERVER_INTERFACE_ID")));
        VariableGatherer gatherer(m_services, m_services.config());
        if (!gatherer.ReadZuriVARU(m_lastRuns.InterfaceID(), *root))
            return;
        // Rows are sized up front to the facility count, and row advances together with the
        // gatherer's cursor.
        m_grid->setRowCount(gatherer.TotalFacility());
        int row = 0;
        for (gatherer.MoveFirst(); !gatherer.EOF_Facility(); gatherer.MoveNext_Facility(), ++row) {
            const QString facility = gatherer.Current_Facility();
            // set writes into an existing item, so the loop below must create every cell of the
            // row before any set call.
            auto set = [this, row](int column, const QString& text) {
                m_grid->item(row, column)->setText(text);
            };
            for (int column = 0; column < ColumnCount; ++column)
                m_grid->setItem(row, column, makeCell(column, QString()));
            set(FacilityName, gatherer.FacilID2FacilNameHash->Item(facility));
            set(FileName, facility);
            // The facility a saved date belongs to, whatever the cells show.
            m_grid->item(row, FileName)->setData(Qt::UserRole, facility);
            QDateTime lastRun;
            // A facility with no stored run keeps empty cells, which saving skips.
            if (m_lastRuns.ReadLastRunInfo(facility, *root, lastRun)) {
                set(LastRun, m_lastRuns.LastRun());
                set(AuditUser, m_lastRuns.AuditUser());
                set(WorkStation, m_lastRuns.WorkStation());
                set(NetUser, m_lastRuns.NetUser());
                set(IP, m_lastRuns.IP());
                set(LocalPath, m_lastRuns.LocalPath());
            }
        }
        if (m_grid->rowCount() > 0)
            m_grid->setCurrentCell(0, LastRun);
        m_grid->resizeColumnsToContents();
    } catch (const RaisedError& error) {
        // Rows filled before the error are dropped, so the grid never shows a partial load. The
        // error's number and text follow the heading on a new line.
        m_grid->setRowCount(0);
        message(m_services,
                "Unable to read last run dates from Vell OXMO" + kCrLf + QString::number(error.number()) +
                    " - " + error.description(),
                48);
    } catch (const std::exception& error) {
        // Other exceptions show number 0 with their message.
        m_grid->setRowCount(0);
        message(m_services,
                "Unable to read last run dates from Vell OXMO" + kCrLf + "0 - " +
                    QString::fromUtf8(error.what()),
                48);
    }
}

bool LastRunDialog::SaveLastRuns() {
    // An empty grid, which is also the state after a failed load, saves nothing and reports
    // failure.
    if (m_grid->rowCount() == 0)
        return false;
    try {
        ConnectionManager manager(m_services.logger());
        if (!ConfigureConnectionManager(manager, m_services.config()))
            return false;
        std::unique_ptr<DbConnection> root = openRoot(manager);
        bool saved = true;
        for (int row = 0; row < m_grid->rowCount(); ++row) {
            const QString text = cellText(*m_grid, row, LastRun);
            if (text.isEmpty())
                continue;
            // Text that does not parse as a date counts as a failure, but the other rows are still
            // saved.
            const QDateTime date = DateText::Read(text);
            if (!date.isValid()) {
                saved = false;
                continue;
            }
            const QString facility = m_grid->item(row, FileName)->data(Qt::UserRole).toString();
            // The call comes before &&, so a row is still written after an earlier row has failed.
            // With row A failing and row B succeeding, B is stored and the result stays false.
            saved = m_lastRuns.SetLastRunDate(facility, date, *root) && saved;
        }
        return saved;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace limsbridge
