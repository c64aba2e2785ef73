/*
 * Tests a generic keyed table against exact layouts, which Keys, Values, slotIndex and
 * slotCapacity make visible. The table's behaviour under test has four parts. Each key hashes to a
 * signed 32-bit code whose remainder picks a bucket. Entries come back by bucket number, and
 * within a bucket by insertion order. Entries take slots, numbered from 1: a freed slot is reused
 * first, then unused ones in ascending order, and the table grows by exactly the chunk only when
 * no slot is free. Wrong keys, duplicate keys and empty tables raise RaisedError with a fixed
 * number and description.
 */
#include "core/HashTable.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace limsbridge;

namespace {

// The hash written out the long way: the Windows-1252 bytes copied into a
// zero-filled array of little-endian 32-bit integers, which are XOR-ed.
qint32 referenceHash(const QByteArray& bytes) {
    // (size - 1) / 4 truncates toward zero, so an empty array still gets one zero word and hashes
    // to 0. "ABCDE" (5 bytes) gets 4 / 4 + 1 = 2 words, its 'E' landing in the low lane of the
    // second word.
    std::vector<quint32> words(std::size_t((bytes.size() - 1) / 4 + 1), 0);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        words[std::size_t(i / 4)] |= quint32(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
    quint32 code = 0;
    for (const quint32 word : words)
        code ^= word;
    return static_cast<qint32>(code);
}

// Runs the operation and returns the error it raised; number -1 when none.
struct Raised {
    // -1 is the value left when no RaisedError came out. Any other exception is not caught and so
    // fails the test.
    long number = -1;
    QString description;
};
Raised raisedBy(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RaisedError& error) {
        return {error.number(), error.description()};
    }
    return {};
}

} // namespace

struct HashCodeRow {
    const char* name;
    QString key;
    qint32 expected;
};

// Every row is checked twice: against a fixed code, and against the long-way hash of the key's
// code-page bytes, so the table and the reference must agree. "ABCDABCD" cancels to 0 because its
// two words are equal. "°C" gives 0xB0 in lane 0 and 0x43 in lane 1, that is 0x43B0. 0x80808080
// has the top bit set and so is negative as qint32.
TEST(HashTable, HashCodeIsXorOfLittleEndianWordsOfTheAnsiBytes) {
    const HashCodeRow rows[] = {
        {"one character", "A", 0x41},
        {"four characters fill one word", "ABCD", 0x44434241},
        {"fifth character pads a second word", "ABCDE", 0x44434241 ^ 0x45},
        {"eight characters, two full words", "ABCDABCD", 0},
        {"degree sign is byte B0", QString::fromUtf8("°C"), 0x43B0},
        {"micro sign is byte B5", QString::fromUtf8("µg/l"), 0x6C2F67B5},
        {"euro sign is byte 80", QString::fromUtf8("€"), 0x80},
        {"high byte in the top lane gives a negative code", QString::fromUtf8("€€€€"),
         static_cast<qint32>(0x80808080u)},
        {"character outside the code page hashes as '?'", QString::fromUtf8("Ω"), 0x3F},
    };
    for (const HashCodeRow& row : rows) {
        EXPECT_EQ(HashTable<QString>::HashCode(row.key), row.expected) << row.name;
        EXPECT_EQ(HashTable<QString>::HashCode(row.key), referenceHash(Ansi::fromUnicode(row.key)))
            << row.name;
    }
}

// A default table starts with no keys, 1024 buckets and 2048 slots, and compares keys with their
// case.
TEST(HashTable, NewTableHas1024BucketsAnd2048Slots) {
    HashTable<QString> table;
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.slotCapacity(), 2048);
    EXPECT_FALSE(table.IgnoreCase());
    // "A" (65) and "AD" (0x4441 = 17473 = 17 * 1024 + 65) share bucket 65 of
    // 1024, "B" is alone in bucket 66: bucket order, then insertion order.
    table.Add("AD", "1");
    table.Add("B", "2");
    table.Add("A", "3");
    EXPECT_EQ(table.Keys(), (QList<QString>{"AD", "A", "B"}));
    EXPECT_EQ(table.Values(), (QList<QString>{"1", "3", "2"}));
}

