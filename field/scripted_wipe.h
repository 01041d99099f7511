// The scripted wipe of event op $FF $92-$95 (transition mode 3): the op sets
// the wipe up and waits for it, the frame tick steps the game's wipe routine
// C3/01E4 over the wipe's line tables ($7F:17C8 / $7F:18A8, one byte a line),
// and the picture reads each line's window edges back.
//
// Wipe variables: $0350 the wipe's mode (0 when it has run out), $0351 its
// step counter, $0352-$0354 the table address and bank, $013C the direction
// (bit 0: the window runs from $0BDC to the table byte, else from the table
// byte to $0BDD).
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvWram;

// Event op $FF with sub-operand $92-$95: 1 when the wipe is done (the op
// moves on), 0 while it is set up or still running. Other sub-operands are
// not wipes: 1 and nothing changes.
int QvFieldWipeOp(QvFieldState* s, int sub);
// Mode 3, once a frame.
void QvFieldWipeStep(QvFieldState* s);
// The wipe window's edges on line (1-based as the game counts them) from
// image w and the line tables of image t; buffer 1 reads $7F:18A8, else
// $7F:17C8. 0 (edges untouched) when the wipe window is off or an image is
// missing; 1 with the edges.
int QvFieldWipeLine(const QvWram* w, const QvWram* t, int buffer, int line, int32_t* left, int32_t* right);

// The engine's op $FF wipe slot: 1 once the wipe has finished.
int QvFieldWipeOpHook(void* user, QvFieldState* s, int wipe);

// With a null buffer the byte size of the wipe's process-wide state (whether
// the fallback message was said); else copies it into the buffer (save) or
// back (restore), for the run-ahead.
int32_t QvFieldWipeStateBlock(void* buffer, int save);

// Test-only: the once-a-run fallback message may be said again; the trace
// switch is read again.
void QvFieldWipeTestReset();
