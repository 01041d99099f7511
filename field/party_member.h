// Who stands in a party slot, for the text and the host.
#pragma once

struct QvFieldState;

// The member (0-6) in party slot 0-2: the byte at $2980 + slot of the state's
// image; without a state (or image) member 0 leads alone. 128 (no member)
// for any other slot and for the empty slots of the image.
int QvFieldPartyMember(const QvFieldState* s, int slot);
