// Ending the interactive program from outside (SIGTERM, SIGINT): whatever
// window is open, the program ends. A dialog or message box runs an event
// loop of its own, and before the main loop has started (a box of the startup
// sequence) quitting the application does nothing, so every open dialog is
// rejected, and every box answered, as Escape would, until the program has ended.
#pragma once

class QObject;

namespace limsbridge {

//! Rejects every open dialog and asks the application to quit, and keeps
//! doing so for dialogs that open afterwards, for as long as owner lives (the
//! program passes its application object, so the sweep lasts until the end).
//! A running import ends after its current write (the main window refuses to
//! close until then).
void EndInteractiveSession(QObject& owner);

} // namespace limsbridge
