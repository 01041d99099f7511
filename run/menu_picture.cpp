// The menu picture of an input frame, screen by screen, with the menu test
// switches, the party's menu sprites and the menu shot and geometry lines.
#include "run/menu_picture.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/env_switch.h"
#include "base/le.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_chrome.h"
#include "menu/menu_draw.h"
#include "field/host_field.h"
#include "render/naming_screen.h"
#include "render/sheet_pictures.h"
#include "run/menu_screens2.h"
#include "run/raw_picture.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/run_record.h"

// A switch added here also has to join the list in QvMenuPictureTestReset, or a test that changes
// the environment could go on seeing the earlier value.
static QvEnvSwitch g_swScreen{"QV_MENUSCREEN"}, g_swSub{"QV_MENUSUB"}, g_swEquipCell{"QV_EQUIPCELL"};
static QvEnvSwitch g_swFormSlot{"QV_FORMSLOT"}, g_swFormPick{"QV_FORMPICK"}, g_swSavePrompt{"QV_SAVEPROMPT"};
static QvEnvSwitch g_swShot{"QV_MENUSHOT"}, g_swShotAt{"QV_MENUSHOT_AT"};
static QvEnvSwitch g_swGeom{"QV_MENUGEOM"}, g_swGeomAt{"QV_MENUGEOM_AT"};

// Starts at a value no ordinary row has, so the first headless drawing prints its line.
static int32_t g_lastLoaderRow = INT32_MIN;  // the last row the headless loader line named
// A plain struct copy made by Exchange: its pointers still lead to the run's work RAM and
// pictures, so it is of use only while those live. Zeroed until an exchange has been drawn.
static QvMenuContext g_exchangeContext{};
// The bag as it was before an organize or a move, over a copy of bank $7E.
static QvWram g_oldBag;

void QvMenuPictureTestReset() {
  for (QvEnvSwitch* sw : {&g_swScreen, &g_swSub, &g_swEquipCell, &g_swFormSlot, &g_swFormPick, &g_swSavePrompt,
                          &g_swShot, &g_swShotAt, &g_swGeom, &g_swGeomAt})
    QvEnvForget(sw);
  QvMenuSwitchesTestReset();
  g_lastLoaderRow = INT32_MIN;
  g_exchangeContext = QvMenuContext{};
}

const QvMenuContext* QvMenuPictureExchangeContext() { return &g_exchangeContext; }

static uint8_t Rd(const QvWram* w, uint32_t addr) { return QvWramRead8(w, addr); }

// The member of a party entry (0-8), -1 when the entry is empty.
static int32_t EntryMember(const QvWram* w, int32_t entry) {
  // An index outside the nine entries counts as an empty entry, so callers may pass a cursor
  // unchecked. Bit 7 marks an empty entry: $80 gives -1, $03 gives member 3.
  if (entry < 0 || entry > 8) return -1;
  const uint8_t member = Rd(w, 0x7E2980 + uint32_t(entry));
  return (member & 0x80) ? -1 : int32_t(member);
}

// Looks at the first three of the nine entries only, the active party; the result is 0 to 3.
static int32_t ActiveMembers(const QvWram* w) {
  int32_t n = 0;
  for (uint32_t slot = 0; slot < 3; slot++)
    if (!(Rd(w, 0x7E2980 + slot) & 0x80)) n++;
  return n;
}

int32_t QvMenuPictureMemberShown(const QvRun* run) {
  if (!run) return -1;
  const QvMenuShellState& m = run->menu;
  // The cast only satisfies the accessor's signature; this function reads the image and writes
  // nothing.
  const QvWram* w = QvRunMenuWram(const_cast<QvRun*>(run));
  int32_t member;
  // In sub-states 1 and 2 the member was fixed on entry, so the member cursor is not consulted
  // there.
  if (m.screen == kQvScreenEquip || m.screen == kQvScreenTechs)
    member = (m.subState == 1 || m.subState == 2) ? m.chosenMember : EntryMember(w, m.memberCursor);
  else if (m.screen == kQvScreenForm)
    member = EntryMember(w, m.formSlot);
  else
    member = EntryMember(w, 0);
  return (member < 0 || member > 6) ? -1 : member;
}

// ---- 1. The context ----

