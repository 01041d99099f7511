// The settings file "qv_settings.ini": plain text in sections ([video],
// [sound], [controls], [touch], [timing]) of key=value lines, read once at
// start-up into the options record and written back whole by the options
// overlay. Meant to be edited by hand as well: unknown sections and keys and
// malformed lines are skipped.
#pragma once

#include <cstdint>

struct QvOptions;

// The longest settings path kept; a longer one is refused (never cut, which
// would name another file).
inline constexpr int kQvSettingsPathMax = 1023;

// The settings path: QV_SETTINGS when set and not empty, else the program's
// folder followed by "qv_settings.ini" (the bare name when SDL gives no
// folder). Worked out on first use and kept. "" when the path is longer than
// kQvSettingsPathMax: then nothing is read or written.
const char* QvOptionsPath();

// Skips blanks and tabs at the start of s and cuts blanks, tabs, carriage
// returns and line feeds at its end (in place); returns the first kept
// character. Null gives null.
char* QvOptionsTrim(char* s);

// Applies one key line of a section to the record: 1 when the section and key
// are known (wide_room_wrap included, which changes nothing), else 0.
int QvOptionsSetKey(QvOptions* o, const char* section, const char* key, const char* value);

// Reads the settings file into QvOptionsGet()'s record, only when interactive
// is nonzero or QV_SETTINGS is set and not empty: 1 when a file was opened and
// read, else 0. Keys the file does not hold keep their values.
int QvOptionsLoad(int interactive);

// Writes the whole record to the path: 1, or 0 when it could not be written.
// The text goes to a temporary file beside it that replaces the old file only
// when every write succeeded, so a failed save keeps the old settings; a
// failed save says so in one "[options]" line.
int QvOptionsSave();

// Start-up's optionsLoad step: QvOptionsLoad(interactive).
void QvOptionsLoadHook(void* user, int interactive);

// Test-only: the path is worked out again at the next use.
void QvOptionsPathTestReset();
