#include "ui/VariablePickerDialog.h"

#include "core/HelpTopic.h"
#include "plantdb/RunDates.h"
#include "ui/HelpButton.h"
#include "ui/UiIcons.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace limsbridge {

namespace {

const QString kPlaceholder = QStringLiteral("Search");
const QColor kPlaceholderGrey(192, 192, 192);
// Whether the facility filter or the search text hides a row; kept on the
// row's first cell so that sorting, which moves rows, keeps it.
constexpr int kHiddenRole = Qt::UserRole + 1;

// Three headers begin with a blank, as the users of this list know them.
constexpr std::array<const char*, VariablePickerDialog::ColumnCount> kHeaders = {
    "FacilID",   "varid",    "Facility", " Var #",   "Location Path", " Var Name", " Units", "Lims Location",
    "Lims Test", "Lims Ud1", "Lims Ud2", "Lims Ud3", "Track Every",   "Type",      "Dec Pl", "Description",
};

} // namespace

VariablePickerDialog::VariablePickerDialog(QWidget* parent)
    : QDialog(parent), m_directions(ColumnCount, SortDirection::None) {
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
            m_wasCancelled = false;
            accept();
        } else if (key == "addall") {
            SelectAllRows();
        } else if (key == "removeall") {
            SelectNoRows();
        } else if (key == "help") {
            ShowHelpOrSay("12059");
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
    m_search->installEventFilter(this);
    auto* clearSearch = new QToolButton(this);
    clearSearch->setObjectName("btnClearSearch");
    clearSearch->setIcon(UiIcon("clearsearch"));
    clearSearch->setToolTip("Clears the search text");
    filterRow->addWidget(m_facilities);
    filterRow->addWidget(m_search, 1);
    filterRow->addWidget(clearSearch);
    layout->addLayout(filterRow);

    m_list = new QTableWidget(0, ColumnCount, this);
    m_list->setObjectName("lpVars");
    QStringList headers;
    for (const char* header : kHeaders)
        headers << QString::fromLatin1(header);
    m_list->setHorizontalHeaderLabels(headers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionsClickable(true);
    m_list->horizontalHeader()->setSortIndicatorShown(false);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClicked(column); });
    layout->addWidget(m_list, 1);
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    layout->addWidget(status);

    m_searchTimer = new QTimer(this);
    m_searchTimer->setObjectName("Timer1");
    m_searchTimer->setInterval(600);
    m_searchTimer->setSingleShot(true);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { ApplyFilter(); });
    connect(m_facilities, &QComboBox::activated, this, [this] { ApplyFilter(); });
    connect(clearSearch, &QToolButton::clicked, this, [this] {
        if (m_search->text() != kPlaceholder || searchShowsPlaceholder()) {
            setSearchPlaceholder();
            ApplyFilter();
        }
    });
    setSearchPlaceholder();
    resize(1000, 520);
}

VariablePickerDialog::~VariablePickerDialog() = default;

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
    m_facilities->clear();
    m_facilities->addItem("All");
    m_list->setRowCount(0);
    for (gatherer.MoveFirst(); !gatherer.EOF_Facility(); gatherer.MoveNext_Facility()) {
        const QString facility = gatherer.Current_Facility();
        for (; !gatherer.EOF_Variable(); gatherer.MoveNext_Variable()) {
            const int row = m_list->rowCount();
            m_list->insertRow(row);
            m_list->setItem(row, FacilID, new QTableWidgetItem(facility));
            auto* id = new QTableWidgetItem;
            id->setData(Qt::DisplayRole, gatherer.Current_Variable());
            m_list->setItem(row, VarId, id);
            for (int column = Facility; column < ColumnCount; ++column)
                m_list->setItem(row, column, new QTableWidgetItem);
        }
        m_facilities->addItem(gatherer.FacilID2FacilNameHash ? gatherer.FacilID2FacilNameHash->Item(facility)
                                                             : facility);
    }
    m_facilities->setCurrentIndex(0);
    m_gatherer = &gatherer;
    m_facilityNames = gatherer.FacilID2FacilNameHash;
    m_facilityAinfo = gatherer.FacilID2ainfoHash;
    m_lastRun = gatherer.LookupLastRun;
    FillVariableDetails();
    m_directions.assign(ColumnCount, SortDirection::None);
    m_directions[Facility] = SortDirection::Ascending;
    m_directions[VarNum] = SortDirection::Ascending;
    m_sortKeys = {Facility, VarNum};
    resort();
    m_list->resizeColumnsToContents();
}

