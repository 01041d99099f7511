// The menu test's scripted walk through the ribbon and the screens, its check
// lines and summary, the menus' routines it reads, and the form screen's
// layout trace.
#include "run/menu_test.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "base/hash.h"
#include "base/le.h"
#include "field/field_state.h"
#include "field/party_routines.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_pad.h"
#include "menu/item_rules_text.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "menu/menu_sprites.h"
#include "run/raw_picture.h"
#include "run/frame_loop.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/not_ported.h"
#include "run/run_record.h"

namespace {

// Indexes g_said, one flag for each routine that can be without a slot; kSiCount is the array's
// size and must stay last.
enum StandIn { kSiTechName, kSiFormCounts, kSiCount };

// A null name means that no particular text is expected and any non-empty one passes (NameFits).
struct Expect {
  const char* item;
  const char* weapon;
  const char* tech;
};

constexpr int kLayoutMax = 512;

}  // namespace

static QvMenuTestServices g_svc{};
static uint8_t g_said[kSiCount];
static Expect g_expect{};
// Filled check by check during the walk and read by QvRunMenuTestSummary; a check that never ran
// leaves its pass at 0, and so fails the whole test.
static QvMenuTestState g_state{};
// The last layout line printed, kept so that FormLayoutTrace speaks again only when the text
// differs.
static char g_lastLayout[kLayoutMax];

static void StandInSay(StandIn which, const char* what) { QvRunNotPorted(&g_said[which], what); }

// Copies the slots; null empties them all. Clearing g_said lets each empty slot report itself once
// more under the new set.
void QvMenuTestServicesSet(const QvMenuTestServices* services) {
  g_svc = services ? *services : QvMenuTestServices{};
  memset(g_said, 0, sizeof g_said);
}

void QvMenuTestExpectSet(const char* item, const char* weapon, const char* tech) { g_expect = {item, weapon, tech}; }

const QvMenuTestState* QvMenuTestStateGet() { return &g_state; }

static void StateClear() {
  g_state = QvMenuTestState{};
  // 0 is a real member number, so "none recorded yet" has to be -1.
  g_state.spriteMember = -1;
}

// Besides the walk's state this forgets the last layout, so the first form layout afterwards
// prints even if it equals the previous one.
void QvRunMenuTestTestReset() {
  QvMenuTestServicesSet(nullptr);
  g_expect = Expect{};
  StateClear();
  g_lastLayout[0] = 0;
  QvMenuSwitchesTestReset();
}

// ---- The menus' routines ----

static void TextClear(char* out, int32_t capacity) {
  if (out && capacity > 0) out[0] = 0;
}

// The menus' member summary and item name, unless the test's slot takes them.
static int MemberSummary(const QvWram* w, int32_t entry, QvPartyMemberSummaryRecord* out) {
  // Without an output record the answer is 0, as for an entry that gives no summary.
  if (!out) return 0;
  if (!g_svc.partyMemberSummary) return QvPartyMemberSummary(w, entry, out);
  *out = QvPartyMemberSummaryRecord{};
  const int r = g_svc.partyMemberSummary(g_svc.user, w, entry, out);
  // The slot filled the name itself, so the last byte is forced to zero before the name is printed
  // with %s.
  out->name[kQvMenuTestNameMax - 1] = 0;
  return r;
}

static int32_t ItemName(const uint8_t* rom, int32_t size, int32_t id, char* out, int32_t capacity) {
  if (!g_svc.itemName) return QvMenuItemName(rom, size, id, out, capacity);
  // Emptied first, so a slot that writes nothing leaves an empty name, not the caller's old text.
  TextClear(out, capacity);
  return g_svc.itemName(g_svc.user, rom, size, id, out, capacity);
}

void QvMenuTechName(const uint8_t* rom, int32_t size, int32_t id, char* out, int32_t capacity) {
  TextClear(out, capacity);
  if (!g_svc.techName) {
    StandInSay(kSiTechName, "QvMenuTechName (an empty name)");
    return;
  }
  g_svc.techName(g_svc.user, rom, size, id, out, capacity);
}

// The slot receives the member alone; the context serves the menus' own routine.
int32_t QvMenuTestSpriteFrame(const QvMenuContext* c, int32_t member) {
  if (!g_svc.spriteFrame) return QvMenuSpriteFrame(c, member);
  return g_svc.spriteFrame(g_svc.user, member);
}

