/*
 * Gives the overworld code its operations on work RAM: terrain lookups, the leader's walk and
 * pose, exits, sound requests, script objects, the camera and video transfers. Most state lives in
 * work RAM at fixed addresses, so the functions cooperate through bytes that one writes and
 * another reads, such as $0282, which QvWorldLeaderTileFlags sets for the location scan. Objects
 * are found by walking the slots and comparing the class word at each slot's start. The few values
 * kept outside work RAM are the pending pass request, the trace switch and the ring of animation
 * bytes.
 */
#include "world/world_services.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "data/table_registry.h"
#include "field/wram.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_leader.h"
#include "world/world_objects.h"

static constexpr uint32_t kBank7E = 0x7E0000;

static uint8_t Rd(const QvWram* w, uint32_t a) { return QvWramRead8(w, kBank7E | (a & 0xFFFF)); }
static uint16_t Rd16(const QvWram* w, uint32_t a) { return QvWramRead16(w, kBank7E | (a & 0xFFFF)); }
static void Wr(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite8(w, kBank7E | (a & 0xFFFF), v); }
static void Wr16(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite16(w, kBank7E | (a & 0xFFFF), v); }

static uint32_t SlotAt(int32_t i) { return (kQvWorldSlotBase & 0xFFFF) + uint32_t(i) * kQvWorldSlotSize; }

// ---- Terrain, regions ----

uint8_t QvWorldTerrainAt(const QvWram* w, int32_t column, int32_t row) {
  if (!w) return 0;
  int32_t c = column % 192;
  if (c < 0) c += 192;
  const uint16_t r = uint16_t(row);
  const uint32_t cellX = uint32_t(c) / 2, cellY = (r >> 1) & 63;
  // Each map cell covers 2 x 2 terrain squares. Column 5, row 3 lies in cell 2, 1, so the tile
  // number is at $5862; the odd row picks the second byte of the tile's pair, and the odd column
  // its low nibble.
  const uint8_t n = Rd(w, 0x5800 + 96 * cellY + cellX);  // map B
  const uint8_t pair = Rd(w, 0x7000 + ((2u * n) & 0x1FF) + (r & 1));
  return (c & 1) ? pair & 0x0F : pair >> 4;
}

uint8_t QvWorldMusicRegionAt(const QvWram* w, int32_t cellX, int32_t cellY) {
  // Unlike the terrain lookup this one does not wrap: a cell outside the 96 x 64 map answers 0.
  // Two cells share a byte, the even one in the high nibble.
  if (!w || cellX < 0 || cellY < 0 || cellX >= 96 || cellY >= 64) return 0;
  const uint8_t pair = Rd(w, 0x7200 + 48 * uint32_t(cellY) + uint32_t(cellX) / 2);
  return (cellX & 1) ? pair & 0x0F : pair >> 4;
}

// ---- Walk ----

static uint16_t WrapX(int32_t x) { return uint16_t(((x % kQvWorldMapWidth) + kQvWorldMapWidth) % kQvWorldMapWidth); }
static uint16_t WrapY(int32_t y) {
  return uint16_t(((y % kQvWorldMapHeight) + kQvWorldMapHeight) % kQvWorldMapHeight);
}

// State 1 waits for a direction and state 2 carries out an 8-pixel step, one pixel a call.
// Choosing a direction falls through into the movement, so the first pixel is made in the same
// call and a step takes 8 calls. When several directions are held, up wins, then down, left and
// right.
void QvWorldLeaderWalk(QvWorldWalk* walk, const QvWram* w, int32_t up, int32_t down, int32_t left, int32_t right,
                       int32_t* stepX, int32_t* stepY) {
  if (stepX) *stepX = 0;
  if (stepY) *stepY = 0;
  if (!walk) return;
  if (walk->state == 1) {
    int32_t dx = 0, dy = 0;
    if (up) dy = -1;
    else if (down) dy = 1;
    else if (left) dx = -1;
    else if (right) dx = 1;
    else {
      walk->moving = 0;
      return;
    }
    walk->stepX = int16_t(dx);
    walk->stepY = int16_t(dy);
    walk->targetX = WrapX(int32_t(walk->x) + 8 * dx);
    walk->targetY = WrapY(int32_t(walk->y) + 8 * dy);
    walk->moving = 0x80;
    // A cell whose attribute has bit 0 or 1 set, under either half of the
    // leader's 16-pixel foot, refuses the step.
    const int32_t c = walk->targetX / 8, r = walk->targetY / 8 - 1;
    const uint8_t a = uint8_t(QvWorldTerrainAt(w, c, r) | QvWorldTerrainAt(w, c - 1, r));
    if (a & 3) {
      walk->stepX = walk->stepY = 0;
      walk->moving = 0;
      return;
    }
    walk->state = 2;
  }
  if (walk->state == 2 && (walk->stepX || walk->stepY)) {
    walk->x = WrapX(int32_t(walk->x) + walk->stepX);
    walk->y = WrapY(int32_t(walk->y) + walk->stepY);
    if (stepX) *stepX = walk->stepX;
    if (stepY) *stepY = walk->stepY;
    // Equality is enough to detect the end because position and target go through the same
    // wrapping, even across the map's seam.
    if (walk->x == walk->targetX && walk->y == walk->targetY) walk->state = 1;
  }
}