void VariablePickerDialog::setRowShown(int row, bool shown) {
    m_list->item(row, FacilID)->setData(kHiddenRole, !shown);
    m_list->setRowHidden(row, !shown);
}

void VariablePickerDialog::ApplyFilter() {
    const QString search = m_search->text() == kPlaceholder ? QString() : m_search->text().toUpper();
    const QString facilityFilter = m_facilities->currentText().toUpper();
    QItemSelectionModel* selection = m_list->selectionModel();
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const bool facilityPasses =
            facilityFilter == "ALL" || m_list->item(row, Facility)->text().toUpper().contains(facilityFilter);
        bool searchPasses = search.isEmpty();
        for (int column = Facility; !searchPasses && column <= TrackEvery; ++column)
            searchPasses = m_list->item(row, column)->text().toUpper().contains(search);
        const bool shown = facilityPasses && searchPasses;
        setRowShown(row, shown);
        if (!shown)
            selection->select(m_list->model()->index(row, 0),
                              QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
}

void VariablePickerDialog::SelectAllRows() {
    QItemSelection all(m_list->model()->index(0, 0),
                       m_list->model()->index(m_list->rowCount() - 1, ColumnCount - 1));
    if (m_list->rowCount() > 0)
        m_list->selectionModel()->select(all, QItemSelectionModel::Select);
}

void VariablePickerDialog::SelectNoRows() {
    m_list->selectionModel()->clearSelection();
}

void VariablePickerDialog::HeaderClicked(int column) {
    if (column < 0 || column >= ColumnCount)
        return;
    const bool ascending = m_directions[size_t(column)] == SortDirection::Ascending;
    for (int k = 1; k < ColumnCount; ++k)
        if (k != column)
            m_directions[size_t(k)] = SortDirection::None;
    m_directions[size_t(column)] = ascending ? SortDirection::Descending : SortDirection::Ascending;
    // Column 0 keeps its direction when another column is clicked and orders
    // the rows that the clicked column leaves equal.
    m_sortKeys = {column};
    if (column >= 1) {
        m_directions[FacilID] = SortDirection::Ascending;
        m_sortKeys.push_back(FacilID);
    }
    resort();
}

void VariablePickerDialog::resort() {
    // The table sorts stably: sorting by the last key first and the first key
    // last orders the rows by all keys.
    for (auto key = m_sortKeys.rbegin(); key != m_sortKeys.rend(); ++key)
        m_list->sortItems(*key, m_directions[size_t(*key)] == SortDirection::Descending ? Qt::DescendingOrder
                                                                                        : Qt::AscendingOrder);
    for (int row = 0; row < m_list->rowCount(); ++row)
        m_list->setRowHidden(row, m_list->item(row, FacilID)->data(kHiddenRole).toBool());
}

std::unique_ptr<VariableGatherer> VariablePickerDialog::ResultVarGatherer() const {
    auto result = std::make_unique<VariableGatherer>();
    if (!m_gatherer)
        return result;
    result->FacilID2FacilNameHash = m_facilityNames;
    result->LookupLastRun = m_lastRun;
    result->FacilID2ainfoHash = m_facilityAinfo;
    result->CopyCollectorInfo(*m_gatherer);
    const QItemSelectionModel* selection = m_list->selectionModel();
    for (int row = 0; row < m_list->rowCount(); ++row)
        if (selection->isRowSelected(row, QModelIndex()))
            result->ADHOCAddVariable(m_list->item(row, FacilID)->text(),
                                     m_list->item(row, VarId)->data(Qt::DisplayRole).toInt());
    return result;
}

} // namespace limsbridge
