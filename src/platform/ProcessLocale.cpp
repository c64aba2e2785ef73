/*
 * Sets the character type from the environment, and switches to "C.UTF-8" when the resulting code
 * set is not reported as exactly "UTF-8", such as under the "C" locale.
 */
#include "platform/ProcessLocale.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace limsbridge {

namespace {

bool characterTypeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

} // namespace

void UseUtf8CharacterType() {
    std::setlocale(LC_CTYPE, "");
    if (!characterTypeIsUtf8())
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace limsbridge