static void ContextFill(QvRun* run, QvMenuContext* c) {
  QvMenuShellState& m = run->menu;
  // Without a field engine the context carries a null ROM of size 0, and the picture is still
  // drawn.
  const QvFieldEngine* e = QvFieldEngineGet();
  // The save screen shows the slot's former contents while the staged-image frames run.
  QvMenuContextInit(c, QvRunMenuWram(run), e ? e->rom : nullptr, e ? int32_t(e->romLen) : 0,
                    m.stagedImageFrames > 0 ? m.stagedCopy : QvSramGet());
  // Both bounds are tested so that neither the context's arrays nor the run's are overrun if one
  // of the two counts changes.
  for (int32_t k = 0; k < kQvMenuContextMembers && k < kQvRunPartyMembers; k++) {
    c->memberPictures[k] = run->partyPicture[k];
    c->memberSheets[k] = run->partyAnim[k];
    c->memberSheetSizes[k] = run->partyAnimSize[k];
  }
  c->partyFrame = QvRenderPartyFrame;
  c->sheetFrame = QvRenderSheetFrame;
  // The save step sets stagedImageFrames to 2 and stagedCopyFrames to 3. The first two pictures
  // after a write thus show the old image as the main one, and the third shows the live image with
  // the old one still here in sram2. From the fourth on this is null.
  c->sram2 = m.stagedCopyFrames > 0 ? m.stagedCopy : nullptr;
  c->menuFont = run->menuFont;
}

// ---- 2. The menu test switches ----

// The switches are decimal: "010" is ten, not an octal eight. Read as far
// as the digits go; fallback for an unset or digit-less value.
static long Decimal(QvEnvSwitch* sw, long fallback) {
  const char* v = QvEnvValue(sw);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = strtol(v, &end, 10);
  // strtol leaves end at the start when it finds no digits, so "abc" gives the fallback while
  // "12abc" gives 12.
  return end == v ? fallback : n;
}

// LONG_MIN fails each range test in TestSwitches, so an unset switch changes nothing there.
static long Switch(QvEnvSwitch* sw) { return Decimal(sw, LONG_MIN); }

static void TestSwitches(QvRun* run, QvWram* w) {
  // With QV_MENUSCREEN unset the other switches have no effect. With it set they write into the
  // menu state and work RAM themselves, not into a copy for the picture, so the input steps that
  // follow start from the forced values.
  if (!QvEnvSet(&g_swScreen)) return;
  QvMenuShellState& m = run->menu;
  const long screen = Switch(&g_swScreen);
  // A value that is no screen number leaves the screen as input made it.
  if (screen >= 0 && screen <= 255) {
    m.screen = int32_t(screen);
    // Zeroed on every picture while a valid screen is forced. QV_MENUSUB is applied further down
    // and so can still raise it; without that switch the screen stays in sub-state 0.
    m.subState = 0;
  }
  if (m.screen == kQvScreenItems && m.scrollBar == 0) QvMenuItemsOpen(run, w, 0);  // the cursors as the switch found them
  // The ribbon writes the same 2 when option 4 takes effect, a step that a forced screen does not
  // pass through. Testing for zero keeps the write and the mark request from being repeated on
  // each picture.
  if (m.screen == kQvScreenForm && Rd(w, 0x7E0D75) == 0) {
    QvWramWrite8(w, 0x7E0D75, 2);
    m.spriteMark = 1;
  }
  const int32_t member = EntryMember(w, m.memberCursor);
  // An empty entry under the cursor leaves the member chosen before.
  if (member >= 0) m.chosenMember = member;
  const long sub = Switch(&g_swSub);
  if (sub >= 0 && sub <= 2) m.subState = int32_t(sub);
  // The list has to be counted before the cell below is clamped against candCount.
  if (m.screen == kQvScreenEquip)
    m.candCount = QvMenuEquipCandidates(w, m.equipSlot, m.chosenMember, m.candIds, m.candCounts);
  const long cell = Switch(&g_swEquipCell);
  if (cell >= 0) {
    // Kept inside the list (row 0 of an empty one), and in the list's eight
    // rows shown.
    m.candCursor = cell < m.candCount ? int32_t(cell) : m.candCount > 0 ? m.candCount - 1 : 0;
    if (m.candCursor < m.candFirst) m.candFirst = m.candCursor;
    // Scrolls just far enough to show the cursor as the last of eight rows. With 20 candidates and
    // candFirst 0, cell 12 gives candFirst 5 (rows 5 to 12), and cell 30 is cut to 19 and gives
    // candFirst 12.
    if (m.candCursor > m.candFirst + 7) m.candFirst = m.candCursor - 7;
    // Catches a first row that was already negative before the switch was applied.
    if (m.candFirst < 0) m.candFirst = 0;
  }
  if (m.screen == kQvScreenForm) {
    // Pick and slot go back to their defaults on each picture before the switches are read, so pad
    // moves on a forced form screen do not last.
    m.formPick = -1;
    m.formSlot = QvMenuFormFirstSlot(w);
    const long slot = Switch(&g_swFormSlot), pick = Switch(&g_swFormPick);
    if (slot >= 0 && slot <= 2) m.formSlot = int32_t(slot);
    // Here -1 is a legal value, meaning nothing picked, unlike in the other switches.
    if (pick >= -1 && pick <= 2) m.formPick = int32_t(pick);
  }
  const long prompt = Switch(&g_swSavePrompt);
  // These are the values the save step uses: 0 for no prompt, 3 for the answer that writes, 4 for
  // the answer that declines.
  if (prompt == 0 || prompt == 3 || prompt == 4) m.savePrompt = int32_t(prompt);
}

