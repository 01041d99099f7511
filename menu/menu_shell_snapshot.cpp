/*
 * Copies the field's state into a flat record and hashes it, so two moments can be compared by one
 * number.
 */
#include "menu/menu_shell_snapshot.h"

#include <cstring>

#include "base/hash.h"
#include "field/field_camera.h"
#include "field/host_objects.h"
#include "field/host_party.h"
#include "field/object_access.h"

void QvMenuFieldSnapshotTake(const QvFieldState* s, double leadX, double leadY, int32_t location, int32_t extra,
                             QvMenuFieldSnapRecord* out) {
  if (!out) return;
  // The hash covers raw bytes, so leftovers in object entries past the count would change it.
  memset(out, 0, sizeof *out);
  out->leadX = leadX;
  out->leadY = leadY;
  out->location = location;
  out->extra = extra;
  if (!s) return;
  QvFieldScrollPixels(s, &out->cameraX, nullptr);
  QvFieldPartySlots(s, &out->party[0], &out->party[1], &out->party[2]);
  const int32_t count = QvFieldObjCount(s);
  // A count of 70 is cut to 64, which keeps the loop inside the arrays.
  out->objectCount = count < 0 ? 0 : count > kQvMenuSnapObjects ? kQvMenuSnapObjects : count;
  for (int32_t n = 0; n < out->objectCount; n++) {
    QvFieldObjDrawInfo(s, n, nullptr, nullptr, &out->objectX[n], &out->objectY[n], &out->objectFacing[n]);
    out->scriptPos[n] = QvFieldObjScriptPos(s, n, &out->scriptLevel[n]);
  }
}

uint32_t QvMenuFieldSnapHash(const QvMenuFieldSnapRecord* r) {
  if (!r) return 0;
  const uint64_t h = QvFnv1a64(kQvFnvBasis, reinterpret_cast<const uint8_t*>(r), sizeof *r);
  // The high half is XORed in, so its bits count too.
  return uint32_t(h ^ (h >> 32));
}
