// The sound driver's tick: the DSP registers kept in variables, the status
// on the ports, the fades, the music and sound-effect tracks stepped by the
// tempo, each voice's output, and the nibble flips of sample 16.
#include <cstdint>

#include "audio/driver_cost.h"
#include "audio/sound_driver.h"
#include "audio/sound_machine.h"
#include "base/le.h"

static uint8_t Swap(uint8_t v) { return uint8_t((v << 4) | (v >> 4)); }

static bool Paused(const QvSoundMachine* m) { return (m->ram[0x0087] & 0x10) != 0; }

// Adds the 8.8 step at stepAddress to the value at valueAddress while ticks are left.
static void Slide(QvSoundMachine* m, uint16_t ticksAddress, uint16_t valueAddress, uint16_t stepAddress) {
  if (m->ram[ticksAddress] == 0) return;
  m->ram[ticksAddress]--;
  QvPutLe16(m->ram + valueAddress, uint16_t(QvLe16(m->ram + valueAddress) + QvLe16(m->ram + stepAddress)));
}

// 02A0: the tick, on each output of timer 0.
void QvSndDrvTick(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x02A0);
  uint8_t volume = m->ram[0x004F];  // music volume
  if (m->ram[0x0087] & 0x08) volume = volume >= 0x80 ? uint8_t(0x7F) : uint8_t(volume << 1);
  m->ram[0x00D9] = volume;  // main volume
  QvSndDrvDspTable(m, 0x02B0);
  if (m->ram[0x0088] & 0x80) {
    QvSndDrvStatus(m);
  } else {
    QvSndDrvPortWrite(m, 0x02D4, 2, uint8_t(Swap(m->ram[0x00D3]) | m->ram[0x007B]));
    QvSndDrvPortWriteNext(m, 3, uint8_t(((m->ram[0x0053] | Swap(m->ram[0x0053])) & 0x0F) | m->ram[0x0086]));
    QvSndDrvPortWrite(m, 0x02DB, 0, 0);
    QvSndDrvPortWriteNext(m, 1, m->ram[0xF166]);  // fade 0's ticks left
  }
  if (Paused(m)) return;
  const uint8_t divider = m->ram[0x00BD];
  m->ram[0x00BD] = uint8_t(divider - 1);
  if (divider == 1) {
    m->ram[0x00BD] = 7;
    QvSndDrvFades(m);
  }
  QvSndDrvMusicStep(m);
  QvSndDrvDrainQueue(m);
  if (Paused(m)) return;
  // Music voices, from voice 0 up.
  m->ram[0x0091] = 1;
  m->ram[0x00A3] = uint8_t(m->ram[0x0024] & ~m->ram[0x0086] & m->ram[0x0053]);
  m->ram[0x00A8] = m->ram[0xF161];  // fade 0
  for (uint8_t x = 0; m->ram[0x00A3] != 0; x = uint8_t(x + 2)) {
    const bool carry = (m->ram[0x00A3] & 1) != 0;
    m->ram[0x00A3] >>= 1;
    if (carry) {
      m->ram[0x00A6] = x;
      if (m->ram[0x0086] == 0)
        QvSndDrvModulate(m, x);
      else
        QvSndDrvVoiceOut(m, x);
      QvSndDrvPollPort(m);
    }
    m->ram[0x0091] = uint8_t(m->ram[0x0091] << 1);
  }
  // Sound-effect voices, from voice 7 down.
  m->ram[0x00A3] = uint8_t(m->ram[0x0025] & m->ram[0x0086]);
  m->ram[0x0091] = 0x80;
  for (uint8_t x = 30; m->ram[0x00A3] != 0; x = uint8_t(x - 2)) {
    const bool carry = (m->ram[0x00A3] & 0x80) != 0;
    m->ram[0x00A3] = uint8_t(m->ram[0x00A3] << 1);
    if (carry) {
      m->ram[0x00A6] = x;
      m->ram[0x00A8] = x >= 28 ? m->ram[0xF163] : m->ram[0xF165];  // fade 1 (voices 6-7), fade 2
      QvSndDrvModulate(m, x);
      QvSndDrvPollPort(m);
    }
    m->ram[0x0091] >>= 1;
  }
  m->ram[0x00D0] = 0;
  m->ram[0x00D1] = 0;
  QvSndDrvDrainQueue(m);
  QvSndDrvBitFlip(m);
}

