// The cross-reference matcher and the match finder against a substitute plant
// database: what a laboratory result is matched to, in which order, and what
// the matcher reads with each variable.
#include "core/ConfigStore.h"
#include "core/HashTable.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"
#include "source/LabResult.h"
#include "source/ResultMatchFinder.h"
#include "source/VariableMatcher.h"
#include "source/VariableRecord.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <gtest/gtest.h>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// The same number is registered as the collector, stamped on each variable the fixture adds and
// handed to the gatherer's read, so a test that changes one must change all three.
constexpr int kCollector = 7;

// Facilities are added in mixed case ("North", "South"), while the tests look them up as "NORTH"
// and "SOUTH", and once as "north". Variables must be added before read(), which gathers and
// indexes them in one pass.
struct MatcherFixture {
    explicit MatcherFixture(int dialect) : env(dialect) {
        EXPECT_TRUE(env.addFacility("North", "North Plant"));
        EXPECT_TRUE(env.addFacility("South", "South Plant"));
        EXPECT_EQ(env.plant().addCollector("LIMS", kCollector), kCollector);
    }

    // The test may hold several tests joined by "~": "NH3~AMMONIA" is later found by both "NH3"
    // and "AMMONIA" when "~" is passed as the separator. The name is only location/test. The
    // returned id is the variable id the tests build keys from.
    int addVariable(const QString& facility, const QString& location, const QString& test,
                    const QString& ud1 = {}, const QString& type = "P") {
        PlantVariable variable;
        variable.facility = facility;
        variable.name = location + "/" + test;
        variable.vartype = type;
        variable.limsLoc = location;
        variable.limsTest = test;
        variable.limsUd1 = ud1;
        variable.collector = kCollector;
        return env.plant().addVariable(variable);
    }

    // Opens the root connection from the environment's settings, lets the gatherer read this
    // collector's variables, then hands the gatherer to the matcher, which also fills LBID, LBFFN
    // and LBXREF. A failed gather is only recorded as a failed expectation; the return value is
    // the matcher's alone.
    bool read(VariableMatcher& matcher) {
        ConnectionManager manager(env.logger());
        EXPECT_TRUE(ConfigureConnectionManager(manager, env.config()));
        DbConnection root;
        manager.ConfigCnn4QORROOT(root);
        root.Open();
        EXPECT_TRUE(gatherer.ReadZuriVARU(kCollector, root));
        return matcher.ReadZuriVARU(gatherer, LBID, LBFFN, LBXREF);
    }

    // The keys of the matcher's table in its key order: a table of the same
    // size filled in the gatherer's order walks the same way.
    QStringList keyOrder() {
        // The doubled count has to stay in step with the size the matcher gives its own table, or
        // the two walks may part ways.
        HashTable<bool> table;
        table.SetSize(2 * gatherer.TotalVariable(), 0, 0);
        // The inner loop has no start step: it walks from wherever the variable cursor stands
        // after each facility move.
        for (gatherer.MoveFirst(); !gatherer.EOF_Facility(); gatherer.MoveNext_Facility()) {
            for (; !gatherer.EOF_Variable(); gatherer.MoveNext_Variable())
                table.Add(gatherer.Current_Facility() + "~" + QString::number(gatherer.Current_Variable()),
                          true);
        }
        return table.Keys();
    }

    // The environment is declared before the gatherer because members are built in declaration
    // order, and the gatherer's initializer reads env.
    PlantDbEnvironment env;
    VariableGatherer gatherer{env.services(), env.config()};
    // Filled by the matcher's read with the logbook cross-references; a leading empty entry comes
    // first, as the logbook test shows.
    QStringList LBID, LBFFN, LBXREF;
};

// An empty ud1 leaves LimsUD1 an invalid QVariant rather than empty text. The fixed result "7.25"
// is what the finder later reports as its custom result.
std::shared_ptr<LabResult> result(const QString& location, const QString& test, const QString& ud1 = {}) {
    auto record = std::make_shared<LabResult>();
    record->LimsLocation = location;
    record->LimsTest = test;
    if (!ud1.isEmpty())
        record->LimsUD1 = ud1;
    record->LimsResult = QString("7.25");
    return record;
}

// Builds the "FACILITY~id" form the matcher returns; several matches come back joined by tabs.
QString key(const QString& facility, int id) {
    return facility + "~" + QString::number(id);
}

} // namespace

// The parameter picks the database dialect: 1 and 2 are named Oracle and SqlServer below.
class Matcher : public ::testing::TestWithParam<int> {};

