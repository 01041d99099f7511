/*
 * Holds the environment's debug switches in one record for the whole run, and turns the
 * list-valued ones into numbers. QvRunDebugEnvRead fills the record from a table of names and
 * members, and other code looks at it through QvRunDebugEnvGet. The parsers work on any text
 * handed to them, touch no shared state and accept null. The auto-advance default has to follow
 * the read, because the first read assigns every switch and would overwrite it.
 */
#include "run/debug_switches.h"

#include <cstdlib>
#include <cstring>

#include "run/arg_number.h"

namespace {
// The pointer to member lets one loop fill every text switch, so a new switch needs a record
// member and a row here.
struct SwitchRow {
  const char* name;
  const char* QvRunDebugEnv::*field;
};
}  // namespace

// Names are stored whole because TB_AUTOADV and WORLD_DBG lack the QV_ prefix.
static const SwitchRow kSwitches[] = {
    {"QV_PLAYEROBJ", &QvRunDebugEnv::playerObj},   {"QV_SAVESTATE_AT", &QvRunDebugEnv::saveStateAt},
    {"QV_SAVESTATE", &QvRunDebugEnv::saveState},   {"QV_STATEROUNDTRIP", &QvRunDebugEnv::stateRoundTrip},
    {"QV_TALKAT", &QvRunDebugEnv::talkAt},         {"QV_TOUCHAT", &QvRunDebugEnv::touchAt},
    {"QV_ACTIVATE", &QvRunDebugEnv::activate},     {"QV_CALLFN", &QvRunDebugEnv::callFn},
    {"QV_TESTFOLLOW", &QvRunDebugEnv::testFollow}, {"QV_CHANGELOC", &QvRunDebugEnv::changeLoc},
    {"QV_DUMPMAP_AT", &QvRunDebugEnv::dumpMapAt},  {"QV_NAMEAS", &QvRunDebugEnv::nameAs},
    {"TB_AUTOADV", &QvRunDebugEnv::tbAutoAdv},     {"QV_NGSKIP", &QvRunDebugEnv::ngSkip},
    {"QV_FADETRACE", &QvRunDebugEnv::fadeTrace},   {"QV_TBTEXT", &QvRunDebugEnv::tbText},
    {"QV_TBTRACE", &QvRunDebugEnv::tbTrace},       {"QV_ACTDBG", &QvRunDebugEnv::actDbg},
    {"QV_TRIGDBG", &QvRunDebugEnv::trigDbg},       {"QV_CATTRACE", &QvRunDebugEnv::catTrace},
    {"QV_STORYDBG", &QvRunDebugEnv::storyDbg},     {"QV_STORYOBJ", &QvRunDebugEnv::storyObj},
    {"QV_DUMPALL", &QvRunDebugEnv::dumpAll},       {"QV_CAMINFO", &QvRunDebugEnv::camInfo},
    {"QV_POSALL", &QvRunDebugEnv::posAll},         {"QV_DRAWLISTDBG", &QvRunDebugEnv::drawListDbg},
    {"QV_DRAWLIST", &QvRunDebugEnv::drawList},     {"QV_PDBG", &QvRunDebugEnv::pDbg},
    {"QV_DRAWDBG", &QvRunDebugEnv::drawDbg},       {"QV_STENDBG", &QvRunDebugEnv::stenDbg},
    {"QV_ATBSEL", &QvRunDebugEnv::atbSel},         {"QV_OWIDLE_SHOT", &QvRunDebugEnv::owIdleShot},
    {"QV_OWDBG", &QvRunDebugEnv::owDbg},           {"WORLD_DBG", &QvRunDebugEnv::worldDbg},
    {"QV_PANSHOT", &QvRunDebugEnv::panShot},       {"QV_BG3DBG", &QvRunDebugEnv::bg3Dbg},
    {"QV_NOANIM", &QvRunDebugEnv::noAnim},         {"QV_NOFG", &QvRunDebugEnv::noFg},
    {"QV_NONPC", &QvRunDebugEnv::noNpc},           {"QV_HIDEOBJ", &QvRunDebugEnv::hideObj},
    {"QV_STENDX", &QvRunDebugEnv::stenDx},         {"QV_STENDY", &QvRunDebugEnv::stenDy},
    {"QV_STENVIZ", &QvRunDebugEnv::stenViz},
};

