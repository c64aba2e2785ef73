// How an import run batches its writes into the plant database: the size and
// age at which a batch is committed, and how often a batch that met a
// transient failure (a deadlock, a lock or statement time-out) is tried again.
#pragma once

#include <QtGlobal>

namespace limsbridge {

class ConfigStore;
class SettingReports;

struct WriteBatchSettings {
    //! Values per transaction; 1 commits every value on its own.
    qint32 values = 0;
    //! Milliseconds after which an open batch is committed at its next value.
    qint32 milliseconds = 0;
    //! How often a batch that met a transient failure is tried again.
    qint32 retries = 0;
    //! The pause before each of those attempts.
    qint32 retryMilliseconds = 0;

    //! Reads "OPTIONS\WRITE_BATCH\VALUES" (1 to 10000, default 500),
    //! "...\MILLISECONDS" (0 to 60000, default 2000), "...\RETRIES" (0 to 100,
    //! default 5) and "...\RETRY_MILLISECONDS" (0 to 60000, default 500). An
    //! absent key means its default; a value that is no number or out of range
    //! is replaced and named in the log.
    static WriteBatchSettings Read(const ConfigStore& config, SettingReports& reports);
};

} // namespace limsbridge
