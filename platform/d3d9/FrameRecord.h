// What a frame asks of the rasteriser, as the device records it between two
// presents: every clear and draw with the OpenGL values it resolved to, its
// vertices and constants, and the content versions of the pictures it reads.
// Two frames with the same bytes and the same versions draw the same pixels,
// so the device compares a frame with the last one presented and carries it
// out only when it differs.
//
// The record is a byte stream of commands, each a `RecordedCommand` header
// and its payload. Payload structures are zeroed before they are filled, so
// their padding compares equal too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <type_traits>
#include <vector>

#include "GLFunctions.h"

namespace plat::d3d9 {

std::uint64_t NextSerial();

// The picture held by a texture, back buffer or depth buffer: `version`
// changes whenever its pixels may have changed; `touchedFrame` is the
// recorded frame that last used it.
struct ContentState {
  std::uint64_t version = NextSerial();
  std::uint64_t touchedFrame = 0;
  // The run of draws being recorded that last used it, and its entry in
  // that run's list of pictures.
  std::uint64_t runSerial = 0;
  std::uint32_t runEntry = 0;
};

enum class CommandKind : std::uint32_t {
  // The content a frame found in a picture it used before overwriting it
  // whole: a `RecordedInput`. Nothing is carried out.
  Input = 1,
  Clear,  // a `RecordedClear`, then `rectCount` rectangles of 4 GLint (x, y, w, h)
  // A `RecordedReuse`, then the parts of the draw (DrawPart) it does not
  // share with the last draw in the record, then its indices and vertices.
  Draw,
};

struct RecordedCommand {
  CommandKind kind;
  std::uint32_t bytes;  // of the payload that follows
};

struct RecordedInput {
  std::uint64_t serial;
  std::uint64_t version;
};

// The colour texture and depth buffer a command draws into.
struct RecordedTarget {
  std::uint64_t colourSerial;
  std::uint64_t depthSerial;  // 0 without a depth buffer
  GLuint colourTexture;
  GLuint depthBuffer;
  GLenum depthPoint;
  std::uint32_t unused;
};

struct RecordedClear {
  RecordedTarget target;
  GLbitfield mask;
  float colour[4];
  float depth;
  GLint stencil;
  std::uint32_t rectCount;
};

// Render states as the GL calls that apply them take them.
struct RecordedStates {
  std::uint32_t blend;
  GLenum srcRgb, dstRgb, srcAlpha, dstAlpha, opRgb, opAlpha;
  std::uint32_t depthTest;
  GLenum depthFunc;
  std::uint32_t depthWrite;
  std::uint32_t cull;
  GLenum cullFace;
  std::uint32_t colourMask;  // bits 0 to 3: red, green, blue, alpha
  GLenum polygonMode;
};

struct RecordedAttrib {
  GLuint location;
  std::uint32_t fromBuffer;  // 0: the constant `value`
  GLint size;
  GLenum type;
  std::uint32_t normalised;
  std::uint32_t offset;
  float value[4];
};

struct RecordedSampler {
  GLuint texture;
  GLint minFilter, magFilter, wrapS, wrapT;
  float border[4];
};

struct RecordedDraw {
  RecordedTarget target;
  GLuint program;
  std::uint32_t fixedFunction;
  GLenum mode;
  std::uint32_t count;
  GLenum indexType;  // 0 without indices
  std::uint32_t indexBytes;
  std::uint32_t vertexBytes;
  GLsizei stride;
  std::uint32_t attribCount;
  std::uint32_t samplerCount;
  GLint viewport[4];
  float depthNear, depthFar;
  std::uint32_t scissor;
  GLint scissorBox[4];
  RecordedStates states;
  // The fixed-function program's uniforms.
  float targetSize[2];
  GLint colourOps[8], alphaOps[8];
  float textureFactor[4];
  GLint specular;
  GLint alphaTest[2];
  // A shader program's.
  GLint vertexConstants, pixelConstants;
  std::uint32_t vertexConstantCount, pixelConstantCount;  // vec4 registers that follow
  GLint clipFixLocation;
  float clipFix[4];
};

// The parts of a draw in the order the record holds them. A part equal to
// the same part of the draw recorded before it in the frame is left out:
// the glyphs of a text share all but their vertices and textures.
enum DrawPart : unsigned {
  kDrawPart,             // the RecordedDraw
  kAttribsPart,          // attribCount RecordedAttrib
  kSamplersPart,         // samplerCount RecordedSampler
  kVertexConstantsPart,  // vertexConstantCount vec4
  kPixelConstantsPart,   // pixelConstantCount vec4
  kDrawPartCount,
};

// Where each part of one draw is, whether being recorded or carried out.
using DrawParts = std::array<const void*, kDrawPartCount>;

// The bytes of each part of `draw`.
inline std::array<std::size_t, kDrawPartCount> DrawPartSizes(const RecordedDraw& draw) {
  return {sizeof draw, std::size_t(draw.attribCount) * sizeof(RecordedAttrib),
          std::size_t(draw.samplerCount) * sizeof(RecordedSampler), std::size_t(draw.vertexConstantCount) * 16,
          std::size_t(draw.pixelConstantCount) * 16};
}

struct RecordedReuse {
  std::uint32_t same;  // bit `1 << part` for each DrawPart left out
};

// The bytes of a record. It keeps its storage from frame to frame and
// grows by doubling, so that recording a frame like the last allocates
// nothing; running out of memory throws std::bad_alloc.
class RecordBuffer {
 public:
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The bytes stay in the storage, where `Keep` can take them back.
  void clear() {
    held_ = size_;
    size_ = 0;
  }
  // Drops the bytes from `size` on.
  void Truncate(std::size_t size) {
    if (size < size_) size_ = size;
    held_ = 0;
  }
  // Room for `n` more bytes.
  void Reserve(std::size_t n) {
    if (capacity_ - size_ >= n) return;
    std::size_t capacity = capacity_ ? capacity_ : 4096;
    while (capacity - size_ < n) capacity *= 2;
    std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[capacity]);
    if (size_) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
    held_ = 0;
  }
  // Appends into room reserved before.
  void Write(const void* p, std::size_t n) {
    std::memcpy(data_.get() + size_, p, n);
    size_ += n;
  }
  // Appends, without writing them, the `n` bytes the storage held at this
  // place before the last clear; false, with nothing appended, when some of
  // them were dropped or overwritten since.
  bool Keep(std::size_t n) {
    if (size_ > held_ || held_ - size_ < n) return false;
    size_ += n;
    return true;
  }
  void swap(RecordBuffer& other) noexcept {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(held_, other.held_);
  }
  bool operator==(const RecordBuffer& other) const {
    return size_ == other.size_ && (size_ == 0 || std::memcmp(data(), other.data(), size_) == 0);
  }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  // The storage below this still holds what it held at the last clear, from
  // `size_` on.
  std::size_t held_ = 0;
};

