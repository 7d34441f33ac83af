// The backlog view's delayed button on a bare view record: the pressed skin
// at once, the action once and only once it is due, the one press time all
// presses share, and icon presses dropped by a page turn.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>

#include "BacklogView.h"

namespace {

const ViewButton kUp{&BacklogView::upPressed, &BacklogView::backlogUp, kSkinUp};
const ViewButton kOlder{&BacklogView::olderPressed, &BacklogView::olderPageButton, kSkinOlderPage};
const DelayedButton kVoice{&BacklogView::voicePressed, kSkinVoiceIcon};
const DelayedButton kJump{&BacklogView::jumpPressed, kSkinJumpIcon};

std::wstring Skin(const BacklogView& view, CQuad BacklogView::*quad) { return (view.*quad).textureName; }

TEST(DelayedButton, ActsOnceWhenDueAndNotBefore) {
  struct Case {
    const char* name;
    std::uint32_t pressedAt;
  };
  // The second case presses just before the timer wraps.
  for (const Case c : {Case{"plain", 5000u}, Case{"across the wrap", 0xFFFFFFC0u}}) {
    SCOPED_TRACE(c.name);
    BacklogView view;
    kUp.Press(view, c.pressedAt);
    EXPECT_TRUE(view.upPressed);
    EXPECT_EQ(view.pressTime, c.pressedAt);
    EXPECT_EQ(Skin(view, &BacklogView::backlogUp), L"Default\\top3.dds") << "the pressed skin shows at once";

    EXPECT_FALSE(kUp.TakeDue(view, c.pressedAt));
    EXPECT_FALSE(kUp.TakeDue(view, c.pressedAt + 99u));
    EXPECT_TRUE(view.upPressed) << "still waiting";
    EXPECT_TRUE(kUp.TakeDue(view, c.pressedAt + 100u));
    EXPECT_FALSE(view.upPressed);
    EXPECT_FALSE(kUp.TakeDue(view, c.pressedAt + 100u)) << "one press acts once";
    EXPECT_FALSE(kUp.TakeDue(view, c.pressedAt + 5000u));
  }
}

TEST(DelayedButton, AllPressesShareOnePressTime) {
  BacklogView view;
  kUp.Press(view, 1000);
  kOlder.Press(view, 1060);
  // The later press holds the earlier one back too.
  EXPECT_FALSE(kUp.TakeDue(view, 1100));
  EXPECT_TRUE(kUp.TakeDue(view, 1160));
  EXPECT_TRUE(kOlder.TakeDue(view, 1160));
}

TEST(DelayedButton, HoverSkinsLeaveAPressedControlAlone) {
  BacklogView view;
  kOlder.ShowHover(view, true);
  EXPECT_EQ(Skin(view, &BacklogView::olderPageButton), L"Default\\l2.dds");
  kOlder.ShowHover(view, false);
  EXPECT_EQ(Skin(view, &BacklogView::olderPageButton), L"Default\\l1.dds");
  kOlder.Press(view, 10);
  kOlder.ShowHover(view, false);
  kOlder.ShowHover(view, true);
  EXPECT_EQ(Skin(view, &BacklogView::olderPageButton), L"Default\\l3.dds");
  ASSERT_TRUE(kOlder.TakeDue(view, 110));
  kOlder.ShowHover(view, false);
  EXPECT_EQ(Skin(view, &BacklogView::olderPageButton), L"Default\\l1.dds");
}

TEST(DelayedButton, IconsShowThePressedSkinOnTheIconPressed) {
  BacklogView view;
  CQuad voiceIcon, jumpIcon;
  kVoice.Press(view, voiceIcon, 50);
  kJump.Press(view, jumpIcon, 50);
  EXPECT_EQ(voiceIcon.textureName, L"Default\\v3.dds");
  EXPECT_EQ(jumpIcon.textureName, L"Default\\b3.dds");
  EXPECT_TRUE(view.voicePressed);
  EXPECT_TRUE(view.jumpPressed);
}

TEST(DelayedButton, APageTurnDropsAPendingIconPressButNotTheArrows) {
  BacklogView view;
  CQuad icon;
  view.pressedVoiceIcon = 0;
  view.pressedIconPage = 2;
  kVoice.Press(view, icon, 200);
  kUp.Press(view, 200);
  view.DropIconPress();
  EXPECT_EQ(view.pressedIconPage, -1);
  EXPECT_FALSE(kVoice.TakeDue(view, 300)) << "its icon belonged to the page left";
  EXPECT_FALSE(kJump.TakeDue(view, 300));
  EXPECT_TRUE(kUp.TakeDue(view, 300));
}

TEST(BacklogViewRecord, PageButtonsDimAtEitherEnd) {
  struct Case {
    std::int32_t viewed, newest;
    D3DCOLOR older, newer;
  };
  for (const Case c : {Case{0, 0, 0x32FFFFFFu, 0x32FFFFFFu}, Case{0, 2, 0x32FFFFFFu, 0xFFFFFFFFu},
                       Case{1, 2, 0xFFFFFFFFu, 0xFFFFFFFFu}, Case{2, 2, 0xFFFFFFFFu, 0x32FFFFFFu}}) {
    SCOPED_TRACE(std::to_string(c.viewed) + " of " + std::to_string(c.newest));
    BacklogView view;
    view.viewedBacklogPage = c.viewed;
    view.DimPageButtons(c.newest);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(view.olderPageButton.diffuse[i], c.older);
      EXPECT_EQ(view.newerPageButton.diffuse[i], c.newer);
    }
  }
}

}  // namespace

// An arrow or page button always names a quad of the view: a null one cannot
// be written, and the icons' kind holds no quad at all.
static_assert(!std::is_constructible_v<ViewButton, bool BacklogView::*, std::nullptr_t, BacklogSkinRow>);
static_assert(std::is_constructible_v<ViewButton, bool BacklogView::*, CQuad BacklogView::*, BacklogSkinRow>);
static_assert(!std::is_constructible_v<DelayedButton, bool BacklogView::*, std::nullptr_t, BacklogSkinRow>);
