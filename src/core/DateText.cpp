#include "core/DateText.h"

#include "core/TextLogger.h"
#include "platform/DbValue.h"
#include "platform/SystemTimeZone.h"

#include <QLocale>
#include <QStringView>
#include <QTimeZone>
#include <array>

namespace limsbridge::DateText {

namespace {

const QLocale& usEnglish() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QDateTime ZeroDate() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QString General(const QDateTime& value) {
    if (!value.isValid())
        return {};
    const QTime time = value.time();
    const QString timeText = usEnglish().toString(time, QStringLiteral("h:mm:ss AP"));
    if (value.date() == ZeroDate().date())
        return timeText;
    const QString dateText = value.date().toString(QStringLiteral("M/d/yyyy"));
    if (time == QTime(0, 0))
        return dateText;
    return dateText + QLatin1Char(' ') + timeText;
}

QString Activity(const QDateTime& value) {
    return value.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
}

// Reading dates from text.
namespace {

// Two-digit years up to this one belong to the 2000s, later ones to the 1900s,
// as US English regional settings read them.
constexpr int kTwoDigitYearCutoff = 29;

constexpr std::array<const char*, 12> kMonthNames = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                     "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                     "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};

// A forward reader over the text; every read either consumes what it
// recognised or leaves the position where it was.
class Cursor {
public:
    explicit Cursor(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_position >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text[m_position]; }

    bool take(QChar wanted) {
        if (atEnd() || m_text[m_position] != wanted)
            return false;
        ++m_position;
        return true;
    }

    //! Reads ASCII digits (at most maxDigits); -1 when there is none. digits
    //! receives how many were read.
    int number(int maxDigits, int& digits) {
        int value = 0;
        digits = 0;
        while (!atEnd() && digits < maxDigits && isAsciiDigit(m_text[m_position])) {
            value = value * 10 + (m_text[m_position].unicode() - '0');
            ++m_position;
            ++digits;
        }
        return digits == 0 ? -1 : value;
    }

    //! The next run of ASCII letters, upper-cased; empty when none.
    QString word() {
        const qsizetype start = m_position;
        while (!atEnd() && isAsciiLetter(m_text[m_position]))
            ++m_position;
        return m_text.mid(start, m_position - start).toString().toUpper();
    }

    //! Skips blanks and tells how many there were.
    int skipBlanks() {
        int count = 0;
        while (!atEnd() && m_text[m_position] == QLatin1Char(' ')) {
            ++m_position;
            ++count;
        }
        return count;
    }

private:
    static bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
    static bool isAsciiLetter(QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    }

