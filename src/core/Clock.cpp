/*
 * now() returns the time from the installed source, or the system clock's time when none is set;
 * setFixed freezes it at one moment.
 */
#include "core/Clock.h"

namespace limsbridge::Clock {

namespace {
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

QDateTime now() {
    return source() ? source()() : QDateTime::currentDateTime();
}

// An empty function makes now() use the system clock again.
void setSource(std::function<QDateTime()> fn) {
    source() = std::move(fn);
}

void setFixed(const QDateTime& fixed) {
    source() = [fixed] { return fixed; };
}

} // namespace limsbridge::Clock
