/*
 * Sets up the battle's inputs at several levels: ROM tables, field objects, or the staged records
 * themselves. A field test calls Make first, since Camera, Put, Request, Ram and Set go through
 * the state and work RAM it creates, then places objects and raises the request. Tests of what
 * reads the staged records can skip that and start from the empty set, filling in what they need.
 * The audio recorder works separately, through callbacks registered from its construction to its
 * destruction.
 */
#include "support/synthetic_battle.h"

#include <algorithm>

#include "audio/sound_mailbox.h"
#include "battle_draw/battle_host_step.h"
#include "data/rom_image.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "support/lz_writer.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

QvTestRom QvTestBattleRomMake(std::span<const QvTestBattleLook> looks,
                              std::span<const std::pair<uint8_t, uint16_t>> enemyHp) {
  QvTestRom rom = QvTestRomMake();
  int32_t at = kQvTestBattleStatusLooks;
  for (const QvTestBattleLook& l : looks) {
    QvTestRomPutBlock(rom, at, {l.offset, l.mask, l.look, l.poseClass});
    at += 4;
  }
  // at is now just past the last entry, so an empty list has its end mark first.
  QvTestRomPut8(rom, at, 0x80);
  // Only the HP word is set: id 2 lands at 0x0C4700 + 23 x 2 = 0x0C472E.
  for (const auto& [id, hp] : enemyHp) QvTestRomPut16(rom, kQvTestBattleEnemyStats + kQvTestBattleEnemyStatSize * id, hp);
  return rom;
}

int QvTestBattleRomInstall(const QvTestRom& rom) {
  QvRomTestReset();
  QvTestRomTrust(rom);
  QvTestDir dir;
  const int ok = QvRomLoad(QvTestWriteFile(dir.File("battle.sfc"), rom).c_str());
  QvRomTestDigestSet(nullptr);
  return ok;
}

QvTestTablePack QvTestBattlePackMake(std::span<const char* const> zeroed) {
  QvTestTablePack p = QvTestTablePackMake();
  for (const char* name : zeroed)
    if (QvTestPackTable* t = QvTestPackTableFind(p, name)) std::fill(t->data.begin(), t->data.end(), uint8_t(0));
  return p;
}

std::vector<uint8_t> QvTestLzLiteralsOnly(std::span<const uint8_t> data) {
  std::vector<QvTestLzItem> items;
  items.reserve(data.size());
  for (uint8_t b : data) items.push_back(QvTestLzLit(b));
  return QvTestLzEncode(items);
}

QvTestBattleObj QvTestBattlePc(int32_t seat, int32_t tileX, int32_t tileY) {
  QvTestBattleObj o{};
  o.mode = seat;
  o.pixelX = tileX * 16 + 8;
  o.pixelY = tileY * 16 + 8;
  o.facing = uint8_t(seat + 1);
  o.id = 0xFF;
  // By the slot formula 0xC0 gives 12 + 0 - 4 = 8, one past the last slot.
  o.cls = 0xC0;  // never an enemy slot
  return o;
}

QvTestBattleObj QvTestBattleEnemy(int32_t slot, uint8_t id, int32_t tileX, int32_t tileY) {
  QvTestBattleObj o{};
  o.mode = 5;
  o.pixelX = tileX * 16 + 8;
  o.pixelY = tileY * 16 + 8;
  o.cls = QvTestBattleClassFor(slot);
  o.facing = 2;
  o.id = id;
  o.fineX = 0x28;  // the staging keeps the low 4 bits
  o.fineY = 0x1F;
  o.prio = 0x22;
  o.b1200 = 0x7F;
  o.b1280 = 0x40;
  o.b1281 = 0xC0;
  return o;
}

QvTestBattleField::~QvTestBattleField() { Free(); }

bool QvTestBattleField::Make(int32_t count, const std::vector<uint8_t>& main) {
  // Releases an earlier state, so Make can be called again; w stays null if creating the new one
  // fails.
  Free();
  QvTestScript sc(count);
  for (int32_t n = 0; n < count; n++) {
    sc.Func(n, 0);
    sc.Ops({0x00});
    if (n == 0 && !main.empty()) {
      mainAt = sc.Here();
      for (uint8_t b : main) sc.Ops({b});
    }
    // A main that runs off its end falls into these halts.
    sc.Fill(0xB2, 4);
  }
  const std::vector<uint8_t> b = sc.Bytes();
  s = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
  if (!s) return false;
  w = s->wram;
  for (int32_t n = 0; n < count; n++) s->mode[n] = 128;  // no party slot, not stageable
  return true;
}

void QvTestBattleField::Free() {
  if (s) QvFieldStateFree(s);
  s = nullptr;
  w = nullptr;
}

uint8_t QvTestBattleField::Ram(uint32_t address) const {
  return QvWramRead8(w, address > 0xFFFF ? address : 0x7E0000 + address);
}
void QvTestBattleField::Set(uint32_t address, uint8_t v) const {
  QvWramWrite8(w, address > 0xFFFF ? address : 0x7E0000 + address, v);
}

void QvTestBattleCamera(QvWram* w, uint8_t tileX, uint8_t tileY) {
  QvWramWrite16(w, 0x7E1D0A, uint16_t(2 * tileX));
  QvWramWrite16(w, 0x7E1D0E, uint16_t(2 * tileY));
  QvWramWrite8(w, 0x7E1D1E, 0xFF);
  QvWramWrite8(w, 0x7E1D1F, 0xFF);
}

