// The neighbouring routines that the run-and-exit checks call and that no
// subsystem here provides yet. Each is a slot that its subsystem fills; a check
// whose slot is empty reads and checks its input as usual, then says
// "[run] check <option> NOT PORTED: <routine>" and ends with 1, so that it
// never passes on a stand-in's answer.
#pragma once

#include <cstdint>

struct QvWram;

// What a location pass or reload costs (master cycles).
struct QvCostReport {
  long pre;
  long pass;
  long slot1Run;
  int32_t drawn;
  const char* reason;  // why the pass was not walked, or null
};

struct QvCheckServices {
  void* user;
  // The battery save's slot sum (0 for a bad slot) and status (0 valid,
  // 0x4040 bad sum, 0x8080 empty; empty slot: the cost model's
  // QvSramSlotStatus).
  uint16_t (*saveSlotSum)(void* user, const uint8_t* sram, int32_t slot);
  uint16_t (*sramSlotStatus)(void* user, const uint8_t* sram, int32_t slot);
  // The load screen's era name of a location and chapter title of a story byte.
  const char* (*loaderEra)(void* user, int32_t location);
  const char* (*loaderChapter)(void* user, int32_t story, int32_t valid);
  // Master cycles of the save-slot scan (-1 when it cannot be computed), of a
  // location pass and of a reload (empty: the cost model's own
  // QvCostSramScan, QvCostPass and QvCostReload).
  long (*costSramScan)(void* user, const uint8_t* rom, int32_t romLen, const uint8_t* sram);
  long (*costPass)(void* user, const uint8_t* rom, int32_t romLen, const uint8_t* wram, int32_t location,
                   QvCostReport* report);
  long (*costReload)(void* user, const uint8_t* rom, int32_t romLen, const uint8_t* wram, int32_t location,
                     int32_t c8, QvCostReport* report);
  // The animation-script census over the ROM, with its report (empty: the
  // battle's own census runs).
  void (*ascCensus)(void* user);
  // The world's location-entry request from a 5-byte exit record.
  void (*worldExitRequest)(void* user, QvWram* w, const uint8_t exit[5]);
  // A line's window edges on the world; 1 with the edges.
  int (*worldWindowSpan)(void* user, const QvWram* w, int32_t flags, int32_t a, int32_t b, int32_t line,
                         int32_t* left, int32_t* right);
  // The menus' routines, taken by these slots when filled (empty: the
  // menus' own QvMenuEffectAmounts, QvPartyStatsCompute and QvItemUse).
  // A healing effect's six amounts.
  void (*effectAmounts)(void* user, uint8_t power, uint8_t multiplier, uint8_t random, int32_t amounts[6]);
  // A member's derived block from its 80-byte record: 7 stats, attack,
  // defence, maximum HP word (low byte first).
  void (*partyStatsCompute)(void* user, const uint8_t* record, uint8_t derived[11]);
  // Uses the consumable in a bag slot on the member in a party slot.
  void (*itemUse)(void* user, QvWram* w, int32_t slot, int32_t member);
};

// Copies the slots (null clears them).
void QvCheckServicesSet(const QvCheckServices* services);
const QvCheckServices* QvCheckServicesGet();
// Says that option's check cannot run without routine; the check's code, 1.
int QvCheckNotPorted(const char* option, const char* routine);
// Test-only: every slot empty.
void QvCheckServicesTestReset();