    QStringView m_text;
    qsizetype m_position = 0;
};

// 1..12 for a full English month name or its first three letters.
int monthOfName(const QString& name) {
    if (name.size() < 3)
        return 0;
    for (int i = 0; i < int(kMonthNames.size()); ++i) {
        const QLatin1String full(kMonthNames[i]);
        if (name == full || name == full.left(3))
            return i + 1;
    }
    return 0;
}

// A year of two or four digits; -1 for any other length.
int fullYear(int value, int digits) {
    if (digits == 4)
        return value;
    if (digits == 2)
        return value <= kTwoDigitYearCutoff ? 2000 + value : 1900 + value;
    return -1;
}

// The date part; yearFirst tells whether it was the ISO order.
bool readDate(Cursor& cursor, QDate& date, bool& yearFirst) {
    int digits = 0;
    const int first = cursor.number(4, digits);
    if (first < 0 || digits == 3)
        return false;
    const QChar separator = cursor.peek();

    yearFirst = digits == 4;
    if (yearFirst) {
        if (separator != QLatin1Char('-') && separator != QLatin1Char('/'))
            return false;
        cursor.take(separator);
        const int month = cursor.number(2, digits);
        if (month < 0 || !cursor.take(separator))
            return false;
        const int day = cursor.number(2, digits);
        if (day < 0)
            return false;
        date = QDate(first, month, day);
        return date.isValid();
    }

    if (separator != QLatin1Char('/') && separator != QLatin1Char('-') && separator != QLatin1Char(' '))
        return false;
    cursor.take(separator);
    int month = 0;
    int day = 0;
    if (const QString name = cursor.word(); !name.isEmpty()) {
        // Day first before a month name: 11-Dec-2026.
        month = monthOfName(name);
        day = first;
    } else if (separator != QLatin1Char(' ')) {
        month = first;
        day = cursor.number(2, digits);
    }
    if (month <= 0 || day < 0 || !cursor.take(separator))
        return false;
    const int yearValue = cursor.number(4, digits);
    const int year = yearValue < 0 ? -1 : fullYear(yearValue, digits);
    if (year < 0)
        return false;
    date = QDate(year, month, day);
    return date.isValid();
}

// The time part, up to the end of the text.
bool readTime(Cursor& cursor, QTime& time) {
    int digits = 0;
    int hour = cursor.number(2, digits);
    if (hour < 0 || !cursor.take(QLatin1Char(':')))
        return false;
    const int minute = cursor.number(2, digits);
    if (minute < 0 || digits != 2)
        return false;
    int second = 0;
    int millisecond = 0;
    if (cursor.take(QLatin1Char(':'))) {
        second = cursor.number(2, digits);
        if (second < 0 || digits != 2)
            return false;
        if (cursor.take(QLatin1Char('.'))) {
            // Drivers and laboratory systems write anything from tenths to
            // nanoseconds; the date-time keeps milliseconds.
            int fraction = cursor.number(3, digits);
            if (fraction < 0)
                return false;
            for (; digits < 3; ++digits)
                fraction *= 10;
            while (cursor.number(9, digits) >= 0) {
            }
            millisecond = fraction;
        }
    }
    cursor.skipBlanks();
    const QString designator = cursor.word();
    if (!cursor.atEnd())
        return false;
    if (!designator.isEmpty()) {
        const bool am = designator == QLatin1String("AM") || designator == QLatin1String("A");
        const bool pm = designator == QLatin1String("PM") || designator == QLatin1String("P");
        if ((!am && !pm) || hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (pm ? 12 : 0);
    }
    time = QTime(hour, minute, second, millisecond);
    return time.isValid();
}

// The wall-clock date-time of the computer's zone. A time the clock skips
// (the hour a change to daylight time leaves out) is read as the time the
// clock shows as long after the change as the time was after its start:
// 2:30 on the night the clock goes from 2:00 to 3:00 is 3:30. The log says
// so, since the value read is not the one written. A time of the hour a
// change back repeats stays as the date-time type reads it.
QDateTime wallClock(const QString& text, const QDate& date, const QTime& time, TextLogger* log) {
    const QTimeZone zone = SystemTimeZone::zone();
    if (!zone.isValid() || QDateTime(date, time, zone).isValid())
        return QDateTime(date, time);
    // The fields taken as UTC lie within a day of the change's instant.
    const QDateTime fields(date, time, Qt::UTC);
    const QTimeZone::OffsetData change = zone.nextTransition(fields.addDays(-1));
    if (!change.atUtc.isValid())
        return {};
    const int skipped = change.offsetFromUtc - zone.offsetFromUtc(change.atUtc.addSecs(-1));
    const QDateTime after = fields.addSecs(skipped);
    const QDateTime moved(after.date(), after.time());
    if (log)
        log->WriteLog(QStringLiteral("The date '") + text + QStringLiteral("' names a time that ") +
                          QString::fromUtf8(zone.id()) +
                          QStringLiteral(" skips as daylight time begins; it is read as ") + General(moved) +
                          QLatin1Char('.'),
                      0);
    return moved;
}

} // namespace

QDateTime ParseFields(const QString& text) {
    Cursor cursor(text.trimmed());
    QDate date;
    bool yearFirst = false;
    if (!readDate(cursor, date, yearFirst))
        return {};
    if (cursor.atEnd())
        return QDateTime(date, QTime(0, 0), Qt::UTC);

    const bool isoSeparator = yearFirst && (cursor.take(QLatin1Char('T')) || cursor.take(QLatin1Char('t')));
    if (!isoSeparator && cursor.skipBlanks() == 0)
        return {};
    QTime time;
    if (!readTime(cursor, time))
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QDateTime Parse(const QString& text, TextLogger* log) {
    const QDateTime fields = ParseFields(text);
    if (!fields.isValid())
        return {};
    return wallClock(text.trimmed(), fields.date(), fields.time(), log);
}

QDateTime Read(const QVariant& value, TextLogger* log) {
    if (DbValue::isNull(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return DbValue::dateOf(value);
    case QMetaType::QString:
        return Parse(value.toString(), log);
    case QMetaType::QByteArray:
        return Parse(QString::fromUtf8(value.toByteArray()), log);
    default:
        return {};
    }
}

bool IsBlank(const QVariant& value) {
    if (DbValue::isNull(value))
        return true;
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().isEmpty();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().trimmed().isEmpty();
    return false;
}

} // namespace limsbridge::DateText
