#include "support/demo_sound.h"

#include <cmath>
#include <cstdlib>

#include "audio/sndt.h"
#include "support/host_sound_data.h"

namespace {

// Driver blocks, container kinds and the addresses the driver reads its
// tables from.
constexpr uint32_t kKindBlock = 28, kKindSequence = 29, kKindSample = 30, kKindInstrument = 31;
constexpr uint32_t kKindSong = 32, kKindEffects = 33, kKindSongList = 34, kKindCosts = 35;
constexpr uint16_t kEntry = 0x0200;         // the driver's start
constexpr uint16_t kEventParams = 0x15CC;   // parameter bytes of events $C4-$FF
constexpr uint16_t kDspTable = 0x1700;      // 17 registers, then the variables they take
constexpr uint16_t kPitchTable = 0x1D6D;    // 12 semitone pitches of octave 4
constexpr uint16_t kVibratoScale = 0x1D87;  // vibrato amplitude by delay (0: the note's pitch)
constexpr uint16_t kEchoFilters = 0x1D93;   // four sets of eight FIR coefficients
constexpr uint16_t kDurations = 0x1DB3;     // 14 note lengths in steps
constexpr uint16_t kSilentTrack = 0x1DC1;   // where a stopped effect's track points
constexpr uint16_t kSequenceAt = 0x2000;
constexpr uint16_t kEffectsAt = 0x2F00;

// The song's instruments: the directory's second half, 32 and up.
constexpr uint8_t kLead = 32, kBass = 33;

void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}

std::vector<uint8_t> Block(uint16_t destination, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> r;
  Put16(r, destination);
  r.insert(r.end(), bytes.begin(), bytes.end());
  return r;
}

// Event $C4 + i takes this many parameter bytes.
std::vector<uint8_t> EventParams() {
  static constexpr uint8_t kParams[60] = {
      1, 2, 1, 2, 2, 3, 0, 3, 0, 2, 0, 1,  // $C4-$CF volume .. noise clock
      0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1,  // $D0-$DB noise .. tuning
      1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0,  // $DC-$E7 instrument .. slur
      1, 1, 1, 0, 0, 0, 0, 0, 1, 2, 1, 2,  // $E8-$F3 duration .. music volume fade
      1, 3, 2, 2, 2, 1, 3, 0, 0, 1, 0, 0,  // $F4-$FF expression .. end
  };
  return std::vector<uint8_t>(kParams, kParams + 60);
}

// The tick writes these registers from these variables, the last first: KON
// ($22) after KOF ($23), the main volume ($D9) on both sides, echo, noise and
// pitch modulation enables; the spare entries repeat the main volume.
std::vector<uint8_t> DspTable() {
  static constexpr uint8_t kRegs[7] = {0x4C, 0x5C, 0x0C, 0x1C, 0x4D, 0x3D, 0x2D};
  static constexpr uint8_t kVars[7] = {0x22, 0x23, 0xD9, 0xD9, 0x89, 0x8A, 0x8B};
  std::vector<uint8_t> regs(17), vars(17);
  for (int i = 0; i < 17; i++) {
    regs[size_t(i)] = i < 7 ? kRegs[i] : (i % 2 ? 0x0C : 0x1C);
    vars[size_t(i)] = i < 7 ? kVars[i] : 0xD9;
  }
  regs.insert(regs.end(), vars.begin(), vars.end());
  return regs;
}

// The waveforms loop every 32 samples, so a pitch of 4.096 x f plays f Hz.
std::vector<uint8_t> PitchTables() {
  std::vector<uint8_t> t;
  for (int s = 0; s < 12; s++) {
    const double f = 440.0 * std::pow(2.0, (48 + s - 57) / 12.0);
    Put16(t, uint16_t(std::lround(f * 32 * 4096 / 32000)));
  }
  t.resize(kVibratoScale - kPitchTable, 0);
  t.resize(kEchoFilters - kPitchTable, 0x80);  // half the pitch
  for (int set = 0; set < 4; set++) {          // a plain pass, softer by set
    t.push_back(uint8_t(0x7F - 0x10 * set));
    t.resize(t.size() + 7, 0);
  }
  return t;
}