int QvMenuTestSpriteBounds(const QvMenuContext* c, int32_t member, int32_t x, int32_t y, int32_t* left,
                           int32_t* right, int32_t* top, int32_t* bottom) {
  if (!g_svc.spriteBounds) return QvMenuSpriteBounds(c, member, x, y, left, right, top, bottom);
  // The slot always gets valid pointers, whichever edges the caller left null. Edges it does not
  // set come back as 0, so the returned flag decides whether they mean anything.
  int32_t l = 0, r = 0, t = 0, b = 0;
  const int got = g_svc.spriteBounds(g_svc.user, c, member, x, y, &l, &r, &t, &b);
  if (left) *left = l;
  if (right) *right = r;
  if (top) *top = t;
  if (bottom) *bottom = b;
  return got;
}

void QvMenuFormCounts(QvWram* w, int32_t* movable, int32_t* reserve) {
  // Both counts start at 0 and stay there unless the slot sets them, which makes FormGate refuse
  // the form screen.
  int32_t mv = 0, rs = 0;
  if (g_svc.formCounts) g_svc.formCounts(g_svc.user, w, &mv, &rs);
  else StandInSay(kSiFormCounts, "QvMenuFormCounts (no members)");
  if (movable) *movable = mv;
  if (reserve) *reserve = rs;
}

// ---- Helpers of the check lines ----

// Appends to a zero-terminated text, cutting at its capacity.
static void Append(char* text, size_t capacity, const char* format, ...) {
  const size_t used = strlen(text);
  // A text with no room left stays as it is; this also keeps the size passed on below at 2 or
  // more.
  if (used + 1 >= capacity) return;
  va_list args;
  va_start(args, format);
  // vsnprintf ends the text with a zero even when it cuts it, so the next Append's strlen stays
  // inside the buffer.
  vsnprintf(text + used, capacity - used, format, args);
  va_end(args);
}

// A name the check expects; without an expectation any name but the empty one.
static int NameFits(const char* got, const char* want) { return want ? strcmp(got, want) == 0 : got[0] != 0; }

static uint32_t PictureHash(const QvRun* run) {
  // Without a frame a black picture is hashed, so the printed value is still well defined and
  // comparable between runs.
  static const uint8_t kBlack[kQvMenuPictureBytes] = {};
  return QvFnv1a32(run->frameRgb ? run->frameRgb : kBlack, size_t(kQvMenuPictureBytes));
}

// The frame as a raw picture (i32 width 256, i32 height 224, RGB) at the
// output path plus the suffix; no output path, no file. A file that cannot
// be made is skipped.
static void PictureOut(const QvRun* run, const char* suffix) {
  const char* base = run->cl.selftestPath;
  // The checks call this without testing anything themselves, so a run with no output path or no
  // frame passes through silently.
  if (!base || !*base || !run->frameRgb) return;
  char path[1024];
  // The suffix is added to the whole path: "out" with ".item.raw" gives "out.item.raw".
  snprintf(path, sizeof path, "%s%s", base, suffix);
  QvRunRawPictureWrite(path, run->frameRgb, 256, 224);
}

static QvMenuContext Context(QvWram* w) {
  // The ROM is the field engine's; without an engine the context gets null and size 0. The battery
  // save comes along for the save check.
  const QvFieldEngine* e = QvFieldEngineGet();
  QvMenuContext c;
  QvMenuContextInit(&c, w, e ? e->rom : nullptr, e ? int32_t(e->romLen) : 0, QvSramGet());
  return c;
}

// The context with the members' menu pictures and sheets, for their sprites.
static QvMenuContext SpriteContext(const QvRun* run, QvWram* w) {
  QvMenuContext c = Context(w);
  // Bounded by both limits, because the context's and the run's member arrays are sized by
  // separate constants.
  for (int32_t k = 0; k < kQvMenuContextMembers && k < kQvRunPartyMembers; k++) {
    c.memberPictures[k] = run->partyPicture[k];
    c.memberSheets[k] = run->partyAnim[k];
    c.memberSheetSizes[k] = run->partyAnimSize[k];
  }
  return c;
}

static const char* PartyName(int32_t member) {
  const char* name = QvFieldPartyName(member);
  // A null name becomes an empty one, since the callers pass the result to strcmp and %s.
  return name ? name : "";
}

static const char* Verdict(int pass) { return pass ? "PASS" : "FAIL"; }

// The first occupied active slot (0 when none) under the member cursor.
static void MemberCursorFirst(QvMenuShellState& m, QvWram* w) {
  // Slots are read from $2980 on, where bit 7 marks an empty one: 80,01,80 puts the cursor on slot
  // 1.
  m.memberCursor = 0;
  for (uint32_t i = 0; i < 3; i++) {
    if (!(QvWramRead8(w, 0x7E2980 + i) & 0x80)) {
      m.memberCursor = int32_t(i);
      return;
    }
  }
}

