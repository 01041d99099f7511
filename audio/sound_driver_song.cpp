// The driver's song loads, sound-effect starts, stops and the stash that
// lets a song be resumed where it was.
#include <initializer_list>

#include "audio/driver_cost.h"
#include "audio/sound_driver.h"
#include "audio/sound_machine.h"

static uint16_t Word(const QvSoundMachine* m, uint16_t a) {
  return uint16_t(m->ram[a] | (m->ram[uint16_t(a + 1)] << 8));
}
static void PutWord(QvSoundMachine* m, uint16_t a, uint16_t v) {
  m->ram[a] = uint8_t(v);
  m->ram[uint16_t(a + 1)] = uint8_t(v >> 8);
}

// 0D29: first step of a song load; 0 when the song is already there.
int QvSndDrvSameSong(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x0D29);
  const uint8_t c = m->ram[0x8D];
  const uint8_t song = m->ram[0x8E];
  const bool same = m->ram[0x80] == song;
  m->ram[0x80] = song;  // song in the sound RAM
  if (!same) {
    QvSndDrvPortWrite(m, 0x0D31, 1, song);
    QvSndDrvPortWrite(m, 0x0D33, 0, c);
    return 1;
  }
  QvSndDrvPortWrite(m, 0x0D3A, 1, 0xFF);
  QvSndDrvPortWrite(m, 0x0D3C, 0, c);
  // The console answers before the driver goes on.
  const uint16_t wait = m->pc;
  while (QvSndDrvPortRead(m, wait, 0) == 0) QvSndDrvCostStep(m, wait);
  QvSndDrvClearPorts(m);
  return 0;
}

// 0BD8 ($14), 0BDB ($10), 0BE0 ($15), 0BE3 ($11), common part at 0BE6.
void QvSndDrvSongLoad(QvSoundMachine* m, uint8_t command) {
  switch (command) {
    case 0x14:
      QvSndDrvCostStep(m, 0x0BD8);
      QvSndDrvStash(m);
      [[fallthrough]];
    case 0x10:
      QvSndDrvCostStep(m, 0x0BDB);
      m->ram[0xB9] = 16;  // track set A
      break;
    case 0x15:
      QvSndDrvCostStep(m, 0x0BE0);
      QvSndDrvStash(m);
      [[fallthrough]];
    default:
      QvSndDrvCostStep(m, 0x0BE3);
      m->ram[0xB9] = 32;  // track set B
      break;
  }
  QvSndDrvCostStep(m, 0x0BE6);
  QvSndDrvDspWriteSub(m, 0x5C, 0xFF);  // KOF: every voice
  m->ram[0xBC] = m->ram[0x8E];         // song being loaded
  m->ram[0x4D] = m->ram[0x8F];         // song expression
  const uint8_t delay = m->ram[0x90] & 0x0F;
  if (delay != m->ram[0x81]) {
    m->ram[0x88] |= 0x03;
    m->ram[0x81] = delay;
    QvSndDrvEchoRestart(m);
  }
  QvSndDrvReceive(m);
  m->ram[0x88] &= uint8_t(~0x20);
  m->ram[0x86] = 0;
  m->ram[0xD2] = 0;
  m->ram[0xD3] = 0;
  m->ram[0xD1] = 0;
  if (m->ram[0xBC] == m->ram[0xBB]) {
    QvSndDrvResume(m);
    const uint8_t playing = m->ram[0x53];
    if (playing) {
      m->ram[0x8C] = uint8_t((m->ram[0x8C] & 0xE0) | m->ram[0x62]);
      for (int v = 0; v < 8; v++) {
        const uint8_t bit = uint8_t(1 << v);
        if (!(playing & bit)) continue;
        const uint8_t x = uint8_t(2 * v);
        m->ram[0x91] = bit;
        m->ram[0xA6] = x;
        m->ram[0x26 + x] = uint8_t(m->ram[0x26 + x] + 1);
        QvSndDrvKeyOnPrep(m, x);
        QvSndDrvDspWriteSub(m, uint8_t(v * 16 + 0), 0);
        QvSndDrvDspWriteSub(m, uint8_t(v * 16 + 1), 0);
        QvSndDrvWritePitch(m, x);
      }
      m->ram[0xD0] = m->ram[0x53];
      m->ram[0x22] = m->ram[0x24];
      m->ram[0x55] = m->ram[0x57] = m->ram[0x59] = 0;
      m->ram[0x23] = m->ram[0x25] = 0;
    }
  } else {
    for (uint16_t a : {0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x22, 0x23, 0x24, 0x25, 0x5A, 0x5C, 0x60, 0x7B, 0x7C})
      m->ram[a] = 0;
    m->ram[0x47] = 1;  // tempo
    m->ram[0x48] = 0xFF;
    const uint16_t set = uint16_t(0x1FF4 + m->ram[0xB9]);  // $2004 or $2014
    for (int i = 0; i < 16; i++) m->ram[0x02 + i] = m->ram[set + i];
    const uint16_t base = uint16_t(0x2024 - Word(m, 0x2000));
    PutWord(m, 0x00, base);
    const uint16_t unused = Word(m, 0x2002);
    for (int x = 14; x >= 0; x -= 2) {
      const uint16_t pointer = Word(m, uint16_t(0x02 + x));
      if (pointer == unused) continue;
      m->ram[0x53] |= uint8_t(1 << (x / 2));
      PutWord(m, uint16_t(0x02 + x), uint16_t(pointer + base));
      QvSndDrvTrackReset(m, uint8_t(x));
      m->ram[0xF220 + x] = 0xFF;  // channel volume
    }
    m->ram[0xD0] = 0;
  }
  if (m->ram[0x88] & 0x01) {
    if (m->ram[0x88] & 0x02) {
      QvSndDrvEchoWait(m, m->ram[0x82]);
      m->ram[0x83] = 0;
      QvSndDrvEchoOn(m);
    }
    QvSndDrvEchoWait(m, m->ram[0x81]);
    m->ram[0x88] &= uint8_t(~0x01);
  }
  m->ram[0x89] = m->ram[0x54];  // EON
  m->ram[0x8A] = m->ram[0x56];  // NON
  m->ram[0x8B] = m->ram[0x58];  // PMON
  QvSndDrvTimerRead(m, 0x0CF1, 0);  // drops the ticks counted while loading
  QvSoundMachineJumpToRestart(m, 2);
}

