/*
 * Carries draws from the Direct3D calls into GL. Draw checks a call, resolves shaders and states
 * into a RecordedDraw, notes what it reads and writes, and appends a command to record_.
 * RecordDrawCommand writes only the parts that differ from the previous draw; the reading RunDraw
 * rebuilds them from its own history, then the GL RunDraw binds and draws. If recording runs out
 * of memory, the draw runs at once. CreateGlObjects makes the fixed-function program and the
 * framebuffers, buffers, samplers and one-pixel textures that every draw reuses.
 */
#include <cstring>
#include <new>
#include <string>

#include "D3D9Impl.h"

namespace plat::d3d9 {

namespace {

// Pre-transformed vertices through the two first texture stages, as the
// fixed-function pipeline combines them.
constexpr const char* kFixedVertex = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_diffuse;
layout(location = 2) in vec4 a_specular;
layout(location = 3) in vec2 a_tex0;
layout(location = 4) in vec2 a_tex1;
uniform vec2 u_target;
out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_tex0;
out vec2 v_tex1;
void main() {
  // Screen pixel centres sit at whole coordinates in Direct3D and half ones
  // in OpenGL; rows of our targets run top first, like Direct3D's.
  float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
  vec2 ndc = (a_position.xy + 0.5) / u_target * 2.0 - 1.0;
  gl_Position = vec4(ndc * w, (a_position.z * 2.0 - 1.0) * w, w);
  v_diffuse = a_diffuse;
  v_specular = a_specular;
  v_tex0 = a_tex0;
  v_tex1 = a_tex1;
}
)";

// Up to two stages each apply an operation to two arguments. A colour operation of 1 ends the
// chain, and an alpha operation of 1 keeps the current alpha. Each stage's result is clamped
// before the next reads it. In Arg, the low four bits pick the source, 0x10 inverts it and 0x20
// spreads alpha to all channels. The alpha test compares alpha on a 0 to 255 scale, so 0.5 becomes
// floor(127.5 + 0.5) = 128.
constexpr const char* kFixedFragment = R"(#version 330 core
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_tex0;
in vec2 v_tex1;
uniform sampler2D u_tex0;
uniform sampler2D u_tex1;
uniform ivec4 u_color[2];  // operation, first and second argument
uniform ivec4 u_alpha[2];
uniform vec4 u_tfactor;
uniform int u_specular;
uniform ivec2 u_alpha_test;  // comparison (0 off), reference
out vec4 o_color;

vec4 Arg(int a, vec4 current, vec4 tex) {
  int which = a & 15;
  vec4 v = current;
  if (which == 0) v = v_diffuse;
  else if (which == 2) v = tex;
  else if (which == 3) v = u_tfactor;
  else if (which == 4) v = v_specular;
  if ((a & 0x10) != 0) v = vec4(1.0) - v;
  if ((a & 0x20) != 0) v = vec4(v.a);
  return v;
}

vec4 Op(int op, vec4 a1, vec4 a2, vec4 tex) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  if (op == 4) return a1 * a2;
  if (op == 5) return a1 * a2 * 2.0;
  if (op == 6) return a1 * a2 * 4.0;
  if (op == 7) return a1 + a2;
  if (op == 8) return a1 + a2 - 0.5;
  if (op == 9) return (a1 + a2 - 0.5) * 2.0;
  if (op == 10) return a1 - a2;
  if (op == 11) return a1 + a2 - a1 * a2;
  if (op == 12) return mix(a2, a1, v_diffuse.a);
  if (op == 13) return mix(a2, a1, tex.a);
  if (op == 14) return mix(a2, a1, u_tfactor.a);
  return a1;
}

bool Passes(int func, float value, float ref) {
  if (func == 1) return false;
  if (func == 2) return value < ref;
  if (func == 3) return value == ref;
  if (func == 4) return value <= ref;
  if (func == 5) return value > ref;
  if (func == 6) return value != ref;
  if (func == 7) return value >= ref;
  return true;
}

