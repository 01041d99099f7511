/*
 * Loads a song into the sound driver through the four ports, keeping the game's tables in work RAM
 * up to date and charging the timeline for the work. QvAudioSongLoad drives it: it posts the
 * command, compares the song's samples with the loaded slots, closes gaps, uploads what is new,
 * then sends the directory, instrument tables, effect set, sequence and percussion. Data comes
 * from the asset container when the host has one, else from the ROM image. Blocks are opened
 * first, then streamed in units paced by the counter at $1E84.
 */
#include "audio/song_load.h"

#include <cstring>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_post.h"
#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "data/asset_container.h"
#include "data/rom_view.h"

// Container kinds of the sound data.
static constexpr uint32_t kKindSequence = 29;
static constexpr uint32_t kKindSample = 30;
static constexpr uint32_t kKindInstrument = 31;
static constexpr uint32_t kKindSong = 32;
static constexpr uint32_t kKindEffectSet = 33;
static constexpr uint32_t kKindSongList = 34;

// ROM file offsets of the same data.
static constexpr int32_t kRomSongCount = 0x70AE9;
static constexpr int32_t kRomListed = 0x70AD8;
static constexpr int32_t kRomAttributes = 0x7241D;
static constexpr int32_t kRomSampleLists = 0x70E11;
static constexpr int32_t kRomPercussion = 0x71871;
static constexpr int32_t kRomSequencePointers = 0x70D18;
static constexpr int32_t kRomSamplePointers = 0x70AEA;
static constexpr int32_t kRomSamples = 62;
static constexpr int32_t kRomEffectSets[2] = {0x74309, 0x75B0B};

static constexpr int32_t kUnitPolls = 2097152;
static constexpr int kBlockTries = 8;
static constexpr int kPostTries = 257;

static QvAudioLoadCounters g_counters;
static QvEnvSwitch g_traceSw{"QV_AUDIO_LOADTRACE"};

QvAudioLoadCounters* QvAudioLoadCountersGet() { return &g_counters; }
int64_t* QvAudioLoadRunCounter() { return &g_counters.apuRun; }
void QvAudioLoadHistogramClear() { memset(g_counters.polls, 0, sizeof g_counters.polls); }

void QvAudioSongLoadTestReset() {
  g_counters = QvAudioLoadCounters{};
  QvEnvForget(&g_traceSw);
}

static bool Tracing() { return QvEnvOn(&g_traceSw) != 0; }

// ---- Work RAM at the game's 24-bit addresses ----

static uint8_t Peek(const uint8_t* wram, uint32_t addr) {
  // The subtraction is unsigned, so an address below $7E0000 wraps to a huge offset and the one
  // comparison rejects both ends: $7E1E00 gives $1E00, $7DFFFF gives $FFFFFFFF. A null wram or an
  // address outside the 128 KB reads as 0.
  uint32_t off = addr - 0x7E0000;
  return wram && off < 0x20000 ? wram[off] : 0;
}
static uint16_t Peek16(const uint8_t* wram, uint32_t addr) {
  return uint16_t(Peek(wram, addr) | (Peek(wram, addr + 1) << 8));
}
static void Poke(uint8_t* wram, uint32_t addr, uint32_t value) {
  uint32_t off = addr - 0x7E0000;
  if (wram && off < 0x20000) wram[off] = uint8_t(value);
}
static void Poke16(uint8_t* wram, uint32_t addr, uint32_t value) {
  Poke(wram, addr, value);
  Poke(wram, addr + 1, value >> 8);
}

// The sample bookkeeping by slot: ids at $1E20, lengths at $1E40, addresses
// at $1E60 (17 words: the one after the last sample is the heap's end).
static uint16_t SlotId(const uint8_t* w, int s) { return Peek16(w, 0x7E1E20 + 2 * uint32_t(s)); }
static uint16_t SlotLength(const uint8_t* w, int s) { return Peek16(w, 0x7E1E40 + 2 * uint32_t(s)); }
static uint16_t SlotAddress(const uint8_t* w, int s) { return Peek16(w, 0x7E1E60 + 2 * uint32_t(s)); }
static void SetSlotId(uint8_t* w, int s, uint32_t v) { Poke16(w, 0x7E1E20 + 2 * uint32_t(s), v); }
static void SetSlotLength(uint8_t* w, int s, uint32_t v) { Poke16(w, 0x7E1E40 + 2 * uint32_t(s), v); }
static void SetSlotAddress(uint8_t* w, int s, uint32_t v) { Poke16(w, 0x7E1E60 + 2 * uint32_t(s), v); }
static uint16_t ListWord(const uint8_t* w, int i) { return Peek16(w, 0x7E1F00 + 2 * uint32_t(i)); }

static uint8_t Counter(const uint8_t* w) { return Peek(w, 0x7E1E84); }
static void SetCounter(uint8_t* w, uint8_t v) { Poke(w, 0x7E1E84, v); }

// ---- The timeline and the ports ----

static void Charge(int64_t master) { QvAudioTimelineAdvance(master); }
static void Out(QvAudioHost* host, int port, uint8_t v) { QvAudioPortWriteTimed(host, port, v); }
static uint8_t In(QvAudioHost* host, int port) { return QvAudioPortReadSynced(host, port); }

static double ClockFrames() { return double(QvAudioTimelineGet()->clock) / double(kQvFrameMaster); }

static void LoadMark(const char* what, uint16_t address) {
  const QvAudioTimeline* t = QvAudioTimelineGet();
  if (!Tracing() || !t->active) return;
  QvNote("[loadmark] %s $%04X clk=%lld cpu=%lld polls=%ld units=%ld\n", what, address,
         (long long)(t->clock - t->clockAtCallPoint), (long long)(t->cpuCycles - t->cpuAtCallPoint), long(t->polls),
         g_counters.units);
}

// ---- Sound data ----

static const QvAssetContainer* Container(const QvAudioHost* host) { return host ? host->container : nullptr; }

