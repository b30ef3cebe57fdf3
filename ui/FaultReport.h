// The application's one report of a fault: a handler that catches a fault
// hands its message here, and the user sees it in a message of its own.
#pragma once

class QString;

// Modeless: no nested event loop, so the timers that still run go on and a
// report never waits inside another one. One message per fault.
void reportFault(const QString& message);
