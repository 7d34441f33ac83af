/*
 * Compiles one entry point of DX9-profile HLSL into a ShaderBlob in two stages: glslang parses the
 * prepared HLSL and emits SPIR-V, then SPIRV-Cross turns that SPIR-V into GLSL 330 while
 * reflecting its constants, samplers and stage interface. CompileHlsl checks the profile and entry
 * point, turns the defines into a preamble, runs the text through PrepareHlslSource, then chains
 * HlslToSpirv and Translator::Run. Translator renames the constants block, the samplers and the
 * varyings on the SPIRV-Cross compiler before compiling, so the emitted GLSL already carries those
 * names. SplitSource then rewrites that text into an extensions part and a body. Every stage
 * appends to the same log string.
 */
#include "HlslCompiler.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "HlslPrepass.h"

namespace plat::hlsl {

// Looks the name up in a fixed table. The version token ORs the stage token with the major version
// in the high byte and the minor in the low byte, e.g. "ps_3_0" gives kPixelShaderToken | 0x0300;
// ps_2_a and ps_2_b both give 0x0201. On a null or unknown name `out` is left untouched.
bool ParseProfile(const char* name, Profile* out) {
  struct Known {
    const char* name;
    bool pixel;
    DWORD version;
    std::uint32_t constants;
    std::uint32_t samplers;
  };
  static constexpr Known kProfiles[] = {
      {"vs_1_1", false, 0x0101, 256, 0}, {"vs_2_0", false, 0x0200, 256, 0},
      {"vs_2_a", false, 0x0201, 256, 0}, {"vs_3_0", false, 0x0300, 256, 4},
      {"ps_2_0", true, 0x0200, 32, 16},  {"ps_2_a", true, 0x0201, 32, 16},
      {"ps_2_b", true, 0x0201, 32, 16},  {"ps_3_0", true, 0x0300, 224, 16},
  };
  // The null check comes first because strcmp must not see a null pointer.
  if (!name) return false;
  for (const Known& k : kProfiles) {
    if (std::strcmp(name, k.name) == 0) {
      out->pixel = k.pixel;
      out->versionToken = (k.pixel ? kPixelShaderToken : kVertexShaderToken) | k.version;
      out->maxConstantRegisters = k.constants;
      out->maxSamplers = k.samplers;
      return true;
    }
  }
  return false;
}

namespace {

// glslang::InitializeProcess must run before any TShader is built; call_once makes the first
// caller from any thread do it while concurrent callers wait.
void InitGlslangOnce() {
  static std::once_flag once;
  std::call_once(once, [] { glslang::InitializeProcess(); });
}

// ---------------------------------------------------------------------------
// HLSL to SPIR-V

bool HlslToSpirv(const std::string& source, const std::string& preamble, const char* entry, bool pixel,
                 std::vector<unsigned>* spirv, std::string* log) {
  // Parses `source` as HLSL for the vertex or fragment stage, links it, maps its IO and emits
  // SPIR-V into `spirv`. Each failing step appends its messages to `log`; true means `spirv` is
  // non-empty.
  InitGlslangOnce();
  const EShLanguage stage = pixel ? EShLangFragment : EShLangVertex;
  glslang::TShader shader(stage);
  const char* text = source.c_str();
  const int length = static_cast<int>(source.size());
  const char* name = "shader";
  // One string with an explicit length and the name "shader", which is the file name glslang puts
  // in its messages.
  shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
  // The preamble holds the #define lines built by CompileHlsl, so the defines apply to the whole
  // source.
  shader.setPreamble(preamble.c_str());
  shader.setEntryPoint(entry);
  // The HLSL front end only runs for a Vulkan client.
  shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setEnvTargetHlslFunctionality1();  // keeps the semantics as UserSemantic
  // Samplers later reads each sampler's Binding decoration as its sN register, so register mapping
  // and automatic bindings must be on here, and mapIO below applies them.
  shader.setHlslIoMapping(true);
  shader.setAutoMapLocations(true);
  shader.setAutoMapBindings(true);
  // EShMsgHlslOffsets lays out the $Global block by HLSL packing rules, which Constants relies on
  // when it reads member offsets as register positions.
  const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                 EShMsgHlslDX9Compatible | EShMsgHlslOffsets);
  // Any #include in the source makes parsing fail.
  glslang::TShader::ForbidIncluder noIncludes;
  // The parse log is appended whether or not parsing succeeds, so warnings also reach the caller.
  const bool parsed =
      shader.parse(GetDefaultResources(), 100, ENoProfile, false, false, messages, noIncludes);
  *log += shader.getInfoLog();
  if (!parsed) return false;