static void MemberChosen(QvMenuShellState& m, QvWram* w) {
  m.subState = 1;
  // The cursor is a slot and chosenMember the number stored in that slot: with the party 01,00
  // cursor 0 chooses member 1. MemberCursorFirst has to run first.
  m.chosenMember = QvWramRead8(w, 0x7E2980 + uint32_t(m.memberCursor & 0xFF));
}

static void OptionMove(QvMenuShellState& m, int32_t direction) {
  m.ribbonOption = QvMenuOptionCycle(m.ribbonOption, direction);
}

// ---- The checks ----

// 1-45 on the form screen: the sprite frames of the slot's member.
static void SpriteRecord(const QvRun* run, QvWram* w, int32_t n) {
  const QvMenuShellState& m = run->menu;
  if (m.screen != kQvScreenForm || n < 1 || n > 45) return;
  // A cursor outside the three active slots falls back to slot 0, so the read stays within
  // $2980-$2982.
  const int32_t slot = m.formSlot >= 0 && m.formSlot <= 2 ? m.formSlot : 0;
  const uint8_t entry = QvWramRead8(w, 0x7E2980 + uint32_t(slot));
  // An empty slot adds no frame, so fewer than 45 may be recorded; the count test keeps the array
  // from running over.
  if (!(entry & 0x80) && g_state.spriteCount < 45) {
    g_state.spriteMember = entry;
    const QvMenuContext c = SpriteContext(run, w);
    g_state.spriteFrames[g_state.spriteCount++] = uint8_t(QvMenuTestSpriteFrame(&c, entry));
  }
  if (n != 45) return;
  // Eight characters per frame are enough even when no two neighbours match: a run takes a comma,
  // two hex digits, a star and at most two digits of count.
  char seq[45 * 8 + 1] = "";
  // Equal neighbours are folded into runs: the frames 03,03,03,05 print as 03*3,05*1.
  for (int32_t i = 0; i < g_state.spriteCount;) {
    int32_t span = 1;
    while (i + span < g_state.spriteCount && g_state.spriteFrames[i + span] == g_state.spriteFrames[i]) span++;
    Append(seq, sizeof seq, "%s%02X*%d", i ? "," : "", unsigned(g_state.spriteFrames[i]), int(span));
    i += span;
  }
  printf("menuspr: char=%d seq=%s\n", int(g_state.spriteMember), seq);
}

