/*
 * Plays the tables of eight HDMA channels line by line through the caller's read and write slots.
 * QvHdmaWalkStart must run first, as it resets the runs and loads each enabled channel's first
 * entry. QvHdmaWalkStep then sends the units that are due and counts the entries down, loading the
 * next when one runs out.
 */
#include "sequence/hdma_walk.h"

#include "sequence/pic_internal.h"

namespace {

uint8_t TableByte(QvHdmaWalk* h, int c) {
  const QvPicHdmaChannel& ch = h->channel[c];
  const uint8_t b = h->read(h->context, uint32_t(ch.tableBank) << 16 | h->run[c].pointer);
  // Wraps in 16 bits: after $FFFF the table goes on at $0000 of the same bank.
  h->run[c].pointer = uint16_t(h->run[c].pointer + 1);
  return b;
}

int Active(const QvHdmaWalk* h, int c) { return ((h->enable >> c) & 1) && !h->run[c].ended; }

// The next line-count byte, with the indirect address after it; a count of
// 0 ends the channel (on the highest channel still active only the indirect
// address's high byte is read).
void NextCount(QvHdmaWalk* h, int c) {
  QvHdmaChannelRun& r = h->run[c];
  const uint8_t count = TableByte(h, c);
  const int indirect = h->channel[c].control & 0x40;
  if (count == 0) {
    int highest = 1;
    for (int k = c + 1; k < 8; k++)
      if (Active(h, k)) highest = 0;
    if (indirect && highest) r.indirect = uint16_t(TableByte(h, c) << 8);
    r.ended = 1;
    return;
  }
  if (indirect) {
    const uint8_t lo = TableByte(h, c);
    r.indirect = uint16_t(TableByte(h, c) << 8 | lo);
  }
  r.counter = count;
  r.due = 1;
}

}  // namespace

void QvHdmaWalkStart(QvHdmaWalk* h) {
  for (int c = 0; c < 8; c++) {
    h->run[c] = QvHdmaChannelRun{};
    h->run[c].pointer = h->channel[c].table;
  }
  // Needs its own loop: on a count of 0, NextCount tests the ended flags of higher channels, which
  // must be reset by then.
  for (int c = 0; c < 8; c++)
    if ((h->enable >> c) & 1) NextCount(h, c);
}

void QvHdmaWalkStep(QvHdmaWalk* h, int32_t n) {
  for (int c = 0; c < 8; c++) {
    if (!Active(h, c) || !h->run[c].due) continue;
    const QvPicHdmaChannel& ch = h->channel[c];
    const uint8_t length = QvPicPatternLength(ch.control);
    for (uint32_t k = 0; k < length; k++) {
      uint8_t b;
      if (ch.control & 0x40) {
        b = h->read(h->context, uint32_t(ch.indirectBank) << 16 | h->run[c].indirect);
        h->run[c].indirect = uint16_t(h->run[c].indirect + 1);
      } else {
        b = TableByte(h, c);
      }
      h->write(h->context, uint32_t(ch.reg) + QvPicPatternOffset(ch.control, k), b, n);
    }
  }
  for (int c = 0; c < 8; c++) {
    if (!Active(h, c)) continue;
    QvHdmaChannelRun& r = h->run[c];
    r.counter = uint8_t(r.counter - 1);
    // Bit 7 repeats the unit: $83 sends on three lines, $03 sends once and then waits two.
    r.due = (r.counter & 0x80) ? 1 : 0;
    if ((r.counter & 0x7F) == 0) NextCount(h, c);
  }
}