static const uint8_t* Find(const QvAudioHost* host, uint32_t kind, uint32_t index, uint32_t* size) {
  *size = 0;
  const uint8_t* p = QvAssetFind(Container(host), kind, index, size);
  if (!p) *size = 0;
  return p;
}

static uint8_t RomByte(const QvAudioHost* host, int32_t off) { return QvRomByte(host->rom, host->romLength, off); }

// A 3-byte pointer (low, high, bank) to a u16 length and the bytes; valid
// for banks $C0 and up. The record must lie inside the image.
static int RomRecord(const QvAudioHost* host, int32_t pointerAt, QvAudioSoundData* out) {
  uint8_t bank = RomByte(host, pointerAt + 2);
  if (bank < 0xC0) return 0;
  // Banks map linearly from $C0: pointer bytes 00 10 C7 give 7 * 65536 + $1000 = file offset
  // $71000.
  int32_t off = (int32_t(bank) - 0xC0) * 65536 + (RomByte(host, pointerAt) | (RomByte(host, pointerAt + 1) << 8));
  const uint8_t* head = QvRomBlock(host->rom, host->romLength, off, 2);
  if (!head) return 0;
  uint16_t length = QvLe16(head);
  const uint8_t* bytes = QvRomBlock(host->rom, host->romLength, off + 2, length);
  if (!bytes && length > 0) return 0;
  out->bytes = bytes;
  out->length = length;
  // The low 16 bits locate the length word inside its bank; QvAudioStream adds 2 to them to tell
  // whether the data reaches the bank's end.
  out->source = uint16_t(off);
  // A sequence stream runs up to 3 bytes past the record, so those bytes are kept beside it.
  for (int k = 0; k < 3; k++) out->tail[k] = RomByte(host, off + 2 + length + k);
  return 1;
}

int32_t QvAudioSongCount(const QvAudioHost* host) {
  if (!host) return 0;
  if (Container(host)) {
    uint32_t size;
    const uint8_t* p = Find(host, kKindSongList, 0, &size);
    return p && size >= 1 ? p[0] : 0;
  }
  if (!host->rom) return 0;
  return RomByte(host, kRomSongCount);
}

// A byte with bit 7 set ends the list, so a song of $80 or more is not found. index receives the
// number of entries passed, also on a miss, because the load charges time by it: a match on the
// third entry gives 2.
int QvAudioSongListed(const QvAudioHost* host, int32_t song, int32_t* index) {
  int32_t i = 0;
  int found = 0;
  if (host && Container(host)) {
    uint32_t size;
    const uint8_t* p = Find(host, kKindSongList, 0, &size);
    for (uint32_t k = 1; p && k < size && !(p[k] & 0x80); k++, i++) {
      if (p[k] == song) {
        found = 1;
        break;
      }
    }
  } else if (host && host->rom) {
    // Bounded by the image: a list without its end byte stops there.
    for (int32_t off = kRomListed; off < host->romLength; off++, i++) {
      uint8_t b = RomByte(host, off);
      if (b & 0x80) break;
      if (b == song) {
        found = 1;
        break;
      }
    }
  }
  if (index) *index = i;
  return found;
}

// The song's record in the container: at least 70 bytes.
static const uint8_t* SongRecord(const QvAudioHost* host, int32_t song) {
  // Record layout: 16 sample ids (bytes 0-31), the percussion table (32-67), then the two
  // attributes (68 and 69).
  uint32_t size;
  const uint8_t* p = song >= 0 ? Find(host, kKindSong, uint32_t(song), &size) : nullptr;
  return p && size >= 70 ? p : nullptr;
}

// Song numbers are bytes to the game; past 16 bits a table offset would
// overflow and wrap back into the image.
static bool RomSong(int32_t song) { return song >= 0 && song <= 0xFFFF; }

static bool RomHolds(const QvAudioHost* host, int32_t off, int32_t count) {
  return host->rom && QvRomBlock(host->rom, host->romLength, off, count) != nullptr;
}

int QvAudioSongInfo(const QvAudioHost* host, int32_t song, uint8_t* first, uint8_t* second) {
  if (!host || song < 0) return 0;
  uint8_t a, b;
  if (Container(host)) {
    const uint8_t* p = SongRecord(host, song);
    if (!p) return 0;
    a = p[68] & 0x0F;
    b = p[69];
  } else {
    if (!RomSong(song)) return 0;
    int32_t off = kRomAttributes + 2 * song;
    if (!RomHolds(host, off, 2)) return 0;
    a = RomByte(host, off) & 0x0F;
    b = RomByte(host, off + 1);
  }
  if (first) *first = a;
  if (second) *second = b;
  return 1;
}

// Gives the song's 16 sample ids from either source, low byte first. On failure it returns 0 and
// leaves ids untouched, so RebuildLists zeroes its array beforehand.
int QvAudioSongSamples(const QvAudioHost* host, int32_t song, uint16_t ids[16]) {
  if (!host || song < 0) return 0;
  const uint8_t* p;
  if (Container(host)) {
    p = SongRecord(host, song);
  } else {
    p = host->rom && RomSong(song) ? QvRomBlock(host->rom, host->romLength, kRomSampleLists + 32 * song, 32) : nullptr;
  }
  if (!p) return 0;
  for (int i = 0; i < 16; i++) ids[i] = QvLe16(p + 2 * i);
  return 1;
}

int QvAudioSongPercussion(const QvAudioHost* host, int32_t song, uint8_t table[36]) {
  if (!host || song < 0) return 0;
  const uint8_t* p;
  if (Container(host)) {
    p = SongRecord(host, song);
    if (p) p += 32;
  } else {
    p = host->rom && RomSong(song) ? QvRomBlock(host->rom, host->romLength, kRomPercussion + 36 * song, 36) : nullptr;
  }
  if (!p) return 0;
  memcpy(table, p, 36);
  return 1;
}

