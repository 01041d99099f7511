// The picture unit's row workers: up to 64 OpenMP workers, each on its own
// copy of the unit's core made once for the run, draw the decoded lines in
// chunks of 4.
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "sequence/pic_internal.h"

namespace {

constexpr int kMaxWorkers = 64;
QvPicState* g_copies[kMaxWorkers];
int g_made = 0;
int g_copyLimit = kMaxWorkers;  // tests stand in for a failing allocation with less

// The worker count: the OpenMP maximum, at most 64, and no more than the
// copies that could be made.
int Workers() {
  const int want = std::clamp(omp_get_max_threads(), 1, kMaxWorkers);
  while (g_made < want && g_made < g_copyLimit) {
    QvPicState* copy = new (std::nothrow) QvPicState;
    if (!copy) break;
    g_copies[g_made++] = copy;
  }
  return std::min({want, g_made, g_copyLimit});
}

}  // namespace

void QvPicRowsRender(QvPicState* s, const QvPicLine* lines, const QvPicLineSnapshot* snaps, uint8_t* frame) {
  const int workers = Workers();
  if (workers == 0) {
    // Without a copy the lines are drawn on the state itself, which then
    // gets back what the frame's HDMA left.
    QvPicLineSnapshot end;
    QvPicSnapshotTake(s, &end);
    for (int32_t n = 1; n <= 224; n++) {
      QvPicSnapshotRestore(s, &snaps[n - 1]);
      QvPicLineRender(s, &lines[n - 1], n, frame + size_t(n - 1) * 768);
    }
    QvPicSnapshotRestore(s, &end);
    return;
  }
  for (int i = 0; i < workers; i++) {
    memcpy(static_cast<void*>(g_copies[i]), s, kQvPicCoreBytes);
    g_copies[i]->side = s->side;
    g_copies[i]->record = nullptr;
  }
#pragma omp parallel for num_threads(workers) schedule(dynamic, 4)
  for (int32_t n = 1; n <= 224; n++) {
    QvPicState* copy = g_copies[omp_get_thread_num()];
    QvPicSnapshotRestore(copy, &snaps[n - 1]);
    QvPicLineRender(copy, &lines[n - 1], n, frame + size_t(n - 1) * 768);
  }
}

void QvPicRowsTestCopyLimit(int limit) { g_copyLimit = std::clamp(limit, 0, kMaxWorkers); }
