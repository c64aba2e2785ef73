// The viewer of the per-facility last-run dates of this collector: one grid
// row per facility with its last run and who ran it from where; edited dates
// are saved back to the plant database.
#pragma once

#include "plantdb/LastRunRecord.h"

#include <QDialog>

class QTableWidget;

namespace limsbridge {

class Services;

class LastRunDialog : public QDialog {
    Q_OBJECT
public:
    //! The grid's columns, from 0.
    enum Column {
        FacilityName,
        FileName,
        LastRun,
        AuditUser,
        WorkStation,
        NetUser,
        IP,
        LocalPath,
        ColumnCount
    };

    explicit LastRunDialog(const Services& services, QWidget* parent = nullptr);

    void loadControls();
    void LoadLastRuns();
    //! Stores every row whose last-run cell holds a date; a cell that is not
    //! a date makes the outcome false, an empty one leaves its row alone.
    bool SaveLastRuns();

    QTableWidget* grid() const { return m_grid; }

private:
    const Services& m_services;
    QTableWidget* m_grid = nullptr;
    LastRunRecord m_lastRuns;
};

} // namespace limsbridge