// 0CF6: resets a track's effects.
void QvSndDrvTrackReset(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x0CF6);
  m->ram[0x27 + x] = uint8_t(2 * x);  // loop level
  m->ram[0x0150 + x] = 0;             // portamento interval
  m->ram[0xF360 + x] = 0;             // portamento ticks
  m->ram[0xF4E0 + x] = 0;             // portamento step, low byte
  PutWord(m, uint16_t(0xF3C0 + x), 0);  // and its middle and high bytes
  m->ram[0x0151 + x] = 0;             // vibrato depth
  PutWord(m, uint16_t(0xF500 + x), 0);  // vibrato pitch offset
  m->ram[0x0170 + x] = 0;             // tremolo depth
  PutWord(m, uint16_t(0xF4A0 + x), 0);  // tremolo phase (its high byte scales the volume)
  m->ram[0x0171 + x] = 0;             // pan sweep amount
  PutWord(m, uint16_t(0xF4C0 + x), 0);  // pan sweep value (added to the pan on output)
  m->ram[0xF3A0 + x] = 0;             // tuning
  m->ram[0xF361 + x] = 0;             // transpose
  PutWord(m, uint16_t(0xF300 + x), 0x1000);  // vibrato amplitude
  m->ram[0x26 + x] = 1;                      // duration counter
}

