// The main menu's test world: the primitives' logging context (glyph
// callbacks that log "white D4 64,176") over a zeroed work-RAM image of its
// own, with the log read back as the text each line shows. Nothing in it
// comes from the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/menu_prim_fixture.h"

struct QvWram;

struct QvTestMainRig : QvTestPrimRig {
  QvWram* w;
  std::vector<std::string> log;  // the glyph calls of the last Take

  QvTestMainRig();
  ~QvTestMainRig();
  QvTestMainRig(const QvTestMainRig&) = delete;
  QvTestMainRig& operator=(const QvTestMainRig&) = delete;

  // Takes the glyph calls into `log` and answers them.
  const std::vector<std::string>& Calls();
  // The glyphs logged on line y from x0 to x1 (inclusive) as "x:c" items in
  // x order, each glyph as its ASCII character ('~' for one without), and
  // prefixed by the callback's first letter when it is not the white one:
  // "64:0 72:0 80:~ 88:0 96:5" or "g:24:T".
  std::string Line(int32_t y, int32_t x0 = 0, int32_t x1 = 255) const;
  // The same joined into a word: "0005" (the glyphs without ASCII left out).
  std::string Word(int32_t y, int32_t x0 = 0, int32_t x1 = 255) const;
};

// A member's record at $2600 + 80 m: level, HP, maximum HP (+$3F), MP and
// maximum MP, attack and defence.
struct QvTestPanelMember {
  int32_t level, hp, hpMax, mp, mpMax, attack, defence;
};
void QvTestPanelMemberPut(QvWram* w, int32_t m, const QvTestPanelMember& r);
