// The unit converter over the default conversion table and edited entries,
// with its log lines read back from a real log file.
#include "core/ConfigStore.h"
#include "core/TextLogger.h"
#include "source/UnitConverter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace limsbridge;

// Lets gtest print QString values in failure messages as quoted text instead of raw bytes.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The micro sign U+00B5 is built from its code point and joined to "g / L" in the conversion table
// below.
const QString kMicro = QString(QChar(0x00B5));

class UnitConvert : public ::testing::Test {
protected:
    // Verbosity 9 is high enough for both the "Added" and the "Converted" lines to reach the log
    // file. LogLinesFollowTheVerbosity lowers it to check this.
    void SetUp() override {
        // Stops the test if the temporary folder could not be created, since the log path points
        // there.
        ASSERT_TRUE(m_folder.isValid());
        m_logger = std::make_unique<TextLogger>();
        m_logger->setLogPath(m_folder.path());
        m_logger->setBufferLength(1);
        m_logger->setVerbosity(9);
        m_logger->setEnabled(true);
        // The converter's default keys go into m_config before each test, so setEntry and setItem
        // only override values that already exist.
        UnitConverter::DefineTree(m_config);
    }

    // Writes all four keys of entry n. For example, n = 29 gives keys such as
    // "TARGET\\UNITCONVERT\\UNIT29\\ENABLED".
    void setEntry(int n, const QString& enabled, const QString& from, const QString& factor,
                  const QString& to) {
        const QString base = "TARGET\\UNITCONVERT\\UNIT" + QString::number(n) + "\\";
        m_config.setItem(base + "ENABLED", enabled);
        m_config.setItem(base + "FROMUNIT", from);
        m_config.setItem(base + "FACTOR", factor);
        m_config.setItem(base + "TOUNIT", to);
    }

    // The log's lines without their "hh:mm:ss : " time stamps.
    QStringList logLines() const {
        QStringList lines;
        QFile file(m_logger->currentFile());
        // Returns an empty list when the logger has no current file yet or the file cannot be
        // opened.
        if (m_logger->currentFile().isEmpty() || !file.open(QIODevice::ReadOnly))
            return lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
            lines.append(line.mid(11));
        return lines;
    }
    // Rereads the whole file on each call, so counts taken before and after a conversion show
    // exactly what that call logged.
    QStringList linesStartingWith(const QString& prefix) const {
        QStringList matching;
        for (const QString& line : logLines()) {
            if (line.startsWith(prefix))
                matching.append(line);
        }
        return matching;
    }
    // Conversion lines have no blank before the colon, unlike the "UnitConverter : Added" lines,
    // so each prefix must match exactly.
    QStringList conversionLines() const { return linesStartingWith("UnitConverter: Converted"); }

    QTemporaryDir m_folder;
    std::unique_ptr<TextLogger> m_logger;
    ConfigStore m_config;
};

} // namespace

