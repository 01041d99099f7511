/*
 * Prints a note once per caller-owned byte; a null byte prints nothing.
 */
#include "run/not_ported.h"

#include "base/note.h"

void QvRunNotPorted(uint8_t* said, const char* what) {
  if (!said || *said) return;
  *said = 1;
  QvNote("[run] NOT PORTED: %s\n", what);
}
