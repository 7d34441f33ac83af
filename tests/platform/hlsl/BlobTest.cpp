/*
 * Builds one shader blob by hand, serializes it to DWORD words and checks that ParseShaderBlob
 * restores every field. It then checks that the parser refuses every truncation, a set of
 * single-word corruptions, trailing bytes, a null buffer and names that are not identifiers. Each
 * refusal case starts from the same Sample(), so each failure comes from the one altered word or
 * length. ShaderBlobSize reads the blob's byte size back from the serialized words.
 */
#include "ShaderBlob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace plat::hlsl;

// Three interface entries and one cube sampler on register 2, so the round trip covers both
// directions, both base kinds and a sampler whose register is not zero.
ShaderBlob Sample() {
  ShaderBlob b;
  b.versionToken = 0xFFFF0300u;
  b.constantRegisters = 32;
  b.entries.push_back({false, "TEXCOORD", 1, 2, ShaderBaseKind::Float, "vec2", "orvo_in_TEXCOORD1"});
  b.entries.push_back({true, "COLOR", 0, 4, ShaderBaseKind::Float, "vec4", "orvo_out_COLOR0"});
  b.entries.push_back({false, "BLENDINDICES", 0, 3, ShaderBaseKind::Int, "ivec3", "orvo_in_BLENDINDICES0"});
  b.samplers.push_back({2, SamplerDim::Cube, "orvo_s2"});
  b.extensions = "#extension GL_ARB_x : require\n";
  b.body = "vec4 orvo_out_COLOR0;\nvoid orvo_main() {}\n";  // 42 bytes: exercises padding
  return b;
}

TEST(ShaderBlob, RoundTrip) {
  const ShaderBlob in = Sample();
  const std::vector<DWORD> words = SerializeShaderBlob(in);
  // The version token is the first word; CompileTest pairs this token with ps_3_0, which is why
  // IsPixelShader holds below.
  EXPECT_EQ(words[0], 0xFFFF0300u);
  // ShaderBlobSize returns bytes, hence the word count times 4.
  EXPECT_EQ(ShaderBlobSize(words.data()), words.size() * 4);
  ShaderBlob out;
  std::string error;
  ASSERT_TRUE(ParseShaderBlob(words.data(), words.size() * 4, &out, &error)) << error;
  EXPECT_TRUE(out.IsPixelShader());
  EXPECT_FALSE(out.IsVertexShader());
  EXPECT_EQ(out.constantRegisters, 32u);
  ASSERT_EQ(out.entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out.entries[i].output, in.entries[i].output);
    EXPECT_EQ(out.entries[i].semantic, in.entries[i].semantic);
    EXPECT_EQ(out.entries[i].index, in.entries[i].index);
    EXPECT_EQ(out.entries[i].components, in.entries[i].components);
    EXPECT_EQ(out.entries[i].kind, in.entries[i].kind);
    EXPECT_EQ(out.entries[i].glslType, in.entries[i].glslType);
    EXPECT_EQ(out.entries[i].variable, in.entries[i].variable);
  }
  ASSERT_EQ(out.samplers.size(), 1u);
  EXPECT_EQ(out.samplers[0].reg, 2u);
  EXPECT_EQ(out.samplers[0].dim, SamplerDim::Cube);
  EXPECT_EQ(out.samplers[0].uniform, "orvo_s2");
  EXPECT_EQ(out.extensions, in.extensions);
  EXPECT_EQ(out.body, in.body);
  // Find matches direction, semantic and index together: a wrong direction or a wrong index each
  // gives nullptr.
  EXPECT_NE(out.Find(false, "TEXCOORD", 1), nullptr);
  EXPECT_EQ(out.Find(true, "TEXCOORD", 1), nullptr);
  EXPECT_EQ(out.Find(false, "TEXCOORD", 0), nullptr);
}

