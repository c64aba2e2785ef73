// Text crosses into ODBC drivers in the process's character type: where a
// driver has no wide-character functions (the SQLite and Access drivers), the
// driver manager converts between its UTF-16 and the driver's text with the
// locale's character set. Under the "C" locale (a service started without
// LANG) that set is ASCII, and every character beyond it ("µg/l", "ä", "€")
// is cut to one byte on the way in and out. The program's text is UTF-8
// throughout, so the character type is made UTF-8 whatever the environment.
#pragma once

namespace limsbridge {

//! Takes the character type from the environment, and "C.UTF-8" where that
//! one's character set is not UTF-8. Call after the application object is
//! made (it sets the locale from the environment again).
void UseUtf8CharacterType();

} // namespace limsbridge
