// The variable picker offscreen over a substitute plant database: its columns
// filled from each facility's vardesc, the filter and search, selecting hidden
// rows, the header-click sort, the result gatherer, and how it copes with
// settings or facilities that cannot connect.
#include "UiTestSupport.h"
#include "core/ConfigStore.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "support/CuttingRelay.h"
#include "support/plantdb/PlantDbEnvironment.h"
#include "ui/VariablePickerDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

constexpr int kCollector = 3;
using C = VariablePickerDialog;

// Facilities North, North 2 and South; North holds two variables.
struct PickerPlant {
    explicit PickerPlant(int dbType) : env(dbType) {}

    bool build() {
        env.services().setWindowsAllowed(true);
        if (!env.addFacility("North", "North") || !env.addFacility("North2", "North 2") ||
            !env.addFacility("South", "South") || !env.plant().addTimeZone(5, "Eastern Standard Time") ||
            env.plant().addCollector("Lab Link", kCollector, 5) != kCollector)
            return false;
        const int basin = env.plant().addLocation("North", "Basin 1");
        const int inlet = env.plant().addLocation("North", "Inlet", basin);
        auto add = [this](const char* facility, const char* name, int varnum, int decplaces,
                          QString units = {}, std::optional<int> locid = {}) {
            PlantVariable variable;
            variable.facility = facility;
            variable.name = name;
            variable.varnum = varnum;
            variable.decplaces = decplaces;
            variable.units = units;
            variable.locid = locid;
            variable.limsLoc = "INLET";
            variable.limsTest = "PH";
            variable.description = QString(name) + " described";
            variable.collector = kCollector;
            return env.plant().addVariable(variable);
        };
        northFixed = add("North", "Inlet pH", 20, 9999, {}, inlet);
        northMg = add("North", "Iron", 10, 2, "mg/L");
        north2 = add("North2", "Outlet pH", 10, 1);
        south = add("South", "Sludge", 5, 0);
        env.config().setItem("ZURIVARU\\G2_SERVER_INTERFACE_ID", QString::number(kCollector));
        const bool built = northFixed > 0 && northMg > 0 && north2 > 0 && south > 0 && inlet > 0;
        if (!built)
            ADD_FAILURE() << env.plant().lastError().toStdString() << " " << northFixed << " " << inlet;
        return built;
    }

    //! The variables linked to the collector, as Import Selected gathers them.
    std::unique_ptr<VariableGatherer> gather() { return env.gatherCollector(kCollector); }

    PlantDbEnvironment env;
    int northFixed = 0;
    int northMg = 0;
    int north2 = 0;
    int south = 0;
};

QString cell(const C& picker, int row, int column) {
    return picker.rows().allRowText(row, column);
}

//! Lists the gatherer's variables and waits until their details are in.
void load(C& picker, VariableGatherer& gatherer) {
    picker.PreLoadVariables(gatherer);
    QDeadlineTimer deadline(30000);
    while (picker.loadingDetails() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(picker.loadingDetails());
}

//! "FACILITY~varnum" of every row, in list order; hidden rows in brackets.
QStringList rows(const C& picker) {
    QStringList list;
    for (int row = 0; row < picker.rows().allRowCount(); ++row) {
        const QString text = cell(picker, row, C::FacilID) + "~" + cell(picker, row, C::VarNum);
        list << (picker.rows().allRowHidden(row) ? "[" + text + "]" : text);
    }
    return list;
}

void typeSearch(C& picker, const QString& text) {
    auto* search = picker.findChild<QLineEdit*>("txtSearch");
    search->setText(text);
    picker.ApplyFilter();
}

} // namespace

class Picker : public ::testing::TestWithParam<int> {};

