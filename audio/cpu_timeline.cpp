/*
 * Prices a sound call in master cycles while a beam position (line and h) moves through the frame.
 * A start function resets the shared g_tl, then the caller's charges go through
 * QvAudioTimelineAdvance, which cuts them at beam events and lets QvAudioTimelineStep move clock
 * and beam. Step only adds event costs to g_tl.stolen; Advance pays them by stepping again, so the
 * clock runs ahead of cpuCycles. QvAudioTimelineCatchUp turns the clock's progress into APU cycles
 * for the bound side, and QvAudioTimelineEnd does so a last time before it writes the figures and
 * settles the carry.
 */
#include "audio/cpu_timeline.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "data/rom_view.h"
#include "oracle/timing_rules.h"

// Row 2 costs nothing for NMI and HDMA, so a mode 2 call loses cycles only to the refresh. The
// sizes are indexed by the low three bits of a channel's mode byte.
const QvAudioCallModeTable qvAudioCallModes = {
    {{12097, 63.6}, {33034, 79.57333333333334}, {0, 0.0}},
    {1, 2, 2, 4, 4, 4, 2, 4},
    {0x70BA4, 0x70C20, 0x70C9C},
};

static QvAudioTimeline g_tl;
static QvEnvSwitch g_ldframesSw{"QV_AUDIO_LDFRAMES"};
static QvEnvSwitch g_hdmaLinesSw{"QV_AUDIO_HDMALINES"};
static QvEnvSwitch g_hdmaSyncSw{"QV_AUDIO_HDMASYNC"};
static QvEnvSwitch g_costBiasSw{"QV_COSTBIAS"};
static int32_t g_hdmaSyncRead = 0;
static double g_hdmaSync = -1.0;  // below 0: the fixed base
// Carried from line to line and across calls; Clear does not touch it.
static double g_hdmaSyncFraction = 0.0;

// Borrowed pointers: both sources must outlive their use here. The entry wins over the ROM when it
// is long enough.
static const uint8_t* g_hdmaEntry = nullptr;
static uint32_t g_hdmaEntryLen = 0;
static const uint8_t* g_hdmaRom = nullptr;
static int32_t g_hdmaRomLen = 0;

// The game's own byte offsets of its channel set in ROM (bank FD).
static constexpr int32_t kHdmaModeRom = 0x3DC1F8;
static constexpr int32_t kHdmaTableRom[2] = {0x3DC26E, 0x3DC298};
static constexpr int32_t kVblankLine = 225;
static constexpr int32_t kLines = 262;

const QvAudioTimeline* QvAudioTimelineGet() { return &g_tl; }

void QvAudioTimelineBindSide(const QvAudioSide* side) {
  g_tl.side = side ? *side : QvAudioSide{};
  // Bound means runApu is set, which lets the catch-up call it without a further test.
  g_tl.sideBound = side && side->runApu ? 1 : 0;
}

void QvAudioTimelineTapeSet(int drives, int lastLate) {
  g_tl.tapeDrives = drives ? 1 : 0;
  g_tl.tapeLate = lastLate ? 1 : 0;
}

void QvAudioCallSettingsInit(QvAudioCallSettings* s) {
  if (!s) return;
  *s = QvAudioCallSettings{};
  s->callMode = 0;
  s->startLine = 12;
  s->callPoint = 4224;
  s->nmiLength = 4224;
  s->irqLine = -1;
}

// Everything but the wait depth, the bound side and the tape's say.
static void Clear() {
  // A wait entered before the start must stay counted, or its later leave would unbalance the
  // depth.
  QvAudioTimeline keep = g_tl;
  g_tl = QvAudioTimeline{};
  g_tl.waitDepth = keep.waitDepth;
  g_tl.side = keep.side;
  g_tl.sideBound = keep.sideBound;
  g_tl.tapeDrives = keep.tapeDrives;
  g_tl.tapeLate = keep.tapeLate;
}