// The logged units are normalised: lowercased, with blanks removed. For example, "deg C" becomes
// degc and "CFU / 100 mL" becomes cfu/100ml. Temperatures use formulas, so 212 degf gives 100 degc
// and -40 gives -40 either way. Other units use a factor: 250 µg/l times 0.001 gives 0.25 mg/l,
// and 3 ng/l times 0.000001 is logged as 0.000003.
TEST_F(UnitConvert, DefaultTableConversions) {
    UnitConverter converter;
    converter.Init(m_config, *m_logger);
    ASSERT_TRUE(converter.isActive());
    struct Row {
        const char* name;
        double value;
        QString from;
        QString to;
        double expected;
        const char* logLine;
    };
    const Row rows[] = {
        {"Fahrenheit", 212, "DegF", "degc", 100, "UnitConverter: Converted 212 [degf] to 100 [degc]"},
        {"Celsius with blank", 100, "deg C", "DEGF", 212,
         "UnitConverter: Converted 100 [degc] to 212 [degf]"},
        {"micro sign with blanks", 250, kMicro + "g / L", "mg/l", 0.25,
         "UnitConverter: Converted 250 [\u00B5g/l] to 0.25 [mg/l]"},
        {"colonies per ml to per 100 ml", 5, "cfu/1ml", "cfu/100ml", 500,
         "UnitConverter: Converted 5 [cfu/1ml] to 500 [cfu/100ml]"},
        {"colonies per 100 ml to per ml", 500, "CFU / 100 mL", "cfu/1ml", 5,
         "UnitConverter: Converted 500 [cfu/100ml] to 5 [cfu/1ml]"},
        {"nanograms", 3, "ng/l", "mg/l", 3e-6, "UnitConverter: Converted 3 [ng/l] to 0.000003 [mg/l]"},
        {"negative Celsius", -40, "degreec.", "degf", -40,
         "UnitConverter: Converted -40 [degreec.] to -40 [degf]"},
    };
    for (const Row& row : rows) {
        // Counts conversion lines before each call, so each row must add exactly one line, and
        // that line must be the last one.
        const qsizetype before = conversionLines().size();
        EXPECT_DOUBLE_EQ(converter.GetConvertedResult(row.value, row.from, row.to), row.expected) << row.name;
        const QStringList lines = conversionLines();
        ASSERT_EQ(lines.size(), before + 1) << row.name;
        EXPECT_EQ(lines.last(), QString::fromUtf8(row.logLine)) << row.name;
    }
}

// The defaults only fill keys the file lacks: a table saved with other
// factors keeps them, and a new file is written with the defaults.
TEST_F(UnitConvert, StoredFactorsWinOverTheDefaults) {
    const QString path = m_folder.path() + "/limsbridge.xml";
    {
        // This store lives only inside the block. It saves entries 17 and 18 with factors 0.01 and
        // 100, the reverse of their defaults 100 and 0.01.
        ConfigStore saved;
        saved.setPath(path);
        UnitConverter::DefineTree(saved);
        saved.setItem("TARGET\\UNITCONVERT\\UNIT17\\FACTOR", "0.01");
        saved.setItem("TARGET\\UNITCONVERT\\UNIT18\\FACTOR", "100");
        ASSERT_TRUE(saved.SaveConfig());
    }
    ConfigStore stored;
    stored.setPath(path);
    // The defaults are defined before ReadConfig, and the values read from the file replace them:
    // 5 cfu/1ml now gives 0.05 instead of 500.
    UnitConverter::DefineTree(stored);
    ASSERT_TRUE(stored.ReadConfig());
    UnitConverter fromFile;
    fromFile.Init(stored, *m_logger);
    EXPECT_DOUBLE_EQ(fromFile.GetConvertedResult(5, "cfu/1ml", "cfu/100ml"), 0.05);
    EXPECT_DOUBLE_EQ(fromFile.GetConvertedResult(0.05, "cfu/100ml", "cfu/1ml"), 5);

    // A fresh subfolder means ReadConfig finds no file at this path.
    const QString newPath = m_folder.path() + "/new/limsbridge.xml";
    ASSERT_TRUE(QDir().mkpath(m_folder.path() + "/new"));
    {
        ConfigStore created;
        created.setPath(newPath);
        UnitConverter::DefineTree(created);
        ASSERT_TRUE(created.ReadConfig()); // no file yet: one with the defaults is written
    }
    // Keys defined without the converter's defaults, so their values can only come from the file.
    ConfigStore reread;
    reread.setPath(newPath);
    reread.DefineTree("TARGET\\UNITCONVERT\\UNIT17\\FACTOR", "not read");
    reread.DefineTree("TARGET\\UNITCONVERT\\UNIT18\\FACTOR", "not read");
    ASSERT_TRUE(reread.ReadConfig());
    // These are the default factors that the created store wrote, proving that the defaults were
    // saved to the new file.
    EXPECT_EQ(reread.item("TARGET\\UNITCONVERT\\UNIT17\\FACTOR"), "100");
    EXPECT_EQ(reread.item("TARGET\\UNITCONVERT\\UNIT18\\FACTOR"), "0.01");
}

