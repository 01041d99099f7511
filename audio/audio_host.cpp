/*
 * Creates a sound side, runs it for a given number of APU cycles, and passes port bytes in and
 * samples out. Creation settles on one of three sides, and from then on QvAudioMachineActive
 * decides whose ports, RAM and cycle count are visible. Run requests by frame, master clock,
 * target cycle or quantum meet in QvAudioRunApu, which returns the cycles really run; the frame,
 * master and target runs settle that figure against the host's carry, so overshoot is paid back
 * later. Samples reach the FIFO from the machine's sink or from the reference's ring. Switches,
 * hooks, counters and the cost table are shared by the whole process.
 */
#include "audio/audio_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/apu_tape.h"
#include "audio/driver_upload.h"
#include "audio/snd_lockstep.h"
#include "audio/sndt.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/snes_spc.h"
#include "audio/sound_captures.h"
#include "audio/sound_machine.h"
#include "base/env_switch.h"
#include "base/note.h"
#include "data/asset_container.h"
#include "oracle/snes.h"

// The nominal frame by parity: two frames are the APU cycles of two console
// frames of 357,368 master cycles.
static constexpr double kFrameOdd = 17088.0;
// Four master cycles shorter than the odd frame: 17,088 - 4 x 0.0478162566 = 17,087.8087.
static constexpr double kFrameEven = 17087.808734973474;
// 500 frames of the reference S-DSP's 1,024-frame ring.
static constexpr int64_t kRefSlice = 16000;
// Must stay a power of two, because QvAudioRefSamplesTake masks ring slots with kRefRing - 1.
static constexpr int kRefRing = 1024;
// The driver's main-loop head, where the machine can take over.
static constexpr uint16_t kJoinPc = 0x0299;
// Sound data in the ROM image ends below here.
static constexpr int32_t kRomSoundEnd = 0x76000;
static constexpr uint32_t kKindDriverBlock = 28;
static constexpr uint32_t kKindSample = 30;
static constexpr uint32_t kKindCostTable = 35;

static QvEnvSwitch g_spcSw{"QV_AUDIO_SPC"};
static QvEnvSwitch g_quantumSw{"QV_AUDIO_QUANTUM"};
static QvEnvSwitch g_spcClockSw{"QV_AUDIO_SPCCLOCK"};
static QvEnvSwitch g_portTraceSw{"QV_AUDIO_PORTTRACE"};
static QvEnvSwitch g_aramByteSw{"QV_AUDIO_ARAMBYTE"};
static QvEnvSwitch g_runTraceSw{"QV_AUDIO_RUNTRACE"};

// Negative marks a switch not yet read. Once cached, a later change of the environment has no
// effect until QvAudioHostTestReset.
static int32_t g_spcMode = -1;
static int32_t g_quantum = -1;
static int32_t g_aramByte = -2;  // -2 not read, -1 none
static int64_t g_framesRun = 0;
static uint64_t g_runTotal = 0;
static uint64_t g_runOutside = 0;
static int g_diagDone = 0;

// Set on the first attempt, not on success: a failed build leaves g_costTable null and is not
// repeated for later hosts.
static int g_costMade = 0;
static QvSndtCost* g_costTable = nullptr;

static QvAudioHostHooks g_hooks{};

// The struct is copied, so the caller's may go out of scope, but whatever its user pointer refers
// to must outlive the hooks' use. The slots serve every host of the process.
void QvAudioHostHooksSet(const QvAudioHostHooks* hooks) { g_hooks = hooks ? *hooks : QvAudioHostHooks{}; }

// ---- The slots ----

static void DiagInit() {
  if (g_diagDone) return;
  g_diagDone = 1;
  if (g_hooks.diagInit) g_hooks.diagInit(g_hooks.user);
  else QvAudioDiagInit();
}

// The lockstep's slots: empty, they call the driver lockstep itself; a test
// plugs observers into them.
static void LockstepOpen(QvAudioHost* h) {
  if (g_hooks.lockstepOpen) g_hooks.lockstepOpen(g_hooks.user, h->reference, h->machine, 1);
  else QvSndLockstepOpen(h->reference, h->machine, 1);
}