void main() {
  vec4 current = v_diffuse;
  vec4 texel[2];
  texel[0] = texture(u_tex0, v_tex0);
  texel[1] = texture(u_tex1, v_tex1);
  for (int s = 0; s < 2; ++s) {
    if (u_color[s].x == 1) break;
    vec4 tex = texel[s];
    vec3 c = Op(u_color[s].x, Arg(u_color[s].y, current, tex), Arg(u_color[s].z, current, tex), tex).rgb;
    float a = current.a;
    if (u_alpha[s].x != 1) a = Op(u_alpha[s].x, Arg(u_alpha[s].y, current, tex), Arg(u_alpha[s].z, current, tex), tex).a;
    current = clamp(vec4(c, a), 0.0, 1.0);
  }
  if (u_specular != 0) current.rgb = clamp(current.rgb + v_specular.rgb, 0.0, 1.0);
  if (u_alpha_test.x != 0 && !Passes(u_alpha_test.x, floor(current.a * 255.0 + 0.5), float(u_alpha_test.y))) discard;
  o_color = current;
}
)";

// On a compile error, up to 1023 characters of the log are written out, the shader is deleted, and
// 0 tells the caller it failed.
GLuint Compile(GlFunctions& f, GLenum type, const char* source) {
  GLuint s = f.CreateShader(type);
  f.ShaderSource(s, 1, &source, nullptr);
  f.CompileShader(s);
  GLint ok = 0;
  f.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    f.GetShaderInfoLog(s, sizeof log, nullptr, log);
    SDL_LogError(SDL_LOG_CATEGORY_RENDER, "fixed-function shader: %s", log);
    f.DeleteShader(s);
    return 0;
  }
  return s;
}

// With GL_TEXTURE_MAX_LEVEL set to 0 the 1x1 texture is complete without mipmaps. It stays bound
// on the active unit.
GLuint OnePixel(GlFunctions& f, const std::uint8_t rgba[4]) {
  GLuint t = 0;
  f.GenTextures(1, &t);
  f.BindTexture(GL_TEXTURE_2D, t);
  f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return t;
}

// Turns a primitive count into a vertex or index count: 2 triangles are 6 in a list and 4 in a
// strip or fan, and 3 lines in a strip need 4. Any other type fails the draw.
bool IndexCount(D3DPRIMITIVETYPE type, UINT primitives, UINT& count, GLenum& mode) {
  switch (type) {
    case D3DPT_POINTLIST: mode = GL_POINTS, count = primitives; return true;
    case D3DPT_LINELIST: mode = GL_LINES, count = primitives * 2; return true;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP, count = primitives + 1; return true;
    case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES, count = primitives * 3; return true;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP, count = primitives + 2; return true;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN, count = primitives + 2; return true;
    default: return false;
  }
}

}  // namespace

