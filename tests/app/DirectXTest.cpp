/*
 * Tests CheckDirectX through hooks that replace the message box and the shell launch. A present
 * library passes without a box; a missing one fails and shows a yes/no error box, and the shell is
 * launched only on a yes. TearDown clears the missing flag and both hooks, so each test starts
 * from a present library.
 */
#include <gtest/gtest.h>

#include "Startup.h"
#include "D3DXCheck.h"
#include "Shell.h"

namespace {

class CheckDirectXTest : public ::testing::Test {
 protected:
  void TearDown() override {
    plat::SetGraphicsLibraryMissing(false);
    plat::SetMessageBoxHook(nullptr);
    plat::SetShellExecuteHook(nullptr);
  }
};

TEST_F(CheckDirectXTest, PresentLibraryPassesWithoutABox) {
  int boxes = 0;
  plat::SetMessageBoxHook([&](const std::wstring&, UINT) { return ++boxes, IDNO; });
  EXPECT_TRUE(CheckDirectX());
  EXPECT_EQ(boxes, 0);
}

TEST_F(CheckDirectXTest, MissingLibraryOffersTheDownloadPage) {
  struct Case { int answer; int opened; };
  for (Case c : {Case{IDYES, 1}, Case{IDNO, 0}}) {
    plat::SetGraphicsLibraryMissing(true);
    std::wstring text;
    UINT type = 0;
    int opened = 0;
    plat::SetMessageBoxHook([&](const std::wstring& t, UINT ty) { text = t, type = ty; return c.answer; });
    // The launch count must come out as 1 after IDYES and as 0 after IDNO.
    plat::SetShellExecuteHook([&](const std::wstring& file) { ++opened; return !file.empty(); });
    EXPECT_FALSE(CheckDirectX());
    EXPECT_EQ(text, L"最新のDirectXが見つからなかったため起動できません。\nDirectXをインストールしますか？");
    EXPECT_EQ(type, MB_YESNO | MB_ICONERROR);
    EXPECT_EQ(opened, c.opened);
  }
}

TEST_F(CheckDirectXTest, NoDisplayAnswersNo) {
  // Under the headless test driver there is no message box to show.
  EXPECT_EQ(MessageBoxW(nullptr, L"text", nullptr, MB_YESNO | MB_ICONERROR), IDNO);
}

}  // namespace
