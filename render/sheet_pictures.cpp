/*
 * Turns one sprite-sheet frame into a cropped picture and keeps the results in two caches. Both
 * caches fill through QvRenderSheetCrop, which decodes onto a temporary canvas, finds the box of
 * the drawn pixels and copies it into a new allocation. The caches own what they store and hand
 * out borrowed pointers, while a direct caller of the crop owns its result. The ring replaces its
 * slots in turn; a party member's pictures stay until its sheet id changes or the reset runs. All
 * of this is file-wide state without locking.
 */
#include "render/sheet_pictures.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/asset_container.h"
#include "render/text_font.h"

static QvSheetDecodeHooks g_hooks;

struct RingEntry {
  const QvAssetContainer* container;
  int32_t sheetId, frame;
  QvSheetPicture* picture;  // null: the slot is empty
  int32_t x, y;
};
static RingEntry g_ring[kQvSheetRing];
static int32_t g_ring_next;

struct PartyEntry {
  QvSheetPicture* picture;
  int32_t x, y;
};
// One -1 for each member: an element left out would start as 0, which SheetRecord accepts as an
// id.
static int32_t g_party_sheet[kQvPartyMembers] = {-1, -1, -1, -1, -1, -1, -1};
static PartyEntry g_party[kQvPartyMembers][kQvPartyFrames];

void QvSheetPictureFree(QvSheetPicture* picture) { free(picture); }

const QvSheetDecodeHooks* QvSheetDecodeHooksGet() { return &g_hooks; }

// The table is copied, so the caller's struct may go away, but whatever user points to must
// outlive the hook.
void QvSheetDecodeHooksSet(const QvSheetDecodeHooks* hooks) { g_hooks = hooks ? *hooks : QvSheetDecodeHooks{}; }

static QvSheetPicture* PictureMake(int32_t width, int32_t height) {
  // Zeroed memory matters: cells that get no colour keep 0, 0, 0.
  void* block = calloc(1, sizeof(QvSheetPicture) + size_t(4) * size_t(width) * size_t(height));
  if (!block) return nullptr;
  QvSheetPicture* p = static_cast<QvSheetPicture*>(block);
  p->width = uint8_t(width);
  p->height = uint8_t(height);
  p->cells = reinterpret_cast<uint8_t*>(p + 1);
  return p;
}