TEST(HashTable, NegativeHashCodeLandsInANonNegativeBucket) {
    // With three buckets: "0" -> 0, "1" -> 1, "2" -> 2, and the code of
    // "€€€€" (-2139062144) leaves remainder -2, that is bucket 1. Taking the
    // code unsigned or its absolute value would put it into bucket 2.
    HashTable<int> table;
    table.SetSize(3, 8, 8);
    table.Add("2", 2);
    table.Add("1", 1);
    table.Add(QString::fromUtf8("€€€€"), 4);
    table.Add("0", 0);
    // Bucket 1 holds "1" and then "€€€€" in the order they were added, between bucket 0 ("0") and
    // bucket 2 ("2").
    EXPECT_EQ(table.Keys(), (QList<QString>{"0", "1", QString::fromUtf8("€€€€"), "2"}));
    EXPECT_EQ(table.Item(QString::fromUtf8("€€€€")), 4);
}

TEST(HashTable, ChainKeepsInsertionOrderAcrossOtherBuckets) {
    // Sixteen buckets: "Q" (81) and "A" (65) both land in bucket 1.
    HashTable<int> table;
    table.SetSize(16, 4, 4);
    table.Add("Q", 1);
    table.Add("B", 2);
    table.Add("A", 3);
    table.Add("a", 4); // 97 -> bucket 1 as well
    // "B" (66) lands in bucket 2, so the whole bucket-1 chain Q, A, a comes first even though B
    // was added between its members.
    EXPECT_EQ(table.Keys(), (QList<QString>{"Q", "A", "a", "B"}));
    EXPECT_EQ(table.Values(), (QList<int>{1, 3, 4, 2}));
}

// "AH" is 0x4841 = 18497 = 18 * 1024 + 65, so "A", "AD" and "AH" form one chain and take slots 1,
// 2 and 3.
TEST(HashTable, RemovingTheMiddleOfAChainKeepsTheOthersAndReusesItsSlot) {
    HashTable<QString> table;
    table.SetSize(1024, 8, 8);
    for (const char* key : {"A", "AD", "AH"}) // one chain in bucket 65
        table.Add(key, QString::fromLatin1(key).toLower());
    ASSERT_EQ(table.slotIndex("AD"), 2);

    table.Remove("AD");
    EXPECT_EQ(table.Count(), 2);
    EXPECT_FALSE(table.Exists("AD"));
    EXPECT_EQ(table.Item("A"), "a");
    EXPECT_EQ(table.Item("AH"), "ah");
    EXPECT_EQ(table.Keys(), (QList<QString>{"A", "AH"}));

    table.Add("Z", "z");
    EXPECT_EQ(table.slotIndex("Z"), 2) << "the freed slot is handed out first";
    table.Add("AD", "again");
    EXPECT_EQ(table.slotIndex("AD"), 4) << "then the unused slots in ascending order";
    // Re-added, "AD" goes to the end of bucket 65's chain, after "AH"; "Z" (90) sits in bucket 90.
    EXPECT_EQ(table.Keys(), (QList<QString>{"A", "AH", "AD", "Z"}));
}

// "AL" is 0x4C41 = 19521 = 19 * 1024 + 65. Appended after "AD" once "AH" has gone, it shows that
// removing the tail left the chain's end correct.
TEST(HashTable, RemovingTheHeadOrTailOfAChain) {
    HashTable<int> table;
    for (const char* key : {"A", "AD", "AH"})
        table.Add(key, 0);
    table.Remove("A");
    EXPECT_EQ(table.Keys(), (QList<QString>{"AD", "AH"}));
    table.Remove("AH");
    EXPECT_EQ(table.Keys(), (QList<QString>{"AD"}));
    table.Add("AL", 0);
    EXPECT_EQ(table.Keys(), (QList<QString>{"AD", "AL"}));
    table.Remove("AD");
    table.Remove("AL");
    EXPECT_EQ(table.Count(), 0);
    EXPECT_FALSE(table.Exists("AD"));
}

struct GrowthRow {
    const char* name;
    qint32 initialSlots;
    qint32 growthChunk;
    int adds;
    qint32 expectedCapacity;
};