void QvAudioTimelineStart(int callMode, int startLine) {
  Clear();
  g_tl.active = 1;
  g_tl.cap = kQvTimelineCap;
  // The mode indexes a table of three rows, so anything outside 0-2 becomes 0.
  g_tl.callMode = callMode >= 0 && callMode <= 2 ? callMode : 0;
  // A negative start line would put the beam off the frame; it takes the
  // default like one past the last line.
  g_tl.line = startLine >= 0 && startLine < kLines ? startLine : 12;
  g_tl.h = 0;
  g_tl.irqLine = -1;
}

// Starts a call at the call point after the vblank instead of at a given line. A return of 0
// leaves the timeline as it was, so the caller can still use the plain start.
int QvAudioTimelineStartRule(QvAudioCallSettings* s, double carry) {
  if (!s || !QvAudioRuleOn() || s->ruleOff || s->callMode == 2 || s->nmiOff) return 0;
  Clear();
  g_tl.active = 1;
  g_tl.rule = 1;
  g_tl.callMode = s->callMode >= 0 && s->callMode <= 2 ? s->callMode : 0;
  g_tl.nmiLength = s->nmiLength;
  g_tl.irqLine = s->irqLine;
  // Points into the caller's settings, and the events change the channel state there, so the
  // settings must stay alive during the call.
  g_tl.hdma = s->hdma.mode != 0 ? &s->hdma : nullptr;
  g_tl.hdmaExtraPerLine = double(s->hdmaExtra) / 225.0;
  g_tl.cap = kQvTimelineCap;
  // How far the side has already run into the current frame.
  // Taken modulo the frame before it becomes an integer: a carry too large
  // (or not a number) must not leave the beam off the frame.
  double ahead = carry >= 0 ? 0.0 : std::fmod(std::trunc(carry / -kQvApuPerMaster), double(kQvFrameMaster));
  int64_t lead = ahead >= 0 && ahead < kQvFrameMaster ? int64_t(ahead) : 0;
  int64_t position = (lead + int64_t(kVblankLine) * kQvLineMaster) % kQvFrameMaster;
  g_tl.line = int32_t(position / kQvLineMaster);
  g_tl.h = int32_t(position % kQvLineMaster);
  if (lead < s->callPoint && s->callPoint < kQvFrameMaster) {
    QvAudioTimelineStep(s->callPoint - lead);
    g_tl.stolen = 0;
    g_tl.irqPending = 0;
  }
  s->actualStart = int32_t(s->callPoint > lead ? s->callPoint : lead);
  // The clock already holds the lead-in here. This mark lets the end report the call's own length
  // and lets the trim charge the lead-in alone.
  g_tl.clockAtCallPoint = g_tl.clock;
  g_tl.cpuAtCallPoint = g_tl.cpuCycles;
  return 1;
}

static void ApplyStolen() {
  // Taken before the move: events passed while it is applied steal anew.
  int32_t s = g_tl.stolen;
  g_tl.stolen = 0;
  QvAudioTimelineStep(s);
}

// Charges n cycles of CPU work; stolen time comes on top. From h 0 on a line without HDMA, 600
// cycles run to 536, lose 40 to the refresh and end at h 640: cpuCycles grows by 600, the clock by
// 640.
void QvAudioTimelineAdvance(int64_t n) {
  // Past the cap charges are dropped and the clock stands still, so a waiting caller has to test
  // the clock itself to get out.
  if (!g_tl.active || n <= 0 || g_tl.clock > g_tl.cap) return;
  // With a tape driving, time outside a wait moves only if the last store was late, and then by
  // exactly n, without stolen cycles or an IRQ.
  if (g_tl.tapeDrives && g_tl.waitDepth == 0) {
    if (g_tl.tapeLate) {
      QvAudioTimelineStep(n);
      g_tl.stolen = 0;
      g_tl.irqPending = 0;
    }
    return;
  }
  while (n > 0) {
    if (g_tl.stolen > 0) {
      ApplyStolen();
    } else if (g_tl.irqPending) {
      QvAudioTimelineIrq();
    } else {
      // Stopping at each boundary lets the stolen cycles or a pending IRQ go in before the rest of
      // the CPU work.
      int32_t boundary = g_tl.h <= 535 ? 536 : g_tl.h < 1104 ? 1104 : kQvLineMaster;
      int64_t d = boundary - g_tl.h;
      if (d > n) d = n;
      g_tl.cpuCycles += d;
      QvAudioTimelineStep(d);
      n -= d;
    }
  }
  while (g_tl.stolen > 0) ApplyStolen();
  // Events met by the last part of n are settled before returning, so the next port access sees a
  // clock that includes them.
  if (g_tl.irqPending) QvAudioTimelineIrq();
}

