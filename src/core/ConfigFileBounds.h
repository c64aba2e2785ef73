// The bounds a configuration file must keep before it is parsed: a damaged or
// mistaken file (a huge one, one nested without end, one whose entities
// expand into gigabytes) is refused with a sentence naming the bound, instead
// of taking the machine's memory and time with it.
#pragma once

#include <QIODevice>
#include <QString>

namespace limsbridge::ConfigFileBounds {

inline constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
inline constexpr int kMaxDepth = 32;
inline constexpr qint64 kMaxElements = 100000;

//! Reads the file through once; true when it keeps every bound, otherwise
//! false with why. A file with entity declarations is refused: a
//! configuration never needs them. Malformed XML is left to the parser.
bool Check(QIODevice& file, QString& why);

//! The same depth, element and entity bounds for XML content that fills an
//! element of the file (the data a file keeps encrypted): depth is that
//! element's depth (the root's is 1) and elements the number of elements met
//! up to and including it. The message names the configuration file, as the
//! content is part of it.
bool CheckContent(const QString& content, int depth, qint64 elements, QString& why);

} // namespace limsbridge::ConfigFileBounds
