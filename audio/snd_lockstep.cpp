// The driver lockstep's checkers: the reference's events queued from the
// APU hooks, each machine event matched against the oldest of them, the RAM
// compares at the main loop's fixed points, the samples and ports at the end
// of every run, the mismatch report, the rejoin and the machine's adoption of
// the reference's state.
#include "audio/snd_lockstep.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_host.h"
#include "audio/snd_dsp.h"
#include "audio/snd_lockstep_coverage.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/sound_machine.h"
#include "base/env_switch.h"

// Checks two sound emulations against each other, one span at a time. The reference must run its
// span first: its hooks append events to the checker's queue, and its samples are handed in beside
// them. The machine then runs the same span, and its hooks take the oldest queued event for each
// event of their own. QvSndLockstepRun closes the span by requiring an empty queue, equal cycles,
// equal ports and equal samples. A disagreement empties the queues and sets joinPending, and the
// reference's next opcode fetch at kJoinPc reloads the machine and starts comparing again. The
// counters and the report file are shared by all checkers.
static constexpr uint16_t kJoinPc = 0x0299;
static constexpr uint16_t kDataFirst = 0x1E00;  // the driver's data RAM, compared store by store
static constexpr uint16_t kDataLast = 0xF15E;
static constexpr int32_t kFirstCapacity = 65536;
// The first four mismatches are printed; later ones are still counted and still stop the
// comparison.
static constexpr int kPrintedMismatches = 4;
static constexpr size_t kHistoryRoom = 1536;
static constexpr size_t kDumpRoom = 1200;

static QvEnvSwitch g_outSw{"QV_SNDDRV_LOCKSTEP_OUT"};
static QvEnvSwitch g_rejoinSw{"QV_SNDLS_REJOIN"};

static QvSndLockstep g_checkers[kQvSndLockstepCheckers];
static QvSnesApuHooks g_previous;  // the slots' values before the checker chained itself in
static int g_setUp = 0;
// Kept apart from g_setUp because QvSndLockstepTestReset clears that one: a later open sets the
// hooks up again but must not register the exit handler a second time.
static int g_exitRegistered = 0;
static FILE* g_file = nullptr;
static QvSndLockstepCounters g_counters;

// ---- Output ----

void QvSndLockstepPrint(const char* line) {
  // Both streams are flushed after each line, so a report is already out if the process dies right
  // after it.
  fputs(line, stdout);
  fflush(stdout);
  if (g_file) {
    fputs(line, g_file);
    fflush(g_file);
  }
}

void QvSndLockstepFileName(const char* pattern, long pid, char* out, size_t size) {
  // With no pattern the name is empty, and with no "%d" it is the pattern unchanged. Room for the
  // terminator is needed even then, so a size of 0 is turned away first.
  if (!out || size == 0) return;
  out[0] = 0;
  if (!pattern) return;
  const char* at = strstr(pattern, "%d");
  if (!at) {
    snprintf(out, size, "%s", pattern);
    return;
  }
  // The pattern is copied as text and not used as a format, so its other percent signs come
  // through as they are. "ls-%d.txt" with pid 42 gives "ls-42.txt": three characters, the number,
  // then the rest from two characters past the match.
  snprintf(out, size, "%.*s%ld%s", int(at - pattern), pattern, pid, at + 2);
}

// The process's command line, its arguments joined by spaces.
static void CommandLine(char* out, size_t size) {
  out[0] = 0;
  int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // One byte is held back for the terminator, so a command line longer than the buffer is cut. On
  // failure out stays the empty string set above.
  ssize_t n = read(fd, out, size - 1);
  close(fd);
  if (n <= 0) return;
  while (n > 0 && out[n - 1] == 0) n--;
  // The kernel separates the arguments with zero bytes. Those at the end are already trimmed, so
  // the zeros left lie between arguments and become spaces.
  for (ssize_t i = 0; i < n; i++) {
    if (out[i] == 0) out[i] = ' ';
  }
  out[n] = 0;
}

static void OpenReportFile() {
  const char* pattern = QvEnvValue(&g_outSw);
  if (!pattern || !*pattern) return;
  char name[4096];
  QvSndLockstepFileName(pattern, long(getpid()), name, sizeof name);
  // Opened for appending, so runs that share a name add to one file; the "run" line written below
  // marks where each begins.
  g_file = fopen(name, "a");
  if (!g_file) return;  // reports go to standard output only
  char cmd[4096];
  CommandLine(cmd, sizeof cmd);
  fprintf(g_file, "snddrv-lockstep: run %s\n", cmd);
  fflush(g_file);
}

// ---- Queues ----

static void EventsClear(QvSndLockstep* c) {
  // Only the indices are reset. The allocated block and its capacity stay for the next span.
  c->eventStart = 0;
  c->eventCount = 0;
}

