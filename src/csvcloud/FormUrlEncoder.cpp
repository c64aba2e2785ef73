/*
 * Form-encodes text byte by byte after converting it to the ANSI code page, and builds
 * "name=value" pairs with an unencoded name.
 */
#include "csvcloud/FormUrlEncoder.h"

#include "core/AnsiCodePage.h"

namespace limsbridge {

QString FormUrlEncoder::Encode(const QString& Text) {
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = Ansi::fromUnicode(Text);
    QString encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        // Only ASCII letters and digits pass unchanged; "a b-" becomes "a+b%2D".
        if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9'))
            encoded += QLatin1Char(char(code));
        else if (code == ' ')
            encoded += QLatin1Char('+');
        else {
            encoded += QLatin1Char('%');
            // High nibble first, in uppercase hex digits.
            encoded += QLatin1Char(kHex[code >> 4]);
            encoded += QLatin1Char(kHex[code & 0x0F]);
        }
    }
    return encoded;
}

QString FormUrlEncoder::EncodeAttribute(const QString& attrib, const QString& Text) {
    return attrib + QLatin1Char('=') + Encode(Text);
}

} // namespace limsbridge