TEST_P(Picker, ColumnsHeadersAndDetailsFromTheFacilitySchemas) {
    LB_REQUIRE_PG();
    PickerPlant plant(GetParam());
    ASSERT_TRUE(plant.build());
    RecordingPresenter presenter(plant.env.services());
    auto gatherer = plant.gather();
    ASSERT_TRUE(gatherer);
    C picker(plant.env.services());
    load(picker, *gatherer);

    QStringList headers;
    for (int column = 0; column < C::ColumnCount; ++column)
        headers << picker.lpVars()->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"FacilID", "varid", "Facility", " Var #", "Location Path", " Var Name",
                                    " Units", "Lims Location", "Lims Test", "Lims Ud1", "Lims Ud2",
                                    "Lims Ud3", "Track Every", "Type", "Dec Pl", "Description"}));
    // Sorted by facility name, then by variable number.
    EXPECT_EQ(rows(picker), (QStringList{"NORTH~10", "NORTH~20", "NORTH2~10", "SOUTH~5"}));
    const QStringList inletPh = {"NORTH",
                                 QString::number(plant.northFixed),
                                 "North",
                                 "20",
                                 "Basin 1\\Inlet",
                                 "Inlet pH",
                                 "",
                                 "INLET",
                                 "PH",
                                 "",
                                 "",
                                 "",
                                 "Day",
                                 "Parameter",
                                 "Not Fixed",
                                 "Inlet pH described"};
    QStringList second;
    for (int column = 0; column < C::ColumnCount; ++column)
        second << cell(picker, 1, column);
    EXPECT_EQ(second, inletPh);
    EXPECT_EQ(cell(picker, 0, C::LocationPath), "");
    EXPECT_EQ(cell(picker, 0, C::DecPl), "2");
    EXPECT_EQ(cell(picker, 0, C::Units), "mg/L");
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_P(Picker, FilterSearchAndSelectAllWithHiddenRows) {
    LB_REQUIRE_PG();
    PickerPlant plant(GetParam());
    ASSERT_TRUE(plant.build());
    auto gatherer = plant.gather();
    ASSERT_TRUE(gatherer);
    C picker(plant.env.services());
    load(picker, *gatherer);
    auto* facilities = picker.findChild<QComboBox*>("cboFacility");
    EXPECT_EQ(facilities->currentText(), "All");
    ASSERT_EQ(facilities->count(), 4);

    // "North" also matches "North 2": the facility test is containment.
    facilities->setCurrentIndex(facilities->findText("North"));
    picker.ApplyFilter();
    EXPECT_EQ(rows(picker), (QStringList{"NORTH~10", "NORTH~20", "NORTH2~10", "[SOUTH~5]"}));
    // The placeholder text is no search.
    typeSearch(picker, "Search");
    EXPECT_EQ(rows(picker), (QStringList{"NORTH~10", "NORTH~20", "NORTH2~10", "[SOUTH~5]"}));
    typeSearch(picker, "mg/l");
    EXPECT_EQ(rows(picker), (QStringList{"NORTH~10", "[NORTH~20]", "[NORTH2~10]", "[SOUTH~5]"}));
    // The description is not searched.
    typeSearch(picker, "DESCRIBED");
    EXPECT_EQ(rows(picker).filter("[").size(), 4);

    picker.SelectAllRows();
    auto result = picker.ResultVarGatherer();
    EXPECT_EQ(result->TotalVariable(), 4);
    EXPECT_EQ(result->TotalFacility(), 3);
    EXPECT_EQ(result->FacilID2FacilNameHash, gatherer->FacilID2FacilNameHash);
    EXPECT_EQ(result->FacilID2ainfoHash, gatherer->FacilID2ainfoHash);
    EXPECT_EQ(result->LookupLastRun, gatherer->LookupLastRun);
    EXPECT_EQ(result->CollectorID(), kCollector);
    EXPECT_EQ(result->CollectorName(), "Lab Link");

    // Filtering deselects what it hides.
    typeSearch(picker, "Iron");
    EXPECT_EQ(picker.ResultVarGatherer()->TotalVariable(), 1);
    picker.SelectNoRows();
    EXPECT_EQ(picker.ResultVarGatherer()->TotalVariable(), 0);
}

TEST_P(Picker, HeaderClicksSortByTheClickedColumnThenByFacilityKey) {
    LB_REQUIRE_PG();
    PickerPlant plant(GetParam());
    ASSERT_TRUE(plant.build());
    auto gatherer = plant.gather();
    ASSERT_TRUE(gatherer);
    C picker(plant.env.services());
    load(picker, *gatherer);
    // Hidden rows stay hidden however the list is sorted.
    typeSearch(picker, "SLUDGE");
    struct Click {
        int column;
        QStringList order;
    };
    const Click clicks[] = {
        // " Var #" was ascending after loading: descending, equal numbers by facility key.
        {C::VarNum, {"NORTH~20", "[NORTH~10]", "[NORTH2~10]", "SOUTH~5"}},
        {C::VarNum, {"SOUTH~5", "[NORTH~10]", "[NORTH2~10]", "NORTH~20"}},
        // A column outside the sort: ascending first, then descending.
        {C::VarName, {"NORTH~20", "NORTH~10", "NORTH2~10", "SOUTH~5"}},
        {C::VarName, {"SOUTH~5", "NORTH2~10", "NORTH~10", "NORTH~20"}},
        // "Facility" had left the sort: ascending again.
        {C::Facility, {"NORTH~10", "NORTH~20", "NORTH2~10", "SOUTH~5"}},
    };
    for (const Click& click : clicks) {
        picker.lpVars()->horizontalHeader()->sectionClicked(click.column);
        QStringList expected = click.order;
        // Only SOUTH matches "SLUDGE".
        for (QString& row : expected) {
            row.remove('[').remove(']');
            if (!row.startsWith("SOUTH"))
                row = "[" + row + "]";
        }
        EXPECT_EQ(rows(picker), expected) << click.column;
    }
    EXPECT_EQ(picker.sortKeys(), (std::vector<int>{C::Facility, C::FacilID}));
    EXPECT_EQ(picker.sortDirection(C::VarName), C::SortDirection::None);
    EXPECT_EQ(picker.sortDirection(C::FacilID), C::SortDirection::Ascending);

    // Right after loading "Facility" is ascending, so its first click sorts it descending.
    C fresh(plant.env.services());
    load(fresh, *gatherer);
    fresh.lpVars()->horizontalHeader()->sectionClicked(C::Facility);
    EXPECT_EQ(rows(fresh), (QStringList{"SOUTH~5", "NORTH2~10", "NORTH~10", "NORTH~20"}));
}

