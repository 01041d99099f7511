// The tech screen (3) after its member choice: the member's tech list
// (sub-state 1) and the target choice with the cast countdown, the heal
// count-up and the MP spent after it (sub-state 2).
#include <cstdio>

#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/party_routines.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/run_record.h"

// Where the MP count-up starts in the table.
static constexpr int32_t kQvHealMpIndex = 42;
static constexpr int32_t kQvTechWindowRows = 8;
// Counted in calls of TargetStep: set to 10 on the frame of A, it reaches 0 and applies the tech
// on the tenth step after that.
static constexpr int32_t kQvCastFrames = 10;
static constexpr uint8_t kQvPointerSprite = 144;

static void Sfx(QvWram* w, uint8_t id, const char* tag) { QvSoundMenuScreenSfx(QvWramBytes(w), id, tag); }

// The member's list of the tab, built again each frame.
static void ListBuild(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  int32_t romLen = 0;
  const uint8_t* rom = QvRomImageGet(&romLen);
  QvMenuContext c;
  QvMenuContextInit(&c, w, rom, romLen, nullptr);
  int32_t n = QvMenuTechList(&c, m.chosenMember, m.techTab, m.techIds, m.techCosts, m.techPositions,
                             m.techUsable, kQvMenuTechListMax);
  // The count is held to 0 .. kQvMenuTechListMax because techCount is the bound IndexUnderRow
  // trusts when it hands out indexes into the tech arrays.
  if (n < 0) n = 0;
  if (n > kQvMenuTechListMax) n = kQvMenuTechListMax;
  m.techCount = n;
}

// The list index under the row, -1 outside the list.
static int32_t IndexUnderRow(const QvMenuShellState& m) {
  // The window's first entry plus the row inside it: first 3 and row 4 give entry 7. An empty list
  // gives -1 for every row.
  const int32_t i = m.techFirst + m.techRow;
  return i >= 0 && i < m.techCount ? i : -1;
}

// Occupied slots of $2980-$2982, at least 1.
static int32_t ActiveMembers(QvWram* w) {
  int32_t n = 0;
  for (uint32_t i = 0; i < 3; i++)
    if ((QvWramRead8(w, 0x7E2980 + i) & 0x80) == 0) n++;
  // The floor of 1 keeps TargetStep's highest target at 0 instead of -1 when no slot is occupied.
  return n < 1 ? 1 : n;
}

// Clears the sprite byte in work RAM and the drawing's target sprite together; a cast sets the two
// together as well.
static void PointerOff(QvWram* w) {
  QvWramWrite8(w, 0x7E19D1, 0);
  QvMenuTargetSpriteSet(0, -1);
}

// The HP (word +3) and MP (word +7) of the active members and the caster,
// for the panel's numbers (only the cost test takes the MP's low byte).
static void NoteParty(QvMenuShellState& m, QvWram* w) {
  for (uint32_t i = 0; i < 3; i++) {
    const uint8_t member = QvWramRead8(w, 0x7E2980 + i);
    // Bit 7 marks an empty slot. Both numbers become -1 there, and no character record is looked
    // up from such an entry.
    if (member & 0x80) {
      m.notedHp[i] = m.notedMp[i] = -1;
      continue;
    }
    m.notedHp[i] = QvWramRead16(w, QvCharRecordAddr(member) + 0x03);
    m.notedMp[i] = QvWramRead16(w, QvCharRecordAddr(member) + 0x07);
  }
  m.notedCasterHp = QvWramRead16(w, QvCharRecordAddr(m.chosenMember) + 0x03);
  m.notedCasterMp = QvWramRead16(w, QvCharRecordAddr(m.chosenMember) + 0x07);
}

// Tests one group of three: pass the array for HP, the array + 3 for MP. An amount of 0 counts as
// present; -1 means none.
static int AnyAmount(const int32_t* amounts) {
  return amounts[0] >= 0 || amounts[1] >= 0 || amounts[2] >= 0;
}