// ---- 4. The party's menu sprites ----

static int32_t BelowNine(uint8_t v) { return v >= 9 ? -1 : int32_t(v); }

// spriteMark is a request served once: positive marks the cursor and the pick, negative clears
// both marks, zero leaves the sprites as they are. Clearing it afterwards keeps the next picture
// from applying it again.
static void Marks(QvMenuShellState& m, const QvMenuContext* c, int32_t cursor, int32_t pick) {
  if (m.spriteMark > 0) QvMenuPartySpritesMark(c, cursor, pick);
  else if (m.spriteMark < 0) QvMenuPartySpritesMark(c, -1, -1);
  m.spriteMark = 0;
}

static void Sprites(QvRun* run, const QvMenuContext* c, const QvWram* w) {
  QvMenuShellState& m = run->menu;
  // The sprites are set up anew only while fade is at most 1; after that they carry over from
  // picture to picture.
  if (m.fade <= 1) {
    QvMenuSpritesInit(c);
    QvMenuWeaponColorsLoad(c, 0);
  } else if (m.screen == kQvScreenItems || m.screen == kQvScreenTechs || m.screen == kQvScreenForm ||
             m.screen == kQvScreenExchange) {
    QvMenuWeaponColorsLoad(c, 1);
  }
  if (m.screen == kQvScreenTechs && (m.subState == 1 || m.subState == 2)) QvMenuTechCasterSet(c, m.chosenMember);
  if (m.screen == kQvScreenForm) {
    Marks(m, c, m.formSlot, m.formPick);
  } else if (m.screen == kQvScreenExchange && m.exchangeKind) {
    // A byte of 9 or more names no entry and becomes -1, so $FF leaves that mark out.
    Marks(m, c, BelowNine(Rd(w, 0x7E0F0D)), BelowNine(Rd(w, 0x7E0F00)));
  } else if (m.screen == kQvScreenShop) {
    // The shop uses no marks; it asks for a sequence for each of the seven members instead.
    const QvShopState* shop = QvMenuShopStateGet();
    for (int32_t member = 0; member < 7; member++) QvMenuSpriteWant(member, shop->memberSequence[member]);
  } else if (m.itemTarget < 0 && !(m.screen == kQvScreenTechs && m.subState == 2)) {
    // Reached by the screens not handled above. While an item or a tech is being aimed the marks
    // are left alone, so that the sprites keep what was set for them.
    QvMenuPartySpritesMark(c, -1, -1);
  }
  // Comes last so that the marks and sequences chosen above already count for this picture.
  QvMenuSpritesAnimate(c);
}

// ---- 5. The ribbon's preview shows the cursors as they were ----

static void RibbonCursorSwap(QvMenuShellState& m, QvWram* w) {
  // Exchanges the bytes instead of copying them: the first call puts in what the ribbon's Move
  // saved and keeps the current bytes in their place, and a second call undoes it. Calls must
  // therefore come in pairs around the drawing.
  for (uint32_t i = 0; i < 8; i++) {
    if (i == 2) continue;  // $0414 keeps its value
    const uint8_t now = Rd(w, 0x7E0412 + i);
    QvWramWrite8(w, 0x7E0412 + i, m.savedCursors[i]);
    m.savedCursors[i] = now;
  }
  // $041A lies just past the eight bytes of the loop ($0412 to $0419) and has a saved byte of its
  // own.
  const uint8_t now = Rd(w, 0x7E041A);
  QvWramWrite8(w, 0x7E041A, m.savedCursor041A);
  m.savedCursor041A = now;
}

// ---- 7. The screens ----

static int32_t OptionShown(const QvMenuShellState& m) { return m.tabCountdown > 0 ? m.previousOption : m.ribbonOption; }

static void Ribbon(QvRun* run, const QvMenuContext* c, uint8_t* frame, const QvWram* w) {
  QvMenuShellState& m = run->menu;
  // While the countdown runs, the main menu is drawn with the row, option and detail slot from
  // before the move, although the state already holds the new ones.
  const int32_t counting = m.tabCountdown > 0;
  const int32_t row = counting ? m.savedMemberRow : m.memberRowShown;
  // The list of nine wraps: row 2 with a top of 8 gives 10 % 9 = 1, so the member is read from
  // $0D60.
  const uint32_t at = uint32_t((row + int32_t(Rd(w, 0x7E0413))) % 9);
  QvMenuChromeMemberSet(Rd(w, 0x7E0D5F + at));
  QvMenuSaveDetailSlotSet(counting ? m.savedDetailSlot : m.detailSlot);
  QvMenuTimeFreezeSet(m.timeFreeze);
  // The input step asks for a freeze one picture at a time, so the flag is passed on first and
  // then cleared.
  m.timeFreeze = 0;
  QvMenuMainDraw(c, frame, OptionShown(m));
}