static void Queue(QvSndLockstep* c, uint8_t kind, uint8_t a, uint8_t b, uint16_t address, uint32_t cycle) {
  // The queue is a straight run inside its block, and taking an event moves only eventStart. When
  // the run touches the end it is first moved to the front, and the block grows only if it is
  // still full. With capacity 65536, start 10 and count 65526, the move alone frees ten slots. An
  // empty record has 0 + 0 == 0 and so gets its first block here.
  if (c->eventStart + c->eventCount == c->eventCapacity) {
    if (c->eventStart > 0) {
      memmove(c->events, c->events + c->eventStart, size_t(c->eventCount) * sizeof *c->events);
      c->eventStart = 0;
    }
    if (c->eventCount == c->eventCapacity) {
      const int32_t capacity = c->eventCapacity ? c->eventCapacity * 2 : kFirstCapacity;
      // realloc leaves the old block valid when it fails, so the events already queued survive and
      // just this one is lost.
      void* grown = capacity > c->eventCapacity ? realloc(c->events, size_t(capacity) * sizeof *c->events) : nullptr;
      if (!grown) return;  // not queued
      c->events = static_cast<QvSndLockstepEvent*>(grown);
      c->eventCapacity = capacity;
    }
  }
  c->events[c->eventStart + c->eventCount++] = QvSndLockstepEvent{kind, a, b, address, cycle};
}

// The pointer is good only until the next Queue call, which may move the events or reallocate the
// block.
static QvSndLockstepEvent* Newest(QvSndLockstep* c) {
  return c->eventCount ? &c->events[c->eventStart + c->eventCount - 1] : nullptr;
}

static void SamplesClear(QvSndLockstepSamples* q) {
  q->start = 0;
  q->count = 0;
}

static void SamplesDrop(QvSndLockstepSamples* q, uint64_t n) {
  // Asking for more than is queued empties the queue, and total then advances by the number really
  // dropped. That keeps total the index of the first sample still queued.
  if (n > uint64_t(q->count)) n = uint64_t(q->count);
  q->start += int32_t(n);
  q->count -= int32_t(n);
  q->total += n;
}

static void SamplesPush(QvSndLockstepSamples* q, const int16_t* frames, int n, uint64_t first, uint8_t taint) {
  if (!frames || n <= 0) return;
  // An empty queue takes its numbering from first. A queue that still holds samples ignores first,
  // so the caller must push batches that follow on without a gap.
  if (q->count == 0) {
    q->start = 0;
    q->total = first;
  }
  if (q->start + q->count + n > q->capacity) {
    if (q->start > 0) {
      memmove(q->frames, q->frames + q->start, size_t(q->count) * sizeof *q->frames);
      memmove(q->taint, q->taint + q->start, size_t(q->count));
      q->start = 0;
    }
    int64_t capacity = q->capacity ? q->capacity : kFirstCapacity;
    while (q->count + n > capacity) capacity *= 2;
    if (capacity > q->capacity) {
      if (capacity > INT32_MAX) return;
      void* f = realloc(q->frames, size_t(capacity) * sizeof *q->frames);
      if (!f) return;  // not queued
      q->frames = static_cast<int16_t(*)[2]>(f);
      void* t = realloc(q->taint, size_t(capacity));
      if (!t) return;
      q->taint = static_cast<uint8_t*>(t);
      // The capacity is raised only after both blocks have grown. If the second realloc fails, the
      // frames block is larger than recorded, but start, count and capacity still fit both.
      q->capacity = int32_t(capacity);
    }
  }
  for (int i = 0; i < n; i++) {
    const int32_t at = q->start + q->count + i;
    q->frames[at][0] = frames[2 * i];
    q->frames[at][1] = frames[2 * i + 1];
    q->taint[at] = taint;
  }
  q->count += n;
}

static void SamplesFree(QvSndLockstepSamples* q) {
  free(q->frames);
  free(q->taint);
  *q = QvSndLockstepSamples{};
}

// ---- Checkers ----

QvSndLockstep* QvSndLockstepFind(const QvSnesApu* apu) {
  // Free records have a null apu, so without this test a null argument would find one of them.
  if (!apu) return nullptr;
  for (QvSndLockstep& c : g_checkers) {
    if (c.apu == apu) return &c;
  }
  return nullptr;
}

static void InstallMachineHooks(QvSndLockstep* c) {
  QvSoundMachine* m = c->machine;
  QvSoundMachineSetStepHook(m, QvSndLockstepOnMachineStep, c);
  QvSoundMachineSetEventSink(m, QvSndLockstepOnMachineEvent, c);
  m->ramWriteHook = QvSndLockstepOnMachineRamWrite;
  QvSoundMachineSetSampleSink(m, QvSndLockstepOnMachineSamples, c);
  // One sample at a time, so that taint and the RAM watch see each one's state.
  m->singleSample = 1;
}

static void RemoveMachineHooks(QvSndLockstep* c) {
  // The sample sink is left in place: QvSndLockstepOnMachineSamples ignores batches while the
  // checker is inactive, and QvSndLockstepFree takes the sink off.
  QvSoundMachine* m = c->machine;
  if (!m) return;
  QvSoundMachineSetStepHook(m, nullptr, nullptr);
  QvSoundMachineSetEventSink(m, nullptr, nullptr);
  m->ramWriteHook = nullptr;
}

// Stops comparing until the next join point.
static void StopComparing(QvSndLockstep* c) {
  // Clearing active matters to code further up the call chain. A mismatch can arise deep inside a
  // machine hook, and the callers test active or the emptied counts before they go on.
  c->active = 0;
  c->joinPending = 1;
  EventsClear(c);
  c->snapshotHead = 0;
  c->snapshotCount = 0;
  SamplesClear(&c->refSamples);
  SamplesClear(&c->machineSamples);
  RemoveMachineHooks(c);
}

