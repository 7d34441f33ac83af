/*
 * Checks that KeptLineViews over raw bytes yields the same lines, in the same order, as SplitLines
 * followed by LineText. The inputs cover CR LF and bare LF, comment lines starting with a colon,
 * blank lines, embedded NULs and a last line without a break.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LineViews.h"
#include "TextLines.h"

namespace {

// The loader's line views must keep exactly the lines SplitLines keeps.
TEST(KeptLineViewsTest, KeepsWhatSplitLinesKeeps) {
  // Inputs holding NULs are built with explicit lengths (19 and 4) so the NULs stay part of the
  // data.
  const std::string inputs[] = {
      "",
      "a",
      "ab",
      "a\r\n:comment\r\n\r\nbc",
      "ab\ncd\n",
      "\r\n\r\n",
      "x\r\n",
      ":only a comment",
      ":c\r\nkept\r\n:",
      std::string("zero\0inside\r\nnext\r\n", 19),
      std::string("\0\0\r\n", 4),
      "last line without break",
      "\n\n\nab",
      "\tmsg a\r\n}\r\n",
  };
  for (const std::string& in : inputs) {
    SCOPED_TRACE(in);
    std::vector<std::string> split;
    SplitLines(reinterpret_cast<const BYTE*>(in.data()), in.size(), split);
    // Starts non-empty so the call must replace the vector's contents rather than append to them.
    std::vector<std::string_view> views = {"stale"};
    KeptLineViews(reinterpret_cast<const BYTE*>(in.data()), in.size(), views);
    ASSERT_EQ(views.size(), split.size());
    for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(std::string(views[i]), LineText(split[i])) << i;
  }
}

}  // namespace
