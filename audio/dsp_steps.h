// The S-DSP's per-sample steps, written once for both models: the reference
// (QvSnesDsp, through its APU's RAM) and the sound machine's copy (QvSndDsp,
// on the machine's RAM). Both records use the same member names; the caller
// passes the sound RAM and the mask of voices that are mixed, and does its own
// sample ring, hooks and register-number masking.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

// The mix, the interpolation and the FIR take 16-bit lanes where the
// processor has them (every x86-64 one); elsewhere (or built with
// QV_DSP_NO_LANES) the plain forms below.
#if defined(__SSE2__) && defined(__x86_64__) && !defined(QV_DSP_NO_LANES)
#define QV_DSP_LANES 1
#include <emmintrin.h>
#endif

#include "audio/snes_dsp.h"

extern const int16_t QvDspGaussTable[512];
// The same table as the four taps of each phase side by side, in the order
// the interpolation sums them.
struct QvDspGaussTaps {
  alignas(8) int16_t row[256][4];
};
extern const QvDspGaussTaps QvDspGaussByPhase;

// Out of range, the sign picks the bound: -1 ^ $7FFF = -32768, 0 ^ $7FFF = 32767.
inline int32_t QvDspClamp16(int32_t v) { return int16_t(v) == v ? v : (v >> 31) ^ 0x7FFF; }

// The global rate counter's documented tables: a rate fires when
// (offset + counter) is a multiple of its period; rate 0 never fires.
inline constexpr uint16_t kQvDspRatePeriod[32] = {0,   2048, 1536, 1280, 1024, 768, 640, 512, 384, 320, 256,
                                                  192, 160,  128,  96,   80,   64,  48,  40,  32,  24,  20,
                                                  16,  12,   10,   8,    6,    5,   4,   3,   2,   1};
inline constexpr uint16_t kQvDspRateOffset[32] = {0,    0,   1040, 536, 0, 1040, 536, 0, 1040, 536, 0,
                                                  1040, 536, 0,    1040, 536, 0, 1040, 536, 0, 1040, 536,
                                                  0,    1040, 536, 0,   1040, 536, 0,  1040, 536, 0};

// Every period is m x 2^k with m 1, 3 or 5, so the multiple test needs no
// division (this runs for every voice on every sample): k low bits clear, and
// the value times m's inverse modulo 2^32 at most (2^32 - 1) / m.
struct QvDspRateTest {
  uint32_t lowBits;
  uint32_t inverse;
  uint32_t limit;
};
inline constexpr auto kQvDspRateTests = [] {
  struct {
    QvDspRateTest t[32];
  } out{};
  for (int r = 1; r < 32; r++) {
    uint32_t m = kQvDspRatePeriod[r], low = 0;
    while ((m & 1) == 0) {
      m >>= 1;
      low = (low << 1) | 1;
    }
    uint32_t inverse = m == 1 ? 1u : m == 3 ? 0xAAAAAAABu : 0xCCCCCCCDu;  // m x inverse = 1 modulo 2^32
    out.t[r] = {low, inverse, 0xFFFFFFFFu / m};
  }
  return out;
}();

inline bool QvDspRateDue(uint16_t counter, int rate) {
  if (rate <= 0 || rate > 31) return false;
  const QvDspRateTest& t = kQvDspRateTests.t[rate];
  uint32_t x = uint32_t(kQvDspRateOffset[rate]) + counter;
  return (x & t.lowBits) == 0 && x * t.inverse <= t.limit;
}

// The same tests for all rates at once, taken once a sample for the eight
// envelopes. The rates fall in three families by the odd part m of their
// period m x 2^k, each family with one offset: m = 1 at offset 0 (rate 30's
// offset 536 is a multiple of its period 2), m = 3 at 1040 and m = 5 at 536.
// A rate fires when (offset + counter) is a multiple of m with at least k low
// bits clear, so a table by the count of low zero bits gives a family's rates.
struct QvDspRateFamilies {
  uint32_t pow2[12];   // m = 1: by the low zero bits of counter, up to 11
  uint32_t three[10];  // m = 3: by those of counter + 1040, up to 9
  uint32_t five[9];    // m = 5: by those of counter + 536, up to 8
  bool complete;       // every rate 1-31 lies in one family, with its offset
};
inline constexpr QvDspRateFamilies kQvDspRateFamilies = [] {
  QvDspRateFamilies f{};
  int placed = 0;
  for (int r = 1; r < 32; r++) {
    uint32_t m = kQvDspRatePeriod[r], k = 0;
    while ((m & 1) == 0) {
      m >>= 1;
      k++;
    }
    const uint32_t off = kQvDspRateOffset[r], bit = 1u << r;
    if (m == 1 && off % kQvDspRatePeriod[r] == 0) {
      for (uint32_t t = k; t < 12; t++) f.pow2[t] |= bit;
    } else if (m == 3 && off == 1040) {
      for (uint32_t t = k; t < 10; t++) f.three[t] |= bit;
    } else if (m == 5 && off == 536) {
      for (uint32_t t = k; t < 9; t++) f.five[t] |= bit;
    } else {
      continue;
    }
    placed++;
  }
  f.complete = placed == 31;
  return f;
}();
static_assert(kQvDspRateFamilies.complete, "a rate outside the three families needs a test of its own");

// Bit r set: rate r fires at counter (bit 0 never: rate 0 never fires).
inline uint32_t QvDspRatesDue(uint16_t counter) {
  const QvDspRateFamilies& f = kQvDspRateFamilies;
  const uint32_t x3 = counter + 1040u, x5 = counter + 536u;
  uint32_t due = f.pow2[__builtin_ctz(counter | 0x800u)];
  if (x3 * 0xAAAAAAABu <= 0x55555555u) due |= f.three[__builtin_ctz(x3 | 0x200u)];  // a multiple of 3
  if (x5 * 0xCCCCCCCDu <= 0x33333333u) due |= f.five[__builtin_ctz(x5 | 0x100u)];   // a multiple of 5
  return due;
}

// A rate byte against a sample's mask; a byte past 31 (a damaged state)
// never fires.
inline bool QvDspRateIn(uint32_t due, uint32_t rate) { return rate < 32 && ((due >> rate) & 1); }

// (i % 12) for every index the ring is addressed with: a ring offset up to
// 255 (a damaged state) plus at most 18 (interpolation) or 11 (decoding).
inline constexpr auto kQvDspMod12 = [] {
  struct {
    uint8_t v[288];
  } out{};
  for (int i = 0; i < 288; i++) out.v[i] = uint8_t(i % 12);
  return out;
}();

// A nibble (0-15, taken as -8..7) scaled by the header's shift: shifts 13-15
// keep only the sign, as -4096 or 0.
inline constexpr auto kQvDspBrrScaled = [] {
  struct {
    int16_t v[16][16];
  } out{};
  for (int shift = 0; shift < 16; shift++) {
    for (int nibble = 0; nibble < 16; nibble++) {
      int32_t n = nibble >= 8 ? nibble - 16 : nibble;
      out.v[shift][nibble] = int16_t(shift >= 13 ? (n & ~7) * 512 : (n << shift) >> 1);
    }
  }
  return out;
}();

