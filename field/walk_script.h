// The walk script of the "--play" option: a line of steps that the run driver
// plays one field frame at a time, turning each into the frame's walk
// direction and button presses.
//
// Steps, separated by any number of blanks, commas and semicolons:
//   g:X,Y   walk to tile (X, Y) (decimal): horizontally until the columns
//           agree, then vertically; stuck for 12 frames, it tries the other
//           axis; 91 frames without getting closer fail the script
//   a[:N]   press A N times, eight frames apart (N x 8 frames)
//   u, d, l, r[:N]   walk up, down, left or right for N frames
//   w[:N]   wait N frames
//   b, s, m[:N]   press B, Start or X on the first of N frames
// N is 1 when absent. Any other character stops the script.
#pragma once

#include <cstdint>

// What the player reads from the run driver and writes into its per-frame
// input. The driver clears dx, dy and the presses before each frame; the
// player sets only what the frame's step asks for.
struct QvFieldPlayRun {
  const char* text;  // the "--play" text, taken on the first frame (null: none)
  int32_t frame;     // the driver's frame, for the messages
  int32_t leadX;     // the lead's tile (on the overworld its 8-pixel cell)
  int32_t leadY;
  int32_t overworld;  // nonzero on the overworld
  int32_t dx;         // out: -1, 0 or 1
  int32_t dy;
  int32_t pressA;  // out: one-frame presses
  int32_t pressB;
  int32_t pressStart;
  int32_t pressX;
};

// One step as read from the text.
struct QvFieldPlayStep {
  char letter;
  int32_t count;    // 1 when absent
  int32_t targetX;  // "g" only
  int32_t targetY;
  int32_t wellFormed;  // 0: a "g" without its ":X,Y"
};

// Reads the step at *pos of text[0 .. len), skipping blanks, commas and
// semicolons first: 1 and the step with *pos after it, or 0 at the end of the
// text (*pos at len). Numbers saturate at 999,999,999.
int QvFieldPlayStepRead(const char* text, int32_t len, int32_t* pos, QvFieldPlayStep* step);

// One frame of the script: reads the next step when none is active, runs the
// active one into run's outputs and prints the script's messages. Returns
// nonzero while a step is active this frame (0 once the script has finished).
int QvFieldPlayScript(QvFieldPlayRun* run);
// 1 once the script has finished (ran out, failed or stopped).
int QvFieldPlayFinished();

// Test-only: back to before the first frame.
void QvFieldPlayTestReset();
