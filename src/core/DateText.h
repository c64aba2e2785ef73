// Dates as text, both ways, under the program's regional settings (US
// English): the zero date that stands for "no date", the general date text of
// log lines and viewer fields (month first, 12-hour clock), the date text of
// activity lines, and the one reader of dates held as text, whether they come
// from a laboratory source or from the plant database's settings: month-first
// dates with a 12-hour or 24-hour time, ISO dates with a blank or "T" before
// the time, and the day-month-name form of Oracle.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace limsbridge {
class TextLogger;
}

namespace limsbridge::DateText {

//! 30 December 1899, 00:00: the date of an empty date value.
QDateTime ZeroDate();

//! The general date form "M/d/yyyy h:mm:ss AP"; the time is left out at
//! midnight and the date is left out for a time on the zero date.
QString General(const QDateTime& value);

//! "MM/dd/yyyy HH:mm:ss", the form of dates in activity lines.
QString Activity(const QDateTime& value);

//! The wall-clock date-time a text stands for; invalid when the text is no
//! date. Accepted, with blanks around the whole allowed:
//!  - "M/d/yyyy", "M/d/yy" (also with "-"), years 00..29 meaning 2000..2029;
//!  - "yyyy-M-d" (also with "/");
//!  - "d-MMM-yyyy" with an English month name or its three-letter abbreviation;
//! each optionally followed by a blank (or "T" after a year-first date) and a
//! time "H:mm", "H:mm:ss" or "H:mm:ss.fff…" (any number of fraction digits,
//! kept to the millisecond), in 24-hour form or as 1..12 followed by AM/PM or
//! A/P in either case, with or without a blank before it.
//! A time the computer's zone skips as daylight time begins is moved on by
//! the length of the skip (2:30 becomes 3:30), and the log, when one is
//! given, says so.
QDateTime Parse(const QString& text, TextLogger* log = nullptr);
//! The date and time the text writes, in the forms Parse reads, as fields
//! of no zone (Qt::UTC): a time the computer's clock skips stays as written.
//! For a picker that shows what is stored.
QDateTime ParseFields(const QString& text);

//! The date-time of a value read from a source: date-times and dates as the
//! driver hands them over, text as Parse reads it. Invalid for null, blank
//! text and anything that is no date.
QDateTime Read(const QVariant& value, TextLogger* log = nullptr);

//! True when the value holds nothing to read a date from: null or blank text.
bool IsBlank(const QVariant& value);

} // namespace limsbridge::DateText