TEST_P(Matcher, LocationTestListsUd1AndKeyOrder) {
    LB_REQUIRE_PG();
    MatcherFixture f(GetParam());
    // One variable lists two tests, so "NH3" matches both inlet and single, while "AMMONIA"
    // matches inlet alone.
    const int inlet = f.addVariable("North", "PLANT INLET", "NH3~AMMONIA");
    const int single = f.addVariable("North", "PLANT INLET", "NH3");
    const int grab = f.addVariable("North", "BASIN", "PH", "GRAB");
    const int any = f.addVariable("North", "BASIN", "PH");
    const int south = f.addVariable("South", "PLANT INLET", "NH3");
    VariableMatcher matcher(f.env.services(), f.env.config());
    ASSERT_TRUE(f.read(matcher));
    // Without the ignore-case setting, comparisons keep letter case.
    ASSERT_FALSE(matcher.IgnoreCase());

    // Both variables with the same cross-references, in the table's key order.
    QStringList expected;
    // The order of several matches follows the table's key walk, not the order the variables were
    // added, so the expected text is taken from keyOrder().
    for (const QString& k : f.keyOrder()) {
        if (k == key("NORTH", inlet) || k == key("NORTH", single))
            expected << k;
    }
    EXPECT_EQ(matcher.GetVarFromLocTestL("NORTH", "PLANT INLET", "NH3", "~"), expected.join('\t'));
    EXPECT_EQ(matcher.GetVarFromLocTestL("NORTH", "PLANT INLET", "AMMONIA", "~"), key("NORTH", inlet));
    // The stored list is split and each item compared; the joined text itself equals neither item,
    // so nothing matches.
    EXPECT_EQ(matcher.GetVarFromLocTestL("NORTH", "PLANT INLET", "NH3~AMMONIA", "~"), "");
    // Letter case and a trailing blank both stop a match here.
    EXPECT_EQ(matcher.GetVarFromLocTestL("NORTH", "Plant Inlet", "NH3", "~"), "");
    EXPECT_EQ(matcher.GetVarFromLocTestL("NORTH", "PLANT INLET ", "NH3", "~"), "");
    // Identical location and test in the other facility return only that facility's variable.
    EXPECT_EQ(matcher.GetVarFromLocTestL("SOUTH", "PLANT INLET", "NH3", "~"), key("SOUTH", south));

    // Without a UD1 the record matches whatever the variables' UD1; with one, only that UD1.
    const QString basin = matcher.GetVarFromLocTestL("NORTH", "BASIN", "PH", "~");
    // The order of these two matches is not pinned, so either order is accepted.
    EXPECT_TRUE(basin == key("NORTH", grab) + "\t" + key("NORTH", any) ||
                basin == key("NORTH", any) + "\t" + key("NORTH", grab))
        << basin.toStdString();
    EXPECT_EQ(matcher.GetVarFromLocTestLud1("NORTH", "BASIN", "PH", "GRAB", "~"), key("NORTH", grab));
    // An empty UD1 behaves like the lookup without UD1.
    EXPECT_EQ(matcher.GetVarFromLocTestLud1("NORTH", "BASIN", "PH", "", "~"), basin);
    // "any" has no UD1, yet it does not match a record that carries one; only an equal UD1
    // matches.
    EXPECT_EQ(matcher.GetVarFromLocTestLud1("NORTH", "BASIN", "PH", "COMPOSITE", "~"), "");

    // The plain walk gives the same answers as the index.
    matcher.setIndexedLookups(false);
    EXPECT_EQ(matcher.GetVarFromLocTestL("NORTH", "PLANT INLET", "NH3", "~"), expected.join('\t'));
    EXPECT_EQ(matcher.GetVarFromLocTestL("NORTH", "BASIN", "PH", "~"), basin);
    EXPECT_EQ(matcher.GetVarFromLocTestLud1("NORTH", "BASIN", "PH", "GRAB", "~"), key("NORTH", grab));
}

TEST_P(Matcher, IgnoreCaseComparesWithoutLetterCaseButNotBlanks) {
    LB_REQUIRE_PG();
    MatcherFixture f(GetParam());
    // Set before the matcher is built and read, so IgnoreCase() reports true.
    f.env.config().setItem("TARGET\\IGNORECASEDURINGMATCH\\ENABLED", "TRUE");
    const int id = f.addVariable("North", "PLANT INLET", "nh3~Ammonia", "Grab");
    VariableMatcher matcher(f.env.services(), f.env.config());
    ASSERT_TRUE(f.read(matcher));
    ASSERT_TRUE(matcher.IgnoreCase());
    for (bool indexed : {true, false}) {
        matcher.setIndexedLookups(indexed);
        EXPECT_EQ(matcher.GetVarFromLocTestL("NORTH", "Plant Inlet", "AMMONIA", "~"), key("NORTH", id));
        // Case is folded but blanks are not trimmed, so a trailing blank still fails.
        EXPECT_EQ(matcher.GetVarFromLocTestL("NORTH", "Plant Inlet ", "AMMONIA", "~"), "");
        // The stored UD1 is "Grab"; the lookup asks for "GRAB" and still matches.
        EXPECT_EQ(matcher.GetVarFromLocTestLud1("NORTH", "plant inlet", "NH3", "GRAB", "~"),
                  key("NORTH", id));
    }
}