// With 4 initial slots and a chunk of 3, the 5th add finds no free slot and grows the table to 7,
// and the 8th grows it to 10. With 1 slot and a chunk of 5, 12 adds need three chunks: 1 + 15 =
// 16.
TEST(HashTable, GrowsByExactlyTheChunkWhenTheFreeListRunsEmpty) {
    const GrowthRow rows[] = {
        {"within the initial slots", 4, 3, 4, 4},
        {"one more than the initial slots", 4, 3, 5, 7},
        {"fills the first chunk", 4, 3, 7, 7},
        {"needs a second chunk", 4, 3, 8, 10},
        {"chunk of one", 2, 1, 9, 9},
        {"no initial slots beyond the reserved one", 1, 5, 12, 16},
    };
    for (const GrowthRow& row : rows) {
        HashTable<int> table;
        table.SetSize(8, row.initialSlots, row.growthChunk);
        for (int i = 0; i < row.adds; ++i)
            table.Add("K" + QString::number(i), i);
        EXPECT_EQ(table.slotCapacity(), row.expectedCapacity) << row.name;
        EXPECT_EQ(table.Count(), row.adds) << row.name;
        for (int i = 0; i < row.adds; ++i) {
            EXPECT_EQ(table.Item("K" + QString::number(i)), i) << row.name;
            EXPECT_EQ(table.slotIndex("K" + QString::number(i)), i + 1)
                << row.name << ": slots in ascending order";
        }
    }
}

// A slot count or chunk below one keeps the earlier value: after SetSize(32, 0, -5) the table
// holds 4 slots and grows by 3, so 5 adds give 7. SetSize also clears the entries. RemoveAll goes
// back to the 4 initial slots rather than the grown 7, and Keys of an empty table raises 9.
TEST(HashTable, SetSizeBelowOneKeepsTheCurrentSlotCountsAndEmptiesTheTable) {
    HashTable<int> table;
    table.SetSize(8, 4, 3);
    table.Add("X", 1);
    table.SetSize(32, 0, -5);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_FALSE(table.Exists("X"));
    EXPECT_EQ(table.slotCapacity(), 4);
    for (int i = 0; i < 5; ++i)
        table.Add("K" + QString::number(i), i);
    EXPECT_EQ(table.slotCapacity(), 7);

    table.RemoveAll();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.slotCapacity(), 4);
    EXPECT_EQ(raisedBy([&] { table.Keys(); }).number, 9);
}

// "ABCD" and "DCBA" give different codes (0x44434241 and 0x41424344), so word order matters.
// "ABCDE" spills into a second word. "°c" is not found because case counts by default.
TEST(HashTable, KeysOfFourAndFiveCharactersAndAnsiKeysAreFound) {
    const QStringList keys = {"ABCD",
                              "ABCDE",
                              "DCBA",
                              QString::fromUtf8("°C"),
                              QString::fromUtf8("µg/l"),
                              QString::fromUtf8("€"),
                              QString::fromUtf8("mg/m³")};
    HashTable<QString> table;
    for (const QString& key : keys)
        table.Add(key, key + "=");
    EXPECT_EQ(table.Count(), keys.size());
    for (const QString& key : keys) {
        EXPECT_TRUE(table.Exists(key)) << key.toStdString();
        EXPECT_EQ(table.Item(key), key + "=") << key.toStdString();
    }
    EXPECT_FALSE(table.Exists(QString::fromUtf8("°c")));
}

// A missing key gives a default-constructed value (a null string, an invalid QVariant, 0.0) and is
// not added.
TEST(HashTable, ItemGetOfAMissingKeyIsEmptyAndAddsNothing) {
    HashTable<QString> text;
    text.Add("A", "x");
    EXPECT_TRUE(text.Item("B").isNull());
    EXPECT_EQ(text.Count(), 1);

    HashTable<QVariant> variants;
    EXPECT_FALSE(variants.Item("B").isValid());
    EXPECT_EQ(variants.Count(), 0);

    HashTable<double> numbers;
    EXPECT_EQ(numbers.Item("B"), 0.0);
}

// Replacing a value reuses the key's slot, so the count stays 1 and the table does not grow.
TEST(HashTable, ItemLetReplacesOrAdds) {
    HashTable<QString> table;
    table.setItem("A", "1");
    EXPECT_EQ(table.Count(), 1);
    table.setItem("A", "2");
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Item("A"), "2");
    EXPECT_EQ(table.slotCapacity(), 2048);
}

TEST(HashTable, ObjectValuesAreSharedNotCopied) {
    struct Record {
        int id = 0;
    };
    HashTable<std::shared_ptr<Record>> table;
    auto record = std::make_shared<Record>();
    table.setItem("R", record);
    // The table hands back the same object it was given, so a change made through Item is seen by
    // the caller's pointer. A missing key yields an empty pointer.
    EXPECT_EQ(table.Item("R").get(), record.get());
    EXPECT_EQ(table.Values().front().get(), record.get());
    table.Item("R")->id = 7;
    EXPECT_EQ(record->id, 7);
    EXPECT_EQ(table.Item("missing"), nullptr);
}

