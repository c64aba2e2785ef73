// The additional-info map as a grid of 512 entries: per row a switch, the
// source field identifier and the target FACILITY.COLUMN, with pickers for
// both fields. The grid is checked (no empty field, no target twice among the
// enabled rows) before anything is stored, and then stored whole.
#pragma once

#include <QDialog>

class QTableWidget;

namespace limsbridge {

class Services;

class VariableGatherer;

class AdditionalInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdditionalInfoDialog(const Services& services, QWidget* parent = nullptr);

    static constexpr int kRows = 512;
    //! The grid's columns (0-based here; the map's fields 1, 2, 3).
    enum Column { Enabled = 0, SourceId = 1, TargetId = 2 };

    //! The gatherer whose facilities feed the target picker, set by the opener.
    VariableGatherer* varGatherer = nullptr;

    void loadControls();
    bool LoadSettings();
    bool ApplySettings();
    bool CheckEmptyFields();
    bool CheckDuplicateTargets();
    //! Opens the picker of a cell of column SourceId or TargetId (row 0-based).
    void PickForCell(int row, int column);

private:
    const Services& m_services;
    void showCellMenu(const QPoint& position);

    QTableWidget* m_grid = nullptr;
};

} // namespace limsbridge
