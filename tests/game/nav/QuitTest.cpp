// The quit confirmation: the cursor glide onto Yes, the hover and pressed
// skins, the 100 ms before a pressed button acts, and the files Yes writes.
#include "TitleFixture.h"

namespace {

using titletest::TitleFixture;

constexpr UINT kQuitMessage = WM_APP + 1;

class QuitDialog : public TitleFixture {
 protected:
  void SetUp() override {
    TitleFixture::SetUp();
    ASSERT_TRUE(Start("{-1 1 0 -1 -1 start 0\n\tmsg a\n}\n{-1 1 0 -1 -1 -1 0\n\tmsg b\n}\n"));
    Frame();
  }
  void TearDown() override {
    QuitConfirmShown = false;
    TitleFixture::TearDown();
  }
  // The cursor in client pixels.
  static POINT Cursor() {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(GetGame().hwnd, &p);
    return p;
  }
  static void Centre(const CQuad& q) {
    float c[8];
    q.GetScreenCorners(c);
    MoveCursor(static_cast<int>((c[0] + c[6]) / 2), static_cast<int>((c[1] + c[7]) / 2));
  }
  void Skins(const char* yes, const char* no) {
    EXPECT_EQ(plat::WideToUtf8(title->quit.yesButton.textureName), yes);
    EXPECT_EQ(plat::WideToUtf8(title->quit.noButton.textureName), no);
  }
  // Drains the window messages; the quit message is counted, not handed to
  // the window procedure (which would destroy the shared window).
  int TakeQuitMessages() {
    int quits = 0;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) break;
      if (m.message == kQuitMessage) {
        ++quits;
        continue;
      }
      DispatchMessageW(&m);
    }
    return quits;
  }
  void Press() {
    Down(VK_LBUTTON);
    Frame();
    Up(VK_LBUTTON);
  }
  // Frames `count` times, `stepMs` apart, with the quit message taken out
  // before each frame's own drain could destroy the shared window; the
  // number of quit messages seen.
  int FramesTakingQuits(int count, DWORD stepMs) {
    int quits = 0;
    for (int i = 0; i < count; ++i) {
      Wait(stepMs);
      quits += TakeQuitMessages();
      Frame();
    }
    return quits + TakeQuitMessages();
  }
};

TEST_F(QuitDialog, TheCursorGlidesOntoYesOncePerShowing) {
  // The virtual screen of 800 x 600 and the demo's 400 x 200 dialog with
  // 96 x 48 buttons.
  EXPECT_EQ(title->quit.quitDialog.position[0], 200.0f);
  EXPECT_EQ(title->quit.quitDialog.position[1], 200.0f);
  EXPECT_EQ(title->quit.yesButton.position[0], 232.0f);
  EXPECT_EQ(title->quit.yesButton.position[1], 336.0f);
  EXPECT_EQ(title->quit.noButton.position[0], 432.0f);
  EXPECT_EQ(title->quit.noButton.position[1], 336.0f);
  EXPECT_EQ(title->quit.yesButtonPos.x, 232.0f);
  EXPECT_EQ(title->quit.yesButtonPos.y, 336.0f);

  MoveCursor(40, 100);
  QuitConfirmShown = true;
  Frame();
  EXPECT_TRUE(title->quit.quitGlideStarted);
  EXPECT_EQ(Cursor().x, 40);
  EXPECT_EQ(Cursor().y, 100);
  Wait(100);
  Frame();
  EXPECT_EQ(Cursor().x, 140);  // halfway to (240, 344)
  EXPECT_EQ(Cursor().y, 222);
  EXPECT_FALSE(title->quit.quitGlideDone);
  Wait(100);
  Frame();
  EXPECT_EQ(Cursor().x, 240);
  EXPECT_EQ(Cursor().y, 344);
  EXPECT_TRUE(title->quit.quitGlideDone);
  // Afterwards the cursor is free.
  MoveCursor(10, 10);
  Wait(16);
  Frame();
  EXPECT_EQ(Cursor().x, 10);
  EXPECT_EQ(Cursor().y, 10);
}

