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

#include <cstddef>
#include <cstdint>
#include <cstring>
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
};

enum class CommandKind : std::uint32_t {
  // The content a frame found in a picture it used before overwriting it
  // whole: a `RecordedInput`. Nothing is carried out.
  Input = 1,
  Clear,  // a `RecordedClear`, then `rectCount` rectangles of 4 GLint (x, y, w, h)
  // A `RecordedDraw`, then its attributes, samplers, vertex then pixel
  // constants, indices and vertices.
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

// Appends payloads to a record.
class RecordWriter {
 public:
  explicit RecordWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void Begin(CommandKind kind) {
    start_ = out_.size();
    RecordedCommand c{kind, 0};
    Bytes(&c, sizeof c);
  }
  void End() {
    auto bytes = static_cast<std::uint32_t>(out_.size() - start_ - sizeof(RecordedCommand));
    std::memcpy(out_.data() + start_ + offsetof(RecordedCommand, bytes), &bytes, sizeof bytes);
  }
  template <class T>
  void Put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&value, sizeof value);
  }
  void Bytes(const void* data, std::size_t n) {
    if (n == 0) return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t start_ = 0;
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
