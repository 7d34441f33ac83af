/*
 * Serializes a ShaderBlob into words and parses them back with validation. The layout is a
 * seven-word header (version token, magic, format, total byte size, constant registers, entry
 * count, sampler count), then four words and three strings per entry, two words and one string per
 * sampler, then the extensions and body strings. Each string is a length word followed by its
 * bytes, zero-padded to a whole word. Writer and Reader implement this encoding;
 * SerializeShaderBlob fills in the size word last, and ParseShaderBlob checks it against the
 * buffer size.
 */
#include "ShaderBlob.h"

#include <cstring>

namespace plat::hlsl {

// Linear search; the returned pointer points into `entries` and is invalidated when the vector
// grows.
const ShaderInterfaceEntry* ShaderBlob::Find(bool output, const std::string& semantic,
                                             std::uint32_t index) const {
  for (const ShaderInterfaceEntry& e : entries)
    if (e.output == output && e.index == index && e.semantic == semantic) return &e;
  return nullptr;
}

namespace {

constexpr std::size_t kHeaderWords = 7;

class Writer {
 public:
  void Word(DWORD w) { words_.push_back(w); }
  // Example: "abc" takes one length word (3) and (3 + 3) / 4 = 1 data word; resize zero-fills it,
  // so the fourth byte is 0.
  void String(const std::string& s) {
    Word(static_cast<DWORD>(s.size()));
    const std::size_t first = words_.size();
    words_.resize(first + (s.size() + 3) / 4, 0);
    if (!s.empty()) std::memcpy(words_.data() + first, s.data(), s.size());
  }
  std::vector<DWORD>& words() { return words_; }

 private:
  std::vector<DWORD> words_;
};

class Reader {
 public:
  Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
  bool Word(DWORD* w) {
    // pos_ never exceeds size_, so the subtraction cannot wrap.
    if (size_ - pos_ < 4) return false;
    std::memcpy(w, data_ + pos_, 4);
    pos_ += 4;
    return true;
  }
  bool String(std::string* s) {
    DWORD len = 0;
    if (!Word(&len)) return false;
    // The length is rounded up to a multiple of four, e.g. 5 gives 8, because the writer pads
    // every string to whole words.
    const std::size_t padded = (static_cast<std::size_t>(len) + 3) & ~std::size_t{3};
    if (size_ - pos_ < padded) return false;
    s->assign(reinterpret_cast<const char*>(data_ + pos_), len);
    pos_ += padded;
    return true;
  }
  std::size_t remaining() const { return size_ - pos_; }

