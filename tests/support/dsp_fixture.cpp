/*
 * Writes sample blocks and directory entries into sound RAM and drives two S-DSP models with the
 * same register writes and sample steps, so that their outputs can be compared.
 */
#include "support/dsp_fixture.h"

#include <cstring>

#include "audio/snes_apu.h"

void QvTestBrrBlock(uint8_t* ram, uint16_t address, uint8_t header, const int8_t nibbles[16]) {
  ram[address] = header;
  for (int i = 0; i < 8; i++) {
    // The mask gives a negative nibble its 4-bit form: -1 and 7 pack to 0xF7.
    ram[uint16_t(address + 1 + i)] = uint8_t(((nibbles[2 * i] & 0xF) << 4) | (nibbles[2 * i + 1] & 0xF));
  }
}

uint8_t QvTestBrrHeader(int shift, int filter, bool loop, bool end) {
  return uint8_t(((shift & 0xF) << 4) | ((filter & 3) << 2) | (loop ? 2 : 0) | (end ? 1 : 0));
}

void QvTestDspDirEntry(uint8_t* ram, uint8_t dirPage, uint8_t source, uint16_t start, uint16_t loop) {
  uint16_t e = uint16_t(dirPage * 256 + 4 * source);
  ram[e] = uint8_t(start);
  ram[uint16_t(e + 1)] = uint8_t(start >> 8);
  ram[uint16_t(e + 2)] = uint8_t(loop);
  ram[uint16_t(e + 3)] = uint8_t(loop >> 8);
}

QvTestDspRig::QvTestDspRig() : copyRam(65536) {
  apu = new QvSnesApu{};
  ref = QvSnesDspCreate(apu);
  apu->dsp = ref;
  QvSndDspReset(&copy, copyRam.data());
}

QvTestDspRig::~QvTestDspRig() {
  // The reference was created on apu, so it goes first.
  QvSnesDspFree(ref);
  delete apu;
}

uint8_t* QvTestDspRig::Ram() { return apu->ram; }

// Bytes put in through Ram() reach the copy only here, and whatever the copy wrote to its own RAM
// is lost.
void QvTestDspRig::SyncRam() { memcpy(copyRam.data(), apu->ram, 65536); }

void QvTestDspRig::Write(uint8_t reg, uint8_t value) {
  QvSnesDspWrite(ref, reg, value);
  QvSndDspWrite(&copy, reg, value);
}

void QvTestDspRig::Write(const std::vector<QvTestDspWrite>& writes) {
  for (const QvTestDspWrite& w : writes) Write(w.reg, w.value);
}

void QvTestDspRig::Step(int16_t* refOut, int16_t* copyOut) {
  QvSnesDspStep(ref);
  if (refOut) {
    refOut[0] = ref->outputL;
    refOut[1] = ref->outputR;
  }
  // Rendered even when copyOut is null, or the copy would fall a sample behind.
  int16_t s[2];
  QvSndDspRender(&copy, s, 1);
  if (copyOut) {
    copyOut[0] = s[0];
    copyOut[1] = s[1];
  }
}

// The default 0x20 clears mute and reset but leaves echo writes off.
std::vector<QvTestDspWrite> QvTestDspUnmute(uint8_t flg, int8_t mainVolume) {
  return {{0x6C, flg}, {0x0C, uint8_t(mainVolume)}, {0x1C, uint8_t(mainVolume)}};
}
