#include "support/field_walk_rig.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "data/location_tables.h"
#include "field/chest_records.h"
#include "field/dialogue_window.h"
#include "field/exit_commit.h"
#include "field/field_camera.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/location_load.h"
#include "field/map_doors.h"
#include "field/vm.h"
#include "field/wram.h"
#include "field/door_list.h"
#include "run/input_gates.h"
#include "run/lead_step.h"
#include "run/run_tapes.h"
#include "run/text_box_host.h"
#include "run/transition.h"
#include "run/transition_hooks.h"
#include "support/chest_rom.h"
#include "support/container_writer.h"
#include "support/scripted_walk.h"
#include "support/synthetic_font.h"
#include "support/synthetic_location.h"
#include "support/synthetic_script.h"
#include "support/text_box_rig.h"

namespace {

constexpr uint8_t kFloor = 0x09;        // plane B: level 1 on both halves
constexpr uint8_t kDoorTrigger = 0x20;  // plane B bit 5: the walk's door trigger
constexpr uint8_t kDoorTile = 230;
constexpr uint8_t kChestTile = 254;
constexpr int32_t kSecondData = 0x300000;  // the second location's packets

void Wall(QvTestFieldLocation& loc, int32_t x, int32_t y) { QvTestScriptedWalkWall(loc, x, y); }

// A byte poked at a 24-bit address by op $4A.
void Poke(QvTestScript& sc, uint32_t addr, uint8_t v) {
  sc.Ops({0x4A, uint8_t(addr), uint8_t(addr >> 8), uint8_t(addr >> 16), v});
}

// Object 0 (the lead) waits at its player-control op; object 1, the talker, stands
// on its tile, shown, halts, and its talk function stages table 0 and opens
// a box with string 0.
// Where the lead's script waits at player control ($B0).
int32_t g_leadControl = 0;

std::vector<uint8_t> FirstScript() {
  QvTestScript sc(2);
  sc.Func(0, 0);
  sc.Ops({0x00});
  g_leadControl = sc.Ops({0xB0});
  sc.Func(1, 0);
  sc.Ops({0x8B, uint8_t(kQvTestWalkTalkerX), uint8_t(kQvTestWalkTalkerY)});
  Poke(sc, 0x7E0F02, 0x80);  // shown
  sc.Ops({0x00, 0xB2});
  sc.Func(1, 1);
  sc.Ops({0xB8, 0x00, 0x00, 0xC0});  // string table 0 ($C0:0000)
  sc.Ops({0xC1, 0x00});              // box at the top, string 0
  sc.Ops({0x00});
  return sc.Bytes();
}

QvTestFieldLocation FirstLocation() {
  QvTestFieldLocation loc = QvTestScriptedWalkLocation();
  loc.location = kQvTestWalkFrom;
  loc.rom.location = uint32_t(kQvTestWalkFrom);
  loc.script = FirstScript();
  const int32_t w = loc.collision_width;
  loc.plane_b[size_t(kQvTestWalkDoorY * w + kQvTestWalkDoorX)] = kFloor | kDoorTrigger;
  loc.map.layers[0][size_t(kQvTestWalkDoorY * 32 + kQvTestWalkDoorX)] = kDoorTile;
  loc.map.layers[0][size_t(kQvTestWalkChestY * 32 + kQvTestWalkChestX)] = kChestTile;
  Wall(loc, kQvTestWalkChestX, kQvTestWalkChestY);
  Wall(loc, kQvTestWalkTalkerX, kQvTestWalkTalkerY);
  // Exit 0: the one cell (9, 8) to the second location's tile (5, 6),
  // facing 1 (flags bits 1-2).
  loc.rom.zones = {{uint8_t(kQvTestWalkExitX), uint8_t(kQvTestWalkExitY), 0x00, uint8_t(kQvTestWalkTo), 0x02,
                    uint8_t(kQvTestWalkArrivalX), uint8_t(kQvTestWalkArrivalY)}};
  return loc;
}

// The same floor under other record numbers, with the lead alone.
QvTestFieldLocation SecondLocation() {
  QvTestFieldLocation loc = QvTestScriptedWalkLocation();
  QvTestFieldLocationSecondRecords(loc, kQvTestWalkTo);
  loc.rom.zones.clear();
  return loc;
}

// Both locations' records in one container (the movement tables are shared),
// with the talker's string.
QvTestContainer WalkContainer(const QvTestFieldLocation& a, const QvTestFieldLocation& b) {
  QvTestContainer c = QvTestFieldLocationContainer(a);
  std::set<std::pair<uint32_t, uint32_t>> have;
  for (const QvTestAsset& e : c.assets) have.insert({e.kind, e.index});
  for (QvTestAsset& e : QvTestFieldLocationContainer(b).assets)
    if (have.insert({e.kind, e.index}).second) c.assets.push_back(std::move(e));
  const std::string line = kQvTestWalkLine;
  QvTestContainerAdd(c, 9, 0, QvTestRecordList({std::vector<uint8_t>(line.begin(), line.end())}));
  return c;
}

QvTestRom WalkRom(const QvTestFieldLocation& a, const QvTestFieldLocation& b) {
  QvTestRom rom = QvTestFieldLocationRom(a);
  QvTestLocation r = b.rom;
  r.map_packet = QvTestMapBytes(b.map);
  QvTestLocationPut(rom, r, kSecondData);
  // Both puts start their zone records at the same place: lay out the first
  // location's exit there and give the second none.
  const uint16_t start = uint16_t(kQvTestZoneRecordsAt);
  const uint16_t end = uint16_t(start + kQvZoneRecordSize * a.rom.zones.size());
  QvTestRomPut16(rom, kQvZoneTable + 2 * kQvTestWalkFrom, start);
  QvTestRomPut16(rom, kQvZoneTable + 2 * kQvTestWalkTo, end);
  QvTestRomPut16(rom, kQvZoneTable + 2 * (kQvTestWalkTo + 1), end);
  for (size_t k = 0; k < a.rom.zones.size(); k++)
    QvTestRomPutBlock(rom, kQvZoneTable + start + kQvZoneRecordSize * int32_t(k), a.rom.zones[k]);
  QvTestChestTablePut(rom, {{kQvTestWalkFrom, {{uint16_t(kQvTestWalkChestY << 8 | kQvTestWalkChestX),
                                                 kQvTestWalkChestItem}}}});
  return rom;
}

QvTestFieldWalkRig* g_rig = nullptr;

QvWram* RunWram(const QvRun* run) { return run->field ? run->field->wram : nullptr; }

int32_t LeadTile(double v) { return v >= 0 ? int32_t(v) / 16 : -1; }

bool Reached(const QvTestFieldWalkRig& rig, const QvTestWalkStep& st) {
  const QvRun* run = rig.run.get();
  const QvWram* w = RunWram(run);
  if (st.kind == QvTestWalkStep::kWalk) {
    if (st.until < 0) return false;
    const int32_t t = st.dx ? LeadTile(run->leadX) : LeadTile(run->leadY);
    return t == st.until;
  }
  if (st.kind != QvTestWalkStep::kUntil) return false;
  switch (st.until) {
    case kQvTestWalkBoxWaiting: return QvWramRead8(w, 0x7E0129) == 7;
    case kQvTestWalkBoxIdle: return QvWramRead8(w, 0x7E0129) == 0;
    case kQvTestWalkIdleAgain: return run->transition == 0 && run->trans.currentLocation == kQvTestWalkTo;
    default: return false;
  }
}

// The rig's script stands in for the run's scripted input (the walk text and
// pipe): this slot gives the walk's direction and the A edge of each frame
// from it, and the loop turns them into the pad word.
void ScriptedInput(void*, QvRun*, QvFrameLoop* loop) {
  QvTestFieldWalkRig& rig = *g_rig;
  rig.pressedA = 0;
  rig.lastStep = -1;
  while (rig.stepAt < rig.script.size()) {
    const QvTestWalkStep& st = rig.script[rig.stepAt];
    const bool done = st.kind == QvTestWalkStep::kPressA ? rig.stepFrames >= 1
                                                        : (rig.stepFrames >= st.frames || Reached(rig, st));
    if (!done) break;
    rig.stepAt++;
    rig.stepFrames = 0;
  }
  if (rig.stepAt >= rig.script.size()) return;
  const QvTestWalkStep& st = rig.script[rig.stepAt];
  rig.lastStep = int32_t(rig.stepAt);
  rig.stepFrames++;
  if (st.kind == QvTestWalkStep::kWalk) {
    loop->walkDx = st.dx;
    loop->walkDy = st.dy;
  } else if (st.kind == QvTestWalkStep::kPressA) {
    loop->edges.a = 1;
    loop->edges.confirm = 1;
    rig.pressedA = 1;
  }
}

// Stands in for the field picture after the tick. An exit the tick latched
// that the field frame's exit step left (it waits while the screen is lit in
// a transition or another request of the script waits) is fetched and
// committed here into the run's load request. With the rig's typeBoxes, a
// box the script prints is taken as typed at once. Then the frame's record
// is taken.
void AfterTick(void*, QvRun* run, QvFrameLoop*) {
  QvTestFieldWalkRig& rig = *g_rig;
  QvFieldState* s = run->field;
  int32_t location = 0, tileX = 0, tileY = 0, facing = 0, style = 0;
  int committed = 0;
  if (s && QvFieldExitFetch(s, &location, &tileX, &tileY, &facing, &style))
    committed = QvFieldExitCommit(run, location, tileX, tileY, facing, style);
  if (run->fieldFrame.exitCommitted) committed = 1;  // the field frame's own exit step took it
  QvWram* w = RunWram(run);
  if (rig.typeBoxes && w && QvWramRead8(w, 0x7E0129) == 6) QvFieldDialogueStop(s, 0);

  QvTestWalkFrame f{};
  f.frame = int32_t(run->frame);
  f.transition = run->transition;
  f.brightness = run->brightness;
  f.location = run->trans.currentLocation;
  f.fieldIsScene = run->field && run->field == run->scene.state;
  f.step = rig.lastStep;
  f.pressedA = rig.pressedA;
  f.leadX = run->leadX;
  f.leadY = run->leadY;
  f.leadTileX = LeadTile(run->leadX);
  f.leadTileY = LeadTile(run->leadY);
  f.box = QvWramRead8(w, 0x7E0129);
  f.flags015F = QvWramRead8(w, 0x7E015F);
  f.flags0117 = QvWramRead8(w, 0x7E0117);
  f.bright0119 = QvWramRead8(w, 0x7E0119);
  const QvRunTextBox& tb = run->textBox;
  f.textOpen = tb.open;
  f.textHost = tb.hostMessage;
  f.textTable = tb.table;
  f.textIndex = tb.index;
  f.textPrepared = tb.prepared;
  if (tb.prepared && tb.text && tb.length > 0) f.text.assign(reinterpret_cast<const char*>(tb.text), size_t(tb.length));
  uint16_t list[kQvFieldDoorListMax];
  f.doors = QvFieldDoorList(w, list);
  f.door0 = f.doors > 0 ? list[0] : 0xFFFF;
  f.doorTile = QvWramRead8(w, QvFieldTileAddr(kQvTestWalkDoorY << 8 | kQvTestWalkDoorX));
  f.chestTile = QvWramRead8(w, QvFieldTileAddr(kQvTestWalkChestY << 8 | kQvTestWalkChestX));
  f.loadRequest = run->loadRequest;
  f.pendingKind = run->pending.kind;
  f.pendingLocation = run->pending.location;
  f.exitStaged = (f.flags0117 & 0x80) ? 1 : 0;
  f.committed = committed;
  rig.frames.push_back(f);
}

int Summary(void*, QvRun*) { return 0; }

}  // namespace

