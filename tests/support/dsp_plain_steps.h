// The S-DSP's per-sample steps written the plain way (a division for every
// rate test, a remainder for every ring index, the published table read tap
// by tap): the model the fast steps in audio/dsp_steps.h are held to, sample
// for sample and state byte for state byte, from any state a record can hold.
#pragma once

#include <cstdint>

#include "audio/dsp_steps.h"
#include "audio/snes_dsp.h"

namespace qv_plain_dsp {

inline int32_t Clamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

inline bool RateDue(uint16_t counter, int rate) {
  return rate > 0 && rate < 32 && (kQvDspRateOffset[rate] + counter) % kQvDspRatePeriod[rate] == 0;
}

// Decodes the two bytes at pair into four samples from ringOffset on and returns the next offset,
// 8 wrapping to 0. The ring holds doubled samples, so the filters halve what they read back.
inline uint8_t DecodeBrr(int16_t* ring, uint8_t ringOffset, uint8_t header, const uint8_t* ram, uint16_t pair) {
  int shift = header >> 4, filter = (header >> 2) & 3;
  int32_t old = ring[(ringOffset + 11) % 12] >> 1;
  int32_t older = ring[(ringOffset + 10) % 12] >> 1;
  for (int i = 0; i < 4; i++) {
    uint8_t byte = ram[uint16_t(pair + i / 2)];
    int32_t n = (i & 1) ? (byte & 15) : (byte >> 4);
    if (n >= 8) n -= 16;
    int32_t s = shift >= 13 ? (n < 0 ? -4096 : 0) : (n << shift) >> 1;
    if (filter == 1) s += old + ((-old) >> 4);
    if (filter == 2) s += 2 * old + ((-3 * old) >> 5) - older + (older >> 4);
    if (filter == 3) s += 2 * old + ((-13 * old) >> 6) - older + ((3 * older) >> 4);
    s = Clamp16(s);
    // Doubling can wrap even after the clamp: 20000 is stored as -25536, and the next filter step
    // sees -12768.
    int16_t stored = int16_t(2 * s);
    ring[(ringOffset + i) % 12] = stored;
    older = old;
    old = stored >> 1;
  }
  uint8_t next = uint8_t(ringOffset + 4);
  return next > 11 ? 0 : next;
}

// Bits 12 and up of the counter pick the first of four ring samples, bits 4 to 11 their weights:
// offset 4 with 0x1230 reads slots 5 to 8 with f = 0x23.
inline int16_t Interpolate(const int16_t* ring, uint8_t ringOffset, uint16_t pitchCounter) {
  int f = (pitchCounter >> 4) & 0xFF, at = ringOffset + (pitchCounter >> 12);
  const int16_t* g = QvDspGaussTable;
  int32_t sum = (ring[at % 12] * g[255 - f]) >> 11;
  sum += (ring[(at + 1) % 12] * g[511 - f]) >> 11;
  sum += (ring[(at + 2) % 12] * g[256 + f]) >> 11;
  sum = int16_t(sum);
  sum += (ring[(at + 3) % 12] * g[f]) >> 11;
  return int16_t(Clamp16(sum) & ~1);
}

// States are 0 attack, 1 decay, 2 sustain and 3 release. The next level is worked out every
// sample, and may change the state, but is stored only when the rate is due.
inline void Envelope(QvSnesDspVoice* vc, uint16_t counter) {
  int32_t g = vc->envelope;
  int32_t e;
  int rate;
  if (vc->envState == 3) {
    e = g - 8;
    rate = 31;
  } else {
    // An exponential fall: a level of 1024 drops by 4, one of 100 by 1.
    int32_t x = g - 1 - ((g - 1) >> 8);
    if (!vc->gainInUse) {
      rate = vc->rates[vc->envState < 3 ? vc->envState : 2];
      e = vc->envState != 0 ? x : rate == 31 ? g + 1024 : g + 32;
    } else if (vc->directGain) {
      e = vc->directGainValue;
      rate = 31;
    } else {
      rate = vc->rates[3];
      switch (vc->gainMode) {
        case 0: e = g - 32; break;
        case 1: e = x; break;
        case 2: e = g + 32; break;
        default: e = vc->unclampedEnvelope < 0x600 ? g + 32 : g + 8; break;
      }
    }
    if (vc->envState == 1 && (e >> 8) == (vc->gainInUse ? vc->gainSustainLevel : vc->sustainLevel)) {
      vc->envState = 2;
    }
  }
  vc->unclampedEnvelope = uint16_t(e);
  // Passing 0x7FF ends the attack, even on a sample whose rate is not due: 0x7F0 + 32 starts the
  // decay.
  if (e < 0 || e > 0x7FF) {
    e = e < 0 ? 0 : 0x7FF;
    if (vc->envState == 0) vc->envState = 1;
  }
  if (RateDue(counter, rate)) vc->envelope = uint16_t(e);
}

// The directory entry of the voice's source: 0 the start, 2 the loop address.
template <class D>
inline uint16_t Entry(const D* d, const uint8_t* ram, const QvSnesDspVoice* vc, int which) {
  uint16_t e = uint16_t(d->directory + 4 * vc->source + which);
  return uint16_t(ram[e] | (ram[uint16_t(e + 1)] << 8));
}

// Advances the chip by one sample: the voices in order, the echo and output mix, then the
// counters. Later steps read what earlier ones left, so the order is part of the result.
template <class D>
inline void StepSample(D* d, uint8_t* ram, uint8_t mixMask) {
  int32_t left = 0, right = 0, echoLeft = 0, echoRight = 0;
  for (int v = 0; v < 8; v++) {
    QvSnesDspVoice* vc = &d->voices[v];
    uint16_t p = vc->pitch;
    // The voice before has already stepped, so its output is this sample's: 16384 raises a pitch
    // of 4096 by 2048.
    if (v > 0 && vc->pitchMod) p = uint16_t(p + (((d->voices[v - 1].output >> 5) * int32_t(p)) >> 10));
    const int which = vc->startDelay == 0 ? 2 : 0;  // as the sample began
    vc->brrHeader = ram[vc->blockAddress];
    if (vc->startDelay != 0) {
      if (vc->startDelay == 5) {
        vc->blockAddress = Entry(d, ram, vc, which);
        vc->blockOffset = 1;
        // The header just read belongs to the old block; an end mark in it would put the new note
        // into release.
        vc->brrHeader = 0;
        vc->ringOffset = 0;
        d->registers[0x7C] = uint8_t(d->registers[0x7C] & ~(1 << v));
      }
      vc->startDelay--;
      vc->envelope = 0;
      // Delays 3, 2 and 1 each force one decode, which fills the 12 ring slots before the voice
      // sounds.
      vc->pitchCounter = (vc->startDelay >= 1 && vc->startDelay <= 3) ? 0x4000 : 0;
      p = 0;
    }
    int32_t y = 0;
    if (vc->envelope != 0) {
      int32_t x = vc->noise ? int16_t(uint16_t(2 * d->noise))
                            : Interpolate(vc->decodeRing, vc->ringOffset, vc->pitchCounter);
      y = ((x * vc->envelope) >> 11) & ~1;
    }
    if (d->reset || (vc->brrHeader & 3) == 1) {
      vc->envelope = 0;
      vc->envState = 3;
    }
    if (d->even) {
      if (vc->keyOff) vc->envState = 3;
      // Tested after key off, so key on wins when both are set; a key off still set then releases
      // the voice two samples later.
      if (vc->keyOn) {
        vc->keyOn = 0;
        vc->startDelay = 5;
        vc->envState = 0;
      }
    }
    if (vc->startDelay == 0) Envelope(vc, d->counter);
    if (vc->pitchCounter >= 0x4000) {
      vc->ringOffset = DecodeBrr(vc->decodeRing, vc->ringOffset, vc->brrHeader, ram,
                                 uint16_t(vc->blockAddress + vc->blockOffset));
      // Byte pairs start at offsets 1, 3, 5 and 7. After the last the voice moves on 9 bytes or,
      // on an end mark, to the directory's address, setting its bit in register 0x7C.
      if (vc->blockOffset >= 7) {
        if (vc->brrHeader & 1) {
          vc->blockAddress = Entry(d, ram, vc, which);
          d->registers[0x7C] = uint8_t(d->registers[0x7C] | (1 << v));
        } else {
          vc->blockAddress = uint16_t(vc->blockAddress + 9);
        }
        vc->blockOffset = 1;
      } else {
        vc->blockOffset = uint8_t(vc->blockOffset + 2);
      }
    }
    // The mask takes off the group just decoded: 0x4200 with pitch 0x1000 becomes 0x1200.
    uint16_t pc = uint16_t((vc->pitchCounter & 0x3FFF) + p);
    vc->pitchCounter = pc > 0x7FFF ? 0x7FFF : pc;
    vc->output = int16_t(y);
    d->registers[v * 16 + 8] = uint8_t(vc->envelope >> 4);
    d->registers[v * 16 + 9] = uint8_t(y >> 8);
    // A voice masked out still steps and can modulate the next one; it only leaves the mix and the
    // echo.
    if (mixMask & (1 << v)) {
      int32_t l = (vc->volumeL * y) >> 7, r = (vc->volumeR * y) >> 7;
      // Clamped after each voice, so their order counts: 30000, 30000 and -30000 give 2767.
      left = Clamp16(left + l);
      right = Clamp16(right + r);
      if (vc->echo) {
        echoLeft = Clamp16(echoLeft + l);
        echoRight = Clamp16(echoRight + r);
      }
    }
  }
  d->outputL = int16_t(left);
  d->outputR = int16_t(right);
  d->echoInputL = int16_t(echoLeft);
  d->echoInputR = int16_t(echoRight);
  // The echo: this sample's pair from the buffer into the filter's ring, the
  // eight taps (the oldest first; seven sums cut to 16 bits, then the newest),
  // the output mix and the feedback written back.
  d->firPosition = uint8_t((d->firPosition + 1) & 7);
  const int pos = d->firPosition;
  const uint16_t a = uint16_t(d->echoBuffer + d->echoPosition);
  auto word = [&](int k) { return int16_t(uint16_t(ram[uint16_t(a + k)] | (ram[uint16_t(a + k + 1)] << 8))); };
  d->firRingL[pos] = int16_t(word(0) >> 1);
  d->firRingR[pos] = int16_t(word(2) >> 1);
  int32_t sumL = 0, sumR = 0;
  for (int k = 0; k < 7; k++) {
    sumL += (d->firCoefficients[k] * d->firRingL[(pos + k + 1) & 7]) >> 6;
    sumR += (d->firCoefficients[k] * d->firRingR[(pos + k + 1) & 7]) >> 6;
  }
  const int32_t fL = Clamp16(int16_t(sumL) + ((d->firCoefficients[7] * d->firRingL[pos]) >> 6));
  const int32_t fR = Clamp16(int16_t(sumR) + ((d->firCoefficients[7] * d->firRingR[pos]) >> 6));
  d->outputL = int16_t(Clamp16(((d->mainVolumeL * d->outputL) >> 7) + ((d->echoVolumeL * (fL & ~1)) >> 7)));
  d->outputR = int16_t(Clamp16(((d->mainVolumeR * d->outputR) >> 7) + ((d->echoVolumeR * (fR & ~1)) >> 7)));
  const int32_t wL = Clamp16(int16_t(((fL >> 1) * d->feedback) >> 6) + d->echoInputL);
  const int32_t wR = Clamp16(int16_t(((fR >> 1) * d->feedback) >> 6) + d->echoInputR);
  if (d->echoWrites) {
    ram[a] = uint8_t(wL & 0xFE);
    ram[uint16_t(a + 1)] = uint8_t(wL >> 8);
    ram[uint16_t(a + 2)] = uint8_t(wR & 0xFE);
    ram[uint16_t(a + 3)] = uint8_t(wR >> 8);
  }
  // A new delay takes hold only when the position is back at 0. Delay 0 keeps using the same four
  // bytes.
  if (d->echoPosition == 0) d->echoLength = uint16_t(d->echoDelay * 4);
  d->echoPosition = uint16_t(d->echoPosition + 4);
  if (d->echoPosition >= d->echoLength) d->echoPosition = 0;
  d->counter = d->counter == 0 ? 30719 : uint16_t(d->counter - 1);
  if (RateDue(d->counter, d->noiseRate)) {
    uint16_t n = uint16_t(d->noise);
    // Bits 0 and 1 feed bit 14: 1 becomes 0x4000, while 0 would stay 0.
    d->noise = int16_t((((n ^ (n >> 1)) & 1) * 0x4000) | ((n >> 1) & 0x3FFF));
  }
  d->even = d->even ? 0 : 1;
  // Mute comes last, so it silences only the output while voices and echo carry on.
  if (d->mute) d->outputL = d->outputR = 0;
}

}  // namespace qv_plain_dsp
