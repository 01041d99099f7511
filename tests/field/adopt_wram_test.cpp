/*
 * Checks how QvFieldAdoptWram rebuilds a QvFieldState from a full console work RAM image. The
 * fixture creates a state from a small synthetic script, takes that state's own RAM as the image
 * and clears the object arrays in it, so a test writes just the bytes it is about. In the
 * parameterised test a table row edits the image, the state adopts it, and the row's check reads
 * the resulting fields. The tests after the table share the fixture and cover the script copy
 * inside the image, operands at the code's end, and null arguments.
 */
#include "field/adopt_wram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// Lets unique_ptr release a state through QvFieldStateFree instead of delete, also when an ASSERT
// leaves a test early.
struct StateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;

// Three objects (table 96 bytes). Code offsets: 1/3/5 each object's init
// return, 2/4/6 their halts; 7 op $04 on object 1 at level 3; 10 op $07 on
// party slot 1 ($0199) at level 5; 13 op $04 on object 8 (none); 16 a halt.
constexpr int32_t kTable = 96;
// Offsets from the first code byte, which is script byte kTable + 1. The game's arrays hold them
// with kTable added: kCall04 is stored as 7 + 96 = 103, and its op lies at $7F:2001 + 103.
constexpr int32_t kCall04 = 7, kCall07 = 10, kCallNone = 13, kHalt = 16;
// The script is shorter than the least buffer: the code the interpreters
// accept ends 9 bytes before the buffer does.
constexpr int32_t kCodeLen = kQvFieldScriptMinBuffer - kTable - 9;

// The op lengths fix the offsets named above: two bytes for each object at 1 to 6, then three
// calls of three bytes. Adding or resizing an op moves the constants that follow it.
std::vector<uint8_t> Script() {
  QvTestScript sc(3);
  for (int n = 0; n < 3; n++) {
    sc.Func(n, 0);
    sc.Ops({0x00});
    sc.Ops({0xB2});
  }
  // The first operand is the object number times 2 and the high four bits of the second are the
  // level: $02 is object 1, $35 is level 3. For op $07 the first operand is instead an offset from
  // $0197, so $02 reads $0199.
  sc.Ops({0x04, 0x02, 0x35});
  sc.Ops({0x07, 0x02, 0x50});
  sc.Ops({0x04, 0x10, 0x20});
  sc.Ops({0xB2});
  return sc.Bytes();
}

// A whole work RAM that is edited by console address. An address must lie between kQvWramBase and
// the end of bytes, as Put8 indexes without a check.
struct Image {
  std::vector<uint8_t> bytes;
  void Put8(uint32_t addr, uint32_t v) { bytes[addr - kQvWramBase] = uint8_t(v); }
  void Put16(uint32_t addr, uint32_t v) {
    Put8(addr, v & 0xFF);
    Put8(addr + 1, (v >> 8) & 0xFF);
  }
};

// One table row. setup runs on the prepared image before adoption and check runs on the state
// after it.
struct AdoptCase {
  const char* name;
  std::function<void(Image&)> setup;
  std::function<void(const QvFieldState*)> check;
};