int QvAudioSequenceData(const QvAudioHost* host, int32_t song, QvAudioSoundData* out) {
  if (!host || !out || song < 0) return 0;
  *out = QvAudioSoundData{};
  if (Container(host)) {
    // A u16 source address, the sequence, and the 3 bytes its last unit
    // carries past the end.
    uint32_t size;
    const uint8_t* p = Find(host, kKindSequence, uint32_t(song), &size);
    if (!p || size <= 4) return 0;
    out->source = QvLe16(p);
    out->bytes = p + 2;
    // The size is 2 + length + 3, so 305 bytes hold a 300-byte sequence. The smallest accepted
    // size, 5, gives an empty sequence with only a tail.
    out->length = size - 5;
    memcpy(out->tail, p + 2 + out->length, 3);
    return 1;
  }
  if (!host->rom || !RomSong(song)) return 0;
  return RomRecord(host, kRomSequencePointers + 3 * song, out);
}

// The sample stream counts down by units of 3 bytes until nothing is left:
// only a non-zero multiple of 3 ends it.
static int WholeUnits(uint32_t length) { return length > 0 && length % 3 == 0 && length <= 0xFFFF; }

// Ids start at 1, so id 1 uses ROM pointer 0. An absent sample, or one whose length is not a
// non-zero multiple of 3, returns 0 and leaves out empty.
int QvAudioSampleData(const QvAudioHost* host, int32_t id, QvAudioSoundData* out) {
  if (!host || !out || id < 1) return 0;
  *out = QvAudioSoundData{};
  int ok = 0;
  if (Container(host)) {
    uint32_t size;
    const uint8_t* p = id <= host->sampleCount ? Find(host, kKindSample, uint32_t(id), &size) : nullptr;
    if (p && size > 1) {
      out->source = QvLe16(p);
      out->bytes = p + 2;
      out->length = size - 2;
      ok = 1;
    }
  } else if (host->rom && id <= kRomSamples) {
    ok = RomRecord(host, kRomSamplePointers + 3 * (id - 1), out);
  }
  if (ok && !WholeUnits(out->length)) ok = 0;
  if (!ok) *out = QvAudioSoundData{};
  memset(out->tail, 0, sizeof out->tail);
  return ok;
}

// Word 0 is the loop offset that Directory adds to a sample's start; words 1 and 2 fill the two
// tables sent to the driver.
uint16_t QvAudioInstrumentWord(const QvAudioHost* host, int32_t id, int word) {
  if (!host || word < 0 || word > 2) return 0;
  if (Container(host)) {
    uint32_t size;
    const uint8_t* p = id >= 0 ? Find(host, kKindInstrument, uint32_t(id), &size) : nullptr;
    return p && size > 5 ? QvLe16(p + 2 * word) : 0;
  }
  if (!host->rom) return 0;
  // The game indexes with (2 x id - 2) in 16 bits: id 0 reads at table + $FFFE.
  int32_t off = qvAudioCallModes.instrumentTableOffsets[word] + int32_t(uint16_t(2 * id - 2));
  return uint16_t(RomByte(host, off) | (RomByte(host, off + 1) << 8));
}

int QvAudioEffectSet(const QvAudioHost* host, int set, QvAudioSoundData* out) {
  if (!host || !out || set < 0 || set > 1) return 0;
  *out = QvAudioSoundData{};
  int ok = 0;
  if (Container(host)) {
    uint32_t size;
    const uint8_t* p = Find(host, kKindEffectSet, uint32_t(set), &size);
    if (p) {
      out->bytes = p;
      out->length = size;
      ok = 1;
    }
  } else if (host->rom) {
    int32_t off = kRomEffectSets[set];
    const uint8_t* head = QvRomBlock(host->rom, host->romLength, off, 2);
    if (head) {
      uint16_t length = QvLe16(head);
      out->bytes = QvRomBlock(host->rom, host->romLength, off + 2, length);
      out->length = length;
      out->source = uint16_t(off);
      ok = out->bytes != nullptr || length == 0;
    }
  }
  // QvAudioEffectSwap sends whole units of 3, so a set with a partial last unit is refused. An
  // empty set passes.
  if (ok && out->length % 3 != 0) ok = 0;
  if (!ok) *out = QvAudioSoundData{};
  return ok;
}

// A record's byte at pos: its own bytes, then the tail.
static uint8_t DataByte(const QvAudioSoundData* d, uint32_t pos) {
  if (pos < d->length) return d->bytes ? d->bytes[pos] : 0;
  return pos - d->length < 3 ? d->tail[pos - d->length] : 0;
}

// ---- The transfer protocol ----

// Outside a call, or once the clock is past the cap, the side no longer runs
// and the port cannot change: the wait would spin to its limit for nothing.
static bool SideStands() {
  const QvAudioTimeline* t = QvAudioTimelineGet();
  return !t->active || t->clock > t->cap;
}

// Hands over what ports 1 to 3 already hold: writes the counter to port 0, then polls until the
// driver echoes it. The data must be in the ports before the call, since the counter is what
// announces the unit. The returned next counter has 7 bits: $7F is followed by $00, and the
// starting value $E0 by $61.
uint8_t QvAudioTransferUnit(QvAudioHost* host, uint8_t counter) {
  Charge(38);
  Charge(24);
  Out(host, 0, counter);
  QvAudioTimelineWaitEnter();
  int32_t polls = 0;
  for (int32_t n = 0; n < kUnitPolls; n++) {
    Charge(24);
    if (In(host, 0) == counter) break;
    Charge(18);
    QvAudioTimelinePoll();
    polls++;
    if (SideStands()) {
      polls = kUnitPolls;  // nothing can answer: the wait would run out
      break;
    }
  }
  QvAudioTimelineWaitLeave();
  // Buckets 0 to 63 count units by their exact number of failed polls; bucket 64 takes the longer
  // waits, including those cut short above.
  g_counters.polls[polls < 64 ? polls : 64]++;
  Charge(102);
  g_counters.units++;
  return uint8_t((counter + 1) & 0x7F);
}

static void Unit(QvAudioHost* host, uint8_t* wram) { SetCounter(wram, QvAudioTransferUnit(host, Counter(wram))); }

