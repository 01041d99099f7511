// The CPU timeline of a sound call: the game's port routine charges the master
// cycles of each of its steps while a modelled beam runs through the lines,
// stealing the DRAM refresh on every line, HDMA on visible lines, the NMI
// handler at the vblank and an IRQ hold on the IRQ line. Before every port
// access the sound side is caught up to the CPU's clock. One timeline per
// process, active only during a call.
#pragma once

#include <cstdint>

// Master cycles of a frame, and APU cycles per master cycle.
inline constexpr int32_t kQvFrameMaster = 357368;
inline constexpr int32_t kQvLineMaster = 1364;
inline constexpr double kQvApuPerMaster = 0.0478162566318193;
// 400 frames: a wait that never ends stops here.
inline constexpr int64_t kQvTimelineCap = 142947200;

struct QvAudioCallModeRow {
  int32_t nmiCost;     // master cycles of the NMI handler
  double hdmaAverage;  // average HDMA master cycles of a visible line
};

struct QvAudioCallModeTable {
  QvAudioCallModeRow modes[3];
  uint8_t hdmaSizes[8];             // transfer bytes by transfer mode 0-7
  int32_t instrumentTableOffsets[3];  // ROM file offsets
};

extern const QvAudioCallModeTable qvAudioCallModes;

struct QvAudioHdmaChannel {
  uint8_t enabled;
  uint8_t terminated;
  uint8_t transfer;  // transfer this line
  uint8_t lineCounter;
  uint8_t indirect;
  uint8_t size;  // transfer size in bytes
  uint16_t address;
  uint8_t bank;
};
static_assert(sizeof(QvAudioHdmaChannel) == 10);

struct QvAudioHdmaBlock {
  int32_t mode;  // 0 none, 1 the game's channel set from work RAM, 2 explicit registers
  uint8_t enableMask;
  uint8_t transferModes[8];
  uint8_t banks[8];
  uint16_t tableAddresses[8];
  const uint8_t* wram;  // 128 KB work-RAM image ($7E then $7F)
  int32_t on;
  int32_t onFromVblank;
  int32_t offLine;  // -1 never
  QvAudioHdmaChannel channels[8];
};

// The audio host's part that the timeline reads and writes: the settings of
// the calls and the last call's figures.
struct QvAudioCallSettings {
  int32_t callMode;
  int32_t startLine;
  int32_t callPoint;  // master cycles past the vblank at which ruled calls start
  int32_t nmiLength;
  int32_t actualStart;
  int32_t nmiOff;
  int32_t ruleOff;
  int32_t callTrim;
  int32_t irqLine;  // -1 none
  QvAudioHdmaBlock hdma;
  int32_t hdmaExtra;
  int32_t lastNmis;
  uint32_t lastReturnLine;
  uint64_t lastFromCallPoint;
  int32_t lastPolls;
  uint64_t lastPriced;
};

// The sound side as the timeline's caller runs it.
struct QvAudioSide {
  // Runs the side for the APU cycles asked and returns those it ran (whole
  // instructions, so perhaps more).
  int64_t (*runApu)(void* user, int64_t apuCycles);
  // An audio-RAM byte, for the load-frame trace; null reads 0.
  uint8_t (*aramByte)(void* user, uint16_t address);
  void* user;
  int64_t* loadRunCounter;  // the song-load model's run counter, or null
};

struct QvAudioTimeline {
  int32_t active;
  int32_t waitDepth;
  int64_t clock;
  int64_t catchUpMark;
  int32_t h;     // 0-1363
  int32_t line;  // 0-261
  int32_t nmis;
  int32_t stolen;
  double apuOwed;
  double hdmaFraction;
  int64_t apuRun;
  int32_t callMode;
  int64_t cap;
  int32_t polls;
  int32_t rule;
  int32_t nmiLength;
  int32_t irqLine;
  int32_t irqPending;
  int32_t inIrq;
  QvAudioHdmaBlock* hdma;
  double hdmaExtraPerLine;
  int64_t cpuCycles, refreshCycles, hdmaCycles, irqCycles;
  int64_t clockAtCallPoint;
  int64_t cpuAtCallPoint;
  // Kept across calls: the bound side and the APU tape's say.
  QvAudioSide side;
  int32_t sideBound;
  int32_t tapeDrives;  // an APU tape drives the timing
  int32_t tapeLate;    // the tape's last store came late
};