// ---- Leader slot ----

uint32_t QvWorldLeaderSlot(const QvWram* w) {
  if (w)
    for (int32_t i = 0; i < kQvWorldSlots; i++)
      if (Rd16(w, SlotAt(i)) == kQvWorldClassLeader) return SlotAt(i);
  // Without a leader, callers still get a slot's offset: $0D70 is slot 9, counted from $0B30.
  return 0x0D70;
}

int32_t QvWorldHasClass(const QvWram* w, uint16_t cls) {
  if (!w) return 0;
  for (int32_t i = 0; i < kQvWorldSlots; i++)
    if (Rd16(w, SlotAt(i)) == cls) return 1;
  return 0;
}

int32_t QvWorldHasLeader(const QvWram* w) { return QvWorldHasClass(w, kQvWorldClassLeader); }

void QvWorldLeaderRefresh(QvWram* w) {
  if (w) QvWorldLeaderSetup(w, QvWorldLeaderSlot(w));
}

void QvWorldLeaderTrail(QvWram* w) {
  if (!w) return;
  const uint32_t slot = QvWorldLeaderSlot(w);
  const uint8_t i = Rd(w, 0x1B5A);
  Wr16(w, 0x1B5B + i, Rd16(w, slot + 20));
  Wr16(w, 0x1B7B + i, Rd16(w, slot + 24));
  // The index moves by 2 and wraps at 32, so the trail is a ring of the last 16 positions, with x
  // words from $1B5B and y words from $1B7B.
  Wr(w, 0x1B5A, (i + 2) & 0x1F);
}

void QvWorldLeaderTileFlags(QvWram* w) {
  if (!w) return;
  const uint32_t slot = QvWorldLeaderSlot(w);
  const int32_t x = Rd16(w, slot + 20), y = Rd16(w, slot + 24);
  const int32_t r = (y / 8 - 1) & 0x7F;
  // The left half of the foot wraps to column 191 at the map's left edge.
  const int32_t left = x < 8 ? 191 : x / 8 - 1;
  const uint8_t a = QvWorldTerrainAt(w, left, r), b = QvWorldTerrainAt(w, x / 8, r);
  uint8_t f = Rd(w, 0x0282);
  // Both halves must have attribute bit 2. Bit 0 asks the scan for a lookup and bit 1 says the
  // leader is still on the cell; leaving clears only bit 1, since the scan clears bit 0 itself.
  if ((a & 4) && (b & 4)) f |= 3;
  else f &= uint8_t(~2);
  Wr(w, 0x0282, f);
}

// ---- Pose ----

