#include "field/dialogue_typing.h"

#include "field/dialogue_window.h"
#include "field/field_state.h"
#include "field/wram.h"

static int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The byte at i; 0 (a character, never a code) outside the text.
static uint8_t Byte(const QvRunDialogue* d, int32_t len, int32_t i) { return i >= 0 && i < len ? d->text[i] : 0; }

static bool PageCode(uint8_t b) { return b == 11 || b == 12; }
static bool LineEnd(uint8_t b) { return b == 10 || PageCode(b); }
// Passed by the typing without counting.
static bool NotCounted(uint8_t b) { return LineEnd(b) || b == 2; }

void QvRunDialogueTypingReset(QvRunDialogue* d) {
  if (!d) return;
  d->typed = 0;
  d->waitNext = 0;
  d->breakPending = 0;
  d->breakAt = -1;
  d->cursorAt = -1;
  d->cursorCount = 0;
}

// A timed wait whose offset the typing has reached is served: the printer
// waits its seconds and the call ends.
static bool WaitDue(QvFieldState* s, QvRunDialogue* d, int32_t i) {
  const int32_t count = Clamp(d->waitCount, 0, kQvDialogueWaitsMax);
  const int32_t k = d->waitNext;
  if (k < 0 || k >= count || d->waitAt[k] > i) return false;
  QvFieldDialogueWait(s, d->waitSeconds[k]);
  d->waitNext = k + 1;
  return true;
}

// The page is typed: the last one closes the box or waits for a key; one
// with more to follow stops on the code of its page break.
static void PageDone(QvFieldState* s, const QvRunDialogue* d) {
  if (!d->morePages) {
    if (d->autoClose) QvFieldDialogueWait(s, 0);
    else QvFieldDialogueStop(s, 0);
    return;
  }
  if (d->choice) {
    QvFieldDialogueStop(s, 11);
    return;
  }
  const int32_t k = d->pageKind;
  const uint8_t kind = k >= 0 && k < kQvDialogueKindsMax ? d->pageKinds[k] : 0;
  QvFieldDialogueStop(s, kind == 2 ? 10 : kind != 0 ? 11 : 5);
}

void QvFieldDialogueTypeStep(QvFieldState* s, QvRunDialogue* d) {
  if (!s || !d || !s->wram) return;
  QvWram* w = s->wram;
  if (QvWramRead8(w, 0x7E0129) != 6 || QvFieldDialogueContinued(s)) return;

  const int32_t page = d->choice ? d->choicePage : d->page;
  if (page < 0 || page >= kQvDialoguePagesMax) return;
  const int32_t len = Clamp(d->length, 0, kQvDialogueTextMax);
  const int32_t start = Clamp(d->choice ? d->choicePageStart[page] : d->pageStart[page], 0, len);
  const int32_t end = Clamp(d->choice ? d->choicePageEnd : d->pageEnd, 0, len);

  // Where the typing stands: past the characters typed so far, then past any
  // page codes and uncounted spaces (a line break stays in front).
  int32_t i = start;
  int32_t passed = 0;
  while (i < end && passed < d->typed) {
    if (!NotCounted(Byte(d, len, i))) passed++;
    i++;
  }
  while (PageCode(Byte(d, len, i)) || Byte(d, len, i) == 2) i++;

  if (WaitDue(s, d, i)) return;

  if (d->typed >= d->pageChars) {
    PageDone(s, d);
    return;
  }

  // A line break takes a call of its own; the next one moves the printer to
  // the next line.
  if (i < end && Byte(d, len, i) == 10 && i != d->breakAt) {
    d->breakAt = i;
    d->breakPending = 1;
    QvWramWrite8(w, 0x7E0136, 1);
    return;
  }
  if (d->breakPending) {
    QvFieldDialogueCode(s, 5);
    d->cursorAt = -1;
    d->cursorCount = 0;
    d->breakPending = 0;
  }
  while (NotCounted(Byte(d, len, i))) i++;

  if (WaitDue(s, d, i)) return;

  // The cursor: the start of the line being typed and its characters up to
  // and with the one typed now.
  int32_t c = i;
  while (c > start && !LineEnd(Byte(d, len, c - 1))) c--;
  int32_t count = 0;
  for (int32_t k = c; k <= i && k < len; k++)
    if (d->text[k] != 2) count++;
  d->cursorAt = c;
  d->cursorCount = count;

  QvWramWrite8(w, 0x7E0136, 1);
  d->typed++;
}