// Returns false if either shader fails to compile, the link fails, or any GL error is pending at
// the end; objects already made are left for the destructor. The sampler uniforms are set once to
// units 0 and 1 while the program is in use.
bool Device::CreateGlObjects() {
  auto& f = ctx_->f;
  f.GenFramebuffers(1, &drawFramebuffer_);
  f.GenFramebuffers(1, &readFramebuffer_);
  f.GenVertexArrays(1, &vao_);
  f.GenBuffers(1, &vertexBuffer_);
  f.GenBuffers(1, &indexBuffer_);
  f.GenSamplers(static_cast<GLsizei>(kD3DSamplerCount), samplers_);
  const std::uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
  white_ = OnePixel(f, white);
  black_ = OnePixel(f, black);

  GLuint vs = Compile(f, GL_VERTEX_SHADER, kFixedVertex);
  GLuint fs = Compile(f, GL_FRAGMENT_SHADER, kFixedFragment);
  if (!vs || !fs) return false;
  ffProgram_ = f.CreateProgram();
  f.AttachShader(ffProgram_, vs);
  f.AttachShader(ffProgram_, fs);
  f.LinkProgram(ffProgram_);
  // The linked program keeps its shader code, so the shader objects can go.
  f.DeleteShader(vs);
  f.DeleteShader(fs);
  GLint linked = 0;
  f.GetProgramiv(ffProgram_, GL_LINK_STATUS, &linked);
  if (!linked) return false;
  ffu_.target = f.GetUniformLocation(ffProgram_, "u_target");
  ffu_.color = f.GetUniformLocation(ffProgram_, "u_color");
  ffu_.alpha = f.GetUniformLocation(ffProgram_, "u_alpha");
  ffu_.tfactor = f.GetUniformLocation(ffProgram_, "u_tfactor");
  ffu_.specular = f.GetUniformLocation(ffProgram_, "u_specular");
  ffu_.alphaTest = f.GetUniformLocation(ffProgram_, "u_alpha_test");
  ffu_.tex0 = f.GetUniformLocation(ffProgram_, "u_tex0");
  ffu_.tex1 = f.GetUniformLocation(ffProgram_, "u_tex1");
  f.UseProgram(ffProgram_);
  f.Uniform1i(ffu_.tex0, 0);
  f.Uniform1i(ffu_.tex1, 1);
  return f.GetError() == GL_NO_ERROR;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitives, const void* vertices, UINT stride) {
  // The call is counted before any check, so rejected calls count too.
  CountCall(Call::DrawPrimitiveUP);
  return Draw(type, primitives, 0, 0, nullptr, D3DFMT_UNKNOWN, vertices, stride);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitives,
                                       const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                       UINT stride) {
  CountCall(Call::DrawIndexedPrimitiveUP);
  // The indexed form needs index data in 16- or 32-bit form; anything else fails before the draw
  // is checked.
  if (!indices || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  return Draw(type, primitives, minIndex, vertexCount, indices, indexFormat, vertices, stride);
}

// A draw is checked and resolved to GL values when it is made, and carried
// out when the frame is (RunDraw).
HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primitives, UINT firstVertex, UINT vertexCount, const void* indices,
                     D3DFORMAT indexFormat, const void* vertices, UINT stride) {
  // Fails outside a scene and with no vertices, a zero stride or zero primitives.
  if (!inScene_ || !vertices || stride == 0 || primitives == 0) return D3DERR_INVALIDCALL;
  UINT count = 0;
  GLenum mode = GL_TRIANGLES;
  if (!IndexCount(type, primitives, count, mode)) return D3DERR_INVALIDCALL;
  // For an indexed draw, vertices up to minIndex + vertexCount are used: with minIndex 10 and
  // vertexCount 4, used is 14 and each index must lie in [10, 14). Vertex bytes are copied from
  // vertex 0, so the 10 below count too.
  UINT used = indices ? firstVertex + vertexCount : count;
  if (indices) {
    // Every index must name one of the vertices handed over.
    for (UINT i = 0; i < count; ++i) {
      UINT v = indexFormat == D3DFMT_INDEX16 ? static_cast<const WORD*>(indices)[i]
                                             : static_cast<const DWORD*>(indices)[i];
      if (v < firstVertex || v >= used) return D3DERR_INVALIDCALL;
    }
  }
  // A lost device still checks the call, then reports success and draws nothing.
  if (lostReason_ != S_OK) return D3D_OK;
  // Attaching now makes a target the driver refuses fail this call, not the later run.
  if (!PrepareTarget()) return D3DERR_INVALIDCALL;
  if (!ResolveShaders()) return D3DERR_INVALIDCALL;
  RecordedDraw d;
  Zero(d);
  HRESULT hr = states_.haveProgram ? ResolveProgram(stride, d) : ResolveFixedFunction(stride, d);
  if (FAILED(hr)) return hr;
  if (TracingDraws()) TraceDraw(vertices, stride);
  // A draw into the back buffer gives it a new generation, the same as a new swap chain does.
  if (bound_.renderTarget == backBuffer_) {
    ++backBufferGeneration_;
    backBufferUniform_ = false;
    runToBackBuffer_ = true;
  }
  d.target = CurrentTarget();
  d.states = ResolveRenderStates();
  d.mode = mode;
  d.count = count;
  d.stride = static_cast<GLsizei>(stride);
  d.vertexBytes = used * stride;
  if (indices) {
    d.indexType = indexFormat == D3DFMT_INDEX16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    d.indexBytes = count * (indexFormat == D3DFMT_INDEX16 ? 2 : 4);
  }
  d.attribCount = static_cast<std::uint32_t>(attribs_.size());
  d.samplerCount = static_cast<std::uint32_t>(samplerRecord_.size());
  const DrawParts parts = {&d, attribs_.data(), samplerRecord_.data(), states_.vsConstants.data(),
                           states_.psConstants.data()};
  // The record's size before this draw, so RecordIncomplete can act on what this draw had already
  // written.
  const std::size_t before = record_.size();
  try {
    // Textures are noted as read. The colour target is noted as written, and depth is written only
    // while depth writing is on.
    for (std::uint32_t i = 0; i < d.samplerCount; ++i) {
      if (auto* t = static_cast<Texture*>(bound_.textures[i])) Touch(t->content, t->serial, false, false);
    }
    Touch(bound_.renderTarget->Content(), bound_.renderTarget->serial, false, true);
    if (d.states.depthTest) Touch(bound_.depth->Content(), bound_.depth->serial, false, d.states.depthWrite != 0);
    RecordDrawCommand(parts, indices, vertices);
  } catch (const std::bad_alloc&) {
    // No room to record it: the draw is carried out at once, after what
    // came before it.
    RecordIncomplete(before);
    runBroken_ = true;
    unflushed_ = true;
    RunDraw(parts, indices, vertices);
  }
  return D3D_OK;
}