static void HdmaOfLine() {
  // With a block the cost follows its tables line by line; otherwise an average is used.
  if (g_tl.hdma) {
    int32_t cost = QvAudioHdmaLine(g_tl.hdma);
    g_tl.stolen += cost;
    g_tl.hdmaCycles += cost;
    if (QvEnvSet(&g_hdmaLinesSw))
      QvNote("hdmaline nmi%d v=%d cost=%ld on=%d\n", g_tl.nmis, g_tl.line, long(cost), g_tl.hdma->on);
    return;
  }
  // Only whole cycles are stolen and the rest is carried over. An average of 63.6 steals 63, then
  // 64 from 64.2, so the mean holds over many lines.
  double value = g_tl.hdmaExtraPerLine + qvAudioCallModes.modes[g_tl.callMode].hdmaAverage + g_tl.hdmaFraction;
  int32_t whole = int32_t(value);
  g_tl.hdmaFraction = value - whole;
  g_tl.stolen += whole;
  g_tl.hdmaCycles += whole;
}

static uint8_t AramByte(uint16_t address) {
  const QvAudioSide& s = g_tl.side;
  return g_tl.sideBound && s.aramByte ? s.aramByte(s.user, address) : 0;
}

static void NextLine() {
  g_tl.h = 0;
  g_tl.line = g_tl.line + 1 >= kLines ? 0 : g_tl.line + 1;
  // An IRQ line of -1 never matches, and calls not under the rule take no IRQ.
  if (g_tl.rule && g_tl.line == g_tl.irqLine) g_tl.irqPending = 1;
  QvAudioHdmaBlock* b = g_tl.hdma;
  if (b) {
    // Clearing the channels as well stops their cost at once, since the line cost looks at the
    // channels and not at the on flag.
    if (g_tl.line == b->offLine) {
      b->on = 0;
      for (QvAudioHdmaChannel& c : b->channels) c.enabled = 0;
    }
    if (g_tl.line == kVblankLine && b->onFromVblank) b->on = 1;
  }
  if (g_tl.line != kVblankLine) return;
  g_tl.nmis++;
  g_tl.stolen += g_tl.rule ? g_tl.nmiLength : qvAudioCallModes.modes[g_tl.callMode].nmiCost;
  if (QvEnvSet(&g_ldframesSw)) {
    // The side is caught up first so that the RAM bytes in the note belong to this moment.
    QvAudioTimelineCatchUp();
    QvNote("ldframe nmi%d $83=%02X $97=%02X%02X clk=%lld cpu=%lld refresh=%lld hdma=%lld irq=%lld polls=%ld\n",
           g_tl.nmis, AramByte(0x83), AramByte(0x98), AramByte(0x97), (long long)g_tl.clock,
           (long long)g_tl.cpuCycles, (long long)g_tl.refreshCycles, (long long)g_tl.hdmaCycles,
           (long long)g_tl.irqCycles, long(g_tl.polls));
    // With the switch set these counters restart at every vblank, so cpuCycles is then no longer a
    // total for the call.
    g_tl.cpuCycles = 0;
    g_tl.refreshCycles = 0;
    g_tl.hdmaCycles = 0;
    g_tl.irqCycles = 0;
  }
}

// Moves clock and beam by n and fires each event when h reaches it exactly. Costs are left in
// stolen for the caller to pay or drop.
void QvAudioTimelineStep(int64_t n) {
  if (!g_tl.active) return;
  while (n > 0) {
    int32_t next;
    if (g_tl.line == 0 && g_tl.hdma && g_tl.h < 16) next = 16;
    else if (g_tl.h < 536) next = 536;
    else if (g_tl.h < 1104) next = 1104;
    else next = kQvLineMaster;
    int64_t d = next - g_tl.h;
    if (d > n) d = n;
    g_tl.clock += d;
    g_tl.h += int32_t(d);
    n -= d;
    // The step ended short of the event, which stays ahead for a later step. An event therefore
    // fires once per line.
    if (g_tl.h != next) break;
    if (next == 16) {
      int32_t cost = QvAudioHdmaInit(g_tl.hdma);
      g_tl.stolen += cost;
      g_tl.hdmaCycles += cost;
    } else if (next == 536) {
      // An IRQ hold lasts until a fixed beam position, so a refresh inside it makes it no longer.
      if (!g_tl.inIrq) {
        g_tl.stolen += 40;
        g_tl.refreshCycles += 40;
      }
    } else if (next == 1104) {
      if (g_tl.line < kVblankLine) HdmaOfLine();
    } else {
      NextLine();
    }
  }
}

