/*
 * Edits the unit-conversion settings: an on/off switch and kRows grid rows, each with a check box,
 * a source unit, a conversion kind, a factor and a target unit. LoadSettings reads the UNITn keys
 * into the grid. ApplySettings checks every row before StoreSettings writes anything, so one bad
 * factor stores nothing. The two temperature conversions are stored as the factor texts -1 and -2
 * instead of a separate kind key; a multiplication stores its number.
 */
#include "ui/UnitConversionDialog.h"

#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/TextConversions.h"
#include "ui/HelpButton.h"
#include "ui/KeyToolBar.h"
#include "ui/SettingBindings.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>
#include <exception>

namespace limsbridge {

namespace {

const QString kMultiplication = QStringLiteral("Multiplication");
const QString kFahrenheitToCelsius = QStringLiteral("Degrees F to C");
const QString kCelsiusToFahrenheit = QStringLiteral("Degrees C to F");

// The switch is stored as TRUE or FALSE and tied to the radio buttons named enTrue and enFalse.
constexpr std::array<SettingBinding, 1> kSwitch = {{
    {"TARGET\\UNITCONVERT\\ENABLED", "enTrue", BindingKind::Switch, "TRUE", "FALSE", "enFalse"},
}};

// Keys number the rows from 1, so row 0 with ENABLED gives TARGET\UNITCONVERT\UNIT1\ENABLED.
QString entryKey(int row, const char* name) {
    return "TARGET\\UNITCONVERT\\UNIT" + QString::number(row + 1) + "\\" + QLatin1String(name);
}

// The factor cell's editor takes only what reads as a number ("." as the
// decimal point, an exponent allowed).
class FactorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The C locale fixes the decimal point as "." whatever the user's locale. The validator only
    // filters typing, so ApplySettings still parses the text.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        auto* validator = new QDoubleValidator(editor);
        validator->setLocale(QLocale::c());
        validator->setNotation(QDoubleValidator::ScientificNotation);
        editor->setValidator(validator);
        return editor;
    }
};

// The rows listed in a validation message; the rest are counted.
constexpr int kRowsListed = 10;

QString factorProblem(int row, const QString& factor) {
    // Blank or whitespace-only text is called empty; any other text is quoted as typed. For
    // example, row index 2 with "abc" gives "Row 3: the factor 'abc' is not a number".
    const QString problem = factor.trimmed().isEmpty() ? QStringLiteral("the factor is empty")
                                                       : "the factor '" + factor + "' is not a number";
    return "Row " + QString::number(row + 1) + ": " + problem;
}

} // namespace

UnitConversionDialog::UnitConversionDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
    setObjectName("CommonConfigUnits");
    setWindowTitle("Advanced Configuration : Unit Conversion");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeKeyToolBar(this, {{"check", "Apply"}, {"help", "Help"}, {"close", "Close"}},
                                     [this](const QString& key) {
                                         // On success the dialog closes through reject, the same
                                         // path Close takes.
                                         if (key == "check") {
                                             // A table that cannot be applied stays open with
                                             // its edits, for the user to correct or close.
                                             if (ApplySettings())
                                                 reject();
                                             else
                                                 m_services.ask("Unable to apply settings", 48);
                                         } else if (key == "help") {
                                             ShowHelpOrSay(m_services, "12132");
                                         } else if (key == "close") {
                                             reject();
                                         }
                                     }));

    auto* frame = new QGroupBox("Convert Result from Source Unit to Vell OXMO Unit", this);
    auto* frameLayout = new QHBoxLayout(frame);
    // These object names are the ones that kSwitch lists.
    for (auto [name, caption] : {std::pair{"enTrue", "Enabled"}, std::pair{"enFalse", "Disabled"}}) {
        auto* option = new QRadioButton(caption, frame);
        option->setObjectName(name);
        frameLayout->addWidget(option);
    }
    frameLayout->addStretch();
    layout->addWidget(frame);

    // Every row is built here with its items and its combo box, so the load and apply code reaches
    // them through item() and cellWidget() without checks.
    m_grid = new QTableWidget(kRows, 5, this);
    m_grid->setObjectName("sp");
    m_grid->setHorizontalHeaderLabels({"Enabled", "Source Unit", "Conversion", "Factor", "Vell OXMO Unit"});
    for (int row = 0; row < kRows; ++row) {
        auto* check = new QTableWidgetItem;
        // There is no ItemIsEditable flag, so the Enabled cell changes only through its check box.
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        check->setCheckState(Qt::Unchecked);
        m_grid->setItem(row, Enabled, check);
        for (int column : {FromUnit, Factor, ToUnit})
            m_grid->setItem(row, column, new QTableWidgetItem);
        auto* kinds = new QComboBox(m_grid);
        kinds->addItems({kMultiplication, kFahrenheitToCelsius, kCelsiusToFahrenheit});
        m_grid->setCellWidget(row, Kind, kinds);
    }
    // Only the factor column gets the numeric editor; the unit columns take any text.
    m_grid->setItemDelegateForColumn(Factor, new FactorDelegate(m_grid));
    m_grid->horizontalHeader()->setSectionResizeMode(Kind, QHeaderView::ResizeToContents);
    layout->addWidget(m_grid);
    resize(640, 520);
}

