/*
 * Turns the options record into sectioned key=value text and back. Loading trims each line and
 * passes its key and value, with the last section seen, to QvOptionsSetKey, which converts the
 * text and bounds the numeric settings. Saving builds the whole text in memory and hands it to
 * QvFileReplace as one chunk. Both directions get their file name from QvOptionsPath, which keeps
 * its first answer in a static buffer, so QV_SETTINGS must be set before the first call to decide
 * the path.
 */
#include "host/settings_file.h"

#include <SDL.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_replace.h"
#include "base/note.h"
#include "host/options.h"

static char g_path[kQvSettingsPathMax + 1];
// Kept apart from the buffer because an empty g_path is also a final answer: a refused path is not
// worked out again at each call.
static bool g_pathMade = false;

// In these tables a word's position is the number stored in the record, and position 0 is the
// fallback when reading and when writing. Reordering one changes what stored numbers mean, and the
// counts passed to WordIndex and WordOf must follow its length.
static const char* const kBackendWords[] = {"sdl", "opengl", "vulkan"};
static const char* const kScaleWords[] = {"fit", "integer", "stretch", "overscan"};
static const char* const kAspectWords[] = {"pixel", "4:3"};
static const char* const kFilterWords[] = {"nearest", "linear"};
static const char* const kWidescreenWords[] = {"off", "16:9", "16:10", "21:9", "display"};

// The on/off words of [video], in the order they are written.
struct QvFlagKey {
  const char* name;
  // A pointer to the member, so one loop can set or write whichever flag the name selects.
  int32_t QvOptions::* word;
};
// A flag added here is read at once, but is saved only when SettingsText also names it;
// PutVideoFlag writes nothing for a name it does not find here.
static const QvFlagKey kVideoFlags[] = {
    {"fullscreen", &QvOptions::fullscreen},
    {"steam_margins", &QvOptions::steam_margins},
    {"fill_bottom_lines", &QvOptions::fill_bottom_lines},
    {"scene_adjustments", &QvOptions::scene_adjustments},
    {"interpolation", &QvOptions::interpolation},
    {"vsync", &QvOptions::vsync},
    {"display_sync", &QvOptions::display_sync},
};

const char* QvOptionsPath() {
  if (g_pathMade) return g_path;
  g_pathMade = true;
  g_path[0] = '\0';
  std::string path;
  // Looked up here, not through a cached switch: the launcher gate sets it
  // during start-up, before the first use.
  const char* env = getenv("QV_SETTINGS");
  if (env && *env) {
    path = env;
  } else {
    char* base = SDL_GetBasePath();  // ends in a separator
    if (base) {
      path = base;
      SDL_free(base);
    }
    path += "qv_settings.ini";
  }
  // A path cut to fit would name another file: refuse it instead.
  if (path.size() <= size_t(kQvSettingsPathMax)) memcpy(g_path, path.c_str(), path.size() + 1);
  // Still "" when the copy was skipped, which loading and saving both take as having no file.
  return g_path;
}

void QvOptionsPathTestReset() {
  g_pathMade = false;
  g_path[0] = '\0';
}

// The end is cut by writing a zero into the caller's buffer, and the result points into that
// buffer: it must not be freed, and literals cannot be passed.
char* QvOptionsTrim(char* s) {
  if (!s) return s;
  while (*s == ' ' || *s == '\t') s++;
  size_t n = strlen(s);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) n--;
  s[n] = '\0';
  return s;
}

