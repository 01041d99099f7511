// The shop's input step (screen 12): the frame's input handed to the shop's
// own machine, the sounds it reports, its trace, and the close when it is done.
#include <cstdio>

#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_screens2.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/run_record.h"

// Lives across frames, so QvShopStep goes on from the state it left; QvMenuShopStep itself never
// clears it.
static QvShopState g_shop{};

QvShopState* QvMenuShopStateGet() { return &g_shop; }

void QvMenuShopTestReset() {
  g_shop = QvShopState{};
  QvMenuSwitchesTestReset();
}

static const char* EffectTag(uint8_t id) {
  if (id == 0x55) return "shop-trade";
  if (id == 1) return "shop-buzz";
  return "shop-blip";
}

// Runs after the step: before is the old state, while g_shop already holds the new one. Gold
// prints from its high byte $2C55 down to $2C53, so 400 reads 000190.
static void Trace(const QvRun* run, const QvWram* w, int32_t before, const QvShopEvents& ev) {
  const QvShopState& s = g_shop;
  printf("shop: f%d sub %d->%d cell=%d id=%02X qty=%d max1=%d total=%u gold=%02X%02X%02X "
         "bag=%02X%02X%02X/%02X%02X%02X sfx=%d\n",
         int32_t(run->frame), int(before), int(s.state), int(s.cell), unsigned(s.id & 0xFF), int(s.quantity),
         int(s.maximum), unsigned(s.total), unsigned(QvWramRead8(w, 0x7E2C55)), unsigned(QvWramRead8(w, 0x7E2C54)),
         unsigned(QvWramRead8(w, 0x7E2C53)), unsigned(QvWramRead8(w, 0x7E2400)), unsigned(QvWramRead8(w, 0x7E2401)),
         unsigned(QvWramRead8(w, 0x7E2402)), unsigned(QvWramRead8(w, 0x7E2500)), unsigned(QvWramRead8(w, 0x7E2501)),
         unsigned(QvWramRead8(w, 0x7E2502)), int(ev.count));
  fflush(stdout);
}

void QvMenuShopStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState& m = run->menu;
  QvWram* w = QvRunMenuWram(run);
  // L and R held from before the screen went live do not count.
  const int first = m.openCounter == m.openFrame + 1;
  // Bit 0x20 of this byte counts as L and 0x10 as R; the other buttons come from the pad record.
  const uint8_t pressed = QvWramRead8(w, 0x7E00F0);
  QvShopInput in{};
  in.a = QvMenuAPressed(&m.pad);
  in.b = QvMenuBPressed(&m.pad);
  in.l = !first && (pressed & 0x20) ? 1 : 0;
  in.r = !first && (pressed & 0x10) ? 1 : 0;
  in.up = QvMenuUpPressed(&m.pad);
  in.down = QvMenuDownPressed(&m.pad);
  in.left = QvMenuLeftPressed(&m.pad);
  in.right = QvMenuRightPressed(&m.pad);

  // Taken before QvShopStep changes the record, since the trace condition and its "sub" field both
  // need the old state.
  const int32_t before = g_shop.state;
  QvShopEvents ev{};
  const QvFieldEngine* e = QvFieldEngineGet();
  // Without a field engine the machine gets a null ROM and length 0.
  QvShopStep(&g_shop, w, e ? e->rom : nullptr, e ? e->romLen : 0, &in, &ev);
  // The machine reports at most four.
  if (ev.count < 0) ev.count = 0;
  // With both clamps ahead of the loop, a negative count posts nothing and a larger one stops at
  // the fourth effect.
  if (ev.count > 4) ev.count = 4;
  for (int32_t i = 0; i < ev.count; i++)
    QvSoundMenuScreenSfx(QvWramBytes(w), ev.effects[i], EffectTag(ev.effects[i]));
  // A step that neither changes the state nor reports an effect prints nothing, even with the
  // trace on.
  if ((g_shop.state != before || ev.count > 0) && QvMenuShopTrace()) Trace(run, w, before, ev);
  if (ev.finished) m.closeRequest = 1;
}
