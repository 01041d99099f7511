#include "run/reboot.h"

#include <cstdio>

#include "field/wram.h"
#include "run/run_record.h"
#include "run/sequence_dispatch.h"
#include "run/transition_hooks.h"

static QvRunRebootHooks g_hooks{};

void QvRunRebootHooksSet(const QvRunRebootHooks* hooks) {
  g_hooks = hooks ? *hooks : QvRunRebootHooks{};
}

void QvRunRebootTestReset() { QvRunRebootHooksSet(nullptr); }

static int FromSave(const QvRun* run) {
  if (g_hooks.fromSave) return g_hooks.fromSave(g_hooks.user, run);
  return QvRunSeqFromSave(nullptr, run);
}

// The event flags go with the load, as the console keeps them over the jump.
static void FlagsTake(const QvWram* w, uint8_t* out) {
  for (uint32_t k = 0; k < uint32_t(kQvRunFlagBlock); k++) out[k] = QvWramRead8(w, 0x7F0000 + k);
}

// C0/0000: the main loop's entry boots the location at $0100.
int QvRunRebootRequest(QvRun* run, QvWram* w, int worldAllowed, int fromReset) {
  if (!run || !w) return 0;
  const int32_t location = int32_t(QvWramRead16(w, 0x7E0100));
  const uint8_t tileX = QvWramRead8(w, 0x7E0102);
  const uint8_t tileY = QvWramRead8(w, 0x7E0103);
  const uint8_t bits = QvWramRead8(w, 0x7E0104);
  const char* tail = !fromReset && FromSave(run) ? " [from a save]" : "";
  printf("reboot: JML C0:0000 -> loc %03X tile(%d,%d) bits%02X%s\n", unsigned(location), int(tileX), int(tileY),
         unsigned(bits), tail);

  QvRunPendingLoad& p = run->pending;
  if (location >= kQvRebootWorldFirst && worldAllowed && !fromReset) {
    const QvAssetContainer* c = run->assets ? run->assets : &run->container;
    const int32_t built = QvRunWorldInit(run, c, location - kQvRebootWorldFirst);
    run->trans.worldBuilt = built;
    if (!built) return 0;
    p.kind = 2;
    p.world = location - kQvRebootWorldFirst;
    p.buildWorld = 0;
    p.worldX = int32_t(tileX) * 8;
    p.worldY = int32_t(tileY) * 8;
    p.ngIntro = 0;
    p.ngIntroMark = 0;
  } else {
    p.kind = 1;
    p.location = location;
    p.tileX = tileX;
    p.tileY = tileY;
    p.facing = bits & 3;
    p.fromExit = 1;
    // Bit 2 keeps the lead on the cell's left edge instead of its middle,
    // bit 3 raises its feet half a cell.
    p.arrivalX = (double(tileX) * 256.0 + ((bits & 0x04) ? 0 : 0x80)) / 16.0;
    p.arrivalY = (double(tileY) * 256.0 + 0x7F + ((bits & 0x08) ? 0 : 0x80)) / 16.0;
  }
  FlagsTake(w, p.flags);
  run->loadRequest = 1;
  run->transition = 1;
  return 1;
}
