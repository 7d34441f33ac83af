// The backlog view over a story that has logged nothing yet: it opens and
// closes, and the story never gets stuck behind it.
#include "TitleFixture.h"

namespace {

using titletest::TitleFixture;

class EmptyBacklog : public TitleFixture {};

TEST_F(EmptyBacklog, OpensAndClosesWithoutMovingTheStory) {
  ASSERT_TRUE(Start("{-1 1 0 -1 -1 start 0\n\tmsg a\n}\n{-1 1 0 -1 -1 -1 0\n\tmsg b\n}\n"));
  Frame();
  MouseWheelDelta = 120;
  Frame();
  ASSERT_TRUE(title->backlog.view.backlogOpen);
  // Scrolling down past the (empty) page's end closes it; the block stays.
  MouseWheelDelta = -120;
  Frame();
  EXPECT_FALSE(title->backlog.view.backlogOpen);
  EXPECT_EQ(title->currentBlock, 0);
  EXPECT_EQ(MouseWheelDelta, 0);
  // Page Up opens it again; the right button closes it without hiding the
  // message window in the same frame.
  Down(VK_PRIOR);
  Wait(16);
  Frame();
  Up(VK_PRIOR);
  ASSERT_TRUE(title->backlog.view.backlogOpen);
  Down(VK_RBUTTON);
  Wait(16);
  Frame();
  EXPECT_FALSE(title->backlog.view.backlogOpen);
  EXPECT_FALSE(title->messageWindow.windowHidden);
  EXPECT_EQ(title->currentBlock, 0);
}

}  // namespace
