/*
 * Lets the user choose which of a gatherer's variables an import fills, and returns them as a new
 * gatherer. PreLoadVariables puts one row per variable into the model at once, fills the facility
 * filter and hands one job per facility to background readers. finishLoading then sorts,
 * re-filters, fits the columns and emits detailsLoaded. Each row's selection lives in the model.
 * The view's selection is copied into the model when the user changes it, and rebuilt from the
 * model by showSelection after every filter, sort or select-all. m_showingSelection keeps those
 * two directions from feeding each other.
 */
#include "ui/VariablePickerDialog.h"

#include "core/ConfigStore.h"
#include "core/HelpTopic.h"
#include "core/Services.h"
#include "plantdb/RunDates.h"
#include "platform/DbConnection.h"
#include "ui/HelpButton.h"
#include "ui/UiIcons.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace limsbridge {

namespace {

// The placeholder is recognised by its text and its grey colour together, so typed text that
// happens to read "Search" is not taken for it.
const QString kPlaceholder = QStringLiteral("Search");
const QColor kPlaceholderGrey(192, 192, 192);

} // namespace

VariablePickerDialog::VariablePickerDialog(const Services& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_directions(ColumnCount, SortDirection::None) {
    setObjectName("CommonPickVariable");
    setWindowTitle("Pick Vell OXMO Variables to Import Into");
    auto* layout = new QVBoxLayout(this);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("myToolBar");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Entry {
        const char* key;
        const char* caption;
        const char* tip;
    };
    // Each key becomes the action's object name, which the handler below compares in lower case.
    const Entry entries[] = {{"wizard", "Import", "Start Import for selected variables"},
                             {"addall", "Select All", "Selects All Variables"},
                             {"removeall", "Select None", "Selects No Variables"},
                             {"help", "Help", ""},
                             {"cancel", "Cancel", "Cancels Import"}};
    for (const Entry& entry : entries) {
        QAction* action = toolBar->addAction(UiIcon(entry.key), entry.caption);
        action->setObjectName(entry.key);
        action->setToolTip(entry.tip);
    }
    connect(toolBar, &QToolBar::actionTriggered, this, [this](QAction* action) {
        const QString key = action->objectName().toLower();
        if (key == "wizard") {
            // Only Import clears the flag; Cancel, and any other way of closing, leaves it true.
            m_wasCancelled = false;
            accept();
        } else if (key == "addall") {
            SelectAllRows();
        } else if (key == "removeall") {
            SelectNoRows();
        } else if (key == "help") {
            ShowHelpOrSay(m_services, "12059");
        } else if (key == "cancel") {
            m_wasCancelled = true;
            reject();
        }
    });
    layout->addWidget(toolBar);

    auto* filterRow = new QHBoxLayout;
    m_facilities = new QComboBox(this);
    m_facilities->setObjectName("cboFacility");
    m_facilities->setMinimumContentsLength(20);
    m_search = new QLineEdit(this);
    m_search->setObjectName("txtSearch");
    // The filter clears the placeholder on focus and restarts the search timer on each key
    // release.
    m_search->installEventFilter(this);
    auto* clearSearch = new QToolButton(this);
    clearSearch->setObjectName("btnClearSearch");
    clearSearch->setIcon(UiIcon("clearsearch"));
    clearSearch->setToolTip("Clears the search text");
    filterRow->addWidget(m_facilities);
    filterRow->addWidget(m_search, 1);
    filterRow->addWidget(clearSearch);
    layout->addLayout(filterRow);

    m_model = new VariablePickerModel(this);
    m_list = new QTableView(this);
    m_list->setObjectName("lpVars");
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // MultiSelection lets each click toggle one row without dropping the others.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    // Rows of one height need no measuring, however many there are.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->setWordWrap(false);
    connect(
        m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection& selected, const QItemSelection& deselected) {
            // Changes made by showSelection, filter or sort come from the model itself and must
            // not be written back.
            if (m_showingSelection)
                return;
            // Selected ranges mark their shown rows true and deselected ranges mark them false,
            // row by row.
            for (const auto& [ranges, value] : {std::pair{&selected, true}, std::pair{&deselected, false}})
                for (const QItemSelectionRange& range : *ranges)
                    for (int row = range.top(); row <= range.bottom(); ++row)
                        m_model->setShownRowSelected(row, value);
        });
    m_list->horizontalHeader()->setSectionsClickable(true);
    // Directions are kept in m_directions and are not shown on the header.
    m_list->horizontalHeader()->setSortIndicatorShown(false);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClicked(column); });
    layout->addWidget(m_list, 1);
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    m_loadStatus = new QLabel(status);
    m_loadStatus->setObjectName("lblLoadStatus");
    status->addWidget(m_loadStatus);
    layout->addWidget(status);

    m_searchTimer = new QTimer(this);
    m_searchTimer->setObjectName("Timer1");
    // Each key restarts this 600 ms single shot, so typing quickly runs the filter once.
    m_searchTimer->setInterval(600);
    m_searchTimer->setSingleShot(true);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { ApplyFilter(); });
    // activated fires only for a choice the user makes, not for the clear and addItem calls in
    // PreLoadVariables.
    connect(m_facilities, &QComboBox::activated, this, [this] { ApplyFilter(); });
    connect(clearSearch, &QToolButton::clicked, this, [this] {
        if (m_search->text() != kPlaceholder || searchShowsPlaceholder()) {
            // The placeholder text counts as no search in ApplyFilter, so all rows of the chosen
            // facility come back.
            setSearchPlaceholder();
            ApplyFilter();
        }
    });
    setSearchPlaceholder();
    resize(1000, 520);
}