// 0D45 ($18, voices 6-7) and 0D51 ($19, voices 4-5), common part at 0D5B.
void QvSndDrvSfxStart(QvSoundMachine* m, uint8_t command) {
  const bool high = command == 0x18;
  QvSndDrvPortWrite(m, high ? 0x0D45 : 0x0D51, 0, command);
  m->ram[0x91] = high ? 0x80 : 0x20;
  m->ram[0x90] = high ? 0xC0 : 0x30;
  QvSndDrvCostStep(m, 0x0D5B);
  if (m->ram[0x87] & 0x10) return;  // paused
  const uint8_t pan = m->ram[0x8F];
  const uint16_t e = uint16_t(0x2F00 + 4 * m->ram[0x8E]);
  PutWord(m, 0x93, e);
  uint8_t x = high ? 30 : 26;
  m->ram[0xA4] = 0;
  for (uint16_t at : {uint16_t(e + 2), e}) {
    const uint16_t pointer = Word(m, at);
    if ((pointer >> 8) == 0) continue;
    PutWord(m, uint16_t(0x02 + x), pointer);
    QvSndDrvTrackReset(m, x);
    m->ram[0x26 + x] = uint8_t(m->ram[0x26 + x] + 1);  // first note on the second tick
    m->ram[0xF240 + x] = 0;
    m->ram[0xF241 + x] = 70;  // volume
    m->ram[0xF280 + x] = 0;
    m->ram[0xF281 + x] = pan;
    m->ram[0xF2C0 + x] = 0;  // no volume fade
    m->ram[0xF2C1 + x] = 0;  // no pan fade
    m->ram[0xF200 + x] = 72;  // octave base
    m->ram[0xF201 + x] = 2;   // instrument
    m->ram[0xA4] |= m->ram[0x91];
    m->ram[0x91] = uint8_t(m->ram[0x91] >> 1);
    x = uint8_t(x - 2);
  }
  const uint8_t taken = m->ram[0xA4];
  const uint8_t e2 = uint8_t((m->ram[0x90] & m->ram[0x86]) | taken);
  m->ram[0x23] |= e2;
  for (uint16_t a : {0x22, 0x5B, 0x5D, 0x61, 0xD0, 0xD1, 0x25}) m->ram[a] &= uint8_t(~e2);
  for (int v = 7; v >= 4; v--) {
    const uint8_t bit = uint8_t(1 << v);
    if (!(e2 & bit)) continue;
    m->ram[0x91] = bit;
    QvSndDrvTrackEnd(m, uint8_t(16 + 2 * v));
  }
  m->ram[0x86] |= taken;
  for (uint16_t a : {0x89, 0x8A, 0x8B, 0x24}) m->ram[a] &= uint8_t(~taken);
}

// 0F17: stops the music.
void QvSndDrvStopMusic(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x0F17);
  const uint8_t a = m->ram[0x86];  // the voices the sound effects keep
  for (uint16_t v : {0x22, 0x89, 0x8B, 0x8A}) m->ram[v] &= a;
  m->ram[0x23] |= uint8_t(~a);
  for (uint16_t v : {0x53, 0x54, 0x56, 0x58}) m->ram[v] = 0;
  m->ram[0x80] = 0xFF;
  m->ram[0xBB] = 0xFF;
  m->ram[0xBC] = 0xFF;
}

// 0F3F (group 0: voices 6-7) and 0F71 (group 1: voices 4-5).
void QvSndDrvStopSfxGroup(QvSoundMachine* m, int group) {
  QvSndDrvCostStep(m, group ? 0x0F71 : 0x0F3F);
  const uint8_t f = uint8_t(m->ram[0x86] & (group ? 0x30 : 0xC0));
  m->ram[0x23] |= f;
  for (uint16_t v : {0x22, 0x25, 0xD0, 0xD1}) m->ram[v] &= uint8_t(~f);
  const uint8_t first = group ? 26 : 30;
  for (uint8_t x = first; x >= first - 2; x = uint8_t(x - 2)) {
    PutWord(m, uint16_t(0x02 + x), 0x1DC1);
    m->ram[0x26 + x] = 2;
  }
}

// 13A9: stashes the playing song's state.
void QvSndDrvStash(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x13A9);
  m->ram[0xBB] = m->ram[0xBC];
  for (int i = 0; i < 0x600; i++) m->ram[0xF800 + i] = m->ram[0xF200 + i];
  for (int i = 0; i < 0x80; i++) m->ram[0xFE00 + i] = m->ram[0x0000 + i];
  for (int i = 0; i < 0x90; i++) m->ram[0xFF00 + i] = m->ram[0x0100 + i];
}

// 13E5: restores the stashed state and fades it in.
void QvSndDrvResume(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x13E5);
  m->ram[0xBB] = 0xFF;
  for (int i = 0; i < 0x600; i++) m->ram[0xF200 + i] = m->ram[0xF800 + i];
  for (int i = 0; i < 0x80; i++) m->ram[0x0000 + i] = m->ram[0xFE00 + i];
  for (int i = 0; i < 0x90; i++) m->ram[0x0100 + i] = m->ram[0xFF00 + i];
  PutWord(m, 0xF160, 0x1000);  // fade 0 from 16
  m->ram[0xF166] = 16;
  PutWord(m, 0xF16C, 0x0EF0);
}
