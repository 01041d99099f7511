// The steps the run driver takes around a cut-scene stage, from the
// sequences' side: the engine's work-RAM reset for the title machine's
// sequences, the black frames of an opening, the sound side's settle before
// it, the stage picture's opening over the field's video memory, the
// widescreen side columns of a stage picture, the title machine's frame
// counter and its sound hooks.
#pragma once

#include <cstdint>

#include "sequence/pic_state.h"

struct QvAudioHost;
struct QvWram;

// The engine's work-RAM reset without the engine data, the song stop and
// the picture ($038E-$038F = 4, the pause words, the control bytes and the
// direct page cleared); flag $80 then clears only $0920-$1DFF, otherwise
// $0900-$1DFF is cleared, the song request too unless flag $20, the sprite
// table parked ($0700-$08FF = $E0) and word $0013 = $0900. Nothing for null.
void QvSeqWramReset(QvWram* w, int32_t flags);

// Black frames of a stage opening from the engine packet's decompression
// cycles a and the stage's setup cycles b: (a x 1,364 / 1,324 + b + 60,126)
// / 357,368 + 1, moved by QV_COSTBIAS's "stage" entry (at least 1 then).
int32_t QvSeqStageFrames(int64_t a, int64_t b);

// The console runs its sound side 5,597,282 master cycles between the
// request and a stage's opening: only with a host, the frame-timing rule on,
// a sync that is not free, sound uploads not instant, and flags without $80
// or $20. QvSeqSoundSettleDue says whether it runs for a frame-timing rule
// the caller gives.
inline constexpr int64_t kQvSeqSettleMaster = 5597282;
int QvSeqSoundSettleDue(const QvAudioHost* host, int32_t flags, int frameTiming);
void QvSeqSoundSettle(QvAudioHost* host, int32_t flags);

// The program-wide picture state of the sequences.
QvPicState* QvSeqPicStateGet();
// The picture state the presenter redraws in-between frames from (null
// until a stage picture opens).
QvPicState* QvSeqPicSourceGet();

// Opens the stage picture: clears the field renderer's map marks (and the
// tile marks of words $1000-$1FFF), clears and resets the program-wide
// picture state, makes it the in-between source and copies the field's
// 64 KB video-memory image into it.
void QvSeqPicOpen();
// The presets of a stage drawn over the field's own layers: BG mode 1 with
// BG3 priority, the field's tilemap addresses from $7F:14F0-$7F:14F3 and
// the fixed colour from $0121.
void QvSeqPicPresets(const QvWram* w);

// ---- Side columns ----
inline constexpr int32_t kQvSeqSideRowBytes = 672;  // one 224-row RGB column
inline constexpr int32_t kQvSeqSideMaxWidth = 544;

// Sets the program-wide picture state's side columns for this frame's
// width: none for 256 or less or above 544. Of the margin callbacks only the
// renderer's mode-7 and image margin pixels are kept, and only in an
// interactive run with the options that ask for them.
void QvSeqSideColumns(int32_t mode, int32_t value, QvPicMarginFn margin);
// Clears columns, mode, value, buffer and callback; the wide width stays.
void QvSeqSideColumnsOff();
// The wide width announced to the presenter (0: the picture is 256 wide);
// a stage that draws nothing clears it.
int32_t QvSeqWideWidth();
void QvSeqWideWidthClear();
// The side-column buffer: QvSeqWideWidth() x 672 bytes, one 224-row RGB
// column per 672 bytes.
const uint8_t* QvSeqSideBuffer();
// The renderer's widescreen margin pixels and their set-ups, which the side
// columns know by identity (null: not at hand, no margin callback is kept).
// They start as the renderer's fills; a null record puts those back.
struct QvSeqMarginHooks {
  QvPicMarginFn mode7;
  QvPicMarginFn image;
  void (*mode7Setup)(int32_t steamMargins, int32_t sceneAdjustments);
  void (*imageSelect)(int32_t steamMargins);
};
void QvSeqMarginHooksSet(const QvSeqMarginHooks* hooks);
const QvSeqMarginHooks* QvSeqMarginHooksGet();

// Adds 1 to the engine's frame counter (word $0008) of the program-wide
// work RAM, for the title machine.
void QvSeqFrameTick();

// ---- The title machine's sound hooks, with the audio host as context ----
// The title's sound accounting.
extern int64_t qvTitleSoundCycles;   // master cycles of its posts and waits
extern int32_t qvTitleWaitFrames;    // frames the last answer wait took
extern int32_t qvTitlePostVblanks;   // vblanks the last post crossed
extern int32_t qvTitlePostCount;     // posts made
// Byte $1E00 + n (n 0-3) of the program-wide work RAM.
void QvTitleHookMailbox(void* ctx, int32_t n, uint8_t value);
// Posts the work RAM's mailbox through the audio host ctx and prices it.
void QvTitleHookPost(void* ctx);
// Waits for the driver's answer on port 3 and prices the wait.
void QvTitleHookWait(void* ctx);

// Test-only: clears the slots, the side columns, the picture source, the
// title's counters and forgets the switches read.
void QvSeqGlueTestReset();
