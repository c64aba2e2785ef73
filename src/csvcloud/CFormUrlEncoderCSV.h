// The form encoding of the sign-in body: letters and digits stay, a space
// becomes "+", every other character "%XX" of its ANSI code (so "-", ".",
// "_" and "~" are encoded too).
#pragma once

#include <QString>

namespace limsbridge {

class CFormUrlEncoderCSV {
public:
    static QString Encode(const QString& Text);
    //! attrib (not encoded) + "=" + the encoded text.
    static QString EncodeAttribute(const QString& attrib, const QString& Text);
};

} // namespace limsbridge
