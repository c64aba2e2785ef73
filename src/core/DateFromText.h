// Dates written as text, read under the program's regional settings (US
// English): month-first dates with a 12-hour or 24-hour time, ISO dates with a
// blank or "T" before the time, and the day-month-name form of Oracle. Every
// date that arrives from a laboratory source as text goes through here, so a
// text column and a date column give the same date-time.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace limsbridge::DateFromText {

//! The wall-clock date-time a text stands for; invalid when the text is no
//! date. Accepted, with blanks around the whole allowed:
//!  - "M/d/yyyy", "M/d/yy" (also with "-"), years 00..29 meaning 2000..2029;
//!  - "yyyy-M-d" (also with "/");
//!  - "d-MMM-yyyy" with an English month name or its three-letter abbreviation;
//! each optionally followed by a blank (or "T" after a year-first date) and a
//! time "H:mm", "H:mm:ss" or "H:mm:ss.fff…" (any number of fraction digits,
//! kept to the millisecond), in 24-hour form or as 1..12 followed by AM/PM or
//! A/P in either case, with or without a blank before it.
QDateTime Parse(const QString& text);

//! The date-time of a value read from a source: date-times and dates as the
//! driver hands them over, text as Parse reads it. Invalid for null, blank
//! text and anything that is no date.
QDateTime Read(const QVariant& value);

//! True when the value holds nothing to read a date from: null or blank text.
bool IsBlank(const QVariant& value);

} // namespace limsbridge::DateFromText
