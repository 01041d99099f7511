// The lockstep's coverage of the sound driver, its three traces (the store
// watch, the sample dump and the RAM watch) and the exit summary. Read-only
// with respect to both sound sides.
#include "audio/snd_lockstep_coverage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/snd_lockstep.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/sound_machine.h"
#include "base/env_switch.h"

static QvEnvSwitch g_watchSw{"QV_SNDLS_WATCH"};
static QvEnvSwitch g_sampDumpSw{"QV_SNDLS_SAMPDUMP"};
static QvEnvSwitch g_ramWatchSw{"QV_SNDLS_RAMWATCH"};

// Every record is nine consecutive 32-bit values, so each access to g_records multiplies the
// record index by this. Slot 0 holds the RAM bytes and slots 1-8 the voices.
static constexpr int kRecordValues = 9;  // four RAM bytes as one value, eight voice outputs
// Counted in values, not in records: the first allocation holds 65536 / 9 = 7281 records.
static constexpr int64_t kFirstRecordCapacity = 65536;

static long g_events[60];  // sequence event bytes $C4-$FF
static long g_commands[256];
// Indexed by the whole command byte, so bytes missing from kCommands are counted too, though the
// summary does not report them.
static long g_uploads[8];
static long g_handlers[7];
static int g_summaryPrinted = 0;

// The commands the summary measures against. Its total is a literal 29 there, so a change of size
// here has to be carried over.
static const uint8_t kCommands[29] = {0x10, 0x11, 0x14, 0x15, 0x18, 0x19, 0x80, 0x81, 0x82, 0x83,
                                      0x85, 0x86, 0x87, 0x88, 0x89, 0x8E, 0xF0, 0xF1, 0xF2, 0xF3,
                                      0xF4, 0xF5, 0xF6, 0xF8, 0xF9, 0xFC, 0xFD, 0xFE, 0xFF};

// The look-ahead dispatch's handlers, entered from $0793.
struct Handler {
  uint16_t pc;
  const char* name;
};
// The order fixes the index into g_handlers and the argument of QvSndLockstepHandlerRuns.
static const Handler kHandlers[7] = {{0x1B86, "DC/E4-E7"}, {0x1BD9, "E9"}, {0x1BDD, "EA"}, {0x1BFC, "F6"},
                                     {0x1C39, "F5"},       {0x1CC9, "E3"}, {0x1D2A, "FA"}};

// The switches, parsed at first use.
static int g_watchRead = 0;
// A first of -1 means the watch is off. Otherwise the range is first up to, but not including,
// first + count.
static long g_watchFirst = -1, g_watchCount = 0;
static int g_dumpRead = 0;
static long long g_dumpFirst = -1, g_dumpCount = 0;
static int g_ramWatchRead = 0;
static long g_ramWatch = -1;

// The hook that was installed before ours. It stays in use because QvSndLockstepOnSample calls it.
static void (*g_previousSample)(QvSnesDsp* dsp, int16_t left, int16_t right) = nullptr;
static uint32_t* g_records = nullptr;
static int64_t g_recordLength = 0;  // records
static int64_t g_recordCapacity = 0;
// Sample index of record 0, which ties a record's position to the machine's sample numbers.
static uint64_t g_recordFirst = 0;
static int g_recordFull = 0;  // growth failed: recording stopped

// ---- Coverage ----

void QvSndLockstepCoverageStep(const QvSnesApu* apu, uint16_t pc, uint16_t previousPc) {
  const uint8_t a = apu->processor->a;
  const uint8_t y = apu->processor->y;
  if (pc == 0x073D) {
    // Bytes below $C4 are no sequence events. $C4 goes to slot 0 and $FF to slot 59, the last one.
    if (a >= 0xC4) g_events[a - 0xC4]++;
  } else if (pc == 0x0BAC) {
    // The command comes from RAM at $8D, not from a register as in the other cases.
    g_commands[apu->ram[0x8D]]++;
  } else if (pc == 0x1035) {
    // A value of $E0 is not counted. A y below $1E is kind 0 whatever a holds; otherwise the low
    // three bits of a give the kind, so $E3 with y = $20 is kind 3.
    if (a != 0xE0) g_uploads[y < 0x1E ? 0 : a & 7]++;
  } else if (previousPc == 0x0793) {
    // The previous PC is tested as well, so a handler counts only when it is entered straight from
    // the dispatch. A target outside the table counts nothing.
    for (int i = 0; i < 7; i++) {
      if (kHandlers[i].pc == pc) g_handlers[i]++;
    }
  }
}