// Brings both sides back in step after a refused block: resends the current counter, waits for its
// echo, then restarts at $E0. The exchange counts neither as a unit nor in the histogram.
void QvAudioBlockResync(QvAudioHost* host, uint8_t* wram) {
  Charge(82);
  uint8_t counter = Counter(wram);
  Out(host, 0, counter);
  QvAudioTimelineWaitEnter();
  for (int32_t n = 0; n < kUnitPolls; n++) {
    Charge(24);
    if (In(host, 0) == counter) break;
    Charge(18);
    QvAudioTimelinePoll();
    if (SideStands()) break;
  }
  QvAudioTimelineWaitLeave();
  Charge(110);
  SetCounter(wram, 0xE0);
}

// Sends the opening unit, whose command and address the caller has put in ports 1 to 3, and
// expects the same command back in port 1. A match returns 1 with the counter already advanced for
// the data; otherwise it resyncs and returns 0, and the caller writes the ports again.
int QvAudioBlockAck(QvAudioHost* host, uint8_t* wram, uint8_t command) {
  Charge(60);
  Unit(host, wram);
  Charge(56);
  if (In(host, 1) == command) {
    Charge(18);
    return 1;
  }
  Charge(52);
  QvAudioBlockResync(host, wram);
  Charge(18);
  return 0;
}

static void BlockTrace(uint8_t command, uint16_t destination) {
  if (!Tracing()) return;
  QvNote("[loadtrace] block cmd=%02X dst=$%04X (units so far %ld) clock %.2f f\n", command, destination,
         g_counters.units, ClockFrames());
  LoadMark("open", destination);
}

// Writes the low address byte first, whereas QvAudioBlockOpenAt writes the high one first and with
// other charges, so merging the two would change the timing. Retries do not raise the block count.
int QvAudioBlockOpen(QvAudioHost* host, uint8_t* wram, uint16_t destination, uint8_t command) {
  g_counters.blocks++;
  BlockTrace(command, destination);
  Charge(20);
  for (int t = 0; t < kBlockTries; t++) {
    Charge(448);
    Charge(50);
    Out(host, 2, uint8_t(destination));
    Charge(50);
    Out(host, 3, uint8_t(destination >> 8));
    Charge(36);
    Out(host, 1, command);
    if (QvAudioBlockAck(host, wram, command)) return 1;
  }
  return 0;
}

int QvAudioBlockOpenAt(QvAudioHost* host, uint8_t* wram, uint16_t destination, uint8_t command, int32_t leadIn) {
  g_counters.blocks++;
  BlockTrace(command, destination);
  for (int t = 0; t < kBlockTries; t++) {
    Charge(leadIn + 36);
    Out(host, 3, uint8_t(destination >> 8));
    Charge(36);
    Out(host, 2, uint8_t(destination));
    Charge(36);
    Out(host, 1, command);
    if (QvAudioBlockAck(host, wram, command)) return 1;
  }
  return 0;
}

// C7/054C (sequence) and C7/06CD (sample): three bytes a unit; the loop
// pays for the bank check of each source byte unless none can cross.
void QvAudioStream(QvAudioHost* host, uint8_t* wram, const QvAudioSoundData* data, int kind) {
  if (!data) return;
  const bool sequence = kind == 1;
  const uint32_t b = data->source;
  const uint32_t first = b + 2;  // source address of the first byte
  const uint32_t length = data->length;
  // True when the data stays clear of the bank's end: with first = $FFF0, 15 bytes sum to 65535
  // and are fast, while 16 reach 65536 and pay for the bank checks.
  const bool fast = length + first < 65536;
  const int32_t base = 184 + (b >= 0xFFFE ? 28 : 0);
  uint32_t units;
  if (sequence) {
    // 3840 is $F00: a sequence placed at $2000 then reaches $2F00 and overwrites the effect set.
    // Raising $1EF3 asks for the set again, and since the load tests that byte before it streams
    // the sequence, the resend falls in the next load.
    Charge(base + (fast ? 198 : 192) - (length < 3840 ? 28 : 0));
    // A long sequence reaches the effect set at $2F00.
    if (length >= 3840) Poke(wram, 0x7E1EF3, Peek(wram, 0x7E1EF3) + 1u);
    // One unit more than the whole ones: 9 bytes make 4 units with 3 tail bytes, 10 make 4 with 2,
    // and 11 make 4 with 1.
    units = length / 3 + 1;
  } else {
    Charge((fast ? 302 : 296) + base);
    units = length / 3;
  }
  if (Tracing())
    QvNote("[loadtrace] stream %d bytes -> %d units (%s, %s loop)\n", int(length), int(units),
           sequence ? "sequence 054C/0578 BPL" : "sample 06CD/06F9 BNE", fast ? "fast" : "bank-crossing");
  uint32_t pos = 0;
  for (uint32_t u = 0; u < units; u++) {
    for (int k = 1; k <= 3; k++, pos++) {
      Charge(66);
      Out(host, k, DataByte(data, pos));
      // The bank-crossing loop pays 30 a byte, and 58 for the byte at $FFFF, after which the
      // source moves into the next bank.
      Charge(fast ? 12 : uint16_t(first + pos) == 0xFFFF ? 58 : 30);
    }
    Charge(60);
    Unit(host, wram);
    Charge(u + 1 == units ? 68 : 74);
    g_counters.bytes += 3;
  }
  Charge(50 + (sequence ? 0 : 66) - (fast ? 18 : 0));
  SetCounter(wram, 0xE0);
}

// Two bytes a unit: the sample directory.
void QvAudioStream2(QvAudioHost* host, uint8_t* wram, const uint8_t* bytes, int32_t length) {
  Charge(18);
  // Rounds up, and an odd last byte is paired with 0: 5 bytes make 3 units. A length of 0 or less
  // sends none. Port 3 is left as it was.
  const int32_t units = length > 0 ? (length + 1) / 2 : 0;
  if (Tracing()) QvNote("[loadtrace] stream2 %d bytes -> %d units\n", int(length), int(units));
  for (int32_t u = 0; u < units; u++) {
    Charge(56);
    Out(host, 1, bytes[2 * u]);
    Charge(56);
    Out(host, 2, 2 * u + 1 < length ? bytes[2 * u + 1] : 0);
    Charge(60);
    Unit(host, wram);
    Charge(u + 1 == units ? 74 : 80);
    g_counters.bytes += 2;
  }
  Charge(32);
  SetCounter(wram, 0xE0);
}