void UnitConversionDialog::setKind(int row, const QString& kind) {
    // setCurrentText leaves the combo box unchanged for a text that is not in its list.
    qobject_cast<QComboBox*>(m_grid->cellWidget(row, Kind))->setCurrentText(kind);
}

QString UnitConversionDialog::kind(int row) const {
    return qobject_cast<QComboBox*>(m_grid->cellWidget(row, Kind))->currentText();
}

void UnitConversionDialog::loadControls() {
    if (!LoadSettings())
        m_services.ask("Failed to refresh UI from CONFIG", 0);
}

bool UnitConversionDialog::LoadSettings() {
    try {
        bool allNumbers = true;
        // A throw from the config store, here or in the row loop, ends loading with false and
        // leaves the rows after that point as they were.
        LoadSettingBindings(m_services.config(), this, kSwitch);
        for (int row = 0; row < kRows; ++row) {
            m_grid->item(row, Enabled)
                ->setCheckState(m_services.config().item(entryKey(row, "ENABLED")) == "TRUE" ? Qt::Checked
                                                                                             : Qt::Unchecked);
            m_grid->item(row, FromUnit)->setText(m_services.config().item(entryKey(row, "FROMUNIT")));
            const QString factor = m_services.config().item(entryKey(row, "FACTOR"));
            // The codes -1 and -2 select a temperature kind and show a factor of 1. Apply ignores
            // the factor cell for those kinds.
            if (factor == "-1" || factor == "-2") {
                setKind(row, factor == "-1" ? kFahrenheitToCelsius : kCelsiusToFahrenheit);
                m_grid->item(row, Factor)->setText("1");
            } else {
                setKind(row, kMultiplication);
                // A stored factor that is no number is shown as it is, so that
                // the rows after it still load and an apply names it.
                const auto number = TextConversions::ToDouble(factor);
                // One factor that does not parse makes the result false, which loadControls
                // reports, but loading goes on.
                allNumbers = allNumbers && number.has_value();
                // Parsed numbers show with up to 15 significant digits, so a stored 2.50 shows as
                // 2.5.
                m_grid->item(row, Factor)->setText(number ? QString::number(*number, 'g', 15) : factor);
            }
            m_grid->item(row, ToUnit)->setText(m_services.config().item(entryKey(row, "TOUNIT")));
        }
        return allNumbers;
    } catch (const std::exception&) {
        return false;
    }
}

bool UnitConversionDialog::ApplySettings() {
    SettingValuesToStore values;
    CollectSettingBindings(this, kSwitch, values);
    QStringList problems;
    for (int row = 0; row < kRows; ++row) {
        QString factor;
        // For a temperature kind the stored factor comes from the kind alone, so any text in that
        // row's factor cell is ignored.
        if (kind(row) == kFahrenheitToCelsius) {
            factor = "-1";
        } else if (kind(row) == kCelsiusToFahrenheit) {
            factor = "-2";
        } else {
            const QString text = m_grid->item(row, Factor)->text();
            const auto number = TextConversions::ToDouble(text);
            if (!number) {
                problems << factorProblem(row, text);
                // A bad row adds no values. The loop goes on so that every bad row is reported in
                // one message.
                continue;
            }
            factor = QString::number(*number, 'g', 15);
        }
        values.emplace_back(entryKey(row, "ENABLED"),
                            m_grid->item(row, Enabled)->checkState() == Qt::Checked ? "TRUE" : "FALSE");
        // The source unit is trimmed on save; the target unit is stored as typed.
        values.emplace_back(entryKey(row, "FROMUNIT"), m_grid->item(row, FromUnit)->text().trimmed());
        values.emplace_back(entryKey(row, "FACTOR"), factor);
        values.emplace_back(entryKey(row, "TOUNIT"), m_grid->item(row, ToUnit)->text());
    }
    // Any problem means StoreSettings is never called, so nothing changes, not even the switch.
    if (!problems.isEmpty()) {
        reportProblems(problems);
        return false;
    }
    // StoreSettings's result becomes the result of the apply.
    return StoreSettings(m_services.config(), values);
}

void UnitConversionDialog::reportProblems(const QStringList& problems) const {
    // For example, 13 bad rows list the first 10 and add "... and 3 more row(s).".
    QStringList lines = problems.mid(0, kRowsListed);
    if (problems.size() > kRowsListed)
        lines << "... and " + QString::number(problems.size() - kRowsListed) + " more row(s).";
    m_services.ask("A multiplication needs a number as its factor. Nothing was applied:\r\n" +
                       lines.join("\r\n") +
                       "\r\nCorrect the factor, or choose another conversion, and apply again; "
                       "Close discards the changes.",
                   48, "Validation failed");
}

} // namespace limsbridge
