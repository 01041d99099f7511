/*
 * Keeps one flag for each staging word in the shared port state. Marking edits the live flags; a
 * snapshot copies them with the staging bytes, and a later compare uses that copy up, so each
 * compare needs its own snapshot first.
 */
#include "field/staging_track.h"

#include <cstring>

#include "field/vm_port_state.h"
#include "field/wram.h"

static constexpr uint32_t kFirst = kQvStagingFirst - 0x7E0000;
static constexpr uint32_t kEnd = kQvStagingEnd - 0x7E0000;

static uint32_t InBank(uint32_t a) { return a >= 0x7E0000 ? a - 0x7E0000 : a; }

int32_t QvVramTrackMark(uint32_t first, uint32_t end, int set) {
  first = InBank(first);
  end = InBank(end);
  uint8_t* flags = QvVmPortStateGet()->trackFlags;
  int32_t changed = 0;
  for (int i = 0; i < kQvStagingWords; i++) {
    const uint32_t a = kFirst + 2 * uint32_t(i);
    // Setting $C801-$C804 flags only the word at $C802, while clearing the same range also unflags
    // $C800, which it half covers.
    const bool hit = set ? (a >= first && a + 2 <= end) : (a < end && a + 2 > first);
    if (!hit) continue;
    const uint8_t v = set ? 1 : 0;
    if (flags[i] != v) changed++;
    flags[i] = v;
  }
  return changed;
}

void QvVramTrackSnapshot(const QvWram* w) {
  QvVmPortState* p = QvVmPortStateGet();
  memcpy(p->trackSnapshot, p->trackFlags, sizeof p->trackSnapshot);
  if (w) memcpy(p->stagingSnapshot, w->bytes + kFirst, kEnd - kFirst);
  else memset(p->stagingSnapshot, 0, sizeof p->stagingSnapshot);
  p->snapshotTaken = 1;
}

int32_t QvVramTrackCompare(const QvWram* w) {
  QvVmPortState* p = QvVmPortStateGet();
  int32_t flagged = 0;
  for (int i = 0; w && i < kQvStagingWords; i++) {
    if (!p->trackSnapshot[i]) continue;
    const uint8_t* now = w->bytes + kFirst + 2 * i;
    const uint8_t* then = p->stagingSnapshot + 2 * i;
    // A word that differs keeps whatever live flag it has now.
    if (now[0] != then[0] || now[1] != then[1]) continue;
    p->trackFlags[i] = 1;
    flagged++;
  }
  // Runs for a null image too, so the snapshot is dropped even when nothing was compared.
  memset(p->trackSnapshot, 0, sizeof p->trackSnapshot);
  p->snapshotTaken = 0;
  return flagged;
}
