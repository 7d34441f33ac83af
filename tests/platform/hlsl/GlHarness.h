// An offscreen OpenGL 3.3 core context with one colour target, a vertex
// layout of the quad's 36-byte vertex, and pixel read-back, for drawing
// through programs linked from compiled shaders.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "D3DXShader.h"
#include "GLProgram.h"
#include "ShaderBlob.h"

namespace gltest {

// The quad's vertex: position, diffuse, specular, two texture-coordinate pairs.
struct QuadVertex {
  float x, y, z;
  std::uint32_t diffuse;
  std::uint32_t specular;
  float u, v;
  float u1, v1;
};
static_assert(sizeof(QuadVertex) == 36);

inline int Channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
inline int A(std::uint32_t c) { return Channel(c, 24); }
inline int R(std::uint32_t c) { return Channel(c, 16); }
inline int G(std::uint32_t c) { return Channel(c, 8); }
inline int B(std::uint32_t c) { return Channel(c, 0); }

// Compiles one entry point; empty blob (versionToken 0) and the messages on failure.
inline plat::hlsl::ShaderBlob Compile(const std::string& source, const char* entry, const char* profile,
                                      std::string* errors = nullptr) {
  LPD3DXBUFFER code = nullptr;
  LPD3DXBUFFER messages = nullptr;
  const HRESULT hr = D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), nullptr, nullptr,
                                       entry, profile, 0x8032, &code, &messages, nullptr);
  plat::hlsl::ShaderBlob blob;
  if (SUCCEEDED(hr) && code) {
    plat::hlsl::ParseShaderBlob(code->GetBufferPointer(), code->GetBufferSize(), &blob);
  } else if (errors && messages) {
    *errors = static_cast<const char*>(messages->GetBufferPointer());
  }
  if (code) code->Release();
  if (messages) messages->Release();
  return blob;
}

class GlHarness {
 public:
  static constexpr int kSize = 16;
  static constexpr unsigned kScratchUnit = 47;

  // False (with the reason in error()) when no context can be made.
  bool Init() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail("SDL video");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window_ = SDL_CreateWindow("gl test", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) return Fail("window");
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return Fail("GL context");
    SDL_GL_MakeCurrent(window_, context_);

    glGenTextures(1, &target_);
    glBindTexture(GL_TEXTURE_2D, target_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return Fail("framebuffer");
    glViewport(0, 0, kSize, kSize);

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    using plat::hlsl::AttributeLocation;
    Attribute(AttributeLocation(plat::hlsl::kUsagePosition, 0), 3, GL_FLOAT, GL_FALSE, 0);
    Attribute(AttributeLocation(plat::hlsl::kUsageColor, 0), GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 12);
    Attribute(AttributeLocation(plat::hlsl::kUsageColor, 1), GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 16);
    Attribute(AttributeLocation(plat::hlsl::kUsageTexCoord, 0), 2, GL_FLOAT, GL_FALSE, 20);
    Attribute(AttributeLocation(plat::hlsl::kUsageTexCoord, 1), 2, GL_FLOAT, GL_FALSE, 28);
    return true;
  }

  ~GlHarness() {
    if (context_) {
      for (GLuint t : textures_) glDeleteTextures(1, &t);
      glDeleteBuffers(1, &vbo_);
      glDeleteBuffers(1, &ebo_);
      glDeleteVertexArrays(1, &vao_);
      glDeleteFramebuffers(1, &fbo_);
      glDeleteTextures(1, &target_);
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  const std::string& error() const { return error_; }

  // A texture from ARGB texels, first row at the top (texture coordinate
  // v = 0), as images are loaded.
  GLuint Texture(int w, int h, const std::vector<std::uint32_t>& argb, bool linear = false) {
    GLuint t = 0;
    glGenTextures(1, &t);
    // A unit no test samples, so making a texture disturbs no binding.
    glActiveTexture(GL_TEXTURE0 + kScratchUnit);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glActiveTexture(GL_TEXTURE0);
    textures_.push_back(t);
    return t;
  }

  void Bind(unsigned unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
  }

  void Clear(std::uint32_t argb) {
    glClearColor(R(argb) / 255.0f, G(argb) / 255.0f, B(argb) / 255.0f, A(argb) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // The four corners (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right)
  // of a quad over the whole target, mapped to clip space the way the
  // textured quad does it; uvs cover 0..1.
  static void FullQuad(QuadVertex v[4], std::uint32_t diffuse = 0xFFFFFFFF, std::uint32_t specular = 0) {
    const float xs[4] = {0, kSize, 0, kSize};
    const float ys[4] = {0, 0, kSize, kSize};
    for (int i = 0; i < 4; ++i) {
      const float half = kSize / 2.0f;
      v[i] = {(xs[i] - 0.5f) / half - 1.0f, 1.0f - (ys[i] - 0.5f) / half, 0.0f, diffuse, specular,
              xs[i] / kSize, ys[i] / kSize, xs[i] / kSize, ys[i] / kSize};
    }
  }

  void Draw(const QuadVertex* v, int vertexCount, const std::vector<std::uint16_t>& indices) {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, vertexCount * sizeof(QuadVertex), v, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 2, indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
  }

  void DrawQuad(const QuadVertex v[4]) { Draw(v, 4, {0, 2, 1, 1, 2, 3}); }

  // The pixel at column x, row `row` of the target as stored (row 0 is the
  // first row of the texture), as ARGB.
  std::uint32_t Pixel(int x, int row) {
    std::uint32_t argb = 0;
    glReadPixels(x, row, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &argb);
    return argb;
  }

 private:
  bool Fail(const char* what) {
    error_ = std::string(what) + ": " + SDL_GetError();
    return false;
  }

  void Attribute(int location, GLint size, GLenum type, GLboolean normalised, std::size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, type, normalised, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offset));
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint target_ = 0, fbo_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0;
  std::vector<GLuint> textures_;
  std::string error_;
};

}  // namespace gltest