// Bit i of reuse.same is set when part i has the same size and bytes as the copy the last draw
// left in record_. Such parts are not written again. The payload is summed first, so Begin knows
// the command's size. For example, two sprites with the same states, textures and constants write
// only the reuse word, possibly the draw part, and their own indices and vertices. Index and
// vertex bytes are always copied.
void Device::RecordDrawCommand(const DrawParts& parts, const void* indices, const void* vertices) {
  RecordedHistory& last = recordedLast_;
  const auto& d = *static_cast<const RecordedDraw*>(parts[kDrawPart]);
  const auto sizes = DrawPartSizes(d);
  RecordedReuse reuse{0};
  std::size_t payload = sizeof reuse + d.indexBytes + d.vertexBytes;
  // Unrolled, the draw's own part is compared and copied at its fixed size.
#pragma GCC unroll 5
  for (unsigned i = 0; i < kDrawPartCount; ++i) {
    if (last.valid && last.bytes[i] == sizes[i] &&
        (!sizes[i] || std::memcmp(record_.data() + last.at[i], parts[i], sizes[i]) == 0))
      reuse.same |= 1u << i;
    else
      payload += sizes[i];
  }
  RecordWriter w(record_);
  w.Begin(CommandKind::Draw, payload);
  w.Put(reuse);
#pragma GCC unroll 5
  for (unsigned i = 0; i < kDrawPartCount; ++i) {
    if (reuse.same & 1u << i) continue;
    // What the next draw is compared with: the record keeps it.
    last.at[i] = record_.size();
    last.bytes[i] = sizes[i];
    w.Bytes(parts[i], sizes[i]);
  }
  w.Bytes(indices, d.indexBytes);
  w.Bytes(vertices, d.vertexBytes);
  last.valid = true;
}

// Reads a command in the order RecordDrawCommand wrote it. A new draw part is copied into
// runLast_. Each other new part is kept as an offset from base, so a later reused bit points back
// at that earlier copy in the same record.
void Device::RunDraw(RecordReader& in, const std::uint8_t* base) {
  RunHistory& last = runLast_;
  const auto reuse = in.Get<RecordedReuse>();
  // The draw comes first: it gives the sizes of the others.
  if (!(reuse.same & 1u << kDrawPart)) last.draw = in.Get<RecordedDraw>();
  const auto sizes = DrawPartSizes(last.draw);
  DrawParts parts;
  parts[kDrawPart] = &last.draw;
  for (unsigned i = kDrawPart + 1; i < kDrawPartCount; ++i) {
    if (!(reuse.same & 1u << i)) last.at[i] = static_cast<std::size_t>(in.Take(sizes[i]) - base);
    parts[i] = base + last.at[i];
  }
  const std::uint8_t* indices = in.Take(last.draw.indexBytes);
  const std::uint8_t* vertices = in.Take(last.draw.vertexBytes);
  RunDraw(parts, indices, vertices);
}