static int LockstepActive(QvAudioHost* h) {
  return g_hooks.lockstepActive ? g_hooks.lockstepActive(g_hooks.user) : QvSndLockstepActive(h->reference);
}

// ---- Switches ----

int32_t QvAudioSpcMode() {
  if (g_spcMode < 0) {
    const char* v = QvEnvValue(&g_spcSw);
    // The comparison is exact, so "REF" or an unset switch selects the machine, mode 1.
    g_spcMode = v && strcmp(v, "ref") == 0 ? 0 : v && strcmp(v, "lockstep") == 0 ? 2 : 1;
  }
  return g_spcMode;
}

int QvAudioPortTrace() { return QvEnvSet(&g_portTraceSw); }

int32_t QvAudioQuantum() {
  if (g_quantum < 0) {
    // A value out of range is replaced, not clamped: 0 and 2,000,000 both give 16.
    long q = QvEnvLong(&g_quantumSw, 16);
    // A quantum of nothing would leave every port wait of the boot upload
    // without a cycle run.
    g_quantum = q >= 1 && q <= 1000000 ? int32_t(q) : 16;
  }
  return g_quantum;
}

// The audio-RAM address that the frame's port trace shows, or -1.
static int32_t AramByteAddress() {
  if (g_aramByte == -2) {
    // Stored before parsing, so an absent or unusable value counts as read and is not parsed
    // again.
    g_aramByte = -1;
    const char* v = QvEnvValue(&g_aramByteSw);
    if (v && *v) {
      char* end = nullptr;
      unsigned long a = strtoul(v, &end, 16);
      // Trailing text is tolerated ("1Fzz" gives 0x1F), while text without leading hex digits or
      // an address above 0xFFFF leaves the trace without a RAM byte.
      if (end != v && a <= 0xFFFF) g_aramByte = int32_t(a);
    }
  }
  return g_aramByte;
}

int64_t QvAudioFramesRun() { return g_framesRun; }
uint64_t QvAudioApuRunTotal() { return g_runTotal; }
uint64_t QvAudioApuRunOutside() { return g_runOutside; }

// ---- The timeline's side ----

static int64_t SideRun(void* user, int64_t apuCycles) {
  // Runs asked for by the timeline pass the tape and raise the run total like the others, but
  // leave the host's carry as it is.
  return QvAudioRunApu(static_cast<QvAudioHost*>(user), apuCycles);
}

static uint8_t SideAramByte(void* user, uint16_t address) {
  uint8_t* ram = QvAudioAram(static_cast<QvAudioHost*>(user));
  return ram ? ram[address] : 0;
}

static void BindSide(QvAudioHost* h, int64_t* loadRunCounter) {
  QvAudioSide side{SideRun, SideAramByte, h, loadRunCounter};
  QvAudioTimelineBindSide(&side);
}

void QvAudioSetLoadRunCounter(QvAudioHost* host, int64_t* counter) {
  // Binds the whole side again, not just the counter, so this host also becomes the timeline's
  // side if another one was.
  if (host) BindSide(host, counter);
}

// ---- The cost table ----

