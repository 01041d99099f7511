// The text of a chest's message: the kind's string from bank $1E of the ROM
// that the field engine reads (QvFieldRomSet), its dictionary codes, the
// gold amount and the item's name, in the host's characters.
//
// The item name belongs to the menu family, which is reached through
// QvFieldChestHooks; a null slot is said once ("NOT PORTED") and names no
// item.
#pragma once

#include <cstdint>

// Message kinds, which are also the results of a chest's opening.
enum : int32_t {
  kQvChestItem = 0,
  kQvChestGold = 1,
  kQvChestEmpty = 2,
};

struct QvFieldChestHooks {
  void* user;
  // The name of item id (the menu's item-name routine) into out, a string
  // of at most capacity - 1 characters; an id above 255 gives "".
  void (*itemName)(void* user, const uint8_t* rom, int32_t romLen, int32_t item, char* out, int32_t capacity);
};
// Copies the slots (null clears them) and lets the fallback be said again.
void QvFieldChestHooksSet(const QvFieldChestHooks* hooks);

// The message of kind 0 (item), 1 (gold) or 2 (empty) into out, at most
// capacity - 1 characters and a zero; returns its length. 0 with out left
// alone without a ROM or buffer, for a capacity below 8, a ROM too short
// for the message table, or another kind.
int32_t QvFieldChestMessage(int32_t kind, int32_t item, int32_t gold, char* out, int32_t capacity);

// Test-only: forgets the hooks and that the fallback was said.
void QvFieldChestMessageTestReset();