VariablePickerDialog::~VariablePickerDialog() {
    // Stops the readers before the model and widgets they fill are destroyed.
    stopReadingDetails();
}

void VariablePickerDialog::setSearchPlaceholder() {
    m_search->setText(kPlaceholder);
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::Text, kPlaceholderGrey);
    m_search->setPalette(palette);
}

bool VariablePickerDialog::searchShowsPlaceholder() const {
    return m_search->palette().color(QPalette::Text) == kPlaceholderGrey;
}

bool VariablePickerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search) {
        // Once the box turns black, later text equal to "Search" no longer counts as the
        // placeholder.
        if (event->type() == QEvent::FocusIn && m_search->text() == kPlaceholder &&
            searchShowsPlaceholder()) {
            m_search->clear();
            QPalette palette = m_search->palette();
            palette.setColor(QPalette::Text, Qt::black);
            m_search->setPalette(palette);
        } else if (event->type() == QEvent::KeyRelease) {
            // The filter runs once, a moment after the last key.
            m_searchTimer->start();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void VariablePickerDialog::PreLoadVariables(VariableGatherer& gatherer) {
    // Any earlier reading must end before the model's keys are replaced.
    stopReadingDetails();
    m_facilities->clear();
    m_facilities->addItem("All");
    std::vector<std::pair<QString, qint32>> keys;
    keys.reserve(size_t(gatherer.TotalVariable()));
    std::vector<FacilityJob> jobs;
    // The outer loop walks facilities and the inner loop walks the current facility's variables.
    // Each row key is the pair (facility, variable id), and the same ids go into that facility's
    // job.
    for (gatherer.MoveFirst(); !gatherer.EOF_Facility(); gatherer.MoveNext_Facility()) {
        const QString facility = gatherer.Current_Facility();
        FacilityJob job;
        job.facility = facility;
        // Without a name lookup, the facility id itself is shown in the filter list.
        job.facilityName =
            gatherer.FacilID2FacilNameHash ? gatherer.FacilID2FacilNameHash->Item(facility) : facility;
        for (; !gatherer.EOF_Variable(); gatherer.MoveNext_Variable()) {
            keys.emplace_back(facility, gatherer.Current_Variable());
            job.variables.insert(gatherer.Current_Variable());
        }
        // The filter entry for each facility comes after "All" at index 0, in gatherer order.
        m_facilities->addItem(job.facilityName);
        jobs.push_back(std::move(job));
    }
    m_facilities->setCurrentIndex(0);
    m_gatherer = &gatherer;
    m_facilityNames = gatherer.FacilID2FacilNameHash;
    m_facilityAinfo = gatherer.FacilID2ainfoHash;
    m_lastRun = gatherer.LookupLastRun;
    m_model->setKeys(keys);
    m_directions.assign(ColumnCount, SortDirection::None);
    // After a load, the list is ordered by Facility and then VarNum, both ascending.
    m_directions[Facility] = SortDirection::Ascending;
    m_directions[VarNum] = SortDirection::Ascending;
    m_sortKeys = {Facility, VarNum};
    // The jobs are moved to the readers; the rows already show their key cells.
    startReadingDetails(std::move(jobs));
}

void VariablePickerDialog::finishLoading() {
    resort();
    // The filter set while the details came in sees them all now.
    if (m_search->text() != kPlaceholder || m_facilities->currentText().toUpper() != "ALL")
        ApplyFilter();
    // The columns are fitted to the first rows on a turn of their own, so
    // that the window answers between the sort and the fitting.
    QTimer::singleShot(0, this, [this] {
        // Column widths are measured on the first 100 rows only.
        m_list->horizontalHeader()->setResizeContentsPrecision(100);
        m_list->resizeColumnsToContents();
        // loadingDetails stays true until this point, after the fitting and just before
        // detailsLoaded.
        m_loading = false;
        m_loadStatus->clear();
        emit detailsLoaded();
    });
}

// For example, selected rows 2, 3, 4 and 7 give two ranges, 2–4 and 7–7, each spanning every
// column. ClearAndSelect then replaces the view's whole selection with them.
void VariablePickerDialog::showSelection() {
    // Runs of selected rows become one range each.
    QItemSelection selection;
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows;) {
        if (!m_model->shownRowSelected(row)) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < rows && m_model->shownRowSelected(row))
            ++row;
        selection.select(m_model->index(first, 0), m_model->index(row - 1, ColumnCount - 1));
    }
    m_showingSelection = true;
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_showingSelection = false;
}