static void EquipMemberPanel(QvRun* run, const QvMenuContext* c, uint8_t* frame, const QvWram* w) {
  QvMenuShellState& m = run->menu;
  QvMenuChromeMemberSet(QvMenuPictureMemberShown(run));
  QvMenuChromeDraw(frame, kQvScreenEquip, m.ribbonOption, 0);
  // Has to be worked out before timeFreeze is cleared below, since the flag is one of its three
  // causes.
  const int32_t latched = m.timeFreeze || m.slideBack == 26 || m.slideIn == 0;
  QvMenuEquipMemberDraw(c, frame, Rd(w, 0x7E0412), m.memberRowShown, m.slideBack != 26, latched);
  m.timeFreeze = 0;
}

static void EquipList(QvMenuShellState& m, const QvMenuContext* c, uint8_t* frame) {
  const int32_t member = m.chosenMember, slot = m.equipSlot;
  const int32_t closing = m.listClose > 0;
  QvMenuEquipChromeDraw(c, frame);
  // The list is only sliding here, in either direction, so no rows are drawn. An opening slide
  // wins if both counters are set. A close at 32 is still at full extent and goes on to the full
  // drawing.
  if (m.listSlide >= 1 || (m.listClose >= 1 && m.listClose <= 31)) {
    QvMenuEquipListSlideDraw(c, frame, member, slot, m.listSlide >= 1 ? m.listSlide : m.listClose, 1);
    return;
  }
  const int32_t previous = m.listClose == 32;
  QvMenuEquipListSlideDraw(c, frame, member, slot, 32, previous);
  // The list keeps showing the previous candidates during its close.
  const int32_t* ids = previous ? m.prevCandIds : m.candIds;
  const int32_t* counts = previous ? m.prevCandCounts : m.candCounts;
  const int32_t count = previous ? m.prevCandCount : m.candCount;
  // No letter of the description shows until its delay has run out.
  const int32_t letters = m.desc.delay > 0 ? 0 : m.desc.shown;
  QvMenuEquipListDraw(c, frame, member, slot, ids, counts, count, m.candCursor, m.candFirst, !closing,
                      !closing && !m.listDrawn, letters, m.candScrollStep >= 1 ? m.candShown : -1,
                      m.candScrollOffset);
  // Spent after one picture; it withholds one of the list's drawing flags just that once.
  m.listDrawn = 0;
}

static void Equip(QvRun* run, const QvMenuContext* c, uint8_t* frame, const QvWram* w) {
  QvMenuShellState& m = run->menu;
  const uint8_t cursorRow = Rd(w, 0x7E0412);
  // The branches are tried in order: member scroll, member panel, slide in, slide back, gear
  // panel, candidate list. A running member scroll comes before the still panel, which would
  // otherwise hide it.
  if (m.subState == 0 && m.memberScrollStep >= 1) {
    QvMenuChromeDraw(frame, kQvScreenEquip, m.ribbonOption, 0);
    const int32_t dir = m.memberScrollDirection;
    // Taking the direction off $0413 gives the top row the scroll came from: with 4 there and a
    // direction of +1 the drawing starts from 3. Each step counts four, so step 3 passes 12.
    QvMenuEquipMemberScrollDraw(c, frame, int32_t(Rd(w, 0x7E0413)) - dir, dir, m.memberScrollStep * 4,
                                m.memberRowShown, cursorRow, EntryMember(w, m.memberCursor));
  } else if (m.subState == 0 || (m.subState == 1 && m.slideIn == 0)) {
    EquipMemberPanel(run, c, frame, w);
  } else if (m.subState == 1 && m.slideIn >= 1 && m.slideIn <= 23) {
    QvMenuChromeMemberSet(QvMenuPictureMemberShown(run));
    QvMenuChromeDraw(frame, kQvScreenEquip, m.ribbonOption, 0);
    QvMenuEquipSlideInDraw(c, frame, cursorRow, m.memberRowShown, m.slideIn);
  } else if (m.subState == 1 && m.slideBack >= 2) {
    QvMenuEquipChromeDraw(c, frame);
    // The drawing counts from zero, so a slideBack of 2 is its step 0.
    QvMenuEquipSlideBackDraw(c, frame, m.chosenMember, m.equipSlot, cursorRow, m.slideBack - 2);
  } else if (m.subState == 1) {
    QvMenuEquipChromeDraw(c, frame);
    // Slide steps 1 to 23 were handled above; 24 and 25 select the gear panel's stages 1 and 2,
    // and other values its plain stage 0.
    const int32_t stage = m.slideIn == 24 ? 1 : m.slideIn == 25 ? 2 : 0;
    QvMenuEquipGearDraw(c, frame, m.chosenMember, m.equipSlot, stage, m.candIds, m.candCounts,
                        m.panelRedraw ? 0 : m.candCount);
    // The redraw leaves the candidates out for one picture by passing a count of 0; the next
    // picture shows them again.
    m.panelRedraw = 0;
  } else if (m.subState == 2) {
    EquipList(m, c, frame);
  }
  if (m.scrollBar) QvMenuScrollBarDraw(c, frame, m.scrollBar);
}

