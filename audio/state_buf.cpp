/*
 * Turns values into a byte stream and back through one call that appends a byte and one that
 * consumes a byte, with the saving flag choosing between them. Typed lists, flags and arrays all
 * end in these two, so both directions walk the same bytes in the same order. Only the patching of
 * a reserved field ignores the flag and writes in place.
 */
#include "audio/state_buf.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

// calloc leaves the position at 0. Loading from null or from a size of 0 or less gives an empty
// buffer, whose reads all return 0.
QvStateBuf* QvStateBufNew(int saving, const uint8_t* bytes, int32_t size) {
  auto* b = static_cast<QvStateBuf*>(calloc(1, sizeof(QvStateBuf)));
  if (!b) return nullptr;
  b->saving = saving ? 1 : 0;
  if (saving) {
    b->size = 1024;
  } else {
    b->size = (bytes && size > 0) ? size : 0;
  }
  b->bytes = static_cast<uint8_t*>(malloc(b->size > 0 ? size_t(b->size) : 1));
  if (!b->bytes) {
    free(b);
    return nullptr;
  }
  if (!saving && b->size > 0) memcpy(b->bytes, bytes, size_t(b->size));
  return b;
}

void QvStateBufFree(QvStateBuf* b) {
  if (!b) return;
  free(b->bytes);
  free(b);
}

void QvStateBufPutByte(QvStateBuf* b, uint8_t v) {
  if (b->position >= b->size) {
    // Doubling past 2^30 would overflow the i32 capacity; a state that large is
    // not one of ours, so the byte is dropped rather than written out of bounds.
    if (b->size > (1 << 29)) return;
    int32_t grown = b->size * 2;
    auto* p = static_cast<uint8_t*>(realloc(b->bytes, size_t(grown)));
    // A failed realloc leaves the old array valid: the bytes so far stay, and an unmoved position
    // is the only sign that this one was dropped.
    if (!p) return;
    b->bytes = p;
    b->size = grown;
  }
  b->bytes[b->position++] = v;
}

uint8_t QvStateBufGetByte(QvStateBuf* b) {
  if (b->position >= b->size) return 0;
  return b->bytes[b->position++];
}

// A value of n bytes, least significant first, through the byte calls.
static void Value(QvStateBuf* b, uint64_t* v, int n) {
  // With n = 2, 0x1234 is written as 34 12 and read back by shifting the second byte up by 8.
  if (b->saving) {
    for (int i = 0; i < n; ++i) QvStateBufPutByte(b, uint8_t(*v >> (8 * i)));
  } else {
    uint64_t x = 0;
    for (int i = 0; i < n; ++i) x |= uint64_t(QvStateBufGetByte(b)) << (8 * i);
    *v = x;
  }
}

// The list must end in a null pointer, or va_arg runs past the arguments. Copying raw bytes keeps
// the bit patterns of floats and signed values, and expects a little-endian host so that they land
// in the low end of v.
template <class T>
static void List(QvStateBuf* b, va_list ap) {
  while (T* p = va_arg(ap, T*)) {
    uint64_t v = 0;
    if (b->saving) memcpy(&v, p, sizeof(T));
    Value(b, &v, int(sizeof(T)));
    if (!b->saving) memcpy(p, &v, sizeof(T));
  }
}

// A variadic function cannot deduce its pointer type, so each expansion fixes one for va_arg.
#define QV_STATE_LIST(name, type)   \
  void name(QvStateBuf* b, ...) {   \
    va_list ap;                     \
    va_start(ap, b);                \
    List<type>(b, ap);              \
    va_end(ap);                     \
  }

QV_STATE_LIST(QvStateBufBytes, uint8_t)
QV_STATE_LIST(QvStateBufSignedBytes, int8_t)
QV_STATE_LIST(QvStateBufWords, uint16_t)
QV_STATE_LIST(QvStateBufWordsAlt, int16_t)
QV_STATE_LIST(QvStateBufInts, uint32_t)
QV_STATE_LIST(QvStateBufIntsAlt, int32_t)
QV_STATE_LIST(QvStateBufFloats, float)
QV_STATE_LIST(QvStateBufLongs, double)
QV_STATE_LIST(QvStateBufLongsAlt, int64_t)

void QvStateBufBools(QvStateBuf* b, ...) {
  va_list ap;
  va_start(ap, b);
  while (uint8_t* p = va_arg(ap, uint8_t*)) {
    if (b->saving) {
      QvStateBufPutByte(b, *p ? 1 : 0);
    } else {
      *p = QvStateBufGetByte(b) != 0 ? 1 : 0;
    }
  }
  va_end(ap);
}

void QvStateBufByteArray(QvStateBuf* b, uint8_t* bytes, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (b->saving) {
      QvStateBufPutByte(b, bytes[i]);
    } else {
      bytes[i] = QvStateBufGetByte(b);
    }
  }
}

void QvStateBufWordArray(QvStateBuf* b, uint16_t* words, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint64_t v = words[i];
    Value(b, &v, 2);
    // When saving, v comes back unchanged, so this stores the same word again.
    words[i] = uint16_t(v);
  }
}

// With at = 4 and the position at 2, six zeros are appended before bytes 4 to 7 are filled in.
void QvStateBufPutInt(QvStateBuf* b, int32_t at, uint32_t value) {
  if (at < 0) return;
  while (b->position < at + 4) {
    int32_t before = b->position;
    QvStateBufPutByte(b, 0);
    if (b->position == before) return;  // the buffer could not grow
  }
  for (int i = 0; i < 4; ++i) b->bytes[at + i] = uint8_t(value >> (8 * i));
}
