/*
 * Edits the additional-info settings: two switches, and a map of kRows rows of switch, source
 * field and target field. LoadSettings() fills the controls from the configuration keys that
 * mapKey() builds. ApplySettings() runs the empty-field check and then the duplicate-target check,
 * and stores nothing if either fails; otherwise it stores the switches and every row in one call.
 * Double-clicking a field cell opens a picker. varGatherer must be set before a target picker is
 * opened, since that picker lists its facilities.
 */
#include "ui/AdditionalInfoDialog.h"

#include "core/ConfigStore.h"
#include "core/HashTable.h"
#include "core/Services.h"
#include "ui/AdditionalInfoPickers.h"
#include "ui/DialogButtonRow.h"
#include "ui/HelpButton.h"
#include "ui/KeyToolBar.h"
#include "ui/SettingBindings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>
#include <exception>

namespace limsbridge {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The object names here are those given to the option pairs in the constructor; each switch is
// stored as "TRUE" or "FALSE".
constexpr std::array<SettingBinding, 2> kSwitches = {{
    {"TARGET\\AINFO\\ENABLED", "enTrue", BindingKind::Switch, "TRUE", "FALSE", "enFalse"},
    {"TARGET\\AINFO\\LOGNUMBERWRITES", "logEnable", BindingKind::Switch, "TRUE", "FALSE", "logDisable"},
}};

// Rows are 0-based and keys 1-based: row 0 gives TARGET\AINFO\MAP1\<field>, and row 511 gives
// MAP512.
QString mapKey(int row, const char* field) {
    return "TARGET\\AINFO\\MAP" + QString::number(row + 1) + "\\" + QLatin1String(field);
}

// The answer of the prompt is not used.
void message(const Services& services, const QString& prompt, int buttons, const QString& title = QString()) {
    services.ask(prompt, buttons, title);
}

} // namespace

AdditionalInfoDialog::AdditionalInfoDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonConfigAInfo");
    setWindowTitle("Advanced Configuration : Additional Info");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeKeyToolBar(this, {{"check", "Apply"}, {"help", "Help"}, {"close", "Close"}},
                                     [this](const QString& key) {
                                         // The dialog closes only when storing succeeded. A failed
                                         // check shows its own message first, then this general
                                         // one.
                                         if (key == "check") {
                                             if (ApplySettings())
                                                 accept();
                                             else
                                                 message(m_services, "Unable to apply settings", 48);
                                         } else if (key == "help") {
                                             ShowHelpOrSay(m_services, "12598");
                                         } else if (key == "close") {
                                             reject();
                                         }
                                     }));
    auto* switches = new QHBoxLayout;
    switches->addWidget(
        MakeOptionPair(this, "Write Data Into Additional Info Fields in Vell OXMO", "enTrue", "enFalse"));
    switches->addWidget(MakeOptionPair(this, "Log Number of Successfully Written Fields during Import",
                                       "logEnable", "logDisable"));
    layout->addLayout(switches);

    m_grid = new QTableWidget(kRows, 3, this);
    m_grid->setObjectName("sp");
    m_grid->setHorizontalHeaderLabels({"Enabled", "Source Field", "Vell OXMO Field (FACILITY.COLUMN)"});
    // Only the two text columns stretch; the switch column keeps its default width.
    m_grid->horizontalHeader()->setSectionResizeMode(SourceId, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(TargetId, QHeaderView::Stretch);
    for (int row = 0; row < kRows; ++row) {
        auto* check = new QTableWidgetItem;
        // The switch cell lacks ItemIsEditable, so it can only be toggled, never typed into.
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        check->setCheckState(Qt::Unchecked);
        m_grid->setItem(row, Enabled, check);
        m_grid->setItem(row, SourceId, new QTableWidgetItem);
        m_grid->setItem(row, TargetId, new QTableWidgetItem);
    }
    // A double click on a field opens its picker; the cells can also be typed into.
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &AdditionalInfoDialog::PickForCell);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &AdditionalInfoDialog::showCellMenu);
    layout->addWidget(m_grid);
    resize(720, 560);
}

void AdditionalInfoDialog::showCellMenu(const QPoint& position) {
    const QModelIndex index = m_grid->indexAt(position);
    // The switch column gets no menu, since clearing its text would mean nothing.
    if (!index.isValid() || index.column() == Enabled)
        return;
    // Making the clicked cell current matters because the Clear action empties the current item.
    m_grid->setCurrentCell(index.row(), index.column());
    QMenu menu(this);
    menu.setObjectName("mnuPopUp");
    QAction* clear = menu.addAction("Clear Cell");
    clear->setObjectName("mnuClearCell");
    connect(clear, &QAction::triggered, this, [this] {
        if (QTableWidgetItem* item = m_grid->currentItem())
            item->setText(QString());
    });
    menu.exec(m_grid->viewport()->mapToGlobal(position));
}