TEST_P(Matcher, RecordsCarryDefinitionSymbolsAndTextList) {
    LB_REQUIRE_PG();
    MatcherFixture f(GetParam());
    // The second argument comes back as the symbol's numeric flag: 1 gives true for "<", 0 gives
    // false for "ND".
    ASSERT_GT(f.env.plant().addSymbol("<", 1), 0);
    ASSERT_GT(f.env.plant().addSymbol("ND", 0), 0);
    const int value = f.addVariable("North", "BASIN", "TSS");
    ASSERT_TRUE(
        f.env.plant().exec("update north.vardesc set allowsymbol=-1, source_cnn_approval=3, decplaces=1, "
                           "units='mg/l' where varid=" +
                           QString::number(value)));
    // The third argument picks the symbol: 1 and 2 come back as "<" and "ND" at record indexes 0
    // and 1, with rules 2 and 4 and, for "ND", the factor 0.5.
    ASSERT_TRUE(f.env.plant().setSymbolRule("North", value, 1, 2));
    ASSERT_TRUE(f.env.plant().setSymbolRule("North", value, 2, 4, 0.5));
    const int text = f.addVariable("North", "BASIN", "COLOR", {}, "T");
    // The true flag becomes gLimitToLIST(); "cloudy" then finds "Cloudy" at index 2.
    ASSERT_TRUE(f.env.plant().setTextList("North", text, {"Clear", "Cloudy"}, true));

    VariableMatcher matcher(f.env.services(), f.env.config());
    ASSERT_TRUE(f.read(matcher));
    const auto record = matcher.GetVarRecord("NORTH", value);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->gFacilID(), "NORTH");
    EXPECT_EQ(record->gDataApproval(), 3);
    EXPECT_EQ(record->gDecPlaces(), 1);
    EXPECT_EQ(record->gUnits(), "mg/l");
    EXPECT_TRUE(record->gAllowSymbol());
    ASSERT_EQ(record->SymbolCount(), 2);
    QString symbol;
    bool allowNumeric = false;
    qint16 rule = -1;
    double factor = -1;
    record->GetSymbolByIndex(0, symbol, allowNumeric, rule, factor);
    EXPECT_EQ(symbol, "<");
    EXPECT_TRUE(allowNumeric);
    EXPECT_EQ(rule, 2);
    record->GetSymbolByIndex(1, symbol, allowNumeric, rule, factor);
    EXPECT_EQ(symbol, "ND");
    EXPECT_FALSE(allowNumeric);
    EXPECT_EQ(rule, 4);
    EXPECT_DOUBLE_EQ(factor, 0.5);

    // The facility is given in lower case here and the record is still found.
    const auto list = matcher.GetVarRecord("north", text);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->gLimitToLIST());
    EXPECT_EQ(list->GetTextListHashIndex("cloudy"), 2);
    EXPECT_FALSE(matcher.GetVarRecord("NORTH", 999999));
}

// Reads step by step so that a variable can be added to the gatherer between its read and the
// matcher's. The ad hoc id has no vardesc row: it gets no record, while the read still succeeds
// and the real variable still matches.
TEST_P(Matcher, VariableMissingFromVardescNeverMatches) {
    LB_REQUIRE_PG();
    MatcherFixture f(GetParam());
    const int id = f.addVariable("North", "BASIN", "PH");
    ConnectionManager manager(f.env.logger());
    ASSERT_TRUE(ConfigureConnectionManager(manager, f.env.config()));
    DbConnection root;
    manager.ConfigCnn4QORROOT(root);
    root.Open();
    ASSERT_TRUE(f.gatherer.ReadZuriVARU(kCollector, root));
    ASSERT_TRUE(f.gatherer.ADHOCAddVariable("NORTH", 424242));
    VariableMatcher matcher(f.env.services(), f.env.config());
    ASSERT_TRUE(matcher.ReadZuriVARU(f.gatherer, f.LBID, f.LBFFN, f.LBXREF));
    EXPECT_FALSE(matcher.GetVarRecord("NORTH", 424242));
    EXPECT_EQ(matcher.GetVarFromLocTestL("NORTH", "BASIN", "PH", "~"), key("NORTH", id));
}

// Sixteen symbols make the whole read return false, even though the variable itself is ordinary.
TEST_P(Matcher, SixteenSymbolsFailTheRead) {
    LB_REQUIRE_PG();
    MatcherFixture f(GetParam());
    f.addVariable("North", "BASIN", "PH");
    for (int i = 1; i <= 16; ++i)
        ASSERT_GT(f.env.plant().addSymbol("S" + QString::number(i)), 0);
    VariableMatcher matcher(f.env.services(), f.env.config());
    EXPECT_FALSE(f.read(matcher));
}