// An instrument table: 16 words, low byte first.
void QvAudioStreamParams(QvAudioHost* host, uint8_t* wram, const uint8_t bytes[32]) {
  Charge(18);
  if (Tracing()) QvNote("[loadtrace] param 32 bytes -> 16 units\n");
  for (int u = 0; u < 16; u++) {
    Charge(172);
    Out(host, 1, bytes[2 * u]);
    Charge(42);
    Out(host, 2, bytes[2 * u + 1]);
    Charge(60);
    Unit(host, wram);
    Charge(u == 15 ? 74 : 80);
    g_counters.bytes += 2;
  }
  Charge(32);
  SetCounter(wram, 0xE0);
}

// C7/05E3: the percussion table to $F120, 12 units of 3 bytes.
void QvAudioStreamPercussion(QvAudioHost* host, uint8_t* wram, const uint8_t bytes[36]) {
  QvAudioBlockOpenAt(host, wram, 0xF120, 3, 374);
  Charge(18);
  if (Tracing()) QvNote("[loadtrace] stream 36 bytes -> 12 units ($F120 05E3 DEX/BNE)\n");
  for (int u = 0; u < 12; u++) {
    for (int k = 1; k <= 3; k++) {
      Charge(66);
      Out(host, k, bytes[3 * u + k - 1]);
      Charge(12);
    }
    Charge(60);
    Unit(host, wram);
    Charge(u == 11 ? 44 : 50);
    g_counters.bytes += 3;
  }
  Charge(18);
}

// The effect set to $2F00: command 5 under the stereo/mono switch ($70),
// else 3.
void QvAudioEffectSwap(QvAudioHost* host, uint8_t* wram) {
  g_counters.blocks++;
  LoadMark("swap", 0x2F00);
  const bool stereoCommand = Peek(wram, 0x7E1E00) == 0x70;
  const uint8_t c = stereoCommand ? 5 : 3;
  for (int t = 0; t < kBlockTries; t++) {
    Charge(54);
    Out(host, 3, 0x2F);
    Charge(36);
    Out(host, 2, 0x00);
    Charge(stereoCommand ? 74 : 62);
    Charge(24);
    Out(host, 1, c);
    Charge(80);
    Unit(host, wram);
    Charge(64);
    if (In(host, 1) == c) {
      Charge(18);
      break;
    }
    Charge(134);
    const uint8_t counter = Counter(wram);
    Out(host, 0, counter);
    QvAudioPortWaitLong(host, 0, counter, 1);
    Charge(116);
    SetCounter(wram, 0xE0);
  }
  const int set = Peek(wram, 0x7E1E10) != 0 ? 1 : 0;
  QvAudioSoundData data;
  QvAudioEffectSet(host, set, &data);  // an absent or refused set sends no unit
  Charge(set ? 280 : 274);
  const uint32_t units = data.length / 3;
  for (uint32_t u = 0; u < units; u++) {
    for (int k = 1; k <= 3; k++) {
      Charge(66);
      Out(host, k, data.bytes[3 * u + uint32_t(k) - 1]);
      Charge(12);
    }
    Charge(60);
    Unit(host, wram);
    Charge(u + 1 == units ? 68 : 74);
    g_counters.bytes += 3;
  }
  Charge(92);
  Poke(wram, 0x7E1EF3, 0);
  SetCounter(wram, 0xE0);
}

// Drops the samples whose next slot address reaches the heap's page limit
// $1EF2, with every slot above them.
void QvAudioSampleListTrim(uint8_t* wram) {
  const uint8_t limit = Peek(wram, 0x7E1EF2);
  Charge(56);
  for (int slot = 0; slot < 16; slot++) {
    // High byte of the address of slot + 1, which is where this slot's sample ends: slot 0 looks
    // at $1E63. A zero there means no further samples, and the walk stops.
    const uint8_t h = Peek(wram, 0x7E1E61 + 2 * uint32_t(slot) + 2);
    Charge(26);
    if (h == 0) {
      Charge(84);
      return;
    }
    Charge(32);
    // With limit $C9 a sample ending at $C8FF stays and one ending at $C900 goes, together with
    // the slots above it.
    if (h >= limit) {
      Charge(30);
      for (int j = 2 * slot; j <= 31; j++) Charge(j == 31 ? 120 : 126);
      for (int s = slot; s < 16; s++) {
        SetSlotId(wram, s, 0);
        SetSlotLength(wram, s, 0);
        // The first dropped slot keeps its own start address, which becomes the heap's new end;
        // only the addresses after it are cleared.
        SetSlotAddress(wram, s + 1, 0);
      }
      Charge(66);
      return;
    }
    Charge(slot == 15 ? 66 : 72);
  }
  Charge(84);
}

// The driver refused the move: the lists start again from the song's own.
static void RebuildLists(QvAudioHost* host, uint8_t* wram) {
  uint16_t ids[16] = {};
  QvAudioSongSamples(host, Peek(wram, 0x7E1E05), ids);
  for (int s = 15; s >= 0; s--) {
    Poke16(wram, 0x7E1F00 + 2 * uint32_t(s), ids[s]);
    // The upload list gets the same ids as the song's list, since no sample counts as loaded any
    // more. The address of slot 0 is left alone because the heap starts there.
    Poke16(wram, 0x7E1F20 + 2 * uint32_t(s), ids[s]);
    SetSlotId(wram, s, 0);
    SetSlotLength(wram, s, 0);
    SetSlotAddress(wram, s + 1, 0);
  }
}

