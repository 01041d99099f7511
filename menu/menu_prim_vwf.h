// The variable-width text of the menu context, falling back to the 8 x 8
// menu text when the context lacks its callbacks.
#pragma once

#include <cstdint>

struct QvMenuContext;

// In the loader's tone (the table pack's four RGB colours), when the context
// has both the width and the draw callback; else QvMenuDrawText.
void QvMenuDrawTextVwf(const QvMenuContext* c, uint8_t* frame, const char* text, int32_t x, int32_t y);
// The same; an empty string draws nothing.
void QvMenuDrawTextVwfNonEmpty(const QvMenuContext* c, uint8_t* frame, const char* text, int32_t x, int32_t y);
// In the given tone (four RGB colours), needing only the draw callback.
void QvMenuDrawTextVwfTone(const QvMenuContext* c, uint8_t* frame, const char* text, int32_t x, int32_t y,
                           const uint8_t tone[12]);
