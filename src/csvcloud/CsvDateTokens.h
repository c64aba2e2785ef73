// The date tokens of the CSV output file name: "{yyyy}{mm}{dd}-{hh}{nn}" and
// their short forms become the parts of a moment.
#pragma once

#include <QDateTime>
#include <QString>

namespace limsbridge {

//! Replaces the first token of each group (month, year, day, hour, minute, in
//! that order; within a group the short form is looked for first) by the
//! moment's part. Tokens match in any case; the rest of the text keeps its
//! own. Only one token per group is replaced.
QString ReplaceDateTokens(const QString& fileNameTemplate, const QDateTime& moment);

} // namespace limsbridge
