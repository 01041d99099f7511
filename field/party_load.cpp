// The party's objects when a location starts: the lead at the entry point,
// the followers on the lead, the member bound to its object.
#include "field/party_load.h"

#include <cstdlib>

#include "base/note.h"
#include "field/field_state.h"
#include "field/wram.h"

// The bound on n keeps the offset 2n at 126 or less, so it fits one byte with bit 7 clear; the
// slot bytes use that bit for an empty slot.
static bool ObjOk(const QvWram* w, int n, const QvFieldObject* rec) {
  return w && rec && n >= 0 && n < kQvFieldObjectMax;
}

// $1000+2n keeps its stop bit (bit 7) and takes period 1.
static void PeriodOne(QvWram* w, uint32_t o2) {
  // For example $83 becomes $81.
  QvWramWrite8(w, 0x7E1000 + o2, (QvWramRead8(w, 0x7E1000 + o2) & 0x80) | 0x01);
}

// The "[folload]" lines.
// Looked up at each use: a run turns the follower trace on for one stretch.
static bool FolDbg() { return getenv("QV_FOLDBG") != nullptr; }

void QvFieldEntryPlace(QvWram* w, int n, QvFieldObject* rec) {
  if (!ObjOk(w, n, rec)) return;
  const uint32_t o2 = 2 * uint32_t(n);
  const uint8_t how = QvWramRead8(w, 0x7E0104);
  QvWramWrite8(w, 0x7E1801 + o2, QvWramRead8(w, 0x7E0102));
  QvWramWrite8(w, 0x7E1881 + o2, QvWramRead8(w, 0x7E0103));
  QvWramWrite8(w, 0x7E1600 + o2, how & 3);
  rec->facing = how & 3;
  // Positions count sixteenths of a pixel, 256 to a tile. Tile y 5 with bit 3 clear gives $05FF,
  // pixel row 95; tile x 10 with bit 2 clear gives $0A80, pixel column 168.
  QvWramWrite8(w, 0x7E1880 + o2, (how & 0x08) ? 0x7F : 0xFF);
  QvWramWrite8(w, 0x7E1800 + o2, (how & 0x04) ? 0x00 : 0x80);
}

void QvFieldLeadSetup(QvWram* w, int n, QvFieldObject* rec) {
  if (!ObjOk(w, n, rec)) return;
  const uint32_t o2 = 2 * uint32_t(n);
  // Set up the lead before the followers: the zero at $0B8A would wipe the offset that slot 1
  // stores there.
  QvWramWrite8(w, 0x7E0B89, o2);
  QvWramWrite8(w, 0x7E0B8A, 0);  // piece-buffer slot 1
  QvWramWrite16(w, 0x7E0D00 + o2, 8);
  QvWramWrite16(w, 0x7E1700 + o2, 0);
  PeriodOne(w, o2);
  QvFieldEntryPlace(w, n, rec);
}

void QvFieldLeadLoad(QvWram* w, int n, QvFieldObject* rec) {
  if (!ObjOk(w, n, rec)) return;
  QvFieldLeadSetup(w, n, rec);
  rec->fixX = -1;
  rec->fixY = -1;
  rec->placed = 0;
  rec->pixelX = 0;
  rec->pixelY = 0;
}

void QvFieldFollowerSetup(QvWram* w, int n, QvFieldObject* rec) {
  if (!ObjOk(w, n, rec)) return;
  const uint32_t o2 = 2 * uint32_t(n);
  // The join op $D3 leaves 1 here; any non-zero value moves on to 2, while zero leaves both bytes
  // alone.
  if (QvWramRead8(w, 0x7E0178) != 0) {
    // The frame upload then puts the party object at the front of its queue.
    QvWramWrite8(w, 0x7E0178, 2);
    QvWramWrite8(w, 0x7E1601 + o2, 0);
  }
  // modeInit doubles as the party slot. It follows the mode byte when a party op runs, so a member
  // who left has 3 and gets no slot bytes.
  const int slot = rec->modeInit;
  if (slot == 1 || slot == 2) {
    // A word each: slot 2's high byte lands on $0B8C.
    QvWramWrite16(w, slot == 1 ? 0x7E0B8A : 0x7E0B8B, o2);
    // The word for slot 1 also clears $0B8B, so slot 2 has to come after slot 1 to keep its
    // offset.
    QvWramWrite16(w, 0x7E0D00 + o2, slot == 1 ? 32 : 40);
    QvWramWrite16(w, 0x7E1700 + o2, slot == 1 ? 32 : 64);
  }
  PeriodOne(w, o2);
}

