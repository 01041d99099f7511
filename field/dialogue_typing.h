// The dialogue typing step: while the window prints (state 6 at $0129) the
// host types the prepared text into the box one character a call, and stops
// the printing at a timed wait, a line break, the end of a page or the end of
// the text through the window's operations (field/dialogue_window.h).
//
// The text has been expanded, laid out into lines and pages and scanned for
// its timed waits before printing starts; the record below holds that and the
// typing's own progress, and belongs to the run driver's record.
//
// Text codes: 10 ends a line, 11 and 12 end a page, 2 is a space that is not
// a character; every other byte is a character.
#pragma once

#include <cstdint>

struct QvFieldState;

inline constexpr int32_t kQvDialogueTextMax = 4096;  // expanded text bytes
inline constexpr int32_t kQvDialoguePagesMax = 160;  // page starts of each kind: a page a line of the layout at most
inline constexpr int32_t kQvDialogueKindsMax = 256;  // page-kind bytes of the layout
inline constexpr int32_t kQvDialogueWaitsMax = 32;   // timed waits, one per code 3 of the string

struct QvRunDialogue {
  uint8_t text[kQvDialogueTextMax];  // the expanded, laid-out text
  int32_t length;                    // bytes of it (held to 0 .. kQvDialogueTextMax)
  int32_t typed;                     // characters typed so far on the page
  int32_t page;                      // current page of a plain box
  int32_t choicePage;                // current page of a choice box
  int32_t pageStart[kQvDialoguePagesMax];        // text offset of each page, plain box
  int32_t choicePageStart[kQvDialoguePagesMax];  // the same, choice box
  int32_t pageEnd;                   // end offset of the current page, plain box
  int32_t choicePageEnd;             // the same, choice box
  int32_t choice;                    // a choice box
  int32_t pageChars;                 // characters to type on the current page
  int32_t morePages;                 // pages follow the current one
  int32_t autoClose;                 // the box closes by itself after the last page
  uint8_t pageKinds[kQvDialogueKindsMax];  // 0 none, 1 after a code 12, 2 after a code 11
  int32_t pageKind;                  // index of the current page's kind in pageKinds
  int32_t waitAt[kQvDialogueWaitsMax];       // text offset of each timed wait, in order
  int32_t waitSeconds[kQvDialogueWaitsMax];
  int32_t waitCount;
  int32_t waitNext;                  // index of the next wait to serve
  int32_t breakPending;              // a line break took the last call
  int32_t breakAt;                   // offset of the last line break handled, -1 none
  int32_t cursorAt;                  // start of the line being typed, -1 none
  int32_t cursorCount;               // its characters shown so far (code 2 not counted)
};

// The typing's progress as a new text starts: nothing typed, the first wait
// next, no line break handled, no cursor. The text and its layout are left
// alone.
void QvRunDialogueTypingReset(QvRunDialogue* d);

// One call of the typing step on the state's image. Nothing for a null state
// or record, a state without an image, a window not at state 6, on the call
// after the window turned a finished timed wait into more printing, or for a
// current page outside 0 .. kQvDialoguePagesMax - 1.
void QvFieldDialogueTypeStep(QvFieldState* s, QvRunDialogue* d);
