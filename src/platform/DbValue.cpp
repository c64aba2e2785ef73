/*
 * Converts values between database drivers and the program. dateOf turns QDateTime, QDate and ISO
 * text into a local-spec wall-clock QDateTime, while textOf and forBinding turn dates back into
 * fixed-format text. The quote helpers build SQL literals. isNull is checked first by every
 * converter, so an invalid or null variant yields an empty result.
 */
#include "platform/DbValue.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace limsbridge::DbValue {

namespace {

// yyyy-MM-dd, optionally followed by ' ' or 'T', HH:mm[:ss[.f{1,6}]].
const QRegularExpression& isoPattern() {
    // Compiled once on first use. The time part and its seconds and fraction are optional groups,
    // so a bare date still matches.
    static const QRegularExpression pattern(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?)?\s*$)");
    return pattern;
}

QDateTime parseIsoText(const QString& text) {
    const QRegularExpressionMatch match = isoPattern().match(text);
    if (!match.hasMatch())
        return {};
    // QDate rejects impossible days such as 2023-02-30, which the pattern alone lets through.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (match.hasCaptured(4)) {
        int milliseconds = 0;
        if (match.hasCaptured(7))
            milliseconds = (match.captured(7) + "00").left(3).toInt();
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.hasCaptured(6) ? match.captured(6).toInt() : 0, milliseconds);
        // Rejects out-of-range parts such as hour 25, which the two-digit pattern accepts.
        if (!time.isValid())
            return {};
    }
    return QDateTime(date, time);
}

} // namespace

bool isNull(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

bool isDate(const QVariant& value) {
    return dateOf(value).isValid();
}

QDateTime dateOf(const QVariant& value) {
    if (isNull(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        // A value with a zone (timestamptz) is shown in our own zone; one
        // without (timestamp) already is wall-clock time.
        return dateTime.timeSpec() == Qt::LocalTime ? dateTime : dateTime.toLocalTime();
    }
    case QMetaType::QDate:
        // A plain date becomes midnight of that day.
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return parseIsoText(value.toString());
    default:
        return {};
    }
}

QString dateTimeText(const QDateTime& value) {
    return value.toString("yyyy-MM-dd HH:mm:ss");
}

QString textOf(const QVariant& value) {
    if (isNull(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return dateTimeText(dateOf(value));
    case QMetaType::QDate:
        return value.toDate().toString("yyyy-MM-dd");
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back to the same double: 0.1 gives "0.1", not
        // 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QVariant forBinding(const QVariant& value) {
    if (isNull(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        // Goes through dateOf so a zoned value is first shifted to local wall-clock time, as
        // textOf does.
        return dateTimeText(dateOf(value));
    case QMetaType::QDate:
        return value.toDate().toString("yyyy-MM-dd");
    default:
        return value;
    }
}

QString quoteText(const QString& text, DbDriverKind driver) {
    QString quoted = text;
    quoted.replace('\'', "''");
    // Example: a\'b becomes a\''b after quote doubling, then E'a\\''b' on PostgreSQL.
    if (driver == DbDriverKind::PostgreSql && quoted.contains('\\')) {
        quoted.replace('\\', "\\\\");
        return "E'" + quoted + '\'';
    }
    return '\'' + quoted + '\'';
}

QString quoteText(const QString& text) {
    return quoteText(text, DbDriverKind::None);
}

QString quoteDateTime(const QDateTime& value) {
    return quoteText(dateTimeText(value));
}

QString doubleLiteral(double value) {
    // NaN and infinities have no numeric literal, so they go out as quoted words.
    if (std::isnan(value))
        return QStringLiteral("'NaN'");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("'Infinity'") : QStringLiteral("'-Infinity'");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace limsbridge::DbValue