// 20: the party's panels, the play time, the gold and the ribbon's rule.
static void Panels(const QvRun* run, QvWram* w) {
  char panels[256] = "";
  QvPartyMemberSummaryRecord first[2]{};
  int32_t count = 0;
  for (int32_t entry = 0; entry < 3; entry++) {
    QvPartyMemberSummaryRecord r{};
    // An entry without a summary is skipped and not counted, so first[] holds the first two
    // members present, whatever slots they are in.
    if (!MemberSummary(w, entry, &r)) continue;
    Append(panels, sizeof panels, "%s%s LV%d HP %d/%d MP %d/%d", count ? "; " : "", r.name, int(r.level),
           int(r.hp), int(r.hpMax), int(r.mp), int(r.mpMax));
    if (count < 2) first[count] = r;
    count++;
  }
  g_state.panelCount = count;
  for (int i = 0; i < 2; i++) {
    g_state.hp[i] = first[i].hp;
    g_state.hpMax[i] = first[i].hpMax;
  }
  g_state.pictureHash = PictureHash(run);
  // The play time is kept as decimal digits, ones before tens: 8 in $0404 and 0 in $0405 make 8
  // hours.
  const int32_t hours = QvWramRead8(w, 0x7E0404) + 10 * QvWramRead8(w, 0x7E0405);
  const int32_t minutes = QvWramRead8(w, 0x7E0402) + 10 * QvWramRead8(w, 0x7E0403);
  // Three bytes, lowest first: 90,01,00 is $000190, or 400 gold.
  const int32_t gold = int32_t(QvWramRead8(w, 0x7E2C53)) | int32_t(QvWramRead8(w, 0x7E2C54)) << 8 |
                       int32_t(QvWramRead8(w, 0x7E2C55)) << 16;
  printf("menutest: menu f%d panels=%d [%s] time %02d:%02d gold %d fnv32=%08X\n", int32_t(run->frame), int(count),
         panels, int(hours), int(minutes), int(gold), unsigned(g_state.pictureHash));

  int32_t cycle[6], option = 0;
  // Each result is fed into the next call, so six steps to the right must run 1,2,3,4,5 and wrap
  // to 0.
  for (int i = 0; i < 6; i++) cycle[i] = option = QvMenuOptionCycle(option, 1);
  const int32_t left = QvMenuOptionCycle(0, -1);
  const int32_t upDown = QvMenuOptionCycle(QvMenuOptionCycle(3, 0), 0);  // Up and Down leave the ribbon
  int32_t moves = 0;
  static const int32_t kMoves[] = {1, 1, 1, -1, -1};
  // From 0 the moves give 1,2,3,2,1, so the rule below expects 1.
  for (int32_t d : kMoves) moves = QvMenuOptionCycle(moves, d);
  // This verdict appears on the menuribbon line alone; panelsPass and the summary do not take it
  // in.
  const int ribbonRule = cycle[0] == 1 && cycle[1] == 2 && cycle[2] == 3 && cycle[3] == 4 && cycle[4] == 5 &&
                         cycle[5] == 0 && left == 5 && upDown == 3 && moves == 1;
  printf("menuribbon: R-cycle=%d,%d,%d,%d,%d,%d L(0)=%d UD(3)=%d optRRRLL=%d %s\n", int(cycle[0]), int(cycle[1]),
         int(cycle[2]), int(cycle[3]), int(cycle[4]), int(cycle[5]), int(left), int(upDown), int(moves),
         Verdict(ribbonRule));
  // With an empty suffix this picture gets the output path itself; the later checks add their own
  // endings to it.
  PictureOut(run, "");

  // The walk expects one fixed start: two members at level 1 with full HP (70 and 65) and MP (8
  // and 12), 8:28 on the clock and 400 gold.
  g_state.panelsPass = count == 2 && first[0].level == 1 && first[1].level == 1 && first[0].hp == 70 &&
                       first[0].hpMax == 70 && first[0].mp == 8 && first[0].mpMax == 8 && first[1].hp == 65 &&
                       first[1].hpMax == 65 && first[1].mp == 12 && first[1].mpMax == 12 && hours == 8 &&
                       minutes == 28 && gold == 400;
}

// 30: the bag's first ids and the first one's name.
static void Items(const QvRun* run, QvWram* w) {
  const QvMenuContext c = Context(w);
  int32_t count = 0;
  uint8_t firstId = 0;
  // Stops at the first zero id or after eight entries, so the bag counts as packed from its start;
  // only "more than one" is shown of the rest.
  while (count < 8) {
    const uint8_t id = QvWramRead8(w, 0x7E2400 + uint32_t(count));
    if (id == 0) break;
    if (count == 0) firstId = id;
    count++;
  }
  char name[kQvMenuTestNameMax * 2] = "";
  // With an empty bag the name stays empty, which fails NameFits when no name is expected.
  if (count > 0) ItemName(c.rom, c.romSize, firstId, name, int32_t(sizeof name));
  name[sizeof name - 1] = 0;
  const int pass = run->menu.screen == kQvScreenItems && NameFits(name, g_expect.item);
  printf("menuitem: screen=%d items=[%s%s] %s\n", int(run->menu.screen), name, count > 1 ? ",..." : "",
         Verdict(pass));
  // Provisional: frame 31 keeps it only if the item screen is still the current one.
  g_state.itemsPass = pass;
  PictureOut(run, ".item.raw");
}

// 42: the chosen member's status page.
static void Status(const QvRun* run, QvWram* w) {
  const QvMenuShellState& m = run->menu;
  const QvMenuContext c = Context(w);
  const int32_t member = m.chosenMember;
  const uint32_t rec = QvCharRecordAddr(member);
  const int32_t level = QvWramRead8(w, rec + 0x12);
  const int32_t hp = QvWramRead16(w, rec + 0x03);
  const int32_t pwr = QvWramRead8(w, rec + 0x0B);
  // The page shows one more than the stored byte, so 12 in the record is the 13 expected below.
  const int32_t spd = QvWramRead8(w, rec + 0x0D) + 1;
  const int32_t mdef = QvWramRead8(w, rec + 0x11);
  const int32_t next = QvWramRead16(w, rec + 0x2B);
  char weapon[kQvMenuTestNameMax * 2] = "";
  // The byte at record + $29 is the weapon's item id, which goes through the same name lookup as
  // the bag's items.
  ItemName(c.rom, c.romSize, QvWramRead8(w, rec + 0x29), weapon, int32_t(sizeof weapon));
  weapon[sizeof weapon - 1] = 0;
  const char* name = PartyName(member);
  // The member is matched by name as well as by numbers, so choosing the wrong slot fails even if
  // the values happened to agree.
  const int pass = m.screen == kQvScreenEquip && m.subState == 1 && strcmp(name, "Tavin") == 0 && level == 1 &&
                   hp == 70 && NameFits(weapon, g_expect.weapon) && pwr == 5 && spd == 13 && mdef == 2 && next == 20;
  printf("menustatus: screen=%d char=%s lv%d hp%d wpn=%s pwr%d spd%d mdef%d next%d %s\n", int(m.screen), name,
         int(level), int(hp), weapon, int(pwr), int(spd), int(mdef), int(next), Verdict(pass));
  g_state.statusPass = pass;
  PictureOut(run, ".status.raw");
}

