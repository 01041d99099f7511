/*
 * Writes made-up tables, sequences and track state straight into the machine's sound RAM, and
 * provides a cost trace that records the address of each step hook call.
 */
#include "support/sound_track_data.h"

#include "audio/sound_machine.h"

// Parameter bytes of the events $C4-$FF.
static const uint8_t kParamCounts[60] = {
    1, 2, 1, 2, 2, 3, 0, 3, 0, 2, 0, 1,  // C4-CF
    0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1,  // D0-DB
    1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0,  // DC-E7
    1, 1, 1, 0, 0, 0, 0, 0, 1, 2, 1, 2,  // E8-F3
    1, 3, 2, 2, 2, 1, 3, 0, 0, 1, 0, 0,  // F4-FF
};

void QvSndTrackTables(QvSoundMachine* m) {
  for (int i = 0; i < 60; i++) m->ram[0x15CC + i] = kParamCounts[i];
  for (int i = 0; i < 14; i++) m->ram[0x1DB3 + i] = uint8_t(i + 1);
  for (int n = 0; n < 12; n++) {
    // Stored low byte first: n = 11 gives $1B00, so $1D83 holds $00 and $1D84 holds $1B.
    const uint16_t pitch = uint16_t(0x1000 + n * 0x100);
    m->ram[0x1D6D + 2 * n] = uint8_t(pitch);
    m->ram[0x1D6E + 2 * n] = uint8_t(pitch >> 8);
  }
}

uint16_t QvSndTrackBytes(QvSoundMachine* m, uint16_t address, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) m->ram[address++] = b;
  return address;
}

void QvSndTrackStart(QvSoundMachine* m, uint8_t x, uint16_t address) {
  m->ram[0x0002 + x] = uint8_t(address);
  m->ram[0x0003 + x] = uint8_t(address >> 8);
  m->ram[0x0026 + x] = 1;
  m->ram[0x0027 + x] = uint8_t(2 * x);
  // Tracks are numbered in steps of two, so x = 6 gives voice bit $08; the mask folds x = 16 back
  // to bit $01.
  m->ram[0x0091] = uint8_t(1 << ((x >> 1) & 7));
}

QvSndCostTrace::QvSndCostTrace() : records(65536) {
  for (QvSndtCost& r : records) {
    r.kind = kQvSndtStop;
    r.length = 1;
  }
}

// The machine keeps plain pointers to this trace and its records, so the trace must stay in place
// and outlive the machine's use of them.
void QvSndCostTrace::Attach(QvSoundMachine* m) {
  m->costRecords = records.data();
  m->stepCtx = this;
  m->stepHook = [](void* ctx, uint16_t address, uint64_t) {
    static_cast<QvSndCostTrace*>(ctx)->charged.push_back(address);
  };
}

bool QvSndCostTrace::Saw(uint16_t address) const {
  for (uint16_t a : charged)
    if (a == address) return true;
  return false;
}
