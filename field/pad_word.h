// The field frame's input: the pad word the run driver hands the game each
// field frame (the host's buttons with the scripted direction and presses,
// the running switch and the held-button ranges of unattended runs), and the
// lead's walk step, which hands the frame's direction to the game's walk
// routine on a private copy of bank $7E and takes the lead's movement back.
//
// The host's pad read comes through QvFieldInputHooks, which the run driver
// fills at start-up; without it the word starts with no host buttons and a
// note says so once. The frozen-lead rule and the walk routine are this
// family's own unless a slot replaces them.
#pragma once

#include <cstdint>

struct QvFieldScene;
struct QvFieldState;
struct QvWram;

// Pad word bits (the host's layout).
enum : uint16_t {
  kQvPadB = 1u << 0,
  kQvPadY = 1u << 1,
  kQvPadSelect = 1u << 2,
  kQvPadStart = 1u << 3,
  kQvPadUp = 1u << 4,
  kQvPadDown = 1u << 5,
  kQvPadLeft = 1u << 6,
  kQvPadRight = 1u << 7,
  kQvPadA = 1u << 8,
  kQvPadX = 1u << 9,
  kQvPadL = 1u << 10,
  kQvPadR = 1u << 11,
};

// Direction bits the walk routine takes, and its running flag.
enum : uint8_t {
  kQvWalkRight = 1,
  kQvWalkLeft = 2,
  kQvWalkDown = 4,
  kQvWalkUp = 8,
  kQvWalkRunning = 2,
};

struct QvFieldInputHooks {
  void* user;
  // The host's pad word for this frame (fallback: 0, no host buttons).
  uint16_t (*padRead)(void* user);
  // Whether the lead's walking is frozen this frame (fallback: the frozen
  // rule on the state's $0117/$0119 applied here).
  int (*inputFrozen)(void* user, const QvFieldState* s);
  // Replaces the game's walk routine (QvWalkFrame) on the private image w,
  // with the direction bits and running flag already at $00F9/$00F8 (null:
  // the walk routine itself).
  void (*walk)(void* user, QvWram* w, uint8_t directionBits, uint8_t runFlag);
};
// Copies the slots (null clears them) and lets each fallback be said again.
void QvFieldInputHooksSet(const QvFieldInputHooks* hooks);

// The frame's pad word: the host's word, then, when active, the direction
// (dx/dy signs), the presses a, b, start and x, and B with any direction
// while QV_RUN is set; then the buttons of every QV_HOLDBTN item
// ("mask@start:length", hexadecimal mask) whose range holds the frame.
uint16_t QvFieldPadWord(int active, int dx, int dy, int a, int b, int start, int x, int64_t frame);

// The pad bits of a QV_HOLDBTN button mask.
uint16_t QvFieldHoldMaskToPad(uint32_t mask);
// One QV_HOLDBTN item, "%x@%u:%u" (blanks before each number allowed, text
// after the third number ignored): 1 and the three numbers, 0 when it does
// not hold three numbers. Numbers saturate at 0xFFFFFFFF.
int QvFieldHoldItemParse(const char* item, int32_t len, uint32_t* mask, uint32_t* start, uint32_t* length);

// The lead's walk step: fills the walk's private image from the state's
// (party slots, the lead's layer $0155, every object's $0F00/$1100/$1B01
// bytes and position words, the object count $7F:2000, the scroll limits
// and map masks $1D1A-$1D1F and the chest map), writes the lead's position
// words and the direction, runs the walk over the collision map and takes
// back the layer, the touched object and the scroll request.
//
// map: the location's collision map (null, or a record without `collision`:
// no map); s: the field state or null; lead: the lead object; layer: in
// (without a state, the lead's layer) and out (the walk's $0155); x, y: the
// lead's position in pixels, moved when committing; dx, dy: the direction's
// signs; run: running; vx, vy: out, the walk's velocity bytes $1D2E/$1D30
// as signed values (for the camera). Any out may be null. Returns 1 when it
// moved the lead and committed, else 0.
int QvFieldLeadStep(const QvFieldScene* map, QvFieldState* s, int lead, int* layer, double* x, double* y, int dx,
                    int dy, int run, int commit, int* vx, int* vy);
// Committed steps with a state since the start (or the last test reset).
int32_t QvFieldLeadStepCount();
// The walk routine's private image (made on the first step; null before).
QvWram* QvFieldLeadStepImage();
// The same image, made with its start values when no step has made it yet
// (null only when it cannot be had).
QvWram* QvFieldLeadStepImageMake();

// Test-only: forgets the hooks, the said fallbacks, the switches read, the
// private image and the step count.
void QvFieldInputTestReset();
