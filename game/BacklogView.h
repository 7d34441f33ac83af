// The backlog view's state: whether it is open, the page it shows, the
// presses waiting to act, the thumb drag, the replayed voice and its fixed
// quads; and the delayed button its arrows, page buttons and icons share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "FloatPoint.h"
#include "PlainColour.h"
#include "PressDelay.h"
#include "Quad.h"

// The skins of one kind of backlog object: normal, hover, pressed. The
// track and the background have only a normal one.
struct BacklogSkins {
  const wchar_t* normal;
  const wchar_t* hover;
  const wchar_t* pressed;
};

enum BacklogSkinRow : int {
  kSkinOlderPage,
  kSkinNewerPage,
  kSkinUp,
  kSkinDown,
  kSkinThumb,
  kSkinVoiceIcon,
  kSkinJumpIcon,
  kSkinTrack,
  kSkinBackground,
  kBacklogSkinRows,
};

inline constexpr BacklogSkins kBacklogSkins[kBacklogSkinRows] = {
    {L"Default\\l1.dds", L"Default\\l2.dds", L"Default\\l3.dds"},
    {L"Default\\r1.dds", L"Default\\r2.dds", L"Default\\r3.dds"},
    {L"Default\\top1.dds", L"Default\\top2.dds", L"Default\\top3.dds"},
    {L"Default\\btm1.dds", L"Default\\btm2.dds", L"Default\\btm3.dds"},
    {L"Default\\s1.dds", L"Default\\s2.dds", L"Default\\s3.dds"},
    {L"Default\\v1.dds", L"Default\\v2.dds", L"Default\\v3.dds"},
    {L"Default\\b1.dds", L"Default\\b2.dds", L"Default\\b3.dds"},
    {L"Default\\s0.dds", nullptr, nullptr},
    {kPlainColourSkin, nullptr, nullptr},
};

struct BacklogView {
  bool backlogOpen = false;
  bool backlogThumbDrag = false;
  // The page shown; the scene's pages are numbered 0 to its newest.
  std::int32_t viewedBacklogPage = 0;
  // The thumb drag: the cursor it last followed, and where on the thumb it
  // was grabbed.
  FloatPoint dragAnchor;
  float thumbGrabToBottom = 0.0f;
  float thumbGrabToTop = 0.0f;
  // Every press of the view shares this one time.
  std::uint32_t pressTime = 0;
  bool upPressed = false;
  bool downPressed = false;
  bool olderPressed = false;
  bool newerPressed = false;
  bool voicePressed = false;
  bool jumpPressed = false;
  std::int32_t pressedJumpIcon = -1;
  std::int32_t pressedVoiceIcon = -1;
  // The page a pending icon press was made on; -1 when none.
  std::int32_t pressedIconPage = -1;
  std::wstring replayedVoice;
  CQuad backlogTrack;
  CQuad backlogUp;
  CQuad backlogDown;
  CQuad backlogThumb;
  CQuad backlogBackground;
  CQuad olderPageButton;
  CQuad newerPageButton;

  // Loads the fixed quads and puts them at the right edge of the screen:
  // the page buttons at the top, the scrollbar down the side, the
  // background dimmed behind all of it.
  void Init(CDevice* device);
  // The fixed quads at their own sizes; the view keeps its own look
  // whatever the options panel says.
  void SizeQuads();
  // Forgets a voice or jump icon press that is not yet due: its index
  // belongs to the page it was made on.
  void DropIconPress();
  // White where there is a page to turn to, dimmed at either end.
  void DimPageButtons(std::int32_t newestPage);
};

// A control of the view whose press shows the pressed skin at once and acts
// once due, 100 ms later; one press acts once. As it stands it is an icon of
// the page: the pressed skin goes on the icon pressed.
struct DelayedButton {
  bool BacklogView::*pressed;
  BacklogSkinRow skins;

  const BacklogSkins& Skins() const { return kBacklogSkins[skins]; }
  void Press(BacklogView& view, CQuad& shown, std::uint32_t now) const;
  // True once per press, when it is due; the press is then over.
  bool TakeDue(BacklogView& view, std::uint32_t now) const;
};

// The arrows and page buttons: a delayed button on a quad of the view's
// own, which every one of them names.
struct ViewButton : DelayedButton {
  CQuad BacklogView::*quad;

  constexpr ViewButton(bool BacklogView::*pressedFlag, CQuad BacklogView::*viewQuad, BacklogSkinRow row)
      : DelayedButton{pressedFlag, row}, quad(viewQuad) {}
  ViewButton(bool BacklogView::*, std::nullptr_t, BacklogSkinRow) = delete;

  // Normal or hover skin on the view's quad; a pressed control keeps its
  // pressed skin.
  void ShowHover(BacklogView& view, bool hovered) const;
  void Press(BacklogView& view, std::uint32_t now) const { DelayedButton::Press(view, view.*quad, now); }
};