static void Items(QvRun* run, const QvMenuContext* c, uint8_t* frame, const QvWram* w) {
  QvMenuShellState& m = run->menu;
  QvMenuChromeDraw(frame, kQvScreenItems, m.ribbonOption, 0);
  const int32_t targeting = m.itemTarget >= 0;
  // One number carries three kinds of cursor: target 1 becomes 13, label 0 becomes 10, and a list
  // row goes through unchanged. A target wins over the labels, and the labels over the list.
  const int32_t row = targeting ? m.itemTarget + 12 : m.labelsRow >= 0 ? m.labelsRow + 10 : m.itemRow;
  const int32_t cursorVisible = (Rd(w, 0x7E0D97) & 1) && Rd(w, 0x7E0D9A) == 0;
  // A copy, so that exchanging its work RAM affects the list only; the info and target panels
  // below still draw from the live image.
  QvMenuContext shown = *c;
  if (m.redrawOldBag && m.bagCopyValid) {
    // The organize result or the move shows once over the bag as it was.
    memcpy(g_oldBag.bytes, w->bytes, 0x10000);
    // The second 64 KB bank is not taken over from the live image but reads as zero.
    memset(g_oldBag.bytes + 0x10000, 0, 0x10000);
    // Must follow the copy of the whole bank, which would otherwise overwrite the old bag with the
    // new one.
    memcpy(g_oldBag.bytes + 0x2400, m.bagCopy, sizeof m.bagCopy);
    shown.wram = &g_oldBag;
  }
  QvMenuItemsDraw(&shown, frame, row, m.itemFirst, m.pickBlink ? m.pickedSlot : -1, targeting, ActiveMembers(w),
                  Rd(w, 0x7E0DA0) & 1, cursorVisible, Rd(w, 0x7E0D77), m.desc.shown, m.listScrollOffset);
  if (m.infoItem >= 0) QvMenuItemInfoDraw(c, frame, m.infoItem);
  // Drawn after the list and the item info, so the target panel lies over them.
  if (targeting && m.targetPhase == 0)
    QvMenuItemTargetDraw(c, frame, m.itemTarget, m.notedHp, m.notedMp, m.healIndex, m.healPhase, m.amounts,
                         m.countTable, m.partyBlink ? int32_t(Rd(w, 0x7E0DA0)) : -1);
}

static void Techs(QvRun* run, const QvMenuContext* c, uint8_t* frame, const QvWram* w) {
  QvMenuShellState& m = run->menu;
  QvMenuChromeDraw(frame, kQvScreenTechs, m.ribbonOption, 0);
  // Letters of a description of another kind are not shown on this screen.
  const int32_t letters = m.desc.kind == 1 ? m.desc.shown : 0;
  const int32_t desc = Rd(w, 0x7E0D77), width = m.desc.width;
  // While the set-up is pending, sub-state 2 falls through to the tech list, drawn with its cursor
  // already at the target.
  if (m.subState == 2 && !m.techSetupPending) {
    // The pose in $19E1 counts only while bit 7 of $19D1 is set.
    const int32_t pose = (Rd(w, 0x7E19D1) & 0x80) ? int32_t(Rd(w, 0x7E19E1)) : -1;
    QvMenuTechTargetDraw(c, frame, m.chosenMember, m.techTab, m.techRow, m.techTarget, m.notedHp, m.notedMp,
                         m.notedCasterMp, m.notedCasterHp, pose, m.techHealIndex, m.techHealPhase, m.techAmounts,
                         desc, width, letters);
  } else if (m.subState == 1 || m.subState == 2) {
    // Targets are passed as rows from 8 up: target 2 becomes 10, and -1 means no such cursor.
    QvMenuTechCursorSet(m.subState == 2 ? m.techTarget + 8 : -1);
    QvMenuTechPanelSet(m.techPanelValue);
    QvMenuTechsDraw(c, frame, m.chosenMember, m.techTab, m.techRow, m.techFirst, -1, 0, desc, width, letters);
    // The cursor setting outlives the call, so it is put back before anything else draws techs.
    QvMenuTechCursorSet(-1);
  } else {
    const int32_t memberRow = Rd(w, 0x7E0419);
    QvMenuTechsDraw(c, frame, EntryMember(w, m.memberCursor), m.techTab, -1, 0, memberRow, m.techEntryFlag, desc,
                    width, letters);
    if (m.memberScrollStep >= 1) {
      const int32_t dir = m.memberScrollDirection;
      // As on the equipment screen, the top row less the direction is where the scroll began, here
      // from $041A.
      QvMenuTechMemberScrollDraw(c, frame, int32_t(Rd(w, 0x7E041A)) - dir, dir, m.memberScrollStep * 4, memberRow);
    }
  }
  if (m.scrollBar) QvMenuScrollBarDraw(c, frame, m.scrollBar);
}