// The object arrays step by 2: object n's byte is at the base + 2 * n, and the odd address can
// hold a second value. So $7E:1682 and $7E:1683 both belong to object 1.
const AdoptCase kCases[] = {
    {"DialogueOfAnObjectWithItsBoxUp",
     [](Image& m) {
       // The bank byte loses its $C0 base: $C3 with pointer $1234 gives $03:1234.
       m.Put8(0x7E012D, 0xC3);
       m.Put16(0x7E012B, 0x1234);
       m.Put8(0x7E0129, 1);
       m.Put8(0x7E012E, 2);  // object 1
       // Box flag of object 1, at $7F:0A00 + 2 * 1. It has to be set for the object that $012E
       // names, or the dialogue does not count as up.
       m.Put8(0x7F0A02, 1);
       m.Put8(0x7E012A, 0x17);
       m.Put8(0x7E0130, 1);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->stringTable, 0x031234);
       EXPECT_EQ(s->dialogueTable, 0x031234);
       EXPECT_EQ(s->dialogueUp, 1);
       EXPECT_EQ(s->dialogueObject, 1);
       EXPECT_EQ(s->dialogueString, 0x17);
       EXPECT_EQ(s->dialogueHasChoice, 0);
       EXPECT_EQ(s->choiceLines, -1);
       EXPECT_EQ(s->dialogueOp, 0xC1);
       // Set after the object pass, which clears every busy flag.
       EXPECT_EQ(s->vm[1].busy, 1);
       EXPECT_EQ(s->vm[0].busy, 0);
     }},
    {"DialogueKind2IsOpC2",
     [](Image& m) {
       m.Put8(0x7E0129, 1);
       m.Put8(0x7E012E, 4);
       m.Put8(0x7F0A04, 1);
       m.Put8(0x7E0130, 2);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->dialogueOp, 0xC2);
       EXPECT_EQ(s->dialogueObject, 2);
       EXPECT_EQ(s->stringTable, -1);  // no bank byte: as created
       EXPECT_EQ(s->dialogueTable, -1);
     }},
    {"DialogueOtherKindIsOpBB",
     [](Image& m) {
       m.Put8(0x7E0129, 1);
       m.Put8(0x7E012E, 0x01);  // >> 1: object 0
       m.Put8(0x7F0A00, 1);
       m.Put8(0x7E0130, 3);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->dialogueOp, 0xBB);
       EXPECT_EQ(s->dialogueObject, 0);
       EXPECT_EQ(s->vm[0].busy, 1);
     }},
    {"DialogueOfAnObjectOutOfRangeIsNotUp",
     [](Image& m) {
       m.Put8(0x7E012D, 0xC1);
       m.Put8(0x7E0129, 1);
       m.Put8(0x7E012E, 10);  // object 5 of 3
       m.Put8(0x7F0A0A, 1);
     },
     [](const QvFieldState* s) {
       // The string table is adopted apart from the box: $C1 gives $01:0000 although the dialogue
       // is refused.
       EXPECT_EQ(s->stringTable, 0x010000);
       EXPECT_EQ(s->dialogueUp, 0);
       for (int n = 0; n < 3; n++) EXPECT_EQ(s->vm[n].busy, 0);
     }},
    {"DialogueWithoutTheObjectsBoxFlagIsNotUp",
     [](Image& m) {
       m.Put8(0x7E012D, 0xC1);
       m.Put8(0x7E0129, 1);
       m.Put8(0x7E012E, 2);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->dialogueUp, 0);
       EXPECT_EQ(s->dialogueTable, 0x010000);
       EXPECT_EQ(s->vm[1].busy, 0);
     }},
    {"ScreenValues",
     [](Image& m) {
       m.Put8(0x7E0139, 2);
       m.Put8(0x7E011F, 0x40);
       m.Put8(0x7E0162, 1);
       m.Put8(0x7E0119, 0x3C);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->transitionRequest, 2);
       EXPECT_EQ(s->controlFlag, 1);
       EXPECT_EQ(s->choiceActive, 1);
       EXPECT_EQ(s->brightness, 12);
     }},
    {"TransitionRequestOtherThan1Or2IsNone",
     [](Image& m) {
       m.Put8(0x7E0139, 3);
       m.Put8(0x7E011F, 0);
       m.Put8(0x7E0162, 0);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->transitionRequest, 0);
       EXPECT_EQ(s->controlFlag, 0);
       EXPECT_EQ(s->choiceActive, 0);
     }},
    {"PositionsFacingSpeedAndFlags",
     [](Image& m) {
       // Positions are unsigned sixteenths of a pixel: $1234 is 4660 / 16 = 291.25, whose whole
       // part is pixel $123, and $FFF8 is 4095.5, not -0.5.
       m.Put16(0x7E1800, 0x1234);
       m.Put16(0x7E1880, 0xFFF8);
       m.Put8(0x7E1600, 3);
       m.Put8(0x7E1A00, 2);
       m.Put8(0x7E1B01, 0x03);
       m.Put8(0x7E0F00, 0x10);
       m.Put8(0x7F0B00, 0xFE);
       m.Put8(0x7E1C81, 0x44);
       m.Put8(0x7E1C80, 0x02);
       // Two values share this byte: the low bits of $85 give moveAnim 5 and bit 7 gives scriptOff
       // 1.
       m.Put8(0x7E1000, 0x85);
       m.Put8(0x7E1001, 9);
       m.Put8(0x7F0A01, 4);
       // $80 gives drawState 2, $00 gives 1 and $01 gives 0, so a cleared byte does not mean state
       // 0.
       m.Put8(0x7E1A81, 0x80);
       m.Put8(0x7E1A83, 0x00);
       m.Put8(0x7E1A85, 0x01);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->objects[0].pixelX, 0x123);
       EXPECT_EQ(s->objects[0].pixelY, 0xFFF);
       EXPECT_DOUBLE_EQ(s->posX[0], 291.25);
       EXPECT_DOUBLE_EQ(s->posY[0], 4095.5);
       EXPECT_EQ(s->objects[0].placed, 1);
       EXPECT_EQ(s->objects[0].facing, 3);
       EXPECT_EQ(s->objects[0].speed, 2);
       EXPECT_EQ(s->moveSpeed[0], 2);
       EXPECT_EQ(s->objects[0].solid, 1);
       EXPECT_EQ(s->objects[0].active, 1);
       EXPECT_EQ(s->moveStop[0], -2);
       EXPECT_EQ(s->arrivalOptions[0], 0x44);
       EXPECT_EQ(s->probeFlag[0], 0);
       EXPECT_EQ(s->objects[0].probeOn, 0);
       EXPECT_EQ(s->gateFlag[0], 1);
       EXPECT_EQ(s->objects[0].gateOn, 1);
       EXPECT_EQ(s->objects[0].moveAnim, 5);
       EXPECT_EQ(s->objects[0].scriptOff, 1);
       EXPECT_EQ(s->vm[0].countdown, 9);
       EXPECT_EQ(s->vm[0].pauseCount, 4);
       EXPECT_EQ(s->objects[0].drawState, 2);
       EXPECT_EQ(s->objects[1].drawState, 1);
       EXPECT_EQ(s->objects[2].drawState, 0);
       EXPECT_EQ(s->objects[1].active, 0);
     }},
    {"ModesGiveTheSpriteNumbers",
     [](Image& m) {
       m.Put8(0x7E1100, 3);
       m.Put8(0x7E1101, 0x21);
       // Mode 4 shifts the number by 7, so 3 becomes sprite 10, while mode 3 takes its byte
       // unchanged.
       m.Put8(0x7E1102, 4);
       m.Put8(0x7E1103, 3);
       m.Put8(0x7E1104, 0x86);  // removed: bit 7 set, mode byte 134
       m.Put8(0x7E1105, 5);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->objects[0].spriteId, 0x21);
       EXPECT_EQ(s->objects[1].spriteId, 10);
       EXPECT_EQ(s->mode[0], 3);
       EXPECT_EQ(s->mode[2], 0x86);
       EXPECT_EQ(s->objects[2].removed, 1);
       EXPECT_EQ(s->objects[0].removed, 0);
     }},
    {"Modes5And6AddTheEnemyBase",
     [](Image& m) {
       // Modes 5 and 6 add 256: 3 becomes 259 and $FF becomes 511.
       m.Put8(0x7E1100, 5);
       m.Put8(0x7E1101, 3);
       m.Put8(0x7E1102, 6);
       m.Put8(0x7E1103, 0xFF);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->objects[0].spriteId, 259);
       EXPECT_EQ(s->objects[1].spriteId, 511);
     }},
    {"SavedPositionsLessTheTable",
     [](Image& m) {
       // The saved position of level L for object n is the word at $7F:0580 + $80 * L + 2 * n.
       // Zero means nothing is saved, so it stays 0 and does not become -96.
       m.Put16(0x7F0580 + 0x80 * 0 + 2, 0);
       m.Put16(0x7F0580 + 0x80 * 3 + 2, 0x0200);
       m.Put16(0x7F0580 + 0x80 * 7 + 2, 0x0010);  // below the table
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->vm[1].savedIp[0], 0);
       EXPECT_EQ(s->vm[1].savedIp[3], 0x0200 - kTable);
       EXPECT_EQ(s->vm[1].savedIp[7], 0x10 - kTable);
     }},
    {"CallOp04AtIpWaitsOnItsTarget",
     [](Image& m) {
       // The wait byte at $7F:0980 + 2 * n must be set for a call op at the ip to count as
       // pending. CallOpWithoutTheWaitByteIsNoCall uses the same image without it.
       m.Put8(0x7F0980, 1);
       m.Put16(0x7E1180, kCall04 + kTable);
       m.Put8(0x7E1C00, 2);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->vm[0].level, 2);
       EXPECT_EQ(s->vm[0].callOpAt, kCall04);
       // The ip moves past the three-byte op while callOpAt keeps its start: 10 and 7 here.
       EXPECT_EQ(s->vm[0].ip, kCall04 + 3);
       EXPECT_EQ(s->vm[0].callTarget, 1);
       EXPECT_EQ(s->vm[0].callLevel, 3);
     }},
    {"CallOp07TargetsThePartySlot",
     [](Image& m) {
       m.Put8(0x7F0980, 1);
       m.Put16(0x7E1180, kCall07 + kTable);
       m.Put8(0x7E1C00, 7);
       m.Put8(0x7E0199, 0x84);  // >> 1 AND $3F: object 2
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->vm[0].callOpAt, kCall07);
       EXPECT_EQ(s->vm[0].ip, kCall07 + 3);
       EXPECT_EQ(s->vm[0].callTarget, 2);
       EXPECT_EQ(s->vm[0].callLevel, 5);
     }},
    {"CallOpWithoutATargetIsParkedOnly",
     [](Image& m) {
       m.Put8(0x7F0980, 1);
       m.Put16(0x7E1180, kCallNone + kTable);
       m.Put8(0x7E1C00, 1);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->vm[0].callOpAt, kCallNone);
       EXPECT_EQ(s->vm[0].ip, kCallNone + 3);
       // Object 8 does not exist, so the target is -1 and the level 0, not the 2 in the operand.
       // The op is still recorded in callOpAt.
       EXPECT_EQ(s->vm[0].callTarget, -1);
       EXPECT_EQ(s->vm[0].callLevel, 0);
     }},
    {"CallOpWithoutTheWaitByteIsNoCall",
     [](Image& m) {
       m.Put16(0x7E1180, kCall04 + kTable);
       m.Put8(0x7E1C00, 2);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->vm[0].ip, kCall04);
       EXPECT_EQ(s->vm[0].callOpAt, -1);
       EXPECT_EQ(s->vm[0].callTarget, -1);
     }},
    {"CallOfALessUrgentLevelIsFound",
     [](Image& m) {
       m.Put8(0x7F0980, 1);
       m.Put16(0x7E1180, kHalt + kTable);
       // Running at level 1 on a halt, the object has its saved positions searched from level 2
       // upwards. The first nonzero one, at level 4, decides.
       m.Put8(0x7E1C00, 1);
       m.Put16(0x7F0580 + 0x80 * 0, kCall07 + kTable);  // more urgent: not searched
       m.Put16(0x7F0580 + 0x80 * 4, kCall04 + kTable);
       m.Put16(0x7F0580 + 0x80 * 5, kCall07 + kTable);  // beyond the first nonzero
     },
     [](const QvFieldState* s) {
       // The call belongs to a saved level, so the current ip stays on the halt and is not moved
       // on by 3.
       EXPECT_EQ(s->vm[0].ip, kHalt);
       EXPECT_EQ(s->vm[0].callOpAt, kCall04);
       EXPECT_EQ(s->vm[0].callTarget, 1);
       EXPECT_EQ(s->vm[0].callLevel, 3);
     }},
    {"FirstSavedPositionNotACallEndsTheSearch",
     [](Image& m) {
       m.Put8(0x7F0980, 1);
       m.Put16(0x7E1180, kHalt + kTable);
       m.Put8(0x7E1C00, 1);
       m.Put16(0x7F0580 + 0x80 * 2, kHalt + kTable);
       m.Put16(0x7F0580 + 0x80 * 4, kCall04 + kTable);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->vm[0].callOpAt, -1);
       EXPECT_EQ(s->vm[0].callTarget, -1);
     }},
    {"SavedPositionBelowTheCodeIsNoCall",
     [](Image& m) {
       m.Put8(0x7F0980, 1);
       m.Put16(0x7E1180, kHalt + kTable);
       m.Put8(0x7E1C00, 1);
       m.Put16(0x7F0580 + 0x80 * 2, 0x0010);  // negative once the table is taken off
       m.Put16(0x7F0580 + 0x80 * 4, kCall04 + kTable);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->vm[0].savedIp[2], 0x10 - kTable);
       // -80 still counts as the first nonzero position, so it ends the search before the call op
       // at level 4.
       EXPECT_EQ(s->vm[0].callOpAt, -1);
     }},
    {"IpOutsideTheCodeIsNoCallAndSearchesNothing",
     [](Image& m) {
       m.Put8(0x7F0980, 1);
       m.Put16(0x7E1180, 0x0010);  // below the code
       m.Put8(0x7E1C00, 1);
       // A call op that a search would find. It shows that an ip outside the code stops the whole
       // lookup, not just the test at the ip.
       m.Put16(0x7F0580 + 0x80 * 4, kCall04 + kTable);
       m.Put8(0x7F0982, 1);
       m.Put16(0x7E1182, kTable + kCodeLen);  // just past it
       m.Put8(0x7E1C02, 1);
       m.Put16(0x7F0580 + 0x80 * 4 + 2, kCall04 + kTable);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->vm[0].ip, 0x10 - kTable);
       EXPECT_EQ(s->vm[1].ip, kCodeLen);
       for (int n = 0; n < 2; n++) {
         EXPECT_EQ(s->vm[n].callOpAt, -1) << n;
         EXPECT_EQ(s->vm[n].callTarget, -1) << n;
         EXPECT_EQ(s->vm[n].callLevel, 0) << n;
       }
     }},
    {"CallOp07OnAnEmptyPartySlotNamesObject0",
     [](Image& m) {
       m.Put8(0x7F0980, 1);
       m.Put16(0x7E1180, kCall07 + kTable);
       m.Put8(0x7E1C00, 7);  // $0199 is $80: >> 1 AND $3F is 0
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->vm[0].callOpAt, kCall07);
       EXPECT_EQ(s->vm[0].callTarget, 0);
       EXPECT_EQ(s->vm[0].callLevel, 5);
     }},
    {"IdleObjectOnAZeroOpHasNoIp",
     [](Image& m) {
       // An ip of -1 needs three things at once: level 7, a $00 op and no movement. Objects 1 and
       // 2 each break one of them.
       m.Put16(0x7E1180, kTable);  // code offset 0: the $00 byte
       m.Put8(0x7E1C00, 7);
       m.Put16(0x7E1182, kTable);
       m.Put8(0x7E1C02, 6);
       m.Put16(0x7E1184, kTable);
       m.Put8(0x7E1C04, 7);
       m.Put8(0x7E1A05, 1);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->vm[0].ip, -1);
       EXPECT_EQ(s->vm[1].ip, 0);  // below the idle level
       EXPECT_EQ(s->vm[2].ip, 0);  // moving
     }},
    {"ScriptAddressPastTheCopyReadsNoOp",
     [](Image& m) {
       // The op of a stored ip is at $7F:2001 + ip, so $E000 falls at $80:0001, beyond work RAM,
       // and reads as $00. At level 7 that makes object 0 idle; object 2 holds the same address at
       // level 0 and keeps its ip.
       m.Put16(0x7E1180, 0xE000);
       m.Put8(0x7E1C00, 7);
       m.Put16(0x7E1182, 0xDFFE);
       m.Put8(0x7E1C02, 7);
       m.Put8(0x7FFFFF, 0x01);
       m.Put16(0x7E1184, 0xE000);
       m.Put8(0x7E1C04, 0);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->vm[0].ip, -1);
       EXPECT_EQ(s->vm[1].ip, 0xDFFE - kTable);  // its op is $7F:FFFF
       EXPECT_EQ(s->vm[2].ip, 0xE000 - kTable);
     }},
    {"MovementInFlight",
     [](Image& m) {
       // Speeds are signed sixteenths: $F0 is -16 / 16 = -1.0 and $28 is 40 / 16 = 2.5.
       m.Put8(0x7E1900, 0xF0);
       m.Put8(0x7E1980, 0x28);
       m.Put8(0x7E1A01, 5);
       m.Put8(0x7E1902, 0x10);  // no cycles left: not moving
       m.Put8(0x7E1A05, 3);     // cycles without a speed: not moving
     },
     [](const QvFieldState* s) {
       EXPECT_DOUBLE_EQ(s->velX[0], -1.0);
       EXPECT_DOUBLE_EQ(s->velY[0], 2.5);
       EXPECT_EQ(s->moveCycles[0], 5);
       EXPECT_EQ(s->moveTask[0], 1);
       for (int n = 1; n < 3; n++) {
         EXPECT_EQ(s->moveTask[n], 0) << n;
         EXPECT_EQ(s->moveCycles[n], 0) << n;
         EXPECT_DOUBLE_EQ(s->velX[n], 0.0) << n;
       }
     }},
    {"AnimationMirrored",
     [](Image& m) {
       m.Put8(0x7E1782, 1);
       m.Put8(0x7E1682, 7);
       m.Put8(0x7E1683, 3);
       m.Put8(0x7E1784, 2);
       m.Put8(0x7E1785, 9);
       m.Put8(0x7E1684, 0xFF);
       m.Put8(0x7F0B05, 4);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->objects[1].animMode, 1);
       EXPECT_EQ(s->objects[1].animNumber, 7);
       EXPECT_EQ(s->objects[1].frameIndex, 3);
       EXPECT_EQ(s->objects[2].animMode, 2);
       EXPECT_EQ(s->objects[2].secondaryAnim, 9);
       EXPECT_EQ(s->objects[2].animNumber, -1);
       EXPECT_EQ(s->objects[2].animLoops, 4);
       EXPECT_EQ(s->objects[2].animLooping, 1);
     }},
    {"LeadFromSlotByte", [](Image& m) { m.Put8(0x7E0197, 4); },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->leadIndex, 2);
       EXPECT_EQ(s->leadFound, 1);
     }},
    {"LeadSlotEmptyKeepsTheLead", [](Image& m) { m.Put8(0x7E0197, 0x84); },
     [](const QvFieldState* s) {
       // Bit 7 marks the slot empty, though the other bits would name object 2. The lead stays at
       // the 1 that the test body set before adoption.
       EXPECT_EQ(s->leadIndex, 1);
       EXPECT_EQ(s->leadFound, 0);
     }},
    {"LeadSlotOutOfRangeKeepsTheLead", [](Image& m) { m.Put8(0x7E0197, 6); },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->leadIndex, 1);
       EXPECT_EQ(s->leadFound, 0);
     }},
    {"ObjectsPastTheCountAreLeftAlone",
     [](Image& m) {
       // Offsets 6 and 7 in these arrays belong to object 3, the first past the count of three.
       m.Put16(0x7E1806, 0x0800);
       m.Put8(0x7E1606, 2);
       m.Put8(0x7E1C06, 3);
       m.Put8(0x7E1906, 0x10);
       m.Put8(0x7E1A07, 2);
       m.Put8(0x7E1106, 3);
       m.Put8(0x7E1107, 4);
     },
     [](const QvFieldState* s) {
       EXPECT_EQ(s->objects[3].pixelX, 0);
       EXPECT_EQ(s->objects[3].facing, 0);
       EXPECT_EQ(s->objects[3].placed, 0);
       EXPECT_EQ(s->objects[3].spriteId, 0);
       EXPECT_EQ(s->moveTask[3], 0);
       EXPECT_EQ(s->mode[3], 0);
       // Adoption gives an object without a call a target of -1, so the 0 left by the memset shows
       // that this record was not touched.
       EXPECT_EQ(s->vm[3].callTarget, 0);
       EXPECT_EQ(s->vm[3].level, 0);
     }},
};