// The decimal prefix of the text (0 without one), held to the 32-bit range so
// that a long run of digits cannot wrap into another value.
static int32_t DecimalPrefix(const char* s) {
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    v = v * 10 + (*s - '0');
    // The cap is 2147483648, one above INT32_MAX, so that "-2147483648" still comes out exact;
    // without a minus the return below lowers it to 2147483647. Capping at each digit also keeps
    // the next multiplication by 10 well inside 64 bits.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (negative) return int32_t(-v);
  return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// Only a nonzero number switches a flag on: "1" and "-1" give 1, while "on", "true" and an empty
// value give 0.
static int32_t Flag(const char* value) { return DecimalPrefix(value) != 0 ? 1 : 0; }

// The index of the word that matches exactly, counting from 1; 0 for any other text.
static int32_t WordIndex(const char* value, const char* const* words, int32_t n) {
  // words[0] needs no test, since it would give 0 anyway: for the backend, "sdl" and a misspelt
  // "Vulkan" both end as 0.
  for (int32_t i = 1; i < n; i++)
    if (strcmp(value, words[i]) == 0) return i;
  return 0;
}

// The button of a key_<b> name after its prefix; -1 when none matches.
static int ButtonOf(const char* key, const char* prefix) {
  size_t n = strlen(prefix);
  // The underscore is part of the prefix, so "key2_" names fail the "key_" test at the '2' and the
  // order of the tests in SetControls does not matter.
  if (strncmp(key, prefix, n) != 0) return -1;
  for (int i = 0; i < kQvButtons; i++)
    if (strcmp(key + n, qvButtonIniNames[i]) == 0) return i;
  return -1;
}

static int SetVideo(QvOptions* o, const char* key, const char* value) {
  for (const QvFlagKey& f : kVideoFlags)
    if (strcmp(key, f.name) == 0) {
      o->*f.word = Flag(value);
      return 1;
    }
  if (strcmp(key, "window_scale") == 0) {
    o->window_scale = QvOptionsClamp(DecimalPrefix(value), 1, 8);
  } else if (strcmp(key, "render_scale") == 0) {
    o->render_scale = QvOptionsClamp(DecimalPrefix(value), 1, 4);
  } else if (strcmp(key, "scale") == 0) {
    o->scale = WordIndex(value, kScaleWords, 4);
  } else if (strcmp(key, "aspect") == 0) {
    o->aspect = WordIndex(value, kAspectWords, 2);
  } else if (strcmp(key, "filter") == 0) {
    o->filter = WordIndex(value, kFilterWords, 2);
  } else if (strcmp(key, "widescreen") == 0) {
    o->widescreen = WordIndex(value, kWidescreenWords, 5);
  } else if (strcmp(key, "backend") == 0) {
    o->backend = WordIndex(value, kBackendWords, 3);
  } else if (strcmp(key, "render_driver") == 0) {
    // strncpy adds no terminator when the value fills the space it is given; the last byte, zeroed
    // here and never copied over, ends the string.
    memset(o->render_driver, 0, sizeof o->render_driver);
    strncpy(o->render_driver, value, sizeof o->render_driver - 1);
    // A cut may end on blanks, which the next read of the saved file trims.
    QvOptionsTrim(o->render_driver);
  } else if (strcmp(key, "wide_room_wrap") != 0) {
    return 0;
  }
  return 1;
}

static int SetControls(QvOptions* o, const char* key, const char* value) {
  if (strcmp(key, "pad_stick") == 0) {
    o->pad_stick = Flag(value);
    return 1;
  }
  int b = ButtonOf(key, "key_");
  if (b >= 0) {
    // An empty value unbinds the key. SDL also returns 0 for a name it does not know, so a
    // misspelt key name clears the binding instead of keeping the old one.
    o->keys[b][0] = *value ? int32_t(SDL_GetScancodeFromName(value)) : 0;
    return 1;
  }
  b = ButtonOf(key, "key2_");
  if (b >= 0) {
    o->keys[b][1] = *value ? int32_t(SDL_GetScancodeFromName(value)) : 0;
    return 1;
  }
  b = ButtonOf(key, "pad_");
  if (b >= 0) {
    // Unbound is -1 here, not 0, because 0 is a real SDL button (A). SDL gives -1 for an unknown
    // name too.
    o->pad[b] = *value ? int32_t(SDL_GameControllerGetButtonFromString(value)) : -1;
    return 1;
  }
  return 0;
}

int QvOptionsSetKey(QvOptions* o, const char* section, const char* key, const char* value) {
  if (!o || !section || !key || !value) return 0;
  if (strcmp(section, "video") == 0) return SetVideo(o, key, value);
  if (strcmp(section, "controls") == 0) return SetControls(o, key, value);
  if (strcmp(section, "sound") == 0) {
    if (strcmp(key, "volume") == 0) {
      o->volume = QvOptionsClamp(DecimalPrefix(value), 0, 100);
    } else if (strcmp(key, "mute") == 0) {
      o->mute = Flag(value);
    } else {
      return 0;
    }
    return 1;
  }
  if (strcmp(section, "touch") == 0) {
    if (strcmp(key, "virtual_pad") == 0) {
      o->virtual_pad = Flag(value);
    } else if (strcmp(key, "opacity") == 0) {
      o->opacity = QvOptionsClamp(DecimalPrefix(value), 10, 100);
    } else if (strcmp(key, "size") == 0) {
      o->size = QvOptionsClamp(DecimalPrefix(value), 50, 150);
    } else {
      return 0;
    }
    return 1;
  }
  if (strcmp(section, "timing") == 0) {
    if (strcmp(key, "sync") == 0) {
      o->sync = strcmp(value, "free") == 0 ? 1 : 0;
    } else if (strcmp(key, "instant_sound_uploads") == 0) {
      o->instant_sound_uploads = Flag(value);
    } else {
      return 0;
    }
    return 1;
  }
  return 0;
}

int QvOptionsLoad(int interactive) {
  const char* env = getenv("QV_SETTINGS");  // may have been set since the last look
  if (!interactive && !(env && *env)) return 0;
  const char* path = QvOptionsPath();
  if (!*path) return 0;
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  QvOptions* o = QvOptionsGet();
  // Keys above the first section header carry this empty name, which matches no section, so they
  // are ignored.
  char section[32] = "";
  char* line = nullptr;
  size_t cap = 0;
  // Lines of any length are read whole, so a long one cannot spill into a
  // second line of its own.
  while (getline(&line, &cap, f) >= 0) {
    char* s = QvOptionsTrim(line);
    // Comments are recognised only at the start of a line. In "filter=linear ; smooth" the tail
    // belongs to the value, which then matches no word and gives "nearest".
    if (!*s || *s == '#' || *s == ';') continue;
    if (*s == '[') {
      char* close = strchr(s, ']');
      // Without a closing bracket the line is dropped and the previous section stays in force.
      if (close) {
        size_t n = size_t(close - (s + 1));
        // A longer name is cut to 31 characters, which cannot turn it into one of the short known
        // names.
        if (n > sizeof section - 1) n = sizeof section - 1;
        memcpy(section, s + 1, n);
        section[n] = '\0';
      }
      continue;
    }
    // The first '=' splits the line, so a value may itself contain one.
    char* eq = strchr(s, '=');
    if (!eq) continue;
    *eq = '\0';
    QvOptionsSetKey(o, section, QvOptionsTrim(s), QvOptionsTrim(eq + 1));
  }
  free(line);
  // Asked before fclose, which ends the stream's life. After a read error the keys already applied
  // stay in the record.
  int ok = !ferror(f);
  fclose(f);
  return ok;
}

static void Put(std::string* out, const char* key, const char* value) {
  *out += key;
  *out += '=';
  *out += value;
  *out += '\n';
}

static void PutInt(std::string* out, const char* key, int32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%d", int(value));
  Put(out, key, text);
}

static const char* WordOf(int32_t value, const char* const* words, int32_t n) {
  // A number outside the table is written as the first word, so the saved text is one the reader
  // knows.
  return value >= 0 && value < n ? words[value] : words[0];
}

static void PutVideoFlag(std::string* out, const QvOptions* o, const char* name) {
  for (const QvFlagKey& f : kVideoFlags)
    if (strcmp(name, f.name) == 0) PutInt(out, name, o->*f.word);
}

// The whole file's text, in the file's order.
static std::string SettingsText(const QvOptions* o) {
  std::string out = "; Orrindale -- options. Edited by the F1 overlay; safe to edit by hand.\n\n";
  out += "[video]\n";
  Put(&out, "backend", WordOf(o->backend, kBackendWords, 3));
  PutVideoFlag(&out, o, "fullscreen");
  PutInt(&out, "window_scale", o->window_scale);
  Put(&out, "scale", WordOf(o->scale, kScaleWords, 4));
  Put(&out, "aspect", WordOf(o->aspect, kAspectWords, 2));
  // Any nonzero filter is saved as linear, whereas WordOf would turn an out-of-range number into
  // the first word.
  Put(&out, "filter", o->filter != 0 ? "linear" : "nearest");
  Put(&out, "widescreen", WordOf(o->widescreen, kWidescreenWords, 5));
  PutVideoFlag(&out, o, "steam_margins");
  PutVideoFlag(&out, o, "fill_bottom_lines");
  PutVideoFlag(&out, o, "scene_adjustments");
  PutInt(&out, "render_scale", o->render_scale);
  PutVideoFlag(&out, o, "interpolation");
  PutVideoFlag(&out, o, "vsync");
  PutVideoFlag(&out, o, "display_sync");
  // Bounded: a record whose 32 bytes hold no zero still writes 31 characters.
  out += "render_driver=";
  out.append(o->render_driver, strnlen(o->render_driver, sizeof o->render_driver - 1));
  out += "\n\n";

  out += "[sound]\n";
  PutInt(&out, "volume", o->volume);
  PutInt(&out, "mute", o->mute);
  out += "\n";

  out += "[controls]\n";
  PutInt(&out, "pad_stick", o->pad_stick);
  for (int i = 0; i < kQvButtons; i++) {
    for (int k = 0; k < 2; k++) {
      int32_t code = o->keys[i][k];
      // The range test comes before the cast and the SDL call. Code 0 means unbound and is written
      // as an empty value, which reads back as 0.
      const char* name = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(SDL_Scancode(code)) : nullptr;
      std::string key = std::string(k == 0 ? "key_" : "key2_") + qvButtonIniNames[i];
      Put(&out, key.c_str(), name ? name : "");
    }
    // Button 0 is valid, so the test below starts at 0, unlike the one for keys; -1 is written as
    // an empty value.
    int32_t button = o->pad[i];
    const char* name = button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX
                           ? SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button))
                           : nullptr;
    Put(&out, (std::string("pad_") + qvButtonIniNames[i]).c_str(), name ? name : "");
  }

  out += "\n[touch]\n";
  PutInt(&out, "virtual_pad", o->virtual_pad);
  PutInt(&out, "opacity", o->opacity);
  PutInt(&out, "size", o->size);

  out += "\n[timing]\n";
  Put(&out, "sync", o->sync == 1 ? "free" : "frame_perfect");
  PutInt(&out, "instant_sound_uploads", o->instant_sound_uploads);
  return out;
}

int QvOptionsSave() {
  const char* path = QvOptionsPath();
  if (!*path) return 0;
  std::string text = SettingsText(QvOptionsGet());
  // The chunk only points at the characters of text, which must stay alive and unchanged until
  // QvFileReplace returns.
  const QvFileChunk chunk{text.data(), text.size()};
  // Cleared first so that an error left by some earlier call is not reported as the reason; if it
  // is still 0 after a failure, the note says "write failed".
  errno = 0;
  if (QvFileReplace(path, &chunk, 1)) return 1;
  // The old file stays; the player must learn that the change will not.
  const int err = errno;
  QvNote("[options] cannot save the settings to %s (%s): the old file stays, the change lasts until the program ends\n",
         path, err ? strerror(err) : "write failed");
  return 0;
}

void QvOptionsLoadHook(void* user, int interactive) {
  (void)user;
  // The result is dropped: with no readable file, start-up goes on with the values already in the
  // record.
  QvOptionsLoad(interactive);
}
