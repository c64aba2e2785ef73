// The form encoding of the sign-in body: letters and digits stay, a space
// becomes "+", every other character "%XX" of its ANSI code (so "-", ".",
// "_" and "~" are encoded too).
#pragma once

#include <QString>

namespace limsbridge {

class FormUrlEncoder {
public:
    static QString Encode(const QString& Text);
    //! attrib (not encoded) + "=" + the encoded text.
    static QString EncodeAttribute(const QString& attrib, const QString& Text);
};

} // namespace limsbridge