// Times block 0 of the driver and the boot program into a new table.
static QvSndtCost* BuildCostTable(QvAudioHost* h, const uint8_t* rom, int32_t romLength) {
  // Block 0 comes from the ROM whenever the ROM holds it.
  const int32_t mode = h->sideMode;
  h->sideMode = 0;
  const int gathered = QvAudioGatherBlocks(h, rom, romLength);
  // Restored before the first return below, so a failed gather can't leave the host in mode 0.
  h->sideMode = mode;
  if (!gathered || !h->blockBytes[0]) return nullptr;
  const uint32_t dest = h->blockDestination[0];
  const uint32_t len = h->blockLength[0];
  // The driver block may end exactly where the boot program starts but not reach past it, since
  // the boot program is copied over that place next. Both operands come from 16-bit fields, so the
  // sum can't wrap.
  if (dest + len > kQvSndtBootRom) return nullptr;
  uint8_t* image = static_cast<uint8_t*>(calloc(65536, 1));
  QvSndtCost* table = static_cast<QvSndtCost*>(calloc(kQvSndtRecordCount, sizeof(QvSndtCost)));
  int ok = image && table;
  if (ok) {
    memcpy(image + dest, h->blockBytes[0], len);
    memcpy(image + kQvSndtBootRom, QvSnesIplRom(), 64);
    // Both walks add to one table, and the second runs only if the first succeeded. The boot
    // program lies at the very top of the 64 KB space, so its end, 0x10000, is passed as 0 in 16
    // bits. A table with one half missing is thrown away below.
    ok = QvSndtWalk(table, image, uint16_t(dest), uint16_t(dest + len)) &&
         QvSndtWalk(table, image, kQvSndtBootRom, 0);
  }
  free(image);
  if (!ok) {
    free(table);
    return nullptr;
  }
  return table;
}

// The first call with a host settles the table for the process: later calls get the same pointer
// whatever ROM or container they bring. The container's ready-made table is preferred, and an
// unreadable one falls through to timing the driver code. The result may be null, which the caller
// has to handle.
const QvSndtCost* QvAudioCostTable(QvAudioHost* host, const uint8_t* rom, int32_t romLength) {
  if (g_costMade) return g_costTable;
  // Returns before the attempt is marked as made, so a call without a host doesn't spoil a later
  // one.
  if (!host) return nullptr;
  g_costMade = 1;
  uint32_t size = 0;
  const uint8_t* image = host->container ? QvAssetFind(host->container, kKindCostTable, 0, &size) : nullptr;
  if (image) {
    QvSndtCost* table = static_cast<QvSndtCost*>(calloc(kQvSndtRecordCount, sizeof(QvSndtCost)));
    if (table && QvSndtLoad(table, image, size)) {
      g_costTable = table;
      return g_costTable;
    }
    free(table);
    QvNote("[audio] the container's sound cost table is unreadable\n");
  }
  g_costTable = BuildCostTable(host, rom, romLength);
  return g_costTable;
}

// ---- Creation and teardown ----