 private:
  const BYTE* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Names are pasted into generated GLSL, so only identifiers are accepted.
bool IsIdentifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// `error` may be null; the return value alone then reports the failure.
bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::vector<DWORD> SerializeShaderBlob(const ShaderBlob& blob) {
  Writer w;
  w.Word(blob.versionToken);
  w.Word(kShaderBlobMagic);
  w.Word(kShaderBlobFormat);
  w.Word(0);  // size, filled in below
  w.Word(blob.constantRegisters);
  w.Word(static_cast<DWORD>(blob.entries.size()));
  w.Word(static_cast<DWORD>(blob.samplers.size()));
  for (const ShaderInterfaceEntry& e : blob.entries) {
    w.Word(e.output ? 1 : 0);
    w.Word(e.index);
    w.Word(e.components);
    w.Word(static_cast<DWORD>(e.kind));
    w.String(e.semantic);
    w.String(e.glslType);
    w.String(e.variable);
  }
  for (const ShaderSampler& s : blob.samplers) {
    w.Word(s.reg);
    w.Word(static_cast<DWORD>(s.dim));
    w.String(s.uniform);
  }
  w.String(blob.extensions);
  w.String(blob.body);
  std::vector<DWORD>& words = w.words();
  // The size covers the whole blob in bytes, header included, e.g. no entries or samplers and two
  // empty strings give 9 words, 36 bytes.
  words[3] = static_cast<DWORD>(words.size() * 4);
  return std::move(words);
}

// Reads the header through a bare pointer with no length, so at least four words must be readable.
// Returns the recorded byte size, or 0 when the magic or format differ or the size is smaller than
// the header or not a multiple of four.
std::size_t ShaderBlobSize(const DWORD* code) {
  if (!code || code[1] != kShaderBlobMagic || code[2] != kShaderBlobFormat) return 0;
  const DWORD size = code[3];
  if (size < kHeaderWords * 4 || size % 4 != 0) return 0;
  return size;
}

bool ParseShaderBlob(const void* data, std::size_t size, ShaderBlob* out, std::string* error) {
  // Checking the header length first guarantees the seven Word reads below succeed, which is why
  // their results are not tested.
  if (!data || size < kHeaderWords * 4) return Fail(error, "shorter than a blob header");
  Reader r(static_cast<const BYTE*>(data), size);
  DWORD token = 0, magic = 0, format = 0, total = 0, regs = 0, entryCount = 0, samplerCount = 0;
  r.Word(&token);
  r.Word(&magic);
  r.Word(&format);
  r.Word(&total);
  r.Word(&regs);
  r.Word(&entryCount);
  r.Word(&samplerCount);
  if (magic != kShaderBlobMagic || format != kShaderBlobFormat) return Fail(error, "not a shader blob");
  // The high 16 bits select the stage, as ParseProfile's OR of stage token and version implies.
  const DWORD kind = token & 0xFFFF0000u;
  if (kind != kVertexShaderToken && kind != kPixelShaderToken) return Fail(error, "bad version token");
  if (total != size) return Fail(error, "recorded size differs from the buffer size");
  // Each entry needs at least 7 words, each sampler 3; this bounds the
  // counts before anything is allocated for them.
  if (entryCount > r.remaining() / 28 || samplerCount > r.remaining() / 12)
    return Fail(error, "counts exceed the blob");

  ShaderBlob blob;
  blob.versionToken = token;
  blob.constantRegisters = regs;
  blob.entries.resize(entryCount);
  for (ShaderInterfaceEntry& e : blob.entries) {
    DWORD dir = 0, index = 0, comps = 0, base = 0;
    if (!r.Word(&dir) || !r.Word(&index) || !r.Word(&comps) || !r.Word(&base) ||
        !r.String(&e.semantic) || !r.String(&e.glslType) || !r.String(&e.variable))
      return Fail(error, "truncated interface entry");
    // The direction, size, base and dimension ranges are checked before the enum casts, and every
    // name is rechecked as an identifier because it is later pasted into GLSL.
    if (dir > 1 || comps < 1 || comps > 4 || base > 3 || !IsIdentifier(e.semantic) ||
        !IsIdentifier(e.glslType) || !IsIdentifier(e.variable))
      return Fail(error, "bad interface entry");
    e.output = dir == 1;
    e.index = index;
    e.components = comps;
    e.kind = static_cast<ShaderBaseKind>(base);
  }
  blob.samplers.resize(samplerCount);
  for (ShaderSampler& s : blob.samplers) {
    DWORD reg = 0, dim = 0;
    if (!r.Word(&reg) || !r.Word(&dim) || !r.String(&s.uniform)) return Fail(error, "truncated sampler");
    if (dim < 1 || dim > 4 || !IsIdentifier(s.uniform)) return Fail(error, "bad sampler");
    s.reg = reg;
    s.dim = static_cast<SamplerDim>(dim);
  }
  if (!r.String(&blob.extensions) || !r.String(&blob.body)) return Fail(error, "truncated source");
  // The blob must consume the buffer exactly; any leftover bytes fail the parse.
  if (r.remaining() != 0) return Fail(error, "trailing bytes");
  *out = std::move(blob);
  return true;
}

}  // namespace plat::hlsl