// Note lengths, then the end byte of a stopped effect, then sample 16 (the
// driver's own, $1DC2 with its loop at $1DCB): two silent looping blocks.
std::vector<uint8_t> Durations() {
  std::vector<uint8_t> d = {192, 144, 96, 72, 64, 48, 36, 32, 24, 16, 12, 8, 6, 3};
  d.push_back(0xFF);
  for (int b = 0; b < 2; b++) {
    d.push_back(0x03);  // end and loop, shift 0
    d.resize(d.size() + 8, 0);
  }
  return d;
}

// Note lengths by index into the duration table.
enum : uint8_t { kWhole = 0, kDottedHalf = 1, kHalf = 2, kQuarter = 5, kEighth = 8, kSixteenth = 10 };
constexpr int kRest = -1;

// A track's bytes: notes by key (octave 4 starts at key 48) with the octave
// event where it changes; a note byte is semitone x 14 + length.
struct Track {
  std::vector<uint8_t> bytes;
  int octave = -1;
  Track& Op(std::initializer_list<uint8_t> b) {
    bytes.insert(bytes.end(), b);
    return *this;
  }
  Track& Note(int key, uint8_t length) {
    if (key == kRest) {
      bytes.push_back(uint8_t(0xB6 + length));
      return *this;
    }
    // The driver plays octave base + semitone - 10.
    const int o = (key + 10) / 12, s = (key + 10) % 12;
    if (o != octave) {
      bytes.push_back(0xD6);
      bytes.push_back(uint8_t(o));
      octave = o;
    }
    bytes.push_back(uint8_t(s * 14 + length));
    return *this;
  }
};

struct Step {
  int key;
  uint8_t length;
};
// Keys: C4 is 48, the pitch table's first.
constexpr int C2 = 24, D2 = 26, F2 = 29, G2 = 31, A2 = 33, C3 = 36;
constexpr int A4 = 57, B4 = 59, C5 = 60, D5 = 62, E5 = 64, F5 = 65, G5 = 67, A5 = 69, C6 = 72, E6 = 76, G6 = 79;

// Eight bars of a tune of our own over C, F, Am, G, and its bass.
const std::vector<Step>& Melody() {
  static const std::vector<Step> m = {
      {C5, kQuarter},  {E5, kQuarter},  {G5, kQuarter},    {E5, kQuarter},                      // C
      {F5, kQuarter},  {A5, kQuarter},  {G5, kHalf},                                           // F  C
      {E5, kQuarter},  {D5, kEighth},   {E5, kEighth},     {F5, kQuarter},  {D5, kQuarter},   // Am G
      {C5, kDottedHalf}, {kRest, kQuarter},                                                    // C
      {A4, kQuarter},  {C5, kQuarter},  {F5, kQuarter},    {E5, kQuarter},                      // F
      {D5, kQuarter},  {G5, kQuarter},  {F5, kHalf},                                           // G
      {E5, kQuarter},  {C5, kEighth},   {D5, kEighth},     {E5, kQuarter},  {B4, kQuarter},   // C  G
      {C5, kWhole},                                                                            // C
  };
  return m;
}
const std::vector<Step>& Bass() {
  static const std::vector<Step> b = {
      {C3, kHalf}, {G2, kHalf}, {F2, kHalf}, {C3, kHalf}, {A2, kHalf}, {G2, kHalf}, {C3, kHalf}, {G2, kHalf},
      {F2, kHalf}, {C3, kHalf}, {G2, kHalf}, {D2, kHalf}, {C3, kHalf}, {G2, kHalf}, {C2, kHalf}, {C3, kHalf},
  };
  return b;
}