void VariablePickerDialog::ApplyFilter() {
    // Both texts are upper-cased, so the "All" entry reaches the model as "ALL".
    const QString search = m_search->text() == kPlaceholder ? QString() : m_search->text().toUpper();
    const QString facilityFilter = m_facilities->currentText().toUpper();
    m_showingSelection = true;
    // Rows shown or hidden by the filter may make the view emit selection changes; the guard keeps
    // them out of the model, and showSelection redraws them afterwards.
    m_model->filter(facilityFilter, search);
    m_showingSelection = false;
    showSelection();
}

void VariablePickerDialog::SelectAllRows() {
    m_model->setAllSelected(true);
    showSelection();
}

void VariablePickerDialog::SelectNoRows() {
    m_model->setAllSelected(false);
    showSelection();
}

void VariablePickerDialog::HeaderClicked(int column) {
    if (column < 0 || column >= ColumnCount)
        return;
    // After a load, Facility and VarNum are Ascending, so a first click on either sorts it
    // descending; any other column starts ascending.
    const bool ascending = m_directions[size_t(column)] == SortDirection::Ascending;
    // The loop starts at 1, so column 0's direction is never reset here.
    for (int k = 1; k < ColumnCount; ++k)
        if (k != column)
            m_directions[size_t(k)] = SortDirection::None;
    m_directions[size_t(column)] = ascending ? SortDirection::Descending : SortDirection::Ascending;
    // Column 0 keeps its direction when another column is clicked and orders
    // the rows that the clicked column leaves equal.
    m_sortKeys = {column};
    if (column >= 1) {
        // Every click on a column other than 0 makes FacilID the ascending second key.
        m_directions[FacilID] = SortDirection::Ascending;
        m_sortKeys.push_back(FacilID);
    }
    resort();
}

void VariablePickerDialog::resort() {
    std::vector<std::pair<int, bool>> keys;
    for (const int key : m_sortKeys)
        keys.emplace_back(key, m_directions[size_t(key)] == SortDirection::Descending);
    m_showingSelection = true;
    // The sort moves rows under the view, so the selection is guarded during it and then rebuilt
    // from the model.
    m_model->sortBy(keys);
    m_showingSelection = false;
    showSelection();
}

std::unique_ptr<VariableGatherer> VariablePickerDialog::ResultVarGatherer() const {
    const ConfigStore& settings =
        m_gatherer ? m_gatherer->settings() : static_cast<const ConfigStore&>(m_services.config());
    auto result = std::make_unique<VariableGatherer>(m_services, settings);
    if (!m_gatherer)
        return result;
    // The shared pointers are copied, so the result uses the same lookup tables as this dialog.
    result->FacilID2FacilNameHash = m_facilityNames;
    result->LookupLastRun = m_lastRun;
    result->FacilID2ainfoHash = m_facilityAinfo;
    result->CopyCollectorInfo(*m_gatherer);
    // All rows are walked, hidden ones included, so rows filtered out of view stay in the result
    // if they are selected.
    for (int row = 0; row < m_model->allRowCount(); ++row) {
        if (m_model->allRowSelected(row)) {
            const auto [facility, varid] = m_model->allRowKey(row);
            result->ADHOCAddVariable(facility, varid);
        }
    }
    return result;
}

} // namespace limsbridge