long QvSndLockstepEventRuns(int event) { return event >= 0xC4 && event <= 0xFF ? g_events[event - 0xC4] : 0; }
long QvSndLockstepCommandRuns(int command) { return command >= 0 && command < 256 ? g_commands[command] : 0; }
long QvSndLockstepUploadRuns(int kind) { return kind >= 0 && kind < 8 ? g_uploads[kind] : 0; }
long QvSndLockstepHandlerRuns(int handler) { return handler >= 0 && handler < 7 ? g_handlers[handler] : 0; }

// ---- The store watch ----

// "address[:count]" in hexadecimal; the count defaults to 1.
static void ReadWatch() {
  if (g_watchRead) return;
  // Set before parsing, so an absent or malformed value is looked up once and not again at every
  // store.
  g_watchRead = 1;
  const char* v = QvEnvValue(&g_watchSw);
  if (!v || !*v) return;
  char* end = nullptr;
  const long first = strtol(v, &end, 16);
  if (end == v || first < 0) return;
  long count = 1;
  // The count is hexadecimal as well: 1F0:10 watches $01F0-$01FF. A count that is zero, negative
  // or has no digits leaves an empty range, and nothing is printed.
  if (*end == ':') count = strtol(end + 1, nullptr, 16);
  g_watchFirst = first;
  g_watchCount = count;
}

void QvSndLockstepStoreWatch(const QvSnesApu* apu, uint16_t address, uint8_t value, uint16_t pc) {
  ReadWatch();
  // Compared as long, so the range ends at $FFFF and does not wrap: FFFE:4 matches $FFFE and $FFFF
  // only.
  if (g_watchFirst < 0 || long(address) < g_watchFirst || long(address) >= g_watchFirst + g_watchCount) return;
  printf("watch %04X=%02X pc %04X cyc %u\n", address, value, pc, apu->cycles);
}

// ---- The RAM watch ----

static void ReadRamWatch() {
  if (g_ramWatchRead) return;
  g_ramWatchRead = 1;
  const char* v = QvEnvValue(&g_ramWatchSw);
  if (!v || !*v) return;
  char* end = nullptr;
  const long w = strtol(v, &end, 16);
  // Larger values are cut to 16 bits, 1F000 becoming $F000. The result is never negative, so it
  // cannot be mistaken for the -1 that means off.
  if (end != v && w >= 0) g_ramWatch = w & 0xFFFF;
}

void QvSndLockstepRamWatchSetUp() {
  ReadRamWatch();
  if (g_ramWatch < 0) return;
  QvSnesApuHooks* h = QvSnesApuHooksGet();
  // Saved before it is replaced. Set up only once per installed hook: a second call would save
  // QvSndLockstepOnSample itself here, and it would then call itself without end.
  g_previousSample = h->sample;
  h->sample = QvSndLockstepOnSample;
}

// Drops the records but keeps the buffer and its capacity for reuse. The next recorded sample sets
// g_recordFirst anew.
void QvSndLockstepRamWatchClear() {
  g_recordLength = 0;
  g_recordFirst = 0;
}

// Four bytes from w, little-endian, the addresses wrapping at $FFFF.
static uint32_t Watched(const uint8_t* ram, long w) {
  uint32_t v = 0;
  // With w = $FFFE the bytes come from $FFFE, $FFFF, $0000 and $0001; if they are 11 22 33 44, the
  // value is $44332211.
  for (int i = 0; i < 4; i++) v |= uint32_t(ram[(w + i) & 0xFFFF]) << (8 * i);
  return v;
}

