/*
 * Wraps libjpeg to read JPEG headers and decode them to RGBA. libjpeg errors reach OnError, which
 * longjmps to the setjmp in ReadHeader or ReadPixels, where the decompressor is destroyed and
 * false returned. ReadHeader must run first and leaves the decompressor alive; ReadJpegInfo or
 * ReadPixels destroys it. Scanlines are written as RGB or CMYK into the RGBA buffer, and
 * DecodeJpeg then turns them into RGBA in place.
 */
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "Image.h"

namespace plat::image {

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
  // The start-of-image marker FF D8, then the FF of the next marker.
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

namespace {

struct ErrorManager {
  // `pub` comes first, so OnError can cast the error pointer libjpeg holds back to ErrorManager.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
// Warnings and trace messages are dropped.
void OnMessage(j_common_ptr, int) {}

// Only plain values live in the frames that a decoder error jumps back to.
bool ReadHeader(jpeg_decompress_struct* cinfo, ErrorManager* err, const std::uint8_t* data, std::size_t size) {
  cinfo->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = OnError;
  err->pub.emit_message = OnMessage;
  // Armed before any libjpeg call that may fail; a longjmp returns here with 1.
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  // The size limit is checked before any pixel buffer is allocated.
  if (!SizeAcceptable(cinfo->image_width, cinfo->image_height)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  return true;
}

bool IsCmyk(const jpeg_decompress_struct* cinfo) {
  return cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
}

// Decodes into `out`, which holds width * height * 4 bytes: RGB rows are
// written at the start of each RGBA row and spread afterwards.
bool ReadPixels(jpeg_decompress_struct* cinfo, ErrorManager* err, std::uint8_t* out, std::size_t rowBytes) {
  // A new jump target is needed because ReadHeader's frame has already returned.
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  bool cmyk = IsCmyk(cinfo);
  // CMYK and YCCK come out as four channels that fill an RGBA row exactly; everything else comes
  // out as 3-byte RGB at the start of each row.
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(cinfo);
  while (cinfo->output_scanline < cinfo->output_height) {
    // Rows are placed at the RGBA stride, not the RGB one.
    JSAMPROW row = out + std::size_t(cinfo->output_scanline) * rowBytes;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  return true;
}

}  // namespace

bool ReadJpegInfo(const std::uint8_t* data, std::size_t size, Info& info) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  if (!ReadHeader(&cinfo, &err, data, size)) return false;
  info = Info{};
  info.file = FileFormat::Jpg;
  info.width = cinfo.image_width;
  info.height = cinfo.image_height;
  // Grayscale reports L8; every other colour space, CMYK included, reports R8G8B8.
  info.format = cinfo.jpeg_color_space == JCS_GRAYSCALE ? SourceFormat::L8 : SourceFormat::R8G8B8;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image& out) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  if (!ReadHeader(&cinfo, &err, data, size)) return false;
  bool cmyk = IsCmyk(&cinfo);
  out.width = cinfo.image_width;
  out.height = cinfo.image_height;
  out.rgba.assign(std::size_t(out.width) * out.height * 4, 0);
  if (!ReadPixels(&cinfo, &err, out.rgba.data(), std::size_t(out.width) * 4)) return false;
  for (std::uint32_t y = 0; y < out.height; ++y) {
    std::uint8_t* row = out.Pixel(0, y);
    if (cmyk) {
      // Adobe's files store the inks inverted, so each channel times black.
      for (std::uint32_t x = 0; x < out.width; ++x) {
        std::uint8_t* p = row + x * 4;
        unsigned k = p[3];
        // Example: ink 255 with black 128 gives 255 * 128 / 255 = 128.
        p[0] = static_cast<std::uint8_t>(p[0] * k / 255);
        p[1] = static_cast<std::uint8_t>(p[1] * k / 255);
        p[2] = static_cast<std::uint8_t>(p[2] * k / 255);
        p[3] = 255;
      }
    } else {
      // Runs right to left because each RGBA pixel sits at or beyond its RGB source, so no source
      // is overwritten before it is read.
      for (std::uint32_t x = out.width; x-- > 0;) {
        std::uint8_t r = row[x * 3], g = row[x * 3 + 1], b = row[x * 3 + 2];
        row[x * 4] = r;
        row[x * 4 + 1] = g;
        row[x * 4 + 2] = b;
        row[x * 4 + 3] = 255;
      }
    }
  }
  return true;
}

}  // namespace plat::image
