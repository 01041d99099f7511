// A fake of the menus' drawing that records every call in order as
// "name(arg,arg,...)": integers as they came, arrays as "[first]" or "null",
// other pointers as "set" or "null"; the frame and the context are left out
// of the text, the context is kept beside each call. With paint set, each
// drawing call bumps the frame's first byte.
#pragma once

#include <string>
#include <vector>

#include "menu/menu_draw.h"

struct QvTestMenuDrawRecorder {
  std::vector<std::string> calls;
  std::vector<QvMenuContext> contexts;  // one a call (zeroed for calls without one)
  bool paint = false;

  QvMenuDraw Table();
  // Puts the table in place; the destructor clears it.
  void Install();
  ~QvTestMenuDrawRecorder();
  // The calls after the first one starting with prefix (none when absent).
  std::vector<std::string> After(const std::string& prefix) const;
  // Where the first call starting with prefix lies, -1 when absent.
  int Index(const std::string& prefix) const;
};