static void Config(QvMenuShellState& m, const QvMenuContext* c, uint8_t* frame) {
  // The table built with 1 is in force only while the chrome is drawn. The call with 0 after it is
  // made in either case, before the page itself.
  if (m.lineTable) QvMenuConfigLineTableBuild(c, 1);
  QvMenuChromeDraw(frame, kQvScreenConfig, m.ribbonOption, 0);
  QvMenuConfigLineTableBuild(c, 0);
  QvMenuConfigDraw(c, frame, m.configCell, m.configPadState, m.lineTable, m.labelCount, m.valueCount);
}

static void Form(QvMenuShellState& m, const QvMenuContext* c, uint8_t* frame, QvWram* w) {
  QvMenuChromeDraw(frame, kQvScreenForm, m.ribbonOption, 0);
  uint8_t slots[9];
  QvMenuFormSlots(w, slots);
  // Bit 0 of $0DA0 is passed inverted, so the flag is set on even values.
  QvMenuFormDraw(c, frame, m.formSlot, m.formPick, slots, !(Rd(w, 0x7E0DA0) & 1));
}

static void Save(QvMenuShellState& m, const QvMenuContext* c, uint8_t* frame) {
  // The option is fixed at 5, the ribbon's save option (a press there opens screen 5 + 1 = 6),
  // because this page also serves the save point, which is not entered from the ribbon.
  QvMenuChromeDraw(frame, kQvScreenSave, 5, 0);
  QvMenuSavePromptSet(m.savePrompt != 0 || m.promptKeepFrames > 0);
  QvMenuSaveDraw(c, frame, m.saveSlot);
  // A yes clears savePrompt at once but sets promptShown to 3 and promptKeepFrames to 2, so the
  // prompt stays in view for two more pictures.
  QvMenuSavePromptDraw(c, frame, m.savePrompt != 0 ? m.savePrompt : m.promptKeepFrames > 0 ? m.promptShown : 0);
}

static void Exchange(QvRun* run, const QvMenuContext* c, uint8_t* frame, const QvWram* w) {
  const QvMenuShellState& m = run->menu;
  // Held in 64 bits so that now + 1 below cannot overflow at the largest frame number.
  const int64_t start = m.exchangeWaveStart, now = int32_t(run->frame);
  // The wave steps on the next frame when that frame lies an even count after its start.
  const int ahead = start >= 0 && start < now + 1 && ((start ^ now) & 1) != 0 && m.exchangeSongPhase != 2 &&
                    m.exchangeCloseCountdown == 0;
  // With a start of 10, frame 13 is ahead: 10 and 13 differ in the lowest bit, and frame 14 lies
  // four after the start. Frame 12 is not, nor is the starting frame itself. A negative start
  // means no wave.
  QvMenuExchangeWaveAheadSet(ahead);
  QvMenuExchangeDraw(c, frame, !(Rd(w, 0x7E0DA0) & 1));
  g_exchangeContext = *c;
}

static void Naming(QvRun* run, uint8_t* frame) {
  const QvMenuShellState& m = run->menu;
  const QvMenuNaming& n = m.namingEdit;
  if (m.namingSub == kQvNamingGrid || m.namingSub == kQvNamingPrompt) {
    // The name as the input step edits it; the drawing reads five ASCII bytes.
    uint8_t name[kQvNamingNameLength];
    for (int32_t i = 0; i < kQvNamingNameLength; i++) name[i] = uint8_t(n.text[i]);
    QvTextNamingScreenDraw(frame, m.namingMember, name, n.length, n.row, n.column, 16, n.promptTimer);
  } else if (m.namingSub == kQvNamingModePage) {
    const int32_t row = n.modeRow;
    // Once the reveal has gone through the row's steps, -1 tells the drawing that no step is
    // running.
    const int32_t step = n.revealStep < QvMenuAtbSelectSteps(row) ? n.revealStep : -1;
    if (QvMenuNameTrace())
      printf("naming: f%d atb row=%d step=%d bri=%d\n", int32_t(run->frame), row, step, 16);
    QvMenuAtbSelectDraw(frame, row, 16, step);
  } else {
    // A sub-screen with no picture here gives a black frame, not the previous one.
    memset(frame, 0, size_t(kQvMenuPictureBytes));
  }
}