// 56: the chosen member's single techs.
static void Techs(const QvRun* run, QvWram* w) {
  const QvMenuShellState& m = run->menu;
  const QvMenuContext c = Context(w);
  int32_t ids[8]{}, costs[8]{}, positions[8]{}, usable[8]{};
  // Tab 0 is asked for directly with local arrays, so the check does not depend on the list the
  // tech screen keeps in the shell record.
  int32_t count = QvMenuTechList(&c, m.chosenMember, 0, ids, costs, positions, usable, 8);
  if (count < 0) count = 0;
  if (count > 8) count = 8;
  char tech[kQvMenuTestNameMax * 2] = "";
  // With no tech-name slot this leaves an empty name, and NameFits then fails unless an empty name
  // is the one expected.
  if (count > 0) QvMenuTechName(c.rom, c.romSize, ids[0], tech, int32_t(sizeof tech));
  tech[sizeof tech - 1] = 0;
  const int32_t mp = count > 0 ? costs[0] : 0;
  const char* name = PartyName(m.chosenMember);
  const int pass = m.screen == kQvScreenTechs && m.subState == 1 && strcmp(name, "Tavin") == 0 && count == 1 &&
                   NameFits(tech, g_expect.tech) && mp == 2;
  printf("menutech: screen=%d char=%s techs=%d tech0=%s mp%d %s\n", int(m.screen), name, int(count), tech, int(mp),
         Verdict(pass));
  g_state.techsPass = pass;
  PictureOut(run, ".tech.raw");
}

// 70: the configuration's twelve items as the screen writes them.
static void Config(const QvRun* run, QvWram* w) {
  const QvMenuContext c = Context(w);
  char text[1024] = "";
  int32_t sets = 0;
  for (int32_t item = 0; item < 12; item++) {
    char label[48] = "", value[48] = "";
    // Only items whose text could be written are counted; all twelve are needed for a pass.
    if (QvMenuConfigItemText(&c, item, label, int32_t(sizeof label), value, int32_t(sizeof value))) sets++;
    label[sizeof label - 1] = value[sizeof value - 1] = 0;
    Append(text, sizeof text, "%s%s=%s", item ? "|" : "", label, value);
  }
  // Looked for anywhere in the joined text, in no fixed order. "Battle Speed=|" matches an empty
  // value, because the bar that starts the next item follows the equals sign directly.
  static const char* const kWanted[] = {"Stereo=On",           "Battle Mode=Active",   "Battle Speed=|",
                                        "Control Pad=Standard", "Skill/Item Info.=On", "Battle Mes. Speed=5"};
  int pass = run->menu.screen == kQvScreenConfig && sets == 12;
  for (const char* want : kWanted) pass = pass && strstr(text, want) != nullptr;
  printf("menuconfig: screen=%d sets=%d %s %s\n", int(run->menu.screen), int(sets), text, Verdict(pass));
  g_state.configPass = pass;
  PictureOut(run, ".config.raw");
}

// 75: the form option's A: the screen opens with more than one member to move.
static void FormGate(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  int32_t movable = 0, reserve = 0;
  QvMenuFormCounts(w, &movable, &reserve);
  g_state.formGateSum = movable + reserve;
  // The sum covers movable and reserve members: one movable and none in reserve gives 1 and
  // refuses, two movable give 2 and open.
  g_state.formGateOpen = g_state.formGateSum > 1;
  m.screen = g_state.formGateOpen ? kQvScreenForm : kQvScreenRibbon;
  // No member is picked up yet; frame 76 picks the one in the first slot, which is set on the next
  // line.
  m.formPick = -1;
  m.formSlot = QvMenuFormFirstSlot(w);
  // The three gate bytes are kept in the test's state because FormSwap prints them again at frame
  // 78.
  g_state.formGate0F0B = QvWramRead8(w, 0x7E0F0B);
  g_state.formGate0F0C = QvWramRead8(w, 0x7E0F0C);
  g_state.formGateLock = QvWramRead8(w, 0x7F01DF);
  printf("menugate: opt4 A -> $0F0B=%d $0F0C=%d $7F01DF=%02X sum=%d -> screen=%d (%s)\n", int(g_state.formGate0F0B),
         int(g_state.formGate0F0C), unsigned(g_state.formGateLock), int(g_state.formGateSum), int(m.screen),
         g_state.formGateOpen ? "OPEN" : "REFUSE -- the ROM bounces to the ribbon");
}

