// How the device's state resolves to the OpenGL values a draw records: the
// render and sampler states, and the attributes, uniforms and viewport of
// the fixed-function program or of the bound shader program.
#include <algorithm>

#include "D3D9Impl.h"

namespace plat::d3d9 {

namespace {

// Direct3D blend factors with no case here, and unknown values, become GL_ONE.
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

// Add, and any unknown operation, become GL_FUNC_ADD.
GLenum BlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Always, and any unknown comparison, become GL_ALWAYS.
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

GLint Address(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    // Mirror-once is approximated by repeating the mirror; wrap and unknown modes fall to
    // GL_REPEAT.
    case D3DTADDRESS_MIRRORONCE: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

// Size is the component count passed with the attribute, or GL_BGRA for D3DCOLOR so OpenGL
// reorders its bytes; bytes is the element's size in the vertex, checked against the stride.
struct ElementFormat {
  GLint size;
  GLenum type;
  GLboolean normalised;
  UINT bytes;
};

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
    // Unsigned short 4N and any type not listed above take this 8-byte format.
    default: return {4, GL_UNSIGNED_SHORT, GL_TRUE, 8};
  }
}

// An attribute read from the bound vertex buffer at the given byte offset; every other field is
// zeroed.
RecordedAttrib BufferAttrib(GLuint location, GLint size, GLenum type, bool normalised, UINT offset) {
  RecordedAttrib a;
  Zero(a);
  a.location = location;
  a.fromBuffer = 1;
  a.size = size;
  a.type = type;
  a.normalised = normalised ? 1 : 0;
  a.offset = offset;
  return a;
}

// An attribute with one value for every vertex: fromBuffer stays 0 from the zeroing.
RecordedAttrib ConstantAttrib(GLuint location, float x, float y, float z, float w) {
  RecordedAttrib a;
  Zero(a);
  a.location = location;
  a.value[0] = x;
  a.value[1] = y;
  a.value[2] = z;
  a.value[3] = w;
  return a;
}

}  // namespace

RecordedStates Device::ResolveRenderStates() const {
  RecordedStates s;
  Zero(s);
  const DWORD* rs = states_.renderStates.data();
  // Blending is recorded only when alpha blending is on; without the separate-alpha state, the
  // alpha factors and operation reuse the colour ones.
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE];
    s.blend = 1;
    s.srcRgb = BlendFactor(rs[D3DRS_SRCBLEND]);
    s.dstRgb = BlendFactor(rs[D3DRS_DESTBLEND]);
    s.srcAlpha = BlendFactor(separate ? rs[D3DRS_SRCBLENDALPHA] : rs[D3DRS_SRCBLEND]);
    s.dstAlpha = BlendFactor(separate ? rs[D3DRS_DESTBLENDALPHA] : rs[D3DRS_DESTBLEND]);
    s.opRgb = BlendOp(rs[D3DRS_BLENDOP]);
    s.opAlpha = BlendOp(separate ? rs[D3DRS_BLENDOPALPHA] : rs[D3DRS_BLENDOP]);
  }
  // Depth testing needs a bound depth surface; any ZENABLE value other than false, W-buffering
  // included, turns it on.
  if (bound_.depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
    s.depthTest = 1;
    s.depthFunc = Compare(rs[D3DRS_ZFUNC]);
    s.depthWrite = rs[D3DRS_ZWRITEENABLE] ? 1 : 0;
  }
  switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_NONE: break;
    // Our rows run top first, so window coordinates equal Direct3D's screen
    // coordinates and a triangle clockwise on screen has a positive area:
    // what OpenGL calls counter-clockwise.
    case D3DCULL_CW:
      s.cull = 1;
      s.cullFace = GL_FRONT;
      break;
    // Counter-clockwise culling and any unknown mode cull GL_BACK.
    default:
      s.cull = 1;
      s.cullFace = GL_BACK;
      break;
  }
  // Only the low four bits, one per channel, are kept.
  s.colourMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
  s.polygonMode = rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                  : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                          : GL_FILL;
  return s;
}

void Device::ResolveSamplers(unsigned stages, bool forProgram, std::vector<RecordedSampler>& out) {
  out.clear();
  for (unsigned i = 0; i < stages; ++i) {
    // Bound textures are taken as Texture for their GL name; only the U and V address modes are
    // resolved.
    auto* t = static_cast<Texture*>(bound_.textures[i]);
    RecordedSampler r;
    Zero(r);
    // Fixed-function stages read an absent texture as white; shaders read
    // it as opaque black.
    r.texture = t ? t->texture : (forProgram ? black_ : white_);
    const DWORD* s = states_.samplerStates[i].data();
    // None and point filtering become GL_NEAREST; linear and every higher filter become GL_LINEAR.
    r.minFilter = s[D3DSAMP_MINFILTER] <= D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR;
    r.magFilter = s[D3DSAMP_MAGFILTER] <= D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR;
    r.wrapS = Address(s[D3DSAMP_ADDRESSU]);
    r.wrapT = Address(s[D3DSAMP_ADDRESSV]);
    auto border = ColourFloats(s[D3DSAMP_BORDERCOLOR]);
    std::copy(border.begin(), border.end(), r.border);
    out.push_back(r);
  }
}