// Closes the gaps Unload left by moving later samples down. One move takes three units on ports 2
// and 3: source, destination, length. For ids 5, 0, 7 with slot 1 at $5000 and $120 bytes in slot
// 2, slot 1 becomes id 7 at $5000 and slot 2 becomes free at $5120. Returns 0 when the driver
// refuses.
int QvAudioDefrag(QvAudioHost* host, uint8_t* wram) {
  Charge(54);
  Out(host, 1, 0x07);
  Charge(64);
  // $1E0C stays 0 until the first source has been sent, so the driver's answer is checked once per
  // call.
  Poke16(wram, 0x7E1E0C, 0);
  for (int s = 0; s < 16; s++) {
    Charge(106);
    if (SlotId(wram, s) != 0) continue;
    int t = s + 1;
    while (t < 16 && SlotId(wram, t) == 0) t++;
    if (t >= 16) break;
    // The source, then (once) the driver's answer to the move.
    Charge(146);
    Out(host, 2, uint8_t(SlotAddress(wram, t)));
    Charge(42);
    Out(host, 3, uint8_t(SlotAddress(wram, t) >> 8));
    Charge(60);
    Unit(host, wram);
    Charge(58);
    if (Peek16(wram, 0x7E1E0C) == 0) {
      Poke16(wram, 0x7E1E0C, 1);
      Charge(64);
      if (In(host, 1) != 0x07) {
        QvAudioPortWriteRaw(host, 2, 0);
        QvAudioPortWriteRaw(host, 3, 0);
        Unit(host, wram);
        RebuildLists(host, wram);
        SetCounter(wram, 0xE0);
        return 0;
      }
    }
    const uint16_t length = SlotLength(wram, t);
    SetSlotId(wram, s, SlotId(wram, t));
    SetSlotId(wram, t, 0);
    // The destination.
    Charge(196);
    Out(host, 2, uint8_t(SlotAddress(wram, s)));
    Charge(42);
    Out(host, 3, uint8_t(SlotAddress(wram, s) >> 8));
    // When t is s + 1 this overwrites the source address, so the source must already have been
    // sent.
    SetSlotAddress(wram, s + 1, uint16_t(SlotAddress(wram, s) + length));
    Charge(194);
    Unit(host, wram);
    g_counters.defragBytes += length;
    if (Tracing()) QvNote("[loadtrace] defrag move %u bytes, clock %.2f f\n", unsigned(length), ClockFrames());
    // The length.
    SetSlotLength(wram, s, length);
    Charge(148);
    Out(host, 2, uint8_t(length));
    Charge(42);
    Out(host, 3, uint8_t(length >> 8));
    Charge(60);
    Unit(host, wram);
    Charge(20);
  }
  SetCounter(wram, 0xE0);
  return 1;
}

// ---- The load ----

static int HighestUsed(const uint8_t* wram) {
  for (int s = 15; s >= 0; s--)
    if (SlotId(wram, s) != 0) return s;
  return -1;
}

// Step 4: the command in ports 3-0 until port 0 echoes it (257 tries).
static void PostCommand(QvAudioHost* host, uint8_t* wram) {
  for (int t = 0; t < kPostTries; t++) {
    // Port 0 goes last because its echo is what is waited for, and the other three bytes must be
    // in place by then. $1E00 to $1E03 hold the command, the song, and the second and first
    // attributes.
    static constexpr int kPorts[4] = {3, 2, 1, 0};
    for (int port : kPorts) {
      Charge(44);
      Out(host, port, Peek(wram, 0x7E1E00 + uint32_t(port)));
    }
    Charge(18);
    if (QvAudioEchoWait(host, Peek(wram, 0x7E1E00))) return;
    if (t + 1 < kPostTries) Charge(18);
  }
}

// Step 8: the song's list into $1F00, and the ids not yet loaded into $1F20.
static int BuildLists(uint8_t* wram, const uint16_t ids[16], int top) {
  int toUpload = 0;
  for (int i = 0; i < 16; i++) {
    Charge(42);
    const uint16_t id = ids[i];
    if (id == 0) {
      Charge(6);
      break;
    }
    Poke16(wram, 0x7E1F00 + 2 * uint32_t(i), id);
    Charge(184);
    bool found = false;
    for (int s = top; s >= 0; s--) {
      Charge(34);
      if (SlotId(wram, s) == id) {
        found = true;
        break;
      }
      Charge(s == 0 ? 48 : 54);
    }
    if (found) {
      Charge(18);
    } else {
      Poke16(wram, 0x7E1F20 + 2 * uint32_t(toUpload), id);
      toUpload++;
      Charge(144);
    }
    Charge(70);
  }
  return toUpload;
}

// Step 10: the loaded samples the song does not list lose their ids.
static void Unload(uint8_t* wram) {
  for (int s = 0; s < 16; s++) {
    Charge(46);
    const uint16_t id = SlotId(wram, s);
    if (id == 0) {
      Charge(6);
      return;
    }
    Charge(18);
    bool present = false;
    for (int j = 0; j < 16; j++) {
      Charge(34);
      if (ListWord(wram, j) == id) {
        present = true;
        break;
      }
      Charge(j == 15 ? 66 : 72);
    }
    if (present) {
      Charge(18);
    } else {
      SetSlotId(wram, s, 0);
      Charge(34);
    }
    Charge(s == 15 ? 54 : 60);
  }
}

// Step 13: the new samples into the slots from M on. Gives the slot after
// the last one filled.
static int Upload(QvAudioHost* host, uint8_t* wram, int m, int toUpload) {
  for (int i = 0; i < toUpload && m < 16; i++) {
    Charge(200);
    QvAudioSoundData sample;
    if (!QvAudioSampleData(host, Peek16(wram, 0x7E1F20 + 2 * uint32_t(i)), &sample)) break;
    const uint16_t address = SlotAddress(wram, m);
    SetSlotId(wram, m, Peek16(wram, 0x7E1F20 + 2 * uint32_t(i)));
    SetSlotLength(wram, m, sample.length);
    SetSlotAddress(wram, m + 1, uint16_t(address + sample.length));
    QvAudioBlockOpen(host, wram, address, 3);
    QvAudioStream(host, wram, &sample, 0);
    m++;
    Charge(m == 16 ? 134 : 140);
  }
  return m;
}