void QvSndLockstepOpen(QvSnesApu* apu, QvSoundMachine* machine, int startActive) {
  if (!apu || !machine) return;
  if (!g_setUp) {
    g_setUp = 1;
    OpenReportFile();
    QvSnesApuHooks* h = QvSnesApuHooksGet();
    // The earlier hooks are saved before being replaced, and each reference hook calls its saved
    // one first. This must happen once per setup: saving a second time would store the checker's
    // own functions, which would then call themselves.
    g_previous.opcode = h->opcode;
    g_previous.read = h->read;
    g_previous.write = h->write;
    g_previous.dspWrite = h->dspWrite;
    h->opcode = QvSndLockstepOnOpcode;
    h->read = QvSndLockstepOnRead;
    h->write = QvSndLockstepOnWrite;
    h->dspWrite = QvSndLockstepOnDspWrite;
    QvSndLockstepRamWatchSetUp();
    if (!g_exitRegistered) {
      g_exitRegistered = 1;
      atexit(QvSndLockstepAtExit);
    }
  }
  // Opening an APU that already has a checker reuses that record with its buffers; otherwise the
  // first free record is taken.
  QvSndLockstep* c = QvSndLockstepFind(apu);
  for (int i = 0; !c && i < kQvSndLockstepCheckers; i++) {
    if (!g_checkers[i].apu) c = &g_checkers[i];
  }
  if (!c) return;  // all eight in use: this APU runs unchecked
  EventsClear(c);
  SamplesClear(&c->refSamples);
  SamplesClear(&c->machineSamples);
  c->historyHead = 0;
  c->historyCount = 0;
  c->active = 0;
  c->joinPending = 0;
  c->runLengthArmed = 0;
  c->currentPc = 0;
  c->snapshotHead = 0;
  c->snapshotCount = 0;
  c->apu = apu;
  c->machine = machine;
  QvSndLockstepRamWatchClear();
  // Starting active presumes that both sides stand at the same initial state, with cycle and
  // sample numbers from 0. Otherwise nothing is compared until the reference reaches kJoinPc.
  if (startActive) {
    c->active = 1;
    c->joinCycle = 0;
    c->refSamples.total = 0;
    c->machineSamples.total = 0;
    InstallMachineHooks(c);
    g_counters.joins++;
  } else {
    c->joinPending = 1;
  }
}

void QvSndLockstepArmRunLength(QvSnesApu* apu) {
  QvSndLockstep* c = QvSndLockstepFind(apu);
  // Armed only if comparing is already on. When the machine joins in the middle of a span, its
  // cycle count does not cover the whole span, so a flag taken as 0 at the start keeps
  // QvSndLockstepRun from comparing the lengths.
  if (c) c->runLengthArmed = c->active;
}

void QvSndLockstepRefSamples(QvSnesApu* apu, const int16_t* samples, int count, uint64_t firstIndex) {
  QvSndLockstep* c = QvSndLockstepFind(apu);
  if (!c || !c->active) return;
  // Reference samples carry taint 0; the comparison looks only at the machine's flag.
  SamplesPush(&c->refSamples, samples, count, firstIndex, 0);
}

int QvSndLockstepActive(QvSnesApu* apu) {
  const QvSndLockstep* c = QvSndLockstepFind(apu);
  return c && c->active ? 1 : 0;
}

void QvSndLockstepRejoin(QvSnesApu* apu) {
  QvSndLockstep* c = QvSndLockstepFind(apu);
  if (!c) return;
  // Takes the same road as a mismatch but counts and prints nothing. Snapshots may remain queued
  // here; QvSndLockstepJoin empties them before the next use.
  c->joinPending = 1;
  c->active = 0;
  EventsClear(c);
  SamplesClear(&c->refSamples);
  SamplesClear(&c->machineSamples);
  RemoveMachineHooks(c);
}

// The machine must still exist when this is called, since its hook fields are written.
void QvSndLockstepFree(QvSnesApu* apu) {
  QvSndLockstep* c = QvSndLockstepFind(apu);
  if (!c) return;
  RemoveMachineHooks(c);
  // The sink is removed only if it is still this checker's own; one that somebody else has set
  // since is left alone.
  if (c->machine && c->machine->sampleSink == QvSndLockstepOnMachineSamples && c->machine->sampleCtx == c)
    QvSoundMachineSetSampleSink(c->machine, nullptr, nullptr);  // the record may serve another APU next
  free(c->events);
  SamplesFree(&c->refSamples);
  SamplesFree(&c->machineSamples);
  for (QvSndLockstepSnapshot& s : c->snapshots) free(s.ram);
  *c = QvSndLockstep{};
}

void QvSndLockstepNote(QvSnesApu* apu) { (void)apu; }

long QvSndLockstepMismatches() { return g_counters.mismatches; }

int QvSndLockstepSelected() { return QvAudioSpcMode() == 2 ? 1 : 0; }

const QvSndLockstepCounters* QvSndLockstepCountersGet() { return &g_counters; }

// ---- Reports ----

static void EventText(const QvSndLockstepEvent* e, char* out, size_t size) {
  // A missing event prints as "-". An instruction at $0299 on cycle 1234 prints as 0299@1234, and
  // a write of $01 to S-DSP register $4C as D4C=01@1234.
  if (!e)
    snprintf(out, size, "-");
  else if (e->kind == 'O')
    snprintf(out, size, "%04X@%u", e->address, e->cycle);
  else if (e->kind == 'R')
    snprintf(out, size, "R%04X=%02X@%u", e->address, e->b, e->cycle);
  else
    snprintf(out, size, "%c%02X=%02X@%u", e->kind, e->a, e->b, e->cycle);
}