// A cancelled picker leaves the cell unchanged. Source identifiers are stored upper-cased and
// targets as picked. Other columns do nothing.
void AdditionalInfoDialog::PickForCell(int row, int column) {
    if (column == SourceId) {
        SourceFieldPicker picker(m_services, this);
        picker.exec();
        if (!picker.boolCancel)
            m_grid->item(row, SourceId)->setText(picker.ReturnValue.toUpper());
    } else if (column == TargetId) {
        PlantColumnPicker picker(m_services, this);
        // The gatherer is handed over before FillTargetList() because the list is built from it;
        // without one the list stays empty.
        picker.varGatherer = varGatherer;
        picker.FillTargetList();
        picker.exec();
        if (!picker.boolCancel)
            m_grid->item(row, TargetId)->setText(picker.ReturnValue);
    }
}

void AdditionalInfoDialog::loadControls() {
    if (!LoadSettings())
        message(m_services, "Failed to refresh UI from CONFIG", 0);
}

// Any std::exception from the configuration returns false, with the controls read until then kept.
// Only the exact text "TRUE" checks a row.
bool AdditionalInfoDialog::LoadSettings() {
    try {
        LoadSettingBindings(m_services.config(), this, kSwitches);
        for (int row = 0; row < kRows; ++row) {
            m_grid->item(row, Enabled)
                ->setCheckState(m_services.config().item(mapKey(row, "ENABLED")) == "TRUE" ? Qt::Checked
                                                                                           : Qt::Unchecked);
            m_grid->item(row, SourceId)->setText(m_services.config().item(mapKey(row, "SOURCEID")));
            m_grid->item(row, TargetId)->setText(m_services.config().item(mapKey(row, "TARGETID")));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Only enabled rows are checked, and blank-only text counts as empty. It stops at the first such
// row and names it 1-based.
bool AdditionalInfoDialog::CheckEmptyFields() {
    for (int row = 0; row < kRows; ++row) {
        if (m_grid->item(row, Enabled)->checkState() != Qt::Checked)
            continue;
        if (m_grid->item(row, SourceId)->text().trimmed().isEmpty() ||
            m_grid->item(row, TargetId)->text().trimmed().isEmpty()) {
            message(m_services,
                    "You may not have an empty field in your enabled map" + kCrLf + "ROW " +
                        QString::number(row + 1) + kCrLf + "Fill in the empty fields and try Apply again",
                    48, "VALIDATION ERROR : Empty Fields detected");
            return false;
        }
    }
    return true;
}

// Targets are compared as typed, untrimmed. Disabled rows may repeat a target, because they are
// skipped before the lookup.
bool AdditionalInfoDialog::CheckDuplicateTargets() {
    HashTable<QString> seen;
    for (int row = 0; row < kRows; ++row) {
        if (m_grid->item(row, Enabled)->checkState() != Qt::Checked)
            continue;
        const QString target = m_grid->item(row, TargetId)->text();
        if (seen.Exists(target)) {
            message(m_services,
                    "You may not have more than 1 source fields mapped to a single target field." + kCrLf +
                        target + kCrLf + "Remove the duplicate entry and try Apply again",
                    48, "VALIDATION ERROR : Duplicate Entries detected");
            return false;
        }
        seen.setItem(target, target);
    }
    return true;
}

// All rows are written, disabled ones too, so their texts survive the next load. The result is
// whatever StoreSettings() returns.
bool AdditionalInfoDialog::ApplySettings() {
    if (!CheckEmptyFields() || !CheckDuplicateTargets())
        return false;
    SettingValuesToStore values;
    CollectSettingBindings(this, kSwitches, values);
    for (int row = 0; row < kRows; ++row) {
        values.emplace_back(mapKey(row, "ENABLED"),
                            m_grid->item(row, Enabled)->checkState() == Qt::Checked ? "TRUE" : "FALSE");
        values.emplace_back(mapKey(row, "SOURCEID"), m_grid->item(row, SourceId)->text());
        values.emplace_back(mapKey(row, "TARGETID"), m_grid->item(row, TargetId)->text());
    }
    return StoreSettings(m_services.config(), values);
}

} // namespace limsbridge