// Step 15: the directory entry (start, loop) of every listed sample.
static void Directory(QvAudioHost* host, uint8_t* wram) {
  Charge(82);
  for (int i = 0; i < 16; i++) {
    Charge(40);
    const uint16_t id = ListWord(wram, i);
    if (id == 0) {
      Charge(18);
      break;
    }
    Charge(30);
    // The game's search runs over the ids and then the lengths.
    int found = -1;
    for (int j = 0; j < 32; j++) {
      Charge(40);
      if (Peek16(wram, 0x7E1E20 + 2 * uint32_t(j)) == id) {
        found = j;
        break;
      }
      Charge(j == 31 ? 66 : 72);
    }
    uint16_t start = 0, loop = 0;
    if (found >= 0) {
      start = Peek16(wram, 0x7E1E60 + 2 * uint32_t(found));
      // The loop point is held relative to the sample: start $4000 with word $0120 gives $4120. A
      // listed id that is not found gets 0 for both.
      loop = uint16_t(start + QvAudioInstrumentWord(host, id, 0));
      Charge(18 + 392);
    } else {
      Charge(224);
    }
    // Entries follow the song's list, not the slots, at four bytes apiece: list word 2 fills $1F88
    // to $1F8B.
    Poke16(wram, 0x7E1F80 + 4 * uint32_t(i), start);
    Poke16(wram, 0x7E1F82 + 4 * uint32_t(i), loop);
    Charge(i == 15 ? 154 : 160);
  }
}

static void InstrumentTable(QvAudioHost* host, uint8_t* wram, int word, uint16_t destination) {
  uint8_t table[32];
  for (int i = 0; i < 16; i++) {
    const uint16_t id = ListWord(wram, i);
    QvPutLe16(table + 2 * i, QvAudioInstrumentWord(host, id, word));
  }
  QvAudioBlockOpenAt(host, wram, destination, 2, 18);
  QvAudioStreamParams(host, wram, table);
}

static void FirstSampleSlot(uint8_t* wram) {
  Charge(26);
  const uint16_t first = ListWord(wram, 0);
  // An empty list leaves $1EFC unchanged.
  if (first == 0) {
    Charge(30);
    return;
  }
  Charge(36);
  int found = -1;
  for (int s = 15; s >= 0; s--) {
    Charge(26);
    if ((SlotId(wram, s) & 0xFF) == (first & 0xFF)) {
      Charge(18);
      found = s;
      break;
    }
    Charge(s == 0 ? 48 : 54);
  }
  // Stored as a word offset: slot 3 gives 6, and a miss gives $FFFE, that is 2 * -1.
  Poke16(wram, 0x7E1EFC, found >= 0 ? uint32_t(2 * found) : 0xFFFEu);
  Charge(52);
}