// A filter as old x old + ((old x oldPart) >> oldShift) + older x older +
// ((older x olderPart) >> 4), each shift on its own product as the chip
// takes them: filter 1 old - old/16, filter 2 2 old - 3 old/32 - older +
// older/16, filter 3 2 old - 13 old/64 - older + 3 older/16.
struct QvDspBrrFilter {
  int32_t old, oldPart, oldShift, older, olderPart;
};
inline constexpr QvDspBrrFilter kQvDspBrrFilters[4] = {
    {0, 0, 0, 0, 0}, {1, -1, 4, 0, 0}, {2, -3, 5, -1, 1}, {2, -13, 6, -1, 3}};

// The four samples of the byte pair at pair into the ring from ringOffset;
// gives the next ring offset.
inline __attribute__((always_inline)) uint8_t QvDspDecodeBrrBody(int16_t* ring, uint8_t ringOffset, uint8_t header,
                                                                 const uint8_t* ram, uint16_t pair) {
  const uint8_t* m = &kQvDspMod12.v[ringOffset];
  const int32_t old = ring[m[11]] >> 1;
  const int32_t older = ring[m[10]] >> 1;
  const uint32_t b0 = ram[pair], b1 = ram[uint16_t(pair + 1)];
  const int16_t* scale = kQvDspBrrScaled.v[header >> 4];
  const int32_t scaled[4] = {scale[b0 >> 4], scale[b0 & 15], scale[b1 >> 4], scale[b1 & 15]};
  // The four filters as one sum of terms from a table: a branch on the
  // filter, which changes from block to block, would mostly be mispredicted.
  // Filter 0's sums are the scaled nibbles themselves, which the clamp keeps.
  const QvDspBrrFilter& f = kQvDspBrrFilters[(header >> 2) & 3];
  int32_t o = old, oo = older;
#pragma GCC unroll 4
  for (int i = 0; i < 4; i++) {
    const int32_t sum = QvDspClamp16(scaled[i] + o * f.old + ((o * f.oldPart) >> f.oldShift) + oo * f.older +
                                     ((oo * f.olderPart) >> 4));
    const int16_t stored = int16_t(2 * sum);
    ring[m[i]] = stored;
    oo = o;
    o = stored >> 1;
  }
  uint8_t next = uint8_t(ringOffset + 4);
  return next > 11 ? 0 : next;
}

// The same, called for about one voice sample in four and kept out of the
// voice's line, which measures faster than inlined: the sample's code stays
// small.
__attribute__((noinline)) inline uint8_t QvDspDecodeBrrInto(int16_t* ring, uint8_t ringOffset, uint8_t header,
                                                            const uint8_t* ram, uint16_t pair) {
  return QvDspDecodeBrrBody(ring, ringOffset, header, ram, pair);
}

inline __attribute__((always_inline)) int16_t QvDspInterpolateAt(const int16_t* r, uint8_t ringOffset,
                                                                 uint16_t pitchCounter) {
  const int16_t* g = QvDspGaussByPhase.row[(pitchCounter >> 4) & 0xFF];
  const uint8_t* m = &kQvDspMod12.v[ringOffset + (pitchCounter >> 12)];
#if defined(QV_DSP_LANES)
  // The four products in 16-bit lanes: each shifted product is within
  // +-20,880 (taps up to 1,305), so bits 11-26 of the 32-bit product, from
  // the multiply's low and high halves, are it exactly. The first three summed
  // in 16 bits wrap as the cut to 16 bits does; adding the fourth with
  // saturation is the clamp.
  __m128i rv = _mm_cvtsi32_si128(uint16_t(r[m[0]]));
  rv = _mm_insert_epi16(rv, r[m[1]], 1);
  rv = _mm_insert_epi16(rv, r[m[2]], 2);
  rv = _mm_insert_epi16(rv, r[m[3]], 3);
  const __m128i gv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g));
  const __m128i t = _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(rv, gv), 11),
                                 _mm_slli_epi16(_mm_mulhi_epi16(rv, gv), 5));
  const __m128i three = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi64(t, 16)), _mm_srli_epi64(t, 32));
  const __m128i sum = _mm_adds_epi16(three, _mm_srli_epi64(t, 48));
  return int16_t(_mm_cvtsi128_si32(sum) & ~1);
#else
  int32_t sum = ((r[m[0]] * g[0]) >> 11) + ((r[m[1]] * g[1]) >> 11) + ((r[m[2]] * g[2]) >> 11);
  sum = int16_t(sum);
  sum += (r[m[3]] * g[3]) >> 11;
  return int16_t(QvDspClamp16(sum) & ~1);
#endif
}

inline int16_t QvDspInterpolate(const QvSnesDspVoice* vc) {
  return QvDspInterpolateAt(vc->decodeRing, vc->ringOffset, vc->pitchCounter);
}

