// Bounds-checked little-endian reads and channel masks shared by the
// decoders that parse their headers by hand.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::image {

// Reads past the end return 0 and clear `ok`, so a parser can read a whole
// header and check once.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  bool ok = true;

  Reader(const std::uint8_t* d, std::size_t s) : data(d), size(s) {}

  std::uint8_t U8(std::size_t at) {
    if (at >= size) {
      ok = false;
      return 0;
    }
    return data[at];
  }
  std::uint16_t U16(std::size_t at) { return static_cast<std::uint16_t>(U8(at) | U8(at + 1) << 8); }
  std::uint32_t U32(std::size_t at) { return U16(at) | std::uint32_t(U16(at + 2)) << 16; }
  std::int32_t I32(std::size_t at) { return static_cast<std::int32_t>(U32(at)); }
};

// One colour channel given by a bit mask, scaled to 8 bits.
class MaskChannel {
 public:
  explicit MaskChannel(std::uint32_t mask) : mask_(mask) {
    if (!mask) return;
    while (!((mask >> shift_) & 1)) ++shift_;
    max_ = mask >> shift_;
  }
  // `absent` is the value of a channel the format does not have.
  std::uint8_t Get(std::uint32_t value, std::uint8_t absent) const {
    if (!mask_) return absent;
    std::uint32_t v = (value & mask_) >> shift_;
    return static_cast<std::uint8_t>((std::uint64_t(v) * 255 + max_ / 2) / max_);
  }
  bool present() const { return mask_ != 0; }

 private:
  std::uint32_t mask_;
  unsigned shift_ = 0;
  std::uint32_t max_ = 1;
};

}  // namespace plat::image
