// The naming screen's input step (screen 13): the battle-mode page of the
// first naming, the prompt, and the letter grid that edits a party member's
// name up to five letters and accepts it with Start.
#include <cstdio>
#include <cstring>

#include "audio/sound_mailbox.h"
#include "data/rom_view.h"
#include "field/field_state.h"
#include "field/host_party.h"
#include "field/wram.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "render/naming_screen.h"
#include "render/text_layout.h"
#include "run/menu_screens2.h"
#include "run/menu_shell.h"
#include "run/run_record.h"

static constexpr uint32_t kNameTable = 0x7E2C23;  // eight entries of six codes
static constexpr uint8_t kCodeBlank = 0xEF;
static constexpr uint8_t kCodeEmpty = 0xFF;

static void Clear(QvMenuNaming* n) {
  n->length = 0;
  memset(n->codes, kCodeEmpty, sizeof n->codes);
  memset(n->text, 0, sizeof n->text);
  memset(n->text, ' ', size_t(kQvNamingNameLength));
}

static int MemberOk(int32_t member) { return member >= 0 && member < kQvNamingMembers; }

void QvMenuNamingLoad(QvMenuNaming* n, const QvWram* w, int32_t member) {
  if (!n) return;
  Clear(n);
  if (!MemberOk(member)) return;
  const uint32_t entry = kNameTable + 6 * uint32_t(member);
  for (int32_t i = 0; i < kQvNamingNameLength; i++) {
    const uint8_t code = QvWramRead8(w, entry + uint32_t(i));
    if (code == 0) break;
    n->codes[i] = code;
    n->text[i] = char(QvTextCodeToAscii(code));
    n->length = i + 1;
  }
}

static void NameSfx(QvWram* w, uint8_t id, const char* tag) { QvSoundNameScreenSfx(QvWramBytes(w), id, tag); }

// ---- The battle-mode page ----

// The page's choice: bit 6 of $2990 set for row 0, cleared for row 1.
static void ModeChoose(QvRun* run, QvWram* w, int32_t row) {
  if (run->field) {
    QvFieldAtbModeSet(run->field, row == 0);
  } else {
    const uint8_t b = QvWramRead8(w, 0x7E2990);
    QvWramWrite8(w, 0x7E2990, uint8_t(row == 0 ? b | 0x40 : b & ~0x40));
  }
  const uint8_t now = QvWramRead8(w, 0x7E2990);
  if (run->cl.headless) {
    printf("atbselcfg: row=%d 2990=%02X bit6=%s\n", int(row), unsigned(now), (now & 0x40) ? "SET" : "CLEAR");
    fflush(stdout);
  }
}

static void ModePage(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  QvMenuNaming* n = &m.namingEdit;
  if (!m.fadeDirection) {
    const uint8_t before = QvWramRead8(w, 0x7E0D17);
    QvWramWrite8(w, 0x7E0D17, 2);
    const int32_t from = n->modeRow;
    if (QvMenuUpPressed(&m.pad) || QvMenuDownPressed(&m.pad)) n->modeRow ^= 1;
    if (QvWramRead8(w, 0x7E0D77) == uint8_t(n->modeRow + 1)) {
      if (n->revealStep < QvMenuAtbSelectSteps(n->modeRow)) n->revealStep++;
    } else {
      QvWramWrite8(w, 0x7E0D77, uint8_t(n->modeRow + 1));
      n->revealStep = 0;
    }
    if (QvMenuAPressed(&m.pad) && before == 2) {
      ModeChoose(run, w, n->modeRow);
      m.fadeDirection = 1;  // the page fades out from this frame
    } else if (n->modeRow != from) {
      QvSoundMenuCmd18(QvWramBytes(w), 0);
    }
  }
  if (!m.fadeDirection) return;
  m.brightness -= 2;
  if (m.brightness < 3) {
    // Dark: the opening runs again and sets up the grid.
    m.namingSub = kQvNamingModeLeave;
    m.brightness = 0;
    m.fadeDirection = 0;
    m.openFrame = m.openCounter + QvMenuNmiHoldExtra() + 2;
  }
}

// ---- The prompt ----

static void Prompt(QvRun* run, QvWram* w) {
  if (QvWramRead8(w, 0x7E00F0) == 0 && QvWramRead8(w, 0x7E00F1) == 0) return;
  NameSfx(w, 0, "prompt-dismiss");
  QvWramWrite8(w, 0x7E0D13, 29);
  QvWramWrite8(w, 0x7E0D9A, 0);
  run->menu.namingSub = kQvNamingGrid;
  run->menu.namingEdit.promptTimer = 0;
}

// ---- The letter grid ----

static uint8_t GridLetter(int32_t column, int32_t row) {
  const QvFieldEngine* e = QvFieldEngineGet();
  return QvRomByte(e ? e->rom : nullptr, e ? e->romLen : 0, kQvNamingGridAt + column + kQvNamingGridColumns * row);
}