QvAudioHost* QvAudioCreate(const uint8_t* rom, int32_t romLength, const QvAssetContainer* container, int instant) {
  uint32_t size = 0;
  // A container counts only if it holds driver block 0. Otherwise it is ignored altogether and the
  // ROM must reach kRomSoundEnd.
  const int fromContainer = container && QvAssetFind(container, kKindDriverBlock, 0, &size) != nullptr;
  if (!fromContainer && !(rom && romLength >= kRomSoundEnd)) return nullptr;
  DiagInit();
  QvAudioHost* h = static_cast<QvAudioHost*>(calloc(1, sizeof(QvAudioHost)));
  QvSnes* stub = static_cast<QvSnes*>(calloc(1, sizeof(QvSnes)));
  if (!h || !stub) {
    free(h);
    free(stub);
    return nullptr;
  }
  h->consoleStub = stub;
  h->rom = rom;
  h->romLength = rom ? romLength : 0;
  h->container = fromContainer ? container : nullptr;
  // Counting stops at the first gap: with entries 1, 2 and 4 the count is 2.
  if (h->container)
    while (QvAssetFind(h->container, kKindSample, uint32_t(h->sampleCount + 1), &size)) h->sampleCount++;
  h->frameParity = 1;
  QvAudioCallSettingsInit(&h->call);

  h->reference = QvSnesApuCreate(stub);
  if (!h->reference) {
    free(stub);
    free(h);
    return nullptr;
  }
  QvSnesApuReset(h->reference);

  h->sideMode = QvAudioSpcMode();
  if (h->sideMode == 1 || h->sideMode == 2) {
    // Needs the container and ROM fields set above, because the table is loaded or built from
    // them.
    const QvSndtCost* costs = QvAudioCostTable(h, rom, h->romLength);
    h->machine = costs ? QvSoundMachineCreate(costs) : nullptr;
    if (!h->machine) {
      QvNote("[audio] the sound machine has no cost table -- the reference SPC700 runs\n");
      // Lockstep falls back as well. The steps below test the mode again, so the fallback host
      // gets the reference's port trace and no machine hooks.
      h->sideMode = 0;
    }
  }
  if (h->sideMode == 1) {
    // Only machine mode plugs the FIFO into the machine here; in lockstep the FIFO is filled from
    // the reference's ring by QvAudioRefSamplesTake.
    QvSoundMachineSetSampleSink(h->machine, QvAudioFifoPush, h);
    h->machine->heard = 1;
    if (g_hooks.dspLogAttach) g_hooks.dspLogAttach(g_hooks.user, h->machine);
    else QvAudioDspLogAttach(h->machine);
  } else if (h->sideMode == 2) {
    LockstepOpen(h);
  }
  if (g_hooks.mixerStart) g_hooks.mixerStart(g_hooks.user, h->reference);
  else QvAudioMixerStart(h->reference);
  if (QvEnvSet(&g_portTraceSw) && h->sideMode == 0) {
    if (g_hooks.portTraceInstall) g_hooks.portTraceInstall(g_hooks.user, h->reference);
    else QvAudioPortTraceInstall(h->reference);
  }

  BindSide(h, nullptr);
  h->uploaded = instant ? QvAudioGatherBlocks(h, rom, h->romLength) : QvAudioIplUpload(h, rom, h->romLength);
  h->uploaded = h->uploaded ? 1 : 0;
  // Comes after the upload so that frames produced while it ran are discarded: the FIFO is emptied
  // and the ring position moved up to the present.
  QvAudioFifoReset(h);
  // A failed upload still yields a usable host, so callers must ask QvAudioIsUploaded rather than
  // test for null.
  if (!h->uploaded) QvNote("[audio] $C7 upload did not complete -- running silent\n");
  return h;
}

QvAudioHost* QvAudioCreateInstant(const uint8_t* rom, int32_t romLength, const QvAssetContainer* container) {
  return QvAudioCreate(rom, romLength, container, 1);
}

QvAudioHost* QvAudioCreateUpload(const uint8_t* rom, int32_t romLength, const QvAssetContainer* container) {
  return QvAudioCreate(rom, romLength, container, 0);
}

// Observers are released first, while the APU and machine they were given still exist; the stub
// goes after the APU that was created on it. The ROM image and the container are borrowed and stay
// with the caller, and the cost table outlives the host.
void QvAudioFree(QvAudioHost* host) {
  if (!host) return;
  if (g_hooks.mixerFlush && host->reference) g_hooks.mixerFlush(g_hooks.user, host->reference);
  else if (host->reference) QvAudioMixerRelease(host->reference);
  if (host->machine) {
    if (host->sideMode == 2) {
      if (g_hooks.lockstepFree) g_hooks.lockstepFree(g_hooks.user);
      else QvSndLockstepFree(host->reference);
    }
    QvSoundMachineFree(host->machine);
  }
  QvSnesApuFree(host->reference);
  const QvAudioTimeline* tl = QvAudioTimelineGet();
  // Unbinds only if the timeline still points at this host; a host created later may have taken
  // its place.
  if (tl->sideBound && tl->side.user == host) QvAudioTimelineBindSide(nullptr);
  free(host->consoleStub);
  free(host);
}

// ---- Running the side ----