// The envelope and its state in and out; the other envelope fields are read
// from the voice and the unclamped value is stored there.
inline __attribute__((always_inline)) void QvDspEnvelopeStep(QvSnesDspVoice* vc, uint16_t& envelope, uint8_t& envState, uint32_t due) {
  int32_t g = envelope;
  if (envState == 2 && !vc->gainInUse) {
    // ADSR sustain, where a held note spends its time: the exponential step
    // at the sustain rate. From an envelope of 0 or more it is never below
    // 0, and it leaves the state as it is.
    int32_t x = g - 1 - ((g - 1) >> 8);
    vc->unclampedEnvelope = uint16_t(x);
    if (x > 0x7FF) x = 0x7FF;
    if (QvDspRateIn(due, vc->rates[2])) envelope = uint16_t(x);
    return;
  }
  int32_t e;
  int rate;
  if (envState == 3) {
    e = g - 8;
    rate = 31;
  } else {
    int32_t x = g - 1 - ((g - 1) >> 8);  // the exponential decrease step
    if (!vc->gainInUse) {
      // A state byte past release (only from a damaged saved state) acts as
      // sustain here too, never indexing past the four rates.
      rate = vc->rates[envState < 3 ? envState : 2];
      if (envState == 0) {
        e = rate == 31 ? g + 1024 : g + 32;
      } else {
        e = x;
      }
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
    if (envState == 1 && (e >> 8) == (vc->gainInUse ? vc->gainSustainLevel : vc->sustainLevel)) {
      envState = 2;
    }
  }
  vc->unclampedEnvelope = uint16_t(e);
  if (e < 0 || e > 0x7FF) {
    e = e < 0 ? 0 : 0x7FF;
    if (envState == 0) envState = 1;
  }
  if (QvDspRateIn(due, uint32_t(rate))) envelope = uint16_t(e);
}

// What every voice of a sample reads from the chip, taken once; endx is ENDX
// as the voices change it, stored back after them; due the rates that fire.
// even is $FF on the samples that take the key bits, else 0 (a mask: a branch
// on it would alternate).
struct QvDspSampleShared {
  uint8_t reset, even;
  int16_t noise;
  uint8_t endx;
  uint32_t due;
};

template <class D>
inline QvDspSampleShared QvDspShared(const D* d) {
  return {d->reset, uint8_t(d->even ? 0xFF : 0), d->noise, d->registers[0x7C], QvDspRatesDue(d->counter)};
}

// The directory entry of the voice's source: 0 its start, 2 its loop address.
template <class D>
inline uint16_t QvDspEntry(const D* d, const uint8_t* ram, const QvSnesDspVoice* vc, int which) {
  uint16_t e = uint16_t(d->directory + 4 * vc->source + which);
  return uint16_t(ram[e] | (ram[uint16_t(e + 1)] << 8));
}

// The start delay's sample (5 down to 1 as it begins): the first takes the
// start address; all hold the envelope at 0, and the three middle ones
// decode a pair each. Rare, so out of the voice's line.
template <class D>
__attribute__((noinline)) void QvDspStartDelayStep(D* d, QvDspSampleShared& c, const uint8_t* ram, int v,
                                                   uint8_t& header, uint16_t& pitchCounter) {
  QvSnesDspVoice* vc = &d->voices[v];
  if (vc->startDelay == 5) {
    vc->blockAddress = QvDspEntry(d, ram, vc, 0);
    vc->blockOffset = 1;
    header = 0;
    vc->ringOffset = 0;
    c.endx = uint8_t(c.endx & ~(1 << v));
  }
  vc->startDelay--;
  vc->envelope = 0;
  pitchCounter = (vc->startDelay >= 1 && vc->startDelay <= 3) ? 0x4000 : 0;
}

// One voice's sample: its output (given back), envelope, BRR progress and
// register bytes, before the mix; last is the output of the voice before it
// (this sample's), for the pitch modulation. The voice's fields are read and
// written in place; what the rare steps change they change there.
template <class D>
inline __attribute__((always_inline)) int32_t QvDspVoiceSample(D* d, QvDspSampleShared& c, const uint8_t* ram,
                                                               int v, int32_t last) {
  QvSnesDspVoice* vc = &d->voices[v];
  uint16_t p = vc->pitch;
  if (v > 0 && vc->pitchMod) p = uint16_t(p + (((last >> 5) * int32_t(p)) >> 10));
  uint16_t pitchCounter = vc->pitchCounter;
  uint8_t header = ram[vc->blockAddress];
  // The loop address, or the start address where the sample began in the
  // start delay.
  const int loopEntry = vc->startDelay == 0 ? 2 : 0;
  if (__builtin_expect(loopEntry == 0, 0)) {
    QvDspStartDelayStep(d, c, ram, v, header, pitchCounter);
    p = 0;
  }
  const uint16_t envelope = vc->envelope;
  int32_t y = 0;  // an envelope at 0 makes 0 whatever the sample
  uint16_t newEnvelope = 0;
  uint8_t envState = vc->envState;
  const bool ends = c.reset || (header & 3) == 1;  // 1: end without loop
  if (envelope == 0 && loopEntry != 0 &&
      (envState == 3 || (!vc->gainInUse && (envState == 2 || (envState == 0 && vc->rates[0] == 0)))) &&
      (c.even & vc->keyOn) == 0) {
    // A silent voice in release, in ADSR sustain or in an attack at rate 0
    // (a chip just reset) stays silent: release takes 8 from 0 (kept as
    // $FFF8, clamped to 0), sustain's exponential step of 0 is 0, and the
    // attack's 32 never lands. A release taken now turns the other two into
    // the first. The envelope step is left out; the BRR goes on below.
    if (ends | ((c.even & vc->keyOff) != 0)) envState = 3;
    vc->unclampedEnvelope = envState == 3 ? 0xFFF8 : envState == 0 ? 32 : 0;
  } else {
    if (envelope != 0) {
      int32_t x = vc->noise ? int16_t(uint16_t(2 * c.noise))
                            : QvDspInterpolateAt(vc->decodeRing, vc->ringOffset, pitchCounter);
      y = ((x * envelope) >> 11) & ~1;
    }
    newEnvelope = ends ? 0 : envelope;
    if (ends | ((c.even & vc->keyOff) != 0)) envState = 3;
    if (__builtin_expect((c.even & vc->keyOn) != 0, 0)) {
      vc->keyOn = 0;
      vc->startDelay = 5;
      envState = 0;
    }
    if (vc->startDelay == 0) QvDspEnvelopeStep(vc, newEnvelope, envState, c.due);
  }
  if (pitchCounter >= 0x4000) {
    const uint8_t blockOffset = vc->blockOffset;
    vc->ringOffset = QvDspDecodeBrrInto(vc->decodeRing, vc->ringOffset, header, ram,
                                        uint16_t(vc->blockAddress + blockOffset));
    if (blockOffset >= 7) {
      if (header & 1) {
        vc->blockAddress = QvDspEntry(d, ram, vc, loopEntry);
        c.endx = uint8_t(c.endx | (1 << v));
      } else {
        vc->blockAddress = uint16_t(vc->blockAddress + 9);
      }
      vc->blockOffset = 1;
    } else {
      vc->blockOffset = uint8_t(blockOffset + 2);
    }
  }
  uint16_t pc = uint16_t((pitchCounter & 0x3FFF) + p);
  vc->pitchCounter = pc > 0x7FFF ? 0x7FFF : pc;
  vc->brrHeader = header;
  vc->envState = envState;
  vc->envelope = newEnvelope;
  vc->output = int16_t(y);
  d->registers[v * 16 + 8] = uint8_t(newEnvelope >> 4);
  d->registers[v * 16 + 9] = uint8_t(y >> 8);
  return y;
}

// The mix so far (the main and the echo sums, each kept in 16 bits).
struct QvDspMix {
  int32_t left, right, echoLeft, echoRight;
};

inline void QvDspMixVoice(QvDspMix* m, const QvSnesDspVoice* vc, int32_t y) {
  int32_t left = (vc->volumeL * y) >> 7, right = (vc->volumeR * y) >> 7;
  m->left = QvDspClamp16(m->left + left);
  m->right = QvDspClamp16(m->right + right);
  if (vc->echo) {
    m->echoLeft = QvDspClamp16(m->echoLeft + left);
    m->echoRight = QvDspClamp16(m->echoRight + right);
  }
}

// The mix's four sums as a sample runs, each voice's output added in voice
// order as it is made. A silent voice leaves them as they are; a masked one is
// stepped but left out of the mix.
#if defined(QV_DSP_LANES)
// The four sums as four 16-bit lanes, each voice added with saturation (what
// the clamp of each sum does) while an output is within +-32,752 (any
// envelope up to $7FF), where the volume products keep to 16 bits.
struct QvDspMixLanes {
  __m128i sums = _mm_setzero_si128();
};

// A voice's output past +-32,752 (an envelope past $7FF, a damaged state)
// through the plain sums. Rare, so out of the voice's line.
__attribute__((noinline)) inline __m128i QvDspMixWide(__m128i sums, const QvSnesDspVoice* vc, int32_t y) {
  QvDspMix m;
  uint64_t lanes = uint64_t(_mm_cvtsi128_si64(sums));
  m.left = int16_t(lanes), m.right = int16_t(lanes >> 16);
  m.echoLeft = int16_t(lanes >> 32), m.echoRight = int16_t(lanes >> 48);
  QvDspMixVoice(&m, vc, y);
  lanes = uint16_t(m.left) | uint32_t(uint16_t(m.right)) << 16 | uint64_t(uint16_t(m.echoLeft)) << 32 |
          uint64_t(uint16_t(m.echoRight)) << 48;
  return _mm_cvtsi64_si128(int64_t(lanes));
}

inline __attribute__((always_inline)) void QvDspMixAdd(QvDspMixLanes* m, const QvSnesDspVoice* vc, int32_t y) {
  if (__builtin_expect(uint32_t(y + 32752) > 65504u, 0)) {
    m->sums = QvDspMixWide(m->sums, vc, y);
    return;
  }
  const int32_t left = (vc->volumeL * y) >> 7, right = (vc->volumeR * y) >> 7;
  const uint64_t pair = uint16_t(left) | uint32_t(uint16_t(right)) << 16;
  m->sums = _mm_adds_epi16(m->sums, _mm_cvtsi64_si128(int64_t(vc->echo ? pair | pair << 32 : pair)));
}

inline QvDspMix QvDspMixSums(const QvDspMixLanes* m) {
  const uint64_t lanes = uint64_t(_mm_cvtsi128_si64(m->sums));
  return {int16_t(lanes), int16_t(lanes >> 16), int16_t(lanes >> 32), int16_t(lanes >> 48)};
}
#else
struct QvDspMixLanes {
  QvDspMix m{0, 0, 0, 0};
};
inline void QvDspMixAdd(QvDspMixLanes* m, const QvSnesDspVoice* vc, int32_t y) { QvDspMixVoice(&m->m, vc, y); }
inline QvDspMix QvDspMixSums(const QvDspMixLanes* m) { return m->m; }
#endif

// The new pair into both channels' rings at pos, and their FIR filters: tap
// k on ring entry (pos + k + 1) AND 7, the oldest first, seven products (each
// shifted on its own) summed and kept to 16 bits, then the newest tap and the
// clamp.
inline void QvDspFirPair(const int8_t* c, int16_t* ringL, int16_t* ringR, int pos, int16_t inL, int16_t inR,
                         int32_t* fL, int32_t* fR) {
  const int32_t newestL = (c[7] * inL) >> 6, newestR = (c[7] * inR) >> 6;
  int32_t sumL = 0, sumR = 0;
#if defined(QV_DSP_LANES)
  // All eight products at once in ring order, the coefficient bytes turned
  // by pos + 1 places to meet their entries. The rings are read before the
  // new pair goes in (a wide read of a narrow store just made would wait for
  // it), so the seven older products are the whole sum less the one of the
  // entry replaced. A product takes 23 bits, so its 32-bit form comes from
  // the low and high halves of the 16-bit multiply.
  const int32_t goneL = (c[7] * ringL[pos]) >> 6, goneR = (c[7] * ringR[pos]) >> 6;
  uint64_t w;
  memcpy(&w, c, 8);
  const unsigned turn = (8u * unsigned(pos + 1)) & 63;
  w = (w << turn) | (w >> ((64 - turn) & 63));
  const __m128i cb = _mm_cvtsi64_si128(int64_t(w));
  const __m128i cw = _mm_srai_epi16(_mm_unpacklo_epi8(cb, cb), 8);
  const __m128i rl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ringL));
  const __m128i rr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ringR));
  ringL[pos] = inL;
  ringR[pos] = inR;
  const __m128i loL = _mm_mullo_epi16(cw, rl), hiL = _mm_mulhi_epi16(cw, rl);
  const __m128i loR = _mm_mullo_epi16(cw, rr), hiR = _mm_mulhi_epi16(cw, rr);
  const __m128i sL = _mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(loL, hiL), 6),
                                   _mm_srai_epi32(_mm_unpackhi_epi16(loL, hiL), 6));
  const __m128i sR = _mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(loR, hiR), 6),
                                   _mm_srai_epi32(_mm_unpackhi_epi16(loR, hiR), 6));
  __m128i t = _mm_add_epi32(_mm_unpacklo_epi64(sL, sR), _mm_unpackhi_epi64(sL, sR));
  t = _mm_add_epi32(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 3, 0, 1)));  // lane 0 left, lane 2 right
  sumL = _mm_cvtsi128_si32(t) - goneL;
  sumR = _mm_cvtsi128_si32(_mm_srli_si128(t, 8)) - goneR;