// Sub-state 1: the member's tech list of the tab.
static void ListStep(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  const QvMenuPad* p = &m.pad;
  m.techPanelValue = 1;
  ListBuild(run, w);
  const int32_t n = m.techCount;

  const int up = QvMenuUpPressed(p), down = QvMenuDownPressed(p);
  if (up || down) {
    // With 12 techs the window can start at 0 to 4 and the row runs 0 to 7; with 5 techs the start
    // stays 0 and the row runs 0 to 4.
    const int32_t lastFirst = n > kQvTechWindowRows ? n - kQvTechWindowRows : 0;
    const int32_t lastVisible = n - 1 < kQvTechWindowRows - 1 ? n - 1 : kQvTechWindowRows - 1;
    const int32_t row0 = m.techRow, first0 = m.techFirst;
    // A list that fits wraps around: with 5 techs, up from row 0 goes to row 4 and down from row 4
    // to row 0.
    if (n > 0 && n <= kQvTechWindowRows) {
      m.techRow = up ? (row0 <= 0 ? lastVisible : row0 - 1) : (row0 >= lastVisible ? 0 : row0 + 1);
    } else if (n > 0) {
      // A longer list scrolls at the window's edge.
      if (up) {
        // The row moves first; the window scrolls by one when the row is already at the edge, and
        // at the list's end neither moves.
        if (row0 > 0) m.techRow = row0 - 1;
        else if (first0 > 0) m.techFirst = first0 - 1;
      } else {
        if (row0 < lastVisible) m.techRow = row0 + 1;
        else if (first0 < lastFirst) m.techFirst = first0 + 1;
      }
    }
    // Nothing moves at either end of a long list, in a list of one tech, or in an empty one; that
    // press is noted as silent.
    if (m.techRow == row0 && m.techFirst == first0) QvSoundMenuScreenSilent("tech-row-edge");
    else Sfx(w, 0, "tech-row");
  }

  const int aPressed = QvMenuAPressed(p), bPressed = QvMenuBPressed(p);
  // Looked up after the cursor has moved, so the description and A both use the row shown from
  // this frame on.
  const int32_t index = IndexUnderRow(m);
  if (!aPressed && !bPressed && index >= 0) QvMenuDescStart(run, m.techIds[index], 1, 24, 1);

  if (aPressed) {
    if (index < 0 || !m.techUsable[index]) {
      Sfx(w, 1, "tech-refused");
    } else if (QvWramRead8(w, 0x7E0071) >= QvWramRead8(w, 0x7E0073)) {
      Sfx(w, 1, "tech-refused");
    } else if (QvMenuTechCastable(w, m.chosenMember, m.techIds[index]) == 0) {
      Sfx(w, 1, "tech-refused");
    } else {
      const uint32_t record = QvCharRecordAddr(m.chosenMember);
      const int32_t cost =
          QvMenuTechMpCost(m.chosenMember, m.techIds[index], m.techTab, QvWramRead8(w, record + 0x2A));
      // Paying the exact cost is allowed: 2 MP left covers a cost of 2. The cost depends on the
      // tab and on the byte at record + $2A.
      if (int32_t(QvWramRead8(w, record + 0x07)) < cost) {
        Sfx(w, 1, "tech-refused");
      } else {
        m.subState = 2;
        // An active scroll bar (1) is parked as 2 while the target is chosen; B in TargetStep
        // turns 2 back into 1.
        if (m.scrollBar == 1) m.scrollBar = 2;
        m.techTarget = 0;
        m.castCountdown = 0;
        m.techHealIndex = -1;
        QvWramWrite8(w, 0x7E0DBF, QvWramRead8(w, record + 0x39));
        // Makes the next TargetStep a set-up frame that ignores the pad, so the A that opened the
        // choice cannot also confirm a target.
        m.techSetupPending = 1;
        m.techSetupFromList = 1;
        Sfx(w, 0, "tech-target-open");
        // An accepted A ends the step here and wins over B. A refused A falls through, so B on the
        // same frame still goes back.
        return;
      }
    }
  }
  if (bPressed) {
    m.subState = 0;
    Sfx(w, 0, "tech-back");
    QvMenuTechMemberScrollInit(w);
  }
}

// Runs on the frame after the count-up ends. The new set-up it requests notes the party again, now
// with the healed values and the MP spent.
static void HealFinish(QvMenuShellState& m, QvWram* w, int32_t tech) {
  m.techHealFinished = 0;
  PointerOff(w);
  QvMenuTechMpSpend(w, m.chosenMember, tech, m.techTab);
  m.techSetupPending = 1;
  m.techSetupFromList = 0;
}