// With case ignored, keys are stored upper-cased: "a1" comes back from Keys as "A1", and adding
// "A1" then counts as a duplicate (457). "µg" upper-cases outside the code page, yet "µG" still
// finds it. SetSize keeps the switch.
TEST(HashTable, KeysDifferingInCaseAreDistinctUnlessIgnoreCaseIsOn) {
    HashTable<int> exact;
    exact.Add("A1", 1);
    exact.Add("a1", 2);
    EXPECT_EQ(exact.Count(), 2);
    EXPECT_EQ(exact.Item("a1"), 2);

    HashTable<int> folded;
    folded.setIgnoreCase(true);
    EXPECT_TRUE(folded.IgnoreCase());
    folded.Add("a1", 1);
    EXPECT_EQ(folded.Keys(), (QList<QString>{"A1"}));
    EXPECT_TRUE(folded.Exists("A1"));
    EXPECT_EQ(folded.Item("A1"), 1);
    EXPECT_EQ(raisedBy([&] { folded.Add("A1", 2); }).number, 457);
    folded.setItem(QString::fromUtf8("µg"), 3); // upper-cases to U+039C, outside the code page
    EXPECT_EQ(folded.Item(QString::fromUtf8("µG")), 3);
    folded.Remove("A1");
    EXPECT_FALSE(folded.Exists("a1"));

    folded.SetSize(16);
    EXPECT_TRUE(folded.IgnoreCase()) << "SetSize keeps the switch";
}

// The switch can change only while the table is empty: otherwise it raises 1001 and leaves the
// setting as it was. After RemoveAll the change is allowed.
TEST(HashTable, IgnoreCaseCannotChangeWhileNotEmpty) {
    HashTable<int> table;
    table.Add("a", 1);
    const Raised error = raisedBy([&] { table.setIgnoreCase(true); });
    EXPECT_EQ(error.number, 1001);
    EXPECT_EQ(error.description, "The Hash Table isn't empty");
    EXPECT_FALSE(table.IgnoreCase());
    table.RemoveAll();
    table.setIgnoreCase(true);
    EXPECT_TRUE(table.IgnoreCase());
}

struct ErrorRow {
    const char* name;
    std::function<void(HashTable<QString>&)> operation;
    long number;
    QString description;
};

// Each row starts from a fresh table holding "K". Number 1001 is used both for an empty key and,
// in the test above, for a table that is not empty. Keys and Values raise 9 whether the table was
// emptied by RemoveAll or by removing its last key.
TEST(HashTable, ErrorsCarryTheirNumbersAndDescriptions) {
    const QString invalidKey = "Invalid key";
    const ErrorRow rows[] = {
        {"Exists with empty key", [](auto& t) { t.Exists(""); }, 1001, invalidKey},
        {"Add with empty key", [](auto& t) { t.Add("", "v"); }, 1001, invalidKey},
        {"Item get with empty key", [](auto& t) { t.Item(""); }, 1001, invalidKey},
        {"Item let with empty key", [](auto& t) { t.setItem("", "v"); }, 1001, invalidKey},
        {"Remove with empty key", [](auto& t) { t.Remove(""); }, 1001, invalidKey},
        {"Add of a stored key", [](auto& t) { t.Add("K", "new"); }, 457,
         "This key is already associated with an element of this collection"},
        {"Remove of a missing key", [](auto& t) { t.Remove("missing"); }, 5,
         "Invalid procedure call or argument"},
        {"Keys of an empty table",
         [](auto& t) {
             t.RemoveAll();
             t.Keys();
         },
         9, "Subscript out of range"},
        {"Values of an empty table",
         [](auto& t) {
             t.Remove("K");
             t.Values();
         },
         9, "Subscript out of range"},
        {"SetSize without buckets", [](auto& t) { t.SetSize(0, 8, 8); }, 9, "Subscript out of range"},
    };
    for (const ErrorRow& row : rows) {
        HashTable<QString> table;
        table.Add("K", "old");
        const Raised error = raisedBy([&] { row.operation(table); });
        EXPECT_EQ(error.number, row.number) << row.name;
        EXPECT_EQ(error.description, row.description) << row.name;
        // Comparing against std::string compares the name's text; comparing two const char* would
        // compare only their addresses. The duplicate add, the missing remove and the zero-bucket
        // SetSize must all leave "K" and its value untouched.
        if (row.number == 457 || row.number == 5 || row.name == std::string("SetSize without buckets")) {
            EXPECT_EQ(table.Count(), 1) << row.name << ": nothing changes";
            EXPECT_EQ(table.Item("K"), "old") << row.name << ": nothing changes";
        }
    }
}
