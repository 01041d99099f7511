// The field frame's per-frame dumps, for comparing memory with expectations:
// the work RAM and video memory of listed frames (QV_DUMPLIST with
// QV_DUMPLIST_AT), the video memory and the work RAM with the battle's effect
// objects at the work-RAM dump's frame (QV_DUMPVRAM, QV_DUMPWRAM with
// QV_DUMPWRAM_AT), and one object's row of the object tables
// (QV_DUMPOBJROW at QV_DUMPOBJROW_AT). Files are written with mode "wb"; one
// that cannot be opened is skipped without a message. The switches are read
// once.
#pragma once

#include <cstdint>

struct QvFieldScene;
struct QvFieldState;
struct QvRun;

// The dumps of this frame, each only with a field state.
void QvRunFrameDumps(QvRun* run);
// 1 while one of the dumps' switches is set.
int QvRunFrameDumpsAsked();

// The frame at which the work-RAM dump is due: QV_DUMPWRAM_AT as a number, -1
// when unset; for "end", the given frame once the walk's end frame is known
// and the dump has not been taken, -2 before that and after it.
int32_t QvDebugWramDumpAt(int32_t frame);

// One object's bytes of each object table and the allocation bytes, on
// standard error; a frame of 0 or more leads the line with "[objrow@f%d] ".
// Without a field state or its work RAM the bytes read as 0.
void QvDebugObjRowDump(const QvFieldState* s, int32_t object, int32_t frame);

// The ranges of a QV_DUMPLIST_AT list: decimal numbers separated by ',', each
// "a" or "a-b"; reading stops at the end, at a character that cannot start a
// number, or at max ranges. The number of ranges.
int32_t QvDumpListParse(const char* text, int32_t (*ranges)[2], int32_t max);

// The location's canvas: i32 width, i32 height, width x height x 3 bytes of
// RGB, then width x height bytes of its priority map when it has one (0 x 0
// without a canvas).
void QvRunCanvasWrite(const QvFieldScene* fs, const char* path);
// QV_DUMPMAP_AT: at that frame the canvas goes to "build/livebase.raw" and the
// map cells of (23, 5)-(27, 11) are printed.
void QvRunMapDumpAt(QvRun* run);

// Test-only: forgets the switches, the list and the taken work-RAM dump.
void QvRunFrameDumpsTestReset();