void QvAudioTimelineIrq() {
  g_tl.irqPending = 0;
  // A request that is served too late, on another line or beyond h 1095, is dropped without cost.
  if (g_tl.line != g_tl.irqLine || g_tl.h > 1095) return;
  // From h 100 the hold lasts 996 cycles. It ends before 1104, so the line's HDMA is charged after
  // it.
  int32_t hold = 1096 - g_tl.h;
  g_tl.irqCycles += hold;
  g_tl.inIrq = 1;
  QvAudioTimelineStep(hold);
  g_tl.inIrq = 0;
}

void QvAudioTimelineCatchUp() {
  if (!g_tl.active) return;
  // One line of 1364 cycles owes about 65.22 APU cycles. The side is asked for 65; if it runs 67,
  // the debt becomes -1.78 and later catch-ups ask for less.
  g_tl.apuOwed += double(g_tl.clock - g_tl.catchUpMark) * kQvApuPerMaster;
  g_tl.catchUpMark = g_tl.clock;
  int64_t whole = int64_t(g_tl.apuOwed);
  if (whole <= 0 || !g_tl.sideBound) return;
  int64_t ran = g_tl.side.runApu(g_tl.side.user, whole);
  g_tl.apuRun += ran;
  if (g_tl.side.loadRunCounter) *g_tl.side.loadRunCounter += ran;
  g_tl.apuOwed -= double(ran);
}

void QvAudioTimelinePoll() {
  if (g_tl.active) g_tl.polls++;
}

// Waits may nest. While the depth is above 0, charges count even when a tape drives the timing.
void QvAudioTimelineWaitEnter() { g_tl.waitDepth++; }

void QvAudioTimelineWaitLeave() {
  if (g_tl.waitDepth > 0) g_tl.waitDepth--;
}

void QvAudioTimelineEnd(QvAudioCallSettings* s, double* carry, uint32_t* fifoFill, uint32_t fillAtStart) {
  // Must come before active is cleared, because an inactive timeline does not catch up.
  QvAudioTimelineCatchUp();
  if (s) {
    s->lastPriced = uint64_t(g_tl.clock);
    s->lastFromCallPoint = uint64_t(g_tl.clock - g_tl.clockAtCallPoint);
    s->lastNmis = g_tl.nmis;
    s->lastReturnLine = uint32_t(g_tl.line);
    s->lastPolls = g_tl.polls;
  }
  g_tl.active = 0;
  g_tl.rule = 0;
  // When the trim applies it has already settled the carry, so the cycles run must not be paid as
  // well.
  if (fifoFill && QvAudioTrimCall(s, carry, fifoFill, fillAtStart)) return;
  if (carry) *carry -= double(g_tl.apuRun);
}

// For a call that crossed a vblank, puts the FIFO fill back to its starting level and lets the
// carry pay only for the lead-in. A call point at clock 4224 costs about 201.98 APU cycles. It
// reads the figures the timeline still holds after its end.
int QvAudioTrimCall(const QvAudioCallSettings* s, double* carry, uint32_t* fifoFill, uint32_t fillAtStart) {
  if (!s || !s->callTrim || g_tl.nmis < 1) return 0;
  if (fifoFill && *fifoFill > fillAtStart) *fifoFill = fillAtStart;
  if (carry) *carry -= double(g_tl.clockAtCallPoint) * kQvApuPerMaster;
  return 1;
}

int QvAudioRuleOn() { return QvTimingIfast(); }

void QvAudioSetCallMode(QvAudioCallSettings* s, int mode) {
  if (s) s->callMode = mode >= 0 && mode <= 2 ? mode : 0;
}