  glslang::TProgram program;
  program.addShader(&shader);
  const bool linked = program.link(messages);
  if (!linked) {
    *log += program.getInfoLog();
    return false;
  }
  glslang::TIntermediate* intermediate = program.getIntermediate(stage);
  // An intermediate with no entry point is reported as the named entry point being missing.
  if (!intermediate || intermediate->getNumEntryPoints() == 0) {
    *log += std::string("error: entry point '") + entry + "' not found\n";
    return false;
  }
  // mapIO assigns the locations and bindings requested by the auto-map settings; it needs the
  // linked program.
  if (!program.mapIO()) {
    *log += program.getInfoLog();
    return false;
  }
  glslang::SpvOptions options;
  options.disableOptimizer = true;
  spv::SpvBuildLogger spvLog;
  glslang::GlslangToSpv(*intermediate, *spirv, &spvLog, &options);
  const std::string messagesText = spvLog.getAllMessages();
  // GlslangToSpv returns no status, so an empty word vector is the failure signal; the logger text
  // goes to the log, or a generic message when the logger is empty.
  if (spirv->empty()) {
    *log += messagesText.empty() ? "error: no SPIR-V generated\n" : messagesText;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// SPIR-V to GLSL, with the stage interface turned into globals

struct ContextDeleter {
  // Destroying the context frees everything allocated from it, including the compiler Translator
  // keeps in c_, so that pointer is only valid while the ContextPtr in Run lives.
  void operator()(spvc_context c) const { spvc_context_destroy(c); }
};
using ContextPtr = std::unique_ptr<std::remove_pointer_t<spvc_context>, ContextDeleter>;

// "TEXCOORD3" -> ("TEXCOORD", 3); "color" -> ("COLOR", 0). The D3D10 names
// a DX9-era source may still use fold onto their DX9 counterparts.
void SplitSemantic(const std::string& raw, std::string* name, std::uint32_t* index) {
  // Uppercases, then splits off the trailing run of digits. A run longer than three digits becomes
  // index 0 and is dropped from the name, e.g. "texcoord1234" gives ("TEXCOORD", 0); the limit
  // also keeps stoul within range. An all-digit semantic leaves the name empty, which Interface
  // rejects.
  std::string upper;
  for (char c : raw) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::size_t digits = upper.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(upper[digits - 1]))) --digits;
  *name = upper.substr(0, digits);
  const std::string number = upper.substr(digits);
  *index = number.empty() || number.size() > 3 ? 0 : static_cast<std::uint32_t>(std::stoul(number));
  if (*name == "SV_TARGET") *name = "COLOR";
  if (*name == "SV_DEPTH") *name = "DEPTH";
}

// Any base type other than int, uint or bool falls back to float, e.g. (UINT32, 3) gives "uvec3"
// and (FP32, 1) gives "float".
std::string GlslTypeName(spvc_basetype base, unsigned size) {
  const char* scalar = "float";
  const char* prefix = "vec";
  switch (base) {
    case SPVC_BASETYPE_INT32: scalar = "int"; prefix = "ivec"; break;
    case SPVC_BASETYPE_UINT32: scalar = "uint"; prefix = "uvec"; break;
    case SPVC_BASETYPE_BOOLEAN: scalar = "bool"; prefix = "bvec"; break;
    default: break;
  }
  return size == 1 ? std::string(scalar) : std::string(prefix) + std::to_string(size);
}

// Splits on any whitespace; runs of blanks produce no empty words.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A stage-interface declaration as SPIRV-Cross writes it:
// [layout(...)] [flat|noperspective|centroid|smooth|sample]* in|out TYPE NAME;
bool ParseInterfaceDecl(const std::string& line, std::string* type, std::string* name) {
  // Example: "layout(location = 0) flat out ivec2 orvo_out_COLOR0;" loses everything through the
  // first ')', leaving the words flat, out, ivec2, orvo_out_COLOR0, which gives type "ivec2" and
  // name "orvo_out_COLOR0".
  std::string rest = line;
  const std::size_t first = rest.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  rest.erase(0, first);
  if (rest.rfind("layout", 0) == 0) {
    const std::size_t close = rest.find(')');
    if (close == std::string::npos) return false;
    rest.erase(0, close + 1);
  }
  const std::size_t semi = rest.find(';');
  // Only spaces, tabs or '\r' may follow the ';', so a line holding more code than one declaration
  // is not taken.
  if (semi == std::string::npos || rest.find_first_not_of(" \t\r", semi + 1) != std::string::npos) return false;
  rest.erase(semi);
  std::vector<std::string> words = Words(rest);
  if (words.size() < 3) return false;
  // The direction is always third from the end; every word before it must be an interpolation
  // qualifier, otherwise the line is not treated as an interface declaration.
  const std::string& dir = words[words.size() - 3];
  if (dir != "in" && dir != "out") return false;
  static const std::set<std::string> kQualifiers = {"flat", "noperspective", "centroid", "smooth", "sample"};
  for (std::size_t i = 0; i + 3 < words.size(); ++i)
    if (!kQualifiers.count(words[i])) return false;
  *type = words[words.size() - 2];
  *name = words.back();
  return true;
}

// "uniform vec4 NAME[COUNT];"
bool ParseConstantsDecl(const std::string& line, std::string* name) {
  // Example: "uniform vec4 vs_c[256];" gives the name "vs_c"; every character between '[' and the
  // final "];" must be a digit.
  static const std::string kHead = "uniform vec4 ";
  if (line.rfind(kHead, 0) != 0 || line.size() < kHead.size() + 4 || line.back() != ';') return false;
  const std::size_t open = line.find('[', kHead.size());
  if (open == std::string::npos || line[line.size() - 2] != ']') return false;
  for (std::size_t i = open + 1; i + 2 < line.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  *name = line.substr(kHead.size(), open - kHead.size());
  return true;
}

// Turns glslang's SPIR-V for one entry point into a ShaderBlob. Run is the only public call; it
// creates and owns the SPIRV-Cross context, and c_ points into that context only while Run
// executes. profile_ is a reference, so the Translator must not outlive the Profile it was given.
class Translator {
 public:
  Translator(const Profile& profile, std::string* log) : profile_(profile), log_(log) {}

  bool Run(const std::vector<unsigned>& spirv, ShaderBlob* out) {
    spvc_context raw = nullptr;
    // Error always returns false, so each failure both logs and ends Run.
    if (spvc_context_create(&raw) != SPVC_SUCCESS) return Error("cannot create the translator");
    ContextPtr ctx(raw);
    // The callback appends SPIRV-Cross's own messages to the same log, ahead of the summary line
    // that Error adds.
    spvc_context_set_error_callback(
        raw, [](void* user, const char* msg) { *static_cast<std::string*>(user) += std::string(msg) + "\n"; },
        log_);
    spvc_parsed_ir ir = nullptr;
    // TAKE_OWNERSHIP hands the parsed IR to the compiler, so the IR is not used again after this
    // call.
    if (spvc_context_parse_spirv(raw, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(raw, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &c_) !=
            SPVC_SUCCESS)
      return Error("cannot read the generated SPIR-V");
    spvc_compiler_options options = nullptr;
    spvc_compiler_create_compiler_options(c_, &options);
    // SplitSource drops the #version line, so the version set here only decides which GLSL
    // constructs SPIRV-Cross emits.
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
    spvc_compiler_install_compiler_options(c_, options);

    // Only what the entry point uses: a file's other entry points declare
    // samplers and constants this one must not claim.
    spvc_set active = nullptr;
    spvc_resources resources = nullptr;
    // Enabling only the active set also limits which interface variables SPIRV-Cross declares in
    // the GLSL, so SplitSource sees only this entry point's varyings.
    if (spvc_compiler_get_active_interface_variables(c_, &active) != SPVC_SUCCESS ||
        spvc_compiler_set_enabled_interface_variables(c_, active) != SPVC_SUCCESS ||
        spvc_compiler_create_shader_resources_for_active_variables(c_, &resources, active) != SPVC_SUCCESS)
      return Error("cannot reflect the shader");
    ShaderBlob blob;
    blob.versionToken = profile_.versionToken;
    // Every rename must happen before spvc_compiler_compile below, and Constants must set
    // constantRegisters before SplitSource reads it. Unsupported runs first, so rejected resource
    // kinds stop before anything is renamed.
    if (!Unsupported(resources) || !Constants(resources, &blob) || !Samplers(resources, &blob) ||
        !Interface(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, false, &blob) ||
        !Interface(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, true, &blob))
      return false;

    const char* glsl = nullptr;
    if (spvc_compiler_compile(c_, &glsl) != SPVC_SUCCESS || !glsl) return Error("translation to GLSL failed");
    if (!SplitSource(glsl, &blob)) return false;
    *out = std::move(blob);
    return true;
  }

 private:
  bool Error(const std::string& what) {
    *log_ += "error: " + what + "\n";
    return false;
  }

  // Vertex names get "vs_" and pixel names none, so the sampler uniforms of the two stages differ:
  // "orvo_vs_s0" against "orvo_s0".
  const char* Prefix() const { return profile_.pixel ? "" : "vs_"; }
  const char* ConstantsName() const { return profile_.pixel ? kPixelConstants : kVertexConstants; }

  // Fails on the first listed kind that has any active resource, naming it in the message.
  bool Unsupported(spvc_resources resources) {
    static constexpr std::pair<spvc_resource_type, const char*> kKinds[] = {
        {SPVC_RESOURCE_TYPE_STORAGE_BUFFER, "structured buffers"},
        {SPVC_RESOURCE_TYPE_STORAGE_IMAGE, "writable textures"},
        {SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, "texture objects without a sampler"},
        {SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS, "sampler objects without a texture"},
        {SPVC_RESOURCE_TYPE_PUSH_CONSTANT, "push constants"},
    };
    for (const auto& [kind, what] : kKinds) {
      const spvc_reflected_resource* list = nullptr;
      size_t count = 0;
      spvc_resources_get_resource_list_for_type(resources, kind, &list, &count);
      if (count) return Error(std::string(what) + " are not supported by Direct3D 9 profiles");
    }
    return true;
  }

  // The global constants form one block whose member offsets are the
  // register numbers times 16; flattened, it is `vec4 vs_c[N]` (or ps_c)
  // indexed by register number.
  bool Constants(spvc_resources resources, ShaderBlob* blob) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
    // No uniform buffer means the entry point reads no global constants and constantRegisters is
    // left as it was.
    if (count == 0) return true;
    // glslang collects HLSL globals into a block named "$Global", so any other block, or more than
    // one, comes from an explicit constant buffer.
    if (count > 1 || std::strcmp(list[0].name, "$Global") != 0)
      return Error("constant buffers are not supported; declare constants as globals");
    // Both the variable and its block type take the stage's constants name, so the flattened array
    // carries it and SplitSource can match it.
    spvc_compiler_set_name(c_, list[0].id, ConstantsName());
    spvc_compiler_set_name(c_, list[0].base_type_id, ConstantsName());
    // Only the registers this entry point reads count: the block holds every
    // global of the file, including the other stage's constants.
    const spvc_buffer_range* ranges = nullptr;
    size_t rangeCount = 0;
    if (spvc_compiler_get_active_buffer_ranges(c_, list[0].id, &ranges, &rangeCount) != SPVC_SUCCESS)
      return Error("cannot lay out the constants");
    // A range's size is measured to the next member in declaration order,
    // which says nothing when registers are not declared in order; the
    // member's own size does.
    spvc_type block = spvc_compiler_get_type_handle(c_, list[0].base_type_id);
    std::size_t bytes = 0;
    // Example: active members at offset 0 (a vec4, 16 bytes) and offset 160 (a float, 4 bytes)
    // give bytes = max(16, 164) = 164 and registers = (164 + 15) / 16 = 11, i.e. c0 to c10.
    for (size_t i = 0; i < rangeCount; ++i) {
      unsigned offset = 0;
      size_t size = 0;
      if (spvc_compiler_type_struct_member_offset(c_, block, ranges[i].index, &offset) != SPVC_SUCCESS ||
          spvc_compiler_get_declared_struct_member_size(c_, block, ranges[i].index, &size) != SPVC_SUCCESS)
        return Error("cannot lay out the constants");
      bytes = std::max(bytes, static_cast<std::size_t>(offset) + size);
    }
    const std::size_t registers = (bytes + 15) / 16;
    // The message names the highest register read, registers - 1, against the profile's last
    // register.
    if (registers > profile_.maxConstantRegisters)
      return Error("constant register c" + std::to_string(registers - 1) + " is out of range for the profile (c0-c" +
                   std::to_string(profile_.maxConstantRegisters - 1) + ")");
    // Flattening turns the block into a `uniform vec4 NAME[N]` sized for the whole block;
    // SplitSource later shrinks N to the registers counted here.
    if (spvc_compiler_flatten_buffer_block(c_, list[0].id) != SPVC_SUCCESS)
      return Error("cannot flatten the constants");
    blob->constantRegisters = static_cast<std::uint32_t>(registers);
    return true;
  }

  bool Samplers(spvc_resources resources, ShaderBlob* blob) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    // Only combined image-samplers are collected, because separate images and samplers were
    // already rejected in Unsupported.
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
    std::set<std::uint32_t> used;
    for (size_t i = 0; i < count; ++i) {
      spvc_type type = spvc_compiler_get_type_handle(c_, list[i].type_id);
      if (spvc_type_get_num_array_dimensions(type) != 0) return Error("sampler arrays are not supported");
      ShaderSampler s;
      // The binding assigned by mapIO is taken as the sampler's sN register.
      s.reg = spvc_compiler_get_decoration(c_, list[i].id, SpvDecorationBinding);
      // Vertex profiles other than vs_3_0 have a limit of 0, so any sampler fails there.
      if (s.reg >= profile_.maxSamplers)
        return Error(std::string("sampler '") + list[i].name + "' uses register s" + std::to_string(s.reg) +
                     ", out of range for the profile");
      // insert returns false in `.second` when the register is already in the set.
      if (!used.insert(s.reg).second)
        return Error("two samplers share register s" + std::to_string(s.reg));
      if (spvc_type_get_image_arrayed(type)) return Error("array textures are not supported");
      switch (spvc_type_get_image_dimension(type)) {
        case SpvDim1D: s.dim = SamplerDim::Tex1D; break;
        case SpvDim2D: s.dim = SamplerDim::Tex2D; break;
        case SpvDim3D: s.dim = SamplerDim::Tex3D; break;
        case SpvDimCube: s.dim = SamplerDim::Cube; break;
        default: return Error(std::string("unsupported sampler type of '") + list[i].name + "'");
      }
      // Example: a pixel sampler at s2 becomes "orvo_s2" and a vertex sampler at s0 becomes
      // "orvo_vs_s0"; the rename is applied before compiling so the GLSL uses that name.
      s.uniform = std::string("orvo_") + Prefix() + "s" + std::to_string(s.reg);
      spvc_compiler_set_name(c_, list[i].id, s.uniform.c_str());
      blob->samplers.push_back(s);
    }
    // Sorted by register, so the blob lists samplers in register order whatever order reflection
    // returned.
    std::sort(blob->samplers.begin(), blob->samplers.end(),
              [](const ShaderSampler& a, const ShaderSampler& b) { return a.reg < b.reg; });
    return true;
  }

  bool Interface(spvc_resources resources, spvc_resource_type kind, bool output, ShaderBlob* blob) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(resources, kind, &list, &count);
    for (size_t i = 0; i < count; ++i) {
      const spvc_variable_id id = list[i].id;
      // Built-ins such as the position output carry no user semantic and stay GLSL built-ins, so
      // they get no entry.
      if (spvc_compiler_has_decoration(c_, id, SpvDecorationBuiltIn)) continue;
      // The semantic string is available only because HLSL functionality1 was enabled in
      // HlslToSpirv.
      const char* semantic = spvc_compiler_get_decoration_string(c_, id, SpvDecorationUserSemantic);
      if (!semantic || !*semantic) return Error(std::string("'") + list[i].name + "' has no semantic");
      ShaderInterfaceEntry e;
      e.output = output;
      SplitSemantic(semantic, &e.semantic, &e.index);
      // The semantic is pasted into a GLSL variable name, so it must be non-empty and hold only
      // letters, digits and '_'.
      bool identifier = !e.semantic.empty();
      for (char c : e.semantic) identifier = identifier && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
      if (!identifier) return Error(std::string("bad semantic '") + semantic + "'");
      spvc_type declared = spvc_compiler_get_type_handle(c_, list[i].type_id);
      spvc_type base = spvc_compiler_get_type_handle(c_, list[i].base_type_id);
      // Array dimensions are read from the declared type, while vector and matrix shape are read
      // from the base type.
      if (spvc_type_get_num_array_dimensions(declared) != 0 || spvc_type_get_columns(base) != 1)
        return Error(std::string("semantic ") + semantic + ": arrays and matrices are not supported here");
      const spvc_basetype bt = spvc_type_get_basetype(base);
      switch (bt) {
        case SPVC_BASETYPE_FP32: e.kind = ShaderBaseKind::Float; break;
        case SPVC_BASETYPE_INT32: e.kind = ShaderBaseKind::Int; break;
        case SPVC_BASETYPE_UINT32: e.kind = ShaderBaseKind::UInt; break;
        case SPVC_BASETYPE_BOOLEAN: e.kind = ShaderBaseKind::Bool; break;
        default: return Error(std::string("semantic ") + semantic + ": unsupported type");
      }
      e.components = spvc_type_get_vector_size(base);
      if (e.components < 1 || e.components > 4) return Error(std::string("semantic ") + semantic + ": bad size");
      e.glslType = GlslTypeName(bt, e.components);
      // Pixel outputs may only be COLOR0 to COLOR3, after SV_TARGET has been folded to COLOR; a
      // DEPTH or SV_DEPTH output is rejected.
      if (profile_.pixel && output && e.semantic != "COLOR")
        return Error(std::string("pixel shader output semantic ") + semantic + " is not supported");
      if (profile_.pixel && output && e.index > 3)
        return Error(std::string("pixel shader output ") + semantic + " is out of range");
      // Find matches direction, name and index, so an input and an output may share TEXCOORD0,
      // while "color" and "COLOR0" on the same side collide as (COLOR, 0).
      if (blob->Find(output, e.semantic, e.index))
        return Error(std::string("semantic ") + semantic + " is used twice");
      // Example: input TEXCOORD3 becomes "orvo_in_TEXCOORD3".
      e.variable = std::string(output ? "orvo_out_" : "orvo_in_") + e.semantic + std::to_string(e.index);
      spvc_compiler_set_name(c_, id, e.variable.c_str());
      blob->entries.push_back(e);
    }
    return true;
  }

