#include <png.h>

#include <csetjmp>
#include <cstring>

#include "Image.h"

namespace plat::image {

bool IsPng(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return size >= 8 && std::memcmp(data, kSig, 8) == 0;
}

namespace {

// libpng sizes its buffer for a chunk by the chunk's length field before
// reading it, so a few bytes claiming a 2 GB text chunk cost 2 GB. A chunk
// (with its CRC) that does not fit in the bytes left is refused first; such
// a file is truncated or damaged and would fail to read anyway.
bool ChunksFit(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 8;
  while (size - pos >= 8) {
    const std::uint32_t length = std::uint32_t(data[pos]) << 24 | std::uint32_t(data[pos + 1]) << 16 |
                                 std::uint32_t(data[pos + 2]) << 8 | data[pos + 3];
    if (length > size - pos - 8 || size - pos - 8 - length < 4) return false;
    if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + std::size_t(length);
  }
  return true;
}

struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void ReadBytes(png_structp png, png_bytep out, std::size_t n) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

// A damaged file is an ordinary outcome for the caller, not something to
// print; libpng's own handlers would write to stderr.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Ignore(png_structp, png_const_charp) {}

// The read goes through libpng's classic interface rather than the
// simplified one, because the simplified one converts every sample to sRGB
// by the file's gAMA (or its guess at one for 16-bit files); a texture keeps
// the samples the file stores.
//
// libpng reports errors by longjmp. This object lives in the frame of the
// public entry point, outside every setjmp, so its destructor is never
// skipped; the functions that call setjmp keep only trivially destructible
// locals.
class PngRead {
 public:
  PngRead(const std::uint8_t* data, std::size_t size) : src_{data, size, 0} {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
    if (png) info = png_create_info_struct(png);
  }
  ~PngRead() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;

  // Reads everything up to the pixels: true with width and the rest set.
  bool ReadHeader() {
    if (!png || !info) return false;
    if (setjmp(png_jmpbuf(png))) return false;
    ReadHeaderUnguarded();
    return true;
  }
  // Fills width * height RGBA pixels, rows top first.
  bool ReadPixels(std::uint8_t* rgba) {
    if (setjmp(png_jmpbuf(png))) return false;
    ReadPixelsUnguarded(rgba);
    return true;
  }

  png_structp png = nullptr;
  png_infop info = nullptr;
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  bool transparency = false;  // a tRNS chunk: some palette entries or one colour are see-through

 private:
  void ReadHeaderUnguarded() {
    png_set_read_fn(png, &src_, ReadBytes);
    png_read_info(png, info);
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  }

  // Stored samples widened or narrowed to 8-bit RGBA and nothing else: no
  // gamma, background or colour-space step is asked for. 16-bit samples keep
  // their high byte, as other common PNG readers give them.
  void ReadPixelsUnguarded(std::uint8_t* rgba) {
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (transparency) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparency) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t stride = std::size_t(width) * 4;
    if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row layout");
    // Each pass of an interlaced file fills in its own pixels of every row.
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, rgba + y * stride, nullptr);
    }
  }

  Source src_;
};

bool Begin(const std::uint8_t* data, std::size_t size, PngRead& read) {
  if (!IsPng(data, size) || !ChunksFit(data, size)) return false;
  return read.ReadHeader() && SizeAcceptable(read.width, read.height);
}

}  // namespace

bool ReadPngInfo(const std::uint8_t* data, std::size_t size, Info& info) {
  PngRead read(data, size);
  if (!Begin(data, size, read)) return false;
  info = Info{};
  info.file = FileFormat::Png;
  info.width = read.width;
  info.height = read.height;
  const bool alpha = (read.colourType & PNG_COLOR_MASK_ALPHA) || read.transparency;
  if (read.colourType == PNG_COLOR_TYPE_PALETTE) {
    info.format = SourceFormat::P8;
  } else if (!(read.colourType & PNG_COLOR_MASK_COLOR)) {
    info.format = alpha ? SourceFormat::A8L8 : SourceFormat::L8;
  } else {
    info.format = alpha ? SourceFormat::A8R8G8B8 : SourceFormat::R8G8B8;
  }
  return true;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, Image& out) {
  PngRead read(data, size);
  if (!Begin(data, size, read)) return false;
  out.width = read.width;
  out.height = read.height;
  out.rgba.assign(std::size_t(read.width) * read.height * 4, 0);
  return read.ReadPixels(out.rgba.data());
}

}  // namespace plat::image
