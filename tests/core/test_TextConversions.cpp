#include "core/TextConversions.h"

#include <gtest/gtest.h>

using namespace limsbridge;

TEST(TextConversions, IsNumericAndToDouble) {
    struct Row {
        const char* text;
        bool numeric;
        double value;
    };
    // Leading and trailing spaces and a leading sign are accepted, "&H10" reads as hexadecimal 16,
    // and "1e3" as 1000. Incomplete forms such as "1e", "-", "." and "1.2.3" are refused.
    const Row rows[] = {
        {"12", true, 12},  {" -3 ", true, -3},        {"2.5", true, 2.5},
        {".5", true, 0.5}, {"1,234.5", true, 1234.5}, {"1e3", true, 1000},
        {"+7", true, 7},   {"&H10", true, 16},        {"", false, 0},
        {"abc", false, 0}, {"12abc", false, 0},       {"1e", false, 0},
        {"-", false, 0},   {".", false, 0},           {"1.2.3", false, 0},
        {",5", false, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TextConversions::IsNumeric(QString(row.text)), row.numeric) << row.text;
        const auto value = TextConversions::ToDouble(row.text);
        EXPECT_EQ(value.has_value(), row.numeric) << row.text;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, row.value) << row.text;
        }
    }
    // The QVariant overload counts a double variant as numeric and a null variant as not.
    EXPECT_TRUE(TextConversions::IsNumeric(QVariant(3.5)));
    EXPECT_FALSE(TextConversions::IsNumeric(QVariant()));
}

// A comma separates thousands only between groups of three digits; a result
// typed with a decimal comma is no number rather than one ten times too large.
TEST(TextConversions, ACommaIsAThousandsSeparatorOnlyBetweenGroupsOfThree) {
    struct Row {
        const char* text;
        std::optional<double> value;
    };
    // A group after a comma must have exactly three digits, and the part before the first comma at
    // most three. So "1,50" and "1,5000" are refused, and so are "1234,567" and "12,345,67".
    // European forms such as "1.500,25" fail too.
    const Row rows[] = {
        {"1,500", 1500},
        {"12,345,678.5", 12345678.5},
        {"-1,000", -1000},
        {"999,999", 999999},
        {"1,234e2", 123400},
        {" 1,500 ", 1500},
        {"1,5", std::nullopt},
        {"1,50", std::nullopt},
        {"1,5000", std::nullopt},
        {"1,,5", std::nullopt},
        {",5", std::nullopt},
        {"1,", std::nullopt},
        {"1,500,", std::nullopt},
        {"1,5.0", std::nullopt},
        {"1234,567", std::nullopt},
        {"12,345,67", std::nullopt},
        {"1.500,25", std::nullopt},
        {"0,25", std::nullopt},
    };
    for (const Row& row : rows) {
        // EXPECT_EQ on std::optional compares presence as well as value, so a nullopt row also
        // checks that no number comes back.
        EXPECT_EQ(TextConversions::ToDouble(row.text), row.value) << row.text;
        EXPECT_EQ(TextConversions::IsNumeric(QString(row.text)), row.value.has_value()) << row.text;
    }
}

TEST(TextConversions, CIntRoundsHalvesToEvenAndRefusesOverflow) {
    struct Row {
        double value;
        std::optional<qint16> result;
    };
    // Halves go to the even neighbour: 2.5→2, 3.5→4, -2.5→-2. 32767.6 would round to 32768, one
    // past the qint16 maximum, so it yields nullopt, and so does -32768.6.
    const Row rows[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {0.4, 0},
        {32767, 32767},
        {-32768, -32768},
        {32767.6, std::nullopt},
        {-32768.6, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TextConversions::CInt(row.value), row.result) << row.value;
    // A non-numeric string also gives nullopt rather than zero.
    EXPECT_EQ(TextConversions::CInt(QString("x")), std::nullopt);
}

TEST(TextConversions, ValReadsTheLeadingNumber) {
    struct Row {
        const char* text;
        double value;
    };
    // Val skips spaces between digits ("  1 2 3" → 123) and stops at the first character that
    // cannot continue the number ("3.1.4" → 3.1, "-4.5e2x" → -450). Text with no leading number
    // gives 0.
    const Row rows[] = {{"12abc", 12}, {"  1 2 3", 123}, {"-4.5e2x", -450},
                        {"abc", 0},    {"", 0},          {"3.1.4", 3.1}};
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(TextConversions::Val(row.text), row.value) << row.text;
}
