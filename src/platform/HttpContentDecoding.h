// The content codings an HTTP answer may arrive in (gzip and deflate through
// zlib, br through the Brotli decoder), undone before anyone reads the answer,
// with the decoded size bounded so that a small answer cannot unpack into an
// unbounded one.
#pragma once

#include <QByteArray>
#include <QString>

namespace limsbridge::HttpContentDecoding {

//! Undoes the codings a Content-Encoding value names, last applied first
//! ("identity" and an empty value are no coding). True with the decoded body
//! of at most maxBytes; false with why in one sentence: a coding this program
//! cannot undo, a damaged body, or one that decodes to more than maxBytes.
bool Decode(const QByteArray& contentEncoding, QByteArray& body, qint64 maxBytes, QString& why);

} // namespace limsbridge::HttpContentDecoding