void QvAudioRunFrame(QvAudioHost* host) {
  if (!host) return;
  g_framesRun++;
  if (QvEnvSet(&g_spcClockSw))
    QvNote("spcclock pass%ld total=%lld carry=%.1f\n", long(g_framesRun), (long long)g_runTotal, host->carry);
  const double nominal = host->frameParity ? kFrameOdd : kFrameEven;
  if (QvEnvSet(&g_portTraceSw)) {
    const int active = QvAudioMachineActive(host);
    char line[160];
    int n = snprintf(line, sizeof line, "porttrace FRAME n=%ld apuc=%llu carry=%.1f spcpc=%04X", long(g_framesRun),
                     (unsigned long long)QvAudioApuCycles(host), host->carry,
                     active ? 0u : unsigned(host->reference->processor->pc));
    const int32_t a = AramByteAddress();
    if (a >= 0 && n > 0 && n < int(sizeof line))
      snprintf(line + n, sizeof line - size_t(n), " aram[%04X]=%02X", unsigned(a), QvAudioAram(host)[a]);
    QvNote("%s\n", line);
  }
  // Flipped before the early return below, so a muted frame still uses up its turn in the odd and
  // even sequence.
  host->frameParity ^= 1;
  const double total = nominal + host->carry;
  // The side is already ahead by a frame or more. With a carry of -20,000 the total is -2,912:
  // nothing runs, and that remainder is left for the next frame to work off.
  if (total < 1.0) {
    host->carry = total;
    host->frameMuted = 1;
    return;
  }
  host->frameMuted = 0;
  const int64_t ran = QvAudioRunApu(host, int64_t(total));
  // Keeps the fraction cut off by the cast, and also whatever the tape withheld from the run.
  host->carry = total - double(ran);
  if (host->sideMode == 2) {
    if (g_hooks.lockstepNote) g_hooks.lockstepNote(g_hooks.user);
    else QvSndLockstepNote(host->reference);
  }
}

// Runs part of a frame early. The cycles really run are taken off the carry, so the next
// QvAudioRunFrame asks for that much less; the fraction lost in the cast is never charged and so
// stays due.
void QvAudioRunMaster(QvAudioHost* host, int64_t master) {
  if (!host || master <= 0) return;
  const int64_t ran = QvAudioRunApu(host, int64_t(double(master) * kQvApuPerMaster));
  host->carry -= double(ran);
}

void QvAudioRunTo(QvAudioHost* host, uint64_t apuCycle) {
  if (!host) return;
  const uint64_t now = QvAudioApuCycles(host);
  // A target already passed is no error: the side can't go back, so nothing runs and the carry
  // stays.
  if (apuCycle <= now) return;
  const int64_t ran = QvAudioRunApu(host, int64_t(apuCycle - now));
  host->carry -= double(ran);
}

void QvAudioSkipMaster(QvAudioHost* host, int64_t master) {
  if (!host || master <= 0) return;
  // Charges the time without running anything. Skipping 357,368 master cycles takes about 17,088
  // off the carry, which uses up a whole frame's run.
  host->carry -= double(master) * kQvApuPerMaster;
}

void QvAudioRunQuantum(QvAudioHost* host) {
  if (!host) return;
  // The carry is left alone, so these cycles come on top of the frame's amount; g_runOutside keeps
  // count of them.
  g_runOutside += uint64_t(QvAudioRunApu(host, QvAudioQuantum()));
}

// The reference stands in for the machine, one instruction at a time, until
// its driver reaches the main-loop head; there the machine takes its state
// and runs the rest of the cycles.
static int64_t RunStandIn(QvAudioHost* h, int64_t n) {
  QvSnesApu* ref = h->reference;
  int64_t ran = 0;
  int joinTried = 0;
  while (ran < n) {
    // The join is tried at most once per call. If it is refused, the reference goes on for the
    // rest of this run and the next call may try again.
    if (!joinTried && ref->processor->pc == kJoinPc && !ref->processor->resetPending) {
      joinTried = 1;
      int joined = 1;
      if (g_hooks.adoptApu) joined = g_hooks.adoptApu(g_hooks.user, h->machine, ref);
      else QvSoundMachineAdoptApu(h->machine, ref);
      if (joined) {
        QvSoundMachineSetSampleSink(h->machine, QvAudioFifoPush, h);
        // From here QvAudioMachineActive is true, so ports, RAM and cycle count are read from the
        // machine. The sink is set before the machine runs, or its first frames would miss the
        // FIFO.
        h->referenceStandsIn = 0;
        return ran + QvSoundMachineRun(h->machine, n - ran);
      }
    }
    const uint32_t before = ref->cycles;
    QvSnesApuRun(ref, 1);
    // Unsigned 32-bit subtraction stays right when the counter wraps: from 0xFFFFFFFE to 3 gives
    // 5.
    ran += uint32_t(ref->cycles - before);
    // Taken after each instruction, because once the machine is active QvAudioRefSamplesTake
    // returns at once and frames still in the ring would be lost.
    QvAudioRefSamplesTake(h);
  }
  return ran;
}

