// The title's frames for the presenter: after every title frame the display
// block is kept as the current snapshot (the one before becomes the
// previous), and the title is announced as the picture to redraw, wide,
// scaled and between game frames, through QvTitleRenderParallel. The run
// withdraws the announcement at the start of every frame; a snapshot counts
// as the previous one only when the title was drawn in the frame before
// with the same BG mode.
//
// The checks: QV_TITLEEX_CHECK counts the frames and pixels where the two
// renderers differ; QV_TITLEEX_TRACE counts what moves between frames at
// 398 columns; QV_TITLEEX_BENCH times the scaled in-between picture.
// Process-wide state, main thread only.
#pragma once

#include <cstdint>

struct QvTitleScene;

void QvTitleSnapshotKeep(const QvTitleScene* s);
// The frame's start: the title is no longer announced.
void QvTitleSourceClear();
// 1 while the title is the picture to redraw.
int QvTitleAnnounced();
// The announced title (the program-wide scene) at phase 0-256 into out
// (width x scale by 224 x scale RGB), with the previous snapshot when it
// counts.
void QvTitleRedraw(int32_t phase, uint8_t* out, int32_t width, int32_t margin, int32_t scale);

// The check's counts so far: frames compared, frames and pixels differing.
struct QvTitleCheckCounts {
  long frames, differ, pixels;
};
QvTitleCheckCounts QvTitleCheckCountsGet();

// Test-only: forgets the snapshots, the counts and the switches read.
void QvTitleSnapshotTestReset();