class AdoptWram : public testing::TestWithParam<AdoptCase> {
 protected:
  QvTestNotes notes;
  State s;
  Image image;

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    const std::vector<uint8_t> b = Script();
    s = State(QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr));
    // gtest does not run the test body after a fatal failure in SetUp, so the tests can use s
    // without a check of their own.
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->tableSize, uint32_t(kTable));
    ASSERT_EQ(s->codeLen, kCodeLen);
    // A console image of the same location: the state's own, without the
    // object arrays its creation wrote.
    image.bytes.assign(s->wram->bytes, s->wram->bytes + kQvWramSize);
    // The script copy at $7F:2000 lies outside both cleared ranges, so it still agrees with the
    // state's script.
    for (uint32_t a = 0x7E0F00; a < 0x7E1D00; a++) image.Put8(a, 0);
    for (uint32_t a = 0x7F0580; a < 0x7F0C00; a++) image.Put8(a, 0);
    // Bit 7 marks a party slot empty. A plain 0 would name object 0.
    image.Put8(0x7E0197, 0x80);
    image.Put8(0x7E0199, 0x80);
  }
};

TEST_P(AdoptWram, RebuildsTheStateFromTheGamesArrays) {
  const AdoptCase& c = GetParam();
  // The records of objects past the count are zero, so their changes show.
  memset(&s->objects[3], 0, sizeof s->objects[3]);
  memset(&s->vm[3], 0, sizeof s->vm[3]);
  s->mode[3] = 0;
  s->leadIndex = 1;
  s->leadFound = 0;
  c.setup(image);
  ASSERT_EQ(QvFieldAdoptWram(s.get(), image.bytes.data()), 1);
  EXPECT_EQ(memcmp(s->wram->bytes, image.bytes.data(), kQvWramSize), 0);
  c.check(s.get());
}

