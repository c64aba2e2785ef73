/*
 * Redirects the process's standard error descriptor into a temporary file while the object lives;
 * text() rereads that file and clear() empties it.
 */
#include "support/StandardErrorCapture.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace limsbridge::testing {

StandardErrorCapture::StandardErrorCapture() {
    std::fflush(stderr);
    if (!m_file.open())
        return;
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(int(m_file.handle()), STDERR_FILENO);
}

StandardErrorCapture::~StandardErrorCapture() {
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
}

QString StandardErrorCapture::text() const {
    std::fflush(stderr);
    QFile file(m_file.fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void StandardErrorCapture::clear() {
    std::fflush(stderr);
    // Truncating descriptor 2 empties the temporary file itself, and the seek makes later writes
    // start again at its beginning.
    if (::ftruncate(STDERR_FILENO, 0) == 0)
        ::lseek(STDERR_FILENO, 0, SEEK_SET);
}

} // namespace limsbridge::testing
