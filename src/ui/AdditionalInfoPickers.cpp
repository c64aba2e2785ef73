/*
 * Two picker dialogs that open from the additional-info grid. SourceFieldPicker lists the source
 * field catalogue. Selecting a row copies its identifier, upper-cased, into an editable box, and
 * OK returns the trimmed box text. PlantColumnPicker lists FACILITY.COLUMN entries from the
 * gatherer's tables. The caller must set varGatherer and call FillTargetList() before exec(), and
 * the selected identifier becomes ReturnValue. In both dialogs boolCancel is true for any close
 * other than accept.
 */
#include "ui/AdditionalInfoPickers.h"

#include "core/HashTable.h"
#include "plantdb/VariableGatherer.h"
#include "source/SourceSettings.h"
#include "ui/HelpButton.h"
#include "ui/KeyToolBar.h"
#include "ui/TextRowsModel.h"

#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

namespace limsbridge {

namespace {

// The first column of the selected row, when a row is selected. A row
// counts as chosen when selected: the focus alone makes a row current
// without the user choosing it.
bool chosenIdentifier(const QTreeView* list, QString& identifier) {
    // selectedRows(0) gives one first-column index per fully selected row; only the first is used.
    const QModelIndexList rows = list->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return false;
    identifier = rows.first().data().toString();
    return true;
}

} // namespace

SourceFieldPicker::SourceFieldPicker(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonConfigAInfoSRC");
    setWindowTitle("Advanced Configuration : Additional Info : Pick Source Field");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeKeyToolBar(this, {{"ok", "OK"}, {"help", "Help"}, {"cancel", "Cancel"}},
                                     [this](const QString& key) {
                                         if (key == "ok") {
                                             // The box may have been typed into or left empty, so
                                             // the result need not come from the list.
                                             ReturnValue = m_fieldId->text().trimmed();
                                             accept();
                                         } else if (key == "cancel") {
                                             reject();
                                         } else if (key == "help") {
                                             ShowHelpOrSay(m_services, "13680");
                                         }
                                     }));
    m_rows = new TextRowsModel({"Field Identifier", "Description"}, this);
    m_list = MakeTextRowsView(this, m_rows);
    layout->addWidget(m_list);
    auto* frame = new QGroupBox("Source Field Identifier [Editable] ", this);
    m_fieldId = new QLineEdit(frame);
    m_fieldId->setObjectName("txtfieldID");
    (new QVBoxLayout(frame))->addWidget(m_fieldId);
    layout->addWidget(frame);
    // A new selection overwrites anything typed in the box; clearing the selection leaves the box
    // as it is.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        QString chosen;
        if (chosenIdentifier(m_list, chosen))
            m_fieldId->setText(chosen.toUpper());
    });
    FillSourceList();
    resize(480, 420);
}

void SourceFieldPicker::FillSourceList() {
    std::vector<QStringList> rows;
    try {
        // Entries are separated by NUL characters, and each entry's columns by TABs: "A\tx" NUL
        // "B\ty" gives two rows. An empty catalogue is skipped because splitting it would give one
        // blank row.
        const QString catalogue = SourceFieldCatalogue();
        if (!catalogue.isEmpty())
            for (const QString& entry : catalogue.split(QChar(0)))
                rows.push_back(entry.split('\t'));
    } catch (const std::exception&) {
        // The rows added so far stay.
    }
    m_rows->setRows(std::move(rows));
    FitTextRowsColumns(m_list);
}

// Every way of closing goes through done(), so boolCancel is true for Cancel, Escape or closing
// the window alike.
void SourceFieldPicker::done(int result) {
    boolCancel = result != QDialog::Accepted;
    QDialog::done(result);
}

PlantColumnPicker::PlantColumnPicker(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonConfigAInfoOXMO");
    setWindowTitle("Advanced Configuration : Additional Info : Pick OXMO Facility Additional Info Field");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeKeyToolBar(this, {{"ok", "OK"}, {"help", "Help"}, {"cancel", "Cancel"}},
                                     [this](const QString& key) {
                                         // OK sets nothing here; ReturnValue is set as the
                                         // selection changes.
                                         if (key == "ok")
                                             accept();
                                         else if (key == "cancel")
                                             reject();
                                         else if (key == "help")
                                             ShowHelpOrSay(m_services, "12599");
                                     }));
    m_rows = new TextRowsModel({"Field Identifier", "Field Name", "Field Type", "OXMO Facility"}, this);
    m_list = MakeTextRowsView(this, m_rows);
    layout->addWidget(m_list);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { chosenIdentifier(m_list, ReturnValue); });
    resize(600, 420);
}

void PlantColumnPicker::FillTargetList() {
    std::vector<QStringList> rows;
    try {
        // With no gatherer or no table, no facility is listed.
        const FacilityAinfoTable* facilities =
            varGatherer && varGatherer->FacilID2ainfoHash ? varGatherer->FacilID2ainfoHash.get() : nullptr;
        for (const QString& facility : facilities ? facilities->Keys() : QStringList()) {
            const std::shared_ptr<AinfoColumnTable> columns = facilities->Item(facility);
            // Facilities without columns are skipped, so every row is a real column.
            if (!columns || columns->Count() == 0)
                continue;
            // The facility name stays empty when the name table is missing or lacks the facility.
            const QString name =
                varGatherer->FacilID2FacilNameHash && varGatherer->FacilID2FacilNameHash->Exists(facility)
                    ? varGatherer->FacilID2FacilNameHash->Item(facility)
                    : QString();
            for (const QString& column : columns->Keys()) {
                const QString type = columns->Item(column);
                // The type text is "TYPE\tLENGTH": "VARCHAR\t40" shows as "VARCHAR (40)", and a
                // plain "DATE" shows as "DATE".
                const QString dataType = type.section('\t', 0, 0);
                const QString length = type.section('\t', 1);
                rows.push_back({facility + "." + column, column,
                                length.isEmpty() ? dataType : dataType + " (" + length + ")", name});
            }
        }
    } catch (const std::exception&) {
        // The rows added so far stay.
    }
    // Filling the list selects nothing, so the choice starts empty.
    m_rows->setRows(std::move(rows));
    ReturnValue.clear();
    FitTextRowsColumns(m_list);
}

// Only Accepted clears boolCancel, so the grid ignores ReturnValue after any other close.
void PlantColumnPicker::done(int result) {
    boolCancel = result != QDialog::Accepted;
    QDialog::done(result);
}

} // namespace limsbridge
