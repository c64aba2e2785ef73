// The dialog in which the user picks the date range of an interactive import
// in local time: a list of named shortcuts that fill the start and end
// pickers, which the user may also edit. Closing it by its frame is a Cancel.
#pragma once

#include <QDateTime>
#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QToolBar;
class QVBoxLayout;

namespace limsbridge {

class Services;

class DateRangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit DateRangeDialog(const Services& services, QWidget* parent = nullptr);

    //! Fills the pickers from "YESTERDAY AND TODAY" at the current time.
    virtual void loadControls();

    //! True unless the user confirmed with "Import".
    bool WasCancelled() const { return m_wasCancelled; }
    //! The pickers' values, in whole seconds.
    QDateTime startValue() const;
    QDateTime endValue() const;
    void setStartValue(const QDateTime& value);
    void setEndValue(const QDateTime& value);

    //! Fills the pickers from the shortcut of that list entry at base time B.
    void fillFromShortcut(int index, const QDateTime& base);

protected:
    //! The moment a shortcut chosen by the user counts from.
    virtual QDateTime shortcutBase() const;
    //! Called after the pickers changed, by the user or by a shortcut.
    virtual void pickersChanged() {}
    //! Called by "Import" before the dialog closes.
    virtual void confirm() {}

    QVBoxLayout* body() const { return m_body; }
    QComboBox* shortcuts() const { return m_shortcuts; }
    QDateTimeEdit* startPicker() const { return m_start; }
    QDateTimeEdit* endPicker() const { return m_end; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Services& m_services;
    QVBoxLayout* m_body = nullptr;
    QComboBox* m_shortcuts = nullptr;
    QDateTimeEdit* m_start = nullptr;
    QDateTimeEdit* m_end = nullptr;
    bool m_wasCancelled = true;
    bool m_filling = false;
};

} // namespace limsbridge