// Of the three settings, only LBXREF_12 yields an entry: its number goes to LBID, its value to
// LBXREF and the facility, in upper case, to LBFFN, each after a leading empty entry.
TEST_P(Matcher, LogbookCrossReferencesFromTheSettings) {
    LB_REQUIRE_PG();
    MatcherFixture f(GetParam());
    f.addVariable("North", "BASIN", "PH");
    ASSERT_TRUE(f.env.plant().setSetting("North", "LBXREF_12", "ABC"));
    ASSERT_TRUE(f.env.plant().setSetting("North", "LBXREF_13", "X\\CLB:1"));
    ASSERT_TRUE(f.env.plant().setSetting("North", "LBXREF", "short"));
    VariableMatcher matcher(f.env.services(), f.env.config());
    ASSERT_TRUE(f.read(matcher));
    EXPECT_EQ(f.LBID, QStringList({"", "12"}));
    EXPECT_EQ(f.LBFFN, QStringList({"", "NORTH"}));
    EXPECT_EQ(f.LBXREF, QStringList({"", "ABC"}));
}

TEST_P(Matcher, FinderWalksEachMatchOnce) {
    LB_REQUIRE_PG();
    MatcherFixture f(GetParam());
    // "PH~PH" lists the same test twice, yet the finder reports this variable once, so two records
    // in all with grab.
    const int a = f.addVariable("North", "BASIN", "PH~PH");
    const int grab = f.addVariable("North", "BASIN", "PH", "GRAB");
    VariableMatcher matcher(f.env.services(), f.env.config());
    ASSERT_TRUE(f.read(matcher));

    ResultMatchFinder finder;
    EXPECT_EQ(finder.getCustomResult(), QVariant());
    ASSERT_TRUE(finder.MatchExists(matcher, result("BASIN", "PH"), "NORTH"));
    EXPECT_EQ(finder.RecordCound(), 2);
    QList<int> seen;
    for (; !finder.EOF_(); finder.MoveNext()) {
        // The custom result stays invalid until CurrentTypeVarRec() is called, then holds the
        // record's result "7.25", and MoveNext() clears it again.
        EXPECT_EQ(finder.getCustomResult(), QVariant()) << "before CurrentTypeVarRec";
        const auto variable = finder.CurrentTypeVarRec();
        ASSERT_TRUE(variable);
        seen << variable->gID();
        EXPECT_EQ(finder.getCustomResult().toString(), "7.25");
    }
    EXPECT_EQ(finder.getCustomResult(), QVariant()) << "after MoveNext";
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, QList<int>({a, grab}));

    ResultMatchFinder withUd1;
    ASSERT_TRUE(withUd1.MatchExists(matcher, result("BASIN", "PH", "GRAB"), "NORTH"));
    EXPECT_EQ(withUd1.RecordCound(), 1);
    EXPECT_EQ(withUd1.CurrentTypeVarRec()->gID(), grab);

    ResultMatchFinder none;
    // No variable has this UD1, so the finder reports false, is at its end and counts zero
    // records.
    EXPECT_FALSE(none.MatchExists(matcher, result("BASIN", "PH", "COMPOSITE"), "NORTH"));
    EXPECT_TRUE(none.EOF_());
    EXPECT_EQ(none.RecordCound(), 0);
    QString logbook = "unchanged";
    // With no logbook settings the logbook search fails and leaves its output text as it was.
    EXPECT_FALSE(none.MatchExistsLogbook(logbook, result("BASIN", "PH"), "NORTH", f.LBID, f.LBFFN, f.LBXREF));
    EXPECT_EQ(logbook, "unchanged");
}

TEST_P(Matcher, TraceLinesAtVerbosityNine) {
    LB_REQUIRE_PG();
    MatcherFixture f(GetParam());
    f.addVariable("North", "BASIN", "PH");
    VariableMatcher matcher(f.env.services(), f.env.config());
    ASSERT_TRUE(f.read(matcher));
    ResultMatchFinder finder;
    ASSERT_TRUE(finder.MatchExists(matcher, result("BASIN", "PH"), "NORTH"));
    const QStringList lines = f.env.logLines();
    // MatchExists writes its start marker and the target location and test, separated by two
    // spaces, to the environment's log.
    EXPECT_TRUE(lines.contains("Begin MatchExists"));
    EXPECT_TRUE(lines.contains("TargetLIMSLOC=BASIN  TargetLimsTest=PH"));
}

// The test names carry the dialect's name instead of the bare number.
INSTANTIATE_TEST_SUITE_P(BothDialects, Matcher, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Oracle" : "SqlServer"; });