  // Splits the translated source into its #extension lines and a body in
  // which the interface declarations are plain globals and main is renamed.
  bool SplitSource(const std::string& glsl, ShaderBlob* blob) {
    // pending holds every renamed interface variable; each must be met once as a declaration line,
    // or the check after the loop fails.
    std::set<std::string> pending;
    for (const ShaderInterfaceEntry& e : blob->entries) pending.insert(e.variable);
    std::istringstream in(glsl);
    std::string line, body, extensions;
    bool mainFound = false;
    while (std::getline(in, line)) {
      if (line.rfind("#version", 0) == 0) continue;
      if (line.rfind("#extension", 0) == 0) {
        extensions += line + "\n";
        continue;
      }
      std::string type, name;
      // erase returns the count removed, so a declaration of any other variable, or a second one
      // of the same name, falls through unchanged. A match keeps only type and name, e.g.
      // "layout(location = 0) in vec4 orvo_in_TEXCOORD0;" becomes "vec4 orvo_in_TEXCOORD0;".
      if (ParseInterfaceDecl(line, &type, &name) && pending.erase(name)) {
        body += type + " " + name + ";\n";
        continue;
      }
      // The flattened block is declared as large as the file's globals;
      // this stage only needs the registers it reads.
      if (blob->constantRegisters && ParseConstantsDecl(line, &name) && name == ConstantsName()) {
        body += "uniform vec4 " + name + "[" + std::to_string(blob->constantRegisters) + "];\n";
        continue;
      }
      // The match is exact, so the line must hold nothing but "void main()".
      if (line == "void main()") {
        body += "void orvo_main()\n";
        mainFound = true;
        continue;
      }
      body += line + "\n";
    }
    if (!mainFound || !pending.empty()) return Error("unexpected shape of the translated source");
    blob->extensions = extensions;
    blob->body = body;
    return true;
  }

