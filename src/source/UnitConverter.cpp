/*
 * Builds a table of unit conversions from the configuration and applies it to numeric results. The
 * table is keyed first by the normalised target unit and then by the normalised source unit.
 * DefineTree registers 100 conversion slots and fills the first 28 from kDefaults. Init must run
 * before GetConvertedResult: it resets the table, reads each enabled slot and only then marks the
 * converter active. Each stored factor is either a non-negative multiplier or one of the two
 * temperature codes, which ApplyTemperatureCode checks when a conversion is added and applies when
 * it is used.
 */
#include "source/UnitConverter.h"

#include "core/ConfigStore.h"
#include "core/TextConversions.h"
#include "core/TextLogger.h"

#include <cmath>

namespace limsbridge {

namespace {

// One predefined conversion, written as text; the factor is kept as a string because DefineTree
// stores every value as a string.
struct DefaultConversion {
    const char* fromUnit;
    const char* factor;
    const char* toUnit;
};

// "\u00B5" is the micro sign of the laboratory's units. A count per
// millilitre is a hundred times the count per 100 ml: 5 cfu/1ml is 500 cfu/100ml.
constexpr DefaultConversion kDefaults[] = {
    {"ng/l", "0.000001", "mg/l"},     {"mcg/l", "0.001", "mg/l"},      {"ug/l", "0.001", "mg/l"},
    {"\u00B5g/l", "0.001", "mg/l"},   {"mg/l", "1000", "mcg/l"},       {"mg/l", "1000", "ug/l"},
    {"mg/l", "1000", "\u00B5g/l"},    {"mcg/kg", "0.001", "mg/kg"},    {"ug/kg", "0.001", "mg/kg"},
    {"\u00B5g/kg", "0.001", "mg/kg"}, {"mg/kg", "1000", "mcg/kg"},     {"mg/kg", "1000", "mcg/kg"},
    {"mg/kg", "1000", "ug/kg"},       {"mg/kg", "1000", "\u00B5g/kg"}, {"ppb", "0.001", "ppm"},
    {"ppm", "1000", "ppb"},           {"cfu/1ml", "100", "cfu/100ml"}, {"cfu/100ml", "0.01", "cfu/1ml"},
    {"degf", "-1", "degc"},           {"deg.f", "-1", "degc"},         {"degreesf", "-1", "degc"},
    {"degreef", "-1", "degc"},        {"degreef.", "-1", "degc"},      {"degc", "-2", "degf"},
    {"deg.c", "-2", "degf"},          {"degreesc", "-2", "degf"},      {"degreec", "-2", "degf"},
    {"degreec.", "-2", "degf"},
};

// 28 entries; slots after this count are registered as disabled.
constexpr int kDefaultCount = int(std::size(kDefaults));

// Log levels passed to WriteLog for an added conversion and for a performed conversion.
constexpr int kAddedLevel = 6;
constexpr int kConvertedLevel = 5;

// Example: entryKey(3, "FACTOR") gives TARGET\UNITCONVERT\UNIT3\FACTOR, matching the keys
// DefineTree registers.
QString entryKey(int n, const char* field) {
    return "TARGET\\UNITCONVERT\\UNIT" + QString::number(n) + "\\" + QLatin1String(field);
}

// A number as the log shows it: up to 15 significant digits, in plain
// decimal notation (0.000001, not 1e-06) unless it is very large or small.
QString numberText(double value) {
    // The 'g' text is kept when it has no exponent, or when the value is zero or outside 1e-15 to
    // 1e15, where it stays in exponent form.
    const QString general = QString::number(value, 'g', 15);
    if (!general.contains(QLatin1Char('e')) || value == 0 || std::abs(value) < 1e-15 ||
        std::abs(value) >= 1e15)
        return general;
    // Fixed notation with 14 - exponent decimals keeps 15 significant digits: for 1e-06 the
    // exponent is -6, so 20 decimals give 0.00000100000000000000, which is trimmed below to
    // 0.000001.
    const int exponent = int(std::floor(std::log10(std::abs(value))));
    QString plain = QString::number(value, 'f', qMax(0, 14 - exponent));
    // Trimming happens only when there is a decimal point, so integer digits are never cut.
    if (plain.contains(QLatin1Char('.'))) {
        while (plain.endsWith(QLatin1Char('0')))
            plain.chop(1);
        if (plain.endsWith(QLatin1Char('.')))
            plain.chop(1);
    }
    return plain;
}

} // namespace

// Each slot n has ENABLED, FROMUNIT, FACTOR and TOUNIT under UNITn. Slots after the defaults are
// disabled, with empty units and factor 1.
void UnitConverter::DefineTree(ConfigStore& config) {
    config.DefineTree("TARGET\\UNITCONVERT\\ENABLED", "TRUE");
    for (int n = 1; n <= kConversionCount; ++n) {
        const QString base = "TARGET\\UNITCONVERT\\UNIT" + QString::number(n);
        const bool predefined = n <= kDefaultCount;
        const DefaultConversion entry = predefined ? kDefaults[n - 1] : DefaultConversion{"", "1", ""};
        config.DefineTree(base + "\\ENABLED", predefined ? "TRUE" : "FALSE");
        config.DefineTree(base + "\\FROMUNIT", QString::fromUtf8(entry.fromUnit));
        config.DefineTree(base + "\\FACTOR", QString::fromUtf8(entry.factor));
        config.DefineTree(base + "\\TOUNIT", QString::fromUtf8(entry.toUnit));
    }
}

UnitConverter::UnitConverter() = default;

void UnitConverter::log(const QString& text, int level) const {
    if (m_log)
        m_log->WriteLog(text, level);
}

void UnitConverter::Init(const ConfigStore& config, TextLogger& log) {
    m_log = &log;
    // State is reset first, so a repeated Init starts from an empty, inactive table even when it
    // returns early below.
    m_isActive = false;
    m_conversions.RemoveAll();
    try {
        // Only the exact text TRUE enables the converter; any other value leaves it inactive.
        if (config.item(QStringLiteral("TARGET\\UNITCONVERT\\ENABLED")) != QLatin1String("TRUE"))
            return;
    } catch (const RaisedError&) {
        // Keys that were never registered: there is nothing to convert with.
        return;
    }
    for (int n = 1; n <= kConversionCount; ++n) {
        try {
            if (config.item(entryKey(n, "ENABLED")) != QLatin1String("TRUE"))
                continue;
            const QString fromUnit = config.item(entryKey(n, "FROMUNIT"));
            const QString toUnit = config.item(entryKey(n, "TOUNIT"));
            // A factor text that does not parse falls back to 1, which leaves values unchanged.
            const double factor = TextConversions::ToDouble(config.item(entryKey(n, "FACTOR"))).value_or(1.0);
            AddConversion(fromUnit, toUnit, factor);
        } catch (const RaisedError&) {
            // An entry that cannot be read is left out like an invalid one.
        }
    }
    // Set even when no entry was loaded; an empty table still passes every value through.
    m_isActive = true;
}

double UnitConverter::GetConvertedResult(double value, const QString& sourceUnit,
                                         const QString& targetUnit) const {
    if (!m_isActive)
        return value;
    // Both units are normalised the same way as when the table was built, so "MG/L" and "mg / l"
    // both find the "mg/l" entry.
    const QString from = NormalizeUnit(sourceUnit);
    const QString to = NormalizeUnit(targetUnit);
    if (from.isEmpty() || to.isEmpty() || from == to)
        return value;
    // The outer table is keyed by target unit and the inner one by source unit; a null result
    // means no conversion targets this unit.
    const std::shared_ptr<FactorTable> factors = m_conversions.Item(to);
    if (!factors || !factors->Exists(from))
        return value;
    const double factor = factors->Item(from);
    double result = value;
    // A non-negative factor multiplies: 5 in cfu/1ml with factor 100 gives 500 in cfu/100ml. A
    // negative factor is a temperature code.
    if (factor >= 0)
        result = value * factor;
    else if (!ApplyTemperatureCode(factor, value, result))
        return value; // AddConversion never stores another negative factor
    log("UnitConverter: Converted " + numberText(value) + " [" + from + "] to " + numberText(result) + " [" +
            to + "]",
        kConvertedLevel);
    return result;
}

QString UnitConverter::NormalizeUnit(const QString& unit) {
    return unit.toLower().remove(QLatin1Char(' '));
}

void UnitConverter::AddConversion(const QString& sourceUnit, const QString& targetUnit, double factor) {
    try {
        const QString from = NormalizeUnit(sourceUnit);
        const QString to = NormalizeUnit(targetUnit);
        // An unseen target gets a fresh inner table, which is registered only once the pair is
        // accepted, so a rejected entry leaves no empty target behind.
        std::shared_ptr<FactorTable> factors = m_conversions.Item(to);
        const bool isNewTarget = !factors;
        if (isNewTarget)
            factors = std::make_shared<FactorTable>();
        // The first definition of a pair wins; later repeats are ignored.
        if (factors->Exists(from))
            return;
        double ignored = 0;
        // A negative factor is tested as a temperature code with a dummy value; any negative value
        // other than -1 or -2 is dropped.
        if (factor < 0 && !ApplyTemperatureCode(factor, 1, ignored))
            return;
        factors->Add(from, factor);
        if (isNewTarget)
            m_conversions.Add(to, factors);
        log("UnitConverter : Added '" + from + " -> " + numberText(factor) + " -> " + to +
                "' as a valid conversion.",
            kAddedLevel);
    } catch (const RaisedError&) {
        // An empty unit is no key: such an entry is simply not loaded.
    }
}

// Example: code -2 turns 100 into 100 * 1.8 + 32 = 212, and code -1 turns 212 back into (212 - 32)
// / 1.8 = 100.
bool UnitConverter::ApplyTemperatureCode(double code, double value, double& result) {
    if (code == kCelsiusToFahrenheit) {
        result = value * 1.8 + 32;
        return true;
    }
    if (code == kFahrenheitToCelsius) {
        result = (value - 32) / 1.8;
        return true;
    }
    result = value;
    return false;
}

} // namespace limsbridge
