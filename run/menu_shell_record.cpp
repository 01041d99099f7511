/*
 * Looks up the menus' work RAM afresh on each call, also covering a field without any.
 */
#include "field/host_field.h"
#include "field/wram.h"
#include "run/menu_shell.h"
#include "run/run_record.h"

QvWram* QvRunMenuWram(QvRun* run) {
  if (run && run->field) {
    if (QvWram* w = QvFieldWram(run->field)) return w;
  }
  return QvWramGet();
}
