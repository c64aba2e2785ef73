// The window in which the user chooses which of the variables linked to this
// collector one interactive import fills: one row per variable with its
// descriptive fields from the facility schema, a facility filter, a search
// text, sorting by column header, and "Select All" / "Select None".
#pragma once

#include "plantdb/VariableGatherer.h"

#include <QDialog>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QTableWidget;
class QTimer;

namespace limsbridge {

class RunDates;
class DbConnection;

//! What the window shows of one variable, read from the facility's vardesc.
struct VariableDetail {
    qint32 varnum = 0;
    QString locationPath;
    QString name;
    QString units;
    QString frequencyName;
    QString kindName;
    QString decimalPlaces;
    QString description;
    QString limsLocation;
    QString limsTest;
    QString limsUd1;
    QString limsUd2;
    QString limsUd3;
};

class VariablePickerDialog : public QDialog {
    Q_OBJECT
public:
    enum Column {
        FacilID,
        VarId,
        Facility,
        VarNum,
        LocationPath,
        VarName,
        Units,
        LimsLocation,
        LimsTest,
        LimsUd1,
        LimsUd2,
        LimsUd3,
        TrackEvery,
        Type,
        DecPl,
        Description,
        ColumnCount
    };
    enum class SortDirection { None, Ascending, Descending };

    explicit VariablePickerDialog(QWidget* parent = nullptr);
    ~VariablePickerDialog() override;

    //! Lists every variable of the gatherer (filled by ReadZuriVARU) and keeps
    //! the gatherer's lookups for the result.
    void PreLoadVariables(VariableGatherer& gatherer);
    //! True unless the user confirmed with "Import"; closing by the frame cancels.
    bool WasCancelled() const { return m_wasCancelled; }
    //! A gatherer of the selected rows, hidden or not, sharing the kept lookups.
    std::unique_ptr<VariableGatherer> ResultVarGatherer() const;

    void ApplyFilter();
    void SelectAllRows();
    void SelectNoRows();
    //! A click on the header of a column (-1 for none).
    void HeaderClicked(int column);
    SortDirection sortDirection(int column) const { return m_directions[size_t(column)]; }
    //! The columns that sort the list, first key first.
    const std::vector<int>& sortKeys() const { return m_sortKeys; }

    //! Reads one variable; false when vardesc has no such row or on any error.
    static bool ReadVariableDetails(qint32 variableId, DbConnection& connection, VariableDetail& detail);

    QTableWidget* lpVars() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillVariableDetails();
    std::unique_ptr<DbConnection> OpenFacilityConnection(const QString& facility);
    void fillRow(int row, const VariableDetail& detail);
    void resort();
    void setSearchPlaceholder();
    bool searchShowsPlaceholder() const;
    void setRowShown(int row, bool shown);

    QTableWidget* m_list = nullptr;
    QComboBox* m_facilities = nullptr;
    QLineEdit* m_search = nullptr;
    QTimer* m_searchTimer = nullptr;
    bool m_wasCancelled = true;
    VariableGatherer* m_gatherer = nullptr;
    std::shared_ptr<HashTable<QString>> m_facilityNames;
    std::shared_ptr<FacilityAinfoTable> m_facilityAinfo;
    std::shared_ptr<RunDates> m_lastRun;
    std::vector<SortDirection> m_directions;
    std::vector<int> m_sortKeys;
    // While one fill runs: the settings could not configure a manager (told
    // once), and the facilities whose connection failed (tried once).
    bool m_managerFailed = false;
    QSet<QString> m_failedFacilities;
};

} // namespace limsbridge
