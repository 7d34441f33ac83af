/*
 * Turns Direct3D 9 user-pointer draw calls into OpenGL work on the device's context. Draw checks
 * the primitive count and every index, then copies the vertices (and indices) into streaming
 * buffers on each call. It then takes one of two paths. The fixed-function path runs a built-in
 * shader pair that emulates two texture stages for pre-transformed vertices. The program path
 * binds a caller-supplied program's inputs by declaration usage. Both paths read state held on
 * Device (render, sampler and stage states, textures, viewport) and finish through
 * ApplyRenderStates and ApplySamplers. CreateGlObjects must succeed before any draw, and
 * SetProgram chooses between the paths.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "d3d9_impl.h"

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

// The integers in u_color, u_alpha and u_alpha_test are raw Direct3D state values, passed
// unconverted by DrawFixedFunction. An argument's low four bits pick the source: 0 diffuse, 2
// texture, 3 texture factor, 4 specular, anything else the running colour. Bit 0x10 complements
// the source and 0x20 replicates its alpha. Operation 1 on a stage's colour ends the stage loop,
// and operation 1 on its alpha keeps the running alpha. Alpha is tested as a 0 to 255 integer. For
// example, alpha 0.5 gives floor(127.5 + 0.5) = 128, which fails a "greater than 128" test.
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

// Returns the compiled shader's name, or 0 after logging up to 1023 characters of the compile log
// and deleting the failed shader. Callers treat 0 as failure.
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

// Makes a 1x1 RGBA8 texture from four bytes. A maximum level of 0 makes the single level the whole
// mip chain, so the texture is complete under any minification filter. The new texture is left
// bound to the active unit.
GLuint OnePixel(GlFunctions& f, const std::uint8_t rgba[4]) {
  GLuint t = 0;
  f.GenTextures(1, &t);
  f.BindTexture(GL_TEXTURE_2D, t);
  f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return t;
}

// Unknown blend values fall back to GL_ONE.
GLenum BlendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

// D3DBLENDOP_ADD and any unknown value both map to GL_FUNC_ADD.
GLenum BlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// D3DCMP_ALWAYS and any unrecognised value map to GL_ALWAYS. The result is used for the depth test
// only.
GLenum Compare(DWORD c) {
  switch (c) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// MIRRORONCE maps to the same mode as MIRROR. WRAP and unknown modes become GL_REPEAT.
GLint Address(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

// Converts a primitive count into a vertex or index count. For example, 10 triangles need 30 as a
// list but 12 as a strip or fan, and 10 lines need 20 as a list but 11 as a strip. An unknown type
// returns false and leaves count and mode untouched.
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

// How one declaration element is handed to glVertexAttribPointer. bytes is the element's size in
// the vertex, used to check that it fits inside the stride.
struct ElementFormat {
  GLint size;
  GLenum type;
  GLboolean normalised;
  UINT bytes;
};

// D3DCOLOR uses GL_BGRA as its size, which GL accepts with normalised unsigned bytes and which
// swaps the red and blue channels on read. Any type not listed is read as four normalised unsigned
// shorts.
ElementFormat FormatOf(BYTE t) {
  switch (t) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE, 4};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE, 8};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE, 12};
    case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE, 16};
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4};
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE, 4};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE, 4};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE, 8};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE, 4};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE, 4};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE, 8};
    case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE, 4};
    default: return {4, GL_UNSIGNED_SHORT, GL_TRUE, 8};
  }
}

}  // namespace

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
  // Deleting the shaders after linking only marks them; GL keeps them while they stay attached to
  // the program.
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
  // Sampler uniforms keep their values inside the program object, so tying u_tex0 and u_tex1 to
  // units 0 and 1 once here holds for every later draw.
  f.UseProgram(ffProgram_);
  f.Uniform1i(ffu_.tex0, 0);
  f.Uniform1i(ffu_.tex1, 1);
  return f.GetError() == GL_NO_ERROR;
}

// Re-applies the render states to GL on every draw, since both draw paths set GL state of their
// own. Without D3DRS_SEPARATEALPHABLENDENABLE, the alpha blend factors and operation copy the
// colour ones. Depth testing is turned on only when the device has a depth buffer. Stencil testing
// is always turned off.
void Device::ApplyRenderStates() {
  auto& f = ctx_->f;
  const DWORD* rs = renderStates_;
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    f.Enable(GL_BLEND);
    bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE];
    f.BlendFuncSeparate(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]),
                        BlendFactor(separate ? rs[D3DRS_SRCBLENDALPHA] : rs[D3DRS_SRCBLEND]),
                        BlendFactor(separate ? rs[D3DRS_DESTBLENDALPHA] : rs[D3DRS_DESTBLEND]));
    f.BlendEquationSeparate(BlendOp(rs[D3DRS_BLENDOP]), BlendOp(separate ? rs[D3DRS_BLENDOPALPHA] : rs[D3DRS_BLENDOP]));
  } else {
    f.Disable(GL_BLEND);
  }
  if (depth_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
    f.Enable(GL_DEPTH_TEST);
    f.DepthFunc(Compare(rs[D3DRS_ZFUNC]));
    f.DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  } else {
    f.Disable(GL_DEPTH_TEST);
  }
  f.Disable(GL_STENCIL_TEST);
  // Our rows run top first, so window coordinates equal Direct3D's screen
  // coordinates and a triangle clockwise on screen has a positive area:
  // what OpenGL calls counter-clockwise.
  f.FrontFace(GL_CCW);
  // With the front face set above, D3DCULL_CW culls triangles that run clockwise on screen by
  // culling GL front faces. D3DCULL_CCW and unknown values cull back faces.
  switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_NONE: f.Disable(GL_CULL_FACE); break;
    case D3DCULL_CW:
      f.Enable(GL_CULL_FACE);
      f.CullFace(GL_FRONT);
      break;
    default:
      f.Enable(GL_CULL_FACE);
      f.CullFace(GL_BACK);
      break;
  }
  // Bits 0 to 3 enable red, green, blue and alpha writes. For example, 0xF writes every channel
  // and 0x7 leaves alpha untouched.
  DWORD mask = rs[D3DRS_COLORWRITEENABLE];
  f.ColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
              mask & 8 ? GL_TRUE : GL_FALSE);
  f.PolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                   : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                           : GL_FILL);
}

// Binds each of the first stages' textures to units 0 and up and configures that unit's sampler
// object, whose settings override the texture's own parameters. NONE and POINT filters give
// GL_NEAREST; any higher filter gives GL_LINEAR, with no mipmap filtering. Unit 0 is left active
// afterwards.
void Device::ApplySamplers(unsigned stages, bool forProgram) {
  auto& f = ctx_->f;
  for (unsigned i = 0; i < stages; ++i) {
    f.ActiveTexture(GL_TEXTURE0 + i);
    auto* t = static_cast<Texture*>(textures_[i]);
    // Fixed-function stages read an absent texture as white; shaders read
    // it as opaque black.
    f.BindTexture(GL_TEXTURE_2D, t ? t->texture : (forProgram ? black_ : white_));
    const DWORD* s = samplerStates_[i];
    GLuint sampler = samplers_[i];
    f.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        s[D3DSAMP_MINFILTER] <= D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
    f.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        s[D3DSAMP_MAGFILTER] <= D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
    f.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, Address(s[D3DSAMP_ADDRESSU]));
    f.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, Address(s[D3DSAMP_ADDRESSV]));
    f.SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, ColourFloats(s[D3DSAMP_BORDERCOLOR]).data());
    f.BindSampler(i, sampler);
  }
  f.ActiveTexture(GL_TEXTURE0);
}

// No indices are passed, so Draw uploads exactly the vertices the primitive count needs, starting
// at the first one.
HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitives, const void* vertices, UINT stride) {
  CountCall(Call::DrawPrimitiveUP);
  return Draw(type, primitives, 0, 0, nullptr, D3DFMT_UNKNOWN, vertices, stride);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitives,
                                       const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                       UINT stride) {
  CountCall(Call::DrawIndexedPrimitiveUP);
  // Only the user-pointer indexed call checks the index pointer and format here; Draw itself
  // relies on a null index pointer to mean a plain draw.
  if (!indices || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  return Draw(type, primitives, minIndex, vertexCount, indices, indexFormat, vertices, stride);
}

HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primitives, UINT firstVertex, UINT vertexCount, const void* indices,
                     D3DFORMAT indexFormat, const void* vertices, UINT stride) {
  if (!inScene_ || !vertices || stride == 0 || primitives == 0) return D3DERR_INVALIDCALL;
  UINT count = 0;
  GLenum mode = GL_TRIANGLES;
  if (!IndexCount(type, primitives, count, mode)) return D3DERR_INVALIDCALL;
  // Indices address the caller's array from its start, so an indexed draw uploads vertices 0 to
  // firstVertex + vertexCount - 1. For example, minIndex 4 with vertexCount 6 uploads 10 vertices
  // and accepts indices 4 to 9.
  UINT used = indices ? firstVertex + vertexCount : count;
  if (indices) {
    // Every index must name one of the vertices handed over.
    for (UINT i = 0; i < count; ++i) {
      UINT v = indexFormat == D3DFMT_INDEX16 ? static_cast<const WORD*>(indices)[i]
                                             : static_cast<const DWORD*>(indices)[i];
      if (v < firstVertex || v >= used) return D3DERR_INVALIDCALL;
    }
  }
  // A lost device reports success without drawing, but only after the checks above have passed.
  if (lostReason_ != S_OK) return D3D_OK;
  if (!PrepareTarget()) return D3DERR_INVALIDCALL;
  // The counter and flag change before any GL work, so they move even if a later setup step fails.
  if (renderTarget_ == backBuffer_) {
    ++backBufferGeneration_;
    backBufferUniform_ = false;
  }
  auto& f = ctx_->f;
  f.BindVertexArray(vao_);
  f.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  // The buffer is redefined on each draw with exactly used * stride bytes. For example, 10
  // vertices of 28 bytes copy 280 bytes, so the caller's array must hold at least that much.
  f.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::size_t(used) * stride), vertices, GL_STREAM_DRAW);
  if (!ResolveShaders()) return D3DERR_INVALIDCALL;
  // This must follow the bindings above, because glVertexAttribPointer records the buffer bound to
  // GL_ARRAY_BUFFER into the bound VAO. Either path may reject the draw before anything is drawn.
  HRESULT hr = haveProgram_ ? DrawProgram(stride) : DrawFixedFunction(stride);
  if (FAILED(hr)) return hr;
  if (TracingDraws()) TraceDraw(vertices, stride);
  if (indices) {
    // The element buffer binding is stored in the VAO, so it is bound while vao_ is still bound.
    // The indices are then read from offset 0 of that buffer.
    std::size_t indexBytes = std::size_t(count) * (indexFormat == D3DFMT_INDEX16 ? 2 : 4);
    f.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    f.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), indices, GL_STREAM_DRAW);
    f.DrawElements(mode, static_cast<GLsizei>(count),
                   indexFormat == D3DFMT_INDEX16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
  } else {
    f.DrawArrays(mode, 0, static_cast<GLsizei>(count));
  }
  // Unbinding the VAO keeps later buffer and attribute calls elsewhere from changing its recorded
  // state.
  f.BindVertexArray(0);
  return D3D_OK;
}

// Records the bound first two textures, the target, and the first vertex's leading 8 bytes when
// the stride allows. The diffuse colour at byte 16 is recorded only for FVF vertices with XYZRHW
// and DIFFUSE and a stride of at least 20.
void Device::TraceDraw(const void* vertices, UINT stride) {
  DrawRecord r;
  r.textures[0] = textures_[0];
  r.textures[1] = textures_[1];
  r.toBackBuffer = renderTarget_ == backBuffer_;
  r.targetTexture = renderTarget_ ? renderTarget_->container : nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(vertices);
  if (stride >= 8) std::memcpy(r.firstVertex, bytes, 8);
  // Pre-transformed vertices carry their colour right after x, y, z, rhw.
  if (!declaration_ && (fvf_ & D3DFVF_XYZRHW) && (fvf_ & D3DFVF_DIFFUSE) && stride >= 20)
    std::memcpy(&r.firstDiffuse, bytes + 16, 4);
  RecordDraw(r);
}

// Accepts only FVF vertices with XYZRHW, which put four position floats at offset 0. Diffuse,
// specular and texture coordinate sets follow in that order. For example, XYZRHW | DIFFUSE | TEX1
// with 2D coordinates puts diffuse at 16 and the first set at 20, ending at offset 28. A 28-byte
// stride passes the check after the attributes are set.
HRESULT Device::DrawFixedFunction(UINT stride) {
  auto& f = ctx_->f;
  if (declaration_ || !(fvf_ & D3DFVF_XYZRHW)) return D3DERR_INVALIDCALL;
  UINT offset = 16;
  GLsizei s = static_cast<GLsizei>(stride);
  // The VAO is shared by both paths, so arrays left enabled by an earlier draw are disabled before
  // this draw enables its own.
  for (GLuint i = 0; i < 8; ++i) f.DisableVertexAttribArray(i);
  f.EnableVertexAttribArray(0);
  f.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, s, nullptr);
  auto at = [](UINT o) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(o)); };
  if (fvf_ & D3DFVF_DIFFUSE) {
    f.EnableVertexAttribArray(1);
    f.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, at(offset));
    offset += 4;
  } else {
    // Missing colours become constant attributes: white diffuse and zero specular, so neither
    // changes the stage results.
    f.VertexAttrib4f(1, 1, 1, 1, 1);
  }
  if (fvf_ & D3DFVF_SPECULAR) {
    f.EnableVertexAttribArray(2);
    f.VertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, at(offset));
    offset += 4;
  } else {
    f.VertexAttrib4f(2, 0, 0, 0, 0);
  }
  // Bits 8 to 11 hold the number of coordinate sets. Each set's size code sits at bit 16 + 2t,
  // where 0 means 2 floats, 1 means 3, 2 means 4 and 3 means 1. Every set, up to eight, advances
  // the offset so the stride check covers them all, but only the first two offsets are kept.
  UINT sets = (fvf_ >> 8) & 0xF;
  UINT texOffset[2] = {0, 0};
  for (UINT t = 0; t < sets && t < 8; ++t) {
    static const UINT kFloats[4] = {2, 3, 4, 1};
    if (t < 2) texOffset[t] = offset;
    offset += kFloats[(fvf_ >> (16 + 2 * t)) & 3] * 4;
  }
  // The second stage reads the first coordinates when there is only one set.
  for (GLuint a = 0; a < 2; ++a) {
    if (sets == 0) {
      // With no coordinate sets, both stages sample at (0, 0).
      f.VertexAttrib4f(3 + a, 0, 0, 0, 1);
      continue;
    }
    f.EnableVertexAttribArray(3 + a);
    // Only two floats of each set are read, whatever its declared size.
    f.VertexAttribPointer(3 + a, 2, GL_FLOAT, GL_FALSE, s, at(texOffset[a < sets ? a : 0]));
  }
  // An overlong layout is rejected only after attribute state has changed, but nothing is drawn.
  if (offset > stride) return D3DERR_INVALIDCALL;

  f.UseProgram(ffProgram_);
  // Pixel centre x maps to (x + 0.5) / width * 2 - 1 in the vertex shader. On a 640-wide target, x
  // = 0 gives about -0.9984. The shader multiplies by 1 / rhw so that the perspective divide
  // restores the position while the colours and coordinates are interpolated with perspective.
  f.Uniform2f(ffu_.target, static_cast<float>(renderTarget_->width), static_cast<float>(renderTarget_->height));
  GLint colour[8], alpha[8];
  // Each stage packs its operation, first argument, second argument and a zero pad into one ivec4
  // of u_color and u_alpha. Only stages 0 and 1 reach the shader.
  for (int st = 0; st < 2; ++st) {
    const DWORD* t = stageStates_[st];
    colour[st * 4] = static_cast<GLint>(t[D3DTSS_COLOROP]);
    colour[st * 4 + 1] = static_cast<GLint>(t[D3DTSS_COLORARG1]);
    colour[st * 4 + 2] = static_cast<GLint>(t[D3DTSS_COLORARG2]);
    colour[st * 4 + 3] = 0;
    alpha[st * 4] = static_cast<GLint>(t[D3DTSS_ALPHAOP]);
    alpha[st * 4 + 1] = static_cast<GLint>(t[D3DTSS_ALPHAARG1]);
    alpha[st * 4 + 2] = static_cast<GLint>(t[D3DTSS_ALPHAARG2]);
    alpha[st * 4 + 3] = 0;
  }
  f.Uniform4iv(ffu_.color, 2, colour);
  f.Uniform4iv(ffu_.alpha, 2, alpha);
  f.Uniform4fv(ffu_.tfactor, 1, ColourFloats(renderStates_[D3DRS_TEXTUREFACTOR]).data());
  f.Uniform1i(ffu_.specular, renderStates_[D3DRS_SPECULARENABLE] ? 1 : 0);
  // A disabled alpha test sends 0, which the shader skips. Only the low byte of the reference is
  // sent.
  GLint test = renderStates_[D3DRS_ALPHATESTENABLE] ? static_cast<GLint>(renderStates_[D3DRS_ALPHAFUNC]) : 0;
  f.Uniform2i(ffu_.alphaTest, test, static_cast<GLint>(renderStates_[D3DRS_ALPHAREF] & 0xFF));

  // Pre-transformed vertices are in target pixels; the viewport clips them.
  f.Viewport(0, 0, static_cast<GLsizei>(renderTarget_->width), static_cast<GLsizei>(renderTarget_->height));
  f.DepthRange(0.0, 1.0);
  // The viewport covers the whole target, so the scissor is what confines drawing to the Direct3D
  // viewport rectangle.
  f.Enable(GL_SCISSOR_TEST);
  f.Scissor(static_cast<GLint>(viewport_.X), static_cast<GLint>(viewport_.Y), static_cast<GLsizei>(viewport_.Width),
            static_cast<GLsizei>(viewport_.Height));
  ApplyRenderStates();
  ApplySamplers(2, false);
  return D3D_OK;
}

// Needs a vertex declaration. Each element goes to every program input with the same usage and
// usage index. An element that extends past the stride rejects the draw; for example, a FLOAT3 at
// offset 24 with a 32-byte stride ends at 36.
HRESULT Device::DrawProgram(UINT stride) {
  auto& f = ctx_->f;
  if (!declaration_) return D3DERR_INVALIDCALL;
  GLsizei s = static_cast<GLsizei>(stride);
  for (GLuint i = 0; i < 16; ++i) f.DisableVertexAttribArray(i);
  for (const auto& input : program_.inputs) {
    // Every known input first gets the constant (0, 0, 0, 1), which stays in force for inputs no
    // element feeds.
    if (input.location >= 0) f.VertexAttrib4f(static_cast<GLuint>(input.location), 0, 0, 0, 1);
  }
  for (const D3DVERTEXELEMENT9& e : declaration_->elements) {
    ElementFormat fmt = FormatOf(e.Type);
    if (e.Offset + fmt.bytes > stride) return D3DERR_INVALIDCALL;
    for (const auto& input : program_.inputs) {
      if (input.usage != e.Usage || input.usageIndex != e.UsageIndex || input.location < 0) continue;
      auto loc = static_cast<GLuint>(input.location);
      f.EnableVertexAttribArray(loc);
      f.VertexAttribPointer(loc, fmt.size, fmt.type, fmt.normalised, s,
                            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(e.Offset)));
    }
  }
  f.UseProgram(program_.program);
  // Constants are sent only when the program or constantsVersion_ has changed since the last
  // upload; uniform values persist in the program between draws. The counts are capped at
  // kVertexConstants and kPixelConstants.
  const bool upload = uploadedProgram_ != program_.program || uploadedVersion_ != constantsVersion_;
  uploadedProgram_ = program_.program;
  uploadedVersion_ = constantsVersion_;
  if (upload && program_.vertexConstants >= 0 && program_.vertexConstantCount) {
    f.Uniform4fv(program_.vertexConstants,
                 static_cast<GLsizei>(std::min<unsigned>(program_.vertexConstantCount, kVertexConstants)),
                 vsConstants_);
  }
  if (upload && program_.pixelConstants >= 0 && program_.pixelConstantCount) {
    f.Uniform4fv(program_.pixelConstants,
                 static_cast<GLsizei>(std::min<unsigned>(program_.pixelConstantCount, kPixelConstants)),
                 psConstants_);
  }
  if (program_.clipFix >= 0) {
    // Set on every draw to the viewport's reciprocal size, for example (0.00125, 0.0016667, 0, 0)
    // for 800 by 600.
    f.Uniform4f(program_.clipFix, 1.0f / static_cast<float>(viewport_.Width),
                1.0f / static_cast<float>(viewport_.Height), 0.0f, 0.0f);
  }
  f.Viewport(static_cast<GLint>(viewport_.X), static_cast<GLint>(viewport_.Y), static_cast<GLsizei>(viewport_.Width),
             static_cast<GLsizei>(viewport_.Height));
  // Unlike the fixed-function path, the program path uses the Direct3D viewport as the GL viewport
  // and depth range, so no scissor is needed.
  f.DepthRange(viewport_.MinZ, viewport_.MaxZ);
  f.Disable(GL_SCISSOR_TEST);
  ApplyRenderStates();
  // Only the stages the program samples need their textures and states.
  unsigned stages = 0;
  // The highest sampler index in use sets the count. For example, samplers at 0 and 3 apply four
  // stages, including the unused stages 1 and 2.
  for (unsigned i = 0; i < 16; ++i) {
    if (program_.samplers[i] >= 0) stages = i + 1;
  }
  ApplySamplers(stages, true);
  return D3D_OK;
}

// A null binding, or one with program 0, returns to the fixed-function path without touching GL.
// Otherwise the binding is copied and its program is made current once. Each used sampler uniform
// is then tied to its own unit number, which persists in the program for later draws.
HRESULT Device::SetProgram(const ProgramBinding* binding) {
  if (!binding || binding->program == 0) {
    haveProgram_ = false;
    program_ = ProgramBinding{};
    return D3D_OK;
  }
  if (!ctx_->MakeCurrent()) return D3DERR_INVALIDCALL;
  program_ = *binding;
  haveProgram_ = true;
  uploadedProgram_ = 0;  // a new binding may reuse a deleted program's name
  auto& f = ctx_->f;
  f.UseProgram(program_.program);
  for (int i = 0; i < 16; ++i) {
    if (program_.samplers[i] >= 0) f.Uniform1i(program_.samplers[i], i);
  }
  return D3D_OK;
}

// The device must be one this layer created, since the pointer is cast to Device without a check.
HRESULT SetShaderProgram(IDirect3DDevice9* device, const ProgramBinding* binding) {
  if (!device) return D3DERR_INVALIDCALL;
  return static_cast<Device*>(device)->SetProgram(binding);
}

// Finds the context through the back buffer surface and makes it current. The surface reference is
// released before work runs. Returns false without running work if any step fails, and true once
// work has run.
bool WithContext(IDirect3DDevice9* device, const std::function<void()>& work) {
  if (!device) return false;
  auto* d = static_cast<Device*>(device);
  IDirect3DSurface9* bb = nullptr;
  if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb))) return false;
  auto* s = static_cast<Surface*>(bb);
  bool ok = s->ctx->MakeCurrent();
  bb->Release();
  if (!ok) return false;
  work();
  return true;
}

}  // namespace plat::d3d9