void QvAudioSetStartLine(QvAudioCallSettings* s, int line) {
  // Stored unchecked; the plain start replaces a line outside the frame.
  if (s) s->startLine = line;
}

void QvAudioSetVblankTiming(QvAudioCallSettings* s, int callPoint, int nmiLength) {
  if (!s) return;
  s->callPoint = callPoint;
  s->nmiLength = nmiLength;
}

void QvAudioSetIrqLine(QvAudioCallSettings* s, int line) {
  if (s) s->irqLine = line >= 0 && line < kLines ? line : -1;
}

void QvAudioSetNmiOff(QvAudioCallSettings* s, int flag) {
  if (s) s->nmiOff = flag ? 1 : 0;
}

void QvAudioSetRuleOff(QvAudioCallSettings* s, int flag) {
  if (s) s->ruleOff = flag ? 1 : 0;
}

void QvAudioSetCallTrim(QvAudioCallSettings* s, int flag) {
  if (s) s->callTrim = flag ? 1 : 0;
}

void QvAudioSetHdma(QvAudioCallSettings* s, const uint8_t* wram, int mode, int on, int onFromVblank, int offLine) {
  if (!s) return;
  s->hdma = QvAudioHdmaBlock{};
  s->hdma.wram = wram;
  // Without work RAM the mode becomes 0, which keeps a ruled start from using the block.
  s->hdma.mode = wram ? mode : 0;
  s->hdma.on = on;
  s->hdma.onFromVblank = onFromVblank;
  s->hdma.offLine = offLine < kLines ? offLine : -1;
}

void QvAudioSetHdmaRegs(QvAudioCallSettings* s, const uint8_t* wram, uint8_t enableMask, const uint8_t transferModes[8],
                        const uint16_t tableAddresses[8], const uint8_t banks[8]) {
  if (!s) return;
  s->hdma = QvAudioHdmaBlock{};
  if (!wram) return;
  QvAudioHdmaBlock& b = s->hdma;
  b.wram = wram;
  b.mode = 2;
  // The block counts as on from the start and is never switched off by line. Missing register
  // arrays read as zeros.
  b.on = 1;
  b.offLine = -1;
  b.enableMask = enableMask;
  for (int c = 0; c < 8; c++) {
    b.transferModes[c] = transferModes ? transferModes[c] : 0;
    b.tableAddresses[c] = tableAddresses ? tableAddresses[c] : 0;
    b.banks[c] = banks ? banks[c] : 0;
  }
}

void QvAudioSetHdmaExtra(QvAudioCallSettings* s, int master) {
  if (s) s->hdmaExtra = master;
}

// Plays one frame on a block of its own, so a running call's channels are untouched. Each nonzero
// cost counts less 8: a single direct channel sets up for 24 and adds 16. A frame without HDMA
// gives 0 and not the negative constant.
int32_t QvAudioHdmaFrameExtra(const uint8_t* wram) {
  QvAudioHdmaBlock b{};
  b.wram = wram;
  b.mode = 1;
  b.on = 1;
  b.offLine = -1;
  int64_t sum = 0;
  int32_t setup = QvAudioHdmaInit(&b);
  if (setup > 0) sum += setup - 8;
  for (int line = 0; line < kVblankLine; line++) {
    int32_t cost = QvAudioHdmaLine(&b);
    if (cost > 0) sum += cost - 8;
  }
  return sum == 0 ? 0 : int32_t(sum - 12664);
}

int32_t QvAudioDefaultCallPoint() { return 4224; }

int32_t QvAudioLineToMaster(int line) { return kQvLineMaster * line + 50468; }

uint64_t QvAudioLastCost(const QvAudioCallSettings* s, int32_t* nmis, uint32_t* returnLine, int32_t* polls) {
  if (!s) return 0;
  if (nmis) *nmis = s->lastNmis;
  if (returnLine) *returnLine = s->lastReturnLine;
  if (polls) *polls = s->lastPolls;
  return s->lastPriced;
}

uint64_t QvAudioLastCallCycles(const QvAudioCallSettings* s) { return s ? s->lastFromCallPoint : 0; }

