#include "core/ValueConversions.h"

#include "core/TextConversions.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"

#include <cmath>
#include <limits>

namespace limsbridge::ValueConversions {

namespace {

[[noreturn]] void raiseNull() {
    throw RaisedError(94, QStringLiteral("Invalid use of Null"));
}

[[noreturn]] void raiseTypeMismatch() {
    throw RaisedError(13, QStringLiteral("Type mismatch"));
}

} // namespace

double toDouble(const QVariant& value) {
    if (DbValue::isNull(value))
        raiseNull();
    switch (value.typeId()) {
    case QMetaType::Bool:
        // True becomes -1, not 1, so a boolean passed to toLong yields -1.
        return value.toBool() ? -1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        break;
    }
    // Text and every type not listed above go through the text reader: "12.5" gives 12.5, and text
    // it rejects raises error 13.
    const std::optional<double> number = TextConversions::ToDouble(value.toString());
    if (!number)
        raiseTypeMismatch();
    return *number;
}

qint32 toLong(const QVariant& value) {
    // Rounding comes before the range check, so 2147483647.4 becomes 2147483647 and passes, while
    // 2147483647.5 becomes 2147483648 and raises error 6; 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(toDouble(value)); // the default rounding mode: halves to even
    if (!std::isfinite(rounded) || rounded < double(std::numeric_limits<qint32>::min()) ||
        rounded > double(std::numeric_limits<qint32>::max()))
        throw RaisedError(6, QStringLiteral("Overflow"));
    return static_cast<qint32>(rounded);
}

bool toBoolean(const QVariant& value) {
    if (DbValue::isNull(value))
        raiseNull();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const std::optional<bool> parsed = TextConversions::ToBoolean(value.toString());
        if (!parsed)
            raiseTypeMismatch();
        return *parsed;
    }
    return toDouble(value) != 0.0;
}

} // namespace limsbridge::ValueConversions
