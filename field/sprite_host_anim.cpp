/*
 * Steps a sprite's animation by one game frame per call and picks the frame number to draw from
 * its blob. The caller keeps the state between calls: a new key or animation restarts it, a timer
 * that runs out moves it to the next record, and the facing picks the byte within the record. The
 * blob has no offset table, so a lookup walks the animations from the first one, checking the
 * length as it goes.
 */
#include "field/sprite_host_anim.h"

void QvFieldSpriteAnimReset(QvFieldSpriteAnim* st) {
  if (!st) return;
  st->key = -1;
  st->anim = -1;
  st->position = 0;
  st->timer = -1;
  st->loops = 0;
}

// Exact lookup: null unless the animation is inside the blob with its
// records; the walk fallbacks need to know whether a number really exists.
static const uint8_t* Exact(const uint8_t* blob, size_t len, int32_t anim, int32_t* frames) {
  *frames = 0;
  if (!blob || len < 2 || anim < 0 || anim >= int32_t(blob[0])) return nullptr;
  size_t at = 1;
  for (int32_t i = 0;; i++) {
    if (at >= len) return nullptr;
    size_t f = blob[at];
    size_t end = at + 1 + kQvAnimRecordBytes * f;
    // The whole animation must fit before it counts: f = 2 at offset 1 needs the records at 2-11,
    // so the blob must be at least 12 bytes long.
    if (end > len) return nullptr;
    if (i == anim) {
      if (!f) return nullptr;
      *frames = int32_t(f);
      return blob + at + 1;
    }
    at = end;
  }
}

const uint8_t* QvFieldAnimBlobFind(const uint8_t* blob, size_t len, int32_t anim, int32_t* frames) {
  int32_t n = 0;
  if (frames) *frames = 0;
  if (!blob || len < 2) return nullptr;
  if (anim < 0 || anim >= int32_t(blob[0])) anim = 0;
  const uint8_t* r = Exact(blob, len, anim, &n);
  if (frames) *frames = r ? n : 0;
  return r;
}

int32_t QvFieldSpriteAnimStep(QvFieldSpriteAnim* st, const uint8_t* blob, size_t len, int32_t mode, int32_t anim,
                              int32_t counted, int32_t loops, int32_t frame, int32_t key, int moving, int running,
                              int32_t facing, int* done) {
  if (done) *done = 0;
  if (!st) return mode == kQvAnimModeFrame ? frame : 0;
  bool counting = mode == kQvAnimModeCounted;
  if (key != st->key) {
    st->key = key;
    st->loops = loops;
    st->timer = -1;
    st->anim = -1;
    st->position = counting && frame >= 1 ? frame : 0;
  }
  if (mode == kQvAnimModeFrame) return frame;

  int32_t a = mode == kQvAnimModeNumber ? anim : counting ? counted : moving && running ? 6 : moving ? 1 : 0;
  int32_t n = 0;
  // Exact is asked here because QvFieldAnimBlobFind would answer a missing 6 with animation 0,
  // standing.
  if (a == 6 && !Exact(blob, len, 6, &n)) a = 1;  // no run cycle: walk
  if (a != st->anim) {
    st->anim = a;
    if (!(counting && frame > 0 && frame == st->position)) st->position = 0;
    st->timer = 0;
  }
  const uint8_t* rec = QvFieldAnimBlobFind(blob, len, a, &n);
  if (!rec || n <= 0) {
    if (counting && done) *done = 1;
    return 0;
  }

  // A negative timer (a restart left pending) counts as run out.
  bool advance = st->timer <= 0;
  // With duration 3 the timer reads 2, 1, 0 on the next three steps, so the position is drawn for
  // 3 steps.
  if (!advance) advance = --st->timer == 0;
  if (advance) {
    int32_t next = st->position + 1;
    if (next >= 0 && next < n) {
      st->position = next;
      st->timer = rec[kQvAnimRecordBytes * next + 4];
    } else if (counting && st->loops > 0) {
      if (st->loops < 3) {
        st->loops = 1;
        st->position = n - 1;
        st->timer = 0;
        if (done) *done = 1;
      } else {
        st->position = 0;
        // A further pass costs 2 and a count below 3 ends: 5 goes to 3, then 1, then stops, so
        // three passes are played.
        st->loops -= 2;
        st->timer = rec[4];
      }
    } else {
      st->position = 0;
      st->timer = rec[4];
    }
  }
  int32_t pos = st->position >= 0 && st->position < n ? st->position : 0;
  uint32_t face = uint32_t(facing) > 3 ? 1 : uint32_t(facing);
  return rec[kQvAnimRecordBytes * pos + face];
}