// The row's name becomes part of the gtest name, so it must be unique in kCases and hold just
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Steps, AdoptWram, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AdoptCase>& i) { return std::string(i.param.name); });

// Shares SetUp but runs through TEST_F without a parameter, so these tests must not call GetParam.
class AdoptWramScript : public AdoptWram {};

TEST_F(AdoptWramScript, TheGamesScriptCopyIsTakenWhenItsTableAgrees) {
  // With equal tables, adoption takes the script up to byte $16FF and the stubs from $1700 to
  // $1785. The writes below probe both ends of those ranges.
  image.Put8(0x7F2000 + kTable + 1 + kHalt, 0xB1);  // a changed op
  image.Put8(0x7F36FF, 0x6A);                      // the copy's last byte
  image.Put8(0x7F3700, 0x5A);                      // the regroup-return stub
  image.Put8(0x7F3786, 0x5C);                      // past the stubs
  const uint8_t after = s->script[0x1786];
  ASSERT_EQ(QvFieldAdoptWram(s.get(), image.bytes.data()), 1);
  EXPECT_EQ(s->code[kHalt], 0xB1);
  EXPECT_EQ(s->script[0x16FF], 0x6A);
  EXPECT_EQ(s->script[0x1700], 0x5A);
  EXPECT_EQ(s->script[0x1786], after);
}

