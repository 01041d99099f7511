// The load screen's input step (screen 14): the row over the three save
// slots and "New Game", and the choice that starts a new game or loads a
// slot into the work RAM and then closes the menu, so that the frame loop's
// head ends the screen and the run reboots into the game.
#include <cstdio>

#include "audio/sound_mailbox.h"
#include "data/table_registry.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_services.h"
#include "run/menu_screens2.h"
#include "run/menu_shell.h"
#include "run/run_record.h"

static void Cmd18(QvWram* w) { QvSoundMenuCmd18(QvWramBytes(w), 0); }

// C2/E65D: a new game from the characters' starting records.
static void NewGame(QvRun* run, QvWram* w, const uint8_t* sram) {
  QvPartyNewGameInit(w, qvCharBase, int32_t(sizeof qvCharBase));
  QvWramWrite8(w, 0x7F0061, 1);
  const uint8_t snapshot = sram ? sram[0x1FE1] : 0;
  QvWramWrite8(w, 0x7E299E, snapshot);
  QvSoundStereoSet(QvWramBytes(w));
  QvWramWrite8(w, 0x7E0100, 0);
  QvWramWrite8(w, 0x7E0101, 0);
  run->menu.loadChosen = -1;
  if (run->cl.headless) {
    printf("loader: NEW GAME (C2/E65D) -> $7F0061=1, $299E=%02X (snapshot of $30:7FE1), reboot\n",
           unsigned(snapshot));
    fflush(stdout);
  }
}

// FF/FAA3: the slot unpacked into the work RAM.
static void LoadSlot(QvRun* run, QvWram* w, const uint8_t* sram, int32_t slot) {
  QvWramWrite8(w, 0x7E0414, uint8_t(slot));
  const int32_t bytes = QvSaveSlotLoad(sram, kQvSramBytes, slot, w);
  QvSoundStereoSet(QvWramBytes(w));
  run->menu.loadChosen = slot;
  if (run->cl.headless) {
    printf("loader: LOAD slot %d -> %d bytes unpacked (FF/FAA3), loc=%03X\n", int(slot), int(bytes),
           unsigned(QvWramRead16(w, 0x7E0100)));
    fflush(stdout);
  }
}

void QvMenuLoaderStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState& m = run->menu;
  QvWram* w = QvRunMenuWram(run);
  const uint8_t before = QvWramRead8(w, 0x7E0D17);
  QvWramWrite8(w, 0x7E0D17, 1);
  const QvFieldEngine* e = QvFieldEngineGet();
  uint8_t* sram = QvSramGet();
  QvMenuContext c{};
  QvMenuContextInit(&c, w, e ? e->rom : nullptr, e ? e->romLen : 0, sram);
  if (m.loadRow < 0 || m.loadRow > 3) m.loadRow = 3;

  const int up = QvMenuUpPressed(&m.pad), down = QvMenuDownPressed(&m.pad);
  if (up || down) {
    const int32_t from = m.loadRow;
    const int32_t next = QvMenuLoaderRowNext(from, up ? 3 : 2);
    m.loadRow = QvMenuLoaderRowValid(&c, next, up);
    if (m.loadRow != from) Cmd18(w);
    if (run->cl.headless) {
      printf("loader: %s row %d -> %d\n", up ? "Up" : "Down", int(from), int(m.loadRow));
      fflush(stdout);
    }
  }

  // The first frame's A only arms the screen: $0D17 was not yet 1.
  if (QvMenuAPressed(&m.pad) && before == 1) {
    Cmd18(w);
    if (m.loadRow == 3) NewGame(run, w, sram);
    else LoadSlot(run, w, sram, m.loadRow);
    m.closeRequest = 1;
    m.loadFadeOutFrames = 1;
  }
}
