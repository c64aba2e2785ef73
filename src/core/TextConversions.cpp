#include "core/TextConversions.h"

#include <cmath>
#include <limits>

namespace limsbridge::TextConversions {

namespace {

// Digits of the whole part between two thousands separators.
constexpr int kGroupDigits = 3;

// Parses sign, digits with optional thousands separators, a decimal part and
// an exponent; returns false when anything else is left over. A comma counts
// only where it groups the whole part in threes ("1,500", "12,345,678.5"):
// a decimal comma ("1,5") or a stray one is no number, never a number ten or
// a thousand times too large.
bool parseDecimal(const QString& raw, double& out) {
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return false;
    // '&H1F' gives 31 and '&O17' gives 15. If toLongLong rejects the rest in that base, the whole
    // text is no number.
    if (text.startsWith("&H", Qt::CaseInsensitive) || text.startsWith("&O", Qt::CaseInsensitive)) {
        bool ok = false;
        const qlonglong v = text.mid(2).toLongLong(&ok, text[1].toUpper() == 'H' ? 16 : 8);
        if (ok)
            out = double(v);
        return ok;
    }
    QString plain;
    plain.reserve(text.size());
    qsizetype i = 0;
    if (text[i] == '+' || text[i] == '-')
        plain += text[i++];
    bool digits = false;
    bool point = false;
    bool grouped = false;
    int groupDigits = 0; // digits of the whole part since its last comma
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            plain += c;
            digits = true;
            if (!point)
                ++groupDigits;
        } else if (c == ',' && !point) {
            // Commas are checked but never copied into plain. A first comma needs one to three
            // digits before it, and a later comma exactly three. '12,345' passes; ',5', '1234,5'
            // and '1,23,456' fail.
            if (groupDigits == 0 || groupDigits > kGroupDigits || (grouped && groupDigits != kGroupDigits))
                return false;
            grouped = true;
            groupDigits = 0;
        } else if (c == '.' && !point) {
            // A point after grouping needs a full last group, so '1,234.5' passes and '1,23.5'
            // fails.
            if (grouped && groupDigits != kGroupDigits)
                return false;
            plain += c;
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point has no digits and fails, while '.5' reads as 0.5.
    if (!digits || (grouped && !point && groupDigits != kGroupDigits))
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        bool expDigits = false;
        for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
            plain += text[i];
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    // Trailing text such as ' kg' in '5 kg', or the second point in '1.2.3', makes the whole text
    // no number.
    if (i != text.size())
        return false;
    bool ok = false;
    out = plain.toDouble(&ok);
    return ok && std::isfinite(out);
}

} // namespace

bool IsNumeric(const QString& text) {
    double ignored = 0;
    return parseDecimal(text, ignored);
}

// Numeric and Boolean types count whatever their value. Any other type is judged by its text, so a
// QString '1,500' is numeric and a null variant is not.
bool IsNumeric(const QVariant& value) {
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return IsNumeric(value.toString());
    }
}

std::optional<double> ToDouble(const QString& text) {
    double value = 0;
    if (!parseDecimal(text, value))
        return std::nullopt;
    return value;
}

std::optional<qint16> CInt(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value); // the default rounding mode is halves to even
    // The bound is checked after rounding, so 32767.4 converts while 32767.5 rounds to 32768 and
    // fails.
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(rounded);
}

std::optional<qint16> CInt(const QString& text) {
    const auto value = ToDouble(text);
    if (!value)
        return std::nullopt;
    return CInt(*value);
}

// Words are tried before numbers. '0' gives false, '-1' and '1,000' give true, and 'yes' gives
// nullopt.
std::optional<bool> ToBoolean(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<double> number = ToDouble(trimmed))
        return *number != 0.0;
    return std::nullopt;
}

// Commas and the &H/&O forms are not understood here, so '1,500' reads as 1 and '&H10' as 0.
// Blanks inside the number are skipped: ' 1 2.5x' gives 12.5.
double Val(const QString& text) {
    QString plain;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        plain += text[i++];
    bool point = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        skipBlanks();
        if (i >= text.size())
            break;
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            plain += c;
            digits = true;
        } else if (c == '.' && !point) {
            plain += c;
            point = true;
        } else {
            break;
        }
    }
    // The exponent is kept only when a digit follows 'e' and its sign, so '3e' gives 3 and '2e3'
    // gives 2000.
    if (digits && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        QString exponent = "e";
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        bool expDigits = false;
        for (; j < text.size() && text[j].isDigit() && text[j].unicode() < 128; ++j) {
            exponent += text[j];
            expDigits = true;
        }
        if (expDigits)
            plain += exponent;
    }
    bool ok = false;
    const double v = plain.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace limsbridge::TextConversions