QvSheetPicture* QvRenderSheetCrop(const uint8_t* sheet, size_t size, int32_t frame, int32_t* out_x, int32_t* out_y) {
  if (out_x) *out_x = 0;
  if (out_y) *out_y = 0;
  if (!sheet || frame < 0) return nullptr;
  std::vector<uint8_t> canvas(size_t(kQvSheetCanvas) * kQvSheetCanvas, 0);
  uint8_t palette[48] = {};
  const int decoded = g_hooks.decode ? g_hooks.decode(g_hooks.user, sheet, size, frame, canvas.data(), palette)
                                     : QvRenderSheetDecode(sheet, size, frame, canvas.data(), palette);
  if (!decoded) return nullptr;

  // The box starts inside out, so the first drawn pixel sets all four edges; right still at -1
  // means nothing was drawn.
  int32_t left = kQvSheetCanvas, top = kQvSheetCanvas, right = -1, bottom = -1;
  for (int32_t y = 0; y < kQvSheetCanvas; y++) {
    const uint8_t* row = canvas.data() + size_t(y) * kQvSheetCanvas;
    for (int32_t x = 0; x < kQvSheetCanvas; x++) {
      if (!row[x]) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (right < 0) return nullptr;
  // Both edges are inclusive: left 100 and right 131 give a width of 32.
  int32_t width = right - left + 1, height = bottom - top + 1;
  // The picture stores each dimension in one byte, where 256 would wrap to 0.
  if (width >= 256 || height >= 256) return nullptr;

  QvSheetPicture* p = PictureMake(width, height);
  if (!p) return nullptr;
  for (int32_t y = 0; y < height; y++) {
    const uint8_t* row = canvas.data() + size_t(top + y) * kQvSheetCanvas + left;
    for (int32_t x = 0; x < width; x++) {
      uint8_t index = row[x];
      uint8_t* cell = p->cells + 4 * (size_t(y) * size_t(width) + size_t(x));
      // The sheet has 16 colours; an index beyond them keeps its byte but
      // takes no colour.
      if (index && index < 16) memcpy(cell, palette + 3 * index, 3);
      cell[3] = index;
    }
  }
  if (out_x) *out_x = left;
  if (out_y) *out_y = top;
  return p;
}

static const uint8_t* SheetRecord(int32_t sheet_id, uint32_t* size) {
  *size = 0;
  // Must come before the cast below, which would turn -1 into 4294967295.
  if (sheet_id < 0) return nullptr;
  return QvAssetFind(QvTextDrawStateGet()->sheets, kQvAssetSpriteSheet, uint32_t(sheet_id), size);
}

const QvSheetPicture* QvRenderSheetFrame(int32_t sheet_id, int32_t frame, int32_t* out_x, int32_t* out_y) {
  if (out_x) *out_x = 0;
  if (out_y) *out_y = 0;
  if (sheet_id < 0 || frame < 0) return nullptr;
  const QvAssetContainer* container = QvTextDrawStateGet()->sheets;
  for (const RingEntry& e : g_ring) {
    // The container is part of the key, so the same id in another container is a miss.
    if (e.picture && e.container == container && e.sheetId == sheet_id && e.frame == frame) {
      if (out_x) *out_x = e.x;
      if (out_y) *out_y = e.y;
      return e.picture;
    }
  }
  uint32_t size = 0;
  const uint8_t* sheet = SheetRecord(sheet_id, &size);
  if (!sheet) return nullptr;
  int32_t x = 0, y = 0;
  // Decoded before a slot is chosen, so a failure evicts nothing; it is not remembered either, and
  // the next call tries again.
  QvSheetPicture* p = QvRenderSheetCrop(sheet, size, frame, &x, &y);
  if (!p) return nullptr;
  RingEntry& slot = g_ring[g_ring_next];
  // Slots are reused in the order they were filled, 0, 1, 2, 3, then 0; a hit does not postpone a
  // slot's turn.
  g_ring_next = (g_ring_next + 1) % kQvSheetRing;
  QvSheetPictureFree(slot.picture);
  slot = RingEntry{container, sheet_id, frame, p, x, y};
  if (out_x) *out_x = x;
  if (out_y) *out_y = y;
  return p;
}

static void PartyMemberDrop(int32_t member) {
  for (PartyEntry& e : g_party[member]) {
    QvSheetPictureFree(e.picture);
    e = PartyEntry{};
  }
}

void QvRenderPartySheetSet(int32_t member, int32_t sheet_id) {
  if (member < 0 || member >= kQvPartyMembers) return;
  // Negative ids all become -1, so going from -1 to -5 counts as no change.
  int32_t id = sheet_id < 0 ? -1 : sheet_id;
  if (g_party_sheet[member] == id) return;
  // Frees the pictures, so pointers handed out earlier for this member end here.
  PartyMemberDrop(member);
  g_party_sheet[member] = id;
}

const QvSheetPicture* QvRenderPartyFrame(int32_t member, int32_t frame, int32_t* out_x, int32_t* out_y) {
  if (out_x) *out_x = 0;
  if (out_y) *out_y = 0;
  if (member < 0 || member >= kQvPartyMembers || frame < 0 || frame >= kQvPartyFrames) return nullptr;
  PartyEntry& e = g_party[member][frame];
  if (!e.picture) {
    uint32_t size = 0;
    const uint8_t* sheet = SheetRecord(g_party_sheet[member], &size);
    if (!sheet) return nullptr;
    e.picture = QvRenderSheetCrop(sheet, size, frame, &e.x, &e.y);
    if (!e.picture) return nullptr;
  }
  if (out_x) *out_x = e.x;
  if (out_y) *out_y = e.y;
  return e.picture;
}

void QvSheetPicturesTestReset() {
  for (RingEntry& e : g_ring) {
    QvSheetPictureFree(e.picture);
    e = RingEntry{};
  }
  g_ring_next = 0;
  for (int32_t m = 0; m < kQvPartyMembers; m++) {
    PartyMemberDrop(m);
    g_party_sheet[m] = -1;
  }
  g_hooks = QvSheetDecodeHooks{};
}