int64_t QvAudioRefRun(QvAudioHost* host, int64_t apuCycles) {
  if (!host || apuCycles <= 0) return 0;
  QvSnesApu* ref = host->reference;
  const int lockstep = host->sideMode == 2 && host->machine;
  if (lockstep) {
    if (g_hooks.lockstepArmRunLength) g_hooks.lockstepArmRunLength(g_hooks.user, apuCycles);
    else QvSndLockstepArmRunLength(ref);
  }
  const uint32_t before = ref->cycles;
  int64_t ran = 0;
  while (ran < apuCycles) {
    const int64_t left = apuCycles - ran;
    // A slice yields about 500 frames, under the ring's 1,024, so none is overwritten before it is
    // taken. A slice may overshoot, and the loop counts what really ran.
    ran += QvSnesApuRun(ref, int32_t(left < kRefSlice ? left : kRefSlice));
    QvAudioRefSamplesTake(host);
  }
  if (lockstep && LockstepActive(host)) {
    // The reference's counter wraps at 2^32 and the machine's does not: the
    // two stand at the same count modulo 2^32.
    const uint32_t target = uint32_t(uint64_t(before) + uint64_t(apuCycles));
    // The machine is steered to the requested end, not by the request's length, so its earlier
    // overshoot is deducted. With before 0xFFFFFFF0 and 0x20 cycles asked, the target is 0x10; a
    // machine at 0xFFFFFFF4 is due 28 cycles. Zero or less means it is already there and doesn't
    // run.
    const int64_t due = int32_t(target - uint32_t(QvSoundMachineCycles(host->machine)));
    const int64_t machineRan = due > 0 ? int64_t(QvSoundMachineRun(host->machine, due)) : 0;
    if (g_hooks.lockstepRun) g_hooks.lockstepRun(g_hooks.user, ref, ran, machineRan);
    else QvSndLockstepRun(ref, ran, machineRan);
  }
  return ran;
}

// The result can be less than asked, when the tape bends the run, or more, when the last
// instruction overshoots. Callers that keep a balance must use the returned count.
int64_t QvAudioRunApu(QvAudioHost* host, int64_t apuCycles) {
  if (!host) return 0;
  const int64_t n = QvApuTapeBend(host, apuCycles);
  if (n <= 0) return 0;
  int64_t ran = 0;
  if (host->sideMode == 1 && host->referenceStandsIn && host->machine) {
    ran = RunStandIn(host, n);
  } else if (host->sideMode == 1 && host->machine) {
    ran = QvSoundMachineRun(host->machine, n);
  } else {
    ran = QvAudioRefRun(host, n);
  }
  g_runTotal += uint64_t(ran);
  if (QvEnvSet(&g_runTraceSw)) {
    uint8_t out[4];
    QvAudioReadPorts(host, nullptr, out);
    QvNote("spcrun %d %d %02X%02X%02X%02X%c", int(n), int(ran), out[0], out[1], out[2], out[3], '\n');
  }
  return ran;
}

// ---- Ports ----

uint8_t QvAudioPortRead(QvAudioHost* host, int port) {
  if (!host) return 0;
  if (QvAudioMachineActive(host)) return QvSoundMachineReadPort(host->machine, port & 3);
  return host->reference->outputs[port & 3];
}

uint8_t QvAudioPortReadSynced(QvAudioHost* host, int port) {
  if (!host) return 0;
  // Lets the timeline bring the side up to date first; QvAudioPortRead shows the port as the side
  // last left it.
  QvAudioTimelineCatchUp();
  return QvAudioPortRead(host, port);
}

