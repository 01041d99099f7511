// The scripted pad of the test runs: QV_BATTLE_SCRIPT holds comma-separated
// entries of a letter, a colon and a frame count ("a:3,n:20,b:2"); the
// battle's input code turns the letter of each frame into one button.
#pragma once

#include <cstdint>

// The most entries kept; the rest of the text is ignored.
inline constexpr int32_t kQvBattleScriptMax = 512;

// The letter for a battle frame index: the entry whose running sum of counts
// first exceeds the index; 'n' (no button) before the start, past the end or
// without a script. The switch is parsed on the first call.
char QvBattleScriptLetter(int32_t index);
// The entries kept after the parse (for the tests and the traces).
int32_t QvBattleScriptEntries();
// Tests only: the next call parses the switch again.
void QvBattleScriptTestReset();
