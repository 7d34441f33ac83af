/*
 * Pins down the value behaviour of DisplayParams. A default record has all eight floats at exactly
 * 1.0f and both texture names empty. Equality looks at every float and both names, and copies own
 * their data. The tests require the floats to compare with ==, so a NaN makes records unequal and
 * signed zeros compare equal. Names must match as exact wide-character sequences.
 */
#include "DisplayParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(DisplayParams, DefaultIsTheNeutralSetting) {
  const DisplayParams p;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.c28[i], 1.0f);
    EXPECT_EQ(p.c27[i], 1.0f);
  }
  EXPECT_TRUE(p.texture1.empty());
  EXPECT_TRUE(p.texture2.empty());
  // Two default records must compare equal: the other tests start here and change a single field.
  EXPECT_TRUE(p == DisplayParams());
}

// One named way to move a single field off its default; the name goes to SCOPED_TRACE so a failure
// says which change broke equality.
struct Difference {
  const char* name;
  void (*change)(DisplayParams&);
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 1.0000001f is the next float above 1.0f, so even the smallest step off the default must make the
// records unequal.
const Difference kDifferences[] = {
    {"c28.x 0.9", [](DisplayParams& p) { p.c28[0] = 0.9f; }},
    {"c28.w", [](DisplayParams& p) { p.c28[3] = 1.0000001f; }},
    {"c27.y", [](DisplayParams& p) { p.c27[1] = 0.0f; }},
    {"c27.w", [](DisplayParams& p) { p.c27[3] = -1.0f; }},
    {"texture1 set", [](DisplayParams& p) { p.texture1 = L"mask.png"; }},
    {"texture2 set", [](DisplayParams& p) { p.texture2 = L"mask.png"; }},
    {"texture1 one letter", [](DisplayParams& p) { p.texture1 = L"a"; }},
    {"NaN in c28", [](DisplayParams& p) { p.c28[2] = kNaN; }},
    {"NaN in c27", [](DisplayParams& p) { p.c27[0] = kNaN; }},
};

TEST(DisplayParams, AnySingleFieldMakesRecordsUnequal) {
  for (const Difference& d : kDifferences) {
    SCOPED_TRACE(d.name);
    DisplayParams changed;
    d.change(changed);
    const DisplayParams neutral;
    // Both operand orders and operator!= are checked on their own, so none of the three may
    // disagree with the others.
    EXPECT_FALSE(changed == neutral);
    EXPECT_FALSE(neutral == changed);
    EXPECT_TRUE(changed != neutral);
  }
}

TEST(DisplayParams, NamesCompareExactly) {
  struct Pair {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
  };
  // Case, a missing extension, precomposed é against e plus a combining accent, and a character
  // outside the BMP are compared by code units with no folding or normalisation; only the
  // identical pair is equal.
  const Pair pairs[] = {
      {L"Mask.png", L"mask.png", false},
      {L"mask", L"mask.png", false},
      {L"mask.png", L"mask", false},
      {L"\u00e9", L"e\u0301", false},
      {L"\U0001F600x", L"\U0001F600x", true},
  };
  for (const Pair& p : pairs) {
    // Each pair runs once on texture1 and once on texture2, picked by the conditional expression
    // used as an lvalue.
    for (int stage = 1; stage <= 2; ++stage) {
      SCOPED_TRACE(testing::Message() << "stage " << stage << " " << (p.equal ? "equal" : "unequal"));
      DisplayParams x, y;
      (stage == 1 ? x.texture1 : x.texture2) = p.a;
      (stage == 1 ? y.texture1 : y.texture2) = p.b;
      EXPECT_EQ(x == y, p.equal);
    }
  }
  // A name with an embedded NUL is longer than its prefix.
  DisplayParams x, y;
  // The length-4 constructor keeps the NUL, so the comparison must use the string's length rather
  // than stop at the first NUL.
  x.texture1 = std::wstring(L"ab\0c", 4);
  y.texture1 = L"ab";
  EXPECT_FALSE(x == y);
}

TEST(DisplayParams, NaNIsNotEqualEvenToItself) {
  DisplayParams p;
  p.c27[3] = kNaN;
  // Comparing a record with itself through a reference still fails, because NaN is unequal to NaN.
  const DisplayParams& same = p;
  EXPECT_FALSE(p == same);
  DisplayParams copy;
  copy = p;
  EXPECT_TRUE(std::isnan(copy.c27[3]));
  EXPECT_FALSE(copy == p);
}

TEST(DisplayParams, SignedZerosAreEqual) {
  DisplayParams a, b;
  a.c28[0] = 0.0f;
  b.c28[0] = -0.0f;
  EXPECT_TRUE(a == b);
}

TEST(DisplayParams, CopiesAreIndependent) {
  DisplayParams src;
  src.c28[0] = 0.95f;
  src.c28[1] = 1.05f;
  src.c27[2] = 0.5f;
  src.texture1 = L"overlay one";
  src.texture2 = std::wstring(300, L'x');  // beyond any small-string buffer

  DisplayParams assigned;
  assigned.texture1 = L"old";
  DisplayParams& r = (assigned = src);
  EXPECT_EQ(&r, &assigned);
  DisplayParams constructed(src);
  EXPECT_TRUE(assigned == src);
  EXPECT_TRUE(constructed == src);

  // Changing the source after copying, including the 300-character name, must leave both copies as
  // they were, so no storage may be shared.
  src.c28[0] = 1.1f;
  src.c27[2] = 2.0f;
  src.texture1[0] = L'O';
  src.texture2.clear();
  for (const DisplayParams* copy : {&assigned, &constructed}) {
    EXPECT_EQ(copy->c28[0], 0.95f);
    EXPECT_EQ(copy->c28[1], 1.05f);
    EXPECT_EQ(copy->c27[2], 0.5f);
    EXPECT_EQ(copy->texture1, L"overlay one");
    EXPECT_EQ(copy->texture2, std::wstring(300, L'x'));
  }
}

TEST(DisplayParams, SelfAssignmentKeepsTheRecord) {
  DisplayParams p;
  p.c28[2] = 0.91f;
  p.texture1 = std::wstring(100, L'a');
  p.texture2 = L"b";
  DisplayParams& alias = p;
  // Self-assignment through an alias must keep every field, including the 100-character name held
  // outside any small-string buffer.
  p = alias;
  EXPECT_EQ(p.c28[2], 0.91f);
  EXPECT_EQ(p.texture1, std::wstring(100, L'a'));
  EXPECT_EQ(p.texture2, L"b");
}

}  // namespace
