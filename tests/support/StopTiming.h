// How fast a wait ends when the program is asked to stop: the stop request is
// raised from another thread once the work is seen waiting.
#pragma once

#include <QtGlobal>

#include <functional>

namespace limsbridge::testing {

//! Runs work while another thread raises the stop request as soon as ready()
//! says the work waits (10 s at the most); returns how many milliseconds after
//! the request the work returned. The request is cleared afterwards.
qint64 MsFromStopToReturn(const std::function<bool()>& ready, const std::function<void()>& work);

} // namespace limsbridge::testing
