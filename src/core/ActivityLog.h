// Activity lines: messages that go to the log and, in interactive mode, to the
// main window's activity list. The list itself belongs to the user interface;
// this layer reaches it only through ActivitySink, which the services hold
// (core/Services.h writes the lines).
#pragma once

#include <QString>

namespace limsbridge {

//! The main window's activity list as seen from below the user interface.
class ActivitySink {
public:
    virtual ~ActivitySink() = default;
    virtual int lineCount() const = 0;
    //! Appends a line and selects it, so that the list scrolls to it.
    virtual void appendLine(const QString& text) = 0;
    virtual void clear() = 0;
};

} // namespace limsbridge
