/*
 * Turns a vertex/pixel pair of shader blobs into one linked GL program. The Build*Source helpers
 * wrap each blob's GLSL body in a generated main. That main copies Direct3D-style inputs into the
 * body's variables, calls orvo_main, and writes the outputs to GL built-ins or to orvo_-prefixed
 * names. Both stages name varyings orvo_v_<semantic><index>, so they link by name. Link compiles
 * both stages, binds locations before linking, and records uniform and sampler locations.
 * ProgramCache keeps one program per pair of blob addresses, failed ones included.
 */
#include "GLProgram.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <vector>

namespace plat::hlsl {

int AttributeLocation(BYTE usage, BYTE usageIndex) {
  switch (usage) {
    case kUsagePosition: return usageIndex == 0 ? 0 : -1;
    case kUsageBlendWeight: return usageIndex == 0 ? 1 : -1;
    case kUsageBlendIndices: return usageIndex == 0 ? 2 : -1;
    case kUsageNormal: return usageIndex == 0 ? 3 : -1;
    // COLOR0-1 map to 4-5 and TEXCOORDn to 6 + n, so TEXCOORD3 gets 9; every location stays within
    // 0-15.
    case kUsageColor: return usageIndex <= 1 ? 4 + usageIndex : -1;
    case kUsageTexCoord: return usageIndex <= 7 ? 6 + usageIndex : -1;
    case kUsageTangent: return usageIndex == 0 ? 14 : -1;
    case kUsageBinormal: return usageIndex == 0 ? 15 : -1;
    default: return -1;
  }
}

int UsageOfSemantic(const std::string& s) {
  static const std::pair<const char*, int> kNames[] = {
      {"POSITION", kUsagePosition}, {"BLENDWEIGHT", kUsageBlendWeight}, {"BLENDINDICES", kUsageBlendIndices},
      {"NORMAL", kUsageNormal},     {"PSIZE", kUsagePSize},             {"TEXCOORD", kUsageTexCoord},
      {"TANGENT", kUsageTangent},   {"BINORMAL", kUsageBinormal},       {"TESSFACTOR", kUsageTessFactor},
      {"POSITIONT", kUsagePositionT}, {"COLOR", kUsageColor},           {"FOG", kUsageFog},
      {"DEPTH", kUsageDepth},       {"SAMPLE", kUsageSample},
  };
  // The match is exact and case-sensitive, so POSITIONT does not fall to POSITION.
  for (const auto& [name, usage] : kNames)
    if (s == name) return usage;
  return -1;
}

namespace {

// TEXCOORD with index 2 gives TEXCOORD2; both stages build their names from this, which is what
// joins them.
std::string Suffix(const ShaderInterfaceEntry& e) { return e.semantic + std::to_string(e.index); }

// A value of the entry's type widened to vec4 the way Direct3D fills
// missing components: (x, 0, 0, 1).
std::string Widen(const ShaderInterfaceEntry& e) {
  const std::string& v = e.variable;
  switch (e.components) {
    case 1: return "vec4(" + v + ", 0.0, 0.0, 1.0)";
    case 2: return "vec4(" + v + ", 0.0, 1.0)";
    case 3: return "vec4(" + v + ", 1.0)";
    default: return "vec4(" + v + ")";
  }
}

bool IsFragmentCoordinate(const ShaderInterfaceEntry& e) {
  return e.semantic == "VPOS" || e.semantic == "POSITION";
}

bool IsVarying(const ShaderInterfaceEntry& vsOut) {
  // POSITION0 goes to gl_Position, and PSIZE of any index is never passed on; POSITION1 and the
  // rest are ordinary varyings.
  return !(vsOut.semantic == "POSITION" && vsOut.index == 0) && vsOut.semantic != "PSIZE";
}

std::string BuildVertexSource(const ShaderBlob& vs, const ShaderBlob* ps) {
  std::string head = "#version 330 core\n" + vs.extensions + "uniform vec4 orvo_clip_fix;\n";
  std::string copyIn, copyOut;
  for (const ShaderInterfaceEntry& e : vs.entries) {
    const std::string name = "orvo_a_" + Suffix(e);
    if (!e.output) {
      // Direct3D 9 input registers are float; an integer or boolean input
      // converts from them, so the device feeds every element as floats.
      const std::string floatType = e.components == 1 ? "float" : "vec" + std::to_string(e.components);
      head += "in " + floatType + " " + name + ";\n";
      // The converted copy runs before orvo_main, so the body sees its input variables already
      // set.
      copyIn += "    " + e.variable + " = " + e.glslType + "(" + name + ");\n";
      continue;
    }
    if (e.semantic == "POSITION" && e.index == 0) {
      copyOut += "    gl_Position = " + Widen(e) + ";\n";
    } else if (e.semantic == "PSIZE" && e.index == 0) {
      copyOut += "    gl_PointSize = float(" + e.variable + ");\n";
    } else if (IsVarying(e)) {
      // Only what the pixel stage reads is passed on; a missing pixel
      // shader reads COLOR0.
      const bool read = ps ? ps->Find(false, e.semantic, e.index) != nullptr
                           : (e.semantic == "COLOR" && e.index == 0);
      if (!read) continue;
      head += "out vec4 orvo_v_" + Suffix(e) + ";\n";
      // Before shader model 3 the colour outputs are saturated.
      const bool saturate = e.semantic == "COLOR" && (vs.versionToken & 0xFFFFu) < 0x0300u;
      copyOut += "    orvo_v_" + Suffix(e) + " = " +
                 (saturate ? "clamp(" + Widen(e) + ", 0.0, 1.0)" : Widen(e)) + ";\n";
    }
  }
  // The body comes before main because main calls orvo_main and assigns the body's variables. The
  // last line flips y, maps z from [0, w] to [-w, w], and shifts x and y by w times the fix. At
  // width 640, 1/640 in NDC is half a pixel, since NDC spans 2 over 640 pixels.
  return head + vs.body +
         "void main()\n{\n" + copyIn + "    orvo_main();\n" + copyOut +
         "    vec4 p = gl_Position;\n"
         "    gl_Position = vec4(p.x + p.w * orvo_clip_fix.x, -p.y + p.w * orvo_clip_fix.y, 2.0 * p.z - p.w, p.w);\n"
         "}\n";
}

std::string BuildPixelSource(const ShaderBlob& vs, const ShaderBlob* ps) {
  if (!ps) {
    const ShaderInterfaceEntry* color = vs.Find(true, "COLOR", 0);
    // With no pixel shader, the output is the vertex stage's COLOR0 when it writes one, otherwise
    // white; BuildVertexSource passes on exactly COLOR0 in this case, so the names match.
    return std::string("#version 330 core\n") + (color ? "in vec4 orvo_v_COLOR0;\n" : "") +
           "out vec4 orvo_o_COLOR0;\nvoid main()\n{\n    orvo_o_COLOR0 = " +
           (color ? "orvo_v_COLOR0" : "vec4(1.0)") + ";\n}\n";
  }
  std::string head = "#version 330 core\n" + ps->extensions;
  std::string copyIn, copyOut;
  for (const ShaderInterfaceEntry& e : ps->entries) {
    // conv turns the vec4 source into the variable's own type; a GLSL constructor from a longer
    // vector drops the extra components.
    const std::string conv = e.glslType + "(";
    if (e.output) {
      head += "out vec4 orvo_o_" + Suffix(e) + ";\n";
      copyOut += "    orvo_o_" + Suffix(e) + " = " + Widen(e) + ";\n";
    } else if (IsFragmentCoordinate(e)) {
      // Targets store their top row first, so GL's window row is the row
      // from the top; Direct3D's pixel centres are integers.
      copyIn += "    " + e.variable + " = " + conv + "vec4(gl_FragCoord.xy - 0.5, " +
                (e.semantic == "VPOS" ? "0.0, 0.0" : "gl_FragCoord.z, 1.0 / gl_FragCoord.w") + "));\n";
    } else if (e.semantic == "VFACE") {
      copyIn += "    " + e.variable + " = " + conv + "gl_FrontFacing ? 1.0 : -1.0);\n";
    } else if (const ShaderInterfaceEntry* src = vs.Find(true, e.semantic, e.index); src && IsVarying(*src)) {
      head += "in vec4 orvo_v_" + Suffix(e) + ";\n";
      copyIn += "    " + e.variable + " = " + conv + "orvo_v_" + Suffix(e) + ");\n";
    } else {
      // An input the vertex stage never writes reads the constant (0, 0, 0, 1).
      copyIn += "    " + e.variable + " = " + conv + "vec4(0.0, 0.0, 0.0, 1.0));\n";
    }
  }
  return head + ps->body + "void main()\n{\n" + copyIn + "    orvo_main();\n" + copyOut + "}\n";
}

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string text(length > 0 ? length : 0, '\0');
  if (length > 0) glGetShaderInfoLog(shader, length, nullptr, text.data());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string text(length > 0 ? length : 0, '\0');
  if (length > 0) glGetProgramInfoLog(program, length, nullptr, text.data());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

GLuint CompileStage(GLenum kind, const std::string& source, const char* what, std::string* log) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  // On failure the shader is deleted and 0 is returned; callers treat 0 as failure.
  if (ok != GL_TRUE) {
    if (log) *log += std::string(what) + " stage: " + ShaderLog(shader) + "\n";
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

std::unique_ptr<GlProgram> GlProgram::Link(const ShaderBlob& vs, const ShaderBlob* ps, std::string* log) {
  // The blob kinds are checked before any GL object is made, so this return leaves nothing to
  // release.
  if (!vs.IsVertexShader() || (ps && !ps->IsPixelShader())) {
    if (log) *log += "shader kinds do not match their stages\n";
    return nullptr;
  }
  std::unique_ptr<GlProgram> p(new GlProgram);
  p->vsSource_ = BuildVertexSource(vs, ps);
  p->psSource_ = BuildPixelSource(vs, ps);

  for (const ShaderInterfaceEntry& e : vs.entries) {
    if (e.output) continue;
    const int usage = UsageOfSemantic(e.semantic);
    // The index check runs before the BYTE cast, so an index of 256 cannot wrap to 0 and take
    // POSITION0's slot.
    const int location = usage < 0 || e.index > 255 ? -1 : AttributeLocation(static_cast<BYTE>(usage),
                                                                             static_cast<BYTE>(e.index));
    if (location < 0) {
      if (log) *log += "vertex input " + Suffix(e) + " has no attribute location\n";
      return nullptr;
    }
    // Inputs are resolved before compiling, so an input without a location fails with no GL
    // objects made; the bind loop below can rely on every location being valid.
    p->inputs_.push_back({static_cast<BYTE>(usage), static_cast<BYTE>(e.index), location});
  }

  const GLuint vsId = CompileStage(GL_VERTEX_SHADER, p->vsSource_, "vertex", log);
  if (!vsId) return nullptr;
  const GLuint psId = CompileStage(GL_FRAGMENT_SHADER, p->psSource_, "pixel", log);
  if (!psId) {
    glDeleteShader(vsId);
    return nullptr;
  }
  p->program_ = glCreateProgram();
  glAttachShader(p->program_, vsId);
  glAttachShader(p->program_, psId);
  // Attribute and fragment-data bindings take effect only at link time, so they must come before
  // glLinkProgram.
  for (const ShaderInterfaceEntry& e : vs.entries)
    if (!e.output)
      glBindAttribLocation(p->program_,
                           AttributeLocation(static_cast<BYTE>(UsageOfSemantic(e.semantic)), static_cast<BYTE>(e.index)),
                           ("orvo_a_" + Suffix(e)).c_str());
  if (ps) {
    for (const ShaderInterfaceEntry& e : ps->entries)
      if (e.output) glBindFragDataLocation(p->program_, e.index, ("orvo_o_" + Suffix(e)).c_str());
  } else {
    glBindFragDataLocation(p->program_, 0, "orvo_o_COLOR0");
  }
  glLinkProgram(p->program_);
  // The linked program keeps its code, so the shader objects can go whether or not the link
  // worked.
  glDetachShader(p->program_, vsId);
  glDetachShader(p->program_, psId);
  glDeleteShader(vsId);
  glDeleteShader(psId);
  GLint linked = GL_FALSE;
  glGetProgramiv(p->program_, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    if (log) *log += "link: " + ProgramLog(p->program_) + "\n";
    return nullptr;  // the destructor deletes the program
  }

  const GLuint id = p->program_;
  p->vsCount_ = vs.constantRegisters;
  p->psCount_ = ps ? ps->constantRegisters : 0;
  // The location is queried only when the stage declares registers; GL may still return -1 if the
  // array goes unused.
  p->vsConstLoc_ = p->vsCount_ ? glGetUniformLocation(id, kVertexConstants) : -1;
  p->psConstLoc_ = p->psCount_ ? glGetUniformLocation(id, kPixelConstants) : -1;
  p->clipFixLoc_ = glGetUniformLocation(id, "orvo_clip_fix");

  // glUniform1i acts on the current program, so the caller's program is saved and restored around
  // the sampler setup.
  GLint previous = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
  glUseProgram(id);
  for (const ShaderSampler& s : vs.samplers) {
    if (s.reg >= 4) continue;
    const GLint location = glGetUniformLocation(id, s.uniform.c_str());
    // A sampler GL dropped has location -1, which glUniform1i ignores; that -1 also keeps it out
    // of the masks.
    glUniform1i(location, static_cast<GLint>(kVertexSamplerUnitBase + s.reg));
    p->vsSamplerLocs_[s.reg] = location;
  }
  if (ps) {
    for (const ShaderSampler& s : ps->samplers) {
      if (s.reg >= 16) continue;
      const GLint location = glGetUniformLocation(id, s.uniform.c_str());
      glUniform1i(location, static_cast<GLint>(s.reg));
      p->psSamplerLocs_[s.reg] = location;
      p->psDims_[s.reg] = s.dim;
    }
  }
  glUseProgram(static_cast<GLuint>(previous));
  return p;
}

GlProgram::~GlProgram() {
  if (program_) glDeleteProgram(program_);
}

void GlProgram::Use() const { glUseProgram(program_); }

std::uint32_t GlProgram::PixelSamplerMask() const {
  std::uint32_t mask = 0;
  for (std::uint32_t r = 0; r < 16; ++r)
    if (psSamplerLocs_[r] >= 0) mask |= 1u << r;
  return mask;
}

std::uint32_t GlProgram::VertexSamplerMask() const {
  std::uint32_t mask = 0;
  for (std::uint32_t r = 0; r < 4; ++r)
    if (vsSamplerLocs_[r] >= 0) mask |= 1u << r;
  return mask;
}

int GlProgram::PixelSamplerLocation(std::uint32_t reg) const { return reg < 16 ? psSamplerLocs_[reg] : -1; }

SamplerDim GlProgram::PixelSamplerDim(std::uint32_t reg) const {
  return reg < 16 && psSamplerLocs_[reg] >= 0 ? psDims_[reg] : SamplerDim::Tex2D;
}

void GlProgram::UploadConstants(const float* vsRegisters, const float* psRegisters) {
  // Counts are in registers, each a vec4, so each shadow must hold 4 floats per register.
  if (vsConstLoc_ >= 0 && vsRegisters) glUniform4fv(vsConstLoc_, static_cast<GLsizei>(vsCount_), vsRegisters);
  if (psConstLoc_ >= 0 && psRegisters) glUniform4fv(psConstLoc_, static_cast<GLsizei>(psCount_), psRegisters);
}

void GlProgram::UploadConstantsIfChanged(const float* vsRegisters, std::uint64_t vsVersion,
                                         const float* psRegisters, std::uint64_t psVersion) {
  // Until the first call neither stage has been uploaded, so both count as stale.
  const bool vsStale = !versionsValid_ || vsVersion != vsVersion_;
  const bool psStale = !versionsValid_ || psVersion != psVersion_;
  UploadConstants(vsStale ? vsRegisters : nullptr, psStale ? psRegisters : nullptr);
  vsVersion_ = vsVersion;
  psVersion_ = psVersion;
  versionsValid_ = true;
}

void GlProgram::SetViewport(float width, float height) {
  // viewport_ starts at -1, so the first call always uploads; a zero size gives a zero fix rather
  // than dividing by zero.
  if (width == viewport_[0] && height == viewport_[1]) return;
  viewport_[0] = width;
  viewport_[1] = height;
  if (clipFixLoc_ >= 0) glUniform4f(clipFixLoc_, width > 0 ? 1.0f / width : 0.0f, height > 0 ? 1.0f / height : 0.0f, 0, 0);
}

GlProgram* ProgramCache::Get(const ShaderBlob* vs, const ShaderBlob* ps, std::string* log) {
  if (!vs) return nullptr;
  const auto key = std::make_pair(vs, ps);
  auto it = programs_.find(key);
  // A failed link stores null, so later calls find the entry and return null without relinking or
  // writing to log.
  if (it == programs_.end()) it = programs_.emplace(key, GlProgram::Link(*vs, ps, log)).first;
  return it->second.get();
}

void ProgramCache::Forget(const ShaderBlob* shader) {
  for (auto it = programs_.begin(); it != programs_.end();) {
    // Erases every program that uses the blob in either slot; destroying a GlProgram deletes its
    // GL program.
    if (it->first.first == shader || it->first.second == shader)
      it = programs_.erase(it);
    else
      ++it;
  }
}

}  // namespace plat::hlsl
