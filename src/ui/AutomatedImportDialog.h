// The dialog of the automated import's settings: when the service runs an
// import (daily, hourly or every few minutes), whether it asks for the
// recalculation afterwards, real or test mode, the default last run date and
// the minutes added to the start date. Each control is one row of a table
// (its key, how it is loaded, how it is clamped when applied); an apply
// writes every key or, when a value cannot be stored at all, none.
#pragma once

#include <QDateTime>
#include <QDialog>

class QDateTimeEdit;
class QLineEdit;
class QRadioButton;

namespace limsbridge {

class Services;

class AutomatedImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit AutomatedImportDialog(const Services& services, QWidget* parent = nullptr);

    //! Loads the controls; a failure is shown and the controls keep what they hold.
    void loadControls();
    //! Configuration to controls; false when a value could not be shown.
    bool LoadSettings();
    //! Controls to configuration. A text that is no number is reported for
    //! its field, the field reset and its key kept; false (and no key
    //! changed) when a number does not fit its store.
    bool ApplySettings();

private:
    const Services& m_services;
    QLineEdit* box(const char* name) const;
    QRadioButton* option(const char* name) const;

    QDateTimeEdit* m_start = nullptr;
    //! The default last run as stored and as the picker showed it at load:
    //! a picker the user left alone writes the stored text back unchanged.
    QString m_loadedLastRunText;
    QDateTime m_loadedLastRun;
};

} // namespace limsbridge