void QvTestFieldWalkReset() {
  QvTestTextBoxReset();
  QvRunInputGatesTestReset();
  QvRunTextBoxHooksSet(nullptr);
  QvRunTransitionHooksTestReset();
  QvRunTapesTestReset();
  QvRunTransitionTestReset();
  QvFieldExitHooksSet(nullptr);
  QvFieldExitTestReset();
  QvFrameLoopTestReset();
}

QvTestFieldWalkRig::QvTestFieldWalkRig() : run(new QvRun{}) {
  QvTestFieldReset();
  QvTestFieldWalkReset();
  const QvTestFieldLocation a = FirstLocation(), b = SecondLocation();
  rom = WalkRom(a, b);
  container = QvTestSceneOpen(WalkContainer(a, b));
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  font = QvTestFontBuilder(8).Bytes();

  // As start-up leaves the run: the start scene loaded, the lead on it, the
  // text font, headless with a frame limit, running.
  QvRun* r = run.get();
  r->cl.reenterLocation = -1;
  r->cl.startX = r->cl.startY = -1;
  r->cl.headless = 1;
  r->cl.walkScript = "";  // a walk script drives the pad word
  r->assets = &container;
  r->textFont = font.data();
  r->textFontSize = uint32_t(font.size());
  r->brightness = 15;
  r->trans.noLeadLocation = -1;
  QvWram* engine = QvWramGet();
  QvWramWrite8(engine, 0x7E0104, 1);
  QvFieldStartSpotRequest(1);
  loaded = QvFieldLocationLoad(&container, &r->scene, kQvTestWalkFrom, nullptr);
  r->field = r->scene.state;
  r->drawScene = &r->scene;
  r->trans.currentLocation = kQvTestWalkFrom;
  QvFieldState* s = r->field;
  if (!loaded || !s) return;
  QvWram* w = s->wram;
  // The lead's start, set here as the rig loads the location itself: object
  // 0 on its tile, level 1, the pad driving it; the location's chests marked
  // and the door list emptied as a load through the transition leaves them.
  const int lead = 0;
  const uint32_t o = 2 * uint32_t(lead);
  QvWramWrite8(w, 0x7E0197, o);
  QvWramWrite8(w, 0x7E0199, 0xFE);
  QvWramWrite8(w, 0x7E019B, 0xFE);
  QvWramWrite8(w, 0x7E0155, 1);
  QvWramWrite8(w, 0x7E011F, 1);
  // The field stands lit, as after the game's own fade-in ($0119 at full).
  QvWramWrite8(w, 0x7E0119, 15);
  s->leadIndex = lead;
  s->leadFound = 1;
  s->controlFlag = 1;
  QvFieldObjPlace(s, lead, 16.0 * kQvTestWalkStartX + 8, 16.0 * kQvTestWalkStartY + 15.9375);
  // The lead waits at its player-control op, run every frame, so the game
  // leaves the host's steps standing.
  s->vm[lead].ip = g_leadControl;
  s->mode[lead] = 0;
  s->objects[lead].moveAnim = 1;
  QvWramWrite8(w, 0x7E1100 + o, 0);
  QvWramWrite8(w, 0x7E1001 + o, 0);
  QvFieldTick(s);
  r->leadX = s->posX[lead];
  r->leadY = s->posY[lead];
  r->leadStepFacing = 3;
  QvFieldChestsMark(w, QvWramBank7F(w), kQvTestWalkFrom);
  for (uint32_t k = 0; k < uint32_t(kQvFieldDoorListMax); k++) QvWramWrite16(w, kQvFieldDoorListAt + 2 * k, 0xFFFF);
  QvFieldCameraResetAt(s, kQvTestWalkStartX, kQvTestWalkStartY);
  QvFieldScrollSetup(s, 0, 0, 0);
  QvRunLeadStepReset(r);
  r->running = 1;
}

QvTestFieldWalkRig::~QvTestFieldWalkRig() {
  QvFrameLoopHooksSet(nullptr);
  if (run) QvFieldSceneFree(&run->scene);
  QvAssetClose(&container);
  QvFieldRomSet(nullptr, 0);
  g_rig = nullptr;
}

int QvTestFieldWalkRig::Run(int32_t limit) {
  g_rig = this;
  QvFrameLoopHooks h{};
  h.user = this;
  h.scriptedInput = ScriptedInput;
  h.afterTick = AfterTick;
  h.selftestSummary = Summary;
  QvFrameLoopHooksSet(&h);
  run->stopFrame = int32_t(run->frame) + limit;
  return QvFrameLoopRun(run.get());
}