#else
  ringL[pos] = inL;
  ringR[pos] = inR;
  for (int k = 0; k < 7; k++) {
    int i = (pos + k + 1) & 7;
    sumL += (c[k] * ringL[i]) >> 6;
    sumR += (c[k] * ringR[i]) >> 6;
  }
#endif
  *fL = QvDspClamp16(int16_t(sumL) + newestL);
  *fR = QvDspClamp16(int16_t(sumR) + newestR);
}

template <class D>
inline __attribute__((always_inline)) void QvDspEcho(D* d, uint8_t* ram) {
  d->firPosition = uint8_t((d->firPosition + 1) & 7);
  int pos = d->firPosition;
  const uint16_t a = uint16_t(d->echoBuffer + d->echoPosition);
  // The frame's four bytes (left, right, little-endian) as one word; only a
  // frame at $FFFD-$FFFF wraps to the start of the RAM.
  const bool inOne = a <= 0xFFFC && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  uint32_t frame;
  if (__builtin_expect(inOne, 1)) {
    memcpy(&frame, ram + a, 4);
  } else {
    frame = ram[a] | uint32_t(ram[uint16_t(a + 1)]) << 8 | uint32_t(ram[uint16_t(a + 2)]) << 16 |
            uint32_t(ram[uint16_t(a + 3)]) << 24;
  }
  const int16_t inL = int16_t(int16_t(uint16_t(frame)) >> 1);
  const int16_t inR = int16_t(int16_t(uint16_t(frame >> 16)) >> 1);
  int32_t fL, fR;
  QvDspFirPair(d->firCoefficients, d->firRingL, d->firRingR, pos, inL, inR, &fL, &fR);
  d->outputL = int16_t(
      QvDspClamp16(((d->mainVolumeL * d->outputL) >> 7) + ((d->echoVolumeL * (fL & ~1)) >> 7)));
  d->outputR = int16_t(
      QvDspClamp16(((d->mainVolumeR * d->outputR) >> 7) + ((d->echoVolumeR * (fR & ~1)) >> 7)));
  int32_t wL = QvDspClamp16(int16_t(((fL >> 1) * d->feedback) >> 6) + d->echoInputL);
  int32_t wR = QvDspClamp16(int16_t(((fR >> 1) * d->feedback) >> 6) + d->echoInputR);
  if (d->echoWrites) {
    frame = uint16_t(wL & 0xFFFE) | uint32_t(uint16_t(wR & 0xFFFE)) << 16;
    if (__builtin_expect(inOne, 1)) {
      memcpy(ram + a, &frame, 4);
    } else {
      for (int i = 0; i < 4; i++) ram[uint16_t(a + i)] = uint8_t(frame >> (8 * i));
    }
  }
  if (d->echoPosition == 0) d->echoLength = uint16_t(d->echoDelay * 4);
  d->echoPosition = uint16_t(d->echoPosition + 4);
  if (d->echoPosition >= d->echoLength) d->echoPosition = 0;
}