void QvSndLockstepOnSample(QvSnesDsp* dsp, int16_t left, int16_t right) {
  // The earlier hook runs before any of the early returns, so it gets its samples whether or not
  // this watch records.
  if (g_previousSample) g_previousSample(dsp, left, right);
  if (g_ramWatch < 0 || g_recordFull || !dsp) return;
  const QvSnesApu* apu = dsp->apu;
  const QvSndLockstep* c = QvSndLockstepFind(apu);
  if (!c || !c->active) return;
  if (g_recordLength == g_recordCapacity) {
    // Capacity doubles from 7281 to 14562 and so on, which keeps the number of reallocations small
    // over a long run.
    const int64_t capacity = g_recordCapacity ? g_recordCapacity * 2 : kFirstRecordCapacity / kRecordValues;
    void* grown = realloc(g_records, size_t(capacity) * kRecordValues * sizeof(uint32_t));
    if (!grown) {
      // A failed realloc leaves the old block valid, so the records made so far can still be
      // compared. Only further recording stops.
      g_recordFull = 1;
      return;
    }
    g_records = static_cast<uint32_t*>(grown);
    g_recordCapacity = capacity;
  }
  // One sample spans 32 cycles, so cycle 6400 is sample 200. Only the first record stores its
  // index; record k is taken to be sample g_recordFirst + k.
  if (g_recordLength == 0) g_recordFirst = apu->cycles / 32;
  uint32_t* r = g_records + g_recordLength * kRecordValues;
  r[0] = Watched(apu->ram, g_ramWatch);
  // Sign-extended before it is stored, so an output of -1 is kept as $FFFFFFFF and reads back as
  // -1 in the comparison.
  for (int v = 0; v < 8; v++) r[1 + v] = uint32_t(int32_t(dsp->voices[v].output));
  g_recordLength++;
}

static void RamWatchCompare(const QvSoundMachine* m, uint64_t index) {
  // An index before the first record has to be refused here, because the unsigned subtraction
  // below would wrap to a huge number.
  if (g_ramWatch < 0 || g_recordLength == 0 || index < g_recordFirst) return;
  const uint64_t k = index - g_recordFirst;
  if (k >= uint64_t(g_recordLength)) return;
  const uint32_t* r = g_records + k * kRecordValues;
  const uint32_t mine = Watched(m->ram, g_ramWatch);
  if (mine != r[0])
    printf("ramwatch: sample %llu $%04lX original %08X machine %08X%c", (unsigned long long)index, g_ramWatch, r[0],
           mine, '\n');
  for (int v = 0; v < 8; v++) {
    const QvSnesDspVoice& voice = m->dsp.voices[v];
    const int32_t original = int32_t(r[1 + v]);
    if (original != voice.output)
      printf("ramwatch: sample %llu voice %d out original %d machine %d (env %d block %04X)%c",
             (unsigned long long)index, v, original, voice.output, voice.envelope, voice.blockAddress, '\n');
  }
}

// ---- The sample dump ----

// "index[:count]" in decimal; the count defaults to 1.
static void ReadSampleDump() {
  if (g_dumpRead) return;
  g_dumpRead = 1;
  const char* v = QvEnvValue(&g_sampDumpSw);
  if (!v || !*v) return;
  char* end = nullptr;
  const long long first = strtoll(v, &end, 10);
  if (end == v || first < 0) return;
  long long count = 1;
  if (*end == ':') count = strtoll(end + 1, nullptr, 10);
  g_dumpFirst = first;
  g_dumpCount = count;
}

static void SampleDump(const QvSoundMachine* m, const int16_t* frames, uint64_t first, int taint) {
  ReadSampleDump();
  // Only the batch's first index is tested, so 120:3 prints the batches that start at samples 120,
  // 121 and 122.
  if (g_dumpFirst < 0 || (long long)first < g_dumpFirst || (long long)first >= g_dumpFirst + g_dumpCount) return;
  char line[512];
  int n = snprintf(line, sizeof line, "samp %lld %d,%d taint %d dir %04X echo %04X:", (long long)first, frames[0],
                   frames[1], taint, m->dsp.directory, m->dsp.echoBuffer);
  for (int v = 0; v < 8; v++) {
    const QvSnesDspVoice& voice = m->dsp.voices[v];
    // n is the write position, and each voice is appended with the space that is left as its
    // limit.
    n += snprintf(line + n, sizeof line - size_t(n), " v%d e%d k%d b%04X s%02X o%d", v, voice.envelope, voice.keyOn,
                  voice.blockAddress, voice.source, voice.output);
  }
  printf("%s\n", line);
}

void QvSndLockstepMachineBatch(const QvSndLockstep* c, const int16_t* frames, int count, uint64_t first,
                               int taint) {
  if (!c || !frames || count <= 0) return;
  SampleDump(c->machine, frames, first, taint);
  // Parses the switch if the set-up has not done so yet; later calls return at once.
  ReadRamWatch();
  for (int i = 0; i < count; i++) RamWatchCompare(c->machine, first + uint64_t(i));
}