void QvFieldFollowerLoad(QvWram* w, int n, QvFieldObject* rec) {
  if (!ObjOk(w, n, rec)) return;
  const uint32_t o2 = 2 * uint32_t(n);
  QvFieldFollowerSetup(w, n, rec);
  // Only the cursors go back to 0, not the ring's entries; the next push therefore writes entry 1.
  QvWramWrite8(w, 0x7E01AB, 0);
  QvWramWrite8(w, 0x7E01AC, 0);
  QvWramWrite8(w, 0x7E01AD, 0);
  // The lead must already be entered at $0197 and placed, since its position and facing are copied
  // from there.
  const uint8_t lead = QvWramRead8(w, 0x7E0197);
  if (lead & 0x80) {
    QvFieldEntryPlace(w, n, rec);
    // The record is read back from the words just written, so both agree.
    rec->fixX = QvWramRead16(w, 0x7E1800 + o2);
    rec->fixY = QvWramRead16(w, 0x7E1880 + o2);
    rec->pixelX = rec->fixX >> 4;
    rec->pixelY = rec->fixY >> 4;
    rec->placed = 1;
    if (FolDbg())
      QvNote("[folload] obj%d no-leader arm: arrival (%.2f,%.2f) fac=%d (ring cleared)\n", n, rec->fixX / 16.0,
             rec->fixY / 16.0, rec->facing);
    return;
  }
  // The slot byte is already an object offset, so it is not doubled again.
  const uint16_t x = QvWramRead16(w, 0x7E1800 + uint32_t(lead));
  const uint16_t y = QvWramRead16(w, 0x7E1880 + uint32_t(lead));
  const uint8_t facing = QvWramRead8(w, 0x7E1600 + uint32_t(lead));
  QvWramWrite16(w, 0x7E1800 + o2, x);
  QvWramWrite16(w, 0x7E1880 + o2, y);
  QvWramWrite16(w, 0x7E1900 + o2, 0);
  // The image takes the lead's whole facing byte, the record only its low two bits.
  QvWramWrite8(w, 0x7E1600 + o2, facing);
  rec->facing = facing & 3;
  rec->fixX = x;
  rec->fixY = y;
  rec->pixelX = x >> 4;
  rec->pixelY = y >> 4;
  rec->placed = 1;
  if (FolDbg())
    QvNote("[folload] obj%d <- lead $%04X: pos=(%.2f,%.2f) fac=%02X (ring cleared)\n", n, 0x1800u + lead, x / 16.0,
           y / 16.0, unsigned(facing));
}

void QvFieldPartyObjSetup(QvWram* w, int n, QvFieldObject* rec) {
  if (!ObjOk(w, n, rec)) return;
  const uint32_t o2 = 2 * uint32_t(n);
  QvWramWrite8(w, 0x7E1C80 + o2, 0);
  rec->gateOn = 0;
  rec->probeOn = 0;
  QvWramWrite8(w, 0x7E1A81 + o2, 1);
  QvWramWrite8(w, 0x7E1B01 + o2, 1);
  rec->solid = 1;
  // Slots 0, 1 and 2 land on $0197, $0199 and $019B; any other mode leaves them unchanged.
  const int slot = rec->modeInit;
  if (slot >= 0 && slot <= 2) {
    QvWramWrite8(w, 0x7E0197 + 2 * uint32_t(slot), o2);
    QvWramWrite8(w, 0x7E0198 + 2 * uint32_t(slot), 0);
  }
}

void QvFieldPartyMemberBind(QvWram* w, int n, int member) {
  if (!w || n < 0 || n >= kQvFieldObjectMax) return;
  const uint32_t o2 = 2 * uint32_t(n);
  // The join op finds the object through this table, while the leave ops compare the byte at
  // $1101.
  if (member >= 0 && member <= 6) QvWramWrite8(w, 0x7E018D + uint32_t(member), o2);
  QvWramWrite8(w, 0x7E1101 + o2, uint8_t(member));
}

int QvFieldPartyOpMember(int op) {
  switch (op) {
    case 0x57: return 0;
    case 0x5C: return 1;
    case 0x62: return 2;
    case 0x6A: return 3;
    case 0x68: return 4;
    case 0x6C: return 5;
    case 0x6D: return 6;
    default: return -1;
  }
}

void QvFieldLeadSetupHook(void*, QvFieldState* s, int n, int initPhase) {
  // The index is checked before the record's address is formed; a null image is caught further
  // down.
  if (!s || n < 0 || n >= s->objectCount) return;
  if (initPhase) QvFieldLeadLoad(s->wram, n, &s->objects[n]);
  else QvFieldLeadSetup(s->wram, n, &s->objects[n]);
}

void QvFieldFollowerLoadHook(void*, QvFieldState* s, int n) {
  if (!s || n < 0 || n >= s->objectCount) return;
  QvFieldFollowerLoad(s->wram, n, &s->objects[n]);
}
