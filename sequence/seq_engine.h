// The sequence engine every native cut-scene stage runs on: the shared part
// of a stage's opening (the engine data unpacked to $7E:3000, the control
// bytes $0380-$039A, the cleared direct page, the parked sprite table, the
// picture's default registers), the per-frame step over the 8 vblank hook
// slots ($0940) and 16 task slots ($0920) with the pause and the soft-reset
// combination, the song handling and the close.
//
// A slot holds the 16-bit address of the game routine that the task or hook
// is, 0 when free; a stage runs it through its own dispatcher.
#pragma once

#include <cstdint>

struct QvSeqHost;
struct QvWram;

// The sequence flags ($0384).
inline constexpr int32_t kQvSeqEntryMask = 0x1F;
inline constexpr int32_t kQvSeqKeepSong = 0x20;   // no song stop or change
inline constexpr int32_t kQvSeqVariant = 0x40;
inline constexpr int32_t kQvSeqKeepData = 0x80;   // the open clears only the direct page and $0920-$1DFF

// (work RAM, slot offset 0, 2, 4 ..., routine address, host) -> the address
// the slot holds from now on: the same to keep running, another to chain, 0
// to free the slot.
using QvSeqDispatchFn = uint16_t (*)(QvWram* w, int32_t slot, uint16_t routine, QvSeqHost* host);

// The step's results.
enum : int32_t { kQvSeqRunning = 0, kQvSeqEnded = 1, kQvSeqSoftReset = 2 };

// The stage contract: the five operations through which the run driver
// reaches a native stage.
struct QvSeqStage {
  int (*handles)(int32_t flags);                         // non-zero: this stage plays these flags
  int (*open)(QvWram* w, int32_t flags, QvSeqHost* host);  // 0 accepted, -1 declined
  int (*step)(QvWram* w, uint16_t pad, QvSeqHost* host);   // kQvSeqRunning, kQvSeqEnded, kQvSeqSoftReset
  void (*close)(QvWram* w, QvSeqHost* host);
  int64_t (*cost)(int32_t flags);  // master cycles of the game's own set-up of the sequence
};

// C3/0000: the shared part of every open; 0, or -1 when the engine data
// cannot be had ($0384 and the trampolines at $0500 are written even then).
int QvSeqStageOpen(QvWram* w, int32_t flags, QvSeqHost* host);

// One frame: the hooks (unless paused), the frame counter, the task copy,
// the pad word, the soft-reset combination (L+R+Select+Start), the pause,
// the tasks (unless paused). kQvSeqEnded when the end flag $0000 is set,
// kQvSeqSoftReset on the combination; either dispatcher may be null.
int QvSeqStageStep(QvWram* w, uint16_t pad, QvSeqHost* host, QvSeqDispatchFn hooks, QvSeqDispatchFn tasks);

// The close: the song-stop sequence.
void QvSeqStageClose(QvWram* w, QvSeqHost* host);

// Posts the requested song ($038A) when it differs from the last ($0389);
// the vblanks the post crossed when above 0 (the busy byte $0388 then stays
// set), else 0.
int32_t QvSeqSongChange(QvWram* w, QvSeqHost* host);

// With held frames of 0 or less, QvSeqSongChange; otherwise counts a frame
// down, clears the busy byte when the count reaches 0, and returns the count
// left (the stage keeps it for its next step).
int32_t QvSeqSongHold(QvWram* w, QvSeqHost* host, int32_t held);

// The five posts that stop the song and silence the driver; skipped under
// the keep-song flag. Without a host the mailbox is still written.
void QvSeqSongStop(QvWram* w, QvSeqHost* host);
