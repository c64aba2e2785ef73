// For tests of file modes: the mode of a path, and a umask set for a scope.
#pragma once

#include <QString>

#include <sys/types.h>

namespace limsbridge::testing {

//! The permission bits of the path (07777), or -1 when it cannot be read.
int modeOf(const QString& path);

//! Sets the process's umask for the life of the object.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

} // namespace limsbridge::testing