// Issues one recorded draw. If the target cannot be attached, the draw is dropped silently. Vertex
// and index bytes are uploaded again each time as stream data.
void Device::RunDraw(const DrawParts& parts, const void* indexBytes, const void* vertexBytes) {
  auto& f = ctx_->f;
  const auto& d = *static_cast<const RecordedDraw*>(parts[kDrawPart]);
  if (!AttachTarget(d.target)) return;

  f.BindVertexArray(vao_);
  f.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  f.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertexBytes), vertexBytes, GL_STREAM_DRAW);
  // All 16 attribute arrays are switched off first, so arrays left on by an earlier draw cannot
  // feed this one. An attribute without a buffer takes a constant value instead.
  for (GLuint i = 0; i < 16; ++i) f.DisableVertexAttribArray(i);
  for (std::uint32_t i = 0; i < d.attribCount; ++i) {
    RecordedAttrib a;
    std::memcpy(&a, static_cast<const std::uint8_t*>(parts[kAttribsPart]) + i * sizeof a, sizeof a);
    if (a.fromBuffer) {
      f.EnableVertexAttribArray(a.location);
      f.VertexAttribPointer(a.location, a.size, a.type, a.normalised ? GL_TRUE : GL_FALSE, d.stride,
                            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(a.offset)));
    } else {
      f.VertexAttrib4f(a.location, a.value[0], a.value[1], a.value[2], a.value[3]);
    }
  }

  f.UseProgram(d.program);
  if (d.fixedFunction) {
    f.Uniform2f(ffu_.target, d.targetSize[0], d.targetSize[1]);
    f.Uniform4iv(ffu_.color, 2, d.colourOps);
    f.Uniform4iv(ffu_.alpha, 2, d.alphaOps);
    f.Uniform4fv(ffu_.tfactor, 1, d.textureFactor);
    f.Uniform1i(ffu_.specular, d.specular);
    f.Uniform2i(ffu_.alphaTest, d.alphaTest[0], d.alphaTest[1]);
  } else {
    // Constants go to the program only when they differ from what it was
    // given last.
    const bool sameProgram = uploadedProgram_ == d.program;
    uploadedProgram_ = d.program;
    auto upload = [&](GLint location, std::uint32_t count, const void* bytes, std::vector<float>& uploaded) {
      if (!count) return;
      const std::size_t floats = std::size_t(count) * 4;
      if (sameProgram && uploaded.size() == floats && std::memcmp(uploaded.data(), bytes, floats * 4) == 0) return;
      f.Uniform4fv(location, static_cast<GLsizei>(count), static_cast<const float*>(bytes));
      uploaded.resize(floats);
      std::memcpy(uploaded.data(), bytes, floats * 4);
    };
    upload(d.vertexConstants, d.vertexConstantCount, parts[kVertexConstantsPart], uploadedVertexConstants_);
    upload(d.pixelConstants, d.pixelConstantCount, parts[kPixelConstantsPart], uploadedPixelConstants_);
    if (d.clipFixLocation >= 0) f.Uniform4fv(d.clipFixLocation, 1, d.clipFix);
  }

  f.Viewport(d.viewport[0], d.viewport[1], d.viewport[2], d.viewport[3]);
  f.DepthRange(d.depthNear, d.depthFar);
  if (d.scissor) {
    f.Enable(GL_SCISSOR_TEST);
    f.Scissor(d.scissorBox[0], d.scissorBox[1], d.scissorBox[2], d.scissorBox[3]);
  } else {
    f.Disable(GL_SCISSOR_TEST);
  }

  const RecordedStates& s = d.states;
  if (s.blend) {
    f.Enable(GL_BLEND);
    f.BlendFuncSeparate(s.srcRgb, s.dstRgb, s.srcAlpha, s.dstAlpha);
    f.BlendEquationSeparate(s.opRgb, s.opAlpha);
  } else {
    f.Disable(GL_BLEND);
  }
  if (s.depthTest) {
    f.Enable(GL_DEPTH_TEST);
    f.DepthFunc(s.depthFunc);
    f.DepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
  } else {
    f.Disable(GL_DEPTH_TEST);
  }
  // Stencil testing is always off and the front face is always counter-clockwise; only the cull
  // setting changes per draw.
  f.Disable(GL_STENCIL_TEST);
  f.FrontFace(GL_CCW);
  if (s.cull) {
    f.Enable(GL_CULL_FACE);
    f.CullFace(s.cullFace);
  } else {
    f.Disable(GL_CULL_FACE);
  }
  f.ColorMask(s.colourMask & 1 ? GL_TRUE : GL_FALSE, s.colourMask & 2 ? GL_TRUE : GL_FALSE,
              s.colourMask & 4 ? GL_TRUE : GL_FALSE, s.colourMask & 8 ? GL_TRUE : GL_FALSE);
  f.PolygonMode(GL_FRONT_AND_BACK, s.polygonMode);

  // Unit i gets both the texture and sampler object i, and every sampler parameter is set again on
  // each draw.
  for (std::uint32_t i = 0; i < d.samplerCount; ++i) {
    RecordedSampler r;
    std::memcpy(&r, static_cast<const std::uint8_t*>(parts[kSamplersPart]) + i * sizeof r, sizeof r);
    f.ActiveTexture(GL_TEXTURE0 + i);
    f.BindTexture(GL_TEXTURE_2D, r.texture);
    GLuint sampler = samplers_[i];
    f.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, r.minFilter);
    f.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, r.magFilter);
    f.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, r.wrapS);
    f.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, r.wrapT);
    f.SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, r.border);
    f.BindSampler(i, sampler);
  }
  // Unit 0 is made active again so later texture binds land where other code expects.
  f.ActiveTexture(GL_TEXTURE0);

  // An index type of 0 marks a draw without indices. The element buffer binding is stored in the
  // VAO that is bound here.
  if (d.indexType) {
    f.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    f.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indexBytes), indexBytes, GL_STREAM_DRAW);
    f.DrawElements(d.mode, static_cast<GLsizei>(d.count), d.indexType, nullptr);
  } else {
    f.DrawArrays(d.mode, 0, static_cast<GLsizei>(d.count));
  }
  // The VAO is unbound so later GL work cannot change this draw's attribute setup.
  f.BindVertexArray(0);
}

