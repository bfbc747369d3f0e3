#pragma once
// A hardware fault in the program's own code (an access violation, say) ends the process as an
// exception that nothing handles ends it: the debugger, or the system's error reporting, sees it,
// and the exit code is the fault's, whoever ends the process (a debugger that lets it go on, or the
// program itself once error reporting returns). A 64-bit Windows may drop an exception that leaves
// a window procedure, and Wine does, which would let a program whose state can no longer be trusted
// run on. A fault raised in system code is the system's: one that it handles itself (a probe of
// memory under its own handler, a shell extension inside ShellExecuteEx) is left alone, and the
// program goes on. What a handler throws is no fault: it is reported and the program goes on
// (InvokeEvent).

namespace vcl {

// Installs the policy for the whole process, once; later calls do nothing.
void EndOnOwnFaults() noexcept;

}  // namespace vcl
