// A process-wide request to end the program, raised by a termination signal or
// by closing the main window. Long work polls it at safe points (between two
// writes, between facilities, while it waits to reconnect) and ends there, so
// that the program never stops in the middle of a write.
#pragma once

#include <chrono>

namespace limsbridge {

//! How long a wait on a database that does not answer (a connect, a
//! statement) goes on after a stop request before it is cut off: what is
//! about to be answered still is, so that a run asked to end meanwhile ends
//! at its next safe point as it would have.
inline constexpr std::chrono::milliseconds kStopGrace{500};

//! Asks the running work to end at its next safe point. Async-signal-safe.
void RequestStop();
//! True once RequestStop was called (and not cleared since).
bool StopRequested();
//! Withdraws the request; for tests and for a program that goes on after all.
void ClearStopRequest();

} // namespace limsbridge