// The sequence as the driver keeps it at $2000: the address it was made for
// (here its own, so the track pointers are sound-RAM addresses), the pointer
// that marks an unused track, eight tracks of set A and eight of set B, then
// the tracks. Each track sets itself up once and loops for good.
std::vector<uint8_t> Sequence() {
  const uint16_t data = kSequenceAt + 0x24;
  Track lead, bass;
  lead.Op({0xF0, 119, 0xF2, 0x70});  // tempo (128 after the driver's scaling), music volume
  lead.Op({0xDC, kLead, 0xC4, 100, 0xC6, 0x38});
  bass.Op({0xDC, kBass, 0xC4, 112, 0xC6, 0x48});
  const uint16_t leadLoop = uint16_t(data + lead.bytes.size());
  for (const Step& s : Melody()) lead.Note(s.key, s.length);
  lead.Op({0xF6, uint8_t(leadLoop), uint8_t(leadLoop >> 8)});
  const uint16_t bassAt = uint16_t(data + lead.bytes.size());
  const uint16_t bassLoop = uint16_t(bassAt + bass.bytes.size());
  for (const Step& s : Bass()) bass.Note(s.key, s.length);
  bass.Op({0xF6, uint8_t(bassLoop), uint8_t(bassLoop >> 8)});

  std::vector<uint8_t> seq;
  Put16(seq, data);  // the driver's base: $2024 - this word
  Put16(seq, 0);     // unused tracks
  const uint16_t tracks[8] = {data, bassAt, 0, 0, 0, 0, 0, 0};
  for (int set = 0; set < 2; set++)
    for (uint16_t t : tracks) Put16(seq, set == 0 ? t : 0);
  seq.insert(seq.end(), lead.bytes.begin(), lead.bytes.end());
  seq.insert(seq.end(), bass.bytes.begin(), bass.bytes.end());
  return seq;
}

// One cycle of 32 samples, repeated: the lead a soft square (odd harmonics),
// the bass a sine with its octave.
std::vector<int16_t> Wave(bool lead) {
  std::vector<int16_t> w(32);
  for (int i = 0; i < 32; i++) {
    const double t = 2 * 3.14159265358979323846 * i / 32;
    const double v = lead ? std::sin(t) + std::sin(3 * t) / 3 + std::sin(5 * t) / 5 : std::sin(t) + 0.3 * std::sin(2 * t);
    w[size_t(i)] = int16_t(std::lround(9000 * v));
  }
  return w;
}

}  // namespace

std::vector<uint8_t> QvTestBrrEncode(const std::vector<int16_t>& samples, bool loop) {
  std::vector<uint8_t> out;
  const size_t blocks = (samples.size() + 15) / 16;
  for (size_t b = 0; b < blocks; b++) {
    int16_t s[16] = {};
    for (size_t i = 0; i < 16 && 16 * b + i < samples.size(); i++) s[i] = samples[16 * b + i];
    // The processor plays (nibble << shift) >> 1 for shifts 0-12.
    int shift = 0;
    for (; shift < 12; shift++) {
      bool fits = true;
      for (int16_t x : s) {
        const long n = std::lround(2.0 * x / double(1 << shift));
        if (n < -8 || n > 7) fits = false;
      }
      if (fits) break;
    }
    uint8_t header = uint8_t(shift << 4);
    if (b + 1 == blocks) header |= uint8_t(loop ? 0x03 : 0x01);
    out.push_back(header);
    for (int i = 0; i < 16; i += 2) {
      uint8_t pair = 0;
      for (int k = 0; k < 2; k++) {
        long n = std::lround(2.0 * s[i + k] / double(1 << shift));
        n = n < -8 ? -8 : n > 7 ? 7 : n;
        pair = uint8_t(pair | ((n & 15) << (k ? 0 : 4)));
      }
      out.push_back(pair);
    }
  }
  return out;
}

std::vector<int16_t> QvTestBrrDecode(const std::vector<uint8_t>& blocks) {
  std::vector<int16_t> out;
  for (size_t b = 0; b + 9 <= blocks.size(); b += 9) {
    const int shift = blocks[b] >> 4;
    for (int i = 0; i < 16; i++) {
      const uint8_t byte = blocks[b + 1 + size_t(i / 2)];
      int n = i % 2 ? byte & 15 : byte >> 4;
      if (n >= 8) n -= 16;
      out.push_back(int16_t((n << shift) >> 1));
    }
  }
  return out;
}

