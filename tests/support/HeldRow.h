// Holds a writer at a known write: a trigger makes the n-th row inserted into
// a table wait for an advisory lock that the test's own session takes, so
// that the test can act (restart the server, kill the program) while the
// writer's transaction is open with the rows before it written. The lock ends
// with the test's session, or when released.
#pragma once

#include "support/PlantDb.h"

#include <QString>

namespace limsbridge::testing {

//! The advisory lock the held row waits for.
constexpr int kHeldRowLock = 4711;

//! Counts, from now on, the rows inserted into `table` (its schema named) and
//! holds the n-th (none for 0) until the lock is released; takes the lock
//! through the plant database's session. False with plant.lastError() on failure.
bool holdInsertedRow(PlantDb& plant, const QString& table, int row);

//! Releases the lock, so that a held row goes on.
bool releaseHeldRow(PlantDb& plant);

//! The sessions of the server that wait at a held row now.
constexpr const char* kSessionsAtHeldRow =
    "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND wait_event = 'advisory'";

} // namespace limsbridge::testing
