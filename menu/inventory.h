// The bag's rules as the menus change it: adding and removing items, taking
// one, swapping two slots and the "Organize" sort.
#pragma once

#include <cstdint>

struct QvWram;

// n of the item into the bag. 0 done, 255 bag full (nothing changed).
// The empty-equipment ids 0, 90, 123 and 148 are never added: the id itself
// is returned. The slot already holding the id is used, else the first id
// byte of $2400-$24FF that is 0; the count becomes min(count + n, 99).
int32_t QvInventoryAdd(QvWram* w, int32_t id, int32_t n);
// n of the item out of the bag: 0 done, 255 not in the bag, 254 too few
// (nothing changed). The id is cleared when its count reaches 0. The search
// records the slot found at $04C7 and clears $04C8.
int32_t QvInventoryRemove(QvWram* w, int32_t id, int32_t n);
// Takes one item from the slot; at count 0 the slot's id is cleared too.
// Slots outside 0-241 change nothing.
void QvInventoryTakeOne(QvWram* w, int32_t slot);
// Swaps two bag slots (id and count); nothing for a = b or a slot outside 0-241.
void QvInventorySwap(QvWram* w, int32_t a, int32_t b);
// "Organize": merges each id's stacks (at most 99) and refills the bag in
// the organize order of qvOrgStart/qvOrgLen and qvItemProp bit 3.
void QvInventorySort(QvWram* w);
