#include "ui/AdditionalInfoPickers.h"

#include "core/HashTable.h"
#include "plantdb/VariableGatherer.h"
#include "source/SourceSettings.h"
#include "ui/HelpButton.h"
#include "ui/KeyToolBar.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace limsbridge {

namespace {

QTreeWidget* makeList(QWidget* owner, const QStringList& headings) {
    auto* list = new QTreeWidget(owner);
    list->setObjectName("lpVars");
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headings);
    SortByHeadingClicks(list);
    return list;
}

// Every column but the last as wide as its widest entry, so that no
// identifier is cut; the user may still narrow them.
void fitColumns(QTreeWidget* list) {
    for (int column = 0; column + 1 < list->columnCount(); ++column)
        list->resizeColumnToContents(column);
}

} // namespace

void SortByHeadingClicks(QTreeWidget* list) {
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list](int column) {
        const bool ascending = list->property("sortColumn").toInt() != column + 1 ||
                               list->property("sortOrder").toInt() != int(Qt::AscendingOrder);
        const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
        // Qt sorts a list stably: the identifier first, then the chosen column,
        // leaves equal entries in identifier order.
        if (column != 0)
            list->sortItems(0, Qt::AscendingOrder);
        list->sortItems(column, order);
        list->header()->setSortIndicator(column, order);
        list->setProperty("sortColumn", column + 1);
        list->setProperty("sortOrder", int(order));
    });
}

SourceFieldPicker::SourceFieldPicker(QWidget* parent) : QDialog(parent) {
    setObjectName("CommonConfigAInfoSRC");
    setWindowTitle("Advanced Configuration : Additional Info : Pick Source Field");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeKeyToolBar(this, {{"ok", "OK"}, {"help", "Help"}, {"cancel", "Cancel"}},
                                     [this](const QString& key) {
                                         if (key == "ok") {
                                             ReturnValue = m_fieldId->text().trimmed();
                                             accept();
                                         } else if (key == "cancel") {
                                             reject();
                                         } else if (key == "help") {
                                             ShowHelpOrSay("13680");
                                         }
                                     }));
    m_list = makeList(this, {"Field Identifier", "Description"});
    layout->addWidget(m_list);
    auto* frame = new QGroupBox("Source Field Identifier [Editable] ", this);
    m_fieldId = new QLineEdit(frame);
    m_fieldId->setObjectName("txtfieldID");
    (new QVBoxLayout(frame))->addWidget(m_fieldId);
    layout->addWidget(frame);
    // A row counts as chosen when selected: the focus alone makes a row
    // current without the user choosing it.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_list->selectedItems().isEmpty())
            m_fieldId->setText(m_list->selectedItems().first()->text(0).toUpper());
    });
    FillSourceList();
    resize(480, 420);
}

void SourceFieldPicker::FillSourceList() {
    m_list->clear();
    try {
        const QString catalogue = SourceFieldCatalogue();
        if (catalogue.isEmpty())
            return;
        for (const QString& entry : catalogue.split(QChar(0)))
            m_list->addTopLevelItem(new QTreeWidgetItem(entry.split('\t')));
    } catch (const std::exception&) {
        // The rows added so far stay.
    }
    fitColumns(m_list);
}

void SourceFieldPicker::done(int result) {
    boolCancel = result != QDialog::Accepted;
    QDialog::done(result);
}

PlantColumnPicker::PlantColumnPicker(QWidget* parent) : QDialog(parent) {
    setObjectName("CommonConfigAInfoOXMO");
    setWindowTitle("Advanced Configuration : Additional Info : Pick OXMO Facility Additional Info Field");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeKeyToolBar(this, {{"ok", "OK"}, {"help", "Help"}, {"cancel", "Cancel"}},
                                     [this](const QString& key) {
                                         if (key == "ok")
                                             accept();
                                         else if (key == "cancel")
                                             reject();
                                         else if (key == "help")
                                             ShowHelpOrSay("12599");
                                     }));
    m_list = makeList(this, {"Field Identifier", "Field Name", "Field Type", "OXMO Facility"});
    layout->addWidget(m_list);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_list->selectedItems().isEmpty())
            ReturnValue = m_list->selectedItems().first()->text(0);
    });
    resize(600, 420);
}

void PlantColumnPicker::FillTargetList() {
    m_list->clear();
    ReturnValue.clear();
    if (!varGatherer || !varGatherer->FacilID2ainfoHash)
        return;
    try {
        const FacilityAinfoTable& facilities = *varGatherer->FacilID2ainfoHash;
        if (facilities.Count() == 0)
            return;
        for (const QString& facility : facilities.Keys()) {
            const std::shared_ptr<AinfoColumnTable> columns = facilities.Item(facility);
            if (!columns || columns->Count() == 0)
                continue;
            const QString name =
                varGatherer->FacilID2FacilNameHash && varGatherer->FacilID2FacilNameHash->Exists(facility)
                    ? varGatherer->FacilID2FacilNameHash->Item(facility)
                    : QString();
            for (const QString& column : columns->Keys()) {
                const QString type = columns->Item(column);
                const QString dataType = type.section('\t', 0, 0);
                const QString length = type.section('\t', 1);
                m_list->addTopLevelItem(new QTreeWidgetItem(
                    {facility + "." + column, column,
                     length.isEmpty() ? dataType : dataType + " (" + length + ")", name}));
            }
        }
    } catch (const std::exception&) {
        // The rows added so far stay.
    }
    fitColumns(m_list);
}

void PlantColumnPicker::done(int result) {
    boolCancel = result != QDialog::Accepted;
    QDialog::done(result);
}

} // namespace limsbridge