TEST_F(QuitDialog, HoverSkinsFollowTheCursorWhileTheWindowIsActive) {
  QuitConfirmShown = true;
  Frames(15, 20);
  ASSERT_TRUE(title->quit.quitGlideDone);
  struct Case {
    const char* name;
    const CQuad* over;  // null: over neither button
    bool active;
    const char* yes;
    const char* no;
  };
  const Case cases[] = {
      {"Yes", &title->quit.yesButton, true, "Default\\yes2.dds", "Default\\no1.dds"},
      {"No", &title->quit.noButton, true, "Default\\yes1.dds", "Default\\no2.dds"},
      {"Neither", nullptr, true, "Default\\yes1.dds", "Default\\no1.dds"},
      {"NoInactive", &title->quit.noButton, false, "Default\\yes1.dds", "Default\\no1.dds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.over) Centre(*c.over);
    else MoveCursor(20, 20);
    Focus(c.active);
    Wait(16);
    Frame();
    Skins(c.yes, c.no);
    // A press in another window's time does nothing.
    if (!c.active) {
      Press();
      EXPECT_FALSE(title->quit.noPressed);
    }
  }
  Focus(true);
}

TEST_F(QuitDialog, NoActsAfter100msAndTheNextShowingGlidesAgain) {
  QuitConfirmShown = true;
  Frames(15, 20);
  Centre(title->quit.noButton);
  Wait(16);
  Press();
  EXPECT_TRUE(title->quit.noPressed);
  Skins("Default\\yes1.dds", "Default\\no3.dds");
  Wait(99);
  Frame();
  EXPECT_TRUE(QuitConfirmShown);
  Wait(1);
  Frame();
  EXPECT_FALSE(QuitConfirmShown);
  EXPECT_FALSE(title->quit.noPressed);
  EXPECT_FALSE(title->quit.quitGlideStarted);
  EXPECT_FALSE(title->quit.quitGlideDone);
  Skins("Default\\yes1.dds", "Default\\no1.dds");
  EXPECT_EQ(TakeQuitMessages(), 0);
  EXPECT_EQ(title->currentBlock, 0) << "the dialog's press reached the story";
}

// Yes and then No within 100 ms: the shared press time restarts, and both
// act in the same frame, Yes first.
TEST_F(QuitDialog, YesThenNoShareThePressTime) {
  QuitConfirmShown = true;
  Frames(15, 20);
  Centre(title->quit.yesButton);
  Wait(16);
  Press();
  ASSERT_TRUE(title->quit.yesPressed);
  Skins("Default\\yes3.dds", "Default\\no1.dds");
  Wait(16);
  Frame();  // the release, seen over Yes
  Centre(title->quit.noButton);
  Wait(34);
  Press();  // 50 ms after Yes
  ASSERT_TRUE(title->quit.noPressed);
  Skins("Default\\yes3.dds", "Default\\no3.dds");
  Wait(60);  // 110 ms after Yes, 60 after No
  Frame();
  EXPECT_TRUE(title->quit.yesPressed);
  EXPECT_EQ(TakeQuitMessages(), 0);
  Wait(40);
  Frame();
  EXPECT_FALSE(title->quit.yesPressed);
  EXPECT_FALSE(title->quit.noPressed);
  EXPECT_FALSE(QuitConfirmShown);
  EXPECT_FALSE(title->quit.quitGlideStarted);
  EXPECT_EQ(TakeQuitMessages(), 1);
}

TEST_F(QuitDialog, YesWritesBothFilesAndNoWritesNothing) {
  QuitConfirmShown = true;
  Frames(15, 20);
  Centre(title->quit.noButton);
  Wait(16);
  Press();
  Wait(100);
  Frame();
  ASSERT_FALSE(QuitConfirmShown);
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  EXPECT_FALSE(std::filesystem::exists(UnlockedFile()));

  QuitConfirmShown = true;
  Frames(15, 20);
  Centre(title->quit.yesButton);
  Wait(16);
  Press();
  Wait(100);
  Frame();
  EXPECT_EQ(TakeQuitMessages(), 1);
  EXPECT_EQ(std::filesystem::file_size(SettingsFile()), 256u);
  EXPECT_EQ(std::filesystem::file_size(UnlockedFile()), 4u);
}

// Yes pressed, then Esc within its 100 ms: the dialog closes and the press
// is gone, so the next showing waits for a click of its own.
TEST_F(QuitDialog, EscAfterYesLeavesNoPressForTheNextShowing) {
  QuitConfirmShown = true;
  Frames(15, 20);
  Centre(title->quit.yesButton);
  Wait(16);
  Press();
  ASSERT_TRUE(title->quit.yesPressed);
  Wait(16);
  Down(VK_ESCAPE);
  Frame();
  Up(VK_ESCAPE);
  ASSERT_FALSE(QuitConfirmShown);
  EXPECT_FALSE(title->quit.yesPressed);
  Skins("Default\\yes1.dds", "Default\\no1.dds");
  EXPECT_EQ(FramesTakingQuits(10, 20), 0);
  // Shown again by the window's close request.
  PostMessageW(GetGame().hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(FramesTakingQuits(20, 20), 0);
  ASSERT_TRUE(QuitConfirmShown);
  EXPECT_FALSE(title->quit.yesPressed);
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  Skins("Default\\yes2.dds", "Default\\no1.dds");  // the cursor glided onto Yes
}

// The left button held since before the dialog appeared: the glide brings
// the cursor onto Yes, but only a new press there is a click.
TEST_F(QuitDialog, AButtonAlreadyHeldIsNoClick) {
  MoveCursor(40, 100);
  Down(VK_LBUTTON);
  QuitConfirmShown = true;
  EXPECT_EQ(FramesTakingQuits(20, 20), 0);
  ASSERT_TRUE(title->quit.quitGlideDone);
  EXPECT_FALSE(title->quit.yesPressed);
  Up(VK_LBUTTON);
  Wait(16);
  Frame();
  Press();
  EXPECT_TRUE(title->quit.yesPressed);
  Wait(100);
  Frame();
  EXPECT_EQ(TakeQuitMessages(), 1);
}

}  // namespace