// Compares the raw bytes of the three active slots, so an empty slot has to be given as 0x80.
static int PartyOrder(const QvWram* w, uint8_t a, uint8_t b, uint8_t c) {
  return QvWramRead8(w, 0x7E2980) == a && QvWramRead8(w, 0x7E2981) == b && QvWramRead8(w, 0x7E2982) == c;
}

// 78: the first two entries swapped.
static void FormSwap(QvRun* run, QvWram* w) {
  // Read before the swap, because the pass condition needs the old order as well as the new one.
  const uint8_t before0 = QvWramRead8(w, 0x7E2980), before1 = QvWramRead8(w, 0x7E2981);
  QvPartySwap(w, 0, 1);
  run->menu.formPick = -1;
  const uint8_t after0 = QvWramRead8(w, 0x7E2980), after1 = QvWramRead8(w, 0x7E2981);
  // Passes for 00,01,80 turned into 01,00,80: the walk expects members 0 and 1 and an empty third
  // slot.
  const int pass = before0 == 0x00 && before1 == 0x01 && PartyOrder(w, 0x01, 0x00, 0x80);
  printf("menuform: screen=%d party %02X,%02X -> %02X,%02X swap %s (gate $0F0B=%d $0F0C=%d $7F01DF=%02X -> %s)\n",
         int(run->menu.screen), unsigned(before0), unsigned(before1), unsigned(after0), unsigned(after1),
         Verdict(pass), int(g_state.formGate0F0B), int(g_state.formGate0F0C), unsigned(g_state.formGateLock),
         g_state.formGateOpen ? "OPEN" : "REFUSE");
  g_state.formPass = pass;
}

// 85: the save option's A.
static void SaveGate(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  // The bytes printed below are for reading the trace; QvMenuSaveAllowed alone decides whether the
  // save screen opens.
  const int allowed = QvMenuSaveAllowed(w) != 0;
  m.saveSlot = 0;
  m.screen = allowed ? kQvScreenSave : kQvScreenRibbon;
  const uint8_t flags = QvWramRead8(w, 0x7E0294) | QvWramRead8(w, 0x7E0299) | QvWramRead8(w, 0x7E029E);
  // The word at $7F01CE is stored low byte first, so its high byte $7F01CF is printed ahead of it.
  printf("menusavegate: opt5 A -> $0100=%04X $7F01CE=%02X%02X $0294|99|9E=%02X -> screen=%d (%s)\n",
         unsigned(QvWramRead16(w, 0x7E0100)), unsigned(QvWramRead8(w, 0x7F01CF)), unsigned(QvWramRead8(w, 0x7F01CE)),
         unsigned(flags), int(m.screen), allowed ? "OPEN" : "REFUSE -- the ROM bounces to the ribbon");
}

// 90: each slot's summary against the slot's own validity.
static void Save(const QvRun* run, QvWram* w) {
  const QvMenuContext c = Context(w);
  char slots[64] = "";
  int agree = 1;
  for (int32_t slot = 0; slot < 3; slot++) {
    QvSaveSlotSummary summary{};
    const int used = QvSaveSlotSummaryRead(&c, slot, &summary) != 0;
    // Without a battery save no slot is valid, so the summaries must report all three as empty for
    // the check to pass.
    const int valid = c.sram && QvSaveSlotValid(c.sram, kQvSramBytes, slot) != 0;
    // The two answers must agree slot by slot; whether a slot is used or empty does not matter.
    agree = agree && used == valid;
    Append(slots, sizeof slots, "%s%s", slot ? "," : "", used ? "used" : "empty");
  }
  printf("menusave: screen=%d slots=%d [%s] %s\n", int(run->menu.screen), 3, slots, Verdict(agree));
  g_state.savePass = agree;
  PictureOut(run, ".save.raw");
}