// 02B0 (and 041A): DSP register (byte $16FF + i) = the direct-page byte named
// at $1710 + i, for i = 17 down to 1; then key-on and key-off are done.
void QvSndDrvDspTable(QvSoundMachine* m, uint16_t address) {
  QvSndDrvCostStep(m, address);
  for (int i = 17; i >= 1; i--) {
    const uint8_t reg = m->ram[0x16FF + i];
    const uint8_t value = m->ram[m->ram[0x1710 + i]];
    QvSndDrvDspWrite(m, uint16_t(address + 0x0A), reg, value);
  }
  QvSndDrvCostStep(m, uint16_t(address + 0x0E));
  m->ram[0x0022] = 0;
  m->ram[0x0023] = 0;
}

// 037A (and 0464): the tempo $47 scaled by $AA.
uint8_t QvSndDrvTempoScale(QvSoundMachine* m, uint16_t address) {
  QvSndDrvCostStep(m, address);
  const uint8_t t = m->ram[0x0047];
  const uint8_t scale = m->ram[0x00AA];
  if (scale == 0) return t;
  const uint8_t c = uint8_t((scale * t) >> 8);
  if (scale >= 0x80) return c == 0 ? uint8_t(1) : c;  // slower
  const int faster = t + 2 * c;
  return faster > 255 ? uint8_t(255) : uint8_t(faster);
}

// Steps the tracks of $A3 from track x; the music loop of the upload tick
// (its own loop at 04BD) runs without the port poll.
static void StepTracks(QvSoundMachine* m, uint8_t x, bool poll) {
  if (poll) QvSndDrvCostStep(m, 0x03E7);
  for (; m->ram[0x00A3] != 0; x = uint8_t(x + 2)) {
    const bool carry = (m->ram[0x00A3] & 1) != 0;
    m->ram[0x00A3] >>= 1;
    if (carry) {
      QvSndDrvCostStep(m, 0x03A3);
      const uint8_t bit = m->ram[0x0091];
      const bool music = x < 16;
      m->ram[0x00A6] = x;
      const uint8_t counter = m->ram[0x0026 + x];
      m->ram[0x0026 + x] = uint8_t(counter - 1);
      bool ended = false;
      if (counter == 1) {
        m->ram[0x0088] &= uint8_t(~0x08);
        QvSndDrvReadNote(m, x);
        ended = (m->ram[0x0088] & 0x08) != 0;
      } else if (uint8_t(counter - 1) == 2 && !(m->ram[music ? 0x005A : 0x005B] & bit)) {
        // Released two ticks before the note ends.
        m->ram[music ? 0x0024 : 0x0025] &= uint8_t(~bit);
        if (!music || !(m->ram[0x0086] & bit)) m->ram[0x0023] |= bit;
      }
      if (!ended) {
        QvSndDrvTrackSlides(m, x);
        if (poll) QvSndDrvPollPort(m);
      }
    }
    m->ram[0x0091] = uint8_t(m->ram[0x0091] << 1);
  }
}

// 03E7: counts down and reads the tracks of a voice mask from track firstX.
void QvSndDrvTrackLoop(QvSoundMachine* m, uint8_t voiceMask, uint8_t firstX) {
  m->ram[0x00A3] = voiceMask;
  StepTracks(m, firstX, true);
}

// 04BD: the music tracks during an upload.
void QvSndDrvUploadTrackLoop(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x04BD);
  StepTracks(m, 0, false);
}