// Each case returns 7.5 unchanged, and none of them writes a conversion line. Pairs are looked up
// in order, so ng/l to mg/l being configured does not allow mg/l to ng/l.
TEST_F(UnitConvert, UnchangedWithoutLogLine) {
    UnitConverter converter;
    converter.Init(m_config, *m_logger);
    struct Row {
        const char* name;
        QString from;
        QString to;
    };
    const Row rows[] = {
        {"empty source unit", "", "mg/l"},
        {"blank source unit", "  ", "mg/l"},
        {"empty target unit", "mg/l", ""},
        {"equal units", "mg/l", "mg/l"},
        {"equal after normalising", "MG / L", "mg/l"},
        {"pair not configured", "mg/l", "ppm"},
        {"reverse of a one-way pair", "mg/l", "ng/l"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(converter.GetConvertedResult(7.5, row.from, row.to), 7.5) << row.name;
    EXPECT_TRUE(conversionLines().isEmpty());
}

TEST_F(UnitConvert, LoadLogsEachAddedConversionOnce) {
    UnitConverter converter;
    converter.Init(m_config, *m_logger);
    // The skipped duplicate shifts the indices. Index 10 is entry 11, index 11 is entry 13 (mg/kg
    // to ug/kg), and index 17 is entry 19, whose factor -1 marks degf to degc.
    const QStringList added = linesStartingWith("UnitConverter : Added");
    // 28 defaults, of which entry 12 repeats entry 11.
    ASSERT_EQ(added.size(), 27);
    EXPECT_EQ(added.at(0), "UnitConverter : Added 'ng/l -> 0.000001 -> mg/l' as a valid conversion.");
    EXPECT_EQ(added.at(3),
              QString::fromUtf8("UnitConverter : Added '\u00B5g/l -> 0.001 -> mg/l' as a valid conversion."));
    EXPECT_EQ(added.at(10), "UnitConverter : Added 'mg/kg -> 1000 -> mcg/kg' as a valid conversion.");
    EXPECT_EQ(added.at(11), "UnitConverter : Added 'mg/kg -> 1000 -> ug/kg' as a valid conversion.");
    EXPECT_EQ(added.at(17), "UnitConverter : Added 'degf -> -1 -> degc' as a valid conversion.");
    EXPECT_EQ(added.last(), "UnitConverter : Added 'degreec. -> -2 -> degf' as a valid conversion.");
}

TEST_F(UnitConvert, FirstDefinitionOfAPairWins) {
    // Entry 12 differs only in case and spacing, so it normalises to the same pair as entry 11.
    // Entry 11's factor 1000 stays, giving 2 × 1000 = 2000, and no line is logged for factor 5.
    setEntry(11, "TRUE", "mg/kg", "1000", "mcg/kg");
    setEntry(12, "TRUE", "MG/KG", "5", "mcg / kg");
    UnitConverter converter;
    converter.Init(m_config, *m_logger);
    EXPECT_EQ(converter.GetConvertedResult(2, "mg/kg", "mcg/kg"), 2000);
    EXPECT_EQ(linesStartingWith("UnitConverter : Added 'mg/kg -> 5").size(), 0);
}

TEST_F(UnitConvert, EditedEntries) {
    setEntry(29, "TRUE", "ppt", "-3", "ppm"); // not a temperature code: dropped
    setEntry(30, "TRUE", "gal", "lots", "l"); // not numeric: factor 1
    setEntry(31, "True", "kg", "1000", "g");  // not exactly TRUE: skipped
    setEntry(32, "TRUE", "", "2", "g");       // no source unit: dropped
    setEntry(33, "TRUE", "g", "0.001", "kg");
    setEntry(100, "TRUE", "lb", "0.45359237", "kg");
    UnitConverter converter;
    converter.Init(m_config, *m_logger);
    EXPECT_EQ(converter.GetConvertedResult(4, "ppt", "ppm"), 4);
    // The non-numeric factor became 1, so 4 stays 4, but the call still counts as a conversion.
    EXPECT_EQ(converter.GetConvertedResult(4, "gal", "l"), 4);
    EXPECT_EQ(conversionLines().size(), 1) << "the factor-1 conversion still counts as one";
    EXPECT_EQ(converter.GetConvertedResult(4, "kg", "g"), 4);
    // Entry 33 applies 1500 × 0.001 = 1.5.
    EXPECT_DOUBLE_EQ(converter.GetConvertedResult(1500, "g", "kg"), 1.5);
    // Entry 100 is still loaded: 2 × 0.45359237 = 0.90718474.
    EXPECT_DOUBLE_EQ(converter.GetConvertedResult(2, "lb", "kg"), 0.90718474);

    EXPECT_TRUE(linesStartingWith("UnitConverter : Added 'ppt").isEmpty());
    // The logged factor is the 1 used in place of "lots".
    EXPECT_EQ(linesStartingWith("UnitConverter : Added 'gal").value(0),
              "UnitConverter : Added 'gal -> 1 -> l' as a valid conversion.");
    EXPECT_TRUE(linesStartingWith("UnitConverter : Added 'kg").isEmpty());
    EXPECT_EQ(linesStartingWith("UnitConverter : Added 'lb").value(0),
              "UnitConverter : Added 'lb -> 0.45359237 -> kg' as a valid conversion.");
}

// With the master switch off, Init writes no lines at all, not even the "Added" lines, and every
// value passes through unchanged.
TEST_F(UnitConvert, DisabledConverterPassesEveryValue) {
    m_config.setItem("TARGET\\UNITCONVERT\\ENABLED", "FALSE");
    UnitConverter converter;
    converter.Init(m_config, *m_logger);
    EXPECT_FALSE(converter.isActive());
    EXPECT_EQ(converter.GetConvertedResult(212, "degf", "degc"), 212);
    EXPECT_EQ(converter.GetConvertedResult(5, "cfu/1ml", "cfu/100ml"), 5);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(UnitConvert, OnlyExactTrueSwitchesItOn) {
    // Lowercase "true" leaves the converter off, because only the exact text TRUE turns it on.
    m_config.setItem("TARGET\\UNITCONVERT\\ENABLED", "true");
    UnitConverter converter;
    converter.Init(m_config, *m_logger);
    EXPECT_FALSE(converter.isActive());
    EXPECT_EQ(converter.GetConvertedResult(212, "degf", "degc"), 212);
}

// A converter without Init, or given a store without its keys, is inactive and returns its input
// value.
TEST_F(UnitConvert, NotActiveBeforeInitOrWithoutKeys) {
    UnitConverter fresh;
    EXPECT_FALSE(fresh.isActive());
    EXPECT_EQ(fresh.GetConvertedResult(212, "degf", "degc"), 212);

    ConfigStore empty;
    UnitConverter withoutKeys;
    withoutKeys.Init(empty, *m_logger);
    EXPECT_FALSE(withoutKeys.isActive());
}

// At verbosity 5, the "Added" lines are not written but a conversion line is. At verbosity 4, a
// conversion line is not written either, so the count stays at 1.
TEST_F(UnitConvert, LogLinesFollowTheVerbosity) {
    m_logger->setVerbosity(5);
    UnitConverter converter;
    converter.Init(m_config, *m_logger);
    EXPECT_TRUE(linesStartingWith("UnitConverter : Added").isEmpty());
    converter.GetConvertedResult(212, "degf", "degc");
    EXPECT_EQ(conversionLines().size(), 1);
    m_logger->setVerbosity(4);
    converter.GetConvertedResult(212, "degf", "degc");
    EXPECT_EQ(conversionLines().size(), 1);
}
