// The change flags of the work-RAM staging area $C800-$DFFF: one a 16-bit
// word, telling the picture side which words the game's own routines have
// rewritten. A snapshot of the flags and the staging bytes is taken when a
// battle is staged and compared when it returns. The flags live in the port
// state (vm_port_state.h), so the run-ahead saves them with it.
#pragma once

#include <cstdint>

struct QvWram;

// [first, end) is a byte range of bank $7E, given as $0000-$10000 (the
// loaders' and the renderer's form) or as 24-bit addresses $7E:0000 on. With
// set, the words wholly inside it are flagged; without, the words that
// overlap it are unflagged. Returns the flags that changed.
int32_t QvVramTrackMark(uint32_t first, uint32_t end, int set);
// Keeps the flags and the 6,144 staging bytes of the image aside.
void QvVramTrackSnapshot(const QvWram* w);
// Every word flagged in the snapshot whose two bytes still equal the
// snapshot's is flagged again; then the flag snapshot is cleared. Returns the
// words flagged.
int32_t QvVramTrackCompare(const QvWram* w);