// 0377: the music tracks by the tempo, the sound-effect tracks at their rate.
void QvSndDrvMusicStep(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x0377);
  const bool fast = (m->ram[0x0088] & 0x20) != 0;
  bool step = true;
  if (!fast) {
    const uint16_t sum = uint16_t(m->ram[0x0048] + QvSndDrvTempoScale(m, 0x037A));
    m->ram[0x0048] = uint8_t(sum);
    const bool carry = sum > 0xFF;
    step = carry;
  }
  if (step) {
    m->ram[0x00A3] = m->ram[0x0053];
    m->ram[0x0091] = 1;
    QvSndDrvTrackLoop(m, m->ram[0x0053], 0);
    QvSndDrvGlobalSlides(m);
    m->ram[0x00D0] &= uint8_t(~m->ram[0x0086]);
    m->ram[0x00D1] &= uint8_t(~m->ram[0x0086]);
  }
  if (!fast) {
    const uint8_t before = m->ram[0x0049];
    m->ram[0x0049] = uint8_t(before - 127);
    const bool carry = before >= 127;  // no borrow
    if (!carry) return;
  }
  m->ram[0x0091] = 0x10;
  m->ram[0x00A3] = Swap(m->ram[0x0086]);
  QvSndDrvTrackLoop(m, m->ram[0x00A3], 24);
}

// 04C7: the tempo, music volume, echo feedback and echo filter slides.
void QvSndDrvGlobalSlides(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x04C7);
  Slide(m, 0x004A, 0x0046, 0x004B);  // tempo
  Slide(m, 0x0052, 0x004E, 0x0050);  // music volume
  Slide(m, 0x0078, 0x0075, 0x0079);  // echo feedback
  if (m->ram[0x0077] != 0) {
    m->ram[0x0077]--;
    for (int k = 7; k >= 0; k--) {
      const uint16_t c = uint16_t(0x0065 + 2 * k);
      QvPutLe16(m->ram + c, uint16_t(QvLe16(m->ram + c) + QvLe16(m->ram + 0x0100 + 2 * k)));
    }
  }
}

// 0415: the reduced tick of kind-5 uploads.
void QvSndDrvUploadTick(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x0415);
  if (Paused(m)) return;
  QvSndDrvDspTable(m, 0x041A);
  const uint8_t divider = m->ram[0x00BD];
  m->ram[0x00BD] = uint8_t(divider - 1);
  if (divider == 1) {
    m->ram[0x00BD] = 7;
    QvSndDrvFades(m);
  }
  const uint16_t sum = uint16_t(m->ram[0x0048] + QvSndDrvTempoScale(m, 0x0464));
  m->ram[0x0048] = uint8_t(sum);
  const bool carry = sum > 0xFF;
  if (carry) {
    m->ram[0x00A3] = m->ram[0x0053];
    m->ram[0x0091] = 1;
    QvSndDrvUploadTrackLoop(m);
    QvSndDrvGlobalSlides(m);
  }
  m->ram[0x0091] = 1;
  m->ram[0x00A3] = uint8_t(~m->ram[0x0086] & m->ram[0x0024] & m->ram[0x0053]);
  m->ram[0x00A8] = m->ram[0xF161];  // fade 0
  for (uint8_t x = 0; m->ram[0x00A3] != 0; x = uint8_t(x + 2)) {
    const bool bitSet = (m->ram[0x00A3] & 1) != 0;
    m->ram[0x00A3] >>= 1;
    if (bitSet) {
      m->ram[0x00A6] = x;
      QvSndDrvModulate(m, x);
    }
    m->ram[0x0091] = uint8_t(m->ram[0x0091] << 1);
  }
  m->ram[0x00D0] = 0;
  m->ram[0x00D1] = 0;
}

// 0B5C: flips one nibble a tick of sample 16's two looped sound blocks
// ($1DCC-$1DD3, $1DD5-$1DDC), passing over the header at $1DD4.
void QvSndDrvBitFlip(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x0B5C);
  const uint8_t s = m->ram[0x00D8];
  if (s == 0x23) QvSndDrvRamWrite(m, 0x0B8F, 0x1DCC, uint8_t(m->ram[0x1DCC] ^ 0x70));
  const uint16_t at = uint16_t(0x1DCB + s / 2);
  QvSndDrvRamWrite(m, 0x0B6C, at, uint8_t(m->ram[at] ^ ((s & 1) ? 0x07 : 0x70)));
  uint8_t next;
  if (s == 0x23) {
    next = 3;
  } else {
    next = uint8_t(s + 1);
    if ((next / 2) % 9 == 0) next = uint8_t(s + 3);
  }
  m->ram[0x00D8] = next;
}