void QvSndLockstepMismatch(QvSndLockstep* c, const char* message, const QvSndLockstepEvent* ref,
                           const QvSndLockstepEvent* machine) {
  // Counts, perhaps prints, and then stops the comparison in every case. On return the queues and
  // snapshots are empty and active is 0, so a caller must not carry on with them.
  g_counters.mismatches++;
  if (g_counters.mismatches <= kPrintedMismatches) {
    char refText[48], machineText[48];
    EventText(ref, refText, sizeof refText);
    EventText(machine, machineText, sizeof machineText);
    const QvSoundMachine* m = c->machine;
    char line[512];
    snprintf(line, sizeof line,
             "snddrv-lockstep: MISMATCH %s: original %s, machine %s (machine joined at %llu; err %d at %04X->%04X)\n",
             message, refText, machineText, (unsigned long long)c->joinCycle, m ? int(m->pathError) : 0,
             m ? m->pathFrom : 0, m ? m->pathTo : 0);
    QvSndLockstepPrint(line);
    char history[kHistoryRoom + 128];
    size_t n = size_t(snprintf(history, sizeof history, "  before it (original | machine):"));
    // Adding the ring size keeps the dividend from going negative. With head 3 and 3 pairs held
    // the oldest is slot 0; with head 5 and all 24 held it is slot 5, the next to be overwritten.
    const int oldest = (c->historyHead - c->historyCount + kQvSndLockstepHistory) % kQvSndLockstepHistory;
    for (int i = 0; i < c->historyCount; i++) {
      const int slot = (oldest + i) % kQvSndLockstepHistory;
      EventText(&c->historyRef[slot], refText, sizeof refText);
      EventText(&c->historyMachine[slot], machineText, sizeof machineText);
      char pair[100];
      const size_t k = size_t(snprintf(pair, sizeof pair, " %s|%s", refText, machineText));
      // The longest pair is 40 characters, so 24 of them take 960 and the line fits with its
      // heading. The limit also leaves room for the newline and terminator copied below.
      if (n + k > kHistoryRoom) break;
      memcpy(history + n, pair, k + 1);
      n += k;
    }
    memcpy(history + n, "\n", 2);
    QvSndLockstepPrint(history);
  }
  StopComparing(c);
}

void QvSndLockstepMatch(QvSndLockstep* c, const QvSndLockstepEvent* machine) {
  if (!c->active) return;
  // The reference has run the whole span already, so an empty queue means that the machine did
  // something the reference did not.
  if (c->eventCount == 0) {
    QvSndLockstepMismatch(c, "the machine made one more", nullptr, machine);
    return;
  }
  const QvSndLockstepEvent ref = c->events[c->eventStart];
  c->eventStart++;
  c->eventCount--;
  // The pair is recorded before it is compared, so after a disagreement found here the last pair
  // in the history is the one that differs.
  c->historyRef[c->historyHead] = ref;
  c->historyMachine[c->historyHead] = *machine;
  c->historyHead = (c->historyHead + 1) % kQvSndLockstepHistory;
  if (c->historyCount < kQvSndLockstepHistory) c->historyCount++;
  // Kind and cycle must agree for all events, and the remaining fields depend on the kind. For
  // register, port and timer events the address holds the instruction's PC; it is carried along
  // but not compared.
  bool same = ref.kind == machine->kind && ref.cycle == machine->cycle;
  if (same) {
    if (ref.kind == 'O')
      same = ref.address == machine->address;
    else if (ref.kind == 'R')
      same = ref.address == machine->address && ref.b == machine->b;
    else
      same = ref.a == machine->a && ref.b == machine->b;
  }
  if (same) {
    if (ref.kind == 'O')
      g_counters.instructions++;
    else
      g_counters.accesses++;
    return;
  }
  // The kind is named first, then the cycle. When cycle and value both differ the message says "a
  // different cycle"; a different instruction address on the same cycle counts as a different
  // value.
  const char* message = ref.kind != machine->kind ? "a different event"
                        : ref.cycle == machine->cycle ? "a different value"
                                                      : "a different cycle";
  QvSndLockstepMismatch(c, message, &ref, machine);
}

// Not compared: the I/O registers, the upper stack page and the driver bytes
// that the native driver keeps in its own variables.
static bool RamSkipped(uint32_t a) {
  return (a >= 0x00F0 && a <= 0x00FF) || (a >= 0x0190 && a <= 0x01FF) || (a >= 0x92 && a <= 0x96) ||
         (a >= 0x9B && a <= 0xA2) || a == 0xA4 || (a >= 0xB5 && a <= 0xB8) || a == 0xBA;
}

void QvSndLockstepCompareRam(QvSndLockstep* c, const QvSndLockstepSnapshot* snapshot, uint32_t cycle) {
  g_counters.ramChecks++;
  const QvSoundMachine* m = c->machine;
  if (!snapshot->ram) return;
  for (uint32_t a = 0; a < 65536; a++) {
    if (RamSkipped(a) || snapshot->ram[a] == m->ram[a]) continue;
    char message[32];
    snprintf(message, sizeof message, "the RAM at $%04X", unsigned(a));
    // The event has no printed place for a whole RAM address, so the message carries it. Field a
    // holds just the high byte: for $1E34 the event text begins with M1E.
    const QvSndLockstepEvent ref{'M', uint8_t(a >> 8), snapshot->ram[a], uint16_t(a), cycle};
    const QvSndLockstepEvent mine{'M', uint8_t(a >> 8), m->ram[a], uint16_t(a), cycle};
    QvSndLockstepMismatch(c, message, &ref, &mine);
    // One difference is enough: the report has stopped the comparison and emptied the snapshot
    // ring.
    return;
  }
}

