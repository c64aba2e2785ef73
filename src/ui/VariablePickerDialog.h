// The window in which the user chooses which of the variables linked to this
// collector one interactive import fills: one row per variable with its
// descriptive fields from the facility schema, a facility filter, a search
// text, sorting by column header, and "Select All" / "Select None".
#pragma once

#include "plantdb/VariableGatherer.h"
#include "ui/VariablePickerModel.h"

#include <QDialog>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

namespace limsbridge {

class Services;

class DbConnection;
class RunDates;

class VariablePickerDialog : public QDialog {
    Q_OBJECT
public:
    using enum VariablePickerModel::Column;
    enum class SortDirection { None, Ascending, Descending };

    explicit VariablePickerDialog(const Services& services, QWidget* parent = nullptr);
    //! Waits for the reading of the details to end (it stops after the
    //! facility it is reading).
    ~VariablePickerDialog() override;

    //! Lists every variable of the gatherer (filled by ReadZuriVARU) and keeps
    //! the gatherer's lookups for the result. The rows are there at once with
    //! their key cells; the details are read on two threads of their own,
    //! one connection per facility, and fill the rows as each facility is read.
    void PreLoadVariables(VariableGatherer& gatherer);
    //! True until every facility's details have been read and the list sorted.
    bool loadingDetails() const { return m_loading; }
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

    QTableView* lpVars() const { return m_list; }
    //! Every row of the list, hidden or not, with its cells.
    const VariablePickerModel& rows() const { return *m_model; }

signals:
    //! The details of every facility are in and the list is sorted.
    void detailsLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Services& m_services;
    //! One facility whose details a reading thread reads.
    struct FacilityJob {
        QString facility;
        QString facilityName;
        QSet<qint32> variables;
        //! Configured on the window thread, opened and closed on a reading one.
        std::unique_ptr<DbConnection> connection;
    };
    void startReadingDetails(std::vector<FacilityJob> jobs);
    void facilityRead(VariablePickerModel::FacilityDetails details);
    void finishLoading();
    void stopReadingDetails();
    void resort();
    //! Shows the model's selection in the view after the rows changed.
    void showSelection();
    void setSearchPlaceholder();
    bool searchShowsPlaceholder() const;

    QTableView* m_list = nullptr;
    VariablePickerModel* m_model = nullptr;
    QComboBox* m_facilities = nullptr;
    QLineEdit* m_search = nullptr;
    QTimer* m_searchTimer = nullptr;
    QLabel* m_loadStatus = nullptr;
    bool m_wasCancelled = true;
    bool m_loading = false;
    // True while the view's selection is set from the model's.
    bool m_showingSelection = false;
    VariableGatherer* m_gatherer = nullptr;
    std::shared_ptr<HashTable<QString>> m_facilityNames;
    std::shared_ptr<FacilityAinfoTable> m_facilityAinfo;
    std::shared_ptr<RunDates> m_lastRun;
    std::vector<SortDirection> m_directions;
    std::vector<int> m_sortKeys;
    std::vector<std::thread> m_readers;
    std::shared_ptr<std::atomic<bool>> m_stopReading;
    int m_facilitiesRead = 0;
    int m_facilitiesToRead = 0;
};

} // namespace limsbridge
