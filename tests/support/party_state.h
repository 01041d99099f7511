// A field state with a party: a synthetic script whose objects are the
// lead, the followers of party slots 1 and 2 and resting objects, created
// over an image whose party slots hold members 0, 1 and 2, with the party
// loads and the followers of the field engine in the hook slots.
//
//   auto p = QvTestPartyMake("L12.");   // lead 0, slot 1 = 1, slot 2 = 2
//   QvFieldTick(p->s.get());
//
// Roles, one character an object: 'L' the lead (op $57, then op $8B onto the
// lead tile), '1' and '2' the followers (ops $5C and $62), '.' an object
// that runs every frame (op $87 $00) and rests at op $B2. After its init (function 0, ended by $00) the lead
// parks at op $B0, the followers at their park ops ($B0 unless given).
// Nothing in it comes from the game.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "support/object_hooks.h"

struct QvWram;

struct QvTestWramFree {
  void operator()(QvWram* w) const;
};

struct QvTestParty {
  std::unique_ptr<QvWram, QvTestWramFree> w;
  QvTestState s;
  std::vector<int32_t> parkAt;  // code offset of each object's park op
  int32_t extraAt = -1;         // code offset of the extra ops, -1 none
};

struct QvTestPartyOptions {
  uint8_t leadTileX = 5, leadTileY = 6;
  std::vector<uint8_t> followerPark = {0xB0};
  std::vector<uint8_t> extra;  // appended to the code after every object
  // Written to the image before the creation: the entry point $0102-$0104.
  uint8_t entry[3] = {0, 0, 0};
};

// Installs the party loads in the engine's hook slots and the followers in
// the tick's, then makes the state (null s when the creation failed).
std::unique_ptr<QvTestParty> QvTestPartyMake(const char* roles, const QvTestPartyOptions& options = {});
// The engine's and the tick's hook tables back to empty.
void QvTestPartyHooksClear();
