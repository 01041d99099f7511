/*
 * Gives object-op tests a small script, a field state to run it in and a record of the engine
 * hooks it calls. A script is assembled first, then a state is created from its bytes, over the
 * test's work RAM or over none. The hook recorder stands in for the engine's loaders and logs each
 * call in order. The test base class owns the work RAM and releases the state before it.
 */
#include "support/object_hooks.h"

#include "field/vm.h"
#include "field/wram.h"

int32_t QvTestAppend(QvTestScript& sc, const std::vector<uint8_t>& bytes) {
  const int32_t at = sc.Here();
  sc.code.insert(sc.code.end(), bytes.begin(), bytes.end());
  return at;
}

// Builds one function per object, and only the runner gets the ops. With run set they follow its
// 0x00 byte, otherwise they precede it: ops {0x10} give 00 10 B2 or 10 00 B2. The offset handed
// back is that of the first op, not of the function; if no object matches the runner, it is not
// written.
QvTestScript QvTestObjectScript(int count, int runner, const std::vector<uint8_t>& ops, bool run, int32_t* at) {
  QvTestScript sc(count);
  for (int k = 0; k < count; k++) {
    sc.Func(k, 0);
    if (k != runner) {
      sc.Ops({0x00, 0xB2});
      continue;
    }
    if (run) sc.Ops({0x00});
    const int32_t first = QvTestAppend(sc, ops);
    if (at) *at = first;
    if (!run) sc.Ops({0x00});
    sc.Ops({0xB2});
  }
  return sc;
}

QvTestState QvTestStateMake(const QvTestScript& sc) { return QvTestStateOver(nullptr, sc); }

QvTestState QvTestStateHalting() {
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00, 0xB2});
  return QvTestStateMake(sc);
}

QvTestState QvTestStateOver(QvWram* w, const QvTestScript& sc) {
  const std::vector<uint8_t> b = sc.Bytes();
  return QvTestState(QvFieldStateCreate(w, b.data(), int32_t(b.size()), nullptr));
}

// The creation's object-table and sprite-list resets would overwrite the
// bytes a test sets before it; the ops, not the creation, are tested here.
static void QuietResets(QvFieldEngineHooks* h) {
  h->objTableReset = [](void*, QvWram*, const uint16_t*, int) {};
  h->spriteListsReset = [](void*, QvWram*, int) {};
}

void QvTestQuietCreation() {
  QvFieldEngineHooks h{};
  QuietResets(&h);
  QvFieldEngineHooksSet(&h);
}

static QvTestHookRecorder* Rec(void* user) { return static_cast<QvTestHookRecorder*>(user); }

QvTestHookRecorder::QvTestHookRecorder() {
  QvFieldEngineHooks h{};
  // The callbacks are plain functions without captures and reach the recorder only through this
  // pointer, so it must not be moved or copied while its hooks are installed.
  h.user = this;
  QuietResets(&h);
  h.partySpriteLoad = [](void* u, QvWram*, int n, int member) { Rec(u)->calls.push_back({"partySpriteLoad", n, member, 0}); };
  h.npcSpriteLoad = [](void* u, QvWram*, int n, int sprite, int kind) {
    Rec(u)->calls.push_back({"npcSpriteLoad", n, sprite, kind});
  };
  h.enemySpriteLoad = [](void* u, QvWram*, int n, int id, int flags) {
    Rec(u)->calls.push_back({"enemySpriteLoad", n, id, flags});
  };
  h.leadSetup = [](void* u, QvFieldState*, int n, int init) { Rec(u)->calls.push_back({"leadSetup", n, init, 0}); };
  h.followerLoad = [](void* u, QvFieldState*, int n) { Rec(u)->calls.push_back({"followerLoad", n, 0, 0}); };
  h.direction = [](void* u, int dx, int dy) {
    // This hook is given no object number, so -1 is logged in its place; the answer is whatever
    // the test put in the recorder's direction.
    Rec(u)->calls.push_back({"direction", -1, dx, dy});
    return Rec(u)->direction;
  };
  h.arcMoveSetup = [](void* u, QvWram* w, int n) {
    Rec(u)->calls.push_back({"arcMoveSetup", n, 0, 0});
    // The speeds a test chose are stored as the result of the setup, one word per object: object 3
    // gets them at 0x7E1906 and 0x7E1986.
    QvWramWrite16(w, 0x7E1900 + 2 * uint32_t(n), Rec(u)->arcSpeedX);
    QvWramWrite16(w, 0x7E1980 + 2 * uint32_t(n), Rec(u)->arcSpeedY);
  };
  h.spriteRefresh = [](void* u, QvFieldState*, int n) { Rec(u)->calls.push_back({"spriteRefresh", n, 0, 0}); };
  QvFieldEngineHooksSet(&h);
}

// Hooks set before the recorder, such as the quiet ones, are not put back.
QvTestHookRecorder::~QvTestHookRecorder() { QvFieldEngineHooksSet(nullptr); }

int QvTestHookRecorder::Count(const std::string& slot) const {
  int k = 0;
  for (const QvTestHookCall& c : calls) k += c.slot == slot;
  return k;
}

void QvTestObjectOps::SetUp() {
  QvFieldEngineReset();
  QvVmRoutesDefaults(QvVmRoutesGet());
  QvVmTraceTestReset();
  // Comes after the engine reset and before any state is made, so that bytes poked ahead of Make
  // survive the creation.
  QvTestQuietCreation();
  w = QvWramCreate();
  QvWramFieldReset(w, nullptr);
}

void QvTestObjectOps::TearDown() {
  // The state was created over this work RAM, so it has to go first.
  s.reset();
  QvWramFree(w);
  QvFieldRomSet(nullptr, 0);
}

void QvTestObjectOps::Make(int count, int runner, const std::vector<uint8_t>& ops, bool run) {
  s = QvTestStateOver(w, QvTestObjectScript(count, runner, ops, run, &at));
  // A failed ASSERT returns from Make only; the calling test goes on with an empty state unless it
  // checks.
  ASSERT_TRUE(s);
}

uint8_t QvTestObjectOps::Ram(uint32_t a) const { return QvWramRead8(w, a); }
void QvTestObjectOps::Poke(uint32_t a, uint8_t v) { QvWramWrite8(w, a, v); }

// Each axis takes two bytes per object, the fraction below the tile: object 2 has its x fraction
// at 0x7E1804 and its x tile at 0x7E1805, so the word reads as tile x 256 + fraction.
void QvTestObjectOps::Tile(int n, uint8_t x, uint8_t y, uint8_t subX, uint8_t subY) {
  const uint32_t o = 2 * uint32_t(n);
  Poke(0x7E1800 + o, subX);
  Poke(0x7E1801 + o, x);
  Poke(0x7E1880 + o, subY);
  Poke(0x7E1881 + o, y);
}
