// The viewer of the per-facility last-run dates of this collector: one grid
// row per facility with its last run and who ran it from where; edited dates
// are saved back to the plant database.
#pragma once

#include "target/CommonLastRunReadWrite.h"

#include <QDialog>

class QTableWidget;

namespace limsbridge {

class CommonLastRunViewer : public QDialog {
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

    explicit CommonLastRunViewer(QWidget* parent = nullptr);

    void Form_Load();
    void LoadLastRuns();
    //! Stores every row whose last-run cell holds a date; a cell that is not
    //! a date makes the outcome false, an empty one leaves its row alone.
    bool SaveLastRuns();

    QTableWidget* grid() const { return m_grid; }

private:
    QTableWidget* m_grid = nullptr;
    CommonLastRunReadWrite m_lastRuns;
};

} // namespace limsbridge
