// Silencing of standard output and standard error while a predicted tick runs
// with a trace switch set, so that the traces of a tick that is thrown away do
// not mix with those of the real one.
#pragma once

// On: both streams are flushed and sent to the discard device; off: flushed
// and put back. Muting only happens when the environment, scanned once at
// the first call, names any variable containing "TRACE" and the discard
// device opened; otherwise both calls do nothing. A second on before the off
// (or an off without an on) does nothing.
void QvFieldTraceMute(int on);

// Test-only: puts any muted streams back, closes the device and scans the
// environment again at the next call.
void QvFieldTraceMuteTestReset();