// ---- The exit summary ----

void QvSndLockstepSummary() {
  const QvSndLockstepCounters* k = QvSndLockstepCountersGet();
  char line[1024];
  snprintf(line, sizeof line,
           "snddrv-lockstep: %ld instructions, %ld accesses, %ld samples, %ld runs, %ld RAM checks compared; %ld "
           "joins; %ld mismatches; %ld sample differences while a voice played the driver's own RAM\n",
           k->instructions, k->accesses, k->samples, k->runs, k->ramChecks, k->joins, k->mismatches,
           k->taintedDifferences);
  QvSndLockstepPrint(line);

  // One buffer serves all four lists. n is both the append position and the sign that something is
  // missing: at 0 the line shows a dash instead of the list.
  char list[512];
  size_t n = 0;
  int run = 0;
  list[0] = 0;
  for (int e = 0; e < 60; e++) {
    // Events that ran are only counted; the others are listed. Even 60 entries of three characters
    // take just 180 of the 512 bytes.
    if (g_events[e])
      run++;
    else
      n += size_t(snprintf(list + n, sizeof list - n, " %02X", 0xC4 + e));
  }
  snprintf(line, sizeof line, "snddrv-lockstep: events run %d/60, not run:%s%c", run, n ? list : " -", '\n');
  QvSndLockstepPrint(line);

  n = 0;
  run = 0;
  list[0] = 0;
  // Only the listed commands are checked, so the totals say nothing about other bytes seen at $8D.
  for (uint8_t command : kCommands) {
    if (g_commands[command])
      run++;
    else
      n += size_t(snprintf(list + n, sizeof list - n, " %02X", command));
  }
  snprintf(line, sizeof line, "snddrv-lockstep: commands run %d/%d, not run:%s%c", run, 29, n ? list : " -", '\n');
  QvSndLockstepPrint(line);

  n = 0;
  run = 0;
  list[0] = 0;
  for (int kind = 0; kind < 8; kind++) {
    if (g_uploads[kind])
      run++;
    else
      n += size_t(snprintf(list + n, sizeof list - n, " %d", kind));
  }
  snprintf(line, sizeof line, "snddrv-lockstep: upload kinds run %d/8, not run:%s%c", run, n ? list : " -", '\n');
  QvSndLockstepPrint(line);

  n = 0;
  run = 0;
  list[0] = 0;
  for (int h = 0; h < 7; h++) {
    if (g_handlers[h])
      run++;
    else
      n += size_t(snprintf(list + n, sizeof list - n, " %s", kHandlers[h].name));
  }
  snprintf(line, sizeof line, "snddrv-lockstep: look-ahead handlers run %d/7, not run:%s%c", run, n ? list : " -",
           '\n');
  QvSndLockstepPrint(line);
}

void QvSndLockstepAtExit() {
  // Guards against printing the summary twice. The file is closed on every call, and after the
  // summary, so that its lines go out first.
  if (!g_summaryPrinted) {
    g_summaryPrinted = 1;
    QvSndLockstepSummary();
  }
  QvSndLockstepCloseFile();
}

void QvSndLockstepCoverageTestReset() {
  memset(g_events, 0, sizeof g_events);
  memset(g_commands, 0, sizeof g_commands);
  memset(g_uploads, 0, sizeof g_uploads);
  memset(g_handlers, 0, sizeof g_handlers);
  g_summaryPrinted = 0;
  // The switch caches and the read flags have to be cleared together, or the next use would keep
  // the old setting.
  QvEnvForget(&g_watchSw);
  QvEnvForget(&g_sampDumpSw);
  QvEnvForget(&g_ramWatchSw);
  g_watchRead = g_dumpRead = g_ramWatchRead = 0;
  g_watchFirst = -1;
  g_watchCount = 0;
  g_dumpFirst = -1;
  g_dumpCount = 0;
  g_ramWatch = -1;
  g_previousSample = nullptr;
  free(g_records);
  g_records = nullptr;
  // Capacity has to return to 0 with the pointer. Otherwise the next sample would skip the
  // allocation and write through null.
  g_recordLength = g_recordCapacity = 0;
  g_recordFirst = 0;
  g_recordFull = 0;
}