// The first 8 bytes are read as x and y only when the stride has room for them. Diffuse colour is
// read only for FVF vertices with XYZRHW and DIFFUSE and no declaration, at byte 16.
void Device::TraceDraw(const void* vertices, UINT stride) {
  DrawRecord r;
  r.textures[0] = bound_.textures[0];
  r.textures[1] = bound_.textures[1];
  r.toBackBuffer = bound_.renderTarget == backBuffer_;
  r.targetTexture = bound_.renderTarget ? bound_.renderTarget->container : nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(vertices);
  if (stride >= 8) std::memcpy(r.firstVertex, bytes, 8);
  // Pre-transformed vertices carry their colour right after x, y, z, rhw.
  if (!bound_.declaration && (states_.fvf & D3DFVF_XYZRHW) && (states_.fvf & D3DFVF_DIFFUSE) && stride >= 20)
    std::memcpy(&r.firstDiffuse, bytes + 16, 4);
  RecordDraw(r);
}

// Every call bumps programVersion_. A null binding or program 0 goes back to fixed function
// without needing the context. Otherwise the program is put in use so that each sampler location 0
// or above is tied to unit i, for the first 16.
HRESULT Device::SetProgram(const ProgramBinding* binding) {
  ++programVersion_;
  if (!binding || binding->program == 0) {
    states_.haveProgram = false;
    program_ = ProgramBinding{};
    return D3D_OK;
  }
  if (!ctx_->MakeCurrent()) return D3DERR_INVALIDCALL;
  program_ = *binding;
  states_.haveProgram = true;
  uploadedProgram_ = 0;  // a new binding may reuse a deleted program's name
  auto& f = ctx_->f;
  f.UseProgram(program_.program);
  for (int i = 0; i < 16; ++i) {
    if (program_.samplers[i] >= 0) f.Uniform1i(program_.samplers[i], i);
  }
  return D3D_OK;
}

HRESULT SetShaderProgram(IDirect3DDevice9* device, const ProgramBinding* binding) {
  // A null device fails; any other device is assumed to be this layer's Device.
  if (!device) return D3DERR_INVALIDCALL;
  return static_cast<Device*>(device)->SetProgram(binding);
}

// Makes the back buffer's context current and calls BeforeOutsideGl before work runs. The back
// buffer reference from GetBackBuffer is released before work runs. Returns false without running
// work if there is no back buffer or the context cannot be made current.
bool WithContext(IDirect3DDevice9* device, const std::function<void()>& work) {
  if (!device) return false;
  auto* d = static_cast<Device*>(device);
  IDirect3DSurface9* bb = nullptr;
  if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb))) return false;
  auto* s = static_cast<Surface*>(bb);
  bool ok = s->ctx->MakeCurrent();
  bb->Release();
  if (!ok) return false;
  d->BeforeOutsideGl();
  work();
  return true;
}

}  // namespace plat::d3d9