void QvWorldLeaderPose(QvWram* w, int32_t d, int32_t previousState, int32_t blocked) {
  if (!w) return;
  static const uint8_t kStand[4] = {3, 0, 6, 9};
  static const uint8_t kWalk[8] = {4, 5, 1, 2, 7, 8, 10, 11};
  const int32_t base = Rd(w, 0x2980) == 6 ? 12 : 0;
  const uint32_t slot = QvWorldLeaderSlot(w);
  if (Rd16(w, slot) != kQvWorldClassLeader && Rd(w, slot + 13) != 0xC3) QvWorldLeaderSetup(w, slot);
  // Here -1 means no direction and 0 to 3 a facing. The pose is chosen only when the walk was in
  // state 1, between steps; during a step the animation just runs on.
  if (d >= -1 && previousState == 1) {
    uint8_t facing = Rd(w, slot + 40);
    if (d == -1) {
      facing &= 0x7F;
      Wr(w, slot + 40, facing);
      const uint8_t idle = uint8_t(Rd(w, 0x02B1) + 1);
      Wr(w, 0x02B1, idle);
      // Standing still counts up in $02B1. At 240 calls the idle animation $A2 starts and the
      // count jumps to 254; the next call reaches 255, puts it back to 254 and leaves the
      // animation running instead of restarting it.
      if (idle < 240) {
        QvWorldObjSetAnim(w, slot, kStand[facing & 3] + base);
      } else if (idle < 255) {
        QvWorldObjSetAnim(w, slot, 0xA2);
        Wr(w, 0x02B1, 254);
      } else {
        Wr(w, 0x02B1, 254);
      }
    } else {
      // Bit 7 of the facing byte marks walking. The animation is set again only on a turn or a
      // start, because setting it on each step would restart it.
      if ((facing & 3) != d || !(facing & 0x80)) {
        Wr(w, slot + 40, uint8_t(d) | 0x80);
        QvWorldObjSetAnim(w, slot, kWalk[2 * d + (Rd(w, slot + 38) & 1)] + base);
        Wr(w, 0x02B1, 0);
      }
      if (blocked) {
        facing = uint8_t(Rd(w, slot + 40) & 0x7F);
        Wr(w, slot + 40, facing);
        QvWorldObjSetAnim(w, slot, kStand[facing & 3] + base);
      } else {
        Wr(w, 0x1BF7, 0);
      }
    }
  }
  QvWorldObjAnimate(w, slot);
}

// ---- Exits ----

int32_t QvWorldExitRead(const QvWram* w, uint16_t offset, QvWorldExit* out) {
  // The 7-byte record must end inside the bank, so the last accepted start is $FFF9.
  if (!w || offset == kQvWorldNoExit || (kQvWorldExitBase & 0xFFFF) + offset + 7 > 0x10000) return 0;
  const uint32_t a = (kQvWorldExitBase & 0xFFFF) + offset;
  // The word packs the location in its low 9 bits and the entry above them: $0A05 is location 5,
  // entry 5.
  const uint16_t word = Rd16(w, a + 3);
  if (out) {
    out->location = word & 0x1FF;
    out->entry = uint8_t(word >> 9);
    out->tileX = Rd(w, a + 5);
    out->tileY = Rd(w, a + 6);
    out->flags = Rd(w, a + 2);
  }
  return 1;
}

void QvWorldExitFill(QvWram* w, const uint8_t record[5]) {
  if (!w || !record) return;
  // The current location must be saved before $0100 is overwritten with the destination below.
  const uint16_t here = Rd16(w, 0x0100);
  Wr16(w, 0x0105, here);
  Wr16(w, 0x04FC, here);
  // The way back is stored 16 units further on and wrapped to the map: x 180 becomes 4, and y 120
  // becomes 8.
  const uint8_t backX = uint8_t((Rd16(w, 0x00E5) + 16) % 192);
  const uint8_t backY = uint8_t((Rd(w, 0x00E9) + 16) & 0x7F);
  Wr(w, 0x0107, backX);
  Wr(w, 0x04FE, backX);
  Wr(w, 0x0108, backY);
  Wr(w, 0x04FF, backY);
  const uint16_t word = uint16_t(record[1] | record[2] << 8);
  Wr16(w, 0x0100, word & 0x1FF);
  const uint8_t entry = uint8_t(word >> 9);
  Wr(w, 0x0104, entry);
  Wr(w, 0x0102, record[3]);
  Wr(w, 0x0103, record[4]);
  static const uint8_t kFacing[4] = {1, 0, 3, 2};
  Wr(w, 0x0109, kFacing[entry & 3]);
}

void QvWorldExitRequest(QvWram* w, const uint8_t record[5]) {
  if (!w || !record) return;
  QvWorldExitFill(w, record);
  Wr(w, 0x027C, 2);
}

// ---- Sound ----

static QvEnvSwitch g_mailTraceSw{"QV_MAILTRACE"};

