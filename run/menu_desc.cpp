// The typewriter reveal of an item's or a tech's description on the
// equipment, item and tech screens: $0D77 holds the id shown, $0D78 bit 7
// forces the next start to take again.
#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_shell.h"
#include "run/run_record.h"

void QvMenuDescStart(QvRun* run, int32_t id, int32_t kind, int32_t width, int32_t speed) {
  if (!run) return;
  QvWram* w = QvRunMenuWram(run);
  const uint8_t shown = QvWramRead8(w, 0x7E0D77);
  const uint8_t force = QvWramRead8(w, 0x7E0D78);
  if (uint8_t(id) == shown && !(force & 0x80)) return;
  QvWramWrite8(w, 0x7E0D77, uint8_t(id));  // the description shown
  QvWramWrite8(w, 0x7E0D78, 0);
  QvMenuDescReveal& d = run->menu.desc;
  d.on = 1;
  d.kind = kind;
  d.width = width;
  d.speed = speed;
  d.shown = 0;
  d.delay = 0;
}

void QvMenuDescAdvance(QvRun* run) {
  if (!run) return;
  QvMenuShellState& m = run->menu;
  if (m.screen < kQvScreenEquip || m.screen > kQvScreenTechs || !m.desc.on) return;
  QvMenuDescReveal& d = m.desc;
  const int32_t length = QvMenuDescLength(d.kind, QvWramRead8(QvRunMenuWram(run), 0x7E0D77));
  if (d.delay > 0) {
    d.delay--;
    return;
  }
  d.shown += d.speed;
  if (d.shown >= length) {
    d.shown = length;
    d.on = 0;
  }
}