// Appends one command to a record: Begin reserves the room of its header
// and its whole payload (or throws std::bad_alloc with nothing written),
// then the payload is put in that room.
class RecordWriter {
 public:
  explicit RecordWriter(RecordBuffer& out) : out_(out) {}

  void Begin(CommandKind kind, std::size_t bytes) {
    out_.Reserve(sizeof(RecordedCommand) + bytes);
    RecordedCommand c{kind, static_cast<std::uint32_t>(bytes)};
    out_.Write(&c, sizeof c);
  }
  template <class T>
  void Put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    out_.Write(&value, sizeof value);
  }
  void Bytes(const void* data, std::size_t n) {
    if (n) out_.Write(data, n);
  }

 private:
  RecordBuffer& out_;
};

// Reads payloads back in order.
class RecordReader {
 public:
  RecordReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool AtEnd() const { return p_ >= end_; }
  template <class T>
  T Get() {
    T value;
    std::memcpy(&value, p_, sizeof value);
    p_ += sizeof value;
    return value;
  }
  const std::uint8_t* Take(std::size_t n) {
    const std::uint8_t* at = p_;
    p_ += n;
    return at;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Sets every byte of a payload structure, padding included, to zero.
template <class T>
void Zero(T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memset(&value, 0, sizeof value);
}

}  // namespace plat::d3d9