int32_t QvWorldSoundRequest(QvWram* w) {
  if (!w) return 0;
  const uint8_t state = Rd(w, 0x1BEC);
  // A request is refused while one is active and either has bit 7 set or has a priority in $1BEE
  // above the new one's in $1BED; the lower number wins an equal or better claim to the mailbox.
  if (state && ((state & 0x80) || Rd(w, 0x1BEE) < Rd(w, 0x1BED))) return 0;
  if (QvEnvOn(&g_mailTraceSw))
    QvNote("mailtrace   OW-REQUEST overwrites $1E00: was %02X %02X %02X -> now %02X %02X %02X\n", Rd(w, 0x1E00),
           Rd(w, 0x1E01), Rd(w, 0x1E02), Rd(w, 0x1BE8), Rd(w, 0x1BE9), Rd(w, 0x1BEA));
  // The trace above must come first, as it prints the bytes this copy replaces.
  for (uint32_t i = 0; i < 4; i++) Wr(w, 0x1E00 + i, Rd(w, 0x1BE8 + i));
  Wr(w, 0x1BEE, Rd(w, 0x1BED));
  Wr(w, 0x1BEC, 1);
  return 1;
}

void QvWorldSongPlay(QvWram* w, uint8_t song) {
  if (!w || QvWramRead8(w, 0x7F01ED)) return;
  // C2's song start: command $10 with the song, both volume bytes full.
  Wr(w, 0x1BE8, 0x10);
  Wr(w, 0x1BE9, song);
  Wr(w, 0x02AE, song);
  Wr(w, 0x1BEA, 0xFF);
  Wr(w, 0x1BEB, 0xFF);
  // With 0 here the comparison in QvWorldSoundRequest cannot refuse the song; only bit 7 of $1BEC
  // still can.
  Wr(w, 0x1BED, 0);
  QvWorldSoundRequest(w);
}

// ---- Script objects ----

void QvWorldScriptSpawn(QvWram* w, uint8_t bank, uint16_t address) {
  if (!w) return;
  Wr16(w, 0x0008, kQvWorldClassScript);
  Wr(w, 0x0001, bank);
  Wr16(w, 0x000A, address);
  // The search starts at slot 4, so slots 0 to 3 are not handed out here. A class word of 0 marks
  // a free slot.
  for (int32_t i = 4; i < kQvWorldSlots; i++) {
    const uint32_t slot = SlotAt(i);
    if (Rd16(w, slot) != 0) continue;
    Wr16(w, slot, kQvWorldClassScript);
    for (uint32_t k = 2; k <= 4; k++) Wr(w, slot + k, 0);
    const uint16_t tmpl = Rd16(w, 0x004E);
    // $FFC0 is the last template address whose 64 bytes fit in the bank.
    if (tmpl <= 0xFFC0)
      for (uint32_t k = 5; k < 64; k++) Wr(w, slot + k, Rd(w, tmpl + k));
    // The script pointer goes in after the template, which also covers bytes 7 to 10 and would
    // overwrite it.
    Wr16(w, slot + 7, address);
    Wr(w, slot + 9, bank);
    Wr(w, slot + 10, 0);
    return;
  }
  // With no free slot the script's address and bank are left at $1AF7 to $1AF9 instead.
  Wr16(w, 0x1AF7, address);
  Wr(w, 0x1AF9, bank);
  Wr(w, 0x1AFA, 0);
}

static int32_t g_passPending;

void QvWorldPassRequest() { g_passPending = 1; }

int32_t QvWorldPassPending() {
  // Reading the request also clears it, so several requests made before one poll count as one.
  const int32_t p = g_passPending;
  g_passPending = 0;
  return p;
}

// ---- Camera ----

void QvWorldCameraSync(QvWorldCamera* camera, const QvWram* w) {
  if (!camera || !w) return;
  camera->bg1x = int16_t(Rd16(w, 0x0020));
  camera->bg2x = int16_t(Rd16(w, 0x0022));
  camera->bg1y = int16_t(Rd16(w, 0x0026));
  camera->bg2y = int16_t(Rd16(w, 0x0028));
  camera->bg3x = int16_t(Rd16(w, 0x0024));
  camera->bg3y = int16_t(Rd16(w, 0x002A));
  camera->count = Rd(w, 0x0D12);
  camera->panX = int16_t(Rd16(w, 0x1BF1));
  camera->panY = int16_t(Rd16(w, 0x1BF3));
  // The effects are cleared first and set again only from slots whose byte 2 is nonzero, so an
  // effect ends when its object goes. If several slots match, the later one's values stand.
  camera->drift = 0;
  camera->driftFracX = camera->driftFracY = 0;
  camera->waveStarted = camera->waveFlag = 0;
  camera->phase = 0;
  camera->wobble = 0;
  for (int32_t i = 0; i < kQvWorldSlots; i++) {
    const uint32_t slot = SlotAt(i);
    if (!Rd(w, slot + 2)) continue;
    const uint16_t cls = Rd16(w, slot);
    if (cls == 0x7702 || cls == 0x77F2) {
      camera->drift = 1;
      camera->driftFracX = Rd16(w, slot + 18);
      camera->driftFracY = Rd16(w, slot + 22);
    } else if (cls == 0x7759 || cls == 0x7652) {
      camera->waveStarted = 1;
      if (cls == 0x7759) {
        camera->phase = Rd16(w, 0x01E2);
      } else {
        camera->phase = Rd16(w, slot + 34);
        uint16_t wobble = Rd16(w, 0xA916);
        // A pointer outside $A925 to $A9A4 is put back to the start of that range.
        if (wobble < 0xA925 || wobble > 0xA9A4) wobble = 0xA925;
        camera->wobble = wobble;
      }
    }
  }
}