HRESULT Device::ResolveFixedFunction(UINT stride, RecordedDraw& d) {
  // Fixed function serves only pre-transformed FVF vertices with no declaration bound.
  if (bound_.declaration || !(states_.fvf & D3DFVF_XYZRHW)) return D3DERR_INVALIDCALL;
  // The attributes follow from the vertex format alone.
  ResolvedAttribs& key = resolvedAttribs_;
  // The layout is rebuilt only when the FVF changes or the last cached layout came from a program.
  if (!key.valid || !key.fixedFunction || key.fvf != states_.fvf) {
    key.valid = false;
    attribs_.clear();
    // Layout example: XYZRHW, DIFFUSE and one 2D set put the position at 0, the colour at 16 and
    // the coordinates at 20, so the vertex takes 28 bytes.
    UINT offset = 16;
    attribs_.push_back(BufferAttrib(0, 4, GL_FLOAT, false, 0));
    if (states_.fvf & D3DFVF_DIFFUSE) {
      attribs_.push_back(BufferAttrib(1, GL_BGRA, GL_UNSIGNED_BYTE, true, offset));
      offset += 4;
    } else {
      attribs_.push_back(ConstantAttrib(1, 1, 1, 1, 1));
    }
    if (states_.fvf & D3DFVF_SPECULAR) {
      attribs_.push_back(BufferAttrib(2, GL_BGRA, GL_UNSIGNED_BYTE, true, offset));
      offset += 4;
    } else {
      attribs_.push_back(ConstantAttrib(2, 0, 0, 0, 0));
    }
    // Bits 8 to 11 give the number of coordinate sets; each set's two-bit size code from bit 16
    // means 2, 3, 4 or 1 floats. Every set counts towards the vertex size, but only the first two
    // are bound, as two floats.
    UINT sets = (states_.fvf >> 8) & 0xF;
    UINT texOffset[2] = {0, 0};
    for (UINT t = 0; t < sets && t < 8; ++t) {
      static const UINT kFloats[4] = {2, 3, 4, 1};
      if (t < 2) texOffset[t] = offset;
      offset += kFloats[(states_.fvf >> (16 + 2 * t)) & 3] * 4;
    }
    // The second stage reads the first coordinates when there is only one set.
    for (GLuint a = 0; a < 2; ++a) {
      // Without any coordinate set, both stages read (0, 0, 0, 1).
      if (sets == 0) {
        attribs_.push_back(ConstantAttrib(3 + a, 0, 0, 0, 1));
        continue;
      }
      attribs_.push_back(BufferAttrib(3 + a, 2, GL_FLOAT, false, texOffset[a < sets ? a : 0]));
    }
    key.fixedFunction = true;
    key.fvf = states_.fvf;
    key.vertexBytes = offset;
    key.valid = true;
  }
  // The stride must hold the whole vertex; a 28-byte layout fails with a stride of 24.
  if (key.vertexBytes > stride) return D3DERR_INVALIDCALL;

  d.program = ffProgram_;
  d.fixedFunction = 1;
  d.targetSize[0] = static_cast<float>(bound_.renderTarget->width);
  d.targetSize[1] = static_cast<float>(bound_.renderTarget->height);
  for (int st = 0; st < 2; ++st) {
    const DWORD* t = states_.stageStates[st].data();
    // Each stage fills slots 0 to 2 of its group of four: the operation and its two arguments.
    d.colourOps[st * 4] = static_cast<GLint>(t[D3DTSS_COLOROP]);
    d.colourOps[st * 4 + 1] = static_cast<GLint>(t[D3DTSS_COLORARG1]);
    d.colourOps[st * 4 + 2] = static_cast<GLint>(t[D3DTSS_COLORARG2]);
    d.alphaOps[st * 4] = static_cast<GLint>(t[D3DTSS_ALPHAOP]);
    d.alphaOps[st * 4 + 1] = static_cast<GLint>(t[D3DTSS_ALPHAARG1]);
    d.alphaOps[st * 4 + 2] = static_cast<GLint>(t[D3DTSS_ALPHAARG2]);
  }
  auto factor = ColourFloats(states_.renderStates[D3DRS_TEXTUREFACTOR]);
  std::copy(factor.begin(), factor.end(), d.textureFactor);
  d.specular = states_.renderStates[D3DRS_SPECULARENABLE] ? 1 : 0;
  // 0 means alpha testing is off, otherwise the Direct3D comparison; the reference keeps only its
  // low byte.
  d.alphaTest[0] =
      states_.renderStates[D3DRS_ALPHATESTENABLE] ? static_cast<GLint>(states_.renderStates[D3DRS_ALPHAFUNC]) : 0;
  d.alphaTest[1] = static_cast<GLint>(states_.renderStates[D3DRS_ALPHAREF] & 0xFF);

  // Pre-transformed vertices are in target pixels; the viewport clips them.
  d.viewport[2] = static_cast<GLint>(bound_.renderTarget->width);
  d.viewport[3] = static_cast<GLint>(bound_.renderTarget->height);
  d.depthNear = 0.0f;
  d.depthFar = 1.0f;
  d.scissor = 1;
  d.scissorBox[0] = static_cast<GLint>(states_.viewport.X);
  d.scissorBox[1] = static_cast<GLint>(states_.viewport.Y);
  d.scissorBox[2] = static_cast<GLint>(states_.viewport.Width);
  d.scissorBox[3] = static_cast<GLint>(states_.viewport.Height);
  ResolveSamplers(2, false, samplerRecord_);
  return D3D_OK;
}

