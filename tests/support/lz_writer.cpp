/*
 * Turns bytes into LZ items and items into packets. QvTestLzItems finds matches through hash
 * chains; QvTestLzEncode packs items in groups of eight behind a control byte, then strings the
 * groups into segments linked by absolute offsets. QvTestLzCompress runs the two in turn, and the
 * hand-made packets give the encoder their items directly.
 */
#include "support/lz_writer.h"

#include <algorithm>

#include "base/le.h"

namespace {

struct Group {
  std::vector<uint8_t> bytes;  // control byte and item bytes
  int flags;                   // items in the group (8 but for the last)
};

// A reference is the low distance byte, then the length less 3 above the high distance bits.
// Distance 0x123 with length 5 gives 0x23 0x21 in long mode and 0x23 0x11 in short mode. The
// limits keep the two fields from overlapping; distance 0 passes.
bool ItemBytes(const QvTestLzItem& it, bool short_mode, std::vector<uint8_t>& out) {
  if (!it.ref) {
    out.push_back(it.literal);
    return true;
  }
  const int max_len = short_mode ? kQvTestLzShortMaxLen : kQvTestLzLongMaxLen;
  const int max_dist = short_mode ? kQvTestLzShortMaxDist : kQvTestLzLongMaxDist;
  if (it.length < 3 || it.length > max_len || it.distance > max_dist) return false;
  const int shift = short_mode ? 3 : 4;
  out.push_back(uint8_t(it.distance & 0xFF));
  out.push_back(uint8_t(((it.length - 3) << shift) | (it.distance >> 8)));
  return true;
}

}  // namespace

std::vector<uint8_t> QvTestLzEncode(std::span<const QvTestLzItem> items, const QvTestLzOptions& opt) {
  std::vector<Group> groups;
  for (size_t at = 0; at < items.size(); at += 8) {
    const size_t n = items.size() - at < 8 ? items.size() - at : 8;
    Group g{{0}, int(n)};
    uint8_t control = 0;
    for (size_t k = 0; k < n; k++) {
      // Flags run from the lowest bit: bit k marks item k as a reference.
      if (items[at + k].ref) control |= uint8_t(1 << k);
      if (!ItemBytes(items[at + k], opt.short_mode, g.bytes)) return {};
    }
    // A last short group of literals only must not read as eight literals:
    // its unused top flag makes the control byte non-zero.
    if (n < 8 && control == 0) control = 0x80;
    g.bytes[0] = control;
    groups.push_back(std::move(g));
  }

  std::vector<uint8_t> out(2, 0);
  size_t next = 0;
  const size_t first = size_t(opt.first_segment_groups);
  // Only full groups may stand before the first segment end, as nothing there gives their flag
  // count.
  while (next < groups.size() && next < first && groups[next].flags == 8) {
    out.insert(out.end(), groups[next].bytes.begin(), groups[next].bytes.end());
    next++;
  }
  if (out.size() - 2 > 0xFFFF) return {};
  QvPutLe16(out.data(), uint16_t(out.size() - 2));

  // Segment ends: each names the flag count of the control byte after it and
  // where the next segment end lies (patched once that is known).
  size_t pending = 0;  // where the last segment end's u16 goes, 0 for none
  bool first_end = true;
  for (;;) {
    // A real patch position is at least 3, after the two length bytes and an end byte, so 0 can
    // stand for none.
    if (pending) {
      if (out.size() > 0xFFFF) return {};
      QvPutLe16(&out[pending], uint16_t(out.size()));
    }
    const int count = next < groups.size() ? groups[next].flags : 0;
    uint8_t end = uint8_t(count);
    // Only the first end byte carries the mode bits; the count is at most 8, so they do not
    // collide.
    if (first_end && opt.short_mode) end |= 0xC0;
    first_end = false;
    out.push_back(end);
    // A count of 0 closes the packet, with no offset after it.
    if (count == 0) break;
    pending = out.size();
    out.push_back(0);
    out.push_back(0);
    size_t in_segment = 0;
    // The first group goes out whatever its size, since the end byte has just given its count;
    // later ones must be full. With the default options, 20 items make groups of 8, 8 and 4, so
    // the end bytes read 8, 4 and 0.
    do {
      out.insert(out.end(), groups[next].bytes.begin(), groups[next].bytes.end());
      in_segment++;
      next++;
    } while (next < groups.size() && groups[next].flags == 8 &&
             (opt.groups_per_segment <= 0 || in_segment < size_t(opt.groups_per_segment)));
  }
  return out;
}