// ---- Transfer queue ----

void QvWorldDmaQueueRun(QvWram* w, uint8_t* vram) {
  if (!w || !vram || Rd(w, 0x005E) != 0 || Rd(w, 0x005F) == 0) return;
  const QvWorldHooks* h = QvWorldHooksGet();
  // $005F counts bytes of 8-byte records: 24 means three transfers.
  const uint32_t records = Rd(w, 0x005F) / 8u;
  for (uint32_t k = 0; k < records; k++) {
    const uint32_t r = 0x0060 + 8 * k;
    const uint16_t src = Rd16(w, r);
    const uint8_t bank = Rd(w, r + 2);
    const uint16_t dst = Rd16(w, r + 3);
    // A length of 0 stands for a full 65536 bytes.
    const uint32_t count = Rd16(w, r + 5) ? Rd16(w, r + 5) : 0x10000;
    const uint8_t mode = Rd(w, r + 7) & 3;
    const uint32_t step = mode == 0 ? 1 : mode == 1 ? 32 : 128;
    for (uint32_t j = 0; j < count; j++) {
      const uint32_t a = (src + j) & 0xFFFF;
      uint8_t v;
      // The work-RAM banks must be tested first, as $7E and $7F also have bit 6 set and would
      // otherwise be read from the ROM image.
      if (bank == 0x7E || bank == 0x7F) {
        v = QvWramRead8(w, uint32_t(bank) << 16 | a);
      } else if (bank & 0x40) {
        const uint32_t off = uint32_t(bank & 0x3F) * 0x10000 + a;
        v = h->rom && off < uint32_t(h->romSize) ? h->rom[off] : 0;
      } else {
        v = a <= 0x1FFF ? Rd(w, a) : 0;
      }
      // Two bytes fill one video word before the address steps. With destination $1000 and step
      // 32, bytes 0 and 1 go to word $1000, and bytes 2 and 3 to word $1020. The mask wraps at
      // 32768 words, so vram must hold 65536 bytes.
      vram[2 * ((dst + (j / 2) * step) & 0x7FFF) + (j & 1)] = v;
    }
  }
  // Emptying the queue keeps the same records from being sent again on the next call.
  Wr(w, 0x005F, 0);
  Wr16(w, 0x00E0, 0xF000);
  Wr(w, 0x00E2, 0x7E);
}

// ---- Animation bytes ----

const uint8_t* QvWorldAnimBytes(uint8_t bank, uint16_t address) {
  // Bytes from the ROM image are copied into one of four buffers in turn, so such a pointer holds
  // good through three more ROM reads and the fourth overwrites it. Pointers into qvOwAnimC3 do
  // not expire.
  static uint8_t ring[4][8];
  static uint32_t next;
  // A table address is accepted when at least 4 bytes remain, enough for one op or piece; other
  // bank $C3 addresses go on to the ROM image.
  if (bank == 0xC3 && address >= QV_OWANIM_BASE && uint32_t(address) - QV_OWANIM_BASE + 4 <= QV_OWANIM_SIZE)
    return qvOwAnimC3 + (address - QV_OWANIM_BASE);
  if (bank < 0xC0) return nullptr;
  const QvWorldHooks* h = QvWorldHooksGet();
  const uint32_t off = uint32_t(bank & 0x3F) * 0x10000 + address;
  if (!h->rom || h->romSize < 0 || off + 8 > uint32_t(h->romSize)) return nullptr;
  uint8_t* b = ring[next++ & 3];
  memcpy(b, h->rom + off, 8);
  return b;
}
