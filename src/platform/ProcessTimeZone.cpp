/*
 * Sets TZ to ":/etc/localtime" and re-reads it with tzset only when TZ is unset or empty; a TZ
 * that is already given is left alone.
 */
#include "platform/ProcessTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace limsbridge {

void PinProcessTimeZone() {
    const char* zone = std::getenv("TZ");
    if (zone == nullptr || *zone == '\0') {
        ::setenv("TZ", ":/etc/localtime", 1);
        ::tzset();
    }
}

} // namespace limsbridge
