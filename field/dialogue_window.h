// The dialogue window: the game's window state machine at $0129, stepped
// once a field frame, and the operations through which the host's text
// printer and the player's buttons move the box along. Everything acts on
// the state's work-RAM image; a null state reads as no box and is left alone
// (so is the image of a state without one).
//
// Window states ($0129): 0 idle; 1 requested; 2, 3, 4 opening; 5 placing and
// growing; 6 printing; 7 waiting; 8 advance; 9, 10, 11 turning the page; 12
// resume printing; 13 closing.
#pragma once

#include <cstdint>

struct QvFieldState;

// One step of the machine (the field tick's dialogue step).
void QvFieldDialogueStep(QvFieldState* s);

// dialogueUp; *table and *string (each may be null) take dialogueTable and
// dialogueString (0 for a null state).
int QvFieldDialogueRequest(const QvFieldState* s, int32_t* table, int32_t* string);
// While a box is up: dialogueHasChoice (else 0), dialogueObject (else -1),
// dialogueOp (else 0).
int QvFieldDialogueHasChoice(const QvFieldState* s);
int QvFieldDialogueObject(const QvFieldState* s);
int QvFieldDialogueOp(const QvFieldState* s);
// 1 with the first and last option line for a choice box that is up and has
// its lines; else 0 and the outputs are left alone.
int QvFieldDialogueChoiceRange(const QvFieldState* s, int32_t* first, int32_t* last);
// 1 while a box is up and the window is idle or closing.
int QvFieldDialogueDone(const QvFieldState* s);

// While printing: the printer waits `seconds` (held to 0-255) and the box
// goes on printing after them; 0 stops the printer on the wait counter as it
// stands, and the box closes once that has run out ...
void QvFieldDialogueWait(QvFieldState* s, int32_t seconds);
// ... or stops at its stop code (5 and 10 keep the wait counter, every other
// code waits for a key).
void QvFieldDialogueStop(QvFieldState* s, int32_t code);
// A line code met by the printer: 9-12 back to line 0, 5-8 the next line
// (3 wraps to 0).
void QvFieldDialogueCode(QvFieldState* s, int32_t code);
// 1 when the last step turned a finished timed wait into more printing.
// While a run-ahead tick is in progress this is the flag of its copy: the
// predicted step neither sets nor clears the real state's.
int QvFieldDialogueContinued(const QvFieldState* s);
// With a null buffer the byte size of the continued flags (the real ticks'
// and the run-ahead's); else copies them into the buffer (save) or back
// (restore), for the run-ahead.
int32_t QvFieldDialogueStateBlock(void* buffer, int save);

// The host answers a wait (state 7 only), closes the box, dismisses it
// (closing from full size, while a box is up) or picks option `option`
// (counted from the first option line) and dismisses it.
void QvFieldDialogueAdvance(QvFieldState* s);
void QvFieldDialogueClose(QvFieldState* s);
void QvFieldDialogueDismiss(QvFieldState* s);
void QvFieldDialogueChoose(QvFieldState* s, int32_t option);
// The player's buttons this frame (nonzero = pressed) on the choice state
// $0162.
void QvFieldDialogueInput(QvFieldState* s, int confirm, int up, int down);