// Finds a name in a list such as "ab:12,c:-3", where "c" gives -3. The first match wins; a missing
// name or an unreadable number gives 0.
int32_t QvCostBiasLookup(const char* name) {
  const char* v = QvEnvValue(&g_costBiasSw);
  if (!v || !name) return 0;
  size_t nameLen = strlen(name);
  for (const char* entry = v; *entry;) {
    const char* comma = strchr(entry, ',');
    const char* end = comma ? comma : entry + strlen(entry);
    const char* colon = static_cast<const char*>(memchr(entry, ':', size_t(end - entry)));
    // The lengths are compared first so that a name does not match a longer one it begins.
    if (colon && size_t(colon - entry) == nameLen && memcmp(entry, name, nameLen) == 0)
      return int32_t(strtol(colon + 1, nullptr, 10));
    if (!comma) break;
    entry = comma + 1;
  }
  return 0;
}

void QvAudioHdmaSourceSet(const uint8_t* entry, uint32_t entryLen, const uint8_t* rom, int32_t romLen) {
  g_hdmaEntry = entry;
  g_hdmaEntryLen = entry ? entryLen : 0;
  g_hdmaRom = rom;
  g_hdmaRomLen = rom && romLen > 0 ? romLen : 0;
}

static uint8_t RomByte(int32_t off) { return QvRomByte(g_hdmaRom, g_hdmaRomLen, off); }

// Forty bytes hold eight mode bytes and two sets of eight 16-bit table addresses.
static int EntryHolds() { return g_hdmaEntry && g_hdmaEntryLen >= 40; }

uint8_t QvAudioHdmaMode(int n) {
  if (n < 0 || n > 7) return 0;
  if (EntryHolds()) return g_hdmaEntry[n];
  return RomByte(kHdmaModeRom + 4 * n);
}

// Set 1, channel 2 is at byte 28 of the entry, or at 0x3DC2A2 in the ROM, where the records are 5
// bytes apart.
uint16_t QvAudioHdmaTable(int set, int n) {
  if (n < 0 || n > 7) return 0;
  int s = set ? 1 : 0;
  if (EntryHolds()) return QvLe16(g_hdmaEntry + (s ? 24 : 8) + 2 * n);
  int32_t off = kHdmaTableRom[s] + 5 * n;
  return uint16_t(RomByte(off) | (RomByte(off + 1) << 8));
}

uint8_t QvAudioHdmaByte(const QvAudioHdmaBlock* b, int channel, uint16_t address) {
  if (!b || !b->wram || channel < 0 || channel > 7) return 0;
  uint8_t bank = b->channels[channel].bank;
  if (bank == 0x7F) return b->wram[0x10000 + address];
  if (bank == 0x7E) return b->wram[address];
  // A table in any other bank reads as 0, which the set-up takes as the end of the table.
  return 0;
}

// Reloads each channel from the head of its table for a new frame. Two direct channels and one
// indirect cost 8 + 8 + 24 + 16 = 56; no enabled channel costs nothing.
int32_t QvAudioHdmaInit(QvAudioHdmaBlock* b) {
  if (!b) return 0;
  uint8_t mask = 0;
  if (b->on) {
    if (b->mode == 2) mask = b->enableMask;
    else if (b->mode == 1 && b->wram) mask = b->wram[0x0128];
  }
  // Any nonzero low nibble picks the second table set.
  int set = b->mode == 1 && b->wram && (b->wram[0x0153] & 0x0F) != 0 ? 1 : 0;
  int32_t cost = 0;
  for (int n = 0; n < 8; n++) {
    QvAudioHdmaChannel& c = b->channels[n];
    c.enabled = uint8_t((mask >> n) & 1);
    c.terminated = 0;
    c.transfer = 0;
    if (!c.enabled) continue;
    uint8_t modeByte = b->mode == 2 ? b->transferModes[n] : QvAudioHdmaMode(n);
    c.address = b->mode == 2 ? b->tableAddresses[n] : QvAudioHdmaTable(set, n);
    c.bank = b->mode == 2 ? b->banks[n] : 0x7F;
    c.indirect = uint8_t((modeByte >> 6) & 1);
    c.size = qvAudioCallModes.hdmaSizes[modeByte & 7];
    c.lineCounter = QvAudioHdmaByte(b, n, c.address);
    c.address = uint16_t(c.address + 1);
    if (c.lineCounter == 0) c.terminated = 1;
    // Skips the two-byte data pointer that follows the line count of an indirect entry.
    if (c.indirect) c.address = uint16_t(c.address + 2);
    c.transfer = 1;
    cost += c.indirect ? 24 : 8;
  }
  return cost ? cost + 16 : 0;
}