// An object's position, mode and facing are kept both in the state's own fields and in work RAM or
// its arrays, so they are set together here.
void QvTestBattleObjPut(QvFieldState* s, int32_t n, const QvTestBattleObj& o) {
  QvWram* w = s->wram;
  auto Set = [w](uint32_t a, uint8_t v) { QvWramWrite8(w, 0x7E0000 + a, v); };
  QvFieldObject& obj = s->objects[n];
  obj.active = 1;
  obj.placed = 1;
  obj.removed = 0;
  obj.pixelX = o.pixelX;
  obj.pixelY = o.pixelY;
  // The state's copy keeps two bits; work RAM gets the whole byte below.
  obj.facing = o.facing & 3;
  s->posX[n] = o.pixelX;
  s->posY[n] = o.pixelY;
  s->mode[n] = o.mode;
  // Two bytes per object: object 3 has its class byte at $0D06.
  const uint32_t f = 2 * uint32_t(n);
  // Positions are in sixteenths of a pixel: tile 8 is pixel 136, stored as 2176.
  QvWramWrite16(w, 0x7E1800 + f, uint16_t(o.pixelX * 16));
  QvWramWrite16(w, 0x7E1880 + f, uint16_t(o.pixelY * 16));
  Set(0x0F00 + f, 0x80);  // shown
  Set(0x0D00 + f, o.cls);
  Set(0x0F01 + f, o.facing);
  Set(0x1101 + f, o.id);
  Set(0x1201 + f, o.stance);
  Set(0x1A81 + f, o.look);
  Set(0x0A00 + f, o.fineX);
  Set(0x0A80 + f, o.fineY);
  Set(0x0F81 + f, o.prio);
  Set(0x1200 + f, o.b1200);
  Set(0x1280 + f, o.b1280);
  Set(0x1281 + f, o.b1281);
}

// Other bits are kept: 0x24 becomes 0x05.
void QvTestBattleField::Request() const { Set(0x0117, uint8_t((Ram(0x0117) & ~0x20) | 0x01)); }

QvTestBattleStaged QvTestBattleStagedEmpty() {
  QvTestBattleStaged st{};
  for (auto& e : st.enemies) e[5] = e[6] = 0xFF;
  for (uint8_t& o : st.slotObj) o = 0xFF;
  for (uint8_t& p : st.party) p = 0x80;
  return st;
}

void QvTestBattleStagedPut(QvWram* w, const QvTestBattleStaged& st) {
  for (uint32_t s = 0; s < 3; s++)
    for (uint32_t i = 0; i < 5; i++) QvWramWrite8(w, 0x7E29B0 + 5 * s + i, st.seats[s][i]);
  for (uint32_t k = 0; k < 8; k++)
    for (uint32_t i = 0; i < 12; i++) QvWramWrite8(w, 0x7E29BF + 12 * k + i, st.enemies[k][i]);
  for (uint32_t s = 0; s < 3; s++) QvWramWrite8(w, 0x7E2980 + s, st.party[s]);
  // Five entries put the end mark at $01A2. A longer list would run into the slot bytes from
  // $01A3, which are written afterwards and would replace it.
  uint32_t at = 0x7E019D;
  for (uint8_t b : st.list) QvWramWrite8(w, at++, b);
  QvWramWrite8(w, at, 0x80);
  for (uint32_t k = 0; k < 8; k++) QvWramWrite8(w, 0x7E01A3 + k, st.slotObj[k]);
}

// ---- The battle glue's services ----

QvTestBattleHostAudio::QvTestBattleHostAudio() {
  QvBattleHostServices sv{};
  // The callbacks capture nothing and find the recorder through this pointer, so the object has to
  // stay at one address while registered.
  sv.user = this;
  sv.post = [](void* u, QvAudioHost*, uint8_t* wram, const char* label) {
    auto* self = static_cast<QvTestBattleHostAudio*>(u);
    // Copied before the command byte is cleared below, so the log still shows the command.
    Post p{label, {wram[0x1E00], wram[0x1E01], wram[0x1E02], wram[0x1E03]}, wram[0x1E10]};
    self->posts.push_back(p);
    wram[0x1E00] = 0;
    QvSoundUploadFramesAdd(self->framesPerPost);
  };
  sv.hdma = [](void* u, QvAudioHost*, const uint8_t* wram, int mode, int on, int fromVblank, int line) {
    static_cast<QvTestBattleHostAudio*>(u)->hdma.push_back(Hdma{wram != nullptr, mode, on, fromVblank, line});
  };
  sv.reloadCost = [](void* u, uint32_t location) {
    auto* self = static_cast<QvTestBattleHostAudio*>(u);
    self->costed.push_back(location);
    // Read at each call, so a test can change the cost between reloads.
    return self->cycles;
  };
  QvBattleHostServicesSet(&sv);
}

// Unregisters the callbacks, whose user pointer would otherwise outlive this object.
QvTestBattleHostAudio::~QvTestBattleHostAudio() { QvBattleHostServicesSet(nullptr); }

std::vector<std::string> QvTestBattleHostAudio::Labels() const {
  std::vector<std::string> out;
  for (const Post& p : posts) out.push_back(p.label);
  return out;
}