std::vector<QvTestLzItem> QvTestLzItems(std::span<const uint8_t> data, bool short_mode) {
  const int max_len = short_mode ? kQvTestLzShortMaxLen : kQvTestLzLongMaxLen;
  const int max_dist = short_mode ? kQvTestLzShortMaxDist : kQvTestLzLongMaxDist;
  constexpr int kHashBits = 14;
  constexpr int kChain = 128;
  std::vector<int> head(1 << kHashBits, -1), prev(data.size(), -1);
  auto hash = [&](size_t i) {
    return ((uint32_t(data[i]) << 10) ^ (uint32_t(data[i + 1]) << 5) ^ data[i + 2]) & ((1 << kHashBits) - 1);
  };
  auto insert = [&](size_t i) {
    // The hash reads three bytes, so the last two positions are never entered.
    if (i + 2 >= data.size()) return;
    uint32_t h = hash(i);
    prev[i] = head[h];
    head[h] = int(i);
  };
  std::vector<QvTestLzItem> items;
  size_t i = 0;
  while (i < data.size()) {
    int best = 0, best_dist = 0;
    if (i + 2 < data.size()) {
      int chain = 0;
      for (int j = head[hash(i)]; j >= 0 && chain < kChain; j = prev[size_t(j)], chain++) {
        const int dist = int(i) - j;
        // Chains run from newest to oldest, so once one candidate is too far, the rest are too.
        if (dist > max_dist) break;
        int n = 0;
        // The copy may overlap the bytes it writes, as the decoder's does.
        while (n < max_len && i + size_t(n) < data.size() && data[size_t(j) + size_t(n)] == data[i + size_t(n)]) n++;
        // A strict comparison keeps the nearest of equally long matches, among at most 128
        // candidates.
        if (n > best) {
          best = n;
          best_dist = dist;
        }
      }
    }
    if (best >= 3) {
      items.push_back(QvTestLzRef(uint16_t(best_dist), uint8_t(best)));
      // Covered positions are entered too, so a later match can start inside this one.
      for (int k = 0; k < best; k++) insert(i + size_t(k));
      i += size_t(best);
    } else {
      items.push_back(QvTestLzLit(data[i]));
      insert(i);
      i++;
    }
  }
  return items;
}

std::vector<uint8_t> QvTestLzCompress(std::span<const uint8_t> data, const QvTestLzOptions& opt) {
  return QvTestLzEncode(QvTestLzItems(data, opt.short_mode), opt);
}

std::vector<uint8_t> QvTestLzCacheEntry(std::span<const uint8_t> bytes, uint32_t cost0, uint32_t cost1) {
  std::vector<uint8_t> out(12 + bytes.size());
  QvPutLe32(&out[0], uint32_t(bytes.size()));
  QvPutLe32(&out[4], cost0);
  QvPutLe32(&out[8], cost1);
  std::copy(bytes.begin(), bytes.end(), out.begin() + 12);
  return out;
}

// The same bytes QvTestLzEncode gives for no items.
std::vector<uint8_t> QvTestLzEmptyPacket(bool short_mode) { return {0x00, 0x00, uint8_t(short_mode ? 0xC0 : 0x00)}; }

std::vector<uint8_t> QvTestLzRefBeforeStart() {
  const QvTestLzItem items[] = {QvTestLzRef(1, 3)};
  // This encodes because the encoder checks a distance against the mode's limit, not against the
  // bytes written so far.
  return QvTestLzEncode(items);
}

std::vector<uint8_t> QvTestLzOverlapPacket() {
  const QvTestLzItem items[] = {QvTestLzLit('A'), QvTestLzRef(1, 18)};
  // The packet is 00 00 02 09 00 02 41 01 F0 00: no leading groups, an end byte of two flags whose
  // offset 9 names the closing end, then control byte 2, the literal and the reference.
  return QvTestLzEncode(items);
}