// The scripted walk: what the test does on input frame n.
static void TestFrame(QvRun* run, QvWram* w, int32_t n) {
  QvMenuShellState& m = run->menu;
  // Results of an earlier walk are dropped on the first frame, before SpriteRecord adds this
  // walk's first entry.
  if (n == 1) StateClear();
  SpriteRecord(run, w, n);
  // Options and screens are set by hand, one step per frame number. From option 0 the ribbon goes
  // to 1, back to 0, then 2, 3, 4 and 5, which leads through items, equipment, techs,
  // configuration, form and save. The gaps give an entered screen some frames before its check
  // reads it.
  switch (n) {
    case 20: Panels(run, w); break;
    case 21: OptionMove(m, 1); break;
    case 22: m.screen = m.ribbonOption + 1; break;  // entered directly, without the screen-open step
    case 30: Items(run, w); break;
    // Taken again one frame later: the check holds only if nothing has moved the walk off the item
    // screen.
    case 31: g_state.itemsPass = g_state.itemsPass && m.screen == kQvScreenItems; break;
    case 32: m.screen = kQvScreenRibbon; break;
    case 34: OptionMove(m, -1); break;
    case 35:
      m.screen = kQvScreenEquip;
      m.subState = 0;
      // Must come before frame 37, where MemberChosen reads the slot under this cursor.
      MemberCursorFirst(m, w);
      break;
    case 36: PictureOut(run, ".select.raw"); break;
    case 37: MemberChosen(m, w); break;
    case 42: Status(run, w); break;
    case 44:
      m.subState = 0;
      // The status result stands only if the equipment screen was still current when the walk went
      // back to the member choice.
      g_state.statusPass = g_state.statusPass && m.screen == kQvScreenEquip;
      break;
    case 46: m.screen = kQvScreenRibbon; break;
    case 48:
    case 49: OptionMove(m, 1); break;
    case 50:
      m.screen = kQvScreenTechs;
      m.subState = 0;
      MemberCursorFirst(m, w);
      break;
    case 51: MemberChosen(m, w); break;
    case 56: Techs(run, w); break;
    case 58:
      m.subState = 0;
      g_state.techsPass = g_state.techsPass && m.screen == kQvScreenTechs;
      break;
    case 60: m.screen = kQvScreenRibbon; break;
    case 62: OptionMove(m, 1); break;
    case 63:
      m.configCell = 0;
      // Screen numbers follow the ribbon by one: option 3 enters screen 4, the one Config checks
      // at frame 70.
      m.screen = m.ribbonOption + 1;
      break;
    case 70: Config(run, w); break;
    case 72: m.screen = kQvScreenRibbon; break;
    case 74: OptionMove(m, 1); break;
    case 75: FormGate(run, w); break;
    // Frames 76 and 77 play the two presses before the swap: the first slot is picked, then the
    // cursor goes to slot 1.
    case 76: m.formPick = m.formSlot; break;
    case 77: m.formSlot = 1; break;
    case 78: FormSwap(run, w); break;
    case 79: PictureOut(run, ".form.raw"); break;
    case 80:
      // Undoes the swap of frame 78, so the party leaves the test in its old order; formPass also
      // needs 00,01,80 back in place.
      QvPartySwap(w, 0, 1);
      g_state.formPass = g_state.formPass && PartyOrder(w, 0x00, 0x01, 0x80);
      break;
    case 82: m.screen = kQvScreenRibbon; break;
    case 84: OptionMove(m, 1); break;
    case 85: SaveGate(run, w); break;
    case 90: Save(run, w); break;
    case 92: m.screen = kQvScreenRibbon; break;
    case 94: m.closeRequest = 1; break;  // the menu frame saves the picture and starts the close
    default: break;
  }
}

// ---- The form screen's layout trace ----