// The echo, the counter, the noise and the mute after a sample's voices.
template <class D>
inline __attribute__((always_inline)) void QvDspFinishSample(D* d, uint8_t* ram) {
  QvDspEcho(d, ram);
  // 0 becomes 30,719: the cycle is 30,720 samples, which every rate period
  // divides, so each rate fires at an even pace across the wrap.
  d->counter = d->counter == 0 ? 30719 : uint16_t(d->counter - 1);
  if (QvDspRateDue(d->counter, d->noiseRate)) {
    uint16_t n = uint16_t(d->noise);
    d->noise = int16_t((((n ^ (n >> 1)) & 1) * 0x4000) | ((n >> 1) & 0x3FFF));
  }
  d->even = d->even ? 0 : 1;
  if (d->mute) d->outputL = d->outputR = 0;
}

// One sample up to the mute (the caller counts it, stores it and hands it on):
// the result is in outputL and outputR.
template <class D>
inline void QvDspStepSample(D* d, uint8_t* ram, uint8_t mixMask) {
  QvDspSampleShared c = QvDspShared(d);
  QvDspMixLanes lanes;
  int32_t last = 0;
  for (int v = 0; v < 8; v++) {
    const int32_t y = QvDspVoiceSample(d, c, ram, v, last);
    last = int16_t(y);
    if (y != 0 && (mixMask & (1 << v))) QvDspMixAdd(&lanes, &d->voices[v], y);
  }
  d->registers[0x7C] = c.endx;
  const QvDspMix m = QvDspMixSums(&lanes);
  d->outputL = int16_t(m.left);
  d->outputR = int16_t(m.right);
  d->echoInputL = int16_t(m.echoLeft);
  d->echoInputR = int16_t(m.echoRight);
  QvDspFinishSample(d, ram);
}

// ---- The run form ----
// n samples in one call, for a caller that lets nothing read or write the
// record between them (no hook, no register access). What the voices change
// on every sample (pitch counters, envelopes, outputs) is kept in 16-bit lanes,
// eight voices to a vector, and written back to the record's own fields and
// register bytes at the end; the settings are taken once, as no register is
// written within the call. A sample on which a voice is keyed on or in its
// start delay, or a record no register write can make (an envelope past $7FF,
// a pitch past 14 bits), takes the one-sample step on the record instead.
#if defined(QV_DSP_LANES)
struct QvDspRunVoices {
  alignas(16) uint16_t pitchCounter[8];
  alignas(16) int16_t envelope[8];  // at the sample's start
  alignas(16) int16_t output[8];
};

// The 16-bit word at offset in each of the eight voice records, voice v in
// lane v.
template <size_t kOffset>
inline __attribute__((always_inline)) __m128i QvDspGatherWords(const QvSnesDspVoice* vs) {
  static_assert(kOffset + 2 <= sizeof(QvSnesDspVoice));
  const uint8_t* b = reinterpret_cast<const uint8_t*>(vs) + kOffset;
  auto at = [b](int v) {
    uint16_t x;
    memcpy(&x, b + v * sizeof(QvSnesDspVoice), 2);
    return x;
  };
  __m128i r = _mm_cvtsi32_si128(at(0));
  r = _mm_insert_epi16(r, at(1), 1);
  r = _mm_insert_epi16(r, at(2), 2);
  r = _mm_insert_epi16(r, at(3), 3);
  r = _mm_insert_epi16(r, at(4), 4);
  r = _mm_insert_epi16(r, at(5), 5);
  r = _mm_insert_epi16(r, at(6), 6);
  return _mm_insert_epi16(r, at(7), 7);
}

// A flag byte (the low byte of each word) as a lane mask: all ones where it
// is not 0.
inline __m128i QvDspFlagLanes(__m128i words) {
  const __m128i zero = _mm_cmpeq_epi16(_mm_and_si128(words, _mm_set1_epi16(0xFF)), _mm_setzero_si128());
  return _mm_xor_si128(zero, _mm_set1_epi16(-1));
}

// The voices' settings in lanes, as no register write changes them within a
// sample or a run: the pitch, PMON (never voice 0), the volumes (0 for a
// voice left out of the mix), EON and NON as lane masks.
struct QvDspSettingLanes {
  __m128i pitch, modulated, volL, volR, echo, noise;
};

inline __attribute__((always_inline)) QvDspSettingLanes QvDspSettings(const QvSnesDspVoice* vs, __m128i pitch,
                                                                      __m128i noiseWords, uint8_t mixMask) {
  static_assert(__builtin_offsetof(QvSnesDspVoice, pitchMod) == 4);
  static_assert(__builtin_offsetof(QvSnesDspVoice, volumeL) == 58);
  QvDspSettingLanes l;
  l.pitch = pitch;
  l.modulated = _mm_slli_si128(_mm_srli_si128(QvDspFlagLanes(QvDspGatherWords<4>(vs)), 2), 2);
  const __m128i vol = QvDspGatherWords<58>(vs);  // volumeL low, volumeR high
  const __m128i bits = _mm_and_si128(_mm_set1_epi16(int16_t(mixMask)),
                                     _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128));
  const __m128i mixed = _mm_xor_si128(_mm_cmpeq_epi16(bits, _mm_setzero_si128()), _mm_set1_epi16(-1));
  l.volL = _mm_and_si128(_mm_srai_epi16(_mm_slli_epi16(vol, 8), 8), mixed);
  l.volR = _mm_and_si128(_mm_srai_epi16(vol, 8), mixed);
  l.echo = QvDspFlagLanes(QvDspGatherWords<60>(vs));
  l.noise = QvDspFlagLanes(noiseWords);
  return l;
}

// The ordinary samples' terms hold: nothing keyed on or starting, and every
// envelope and pitch within what the chip's own writes and steps give.
template <class D>
inline bool QvDspRunOrdinary(const D* d) {
  uint32_t odd = 0;
  for (int v = 0; v < 8; v++) {
    const QvSnesDspVoice& vc = d->voices[v];
    odd |= vc.startDelay | vc.keyOn | uint32_t(vc.envelope > 0x7FF) | uint32_t(vc.pitch > 0x3FFF);
  }
  return odd == 0;
}

template <int v, class D>
inline __attribute__((always_inline)) void QvDspStoreVoice(D* d, __m128i pc, __m128i env, __m128i out,
                                                           __m128i regs) {
  QvSnesDspVoice* vc = &d->voices[v];
  vc->pitchCounter = uint16_t(_mm_extract_epi16(pc, v));
  vc->envelope = uint16_t(_mm_extract_epi16(env, v));
  vc->output = int16_t(uint16_t(_mm_extract_epi16(out, v)));
  const uint16_t word = uint16_t(_mm_extract_epi16(regs, v));
  memcpy(d->registers + v * 16 + 8, &word, 2);
}

template <class D>
inline void QvDspRunLoad(const D* d, QvDspRunVoices* w) {
  for (int v = 0; v < 8; v++) {
    w->pitchCounter[v] = d->voices[v].pitchCounter;
    w->envelope[v] = int16_t(d->voices[v].envelope);
    w->output[v] = d->voices[v].output;
  }
}