// FNV-1a over the whole picture.
static uint32_t PictureHash(const uint8_t* frame) {
  uint32_t h = 0x811C9DC5u;
  // The order matters, XOR first and then multiply, and the unsigned product is meant to wrap at
  // 32 bits.
  for (int32_t i = 0; i < kQvMenuPictureBytes; i++) h = (h ^ frame[i]) * 16777619u;
  return h;
}

static void Loader(QvRun* run, uint8_t* frame) {
  const QvMenuShellState& m = run->menu;
  const QvFieldEngine* e = QvFieldEngineGet();
  // The load screen's context, over the run's work-RAM image and ROM.
  QvMenuContext c{};
  // This context is built apart from the one in ContextFill and replaces it for this screen: no
  // save image, party pictures or menu font are set here.
  QvMenuContextInit(&c);
  c.wram = QvRunMenuWram(run);
  c.wram7f = QvWramBank7F(c.wram);
  c.rom = e ? e->rom : nullptr;
  c.romSize = e ? int32_t(e->romLen) : 0;
  memset(frame, 0, size_t(kQvMenuPictureBytes));
  QvMenuLoaderDraw(&c, frame, m.loadRow);
  // One line per change of row, so a row that stays put is not reported on each picture.
  if (run->cl.headless && m.loadRow != g_lastLoaderRow) {
    printf("loader: row %d drawn %dx%d fnv32=%08X\n", m.loadRow, 256, 224, unsigned(PictureHash(frame)));
    g_lastLoaderRow = m.loadRow;
  }
}

static void Screen(QvRun* run, const QvMenuContext* c, uint8_t* frame, QvWram* w) {
  QvMenuShellState& m = run->menu;
  switch (m.screen) {
    case kQvScreenRibbon:
      Ribbon(run, c, frame, w);
      return;
    case kQvScreenEquip:
      Equip(run, c, frame, w);
      return;
    case kQvScreenItems:
      Items(run, c, frame, w);
      return;
    case kQvScreenTechs:
      Techs(run, c, frame, w);
      return;
    case kQvScreenConfig:
      Config(m, c, frame);
      return;
    case kQvScreenForm:
      Form(m, c, frame, w);
      return;
    case kQvScreenSave:
    case kQvScreenSavePoint:
      Save(m, c, frame);
      return;
    case kQvScreenShop:
      QvShopDraw(c, frame, QvMenuShopStateGet());
      return;
    case kQvScreenNaming:
      Naming(run, frame);
      return;
    case kQvScreenLoader:
      Loader(run, frame);
      return;
    case kQvScreenExchange:
      // Without a kind there is no exchange to draw, and the screen falls to the page for unknown
      // numbers.
      if (m.exchangeKind) {
        Exchange(run, c, frame, w);
        return;
      }
      break;
    default:
      break;
  }
  // A screen number without a page: the chrome of that number and "Not Implemented".
  QvMenuChromeDraw(frame, m.screen, m.ribbonOption, 0);
  QvMenuUnimplementedDraw(c, frame, m.screen);
}

// ---- 9, 10. The menu shot and the equipment screen's geometry ----

static void MenuShot(QvRun* run, const uint8_t* frame) {
  const char* path = QvEnvValue(&g_swShot);
  // fade must match exactly, 20 unless QV_MENUSHOT_AT says otherwise. The shot is taken again on
  // each picture drawn while fade holds that value.
  if (!path || !*path || run->menu.fade != Decimal(&g_swShotAt, 20)) return;
  if (!QvRunRawPictureWrite(path, frame, 256, 224)) return;  // a file that cannot be made is skipped
  printf("menushot: f%d screen=%d opt=%d -> %s\n", int32_t(run->frame), run->menu.screen, run->menu.ribbonOption,
         path);
}

// Appends ",n" (or "n" first) while the text stays within cap - 1 characters.
static void Append(char* text, size_t cap, int32_t n) {
  // Room for the longest item: a comma, a sign, ten digits and the closing zero make 13 bytes.
  char item[16];
  snprintf(item, sizeof item, "%s%d", *text ? "," : "", n);
  const size_t len = strlen(text);
  // A number goes in whole or not at all, so the list never ends in half a number. The + 1 brings
  // the closing zero along.
  if (len + strlen(item) < cap) memcpy(text + len, item, strlen(item) + 1);
}