static QvRunDebugEnv g_env{};

void QvRunDebugEnvRead() {
  if (g_env.read) return;
  g_env.read = 1;
  g_env.noPace = getenv("QV_NOPACE") ? 1 : 0;
  // The record keeps the pointers getenv returns, not copies, so their text must not be freed or
  // written through.
  for (const SwitchRow& s : kSwitches) g_env.*s.field = getenv(s.name);
}

const QvRunDebugEnv* QvRunDebugEnvGet() { return &g_env; }

// Only the pointer is stored, so value has to live as long as the record is used.
void QvRunDebugAutoAdvanceDefault(const char* value) {
  if (!g_env.tbAutoAdv) g_env.tbAutoAdv = value;
}

void QvRunDebugEnvTestReset() { g_env = QvRunDebugEnv{}; }

// Up to n numbers separated by sep, read like one scanf pattern: it stops at
// the first that is missing. Returns how many were read.
static int ReadNumbers(const char* p, char sep, int32_t* out, int n) {
  int got = 0;
  while (p && got < n) {
    if (got > 0) {
      // A wrong separator ends the read: "5;12" with ':' gives one number. Text after the nth
      // number is not looked at.
      if (*p != sep) break;
      p++;
    }
    if (!QvRunScanNumber(p, 10, &out[got], &p)) break;
    got++;
  }
  return got;
}

// Calls take(entry) for each ','-separated entry of text.
template <typename Take>
static void EachEntry(const char* text, Take take) {
  for (const char* p = text; p && *p;) {
    // The entry is not cut at its ',': take sees the rest of the text and has to stop by itself.
    take(p);
    p = strchr(p, ',');
    if (p) p++;
  }
}

// An entry with fewer than two numbers is dropped and the list goes on: "3:60,7,4:90" gives {3,
// 60} and {4, 90}.
QvRunActivateList QvRunActivateParse(const char* text) {
  QvRunActivateList list{};
  EachEntry(text, [&](const char* p) {
    int32_t v[2];
    if (ReadNumbers(p, ':', v, 2) == 2 && list.count < kQvRunSwitchListMax)
      list.entries[list.count++] = QvRunActivateEntry{v[0], v[1]};
  });
  return list;
}

// All four numbers are required here; "3:1:2" adds nothing.
QvRunCallFnList QvRunCallFnParse(const char* text) {
  QvRunCallFnList list{};
  EachEntry(text, [&](const char* p) {
    int32_t v[4];
    if (ReadNumbers(p, ':', v, 4) == 4 && list.count < kQvRunSwitchListMax)
      list.entries[list.count++] = QvRunCallFnEntry{v[0], v[1], v[2], v[3]};
  });
  return list;
}

// The first n values of text over their defaults: a value that is not read
// keeps its default, and those after it are not read.
static void ReadOver(const char* text, int32_t* v, int n) {
  // Room for four numbers, so n may not exceed 4.
  int32_t got[4];
  const int read = ReadNumbers(text, ',', got, n);
  for (int k = 0; k < read; k++) v[k] = got[k];
}

// "12" gives object 12, frame 1 and valid 1; null gives the defaults with valid 0.
QvRunTouchAt QvRunTouchAtParse(const char* text) {
  int32_t v[2] = {0, 1};
  ReadOver(text, v, 2);
  return QvRunTouchAt{text ? 1 : 0, v[0], v[1]};
}

QvRunTestFollow QvRunTestFollowParse(const char* text) {
  int32_t v[3] = {0, 1, 1};
  ReadOver(text, v, 3);
  return QvRunTestFollow{text ? 1 : 0, v[0], v[1], v[2]};
}

// The result has no valid mark: null text gives the plain defaults, so a caller has to test the
// switch itself.
QvRunChangeLoc QvRunChangeLocParse(const char* text) {
  int32_t v[4] = {0x71, 8, 7, 1};
  ReadOver(text, v, 4);
  return QvRunChangeLoc{v[0], v[1], v[2], v[3]};
}