std::vector<uint8_t> QvTestDemoEffectSet() {
  const int count = 0x66;  // through the chest's effect
  std::vector<uint8_t> set(size_t(4 * count), 0);
  auto add = [&set](uint8_t id, const Track& t) {
    const uint16_t at = uint16_t(kEffectsAt + set.size());
    set[4 * id] = uint8_t(at);
    set[4 * id + 1] = uint8_t(at >> 8);
    set.insert(set.end(), t.bytes.begin(), t.bytes.end());
  };
  // The door: two low knocks on the bass.
  Track door;
  door.Op({0xDC, kBass, 0xC4, 127});
  door.Note(G2 + 12, kSixteenth).Note(kRest, kSixteenth).Note(D2 + 12, kEighth).Op({0xFF});
  add(kQvTestDemoDoorEffect, door);
  // The chest: a rising arpeggio on the lead that rings.
  Track chest;
  chest.Op({0xDC, kLead, 0xC4, 110});
  chest.Note(G5, kSixteenth).Note(C6, kSixteenth).Note(E6, kSixteenth).Note(G6, kQuarter).Op({0xFF});
  add(kQvTestDemoChestEffect, chest);
  set.resize((set.size() + 2) / 3 * 3, 0);  // sent three bytes a unit
  return set;
}

void QvTestDemoSoundAdd(QvTestContainer& c) {
  const std::vector<uint8_t> effects = QvTestDemoEffectSet();
  // The driver's program is the native driver; its block carries a loop
  // that stands in for it on a reference sound processor.
  QvTestContainerAdd(c, kKindBlock, 0, Block(kEntry, {0x2F, 0xFE}));
  QvTestContainerAdd(c, kKindBlock, 1, Block(kEventParams, EventParams()));
  // Block 2 is effect set 0 in place; the sample heap begins where it ends.
  QvTestContainerAdd(c, kKindBlock, 2, Block(kEffectsAt, effects));
  QvTestContainerAdd(c, kKindBlock, 3, Block(kDspTable, DspTable()));
  QvTestContainerAdd(c, kKindBlock, 4, Block(kPitchTable, PitchTables()));
  QvTestContainerAdd(c, kKindBlock, 5, Block(kDurations, Durations()));
  static_assert(kDurations + 14 == kSilentTrack);

  std::vector<uint8_t> seq;
  Put16(seq, 0x8000);  // where the record lies in its bank
  const std::vector<uint8_t> s = Sequence();
  seq.insert(seq.end(), s.begin(), s.end());
  seq.resize(seq.size() + 3, 0);  // the last transfer unit reads past the end
  QvTestContainerAdd(c, kKindSequence, kQvTestDemoSong, seq);

  for (int id = 1; id <= kQvTestDemoSamples; id++) {
    std::vector<uint8_t> sample;
    Put16(sample, uint16_t(0x9000 + 0x100 * id));
    const std::vector<uint8_t> brr = QvTestBrrEncode(Wave(id == 1), true);
    sample.insert(sample.end(), brr.begin(), brr.end());
    QvTestContainerAdd(c, kKindSample, uint32_t(id), sample);
    // Loop offset 0; pitch multiplier 0 (the table's pitch) and no fine
    // tuning; ADSR: the lead fast and held, the bass fast and fading.
    std::vector<uint8_t> words;
    Put16(words, 0);
    Put16(words, 0);
    Put16(words, id == 1 ? 0xE08F : 0xB48F);
    QvTestContainerAdd(c, kKindInstrument, uint32_t(id), words);
  }

  std::vector<uint8_t> song(70, 0);
  song[0] = 1;  // instrument 32: sample 1
  song[2] = 2;  // instrument 33: sample 2
  song[68] = 5;     // echo delay, as the driver starts
  song[69] = 0xE0;  // expression
  QvTestContainerAdd(c, kKindSong, kQvTestDemoSong, song);
  QvTestContainerAdd(c, kKindEffects, 0, effects);
  QvTestContainerAdd(c, kKindSongList, 0, {uint8_t(kQvTestDemoSong + 1), 0xFF});

  // A cost table of our own: every address of the driver's area and of the
  // boot code is one instruction of 2 cycles that stops the walk and times
  // the accesses whose moment the driver waits on (the timers, the control
  // register, the DSP data).
  std::vector<QvSndtCost> costs(65536, QvSndtCost{});
  auto fill = [&costs](uint32_t first, uint32_t end) {
    for (uint32_t a = first; a < end; a++) costs[a] = QvTestSndtTimedStop();
  };
  fill(kEntry, 0x2000);
  fill(kQvSndtBootRom, 0x10000);
  QvTestContainerAdd(c, kKindCosts, 0, QvTestSndtImage(costs, kEntry, 2));
}
