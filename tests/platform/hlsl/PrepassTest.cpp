/*
 * Checks PrepareHlslSource against a table of inputs and expected outputs. Both sides pass through
 * Squeeze, so blanks may differ freely but line breaks must match. Further tests feed CRLF input
 * and check that the line count and the byte offset of the code after removed blocks are kept, and
 * that null, empty and padding-only input give an empty string.
 */
#include "HlslPrepass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using plat::hlsl::PrepareHlslSource;

std::string Prepare(const std::string& s) { return PrepareHlslSource(s.data(), s.size()); }

// Collapses runs of blanks so expectations read naturally; line breaks stay.
std::string Squeeze(const std::string& s) {
  // Each space that follows nothing, another space or a line break is dropped, and a space before
  // a line break is taken back. For example "a  \n b" becomes "a\nb", so blanks left where text
  // was removed cannot cause a mismatch.
  std::string out;
  for (char c : s) {
    if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) continue;
    if (c == '\n' && !out.empty() && out.back() == ' ') out.pop_back();
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct Case {
  const char* name;
  std::string input;
  std::string expected;  // squeezed
};

// Inputs with embedded zero bytes are built with an explicit length, because a plain literal would
// end at the first zero. Each expectation keeps one line break for every line break of a removed
// block: "technique with passes" removes eight lines and leaves eight breaks before "float y;".
const Case kCases[] = {
    {"plain source untouched", "float4 PS() : COLOR { return 1; }", "float4 PS() : COLOR { return 1; }"},
    {"byte-order mark", "\xEF\xBB\xBF" "float x;", "float x;"},
    {"trailing end-of-file bytes", std::string("float x;\n\x1A\x1A\0\0", 13), "float x;\n"},
    {"only trailing padding goes", std::string("float x;\x1A\0y", 11), std::string("float x;\x1A\0y", 11)},
    {"technique with passes",
     "float4 PS() : COLOR { return 1; }\ntechnique T0\n{\n  pass P0\n  {\n    PixelShader = compile ps_2_0 PS();\n  }\n}\nfloat y;",
     "float4 PS() : COLOR { return 1; }\n\n\n\n\n\n\n\nfloat y;"},
    {"technique with annotations", "technique T < string note = \"a; b\"; > { pass { } }\nfloat z;", "\nfloat z;"},
    {"technique keyword in any case", "Technique T { pass { } } float z;", "float z;"},
    {"sampler_state initialiser",
     "sampler2D s : register(s1) = sampler_state\n{\n  Texture = <tex>;\n  MinFilter = Linear;\n};",
     "sampler2D s : register(s1)\n\n\n\n;"},
    {"texture object declaration", "texture tex0 < string file = \"a.png\"; >;\nsampler2D s;", "\nsampler2D s;"},
    {"texture2D object declaration", "float a; texture2D t;", "float a;"},
    {"texture as a member name is kept", "struct S { float texture; };", "struct S { float texture; };"},
    {"comments are not scanned", "// technique T { }\n/* sampler_state { } */ float q;",
     "// technique T { }\n/* sampler_state { } */ float q;"},
    {"preprocessor lines are not scanned", "#define technique X\nfloat q;", "#define technique X\nfloat q;"},
    {"unclosed technique left for the compiler", "technique T { pass P {", "technique T { pass P {"},
};

TEST(HlslPrepass, TableOfSources) {
  for (const Case& c : kCases) {
    // The trace names the failing case, since every case runs inside one test.
    SCOPED_TRACE(c.name);
    const std::string out = Prepare(c.input);
    EXPECT_EQ(Squeeze(out), Squeeze(c.expected));
  }
}

TEST(HlslPrepass, KeepsLineNumbers) {
  const std::string src =
      "technique T\r\n{\r\n  pass P\r\n  {\r\n  }\r\n}\r\nsampler2D s = sampler_state\r\n{\r\n};\r\nfloat4 x;\r\n";
  const std::string out = Prepare(src);
  // Only '\n' is counted, so each CRLF pair must still end in a line break. An equal find() offset
  // for "float4 x;" means everything before it keeps its exact byte length.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(src.begin(), src.end(), '\n'));
  EXPECT_EQ(out.find("float4 x;"), src.find("float4 x;"));
}

TEST(HlslPrepass, EmptyAndNull) {
  // Null with size zero gives an empty result. So does input that consists only of the byte-order
  // mark or only of trailing padding bytes.
  EXPECT_EQ(PrepareHlslSource(nullptr, 0), "");
  EXPECT_EQ(Prepare("\xEF\xBB\xBF"), "");
  EXPECT_EQ(Prepare(std::string("\0\x1A", 2)), "");
}

}  // namespace
