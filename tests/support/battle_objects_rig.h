// A battle's objects for the depth-ordered drawing: a context with its work
// RAM, combatants placed and present, and a recorder in place of the
// routines drawn for each combatant (each call noted with the combatant and
// pass the drawing set), optionally plotting one pixel a call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_context.h"
#include "field/wram.h"

struct QvTestObjCall {
  std::string what;  // "trail", "body", "dissolve", "icon", "lead", "ally", "shadow", "popup"
  int32_t c;         // the current combatant (icon, shadow, popup: the one named)
  int32_t pass;
  bool operator==(const QvTestObjCall&) const = default;
};

struct QvTestObjectsRig {
  std::unique_ptr<QvWram> wram;
  std::unique_ptr<QvBattleContext> ctx;
  std::unique_ptr<uint8_t[]> objTiles;  // 6,144 bytes: OBJ tiles 192-383
  std::vector<uint8_t> frame;           // 256 x 224 RGB

  QvTestObjectsRig();
  ~QvTestObjectsRig();
  // Combatant c present at (x, y), its y the depth key.
  void Place(int32_t c, uint8_t x, uint8_t y);
  void Front(int32_t c);
  void Hide(int32_t c);
  // Puts the recorder in place (the object tiles above for the attached
  // sprites).
  void Record();
  // The calls recorded since the last Record.
  static std::vector<QvTestObjCall>& Calls();
  // The enemy (pass 2) bodies in the order drawn.
  static std::vector<int32_t> Bodies();
};