// ENVX and OUTX sit side by side ($x8, $x9), so each voice's pair is one
// little-endian word, made for all eight voices at once.
template <class D>
inline __attribute__((always_inline)) void QvDspRunStore(D* d, const QvDspRunVoices* w) {
  const __m128i pc = _mm_load_si128(reinterpret_cast<const __m128i*>(w->pitchCounter));
  const __m128i env = _mm_load_si128(reinterpret_cast<const __m128i*>(w->envelope));
  const __m128i out = _mm_load_si128(reinterpret_cast<const __m128i*>(w->output));
  const __m128i regs = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(env, 4), _mm_set1_epi16(0xFF)),
                                    _mm_and_si128(out, _mm_set1_epi16(int16_t(0xFF00))));
  QvDspStoreVoice<0>(d, pc, env, out, regs);
  QvDspStoreVoice<1>(d, pc, env, out, regs);
  QvDspStoreVoice<2>(d, pc, env, out, regs);
  QvDspStoreVoice<3>(d, pc, env, out, regs);
  QvDspStoreVoice<4>(d, pc, env, out, regs);
  QvDspStoreVoice<5>(d, pc, env, out, regs);
  QvDspStoreVoice<6>(d, pc, env, out, regs);
  QvDspStoreVoice<7>(d, pc, env, out, regs);
}

// What every voice of an ordinary sample reads, as values (a byte stored
// through a voice could otherwise be taken to change them).
struct QvDspRunShared {
  bool reset;
  uint8_t even;
  uint32_t due;
};

// One ordinary sample's voice v: its four ring samples and taps into its
// half of the pair's lanes (v even the low half), its new envelope into its
// lane, its envelope and header in its record (its BRR step comes after the
// voices). The interpolation of a noise voice is taken too and left out
// after; a voice whose envelope is 0 (its output 0 whatever the input) takes
// none.
template <int v, class D>
inline __attribute__((always_inline)) void QvDspRunVoice(D* d, const QvDspRunShared c, const uint8_t* ram, const QvDspRunVoices* w,
                                                         __m128i* rings, __m128i* taps, __m128i& newEnvelopes) {
  QvSnesDspVoice* vc = &d->voices[v];
  const uint16_t pitchCounter = w->pitchCounter[v];
  const uint8_t header = ram[vc->blockAddress];
  const uint16_t envelope = uint16_t(w->envelope[v]);
  uint8_t envState = vc->envState;
  uint16_t newEnvelope = 0;
  if (envelope != 0) {
    const int16_t* r = vc->decodeRing;
    const uint8_t* m = &kQvDspMod12.v[vc->ringOffset + (pitchCounter >> 12)];
    const __m128i g = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(QvDspGaussByPhase.row[(pitchCounter >> 4) & 0xFF]));
    constexpr int h = 4 * (v & 1);
    __m128i& ring = rings[v >> 1];
    if (h == 0) {
      ring = _mm_cvtsi32_si128(uint16_t(r[m[0]]));
      taps[v >> 1] = g;
    } else {
      ring = _mm_insert_epi16(ring, r[m[0]], h);
      taps[v >> 1] = _mm_unpacklo_epi64(taps[v >> 1], g);
    }
    ring = _mm_insert_epi16(ring, r[m[1]], h + 1);
    ring = _mm_insert_epi16(ring, r[m[2]], h + 2);
    ring = _mm_insert_epi16(ring, r[m[3]], h + 3);
  }
  const bool ends = c.reset | ((header & 3) == 1);
  if (envelope == 0 &&
      (envState == 3 || (!vc->gainInUse && (envState == 2 || (envState == 0 && vc->rates[0] == 0))))) {
    if (ends | ((c.even & vc->keyOff) != 0)) envState = 3;
    vc->unclampedEnvelope = envState == 3 ? 0xFFF8 : envState == 0 ? 32 : 0;
  } else {
    newEnvelope = ends ? 0 : envelope;
    if (ends | ((c.even & vc->keyOff) != 0)) envState = 3;
    QvDspEnvelopeStep(vc, newEnvelope, envState, c.due);
  }
  newEnvelopes = _mm_insert_epi16(newEnvelopes, newEnvelope, v);
  vc->brrHeader = header;
  vc->envState = envState;
}

// The BRR step of the voices whose counters reached the next four samples
// (bit v for voice v), after every voice has taken its input: nothing a
// voice reads in its sample depends on another voice's ring or block, and
// the RAM is not written until the echo. One loop over them keeps a single
// copy of the decoding in the sample's line, with no call.
template <class D>
inline __attribute__((always_inline)) void QvDspRunDecodes(D* d, uint32_t decodes, uint8_t& endx,
                                                           const uint8_t* ram) {
  while (decodes != 0) {
    const int v = __builtin_ctz(decodes);
    decodes &= decodes - 1;
    QvSnesDspVoice* vc = &d->voices[v];
    const uint8_t header = vc->brrHeader;
    const uint8_t blockOffset = vc->blockOffset;
    vc->ringOffset = QvDspDecodeBrrBody(vc->decodeRing, vc->ringOffset, header, ram,
                                        uint16_t(vc->blockAddress + blockOffset));
    if (blockOffset >= 7) {
      if (header & 1) {
        vc->blockAddress = QvDspEntry(d, ram, vc, 2);
        endx = uint8_t(endx | (1 << v));
      } else {
        vc->blockAddress = uint16_t(vc->blockAddress + 9);
      }
      vc->blockOffset = 1;
    } else {
      vc->blockOffset = uint8_t(blockOffset + 2);
    }
  }
}

// The interpolation of a pair of voices from their samples and taps, the
// low and high halves as in QvDspInterpolateAt: voice one's sum in lane 0,
// voice two's in lane 4.
inline __m128i QvDspInterpolatePair(__m128i rv, __m128i gv) {
  const __m128i t = _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(rv, gv), 11),
                                 _mm_slli_epi16(_mm_mulhi_epi16(rv, gv), 5));
  const __m128i three = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi64(t, 16)), _mm_srli_epi64(t, 32));
  return _mm_and_si128(_mm_adds_epi16(three, _mm_srli_epi64(t, 48)), _mm_setr_epi16(-2, 0, 0, 0, -2, 0, 0, 0));
}

// The pitch counters stepped by their pitches p: the fraction and the
// sample's place kept to 14 bits, the sum held at $7FFF.
inline void QvDspRunCounters(QvDspRunVoices* w, __m128i p) {
  __m128i pc = _mm_load_si128(reinterpret_cast<const __m128i*>(w->pitchCounter));
  pc = _mm_add_epi16(_mm_and_si128(pc, _mm_set1_epi16(0x3FFF)), p);
  const __m128i over = _mm_srai_epi16(pc, 15);  // past $7FFF
  pc = _mm_xor_si128(pc, _mm_and_si128(over, _mm_xor_si128(pc, _mm_set1_epi16(0x7FFF))));
  _mm_store_si128(reinterpret_cast<__m128i*>(w->pitchCounter), pc);
}