// Returns -1 when the host, song number or song data is unusable, before work RAM or the counters
// change; 0 when the driver's answer ends the load early; 1 once the start has been sent. The slot
// tables left by the previous load decide which samples are sent.
int QvAudioSongLoad(QvAudioHost* host, uint8_t* wram, int32_t song, uint8_t command) {
  if (!host || !wram || !QvAudioIsUploaded(host)) return -1;
  const int32_t count = QvAudioSongCount(host);
  if (song < 0 || song >= count) return -1;
  uint8_t first = 0, second = 0;
  uint16_t ids[16];
  if (!QvAudioSongInfo(host, song, &first, &second) || !QvAudioSongSamples(host, song, ids)) return -1;

  // 1. The counters start again; the host's side adds the APU cycles it
  // runs during the load to them.
  g_counters = QvAudioLoadCounters{};
  const QvAudioTimeline* tl = QvAudioTimelineGet();
  if (tl->sideBound && tl->side.user == host && tl->side.loadRunCounter != &g_counters.apuRun)
    QvAudioSetLoadRunCounter(host, &g_counters.apuRun);
  Poke(wram, 0x7E1E00, command);
  Poke(wram, 0x7E1E01, uint32_t(song));
  Charge(120);

  // 2. Bit 2: listed songs, and the stashing loads $14 and $15.
  if (command == 0x10 || command == 0x11) {
    int32_t i = 0;
    const int listed = QvAudioSongListed(host, song, &i);
    Charge(70);
    // Pays 104 for each entry passed, and a miss costs 32 less: a match at index 2 makes 208 + 110
    // = 318, a miss after 5 entries 520 + 110 - 32 = 598.
    Charge(104 * int64_t(i) + 110 - (listed ? 0 : 32));
    if (listed) {
      Charge(52);
      Poke(wram, 0x7E1E00, Peek(wram, 0x7E1E00) | 4u);
    }
  } else if (command == 0x14 || command == 0x15) {
    Charge(70);
    Charge(18);
    Charge(52);
    Poke(wram, 0x7E1E00, Peek(wram, 0x7E1E00) | 4u);
  }

  // 3. The attributes; a new first attribute moves the heap's page limit.
  Charge(66);
  Poke(wram, 0x7E1E02, second);
  Poke(wram, 0x7E1E03, first);
  Charge(278);
  Charge(20);
  if (first == Peek(wram, 0x7E1EF0)) {
    Charge(18);
  } else {
    Charge(254);
    Poke(wram, 0x7E1EF0, first);
    // Kept as a high byte: attribute 0 gives -15 = $F1, attribute 5 gives -55 = $C9, so one step
    // takes 8 pages (2048 bytes) off the heap. The trim must run before the lists are built, or
    // dropped samples would still count as loaded.
    Poke(wram, 0x7E1EF2, uint8_t(-8 * int32_t(first) - 15));
    QvAudioSampleListTrim(wram);
    Charge(66);
  }

  // 4-5.
  PostCommand(host, wram);
  Charge(68);
  SetCounter(wram, uint8_t((Peek(wram, 0x7E1E00) + 1) & 0x7F));
  // Bit 7 in the driver's answer ends the load here: the counter is still handed over in port 0,
  // but no samples or tables follow and $1E05 is not changed.
  if (In(host, 1) & 0x80) {
    Charge(56);
    const uint8_t counter = Counter(wram);
    Out(host, 0, counter);
    Charge(12);
    QvAudioPortWaitLong(host, 0, uint8_t(counter - 1), 0);
    Poke(wram, 0x7E1E00, 0);
    return 0;
  }

  // 6-8.
  Charge(124);
  // Stored before the defragmentation because RebuildLists reads the song number from here.
  Poke(wram, 0x7E1E05, uint32_t(song));
  Charge(1982);
  // Clears both lists, 32 words from $1F00 to $1F3F, so that a short list ends in a 0.
  for (uint32_t a = 0x7E1F00; a < 0x7E1F40; a++) Poke(wram, a, 0);
  const int top = HighestUsed(wram);
  Charge(top == 15 ? 330 : top < 0 ? 1680 : 1650 - 88 * top);
  const int toUpload = BuildLists(wram, ids, top);

  // 9.
  Charge(toUpload > 0 ? 88 : 64);
  // With nothing to upload, the loaded samples stay where they are, even those this song does not
  // list.
  if (toUpload > 0) {
    // 10-11.
    Unload(wram);
    int k = 0;
    while (k < 16 && SlotId(wram, k) != 0) k++;
    Charge(106 * k + (k == 16 ? 46 : 98));
    const int last = HighestUsed(wram);
    Charge(last == 15 ? 110 : last < 0 ? 1460 : 1430 - 88 * last);
    // k is the first empty slot and last the highest used one, so equality means no gap: ids 5, 7
    // give k = 2 and last = 1, while 5, 0, 7 give k = 1 and last = 2.
    if (k == last + 1) {
      Charge(18);
    } else if (!QvAudioDefrag(host, wram)) {
      QvNote("[audio] song $%02X: the driver refused command $07; tables rebuilt, load abandoned\n", unsigned(song));
      Poke(wram, 0x7E1E05, 0xE0);
      Poke(wram, 0x7E1E00, 0);
      return 0;
    }

    // 12.
    Poke(wram, 0x7E1E0A, 0);
    int m = 0;
    while (m < 16 && (SlotId(wram, m) & 0xFF) != 0) m++;
    Charge(98 * m + 56);
    // No slot is free, so the ids are all forgotten and the upload overwrites the heap from slot
    // 0.
    if (m == 16) {
      Charge(1792);
      for (int s = 0; s < 16; s++) SetSlotId(wram, s, 0);
      m = 0;
    } else {
      Charge(44);
    }
    Charge(18);

    // 13-14.
    m = Upload(host, wram, m, toUpload);
    if (m == 16) {
      Charge(18);
      Charge(50);
    } else {
      Charge(156);
      // Clears what lies above the new end; the address of slot m itself stays, as it is the
      // heap's end stored in $1EF6 below.
      for (int s = m; s < 16; s++) {
        SetSlotLength(wram, s, 0);
        SetSlotAddress(wram, s + 1, 0);
        Charge(s == 15 ? 140 : 146);
      }
      Charge(50);
    }
    Poke16(wram, 0x7E1EF6, SlotAddress(wram, m));
  }

  // 15-16. The directory and the two instrument tables.
  Directory(host, wram);
  uint8_t directory[64];
  for (int i = 0; i < 64; i++) directory[i] = Peek(wram, 0x7E1F80 + uint32_t(i));
  QvAudioBlockOpenAt(host, wram, 0x1E80, 2, 18);
  QvAudioStream2(host, wram, directory, 64);
  InstrumentTable(host, wram, 1, 0x1F40);
  InstrumentTable(host, wram, 2, 0x1FC0);

  // 17.
  FirstSampleSlot(wram);

  // 18. The effect set when the wanted one changed or must be sent again.
  Charge(106);
  // $1E10 is the wanted set and $1E11 the one chosen last. A difference raises $1EF3, as a long
  // sequence in an earlier load may have done; a non-zero value triggers the swap.
  const uint8_t wanted = Peek(wram, 0x7E1E10) != 0 ? 1 : 0;
  if (wanted == Peek(wram, 0x7E1E11)) {
    Charge(18);
  } else {
    Poke(wram, 0x7E1EF3, Peek(wram, 0x7E1EF3) + 1u);
    Poke(wram, 0x7E1E10, wanted);
    Poke(wram, 0x7E1E11, wanted);
    Charge(86);
  }
  Charge(20);
  if (Peek(wram, 0x7E1EF3) != 0) {
    Charge(52);
    QvAudioEffectSwap(host, wram);
  } else {
    Charge(18);
  }

  // 19-20.
  QvAudioSoundData sequence;
  // Must come after the effect set: a long sequence runs past $2F00, and a set sent later would
  // overwrite its end. A song without sequence data skips the block.
  if (QvAudioSequenceData(host, song, &sequence)) {
    QvAudioBlockOpenAt(host, wram, 0x2000, 3, 18);
    Charge(392);
    QvAudioStream(host, wram, &sequence, 1);
  }
  uint8_t percussion[36];
  if (QvAudioSongPercussion(host, song, percussion)) QvAudioStreamPercussion(host, wram, percussion);

  // 21. Start.
  Charge(54);
  // $E0 in ports 1 and 0 starts the song; port 0 goes last since its echo is awaited.
  Out(host, 1, 0xE0);
  Charge(24);
  Out(host, 0, 0xE0);
  QvAudioEchoWait(host, 0xE0);
  LoadMark("go", 0);
  if (Tracing()) {
    const QvAudioTimeline* t = QvAudioTimelineGet();
    QvNote("[loadtrace] GO, clock %.2f f (clk %lld, polls %ld, units %ld, cpu %lld)\n", ClockFrames(),
           (long long)t->clock, long(t->polls), g_counters.units, (long long)t->cpuCycles);
  }
  Charge(60);
  Poke(wram, 0x7E1E05, 0xE0);
  // Samples that reach the page limit lose their slots now, so a later load that lists them sends
  // them again.
  QvAudioSampleListTrim(wram);
  Poke(wram, 0x7E1E00, 0);
  return 1;
}