void QvAudioPortWriteRaw(QvAudioHost* host, int port, uint8_t value) {
  if (!host) return;
  // The reference is passed over only when the machine has taken over. While it stands in, and in
  // lockstep, both sides get the byte, so their inputs agree.
  if (!(host->sideMode == 1 && !host->referenceStandsIn)) host->reference->inputs[port & 3] = value;
  if (host->sideMode != 0 && host->machine) QvSoundMachineWritePort(host->machine, port & 3, value);
}

void QvAudioPortWriteTimed(QvAudioHost* host, int port, uint8_t value) {
  if (!host) return;
  // The order matters: the side catches up, then the tape check may run it further, and only then
  // does the byte appear. Written earlier, it would be seen by driver code that belongs to the
  // time before the store.
  QvAudioTimelineCatchUp();
  if (QvApuTapeLoad()) QvAudioTapeCheck(host, port & 3, value);
  QvAudioPortWriteRaw(host, port, value);
  if (QvEnvSet(&g_portTraceSw)) {
    const QvAudioTimeline* tl = QvAudioTimelineGet();
    uint8_t out[4];
    QvAudioReadPorts(host, nullptr, out);
    QvNote("porttrace CPU $214%d = %02X apuc=%llu out=%02X%02X%02X%02X v=%d h=%d\n", port & 3, value,
           (unsigned long long)QvAudioApuCycles(host), out[0], out[1], out[2], out[3], tl->active ? tl->line : -1,
           tl->active ? tl->h : -1);
  }
}

void QvAudioWritePort(QvAudioHost* host, int port, uint8_t value) {
  if (!host) return;
  port &= 3;
  // Differs from QvAudioPortWriteTimed in that the timeline is not asked to catch up first.
  if (QvApuTapeLoad()) QvAudioTapeCheck(host, port, value);
  QvAudioPortWriteRaw(host, port, value);
}

void QvAudioReadPorts(QvAudioHost* host, uint8_t in[4], uint8_t out[4]) {
  if (!host) return;
  const int machine = QvAudioMachineActive(host);
  const uint8_t* i = machine ? host->machine->portsIn : host->reference->inputs;
  const uint8_t* o = machine ? host->machine->portsOut : host->reference->outputs;
  if (in) memcpy(in, i, 4);
  if (out) memcpy(out, o, 4);
}

// ---- Queries ----

int QvAudioMachineActive(const QvAudioHost* host) {
  return host && host->sideMode == 1 && !host->referenceStandsIn && host->machine ? 1 : 0;
}

uint64_t QvAudioApuCycles(const QvAudioHost* host) {
  if (!host) return 0;
  return QvAudioMachineActive(host) ? QvSoundMachineCycles(host->machine) : host->reference->cycles;
}

uint8_t* QvAudioAram(QvAudioHost* host) {
  if (!host) return nullptr;
  // The pointer changes when the machine takes over from the reference, so fetch it again after a
  // run instead of keeping it.
  return QvAudioMachineActive(host) ? host->machine->ram : host->reference->ram;
}

uint32_t QvAudioAramHash(QvAudioHost* host) {
  const uint8_t* ram = QvAudioAram(host);
  if (!ram) return 0;
  uint32_t hash = 0x811C9DC5u;
  // 32-bit FNV-1a over the full 64 KB; the multiplication is meant to wrap.
  for (int i = 0; i < 65536; i++) hash = (hash ^ ram[i]) * 16777619u;
  return hash;
}

int QvAudioVoiceCount(const QvAudioHost* host) {
  if (!host) return 0;
  if (QvAudioMachineActive(host)) return QvSoundMachineVoiceCount(host->machine);
  int count = 0;
  // On the reference a voice counts as sounding while its envelope is not zero.
  for (const QvSnesDspVoice& v : host->reference->dsp->voices)
    if (v.envelope != 0) count++;
  return count;
}

