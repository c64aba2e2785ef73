/*
 * Reads permission bits through stat, which follows symlinks, and swaps the process-wide umask for
 * a scope, restoring the old mask on destruction.
 */
#include "support/FileModeTools.h"

#include <QFile>

#include <sys/stat.h>

namespace limsbridge::testing {

int modeOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

ScopedUmask::ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}

ScopedUmask::~ScopedUmask() {
    ::umask(m_previous);
}

} // namespace limsbridge::testing