// One ordinary sample's voices: each voice's input, envelope and BRR in
// voice order, then the outputs, the pitch counters and the mix in lanes.
// settings() gives the voices' settings, taken only for a sample with a
// voice sounding: with every envelope 0 each output is 0, the pitch is not
// modulated and the mix is 0.
template <class D, class Settings>
inline __attribute__((always_inline)) QvDspMix QvDspRunVoicesSample(D* d, QvDspSampleShared& cs, const uint8_t* ram,
                                                                    QvDspRunVoices* w, __m128i pitch,
                                                                    Settings settings) {
  const QvDspRunShared c = {bool(cs.reset), cs.even, cs.due};
  uint8_t endx = cs.endx;
  __m128i rings[4], taps[4];
  for (int j = 0; j < 4; j++) rings[j] = taps[j] = _mm_setzero_si128();
  __m128i newEnvelopes = _mm_setzero_si128();
  [&]<int... v>(std::integer_sequence<int, v...>) {
    (QvDspRunVoice<v>(d, c, ram, w, rings, taps, newEnvelopes), ...);
  }(std::make_integer_sequence<int, 8>{});
  // The counters at $4000 or past: a lane with bit 14 or 15 set.
  const __m128i counters = _mm_load_si128(reinterpret_cast<const __m128i*>(w->pitchCounter));
  const __m128i below = _mm_cmpeq_epi16(_mm_srli_epi16(counters, 14), _mm_setzero_si128());
  QvDspRunDecodes(d, ~uint32_t(_mm_movemask_epi8(_mm_packs_epi16(below, below))) & 0xFF, endx, ram);
  cs.endx = endx;
  const __m128i env = _mm_load_si128(reinterpret_cast<const __m128i*>(w->envelope));
  _mm_store_si128(reinterpret_cast<__m128i*>(w->envelope), newEnvelopes);
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(env, _mm_setzero_si128())) == 0xFFFF) {
    _mm_store_si128(reinterpret_cast<__m128i*>(w->output), _mm_setzero_si128());
    QvDspRunCounters(w, pitch);
    return {0, 0, 0, 0};
  }
  const QvDspSettingLanes l = settings();
  // Voices 0, 2, 4, 6 in lanes 0-3 and 1, 3, 5, 7 in lanes 4-7, then in
  // voice order.
  const __m128i byPair =
      _mm_or_si128(_mm_or_si128(QvDspInterpolatePair(rings[0], taps[0]),
                                _mm_slli_si128(QvDspInterpolatePair(rings[1], taps[1]), 2)),
                   _mm_or_si128(_mm_slli_si128(QvDspInterpolatePair(rings[2], taps[2]), 4),
                                _mm_slli_si128(QvDspInterpolatePair(rings[3], taps[3]), 6)));
  const __m128i inputs = _mm_unpacklo_epi16(byPair, _mm_srli_si128(byPair, 8));
  // The output: bits 11-26 of input x envelope (within 16 bits for an
  // envelope up to $7FF), its low bit clear.
  const __m128i noiseIn = _mm_set1_epi16(int16_t(uint16_t(2 * cs.noise)));
  const __m128i x = _mm_or_si128(_mm_andnot_si128(l.noise, inputs), _mm_and_si128(l.noise, noiseIn));
  __m128i y = _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(x, env), 11), _mm_slli_epi16(_mm_mulhi_epi16(x, env), 5));
  y = _mm_and_si128(y, _mm_set1_epi16(int16_t(0xFFFE)));
  _mm_store_si128(reinterpret_cast<__m128i*>(w->output), y);
  // The pitch, modulated by the output of the voice before: bits 10-25 of
  // (that output >> 5) x pitch.
  const __m128i last = _mm_srai_epi16(_mm_slli_si128(y, 2), 5);
  const __m128i mod = _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(last, l.pitch), 10),
                                   _mm_slli_epi16(_mm_mulhi_epi16(last, l.pitch), 6));
  QvDspRunCounters(w, _mm_add_epi16(l.pitch, _mm_and_si128(mod, l.modulated)));
  // The mix: each voice's (volume x output) >> 7 (within 16 bits), added to
  // the four sums in voice order with saturation.
  const __m128i left = _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(l.volL, y), 7),
                                    _mm_slli_epi16(_mm_mulhi_epi16(l.volL, y), 9));
  const __m128i right = _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(l.volR, y), 7),
                                     _mm_slli_epi16(_mm_mulhi_epi16(l.volR, y), 9));
  const __m128i main03 = _mm_unpacklo_epi16(left, right), main47 = _mm_unpackhi_epi16(left, right);
  const __m128i el = _mm_and_si128(left, l.echo), er = _mm_and_si128(right, l.echo);
  const __m128i echo03 = _mm_unpacklo_epi16(el, er), echo47 = _mm_unpackhi_epi16(el, er);
  const __m128i v01 = _mm_unpacklo_epi32(main03, echo03), v23 = _mm_unpackhi_epi32(main03, echo03);
  const __m128i v45 = _mm_unpacklo_epi32(main47, echo47), v67 = _mm_unpackhi_epi32(main47, echo47);
  __m128i sums = _mm_adds_epi16(v01, _mm_srli_si128(v01, 8));
  sums = _mm_adds_epi16(_mm_adds_epi16(sums, v23), _mm_srli_si128(v23, 8));
  sums = _mm_adds_epi16(_mm_adds_epi16(sums, v45), _mm_srli_si128(v45, 8));
  sums = _mm_adds_epi16(_mm_adds_epi16(sums, v67), _mm_srli_si128(v67, 8));
  const uint64_t lanes = uint64_t(_mm_cvtsi128_si64(sums));
  return {int16_t(lanes), int16_t(lanes >> 16), int16_t(lanes >> 32), int16_t(lanes >> 48)};
}
#endif

#if defined(QV_DSP_LANES)
// One sample in lanes for a caller that steps one sample at a time (whatever
// reads the record between samples sees it whole): the voices' words taken
// from their records and their changes put back after the sample; a sample
// outside the ordinary terms takes the plain step.
template <class D>
inline void QvDspStepSampleLanes(D* d, uint8_t* ram, uint8_t mixMask) {
  static_assert(__builtin_offsetof(QvSnesDspVoice, noise) == 36 &&
                __builtin_offsetof(QvSnesDspVoice, startDelay) == 37);
  static_assert(__builtin_offsetof(QvSnesDspVoice, envelope) == 52 &&
                __builtin_offsetof(QvSnesDspVoice, keyOn) == 54);
  QvSnesDspVoice* vs = d->voices;
  const __m128i pitch = QvDspGatherWords<0>(vs);
  const __m128i envelope = QvDspGatherWords<52>(vs);
  const __m128i noiseWords = QvDspGatherWords<36>(vs);  // NON low, the start delay high
  const __m128i keyWords = QvDspGatherWords<54>(vs);    // KON low
  const __m128i odd = _mm_or_si128(
      _mm_or_si128(_mm_srli_epi16(noiseWords, 8), _mm_and_si128(keyWords, _mm_set1_epi16(0xFF))),
      _mm_or_si128(_mm_and_si128(envelope, _mm_set1_epi16(int16_t(0xF800))),
                   _mm_and_si128(pitch, _mm_set1_epi16(int16_t(0xC000)))));
  if (__builtin_expect(_mm_movemask_epi8(_mm_cmpeq_epi16(odd, _mm_setzero_si128())) != 0xFFFF, 0)) {
    QvDspStepSample(d, ram, mixMask);
    return;
  }
  QvDspRunVoices w;
  _mm_store_si128(reinterpret_cast<__m128i*>(w.pitchCounter), QvDspGatherWords<2>(vs));
  _mm_store_si128(reinterpret_cast<__m128i*>(w.envelope), envelope);
  QvDspSampleShared c = QvDspShared(d);
  const QvDspMix m = QvDspRunVoicesSample(d, c, ram, &w, pitch, [&] {
    return QvDspSettings(vs, pitch, noiseWords, mixMask);
  });
  QvDspRunStore(d, &w);
  d->registers[0x7C] = c.endx;
  d->outputL = int16_t(m.left);
  d->outputR = int16_t(m.right);
  d->echoInputL = int16_t(m.echoLeft);
  d->echoInputR = int16_t(m.echoRight);
  QvDspFinishSample(d, ram);
}
#else
template <class D>
inline void QvDspStepSampleLanes(D* d, uint8_t* ram, uint8_t mixMask) {
  QvDspStepSample(d, ram, mixMask);
}
#endif