// ---- The S-DSP dump before a sample difference ----

struct Line {
  char text[kDumpRoom + 1];
  size_t n;
};

// Adds a section only while the line has room for it.
static void Add(Line* l, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
static void Add(Line* l, const char* fmt, ...) {
  char part[256];
  va_list ap;
  va_start(ap, fmt);
  const int k = vsnprintf(part, sizeof part, fmt, ap);
  va_end(ap);
  // A section that does not fit is dropped whole, but a shorter one after it may still be added.
  // The dump can therefore have gaps and need not end at the first section left out.
  if (k <= 0 || l->n + size_t(k) > kDumpRoom) return;
  memcpy(l->text + l->n, part, size_t(k) + 1);
  l->n += size_t(k);
}

static void DspDump(const QvSndLockstep* c) {
  const QvSoundMachine* m = c->machine;
  // The reference's S-DSP is converted into the machine's record type so that both can be compared
  // field by field. The reset comes first because the conversion leaves the RAM link and the voice
  // mask untouched.
  QvSndDsp ref;
  QvSndDspReset(&ref, c->apu->ram);
  QvSndDspFromSnes(&ref, c->apu->dsp);
  const QvSndDsp& mine = m->dsp;
  Line l{};
  Add(&l, "  S-DSP now (original/machine):");
  for (int v = 0; v < 8; v++) {
    const QvSnesDspVoice& a = ref.voices[v];
    const QvSnesDspVoice& b = mine.voices[v];
    if (memcmp(&a, &b, sizeof a) == 0) continue;
    Add(&l, " v%d[env %d/%d blk %04X/%04X pc %04X/%04X out %d/%d mode %d/%d srcn %02X/%02X]", v, a.envelope,
        b.envelope, a.blockAddress, b.blockAddress, a.pitchCounter, b.pitchCounter, a.output, b.output, a.envState,
        b.envState, a.source, b.source);
  }
  for (int r = 0; r < 128; r++) {
    if (ref.registers[r] != mine.registers[r]) Add(&l, " r%02X %02X/%02X", r, ref.registers[r], mine.registers[r]);
  }
  if (ref.echoPosition != mine.echoPosition || ref.firPosition != mine.firPosition ||
      memcmp(ref.firRingL, mine.firRingL, sizeof ref.firRingL) != 0)
    Add(&l, " echo pos %d/%d fir %d/%d", ref.echoPosition, mine.echoPosition, ref.firPosition, mine.firPosition);
  if (ref.noise != mine.noise || ref.counter != mine.counter)
    Add(&l, " noise %d/%d counter %d/%d", ref.noise, mine.noise, ref.counter, mine.counter);
  Add(&l, " | echo %04X+%u writes %d vol %d/%d efb %d | voices (env>0) block/dir:", mine.echoBuffer,
      unsigned(mine.echoLength), mine.echoWrites, mine.echoVolumeL, mine.echoVolumeR, mine.feedback);
  for (int v = 0; v < 8; v++) {
    const QvSnesDspVoice& b = mine.voices[v];
    if (b.envelope > 0) Add(&l, " v%d %04X/%04X", v, b.blockAddress, uint16_t(mine.directory + 4 * b.source));
  }
  Add(&l, " | RAM now differs at:");
  // Starts above the direct, I/O and stack pages. The RAM and S-DSP state shown are those at the
  // time of the dump, which may be later than the sample that differs.
  for (uint32_t a = 0x0200; a < 65536; a++) {
    if (c->apu->ram[a] != m->ram[a]) Add(&l, " %04X %02X/%02X", unsigned(a), c->apu->ram[a], m->ram[a]);
  }
  memcpy(l.text + l.n, "\n", 2);
  QvSndLockstepPrint(l.text);
}

void QvSndLockstepCompareSamples(QvSndLockstep* c) {
  QvSndLockstepSamples* r = &c->refSamples;
  QvSndLockstepSamples* s = &c->machineSamples;
  // The sides may start at different indices, so the one that begins earlier loses its head. With
  // the reference at 100 and the machine at 110, ten reference samples go. If only five were
  // queued the totals still differ, and nothing is compared this time.
  if (r->total < s->total) SamplesDrop(r, s->total - r->total);
  if (s->total < r->total) SamplesDrop(s, r->total - s->total);
  const int32_t n = r->total == s->total ? (r->count < s->count ? r->count : s->count) : 0;
  for (int32_t i = 0; i < n; i++) {
    const int16_t* a = r->frames[r->start + i];
    const int16_t* b = s->frames[s->start + i];
    if (a[0] == b[0] && a[1] == b[1]) continue;
    // Counted apart from the mismatches, but comparing still stops: after unequal output the two
    // S-DSP states can no longer be expected to agree, and the next join makes them equal again.
    if (s->taint[s->start + i]) {
      // The voice played the driver's own memory, which the sides need not share.
      g_counters.taintedDifferences++;
      StopComparing(c);
      return;
    }
    const uint64_t index = r->total + uint64_t(i);
    char message[96];
    snprintf(message, sizeof message, "sample %llu (%d,%d vs %d,%d)", (unsigned long long)index, a[0], a[1], b[0],
             b[1]);
    // This difference is not yet counted, so "less than" here selects the same four reports as "at
    // most" does in QvSndLockstepMismatch.
    if (g_counters.mismatches < kPrintedMismatches) DspDump(c);
    // The S-DSP makes one sample every 32 SPC700 cycles, so sample 1000 is reported at cycle
    // 32000. Both sides get the same event because the differing values are in the message.
    const QvSndLockstepEvent ref{'S', 0, 0, 0, uint32_t(32 * index)};
    QvSndLockstepMismatch(c, message, &ref, &ref);
    return;
  }
  g_counters.samples += n;
  // Only the compared samples leave the queues. If one side has made more, its surplus waits for
  // the next run.
  SamplesDrop(r, uint64_t(n));
  SamplesDrop(s, uint64_t(n));
}

static void ComparePorts(QvSndLockstep* c) {
  const QvSnesApu* apu = c->apu;
  const QvSoundMachine* m = c->machine;
  for (int p = 0; p < 4; p++) {
    if (apu->outputs[p] == m->portsOut[p] && apu->inputs[p] == m->portsIn[p]) continue;
    const QvSndLockstepEvent ref{'Q', uint8_t(p), apu->outputs[p], apu->inputs[p], apu->cycles};
    const QvSndLockstepEvent mine{'Q', uint8_t(p), m->portsOut[p], m->portsIn[p], uint32_t(m->cycles)};
    QvSndLockstepMismatch(c, "the ports (out, in)", &ref, &mine);
    // Stops at the first port that differs, as the report has already ended the comparison.
    return;
  }
}

void QvSndLockstepRun(QvSnesApu* apu, int64_t refCycles, int64_t machineCycles) {
  QvSndLockstep* c = QvSndLockstepFind(apu);
  if (!c || !c->active) return;
  g_counters.runs++;
  // The checks form a chain so that one run gives at most one report, with the broadest cause
  // first: the length, then events left over, then the stopping cycle, and only then the ports and
  // samples.
  if (c->runLengthArmed && refCycles != machineCycles) {
    const QvSndLockstepEvent ref{'B', 0, 0, 0, uint32_t(refCycles)};
    const QvSndLockstepEvent mine{'B', 0, 0, 0, uint32_t(machineCycles)};
    QvSndLockstepMismatch(c, "a different run length", &ref, &mine);
  } else if (c->eventCount > 0) {
    // Events still queued are things the reference did and the machine never reached; the oldest
    // shows where it fell short.
    const QvSndLockstepEvent oldest = c->events[c->eventStart];
    QvSndLockstepMismatch(c, "the machine stopped early", &oldest, nullptr);
  } else if (apu->cycles == uint32_t(c->machine->cycles)) {
    // The reference's counter wraps at 2^32 and the machine's does not: the
    // sides agree when their low 32 bits do, as the events' cycles are compared.
    ComparePorts(c);
    // A port difference has already cleared active and the sample queues, so the samples are
    // compared only if the ports agreed.
    if (c->active) QvSndLockstepCompareSamples(c);
    // With the switch at 100, the runs numbered 100, 200 and so on end in a forced reload. The run
    // count is shared, so with several APUs the interval is counted over all of them together.
    const long every = QvEnvLong(&g_rejoinSw, 0);
    if (every > 0 && c->active && g_counters.runs % every == 0) QvSndLockstepRejoin(apu);
  } else {
    const QvSndLockstepEvent ref{'B', 0, 0, 0, apu->cycles};
    const QvSndLockstepEvent mine{'B', 0, 0, 0, uint32_t(c->machine->cycles)};
    QvSndLockstepMismatch(c, "a different stop", &ref, &mine);
  }
}

// ---- Join and adoption ----

void QvSoundMachineAdoptApu(QvSoundMachine* m, QvSnesApu* apu) {
  if (!m || !apu) return;
  QvSoundMachineJoinRecord record{};
  record.cycles = apu->cycles;
  memcpy(record.portsIn, apu->inputs, 4);
  memcpy(record.portsOut, apu->outputs, 4);
  record.iplRom = apu->romMapped;
  for (int t = 0; t < 3; t++) {
    const QvSnesApuTimer& from = apu->timers[t];
    QvSoundMachineTimer& to = record.timers[t];
    to.enabled = from.enabled;
    to.stage = from.divider;
    to.target = from.target;
    to.output = from.counter;
    // The reference counts down to the next tick while the machine keeps the cycle on which it
    // falls. A countdown of 20 at cycle 1000 becomes 1020.
    to.nextTick = record.cycles + from.countdown;
  }
  QvSndDsp dsp;
  // Bound to the machine's RAM, not the reference's. The conversion that follows keeps this link,
  // so the adopted S-DSP does not point into the other side's memory.
  QvSndDspReset(&dsp, m->ram);
  QvSndDspFromSnes(&dsp, apu->dsp);
  QvSoundMachineJoin(m, apu->ram, &dsp, &record);
  for (int i = 0; i < 1024; i++) {
    // Unrolls the reference's ring so that its entry at ringPosition lands in slot 0. With
    // ringPosition 1000, slot 23 comes from entry 1023 and slot 24 from entry 0.
    const int from = (apu->dsp->ringPosition + i) & 0x3FF;
    m->ring[i][0] = apu->dsp->ring[from][0];
    m->ring[i][1] = apu->dsp->ring[from][1];
  }
  m->ringIndex = 1024;
}

void QvSndLockstepJoin(QvSndLockstep* c) {
  // The state is loaded while active is still 0 and before the hooks go in, so nothing the loading
  // triggers is matched against the queue.
  QvSoundMachineAdoptApu(c->machine, c->apu);
  EventsClear(c);
  c->snapshotHead = 0;
  c->snapshotCount = 0;
  SamplesClear(&c->refSamples);
  SamplesClear(&c->machineSamples);
  c->active = 1;
  c->joinPending = 0;
  // Both empty queues get the same index. The first batch pushed into each replaces it with the
  // batch's own.
  c->refSamples.total = c->machine->samplesMade;
  c->machineSamples.total = c->machine->samplesMade;
  c->historyHead = 0;
  c->historyCount = 0;
  QvSndLockstepRamWatchClear();
  c->joinCycle = c->apu->cycles;
  InstallMachineHooks(c);
  g_counters.joins++;
}

// ---- The reference's hooks ----

// The main loop's fixed points: $0299 reached from one of these.
static bool FixedPoint(uint16_t previous) {
  return previous == 0x0296 || previous == 0x02E2 || previous == 0x02F5 || previous == 0x0374 ||
         previous == 0x0CF3;
}

// The order matters. A join empties the queue, so it must come before this instruction is queued,
// which gives the machine's first step its partner. The snapshot and coverage steps need currentPc
// to be still the previous instruction, so it is updated after them.
void QvSndLockstepOnOpcode(QvSnesApu* apu, uint16_t pc) {
  if (g_previous.opcode) g_previous.opcode(apu, pc);
  QvSndLockstep* c = QvSndLockstepFind(apu);
  if (!c) return;
  if (pc == kJoinPc && c->joinPending) QvSndLockstepJoin(c);
  // When the ring is full this pass gets no snapshot and its RAM goes uncompared; older snapshots
  // are not overwritten, because the machine has yet to reach them.
  if (pc == kJoinPc && c->active && FixedPoint(c->currentPc) && c->snapshotCount < kQvSndLockstepSnapshots) {
    QvSndLockstepSnapshot& s = c->snapshots[(c->snapshotHead + c->snapshotCount) % kQvSndLockstepSnapshots];
    if (!s.ram) s.ram = static_cast<uint8_t*>(malloc(65536));
    if (s.ram) {
      memcpy(s.ram, apu->ram, 65536);
      // The cycle is the key by which the machine's step later recognises the pass that this copy
      // belongs to.
      s.cycle = apu->cycles;
      c->snapshotCount++;
    }
  }
  if (c->active) QvSndLockstepCoverageStep(apu, pc, c->currentPc);
  c->currentPc = pc;
  if (c->active) Queue(c, 'O', 0, 0, pc, apu->cycles);
}

void QvSndLockstepOnRead(QvSnesApu* apu, uint16_t address, uint8_t value) {
  if (g_previous.read) g_previous.read(apu, address, value);
  QvSndLockstep* c = QvSndLockstepFind(apu);
  if (!c || !c->active) return;
  // Lower-case kinds are reads and upper-case ones writes. The index is relative to the first
  // register of the group, so a read of $F6 is queued as port 2 and one of $FE as timer 1.
  if (address == 0xF3)
    Queue(c, 'd', uint8_t(apu->dspAddress & 0x7F), value, c->currentPc, apu->cycles);
  else if (address >= 0xF4 && address <= 0xF7)
    Queue(c, 'p', uint8_t(address - 0xF4), value, c->currentPc, apu->cycles);
  else if (address >= 0xFD && address <= 0xFF)
    Queue(c, 't', uint8_t(address - 0xFD), value, c->currentPc, apu->cycles);
}

void QvSndLockstepOnWrite(QvSnesApu* apu, uint16_t address, uint8_t value) {
  if (g_previous.write) g_previous.write(apu, address, value);
  QvSndLockstep* c = QvSndLockstepFind(apu);
  // The store watch runs even without a checker or while comparing is off; with no checker its PC
  // is 0.
  QvSndLockstepStoreWatch(apu, address, value, c ? c->currentPc : 0);
  if (!c || !c->active) return;
  if (address >= kDataFirst && address <= kDataLast) {
    Queue(c, 'R', 0, value, address, apu->cycles);
  } else if (address == 0xF1 || (address >= 0xFA && address <= 0xFC)) {
    Queue(c, 'C', uint8_t(address), value, c->currentPc, apu->cycles);
  } else if (address == 0xF3) {
    // The store's dummy read; the store itself arrives from the DSP write hook.
    const QvSndLockstepEvent* e = Newest(c);
    // Each opcode fetch queues an 'O', so a newest event of kind 'd' belongs to this same
    // instruction and an earlier instruction's read is not removed. This relies on the write hook
    // running before the DSP write hook; otherwise the newest event would be the 'D'.
    if (e && e->kind == 'd' && e->a == uint8_t(apu->dspAddress & 0x7F)) c->eventCount--;
  } else if (address >= 0xF4 && address <= 0xF7) {
    const uint8_t port = uint8_t(address - 0xF4);
    const QvSndLockstepEvent* e = Newest(c);
    // The dummy read of a port store is taken back in the same way before the write itself is
    // queued.
    if (e && e->kind == 'p' && e->a == port) c->eventCount--;
    Queue(c, 'P', port, value, c->currentPc, apu->cycles);
  }
}

void QvSndLockstepOnDspWrite(QvSnesApu* apu, uint8_t reg, uint8_t value) {
  if (g_previous.dspWrite) g_previous.dspWrite(apu, reg, value);
  QvSndLockstep* c = QvSndLockstepFind(apu);
  if (c && c->active) Queue(c, 'D', reg, value, c->currentPc, apu->cycles);
}

// ---- The machine's hooks ----

void QvSndLockstepOnMachineStep(void* checker, uint16_t address, uint64_t cycle) {
  auto* c = static_cast<QvSndLockstep*>(checker);
  const QvSndLockstepEvent e{'O', 0, 0, address, uint32_t(cycle)};
  QvSndLockstepMatch(c, &e);
  // The match above may have ended the comparison, so active is tested again before a snapshot is
  // used.
  if (address != kJoinPc || !c->active || c->snapshotCount == 0) return;
  QvSndLockstepSnapshot& s = c->snapshots[c->snapshotHead];
  // The main loop also reaches kJoinPc from places where no snapshot is taken. The oldest snapshot
  // then belongs to a later pass and stays queued until its cycle comes.
  if (s.cycle != uint32_t(cycle)) return;
  // Must come before the compare, so that whatever the machine still has to write up to this cycle
  // is in its RAM.
  QvSoundMachineCatchUp(c->machine);
  QvSndLockstepCompareRam(c, &s, uint32_t(cycle));
  if (c->snapshotCount > 0) {  // a mismatch has emptied them
    c->snapshotHead = (c->snapshotHead + 1) % kQvSndLockstepSnapshots;
    c->snapshotCount--;
  }
}

void QvSndLockstepOnMachineEvent(void* checker, int kind, uint8_t a, uint8_t b, uint64_t cycle) {
  auto* c = static_cast<QvSndLockstep*>(checker);
  const QvSndLockstepEvent e{uint8_t(kind), a, b, c->machine->instrPc, uint32_t(cycle)};
  QvSndLockstepMatch(c, &e);
}

void QvSndLockstepOnMachineRamWrite(void* checker, uint16_t address, uint8_t value, uint64_t cycle) {
  // The same bounds as in QvSndLockstepOnWrite. If they differed, one side would raise events that
  // have no partner on the other.
  if (address < kDataFirst || address > kDataLast) return;
  auto* c = static_cast<QvSndLockstep*>(checker);
  const QvSndLockstepEvent e{'R', 0, value, address, uint32_t(cycle)};
  QvSndLockstepMatch(c, &e);
}

static bool Outside(int64_t first, int64_t last) { return first < 0x0200 || last > kDataLast; }

// Looks at all eight voices, even silent ones, so a sample can be marked although the memory in
// question was not heard.
int QvSndLockstepTaint(const QvSoundMachine* m) {
  const QvSndDsp& d = m->dsp;
  for (const QvSnesDspVoice& v : d.voices) {
    // A sample block is 9 bytes long, so its last byte is at +8. A block at $F156 ends at $F15E
    // and passes; one at $F157 does not.
    if (Outside(v.blockAddress, int64_t(v.blockAddress) + 8)) return 1;
    // A directory entry is four bytes, the start and loop addresses. The sum is kept in 64 bits,
    // so an entry past $FFFF counts as outside instead of wrapping round to low memory.
    const int64_t entry = int64_t(d.directory) + 4 * int64_t(v.source);
    if (Outside(entry, entry + 3)) return 1;
  }
  // An echo length of 0 still uses one 4-byte frame. A buffer at $F15B then ends at $F15E and
  // passes, while one at $F15C is marked.
  const int64_t length = d.echoLength > 4 ? d.echoLength : 4;
  const int64_t last = int64_t(d.echoBuffer) + length - 1;
  return Outside(d.echoBuffer, last) || last > 0xFFFF ? 1 : 0;
}

void QvSndLockstepOnMachineSamples(void* checker, const int16_t* frames, int count) {
  auto* c = static_cast<QvSndLockstep*>(checker);
  if (!c->active) return;
  // The sink is handed the batch before the machine counts it.
  const uint64_t first = c->machine->samplesMade;
  const int taint = QvSndLockstepTaint(c->machine);
  QvSndLockstepMachineBatch(c, frames, count, first, taint);
  SamplesPush(&c->machineSamples, frames, count, first, uint8_t(taint));
}

void QvSndLockstepTestReset() {
  for (QvSndLockstep& c : g_checkers) {
    if (c.apu) QvSndLockstepFree(c.apu);
    c = QvSndLockstep{};
  }
  g_previous = QvSnesApuHooks{};
  g_setUp = 0;
  if (g_file) fclose(g_file);
  g_file = nullptr;
  g_counters = QvSndLockstepCounters{};
  QvEnvForget(&g_outSw);
  QvEnvForget(&g_rejoinSw);
  QvSndLockstepCoverageTestReset();
}

void QvSndLockstepCloseFile() {
  if (g_file) fclose(g_file);
  // Cleared so that later report lines go to standard output only and a second call does nothing.
  g_file = nullptr;
}
