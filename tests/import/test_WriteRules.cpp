// The write rules on their own: what a result becomes for a variable (number,
// text, comment), how many decimals its text shows and how symbols explain
// texts such as "<5". No database: variables are built in memory.
#include "core/ConfigStore.h"
#include "core/TextLogger.h"
#include "import/WriteRules.h"
#include "source/UnitConverter.h"
#include "source/VariableRecord.h"

#include <gtest/gtest.h>

#include <optional>

// Lets gtest print QString values as quoted text in failure messages, so mismatched expectations
// show up readably.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace limsbridge;
using namespace limsbridge::WriteRules;

namespace {

// One SymbolPrefix case: the name labels the test, text is the input and prefix the expected
// result.
struct PrefixCase {
    const char* name;
    QString text;
    QString prefix;
};

class SymbolPrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(SymbolPrefixTest, IsTheTextBeforeTheFirstNumber) {
    EXPECT_EQ(SymbolPrefix(GetParam().text), GetParam().prefix);
}

// A number may start with a digit, a point, or a minus followed by either, so "~-.5" gives "~". A
// trailing minus starts nothing, so "ND-" is kept whole. With no number, the whole trimmed text is
// the prefix; a blank before the number, as in "< 0.5", stays in the prefix.
INSTANTIATE_TEST_SUITE_P(
    Texts, SymbolPrefixTest,
    ::testing::Values(PrefixCase{"LessThan", "<5", "<"}, PrefixCase{"BlankBeforeNumber", "< 0.5", "< "},
                      PrefixCase{"NegativeNumber", ">-3", ">"}, PrefixCase{"NoNumber", "ND", "ND"},
                      PrefixCase{"NoNumberTrimmed", "  ND x ", "ND x"}, PrefixCase{"NumberFirst", "5 mg", ""},
                      PrefixCase{"PointStartsANumber", "<.5", "<"}, PrefixCase{"MinusThenPoint", "~-.5", "~"},
                      PrefixCase{"TrailingMinusIsNoNumber", "ND-", "ND-"}, PrefixCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// decimalPlaces is the variable's setting. The cases named Keep use 9999, and then the count comes
// from the result text itself.
struct DecimalsCase {
    const char* name;
    QVariant result;
    qint32 decimalPlaces;
    qint32 decimals;
};

class DecimalsToShowTest : public ::testing::TestWithParam<DecimalsCase> {};

TEST_P(DecimalsToShowTest, CountsDecimals) {
    EXPECT_EQ(DecimalsToShow(GetParam().result, GetParam().decimalPlaces), GetParam().decimals);
}

// "5.10" gives 2, the characters after the point. "10" has no point, so its length of 2 counts.
// "1.2.345" counts everything after the first point, "2.345", which is 5. Blanks around " 10 " are
// not counted.
INSTANTIATE_TEST_SUITE_P(Results, DecimalsToShowTest,
                         ::testing::Values(DecimalsCase{"Configured", "7.25", 1, 1},
                                           DecimalsCase{"ConfiguredZero", "7.25", 0, 0},
                                           DecimalsCase{"KeepAfterPoint", "5.10", 9999, 2},
                                           DecimalsCase{"KeepWholeLength", "10", 9999, 2},
                                           DecimalsCase{"KeepFirstPoint", "1.2.345", 9999, 5},
                                           DecimalsCase{"KeepSymbolText", "<0.125", 9999, 3},
                                           DecimalsCase{"KeepBlanksAreNoDigits", " 10 ", 9999, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// One FormatValueText case: a value, a minimum number of decimals and the text expected back.
struct FormatCase {
    const char* name;
    QVariant value;
    qint32 decimals;
    QString text;
};

class FormatValueTextTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatValueTextTest, PadsOnlyTextsWithADecimalPoint) {
    EXPECT_EQ(FormatValueText(GetParam().value, GetParam().decimals), GetParam().text);
}

// Only texts with a point get padded, so 5.0 stays "5" and longer decimals are never cut. 10 *
// 0.55 is not exactly 5.5 in binary but still prints "5.50". Symbol text like "<0.5" is padded
// after its number, "ND" is only trimmed, and very small numbers come out in exponent form.
INSTANTIATE_TEST_SUITE_P(Values, FormatValueTextTest,
                         ::testing::Values(FormatCase{"Padded", 5.1, 2, "5.10"},
                                           FormatCase{"WholeNumberStays", 5.0, 2, "5"},
                                           FormatCase{"EnoughDecimals", 7.25, 2, "7.25"},
                                           FormatCase{"MoreDecimalsKept", 7.256, 2, "7.256"},
                                           FormatCase{"BinaryNoiseHidden", 10 * 0.55, 2, "5.50"},
                                           FormatCase{"SymbolText", QString("<0.5"), 3, "<0.500"},
                                           FormatCase{"SymbolWithoutNumber", QString(" ND "), 2, "ND"},
                                           FormatCase{"SmallNumber", 0.00001, 2, "1E-05"},
                                           FormatCase{"Negative", -2.5, 3, "-2.500"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A variable as the matcher builds it.
std::shared_ptr<VariableRecord> variable(const QString& vartype, qint16 decPlaces,
                                         const QString& units = {}) {
    // Every variable gets the same facility and id; only the type, decimal places and units differ
    // between cases.
    auto V = std::make_shared<VariableRecord>();
    V->setVartype(vartype);
    V->setDecPlaces(decPlaces);
    V->setUnits(units);
    V->setFacilID("FAC1");
    V->setId(7);
    return V;
}

// The converter with the default table plus "src" -> "dst" by 0.55.
const UnitConverter& converter() {
    // Built once for the whole process and shared by every ChooseValue case. The extra entry
    // converts "src" to "dst" by 0.55, so 10 becomes 5.5.
    static const UnitConverter instance = [] {
        ConfigStore config;
        UnitConverter::DefineTree(config);
        config.setItem("TARGET\\UNITCONVERT\\UNIT100\\ENABLED", "TRUE");
        config.setItem("TARGET\\UNITCONVERT\\UNIT100\\FROMUNIT", "src");
        config.setItem("TARGET\\UNITCONVERT\\UNIT100\\FACTOR", "0.55");
        config.setItem("TARGET\\UNITCONVERT\\UNIT100\\TOUNIT", "dst");
        // The converter keeps the log it was read with, for as long as it lives.
        static TextLogger quiet;
        UnitConverter converter;
        converter.Init(config, quiet);
        return converter;
    }();
    return instance;
}

// One ChooseValue case: the variable's type, decimals and target units, the incoming result and
// its units, and the expected choice. number and text only matter when writeValue is true.
struct ChoiceCase {
    const char* name;
    QString vartype;
    qint16 decPlaces;
    QString targetUnits;
    QVariant result;
    QString sourceUnits;
    bool writeValue;
    double number;
    QString text;
    std::optional<QString> comment; //!< nullopt: no comment
};

class ChooseValueTest : public ::testing::TestWithParam<ChoiceCase> {
protected:
    // Type "T" gets a limited list of Clear and Cloudy, and "B" an unlimited one. Only cases whose
    // name starts with "Symbol" get symbols, so the other cases show behaviour without any
    // symbols.
    static std::shared_ptr<VariableRecord> withRules(const ChoiceCase& c) {
        auto V = variable(c.vartype, c.decPlaces, c.targetUnits);
        if (c.vartype == "T") {
            V->setLimitToLIST(true);
            V->LoadTextListHash("Clear\tCloudy");
        }
        if (c.vartype == "B")
            V->setLimitToLIST(false); // unlimited: the list is never loaded
        if (QString(c.name).startsWith("Symbol")) {
            V->setAllowSymbol(true);
            // The cases show what each symbol does: "<" halves its number, ">" multiplies by 10,
            // "~" doubles, "ND" stores 0.1 with or without a number, and "NA" stores 0.
            V->AddSymbol("<", true, 2, 0);
            V->AddSymbol("ND", false, 4, 0.1);
            V->AddSymbol(">", true, 3, 10);
            V->AddSymbol("~", true, 6, 0);
            V->AddSymbol("NA", false, 1, 0);
        }
        return V;
    }
};

TEST_P(ChooseValueTest, DecidesNumberTextAndComment) {
    const ChoiceCase& c = GetParam();
    const ValueChoice choice = ChooseValue(c.result, *withRules(c), c.sourceUnits, converter());
    EXPECT_EQ(choice.writeValue, c.writeValue);
    // When nothing is written, number and text are left unchecked; only the comment matters then.
    if (c.writeValue) {
        EXPECT_DOUBLE_EQ(choice.number, c.number);
        EXPECT_EQ(choice.text, c.text);
    }
    if (c.comment) {
        EXPECT_FALSE(choice.commentPart.isNull());
        EXPECT_EQ(choice.commentPart.toString(), *c.comment);
    } else {
        EXPECT_TRUE(choice.commentPart.isNull()) << choice.commentPart.toString().toStdString();
    }
}

// 7.25 rounded to one decimal gives 7.3, and -2.345 to two gives -2.35, half away from zero. In
// the mg/l to ug/l cases the expected values show a factor of 1000: 0.01234 becomes 12.34, rounded
// to 12.3. "cloudy" matches Cloudy regardless of case and stores 2, Cloudy's place in the list,
// while its text keeps the arriving case.
INSTANTIATE_TEST_SUITE_P(
    Results, ChooseValueTest,
    ::testing::Values(
        ChoiceCase{"RoundedToOneDecimal", "P", 1, "", "7.25", "", true, 7.3, "7.3", std::nullopt},
        ChoiceCase{"KeptAsItArrives", "P", 9999, "", "7.25", "", true, 7.25, "7.25", std::nullopt},
        ChoiceCase{"TrailingZeroKeptInText", "P", 9999, "", "5.10", "", true, 5.1, "5.10", std::nullopt},
        ChoiceCase{"ConvertedTextAsksForTwoDecimals", "P", 9999, "dst", "10", "src", true, 5.5, "5.50",
                   std::nullopt},
        ChoiceCase{"ConvertedThenRounded", "H", 1, "ug/l", "0.01234", "mg/l", true, 12.3, "12.3",
                   std::nullopt},
        ChoiceCase{"HalfAwayFromZero", "P", 2, "", "-2.345", "", true, -2.35, "-2.35", std::nullopt},
        ChoiceCase{"BlanksAroundANumber", "P", 2, "", " 4.5 ", "", true, 4.5, "4.50", std::nullopt},
        ChoiceCase{"TextInList", "T", 0, "", "cloudy", "", true, 2, "cloudy", std::nullopt},
        ChoiceCase{"TextOutsideList", "T", 0, "", "Rain", "", false, 0, "", QString("Rain")},
        ChoiceCase{"UnlimitedTextStoresOne", "B", 0, "", "Drizzle", "", true, 1, "Drizzle", std::nullopt},
        ChoiceCase{"NoSymbolsMakesAComment", "P", 2, "", " n/a ", "", false, 0, "", QString("n/a")},
        ChoiceCase{"SymbolLessThanHalved", "P", 2, "", "<5", "", true, 2.5, "<5", std::nullopt},
        ChoiceCase{"SymbolLessThanConvertedAndPadded", "P", 2, "ug/l", "<0.005", "mg/l", true, 2.5, "<5",
                   std::nullopt},
        ChoiceCase{"SymbolNotDetectedTakesFactor", "P", 2, "", "ND", "", true, 0.1, "ND", std::nullopt},
        ChoiceCase{"SymbolNotDetectedWithNumberTakesFactor", "P", 2, "", "ND 5", "", true, 0.1, "ND5",
                   std::nullopt},
        ChoiceCase{"SymbolGreaterThanTimesFactor", "P", 9999, "", ">1.5", "", true, 15, ">1.5", std::nullopt},
        ChoiceCase{"SymbolTildeDoubled", "P", 9999, "", "~ 2", "", true, 4, "~2", std::nullopt},
        ChoiceCase{"SymbolOtherRuleStoresZero", "P", 9999, "", "NA", "", true, 0, "NA", std::nullopt},
        ChoiceCase{"SymbolUnknownTextMakesAComment", "P", 2, "", "purple", "", false, 0, "",
                   QString("purple")},
        ChoiceCase{"SymbolUnknownWordsMakeAComment", "P", 2, "", "ND x", "", false, 0, "", QString("ND x")},
        ChoiceCase{"SymbolNumericSymbolWithoutNumberMakesAComment", "P", 2, "", "<5x", "", false, 0, "",
                   QString("<5x")},
        ChoiceCase{"SymbolWithUnreadableNumberGivesNothing", "P", 2, "", "ND 5x", "", false, 0, "",
                   std::nullopt},
        ChoiceCase{"ThousandsSeparatorsGroupTheWholePart", "P", 9999, "", "12,345,678.5", "", true,
                   12345678.5, "12345678.5", std::nullopt},
        ChoiceCase{"DecimalCommaMakesAComment", "P", 2, "", "1,5", "", false, 0, "", QString("1,5")},
        ChoiceCase{"CommaBeforeFourDigitsMakesAComment", "P", 2, "", "1,5000", "", false, 0, "",
                   QString("1,5000")},
        ChoiceCase{"SymbolWithADecimalCommaMakesAComment", "P", 2, "", "<1,5", "", false, 0, "",
                   QString("<1,5")},
        ChoiceCase{"BlankResultChoosesNothing", "P", 2, "", "  ", "", false, 0, "", std::nullopt},
        ChoiceCase{"NullResultChoosesNothing", "T", 0, "", QVariant(), "", false, 0, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// One AssembleComment case: the comment part chosen for the value, the source's own comment and
// the expected joined text; nullopt expects a null result.
struct CommentCase {
    const char* name;
    QVariant part;
    QString sourceComment;
    std::optional<QString> comment;
};

class AssembleCommentTest : public ::testing::TestWithParam<CommentCase> {};

TEST_P(AssembleCommentTest, JoinsWithSemicolon) {
    const QVariant comment = AssembleComment(GetParam().part, GetParam().sourceComment);
    if (GetParam().comment)
        EXPECT_EQ(comment.toString(), *GetParam().comment);
    else
        EXPECT_TRUE(comment.isNull());
}

// Both parts are trimmed and joined with "; ". Blank parts drop out, and when both are blank the
// result is null, not an empty string.
INSTANTIATE_TEST_SUITE_P(Comments, AssembleCommentTest,
                         ::testing::Values(CommentCase{"Neither", QVariant(), "  ", std::nullopt},
                                           CommentCase{"PartOnly", QString("x"), "", QString("x")},
                                           CommentCase{"SourceOnly", QVariant(), " y ", QString("y")},
                                           CommentCase{"Both", QString(" x "), " y", QString("x; y")}),
                         [](const auto& info) { return std::string(info.param.name); });

// One IsDefaultStatus case: a status value and whether it counts as the default.
struct StatusCase {
    const char* name;
    QVariant status;
    bool isDefault;
};

class IsDefaultStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(IsDefaultStatusTest, IsOneOrNone) {
    EXPECT_EQ(IsDefaultStatus(GetParam().status), GetParam().isDefault);
}

// Missing, database null, empty, and 1 as text, integer, double or "1.0" all count as default; 2,
// 0 and words do not.
INSTANTIATE_TEST_SUITE_P(
    Statuses, IsDefaultStatusTest,
    ::testing::Values(StatusCase{"Missing", QVariant(), true},
                      StatusCase{"DatabaseNull", QVariant(QMetaType::fromType<QString>()), true},
                      StatusCase{"Empty", QString(""), true}, StatusCase{"OneAsText", QString("1"), true},
                      StatusCase{"OneAsInteger", 1, true}, StatusCase{"OneAsDouble", 1.0, true},
                      StatusCase{"OnePointZero", QString("1.0"), true},
                      StatusCase{"Two", QString("2"), false}, StatusCase{"Zero", 0, false},
                      StatusCase{"NotANumber", QString("Approved"), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