// Statements this database has run so far, counted by the server.
qint64 statementsRun(PlantDb& plant) {
    return plant
        .scalar("SELECT coalesce(sum(calls), 0) FROM pg_stat_statements WHERE dbid = "
                "(SELECT oid FROM pg_database WHERE datname = current_database())")
        .toLongLong();
}

TEST_P(Picker, TheStatementsSentWhileLoadingDoNotGrowWithTheVariables) {
    LB_REQUIRE_PG();
    PickerPlant plant(GetParam());
    ASSERT_TRUE(plant.build());
    ASSERT_TRUE(plant.env.plant().exec("CREATE EXTENSION IF NOT EXISTS pg_stat_statements"))
        << plant.env.plant().lastError().toStdString();
    auto statementsToLoad = [&plant] {
        auto gatherer = plant.gather();
        EXPECT_TRUE(gatherer);
        if (!gatherer)
            return qint64(-1);
        C picker(plant.env.services());
        const qint64 before = statementsRun(plant.env.plant());
        load(picker, *gatherer);
        return statementsRun(plant.env.plant()) - before;
    };
    const qint64 few = statementsToLoad();
    ASSERT_GT(few, 0) << plant.env.plant().lastError().toStdString();

    // Thirty more variables, spread over the facilities and placed in the tree.
    const int basin = plant.env.plant().addLocation("South", "Basin 2");
    for (int i = 0; i < 30; ++i) {
        PlantVariable variable;
        variable.facility = i % 2 ? "North" : "South";
        variable.name = "Extra " + QString::number(i);
        variable.varnum = 100 + i;
        variable.locid = i % 2 ? std::optional<int>() : std::optional<int>(basin);
        variable.collector = kCollector;
        ASSERT_GT(plant.env.plant().addVariable(variable), 0);
    }
    EXPECT_EQ(statementsToLoad(), few);
}

INSTANTIATE_TEST_SUITE_P(BothDialects, Picker, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });

TEST(PickerConnections, UnusableSettingsAreToldOnceNotOncePerRow) {
    LB_REQUIRE_PG();
    PickerPlant plant(2);
    ASSERT_TRUE(plant.build());
    auto gatherer = plant.gather();
    ASSERT_TRUE(gatherer);
    RecordingPresenter presenter(plant.env.services());
    plant.env.config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_PROVIDER", "");
    C picker(plant.env.services());
    load(picker, *gatherer);
    EXPECT_EQ(presenter.prompts(), QStringList{"Unable to init Vell OXMO Connection Manager"});
    EXPECT_EQ(cell(picker, 0, C::Facility), "");
    EXPECT_EQ(picker.rows().allRowCount(), 4);
}

TEST(PickerConnections, AFacilityThatCannotConnectIsTriedOncePerFill) {
    LB_REQUIRE_PG();
    // The Oracle dialect logs into a facility with the facility's own role.
    PickerPlant plant(1);
    ASSERT_TRUE(plant.build());
    auto gatherer = plant.gather();
    ASSERT_TRUE(gatherer);
    // North's login may not connect to this database (the other logins have
    // their own grants). Logins belong to the whole server and other tests use
    // them at the same time, so the login itself stays as it is. Through ODBC
    // the upper-case login is used.
    ASSERT_TRUE(plant.env.plant().exec(R"(
        DO $$
        DECLARE login text;
        BEGIN
            EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM PUBLIC', current_database());
            FOR login IN SELECT rolname FROM pg_roles WHERE rolname IN ('north', 'NORTH') LOOP
                EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM %I', current_database(), login);
            END LOOP;
        END $$)"));
    const PgServer& server = plant.env.plant().server();
    CuttingRelay relay(server.host, server.port);
    ASSERT_GT(relay.port(), 0);
    plant.env.pointAt("127.0.0.1", relay.port());
    RecordingPresenter presenter(plant.env.services());
    C picker(plant.env.services());
    load(picker, *gatherer);
    // North (two rows) once, North 2 and South once each.
    EXPECT_EQ(relay.accepted(), 3);
    EXPECT_TRUE(presenter.boxes.empty());
    const QStringList list = rows(picker);
    EXPECT_EQ(cell(picker, list.indexOf("SOUTH~5"), C::VarName), "Sludge");
    for (int row = 0; row < picker.rows().allRowCount(); ++row) {
        if (cell(picker, row, C::FacilID) == "NORTH") {
            EXPECT_EQ(cell(picker, row, C::Facility), "") << row;
        }
    }
}