// The table compare covers the count byte and the whole table (tableSize + 1
// bytes) and nothing of the code.
TEST_F(AdoptWramScript, TheCompareEndsWithTheTablesLastByte) {
  struct Case {
    int32_t at;
    bool taken;
  };
  // 0 is the count byte and kTable the table's last byte, so both are compared. kTable + 1 is the
  // first code byte, where a difference no longer matters.
  const Case cases[] = {{0, false}, {kTable, false}, {kTable + 1, true}, {0x16FF, true}};
  const std::vector<uint8_t> fresh = image.bytes;
  for (const Case& c : cases) {
    // A new state for each round, since a $B1 adopted in one round would otherwise carry into the
    // next.
    State t(QvFieldStateCreate(nullptr, s->script, s->scriptLen, nullptr));
    ASSERT_NE(t, nullptr);
    image.bytes = fresh;
    image.Put8(0x7F2000 + kTable + 1 + kHalt, 0xB1);
    // Flipping a bit guarantees a difference whatever the script holds there. None of the four
    // offsets is the halt's own byte, 96 + 1 + 16 = 113, so the $B1 written above stays intact.
    image.Put8(0x7F2000 + uint32_t(c.at), uint8_t(t->script[c.at] ^ 0x40));
    ASSERT_EQ(QvFieldAdoptWram(t.get(), image.bytes.data()), 1);
    EXPECT_EQ(t->code[kHalt], c.taken ? 0xB1 : 0xB2) << c.at;
  }
}

