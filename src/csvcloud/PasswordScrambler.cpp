/*
 * Converts a password to its stored form and back. Each ANSI byte is lowered by 2 plus its
 * position, the bytes are reversed, and the result is wrapped in "|~" plus two random bytes before
 * and three random bytes after.
 */
#include "csvcloud/PasswordScrambler.h"

#include "core/AnsiCodePage.h"
#include "platform/RaisedError.h"

#include <QRandomGenerator>

namespace limsbridge {

namespace {

[[noreturn]] void invalidArgument() {
    throw RaisedError(5, QStringLiteral("Invalid procedure call or argument"));
}

} // namespace

QString ScramblePassword(const QString& password) {
    const QByteArray clear = Ansi::fromUnicode(password);
    const qsizetype length = clear.size();
    QByteArray body;
    body.reserve(length);
    for (qsizetype n = length; n >= 1; --n) {
        // Position n counts from 1: "ab" (97, 98) gives 98-2-2=94, then 97-2-1=94. A byte too
        // small for its position raises error 5.
        const int code = static_cast<unsigned char>(clear[n - 1]) - 2 - int(n);
        if (code < 0)
            invalidArgument();
        body += char(code);
    }
    // Gives values from 1 to 128.
    auto randomCharacter = [] { return char(int(QRandomGenerator::global()->generateDouble() * 128) + 1); };
    QByteArray stored = "|~";
    stored += randomCharacter();
    stored += randomCharacter();
    stored += body;
    for (int i = 0; i < 3; ++i)
        stored += randomCharacter();
    return Ansi::toUnicode(stored);
}

QString UnscramblePassword(const QString& stored) {
    if (stored.isEmpty())
        return QString();
    const QByteArray text = Ansi::fromUnicode(stored);
    if (text.size() < 7)
        invalidArgument();
    // Skips the four-byte prefix and the three-byte suffix, so a stored text of length L holds L-7
    // body bytes.
    const QByteArray body = text.mid(4, text.size() - 7);
    const qsizetype m = body.size();
    QByteArray clear;
    clear.reserve(m);
    for (qsizetype i = m; i >= 1; --i) {
        // The last body byte came from the first clear byte, so it gets 2+1 back. A sum above 255
        // raises error 5.
        const int code = static_cast<unsigned char>(body[i - 1]) + 2 + int(m - i + 1);
        if (code > 255)
            invalidArgument();
        clear += char(code);
    }
    return Ansi::toUnicode(clear);
}

} // namespace limsbridge
