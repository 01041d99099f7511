// Notes and warnings with their bracketed tag ("[rom] ...") go to standard
// error through one sink, which tests may replace to read what was said.
#pragma once

typedef void (*QvNoteSinkFn)(void* user, const char* text);

// Formats the whole line (tag included) and hands it to the sink.
void QvNote(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Replaces the sink; a null fn restores standard error.
void QvNoteSinkSet(QvNoteSinkFn fn, void* user);
