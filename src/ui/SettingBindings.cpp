/*
 * Implements the generic binders. LoadSettingBindings copies stored texts into named controls,
 * CollectSettingBindings turns controls back into key and text pairs without writing, and
 * StoreSettings writes a collected set only after checking that every key exists.
 */
#include "ui/SettingBindings.h"

#include "core/ConfigStore.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace limsbridge {

namespace {

// Finds the control by object name among all descendants of the dialog; the assertion names the
// missing control in debug builds.
QWidget* control(QWidget* dialog, const char* name) {
    auto* widget = dialog->findChild<QWidget*>(QString::fromLatin1(name));
    Q_ASSERT_X(widget, "SettingBindings", name);
    return widget;
}

QString textOf(QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->toPlainText();
    // Widgets other than the two text kinds read as empty here and are left untouched by
    // setTextOf.
    return QString();
}

void setTextOf(QWidget* widget, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setPlainText(text);
}

bool isSwitch(BindingKind kind) {
    return kind == BindingKind::Switch || kind == BindingKind::SwitchIgnoringCase;
}

} // namespace

void LoadSettingBindings(const ConfigStore& config, QWidget* dialog,
                         std::span<const SettingBinding> bindings) {
    for (const SettingBinding& binding : bindings) {
        const QString stored = config.item(QString::fromLatin1(binding.key));
        QWidget* widget = control(dialog, binding.control);
        if (isSwitch(binding.kind)) {
            const QString on = QString::fromLatin1(binding.onValue);
            // SwitchIgnoringCase upper-cases only the stored text, so onValue must already be
            // upper case. A stored "true" against "TRUE" is off for Switch and on for
            // SwitchIgnoringCase.
            const bool isOn = binding.kind == BindingKind::Switch ? stored == on : stored.toUpper() == on;
            // When on, or when there is no separate off option, the control takes isOn directly.
            // When off with an option pair, the off option is checked instead.
            if (isOn || !binding.offControl)
                qobject_cast<QAbstractButton*>(widget)->setChecked(isOn);
            else
                qobject_cast<QAbstractButton*>(control(dialog, binding.offControl))->setChecked(true);
        } else {
            setTextOf(widget, binding.kind == BindingKind::TrimmedText ? stored.trimmed() : stored);
        }
    }
}

void CollectSettingBindings(QWidget* dialog, std::span<const SettingBinding> bindings,
                            SettingValuesToStore& values) {
    for (const SettingBinding& binding : bindings) {
        QWidget* widget = control(dialog, binding.control);
        QString value;
        if (isSwitch(binding.kind)) {
            const bool isOn = qobject_cast<QAbstractButton*>(widget)->isChecked();
            value = QString::fromLatin1(isOn ? binding.onValue : binding.offValue);
        } else {
            value = textOf(widget);
            // trimOnApply is independent of TrimmedText, which only trims on load.
            if (binding.trimOnApply)
                value = value.trimmed();
        }
        values.emplace_back(QString::fromLatin1(binding.key), value);
    }
}

bool StoreSettings(ConfigStore& config, const SettingValuesToStore& values) {
    for (const auto& [key, value] : values) {
        // A key missing from the store aborts before any write, so the store is never left half
        // updated. An empty set returns true.
        if (!config.ItemExists(key))
            return false;
    }
    for (const auto& [key, value] : values)
        config.setItem(key, value);
    return true;
}

} // namespace limsbridge