int QvAudioIsUploaded(const QvAudioHost* host) { return host ? host->uploaded : 0; }

int QvAudioHasContainer(const QvAudioHost* host) { return host && host->container ? 1 : 0; }

// ---- The sample FIFO ----

void QvAudioFifoPush(void* context, const int16_t* frames, int count) {
  QvAudioHost* h = static_cast<QvAudioHost*>(context);
  if (!h || !frames) return;
  for (int i = 0; i < count; i++) {
    // When full, the oldest frame gives way. With fifoRead at 65,535 it moves to 0 and the fill
    // drops to 65,535, so the new frame lands in slot 65,535, the one just freed. The 0xFFFF masks
    // rely on kQvAudioFifoFrames being 65,536.
    if (h->fifoFill >= uint32_t(kQvAudioFifoFrames)) {
      h->fifoRead = (h->fifoRead + 1) & 0xFFFF;
      h->fifoDropped++;
      h->fifoFill = kQvAudioFifoFrames - 1;
    }
    const uint32_t at = (uint32_t(h->fifoRead) + h->fifoFill) & 0xFFFF;
    h->fifo[at][0] = frames[2 * i];
    h->fifo[at][1] = frames[2 * i + 1];
    h->fifoFill++;
  }
}

void QvAudioFifoReset(QvAudioHost* host) {
  if (!host) return;
  host->fifoRead = 0;
  host->fifoFill = 0;
  host->refRingPosition = host->reference->dsp->ringPosition;
}

void QvAudioRefSamplesTake(QvAudioHost* host) {
  if (!host || QvAudioMachineActive(host)) return;
  const QvSnesDsp* d = host->reference->dsp;
  // The 16-bit difference survives the wrap: from 65,530 to 5 is 11 new frames. Takes must
  // therefore come less than 65,536 frames apart.
  int count = uint16_t(d->ringPosition - host->refRingPosition);
  uint16_t first = host->refRingPosition;
  // The ring holds just the latest 1,024 frames. With 1,500 new ones, 476 are already overwritten:
  // they are counted as dropped and the start moves past them.
  if (count > kRefRing) {
    host->fifoDropped += count - kRefRing;
    first = uint16_t(first + (count - kRefRing));
    count = kRefRing;
  }
  host->refRingPosition = d->ringPosition;
  if (count == 0) return;
  int16_t frames[kRefRing][2];
  for (int i = 0; i < count; i++) {
    const int slot = (first + i) & (kRefRing - 1);
    frames[i][0] = d->ring[slot][0];
    frames[i][1] = d->ring[slot][1];
  }
  QvAudioFifoPush(host, &frames[0][0], count);
  if (host->sideMode == 2) {
    // One frame is made per 32 APU cycles, so the rounded-up quotient is the number made so far.
    // At cycle 16,000 with 500 frames taken, the first has index 500 - 500 = 0.
    const int64_t firstIndex = (int64_t(host->reference->cycles) + 31) / 32 - count;
    if (g_hooks.lockstepRefSamples) g_hooks.lockstepRefSamples(g_hooks.user, &frames[0][0], count, firstIndex);
    else QvSndLockstepRefSamples(host->reference, &frames[0][0], count, uint64_t(firstIndex));
  }
}

void QvAudioHostTestReset() {
  QvEnvForget(&g_spcSw);
  QvEnvForget(&g_quantumSw);
  QvEnvForget(&g_spcClockSw);
  QvEnvForget(&g_portTraceSw);
  QvEnvForget(&g_aramByteSw);
  QvEnvForget(&g_runTraceSw);
  g_spcMode = -1;
  g_quantum = -1;
  g_aramByte = -2;
  g_framesRun = 0;
  g_runTotal = 0;
  g_runOutside = 0;
  g_diagDone = 0;
  // Pointers handed out by QvAudioCostTable end here; the next request makes the table anew.
  free(g_costTable);
  g_costTable = nullptr;
  g_costMade = 0;
  g_hooks = QvAudioHostHooks{};
}