// The base cost of a line, or under QV_AUDIO_HDMASYNC 8 plus a running share.
static int32_t LineBase() {
  if (!g_hdmaSyncRead) {
    g_hdmaSyncRead = 1;
    const char* v = QvEnvValue(&g_hdmaSyncSw);
    char* end = nullptr;
    double d = v ? strtod(v, &end) : -1.0;
    g_hdmaSync = v && end != v ? d : -1.0;
  }
  // Written as a negation so that a value that is not a number also takes the fixed base.
  if (!(g_hdmaSync >= 0)) return 16;
  // A setting of 8.5 gives 16 and 17 in turn.
  double value = g_hdmaSyncFraction + g_hdmaSync;
  int32_t whole = int32_t(value);
  g_hdmaSyncFraction = value - whole;
  return 8 + whole;
}

// Charges all transfers first, then counts the lines down and loads new entries. On a transfer
// line one direct channel of 2 bytes costs 16 + 16 + 8 = 40.
int32_t QvAudioHdmaLine(QvAudioHdmaBlock* b) {
  if (!b) return 0;
  int any = 0;
  int last = 0;
  for (int n = 0; n < 8; n++) {
    const QvAudioHdmaChannel& c = b->channels[n];
    if (c.enabled) any = 1;
    if (n >= 1 && c.enabled && !c.terminated) last = n;
  }
  // Channels that have ended but are still enabled keep the base cost.
  if (!any) return 0;
  int32_t cost = LineBase();
  for (QvAudioHdmaChannel& c : b->channels) {
    if (!c.enabled || c.terminated || !c.transfer) continue;
    cost += 8 * c.size;
    // Direct data lies in the table itself; an indirect channel's data does not, so its table
    // address stays.
    if (!c.indirect) c.address = uint16_t(c.address + c.size);
  }
  for (int n = 0; n < 8; n++) {
    QvAudioHdmaChannel& c = b->channels[n];
    if (!c.enabled || c.terminated) continue;
    cost += 8;
    c.lineCounter = uint8_t(c.lineCounter - 1);
    // Bit 7 of the count means a transfer on every line: 0x83 transfers on three lines, 0x03 on
    // the first of three.
    c.transfer = uint8_t(c.lineCounter >> 7);
    if ((c.lineCounter & 0x7F) != 0) continue;
    c.lineCounter = QvAudioHdmaByte(b, n, c.address);
    c.address = uint16_t(c.address + 1);
    if (!c.indirect) {
      // A zero count ends the channel until the next set-up.
      if (c.lineCounter == 0) c.terminated = 1;
    } else if (n == last && c.lineCounter == 0) {
      // The last running channel reads only one pointer byte after its end mark, so it pays 8
      // where the others pay 16.
      cost += 8;
      c.address = uint16_t(c.address + 1);
      c.terminated = 1;
    } else {
      cost += 16;
      c.address = uint16_t(c.address + 2);
      if (c.lineCounter == 0) c.terminated = 1;
    }
    c.transfer = 1;
  }
  return cost;
}

void QvAudioTimelineTestReset() {
  g_tl = QvAudioTimeline{};
  // Makes the next line cost read its switch again.
  g_hdmaSyncRead = 0;
  g_hdmaSync = -1.0;
  g_hdmaSyncFraction = 0.0;
  g_hdmaEntry = nullptr;
  g_hdmaEntryLen = 0;
  g_hdmaRom = nullptr;
  g_hdmaRomLen = 0;
  QvEnvForget(&g_ldframesSw);
  QvEnvForget(&g_hdmaLinesSw);
  QvEnvForget(&g_hdmaSyncSw);
  QvEnvForget(&g_costBiasSw);
  QvTimingRulesTestReset();
}
