#pragma once
// A hardware fault in the program's own code (an access violation, say) ends the process as an
// exception that nothing handles ends it: the debugger, or the system's error reporting, sees it,
// and the exit code is the fault's. A 64-bit Windows may drop an exception that leaves a window
// procedure, and Wine does, which would let a program whose state can no longer be trusted run on.
// What a handler throws is no fault: it is reported and the program goes on (InvokeEvent).

namespace vcl {

// Installs the policy for the whole process, once; later calls do nothing.
void EndOnOwnFaults() noexcept;

}  // namespace vcl