// Sub-state 2: the target, the cast and its count-up.
static void TargetStep(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  const QvMenuPad* p = &m.pad;
  ListBuild(run, w);
  // Row and window start stay untouched in this sub-state, so the rebuilt list yields the tech
  // chosen in ListStep as long as the list itself is unchanged.
  const int32_t index = IndexUnderRow(m);
  const int32_t tech = index >= 0 ? m.techIds[index] : -1;

  if (m.techSetupPending) {
    if (m.techSetupFromList && m.desc.on) m.desc.delay++;
    m.techSetupPending = m.techSetupFromList = 0;
    QvWramWrite8(w, 0x7E0D75, 3);
    QvMenuPartyPosesSetBySlot(w);
    // The party is noted here and nowhere else, so during the cast and the count-up the noted HP
    // and MP are those from before QvMenuTechApply.
    NoteParty(m, w);
    return;
  }

  if (m.castCountdown > 0) {
    if (--m.castCountdown > 0) return;
    // Entries 0-2 are the HP amounts of the three slots and 3-5 the MP amounts; -1 means the slot
    // gets none.
    int32_t amounts[6] = {-1, -1, -1, -1, -1, -1};
    const int applied =
        QvMenuTechApply(w, m.chosenMember, tech, m.techTab, m.techTarget, m.frameByte, amounts);
    if (QvMenuSfxTrace()) {
      const int32_t* shown = AnyAmount(amounts) ? amounts : amounts + 3;
      printf("menutechcast: tech=%02X caster=%d tgt=%d rng=%02X shown=[%d,%d,%d]\n", unsigned(tech & 0xFF),
             m.chosenMember, m.techTarget, unsigned(m.frameByte), shown[0], shown[1], shown[2]);
      fflush(stdout);
    }
    // No MP is spent for a cast that was not applied. The countdown is at 0 by now, so the next
    // frame goes on past this block.
    if (!applied) return;
    for (int i = 0; i < 6; i++) m.techAmounts[i] = amounts[i];
    // HP counts up first even when the tech restores both; the MP amounts wait in techAmounts for
    // the second phase.
    if (AnyAmount(amounts)) {
      m.techHealPhase = 1;
      m.techHealIndex = 0;
      QvSoundMenuCmd19(QvWramBytes(w), 6, "tech-heal-hp");
    } else if (AnyAmount(amounts + 3)) {
      m.techHealPhase = 2;
      m.techHealIndex = kQvHealMpIndex;
      QvSoundMenuCmd19(QvWramBytes(w), 7, "tech-heal-mp");
    } else {
      // With no amount to show there is no count-up to wait for, so the MP is spent on this very
      // frame.
      PointerOff(w);
      QvMenuTechMpSpend(w, m.chosenMember, tech, m.techTab);
      m.techSetupPending = 1;
      m.techSetupFromList = 0;
    }
    return;
  }

  if (m.techHealIndex >= 0) {
    // One table entry per frame. When the HP run ends and MP amounts exist, the index jumps to 42
    // for the MP run; otherwise the count-up is finished.
    if (QvMenuHealStepGoes(m.techHealIndex)) {
      m.techHealIndex++;
    } else if (m.techHealPhase == 1 && AnyAmount(m.techAmounts + 3)) {
      m.techHealPhase = 2;
      QvSoundMenuCmd19(QvWramBytes(w), 7, "tech-heal-mp");
      m.techHealIndex = kQvHealMpIndex;
    } else {
      m.techHealFinished = 1;
      m.techHealIndex = -1;
    }
    return;
  }

  if (m.techHealFinished) {
    HealFinish(m, w, tech);
    return;
  }

  QvWramWrite8(w, 0x7E0D75, 2);
  // Reached only with no set-up, countdown or count-up in progress, so the pad cannot move the
  // target or leave in the middle of a cast. Two members make targets 0 and 1.
  const int32_t highest = ActiveMembers(w) - 1;
  const int up = QvMenuUpPressed(p), down = QvMenuDownPressed(p);
  if (up || down) {
    const int32_t before = m.techTarget;
    if (up) m.techTarget = m.techTarget <= 0 ? highest : m.techTarget - 1;
    else m.techTarget = m.techTarget >= highest ? 0 : m.techTarget + 1;
    // With one member the wrap lands on the same target, and no sound is played.
    if (m.techTarget != before) Sfx(w, 0, "tech-target-cursor");
  }
  if (QvMenuAPressed(p)) {
    // The usefulness test comes before the countdown starts, so a refused target changes neither
    // the pointer nor the MP.
    if (tech >= 0 && QvMenuTechUseful(w, m.chosenMember, tech, m.techTab, m.techTarget) != 0) {
      QvWramWrite8(w, 0x7E19D1, kQvPointerSprite);
      QvWramWrite8(w, 0x7E19E1, uint8_t(QvMenuTechCastPose(m.chosenMember)));
      QvMenuTargetSpriteSet(kQvPointerSprite, QvWramRead8(w, 0x7E19E1));
      m.castCountdown = kQvCastFrames;
    } else {
      Sfx(w, 1, "tech-target-invalid");
    }
  }
  if (QvMenuBPressed(p)) {
    m.subState = 1;
    PointerOff(w);
    Sfx(w, 0, "tech-target-back");
    if (m.scrollBar == 2) m.scrollBar = 1;
  }
}

void QvMenuTechStep(QvRun* run) {
  if (!run) return;
  QvWram* w = QvRunMenuWram(run);
  // Sub-state 0 is the member choice shared with screen 1; ListStep and TargetStep then move
  // between 1 and 2, and B in the list returns to 0.
  switch (run->menu.subState) {
    case 0: QvMenuMemberChoiceStep(run); break;
    case 1: ListStep(run, w); break;
    case 2: TargetStep(run, w); break;
    default: break;
  }
}