// A call op on the code's last byte: its operands lie past the code and read
// as 0, whatever the buffer holds there.
TEST_F(AdoptWramScript, CallOpOnTheCodesLastByteReadsNoOperands) {
  image.Put8(0x7F2000 + kTable + 1 + kCodeLen - 1, 0x04);  // script offset $1785
  image.Put8(0x7F0980, 1);
  image.Put16(0x7E1180, kTable + kCodeLen - 1);
  image.Put8(0x7E1C00, 2);
  // Written to the state's buffer and not the image, as adoption leaves script bytes past $1785
  // alone.
  s->script[kTable + 1 + kCodeLen] = 0x08;      // would name object 4 of 3
  s->script[kTable + 1 + kCodeLen + 1] = 0x70;  // would be level 7
  ASSERT_EQ(QvFieldAdoptWram(s.get(), image.bytes.data()), 1);
  EXPECT_EQ(s->vm[0].callOpAt, kCodeLen - 1);
  EXPECT_EQ(s->vm[0].ip, kCodeLen + 2);
  // Operands of 0 give object 0 at level 0, a real target and not the -1 of a call without one.
  EXPECT_EQ(s->vm[0].callTarget, 0);
  EXPECT_EQ(s->vm[0].callLevel, 0);
}

TEST_F(AdoptWramScript, AnotherScriptsCopyLeavesTheCodeButTakesTheStubs) {
  image.Put8(0x7F2000 + kTable + 1 + kHalt, 0xB1);
  image.Put8(0x7F2000 + 5, 0x77);  // the table differs
  image.Put8(0x7F3785, 0x5B);
  image.Put8(0x7F3786, 0x5C);  // past the stubs
  const uint8_t after = s->script[0x1786];
  ASSERT_EQ(QvFieldAdoptWram(s.get(), image.bytes.data()), 1);
  EXPECT_EQ(s->code[kHalt], 0xB2);
  EXPECT_NE(s->script[5], 0x77);
  // The stubs do not depend on the table compare, so their last byte is taken even though the code
  // is refused.
  EXPECT_EQ(s->script[0x1785], 0x5B);
  EXPECT_EQ(s->script[0x1786], after);
}