// Entries equal up to a zero byte or over five bytes.
static int SameName(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < kQvNamingNameLength; i++) {
    if (a[i] != b[i]) return 0;
    if (a[i] == 0) return 1;
  }
  return 1;
}

// Start: the name gathered, refused when empty or another member's, else
// written to the member's entry and the party-name table.
static void Accept(QvRun* run, QvWram* w) {
  const QvMenuNaming* n = &run->menu.namingEdit;
  const int32_t member = run->menu.namingMember;
  uint8_t codes[6];
  memcpy(codes, n->codes, sizeof codes);
  // The empty places end the name like trailing blanks.
  for (int i = 5; i >= 0 && (codes[i] == kCodeBlank || codes[i] == 0 || codes[i] == kCodeEmpty); i--) codes[i] = 0;
  uint8_t name[6] = {};
  int count = 0;
  int i = 0;
  while (i < 6 && codes[i] == kCodeBlank) i++;
  for (; i < 6 && count < kQvNamingNameLength && codes[i] != 0; i++) name[count++] = codes[i];

  // The member's own entry does not count as a duplicate. The table has
  // eight entries: another member number has none to clear or fill.
  const int own = MemberOk(member);
  const uint32_t entry = kNameTable + 6 * uint32_t(own ? member : 0);
  if (own) QvWramWrite8(w, entry, 0);
  if (count == 0) {
    QvSoundNameScreenSilent("reject-empty");
    return;
  }
  for (uint32_t k = 0; k < uint32_t(kQvNamingMembers); k++) {
    uint8_t other[6];
    for (uint32_t j = 0; j < 6; j++) other[j] = QvWramRead8(w, kNameTable + 6 * k + j);
    if (SameName(name, other)) {
      NameSfx(w, 1, "reject-duplicate");
      return;
    }
  }
  char text[kQvNamingNameLength + 1] = {};
  for (int k = 0; k < count; k++) text[k] = char(QvTextCodeToAscii(name[k]));
  if (own) {
    for (uint32_t j = 0; j < 6; j++) QvWramWrite8(w, entry + j, name[j]);
    QvFieldPartyNameSet(member, text);
  }
  QvSoundNameScreenSilent("accept");
  run->menu.closeRequest = 1;
}

static void Grid(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  QvMenuNaming* n = &m.namingEdit;
  const uint8_t before = QvWramRead8(w, 0x7E0D17);
  QvWramWrite8(w, 0x7E0D17, 1);
  if (n->column < 0 || n->column >= kQvNamingGridColumns) n->column = 0;
  if (n->row < 0 || n->row >= kQvNamingGridRows) n->row = 0;
  if (n->length < 0 || n->length > kQvNamingNameLength) n->length = 0;
  const int32_t column = n->column, row = n->row;
  if (QvMenuLeftPressed(&m.pad)) n->column = (n->column + kQvNamingGridColumns - 1) % kQvNamingGridColumns;
  if (QvMenuRightPressed(&m.pad)) n->column = (n->column + 1) % kQvNamingGridColumns;
  if (QvMenuUpPressed(&m.pad)) n->row = (n->row + kQvNamingGridRows - 1) % kQvNamingGridRows;
  if (QvMenuDownPressed(&m.pad)) n->row = (n->row + 1) % kQvNamingGridRows;
  if (n->column != column || n->row != row) NameSfx(w, 0, "cursor");

  if (QvMenuAPressed(&m.pad) && before == 1) {
    const uint8_t code = GridLetter(n->column, n->row);
    // A sixth letter replaces the fifth.
    const int32_t place = n->length < kQvNamingNameLength - 1 ? n->length : kQvNamingNameLength - 1;
    n->codes[place] = code;
    n->text[place] = char(QvTextCodeToAscii(code));
    n->length = place + 1;
    NameSfx(w, 0, "type");
  }
  if (QvMenuBPressed(&m.pad) && before == 1) {
    if (n->length == 0) {
      QvSoundNameScreenSilent("backspace-at-0");
    } else {
      n->length--;
      n->codes[n->length] = kCodeEmpty;
      n->text[n->length] = ' ';
      NameSfx(w, 0, "backspace");
    }
  }
  if (QvWramRead8(w, 0x7E00F0) & 0x01) Accept(run, w);
}

void QvMenuNamingStep(QvRun* run) {
  if (!run) return;
  QvWram* w = QvRunMenuWram(run);
  switch (run->menu.namingSub) {
    case kQvNamingModePage:
      ModePage(run, w);
      return;
    case kQvNamingPrompt:
      Prompt(run, w);
      return;
    case kQvNamingGrid:
      Grid(run, w);
      return;
    default:
      return;
  }
}