// The process-wide timeline (read only for callers; the functions change it).
const QvAudioTimeline* QvAudioTimelineGet();

// The side that catch-ups run (copied); null unbinds.
void QvAudioTimelineBindSide(const QvAudioSide* side);
// The APU tape's report: whether it drives the timing and whether its last
// store came late.
void QvAudioTimelineTapeSet(int drives, int lastLate);

// Creation values of the host's settings: mode 0, start line 12, call point
// and NMI length 4224, no IRQ.
void QvAudioCallSettingsInit(QvAudioCallSettings* s);

void QvAudioTimelineStart(int callMode, int startLine);
int QvAudioTimelineStartRule(QvAudioCallSettings* s, double carry);
void QvAudioTimelineAdvance(int64_t master);
void QvAudioTimelineStep(int64_t master);
void QvAudioTimelineIrq();
void QvAudioTimelineCatchUp();
// One port poll of the game routine's loop.
void QvAudioTimelinePoll();
void QvAudioTimelineWaitEnter();
void QvAudioTimelineWaitLeave();
// Catch-up, the last-call figures, inactive. Then the carry pays for the APU
// cycles run, unless a FIFO fill is given and the call trim applies.
void QvAudioTimelineEnd(QvAudioCallSettings* s, double* carry, uint32_t* fifoFill, uint32_t fillAtStart);
int QvAudioTrimCall(const QvAudioCallSettings* s, double* carry, uint32_t* fifoFill, uint32_t fillAtStart);
int QvAudioRuleOn();

void QvAudioSetCallMode(QvAudioCallSettings* s, int mode);
void QvAudioSetStartLine(QvAudioCallSettings* s, int line);
void QvAudioSetVblankTiming(QvAudioCallSettings* s, int callPoint, int nmiLength);
void QvAudioSetIrqLine(QvAudioCallSettings* s, int line);
void QvAudioSetNmiOff(QvAudioCallSettings* s, int flag);
void QvAudioSetRuleOff(QvAudioCallSettings* s, int flag);
void QvAudioSetCallTrim(QvAudioCallSettings* s, int flag);
void QvAudioSetHdma(QvAudioCallSettings* s, const uint8_t* wram, int mode, int on, int onFromVblank, int offLine);
void QvAudioSetHdmaRegs(QvAudioCallSettings* s, const uint8_t* wram, uint8_t enableMask, const uint8_t transferModes[8],
                        const uint16_t tableAddresses[8], const uint8_t banks[8]);
void QvAudioSetHdmaExtra(QvAudioCallSettings* s, int master);
int32_t QvAudioHdmaFrameExtra(const uint8_t* wram);

int32_t QvAudioDefaultCallPoint();
int32_t QvAudioLineToMaster(int line);
uint64_t QvAudioLastCost(const QvAudioCallSettings* s, int32_t* nmis, uint32_t* returnLine, int32_t* polls);
uint64_t QvAudioLastCallCycles(const QvAudioCallSettings* s);
int32_t QvCostBiasLookup(const char* name);

// Where the game's channel set comes from: the container's kind-34 entry 1
// (may be null) and the ROM image (may be null).
void QvAudioHdmaSourceSet(const uint8_t* entry, uint32_t entryLen, const uint8_t* rom, int32_t romLen);
int32_t QvAudioHdmaInit(QvAudioHdmaBlock* b);
int32_t QvAudioHdmaLine(QvAudioHdmaBlock* b);
uint8_t QvAudioHdmaByte(const QvAudioHdmaBlock* b, int channel, uint16_t address);
uint8_t QvAudioHdmaMode(int n);
uint16_t QvAudioHdmaTable(int set, int n);

// Tests only: the timeline, the bound side, the tape's say, the HDMA source
// and every switch forgotten.
void QvAudioTimelineTestReset();
