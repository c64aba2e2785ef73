// The process's resident memory for the benchmarks, from /proc/self/status:
// now, and its peak since the last reset.
#pragma once

#include <QFile>
#include <QString>

namespace limsbridge::bench {

//! A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when unknown.
inline long statusKib(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').first().toLong();
    return 0;
}

//! Makes the peak the present resident size (Linux 4.0 and later).
inline void resetPeak() {
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

inline double mib(long kib) {
    return kib / 1024.0;
}

} // namespace limsbridge::bench
