// The two timing rules that decide how many frames the native code holds at
// field loads, battle returns and sound calls. Both are on unless their switch
// begins with '0'; the fast-CPU rule only ever holds while the NMI-hold rule
// does. Each is read at its first query and then kept for the process.
#pragma once

// The NMI-hold rule (QV_ORACLE_NMION_HOLD): 1 or 0.
int QvTimingNmiHoldRead();
// The same answer, under the name some callers use.
int QvTimingNmiHold();
// The fast-CPU rule (QV_ORACLE_IFAST): 1 or 0.
int QvTimingIfast();
// Tests only: -1 for a rule not read yet, else its answer.
int QvTimingNmiHoldState();
int QvTimingIfastState();
// Tests only: forgets both answers.
void QvTimingRulesTestReset();