static void FormLayoutTrace(const QvRun* run, QvWram* w) {
  const QvMenuShellState& m = run->menu;
  const QvMenuContext c = SpriteContext(run, w);
  // QvMenuFormSlots fills nine entries; the trace reads the first three, the panels of the active
  // party.
  uint8_t slots[9];
  QvMenuFormSlots(w, slots);
  char text[kLayoutMax] = "";
  Append(text, sizeof text, "party=%02X%02X%02X lock=%02X panels=%02X%02X%02X rows=",
         unsigned(QvWramRead8(w, 0x7E2980)), unsigned(QvWramRead8(w, 0x7E2981)), unsigned(QvWramRead8(w, 0x7E2982)),
         unsigned(QvWramRead8(w, 0x7F01DF)), unsigned(slots[0]), unsigned(slots[1]), unsigned(slots[2]));
  int32_t member[3];
  for (int i = 0; i < 3; i++) {
    // An entry packs the slot number in its low two bits, with $40 for locked and $80 for empty:
    // $41 is slot 1, drawn dim.
    const uint8_t e = slots[i];
    const char* sep = i ? "," : "";
    if (e & 0x80) {
      // -1 is remembered for the sprite pass below, which prints "-" for an empty row.
      member[i] = -1;
      Append(text, sizeof text, "%s-:empty", sep);
      continue;
    }
    member[i] = QvWramRead8(w, 0x7E2980 + uint32_t(e & 0x03));
    const char* shade = (e & 0x40) ? "dim" : "bright";  // a locked slot is drawn dim
    Append(text, sizeof text, "%sslot%d:%s:%s", sep, int(e & 0x03), PartyName(member[i]), shade);
  }
  int32_t textX = -1, spriteX[3] = {-1, -1, -1}, feetY[3] = {-1, -1, -1};
  // The text column is asked for once, with slot 0, while each slot gives its own sprite column
  // and foot line.
  for (int32_t s = 0; s < 3; s++) QvMenuFormSlotLayout(s, s == 0 ? &textX : nullptr, &spriteX[s], &feetY[s]);
  const int32_t cursor = m.formSlot >= 0 && m.formSlot <= 2 ? m.formSlot : 0;
  Append(text, sizeof text, " textx=%d feetY=%d,%d,%d cx=%d", int(textX), int(feetY[0]), int(feetY[1]),
         int(feetY[2]), int(spriteX[cursor]));
  Append(text, sizeof text, " spr=");
  for (int i = 0; i < 3; i++) {
    const char* sep = i ? "," : "";
    if (member[i] < 0) {
      Append(text, sizeof text, "%s-", sep);
      continue;
    }
    // Positions are stored by slot number, not by row, so the row's entry is turned back into its
    // slot before they are used.
    const int32_t s = slots[i] & 0x03;
    int32_t l = 0, r = 0, t = 0, b = 0;
    if (QvMenuTestSpriteBounds(&c, member[i], spriteX[s], feetY[s], &l, &r, &t, &b))
      Append(text, sizeof text, "%s%s:%d..%d,%d..%d", sep, PartyName(member[i]), int(l), int(r), int(t), int(b));
    else
      Append(text, sizeof text, "%s%s:none", sep, PartyName(member[i]));
  }
  // The screen is traced on every drawn frame, but a layout equal to the last one printed is
  // dropped here.
  if (strcmp(text, g_lastLayout) == 0) return;
  snprintf(g_lastLayout, sizeof g_lastLayout, "%s", text);
  // The picture's hash was not part of the comparison, so a picture that changes under the same
  // layout prints no new line.
  printf("menuformlayout: %s fnv=%08X\n", text, unsigned(PictureHash(run)));
}

void QvRunMenuTestStep(QvRun* run, int pictureDrawn) {
  if (!run) return;
  QvWram* w = QvRunMenuWram(run);
  // Comes before TestFrame, so the trace describes the state the picture was drawn from and not
  // what the walk changes next.
  if (pictureDrawn && run->menu.screen == kQvScreenForm && QvMenuSfxTrace()) FormLayoutTrace(run, w);
  // The walk's frame number is the shell's fade field, so the script advances exactly as that
  // counter does.
  if (run->cl.menuTest) TestFrame(run, w, run->menu.fade);
}

void QvRunMenuTestSummary(QvRun* run, QvFrameLoop* loop) {
  if (!run) return;
  const QvMenuTestState& s = g_state;
  // Only the value 1 counts as a resume that gave the state back unchanged; any other value prints
  // DIVERGED and fails the test.
  const int resume = run->menu.menuTestResume == 1;
  // Every check must have passed, so a walk cut short fails through the passes it never set.
  const int pass = s.panelsPass && resume && s.itemsPass && s.statusPass && s.techsPass && s.configPass &&
                   s.formPass && s.savePass;
  printf("menutest: %s (panels %d, hp %d/%d %d/%d, resume %s)\n", Verdict(pass), int(s.panelCount), int(s.hp[0]),
         int(s.hpMax[0]), int(s.hp[1]), int(s.hpMax[1]), resume ? "byte-identical" : "DIVERGED");
  fflush(stdout);
  run->running = 0;
  // The test mode has run to its end: the run ends normally.
  if (loop) {
    // Marks the summary as done for the loop. The exit code is 0 after a FAIL too, so the verdict
    // has to be read from the printed line.
    loop->summaryRan = 1;
    loop->exitCode = 0;
  }
}