  const Profile& profile_;
  std::string* log_;
  spvc_compiler c_ = nullptr;
};

}  // namespace

// Fills `out` only on success; on failure `log` is never empty.
bool CompileHlsl(const char* source, std::size_t size,
                 const std::vector<std::pair<std::string, std::string>>& defines, const char* entryPoint,
                 const char* profileName, ShaderBlob* out, std::string* log) {
  // The log is cleared first; the early failures replace it rather than append.
  log->clear();
  Profile profile;
  if (!ParseProfile(profileName, &profile)) {
    *log = std::string("error: unsupported profile '") + (profileName ? profileName : "") + "'\n";
    return false;
  }
  if (!entryPoint || !*entryPoint) {
    *log = "error: no entry point given\n";
    return false;
  }
  std::string preamble;
  // Each pair becomes "#define NAME VALUE"; an empty value still gives a valid define.
  for (const auto& [name, value] : defines) preamble += "#define " + name + " " + value + "\n";
  const std::string text = PrepareHlslSource(source, size);
  std::vector<unsigned> spirv;
  // Short-circuit: Translator runs only when SPIR-V was produced, and the temporary borrows
  // `profile` only for this expression.
  bool ok = HlslToSpirv(text, preamble, entryPoint, profile.pixel, &spirv, log) &&
            Translator(profile, log).Run(spirv, out);
  // A log holding only spaces and newlines is replaced, which keeps the promise of a non-empty
  // log.
  if (!ok && log->find_first_not_of(" \n") == std::string::npos) *log = "error: compilation failed\n";
  return ok;
}

}  // namespace plat::hlsl