HRESULT Device::ResolveProgram(UINT stride, RecordedDraw& d) {
  // Shader draws need a declaration; the attribute layout is cached by program version,
  // declaration serial and stride.
  if (!bound_.declaration) return D3DERR_INVALIDCALL;
  // The attributes follow from the program, the declaration and the
  // stride alone, which seldom change between draws.
  ResolvedAttribs& key = resolvedAttribs_;
  if (!key.valid || key.fixedFunction || key.program != programVersion_ ||
      key.declaration != bound_.declaration->serial || key.stride != stride) {
    key.valid = false;
    attribs_.clear();
    // Each program input with a location first gets a constant (0, 0, 0, 1), so inputs no element
    // feeds are still defined; matching elements append buffer entries after it.
    for (const auto& input : program_.inputs) {
      if (input.location >= 0) attribs_.push_back(ConstantAttrib(static_cast<GLuint>(input.location), 0, 0, 0, 1));
    }
    for (const D3DVERTEXELEMENT9& e : bound_.declaration->elements) {
      ElementFormat fmt = FormatOf(e.Type);
      // Returning here leaves the key invalid, so the next draw rebuilds. Example: FLOAT3 at
      // offset 12 needs 24 bytes and fails with a stride of 20.
      if (e.Offset + fmt.bytes > stride) return D3DERR_INVALIDCALL;
      for (const auto& input : program_.inputs) {
        if (input.usage != e.Usage || input.usageIndex != e.UsageIndex || input.location < 0) continue;
        attribs_.push_back(BufferAttrib(static_cast<GLuint>(input.location), fmt.size, fmt.type,
                                        fmt.normalised == GL_TRUE, e.Offset));
      }
    }
    key.stages = 0;
    // Only the stages the program samples need their textures and states.
    for (unsigned i = 0; i < 16; ++i) {
      // Stages run to one past the highest sampler used: samplers 0 and 3 give 4 stages, so stages
      // 1 and 2 are resolved too.
      if (program_.samplers[i] >= 0) key.stages = i + 1;
    }
    key.fixedFunction = false;
    key.program = programVersion_;
    key.declaration = bound_.declaration->serial;
    key.stride = stride;
    key.valid = true;
  }
  d.program = program_.program;
  if (program_.vertexConstants >= 0 && program_.vertexConstantCount) {
    d.vertexConstants = program_.vertexConstants;
    // Constant counts are clamped to the device's register arrays.
    d.vertexConstantCount = std::min<unsigned>(program_.vertexConstantCount, kVertexConstants);
  }
  if (program_.pixelConstants >= 0 && program_.pixelConstantCount) {
    d.pixelConstants = program_.pixelConstants;
    d.pixelConstantCount = std::min<unsigned>(program_.pixelConstantCount, kPixelConstants);
  }
  d.clipFixLocation = program_.clipFix;
  if (program_.clipFix >= 0) {
    // The program gets the reciprocal of the viewport size: a width of 800 gives 0.00125.
    d.clipFix[0] = 1.0f / static_cast<float>(states_.viewport.Width);
    d.clipFix[1] = 1.0f / static_cast<float>(states_.viewport.Height);
  }
  d.viewport[0] = static_cast<GLint>(states_.viewport.X);
  d.viewport[1] = static_cast<GLint>(states_.viewport.Y);
  d.viewport[2] = static_cast<GLint>(states_.viewport.Width);
  d.viewport[3] = static_cast<GLint>(states_.viewport.Height);
  d.depthNear = states_.viewport.MinZ;
  d.depthFar = states_.viewport.MaxZ;
  // Unlike fixed function, stages without a texture here read the black texture.
  ResolveSamplers(key.stages, true, samplerRecord_);
  return D3D_OK;
}

}  // namespace plat::d3d9
