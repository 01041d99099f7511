// The run's debug switches that are read once at start-up and kept for the
// whole run, and the parsers of the list-valued ones. Each switch is held as
// the text the environment gave, null when unset; a switch counts as set when
// the variable exists, even with an empty value.
#pragma once

#include <cstdint>

struct QvRunDebugEnv {
  int32_t read;    // the environment has been read
  int32_t noPace;  // QV_NOPACE is set
  // Scripted actions at a game frame.
  const char* playerObj;       // QV_PLAYEROBJ
  const char* saveStateAt;     // QV_SAVESTATE_AT
  const char* saveState;       // QV_SAVESTATE
  const char* stateRoundTrip;  // QV_STATEROUNDTRIP
  const char* talkAt;          // QV_TALKAT
  const char* touchAt;         // QV_TOUCHAT
  const char* activate;        // QV_ACTIVATE
  const char* callFn;          // QV_CALLFN
  const char* testFollow;      // QV_TESTFOLLOW
  const char* changeLoc;       // QV_CHANGELOC
  const char* dumpMapAt;       // QV_DUMPMAP_AT
  const char* nameAs;          // QV_NAMEAS
  const char* tbAutoAdv;       // TB_AUTOADV
  const char* ngSkip;          // QV_NGSKIP
  // Trace and dump output.
  const char* fadeTrace;    // QV_FADETRACE
  const char* tbText;       // QV_TBTEXT
  const char* tbTrace;      // QV_TBTRACE
  const char* actDbg;       // QV_ACTDBG
  const char* trigDbg;      // QV_TRIGDBG
  const char* catTrace;     // QV_CATTRACE
  const char* storyDbg;     // QV_STORYDBG
  const char* storyObj;     // QV_STORYOBJ
  const char* dumpAll;      // QV_DUMPALL
  const char* camInfo;      // QV_CAMINFO
  const char* posAll;       // QV_POSALL
  const char* drawListDbg;  // QV_DRAWLISTDBG
  const char* drawList;     // QV_DRAWLIST
  const char* pDbg;         // QV_PDBG
  const char* drawDbg;      // QV_DRAWDBG
  const char* stenDbg;      // QV_STENDBG
  const char* atbSel;       // QV_ATBSEL
  const char* owIdleShot;   // QV_OWIDLE_SHOT
  const char* owDbg;        // QV_OWDBG
  const char* worldDbg;     // WORLD_DBG
  const char* panShot;      // QV_PANSHOT
  const char* bg3Dbg;       // QV_BG3DBG
  // Picture switches.
  const char* noAnim;   // QV_NOANIM
  const char* noFg;     // QV_NOFG
  const char* noNpc;    // QV_NONPC
  const char* hideObj;  // QV_HIDEOBJ
  const char* stenDx;   // QV_STENDX
  const char* stenDy;   // QV_STENDY
  const char* stenViz;  // QV_STENVIZ
};

// Reads the switches once; later calls, and later changes of the
// environment, change nothing.
void QvRunDebugEnvRead();
// The record (all none until the read).
const QvRunDebugEnv* QvRunDebugEnvGet();
// The battle test's "TB_AUTOADV is 1 unless set": start-up gives the variable
// its value after the read, so the record takes it too (only when unset).
void QvRunDebugAutoAdvanceDefault(const char* value);
// Tests only: forgets the read.
void QvRunDebugEnvTestReset();

// ---- The list-valued switches ----

inline constexpr int kQvRunSwitchListMax = 64;  // entries past this are dropped

// QV_ACTIVATE: "object:frame" entries separated by ','.
struct QvRunActivateEntry {
  int32_t object;
  int32_t frame;
};
struct QvRunActivateList {
  int32_t count;
  QvRunActivateEntry entries[kQvRunSwitchListMax];
};
QvRunActivateList QvRunActivateParse(const char* text);

// QV_CALLFN: "object:function:priority:frame" entries separated by ','.
struct QvRunCallFnEntry {
  int32_t object;
  int32_t function;
  int32_t priority;
  int32_t frame;
};
struct QvRunCallFnList {
  int32_t count;
  QvRunCallFnEntry entries[kQvRunSwitchListMax];
};
QvRunCallFnList QvRunCallFnParse(const char* text);

// QV_TOUCHAT: "object,frame"; values not given stay object 0, frame 1; valid
// when the switch is set.
struct QvRunTouchAt {
  int32_t valid;
  int32_t object;
  int32_t frame;
};
QvRunTouchAt QvRunTouchAtParse(const char* text);

// QV_TESTFOLLOW: "object,slot,member"; values not given stay object 0, slot
// 1, member 1; valid when the switch is set.
struct QvRunTestFollow {
  int32_t valid;
  int32_t object;
  int32_t slot;
  int32_t member;
};
QvRunTestFollow QvRunTestFollowParse(const char* text);

// QV_CHANGELOC: "location,x,y,facing"; values not given stay location $71,
// tile (8, 7), facing 1.
struct QvRunChangeLoc {
  int32_t location;
  int32_t tileX;
  int32_t tileY;
  int32_t facing;
};
QvRunChangeLoc QvRunChangeLocParse(const char* text);