TEST_F(AdoptWramScript, NoRegroupStubMeansNoScriptCopy) {
  // With -1 here neither the code nor the stub bytes are taken, although the table agrees and
  // adoption still returns 1.
  s->partyResumeAt = -1;
  image.Put8(0x7F2000 + kTable + 1 + kHalt, 0xB1);
  image.Put8(0x7F3700, 0x5A);
  const uint8_t stub = s->script[0x1700];
  ASSERT_EQ(QvFieldAdoptWram(s.get(), image.bytes.data()), 1);
  EXPECT_EQ(s->code[kHalt], 0xB2);
  EXPECT_EQ(s->script[0x1700], stub);
}

TEST_F(AdoptWramScript, NullStateImageOrStateWithoutImageAdoptNothing) {
  EXPECT_EQ(QvFieldAdoptWram(nullptr, image.bytes.data()), 0);
  const std::vector<uint8_t> before(s->wram->bytes, s->wram->bytes + kQvWramSize);
  EXPECT_EQ(QvFieldAdoptWram(s.get(), nullptr), 0);
  EXPECT_EQ(memcmp(s->wram->bytes, before.data(), kQvWramSize), 0);
  QvWram* w = s->wram;
  s->wram = nullptr;
  // Would put object 0 at pixel $123 if adoption went ahead, so an unchanged pixelX shows that it
  // did not.
  image.Put16(0x7E1800, 0x1234);
  const int32_t x = s->objects[0].pixelX;
  EXPECT_EQ(QvFieldAdoptWram(s.get(), image.bytes.data()), 0);
  EXPECT_EQ(s->objects[0].pixelX, x);
  // Put back before the fixture passes the state to QvFieldStateFree, so the state is freed with
  // the RAM pointer it had.
  s->wram = w;
}

}  // namespace