TEST(ShaderBlob, EveryTruncationIsRefused) {
  const std::vector<DWORD> words = SerializeShaderBlob(Sample());
  const std::size_t size = words.size() * 4;
  // Every length from 0 up to one byte short of the full blob must fail.
  for (std::size_t cut = 0; cut < size; ++cut) {
    // The size field is patched to match, so only the content is short.
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(words.data()),
                            reinterpret_cast<const BYTE*>(words.data()) + cut);
    // Below 16 bytes the size field at byte offset 12 (word 3) is not fully present, so those cuts
    // go unpatched.
    if (cut >= 16) {
      const DWORD c = static_cast<DWORD>(cut);
      std::memcpy(bytes.data() + 12, &c, 4);
    }
    ShaderBlob out;
    EXPECT_FALSE(ParseShaderBlob(bytes.data(), bytes.size(), &out)) << "cut at " << cut;
  }
}

// One single-word overwrite of a good blob: the index of the word and the value written there.
struct Corruption {
  const char* name;
  std::size_t word;
  DWORD value;
};

TEST(ShaderBlob, CorruptHeadersAndRecordsAreRefused) {
  const std::vector<DWORD> good = SerializeShaderBlob(Sample());
  // Word indices follow the serialized layout the case names give: 0 version, 1 magic, 2 format, 3
  // byte size, 5 and 6 the entry and sampler counts, then fields of the first record (direction 7,
  // component count 9, base kind 10, first string length 11).
  const Corruption kCases[] = {
      {"not a shader token", 0, 0x12340300u},
      {"magic", 1, 0x44584243u},
      {"format", 2, 2},
      {"size larger than the buffer", 3, static_cast<DWORD>(good.size() * 4 + 4)},
      {"huge entry count", 5, 0x40000000u},
      {"huge sampler count", 6, 0xFFFFFFFFu},
      {"direction", 7, 2},
      {"component count 0", 9, 0},
      {"component count 5", 9, 5},
      {"base kind", 10, 9},
      {"string length past the end", 11, 0x7FFFFFFFu},
  };
  for (const Corruption& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<DWORD> words = good;
    words[c.word] = c.value;
    ShaderBlob out;
    EXPECT_FALSE(ParseShaderBlob(words.data(), words.size() * 4, &out));
  }
  std::vector<DWORD> extra = good;
  extra.push_back(0);
  // The size word is raised to cover the extra zero word, so only the unread trailing bytes can
  // cause the refusal.
  extra[3] = static_cast<DWORD>(extra.size() * 4);
  ShaderBlob out;
  EXPECT_FALSE(ParseShaderBlob(extra.data(), extra.size() * 4, &out)) << "trailing bytes";
  EXPECT_FALSE(ParseShaderBlob(nullptr, 64, &out));
  // A null blob reports size 0 rather than being read.
  EXPECT_EQ(ShaderBlobSize(nullptr), 0u);
}

TEST(ShaderBlob, NamesMustBeIdentifiers) {
  // Names end up in generated GLSL; anything else could change its meaning.
  const char* kBad[] = {"", "a;b", "x y", "9a", "vec4(1)"};
  for (const char* bad : kBad) {
    // Fields 0 to 2 are strings of the first entry and field 3 is the sampler's uniform;
    // SerializeShaderBlob writes them as given, so only the parser can refuse them.
    for (int field = 0; field < 4; ++field) {
      SCOPED_TRACE(testing::Message() << "'" << bad << "' in field " << field);
      ShaderBlob b = Sample();
      switch (field) {
        case 0: b.entries[0].semantic = bad; break;
        case 1: b.entries[0].glslType = bad; break;
        case 2: b.entries[0].variable = bad; break;
        default: b.samplers[0].uniform = bad; break;
      }
      const std::vector<DWORD> words = SerializeShaderBlob(b);
      ShaderBlob out;
      EXPECT_FALSE(ParseShaderBlob(words.data(), words.size() * 4, &out));
    }
  }
}

}  // namespace
