// The save screen's input step (screen 6 from the ribbon, 11 at a save
// point): the slot cursor, the overwrite prompt, and the write of the game
// into the battery-save image and of the image to its file.
#include <climits>
#include <cstdio>
#include <cstring>

#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "run/menu_screen_switches.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/run_record.h"


void QvMenuSaveTestReset() { QvMenuSwitchesTestReset(); }

// What a headless run reports of the slot just written.
static void SaveWriteLine(const uint8_t* sram, int32_t slot, int ok, int32_t bytes, const QvWram* w) {
  const int32_t at = QvSaveSlotOffset(slot);
  if (at < 0) return;
  const uint8_t* s = sram + at;
  printf("savewrite: slot=%d %s bytes=0x%04X sig=%04X save#=%u loc=%03X cell=(%d,%d) fac=%d play#=%02X snap=%02X\n",
         int(slot), ok ? "written" : "FAILED", unsigned(bytes), unsigned(QvLe16(sram + 0x1FF8 + 2 * slot)),
         unsigned(QvLe16(s + 0x59C)), unsigned(QvLe16(s + 0x5F3) & 0x1FF), int(s[0x5F5]), int(s[0x5F6]),
         int(s[0x5F7] & 3), unsigned(QvWramRead8(w, 0x7E299E)), unsigned(sram[0x1FE1]));
  fflush(stdout);
}

// C2/CF37: the jingle, the slot into the image, the image to its file. The
// game saved is the program's work RAM, whichever image the menu acts on. The
// drawing keeps the image as it was for the frames that follow; a write that
// does not reach the file puts the image back, so the screen shows the slot
// as the file still holds it.
static void SaveWrite(QvRun* run, QvWram* w) {
  QvMenuShellState* m = &run->menu;
  m->writePending = 0;
  QvWramWrite8(w, 0x7E1E00, 0x19);
  QvWramWrite8(w, 0x7E1E01, 0x8A);
  QvWramWrite8(w, 0x7E1E02, 0x80);
  QvSoundPost(QvWramBytes(w));
  if (QvMenuSfxTrace()) {
    printf("menusfx-menu: save-jingle -> cmd=%02X id=%02X pan=%02X posted, $0D76=%d (C2/CF37)\n", 0x19u, 0x8Au,
           0x80u, int(QvWramRead8(w, 0x7E0D76)));
    fflush(stdout);
  }
  uint8_t* sram = QvSramGet();
  memcpy(m->stagedCopy, sram, sizeof m->stagedCopy);
  m->stagedImageFrames = 2;
  m->stagedCopyFrames = 3;
  const int32_t slot = m->saveSlot;
  QvWram* game = QvWramGet();
  const int32_t bytes = QvSaveSlotWrite(sram, kQvSramBytes, slot, game);
  const int ok = bytes > 0 && QvSramSave();
  if (run->cl.headless) SaveWriteLine(sram, slot, ok, bytes, game);  // the slot as the write left it
  if (bytes > 0 && !ok) QvNote("[host] battery save: '%s' was not written; the old file is kept\n", QvSramPath());
  if (!ok) memcpy(sram, m->stagedCopy, sizeof m->stagedCopy);
  m->saveFailed = ok ? 0 : 1;
}

void QvMenuSaveStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState* m = &run->menu;
  QvWram* w = QvRunMenuWram(run);
  if (m->saveSlot < 0 || m->saveSlot > 2) m->saveSlot = 0;
  const int a = QvMenuAPressed(&m->pad), b = QvMenuBPressed(&m->pad);
  const int up = QvMenuUpPressed(&m->pad), down = QvMenuDownPressed(&m->pad);
  const int promptAtStart = m->savePrompt != 0;

  if (promptAtStart) {
    if (up || down) {
      m->savePrompt = m->savePrompt == 3 ? 4 : 3;
      QvSoundMenuScreenSfx(QvWramBytes(w), 0, "save-prompt-cursor");
    }
    if (a) {
      const int32_t answer = m->savePrompt;
      m->savePrompt = 0;
      if (answer == 4) {
        QvSoundMenuScreenSfx(QvWramBytes(w), 0, "save-prompt-no");
      } else {
        m->writePending = 1;
        m->promptShown = 3;
        m->promptKeepFrames = 2;
      }
    } else if (b) {
      m->savePrompt = 0;
      QvSoundMenuScreenSfx(QvWramBytes(w), 0, "save-prompt-cancel");
    }
  } else {
    int32_t slot = m->saveSlot;
    if (up)
      slot = (slot + 2) % 3;
    else if (down)
      slot = (slot + 1) % 3;
    if (slot != m->saveSlot) {
      m->saveSlot = slot;
      QvSoundMenuScreenSfx(QvWramBytes(w), 0, "save-cursor");
    }
    if (a) {
      const QvFieldEngine* e = QvFieldEngineGet();
      QvMenuContext c;
      QvMenuContextInit(&c, w, e ? e->rom : nullptr, e ? int32_t(e->romLen) : 0, QvSramGet());
      QvSaveSlotSummary summary{};
      if (QvSaveSlotSummaryRead(&c, m->saveSlot, &summary)) {
        QvSoundMenuScreenSfx(QvWramBytes(w), 0, "save-overwrite-prompt");
        m->savePrompt = 3;
      } else {
        m->writePending = 1;
      }
    }
  }
  if (m->writePending) SaveWrite(run, w);

  if (b && !promptAtStart) {
    if (m->screen == kQvScreenSavePoint) {
      m->pad.aLatch = m->pad.aHeld;
      m->pad.bLatch = m->pad.bHeld;
      m->closeRequest = 1;
    } else {
      m->detailSlot = m->saveSlot;
      m->screen = kQvScreenRibbon;
      QvSoundMenuScreenSfx(QvWramBytes(w), 0, "back-to-ribbon");
    }
  }
}
