// The field's dialogue box, painted over the finished 256 x 224 game frame
// after the scene, the sprites and the colour maths: an 80-line window across
// the full width at line 8 or line 131, up to four lines of the proportional
// text font and, for a choice, a hand cursor of four 8 x 8 tiles. It reads the
// drawing state of render/text_font.h (clip band, open half-height, band
// shift, box mode, palette copy, fonts, window picture and map) and the
// per-line tables of render/text_box_lines.h. All pixels go through
// QvRenderPlot.
#pragma once

#include <cstdint>

struct QvTextFont;

inline constexpr int32_t kQvTextBoxPageLines = 4;
inline constexpr int32_t kQvTextBoxTopLine = 8;
inline constexpr int32_t kQvTextBoxBottomLine = 131;

// The lines of the visible page: the start offset of each line in the text
// (-1 = no line) and how many of its characters the typewriter shows so far
// (blanks count, code 2 does not).
struct QvTextBoxLines {
  int32_t start[kQvTextBoxPageLines];
  int32_t visible[kQvTextBoxPageLines];
};

// The whole box: the window at line 8 (top flag nonzero) or 131, the lines,
// and for a choice with a first option line of 0 or more the hand at option
// line first_option + cursor (a negative cursor offset means no hand).
void QvTextBoxDraw(uint8_t* frame, const QvTextFont* font, const uint8_t* text, int32_t length,
                   const QvTextBoxLines* lines, int32_t cursor, int32_t choice, int32_t top_flag,
                   int32_t first_option);

// The window alone, n lines from `top`, within the open half-height of its
// middle line; nonzero when the game's own window was drawn (else the window
// picture or the bevelled panel was).
int32_t QvTextBoxWindowDraw(uint8_t* frame, int32_t top, int32_t n);

// The text lines alone: line k at x = 8, y = top + 10 + 16 k.
void QvTextBoxLinesDraw(uint8_t* frame, const QvTextFont* font, const uint8_t* text, int32_t length,
                        const QvTextBoxLines* lines, int32_t top);

// Sets the text clip band for a box at `top`; 0 (band reset to none) when the
// field's per-line tables show the box but BG3 on none of its open lines.
int32_t QvTextBoxClip(int32_t top);
// 1 when the field reported this frame's BG3 table and marks a line of
// max(top, 0) .. min(top + 80, 224) as covered by the box.
int32_t QvTextBoxBg3Shown(int32_t top);

// The hand cursor at an option line of a box at `top`, rows inside the clip
// band; nothing without the plain tile font.
void QvTextBoxCursorDraw(uint8_t* frame, int32_t top, int32_t option_line);

// Where the 256 view starts in the rows of the current motion record (the
// wide frame's margin); the window clears its pixel ids from there. 0 until
// set.
void QvTextBoxMotionMarginSet(int32_t margin);

// Test-only: the once-only window notes may be said again; margin 0.
void QvTextBoxTestReset();