static int32_t RuleLevel(const uint8_t* frame, int32_t y) {
  // Averages 15 pixels, x 118 to 132, whose 45 bytes are summed. Dividing by 15 and not 45 gives
  // the mean of red + green + blue, 0 to 765: an even grey of 100 gives 300.
  const uint8_t* p = frame + 3 * (y * 256 + 118);
  int32_t sum = 0;
  for (int32_t i = 0; i < 45; i++) sum += p[i];
  return sum / 15;
}

static int32_t BrightPixels(const uint8_t* frame, int32_t y) {
  int32_t n = 0;
  // Covers columns 22 to 112. A grey of 190 (570) counts as bright, one of 186 (558) does not.
  for (int32_t x = 22; x < 22 + 91; x++) {
    const uint8_t* p = frame + 3 * (y * 256 + x);
    if (int32_t(p[0]) + p[1] + p[2] > 560) n++;
  }
  return n;
}

static void MenuGeom(QvRun* run, const uint8_t* frame) {
  const QvMenuShellState& m = run->menu;
  if (!QvEnvSet(&g_swGeom) || m.screen != kQvScreenEquip || m.fade != Decimal(&g_swGeomAt, 20)) return;
  char rules[201] = "", rows[101] = "";
  // Reports a row where the level rises by more than 60 over the row above: 120 followed by 200 is
  // listed, while the fall back to 120 is not.
  for (int32_t y = 19; y <= 211; y++)
    if (RuleLevel(frame, y) - RuleLevel(frame, y - 1) > 60) Append(rules, sizeof rules, y);
  int previous = 0;
  for (int32_t y = 64; y <= 175; y++) {
    const int bright = BrightPixels(frame, y) > 3;
    if (bright && !previous) Append(rows, sizeof rows, y);
    previous = bright;
  }
  printf("menuequipgeom: sub=%d slot=%d cand=%d rules=%s rows=%s\n", m.subState, m.equipSlot, m.candCursor, rules,
         rows);
}

// ---- The picture ----

void QvMenuPictureDraw(QvRun* run, uint8_t* frame) {
  if (!run) return;
  if (!frame) frame = run->frameRgb;
  if (!frame) return;
  QvMenuShellState& m = run->menu;
  QvWram* w = QvRunMenuWram(run);
  QvMenuContext c;
  ContextFill(run, &c);
  // Only the item screen can hide the cursor; on other screens the setting is forced on, so a
  // hidden state does not carry over.
  QvMenuItemCursorShowSet(m.screen != kQvScreenItems || m.itemCursorVisible);
  QvMenuSkinLoad(&c, m.chosenStyle, m.shownColourSet);
  QvSaveSlotStylesLoad(&c, nullptr);
  QvMenuChromePartySet(w);  // the member panels light from the menu's own image, while it draws

  // Comes before the form chrome, the sprites and the member top, all of which depend on the
  // screen and cursors it may change.
  TestSwitches(run, w);

  uint8_t slots[9];
  QvMenuFormSlots(w, slots);
  // The ribbon's preview of option 4 shows the form too, and during a countdown the option shown
  // is still the previous one.
  const int formChrome = m.screen == kQvScreenForm || (m.screen == kQvScreenRibbon && OptionShown(m) == 4);
  QvMenuChromeFormSet(formChrome ? slots : nullptr);

  Sprites(run, &c, w);

  // Kept in a variable so that both exchanges of the cursors hang on the same decision.
  const int swapped = m.screen == kQvScreenRibbon && m.tabCountdown > 0;
  // Has to come before the top row is read, so that the preview's top also comes from the old
  // cursors.
  if (swapped) RibbonCursorSwap(m, w);
  int32_t top = -1;
  if (m.screen == kQvScreenRibbon) {
    const int32_t option = OptionShown(m);
    // Options 0 and 2 preview lists that scroll over the members, each with its own top byte; the
    // others have none.
    top = option == 0 ? Rd(w, 0x7E0413) : option == 2 ? Rd(w, 0x7E041A) : -1;
  } else if (m.screen == kQvScreenEquip) {
    top = Rd(w, 0x7E0413);
  } else if (m.screen == kQvScreenTechs) {
    top = Rd(w, 0x7E041A);
  }
  QvMenuMemberTopSet(top);
  Screen(run, &c, frame, w);
  QvMenuChromePartySet(nullptr);  // the image may go with its field
  // Puts the current cursors back before the next input step reads them.
  if (swapped) RibbonCursorSwap(m, w);

  // Counted down only after the drawing, so a counter set to 2 covers two full pictures.
  if (m.stagedImageFrames > 0) m.stagedImageFrames--;
  if (m.stagedCopyFrames > 0) m.stagedCopyFrames--;
  if (m.promptKeepFrames > 0) m.promptKeepFrames--;

  // Both work on the finished frame, so they come after everything that draws.
  MenuShot(run, frame);
  MenuGeom(run, frame);
}