// ---- Held lanes ----
// The run form's state held between samples: the voices' changing words in
// lanes and their settings, taken from the record by QvDspHeldLoad and put
// back by QvDspHeldStore. While it is held, the record's pitch counters,
// envelopes, outputs, ENVX, OUTX and ENDX are stale, and nothing may write a
// register; a caller that lets something read or write the record between
// samples stores it first and loads it again after.
#if defined(QV_DSP_LANES)
struct QvDspHeld {
  QvDspRunVoices w;
  QvDspSettingLanes l;
  uint8_t endx;
  bool ordinary;
  bool loaded;
};

template <class D>
inline void QvDspHeldLoad(const D* d, QvDspHeld* h, uint8_t mixMask) {
  QvDspRunLoad(d, &h->w);
  const QvSnesDspVoice* vs = d->voices;
  h->l = QvDspSettings(vs, QvDspGatherWords<0>(vs), QvDspGatherWords<36>(vs), mixMask);
  h->ordinary = QvDspRunOrdinary(d);
  h->endx = d->registers[0x7C];
  h->loaded = true;
}

template <class D>
inline void QvDspHeldStore(D* d, QvDspHeld* h) {
  QvDspRunStore(d, &h->w);
  d->registers[0x7C] = h->endx;
  h->loaded = false;
}

// One sample on the held state, with the mix mask it was loaded with.
template <class D>
inline __attribute__((always_inline)) void QvDspHeldSample(D* d, uint8_t* ram, QvDspHeld* h, uint8_t mixMask) {
  if (__builtin_expect(h->ordinary, 1)) {
    QvDspSampleShared c = {d->reset, uint8_t(d->even ? 0xFF : 0), d->noise, h->endx, QvDspRatesDue(d->counter)};
    const QvDspSettingLanes& l = h->l;
    const QvDspMix m = QvDspRunVoicesSample(d, c, ram, &h->w, l.pitch, [&] { return l; });
    h->endx = c.endx;
    d->outputL = int16_t(m.left);
    d->outputR = int16_t(m.right);
    d->echoInputL = int16_t(m.echoLeft);
    d->echoInputR = int16_t(m.echoRight);
    QvDspFinishSample(d, ram);
  } else {
    QvDspHeldStore(d, h);
    QvDspStepSample(d, ram, mixMask);
    QvDspRunLoad(d, &h->w);
    h->endx = d->registers[0x7C];
    h->ordinary = QvDspRunOrdinary(d);
    h->loaded = true;
  }
}
#else
struct QvDspHeld {
  bool loaded;
};

template <class D>
inline void QvDspHeldLoad(const D*, QvDspHeld* h, uint8_t) {
  h->loaded = true;
}

template <class D>
inline void QvDspHeldStore(D*, QvDspHeld* h) {
  h->loaded = false;
}

template <class D>
inline void QvDspHeldSample(D* d, uint8_t* ram, QvDspHeld*, uint8_t mixMask) {
  QvDspStepSample(d, ram, mixMask);
}
#endif

// n samples; sample i to out[2i], out[2i + 1] (left, right) when out is given.
template <class D>
inline void QvDspRenderRun(D* d, uint8_t* ram, uint8_t mixMask, int16_t* out, int n) {
  QvDspHeld h;
  QvDspHeldLoad(d, &h, mixMask);
  for (int i = 0; i < n; i++) {
    QvDspHeldSample(d, ram, &h, mixMask);
    if (out) {
      out[2 * i] = d->outputL;
      out[2 * i + 1] = d->outputR;
    }
  }
  QvDspHeldStore(d, &h);
}

// The reset values over a record the caller has cleared.
template <class D>
inline void QvDspSetResetValues(D* d) {
  d->registers[0x7C] = 0xFF;
  d->even = d->mute = d->reset = 1;
  d->noise = 0x4000;
}

// A register write, reg $00-$7F; the byte is stored after its effect.
template <class D>
inline void QvDspApplyWrite(D* d, uint8_t reg, uint8_t value) {
  int x = reg >> 4;
  QvSnesDspVoice* vc = &d->voices[x & 7];
  switch (reg & 0x0F) {
    case 0x0: vc->volumeL = int8_t(value); break;
    case 0x1: vc->volumeR = int8_t(value); break;
    case 0x2: vc->pitch = uint16_t((vc->pitch & 0x3F00) | value); break;
    case 0x3: vc->pitch = uint16_t(((value << 8) & 0x3F00) | (vc->pitch & 0xFF)); break;
    case 0x4: vc->source = value; break;
    case 0x5:
      vc->rates[0] = uint8_t(2 * (value & 0xF) + 1);
      vc->rates[1] = uint8_t(2 * ((value >> 4) & 7) + 16);
      vc->gainInUse = (value & 0x80) ? 0 : 1;
      break;
    case 0x6:
      vc->rates[2] = value & 0x1F;
      vc->sustainLevel = value >> 5;
      break;
    case 0x7:
      vc->directGain = (value & 0x80) ? 0 : 1;
      vc->gainMode = (value >> 5) & 3;
      vc->rates[3] = value & 0x1F;
      vc->gainSustainLevel = value >> 5;
      vc->directGainValue = uint16_t((value & 0x7F) * 16);
      break;
    case 0xF: d->firCoefficients[x & 7] = int8_t(value); break;
    default: break;
  }
  uint8_t stored = value;
  auto bits = [&](uint8_t QvSnesDspVoice::*flag) {
    for (int v = 0; v < 8; v++) d->voices[v].*flag = (value >> v) & 1;
  };
  switch (reg) {
    case 0x0C: d->mainVolumeL = int8_t(value); break;
    case 0x1C: d->mainVolumeR = int8_t(value); break;
    case 0x2C: d->echoVolumeL = int8_t(value); break;
    case 0x3C: d->echoVolumeR = int8_t(value); break;
    case 0x0D: d->feedback = int8_t(value); break;
    case 0x2D: bits(&QvSnesDspVoice::pitchMod); break;
    case 0x3D: bits(&QvSnesDspVoice::noise); break;
    case 0x4C: bits(&QvSnesDspVoice::keyOn); break;
    case 0x4D: bits(&QvSnesDspVoice::echo); break;
    case 0x5C: bits(&QvSnesDspVoice::keyOff); break;
    case 0x5D: d->directory = uint16_t(value << 8); break;
    case 0x6C:
      d->reset = (value >> 7) & 1;
      d->mute = (value >> 6) & 1;
      d->echoWrites = (value & 0x20) ? 0 : 1;
      d->noiseRate = value & 0x1F;
      break;
    case 0x6D: d->echoBuffer = uint16_t(value << 8); break;
    case 0x7C: stored = 0; break;
    case 0x7D: d->echoDelay = uint16_t((value & 0xF) * 512); break;
    default: break;
  }
  d->registers[reg & 0x7F] = stored;
}
