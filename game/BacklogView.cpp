// The backlog view's input, once a frame while it is open: hover and press
// of the icons, the page buttons and the scrollbar, the presses that act
// 100 ms later, the thumb drag, paging and scrolling by keys and wheel, and
// closing.
//
// Keys are shared by everything polled in a frame: the left button's edge
// and repeat stamp are taken by the first test that asks, so the order of
// the tests is the order in which a press is offered to the controls.
#include <algorithm>
#include <cmath>

#include "BacklogGeometry.h"
#include "BacklogView.h"
#include "Config.h"
#include "SoundCommands.h"
#include "Timer.h"
#include "Title.h"

namespace {

constexpr D3DCOLOR kHoverTint = 0xFFFFCC00u;
constexpr float kIconSize = 16.0f;

}  // namespace

void BacklogView::Init(CDevice* device) {
  const float W = static_cast<float>(ScreenWidth);
  const float H = static_cast<float>(ScreenHeight);
  olderPageButton.Init(kBacklogSkins[kSkinOlderPage].normal, device);
  olderPageButton.position[0] = W - 54.0f;
  olderPageButton.position[1] = 0.0f;
  SetDiffuse(olderPageButton, 0x64FFFFFFu);
  newerPageButton.Init(kBacklogSkins[kSkinNewerPage].normal, device);
  newerPageButton.position[0] = W - 36.0f;
  newerPageButton.position[1] = 0.0f;
  SetDiffuse(newerPageButton, 0x64FFFFFFu);

  backlogBackground.Init(kBacklogSkins[kSkinBackground].normal, device);
  SetDiffuse(backlogBackground, 0xAA000000u);

  backlogTrack.Init(kBacklogSkins[kSkinTrack].normal, device);
  backlogUp.Init(kBacklogSkins[kSkinUp].normal, device);
  backlogDown.Init(kBacklogSkins[kSkinDown].normal, device);
  backlogThumb.Init(kBacklogSkins[kSkinThumb].normal, device);
  backlogTrack.position[0] = W - 16.0f;
  backlogTrack.position[1] = 16.0f;
  backlogUp.position[0] = W - 16.0f;
  backlogUp.position[1] = 0.0f;
  backlogDown.position[0] = W - 16.0f;
  backlogDown.position[1] = H - 16.0f;
}

void BacklogView::SizeQuads() {
  auto size = [](CQuad& quad, float width, float height) {
    quad.SetCorners(0.0f, 0.0f, width, height);
    quad.Update();
  };
  size(backlogTrack, 16.0f, 568.0f);
  size(backlogUp, 16.0f, 16.0f);
  size(backlogDown, 16.0f, 16.0f);
  backlogThumb.Update();
  size(olderPageButton, 16.0f, 16.0f);
  size(newerPageButton, 16.0f, 16.0f);
  size(backlogBackground, static_cast<float>(ScreenWidth), static_cast<float>(ScreenHeight));
}

void BacklogView::DropIconPress() {
  voicePressed = false;
  jumpPressed = false;
  pressedIconPage = -1;
}

void BacklogView::DimPageButtons(std::int32_t newestPage) {
  SetDiffuse(newerPageButton, viewedBacklogPage < newestPage ? kWhite : kDimmed);
  SetDiffuse(olderPageButton, viewedBacklogPage > 0 ? kWhite : kDimmed);
}

void ViewButton::ShowHover(BacklogView& view, bool hovered) const {
  if (!(view.*pressed)) ShowSkin(view.*quad, hovered ? Skins().hover : Skins().normal);
}

void DelayedButton::Press(BacklogView& view, CQuad& shown, std::uint32_t now) const {
  view.*pressed = true;
  view.pressTime = now;
  ShowSkin(shown, Skins().pressed);
}

bool DelayedButton::TakeDue(BacklogView& view, std::uint32_t now) const {
  if (!(view.*pressed) || now - view.pressTime < kPressDelayMs) return false;
  view.*pressed = false;
  return true;
}

namespace {

// What one call of the view works on. The page is looked up each time: a
// page turn changes it.
struct ViewFrame {
  CTitle& t;
  BacklogView& v;
  FloatPoint cursor;
  std::int32_t perScreen;
  bool active;
  // Active, and the options panel has not latched the click.
  bool interactive;
  DWORD now;

  BacklogPage& Page() const { return *t.backlog.ViewedPage(); }
  std::int32_t& Scroll() const { return Page().scroll; }
  std::int64_t Limit() const { return backlog::ScrollLimit(Page().lines.size(), perScreen); }
  bool CanScroll() const { return Scroll() > 0 || Scroll() < Limit(); }
  bool Hit(const CQuad& q) const { return CursorInside(q, cursor); }
  CKey& Left() const { return t.keys[kKeyLeft]; }
  void Relayout() const {
    t.backlog.LayoutLines();
    t.backlog.UpdateThumb();
  }
  // Moving to another page forgets an icon press made on this one.
  void TurnPage(std::int32_t to) const {
    to = std::clamp(to, 0, t.backlog.newestPage);
    if (to != v.viewedBacklogPage) v.DropIconPress();
    v.viewedBacklogPage = to;
    Relayout();
  }
};

// The four colours of every message line of `block` on the page.
void TintBlock(BacklogPage& page, std::int32_t block, D3DCOLOR colour) {
  auto [first, last] = page.linesByBlock.equal_range(block);
  for (auto it = first; it != last; ++it) {
    if (it->second && it->second->quad) SetDiffuse(*it->second->quad, colour);
  }
}

struct ThumbEdges {
  float top = 0.0f;
  float bottom = 0.0f;
};

ThumbEdges DrawnEdges(const CQuad& thumb) {
  float c[8];
  thumb.GetScreenCorners(c);
  return ThumbEdges{c[1], c[5]};
}

void UnloadReplay(std::wstring& replayedVoice) {
  if (replayedVoice.empty()) return;
  UnloadSound(replayedVoice);
  replayedVoice.clear();
}

// Whether a pending icon press still names an icon of the page shown.
bool IconPressHolds(const ViewFrame& f, std::int32_t icon, std::size_t icons) {
  return f.v.pressedIconPage == f.v.viewedBacklogPage && icon >= 0 && static_cast<std::size_t>(icon) < icons;
}

void RestoreTintsAndSkins(const ViewFrame& f) {
  BacklogPage& p = f.Page();
  const std::int32_t from = std::max(f.Scroll(), 0);
  const auto lines = static_cast<std::int32_t>(p.lines.size());
  for (std::size_t i = 0; i < p.voiceIcons.size(); ++i) {
    if (p.voiceIconLine[i] < from || p.voiceIconLine[i] >= lines || !p.voiceIcons[i]) continue;
    ShowSkin(*p.voiceIcons[i], kBacklogSkins[kSkinVoiceIcon].normal);
    TintBlock(p, p.voiceIconBlock[i], kWhite);
  }
  for (std::size_t i = 0; i < p.jumpIcons.size(); ++i) {
    if (p.jumpIconLine[i] < from || p.jumpIconLine[i] >= lines || !p.jumpIcons[i]) continue;
    ShowSkin(*p.jumpIcons[i], kBacklogSkins[kSkinJumpIcon].normal);
    TintBlock(p, p.jumpIconBlock[i], kWhite);
  }
}

void RefreshPageQuads(BacklogPage& p) {
  for (auto& line : p.lines) {
    if (line && line->quad) line->quad->Update();
  }
  for (auto* icons : {&p.voiceIcons, &p.jumpIcons}) {
    for (auto& icon : *icons) {
      if (!icon) continue;
      icon->SetCorners(0.0f, 0.0f, kIconSize, kIconSize);
      icon->Update();
    }
  }
}

void Close(const ViewFrame& f) {
  f.v.backlogThumbDrag = false;
  f.v.backlogOpen = false;
  f.v.DropIconPress();
  UnloadReplay(f.v.replayedVoice);
  RestoreTintsAndSkins(f);
  MouseWheelDelta = 0;
}

// ---- The due actions; true when the view left the block ----------------

bool ReplayVoice(const ViewFrame& f) {
  const BacklogPage& p = f.Page();
  if (!IconPressHolds(f, f.v.pressedVoiceIcon, p.voiceName.size())) return false;
  UnloadReplay(f.v.replayedVoice);
  UnloadSound(f.t.channelSound[2]);
  const std::wstring name = p.voiceName[static_cast<std::size_t>(f.v.pressedVoiceIcon)];
  LoadSoundFile(name, name, false);
  SetSoundVolume(name, f.t.channelVolume[2]);
  StartSound(name);
  f.v.replayedVoice = name;
  return false;
}

bool JumpBack(const ViewFrame& f) {
  const BacklogPage& p = f.Page();
  if (!IconPressHolds(f, f.v.pressedJumpIcon, p.jumpIconBlock.size())) return false;
  MouseWheelDelta = 0;
  UnloadReplay(f.v.replayedVoice);
  f.v.backlogOpen = false;
  f.t.pendingJump = p.jumpIconBlock[static_cast<std::size_t>(f.v.pressedJumpIcon)];
  f.v.backlogThumbDrag = false;
  RestoreTintsAndSkins(f);
  RefreshPageQuads(f.Page());
  f.t.AdvanceToNextBlock(f.cursor);
  return true;
}

// A key or the wheel may have moved page and scroll while the press waited:
// the steps stay within their bounds.
bool LineUp(const ViewFrame& f) {
  f.Scroll() = std::max(f.Scroll() - 1, 0);
  f.Relayout();
  return false;
}

bool LineDown(const ViewFrame& f) {
  const std::int64_t last = std::max<std::int64_t>(f.Limit(), 0);
  f.Scroll() = static_cast<std::int32_t>(std::clamp<std::int64_t>(f.Scroll() + 1, 0, last));
  f.Relayout();
  return false;
}

bool OlderPage(const ViewFrame& f) {
  f.TurnPage(f.v.viewedBacklogPage - 1);
  return false;
}

bool NewerPage(const ViewFrame& f) {
  f.TurnPage(f.v.viewedBacklogPage + 1);
  return false;
}

// ---- The delayed buttons ---------------------------------------------------

// The icons: the hover scan offers them.
struct IconRule {
  DelayedButton button;
  bool (*act)(const ViewFrame&);
};

// The arrows and page buttons.
struct ControlRule {
  ViewButton button;
  // Whether there is anywhere to go.
  bool (*canAct)(const ViewFrame&);
  // Held down, an arrow presses again at each repeat of the left button,
  // and takes the repeat before its own test; a page button takes the press
  // edge after it.
  bool repeats;
  bool (*act)(const ViewFrame&);
};

// In the order their due presses act: the icons, then the controls.
enum IconRow : int { kVoice, kJump };
enum ControlRow : int { kUp, kDown, kOlder, kNewer };

constexpr IconRule kIcons[] = {
    {{&BacklogView::voicePressed, kSkinVoiceIcon}, ReplayVoice},
    {{&BacklogView::jumpPressed, kSkinJumpIcon}, JumpBack},
};

constexpr ControlRule kControls[] = {
    {{&BacklogView::upPressed, &BacklogView::backlogUp, kSkinUp},
     [](const ViewFrame& f) { return f.Scroll() > 0; },
     true,
     LineUp},
    {{&BacklogView::downPressed, &BacklogView::backlogDown, kSkinDown},
     [](const ViewFrame& f) { return f.Scroll() < f.Limit(); },
     true,
     LineDown},
    {{&BacklogView::olderPressed, &BacklogView::olderPageButton, kSkinOlderPage},
     [](const ViewFrame& f) { return f.v.viewedBacklogPage > 0; },
     false,
     OlderPage},
    {{&BacklogView::newerPressed, &BacklogView::newerPageButton, kSkinNewerPage},
     [](const ViewFrame& f) { return f.v.viewedBacklogPage < f.t.backlog.newestPage; },
     false,
     NewerPage},
};

// ---- Hover -----------------------------------------------------------------

// The icons under the cursor, and the page they were found on.
struct IconHover {
  std::int32_t voice = -1;
  std::int32_t jump = -1;
  std::int32_t page = -1;
};

struct IconRun {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The icons of a page are in the order of their lines, so each line's icons
// are the next run of each list.
IconRun TakeRun(const std::vector<std::int32_t>& iconLine, std::size_t icons, std::size_t& at, std::int32_t line) {
  const std::size_t begin = at;
  while (at < icons && iconLine[at] == line) ++at;
  return IconRun{begin, at};
}

void HoverVoiceIcons(const ViewFrame& f, BacklogPage& p, IconRun run, IconHover& hover) {
  const BacklogSkins& skins = kBacklogSkins[kSkinVoiceIcon];
  for (std::size_t i = run.begin; i < run.end; ++i) {
    if (!p.voiceIcons[i]) continue;
    if (!f.v.jumpPressed) TintBlock(p, p.voiceIconBlock[i], kWhite);
    ShowSkin(*p.voiceIcons[i], skins.normal);
  }
  for (std::size_t i = run.begin; i < run.end; ++i) {
    if (!p.voiceIcons[i] || !f.interactive || !f.Hit(*p.voiceIcons[i])) continue;
    ShowSkin(*p.voiceIcons[i], skins.hover);
    hover.voice = static_cast<std::int32_t>(i);
    TintBlock(p, p.voiceIconBlock[i], kHoverTint);
    return;
  }
}

// While a replay range runs, jumping back is not offered.
void HoverJumpIcons(const ViewFrame& f, BacklogPage& p, IconRun run, IconHover& hover) {
  const BacklogSkins& skins = kBacklogSkins[kSkinJumpIcon];
  for (std::size_t i = run.begin; i < run.end; ++i) {
    if (!p.jumpIcons[i]) continue;
    if (!f.v.voicePressed && hover.voice < 0) TintBlock(p, p.jumpIconBlock[i], kWhite);
    ShowSkin(*p.jumpIcons[i], skins.normal);
  }
  for (std::size_t i = run.begin; i < run.end; ++i) {
    if (!p.jumpIcons[i] || !f.interactive || f.t.replayEndBlock != -1 || !f.Hit(*p.jumpIcons[i])) continue;
    ShowSkin(*p.jumpIcons[i], skins.hover);
    hover.jump = static_cast<std::int32_t>(i);
    TintBlock(p, p.jumpIconBlock[i], kHoverTint);
    return;
  }
}

// The scan stops at the first line holding a hovered icon; icons on later
// lines keep their skins and tints. A pressed kind of icon is left alone
// until its press is due.
IconHover HoverIcons(const ViewFrame& f) {
  IconHover hover;
  hover.page = f.v.viewedBacklogPage;
  BacklogPage& p = f.Page();
  const std::int32_t from = std::max(f.Scroll(), 0);
  std::size_t v = 0, j = 0;
  while (v < p.voiceIcons.size() && p.voiceIconLine[v] < from) ++v;
  while (j < p.jumpIcons.size() && p.jumpIconLine[j] < from) ++j;
  for (auto line = from; static_cast<std::size_t>(line) < p.lines.size(); ++line) {
    const IconRun voices = TakeRun(p.voiceIconLine, p.voiceIcons.size(), v, line);
    const IconRun jumps = TakeRun(p.jumpIconLine, p.jumpIcons.size(), j, line);
    if (!f.v.voicePressed) HoverVoiceIcons(f, p, voices, hover);
    if (!f.v.jumpPressed) HoverJumpIcons(f, p, jumps, hover);
    if (hover.voice >= 0 || hover.jump >= 0) break;
  }
  return hover;
}

// Over the track, the arrow on the cursor's side of the thumb lights up.
void HoverTrack(const ViewFrame& f) {
  if (!f.Hit(f.v.backlogTrack)) return;
  const ThumbEdges thumb = DrawnEdges(f.v.backlogThumb);
  const ControlRule& up = kControls[kUp];
  const ControlRule& down = kControls[kDown];
  if (up.canAct(f)) up.button.ShowHover(f.v, f.interactive && f.cursor.y < thumb.top);
  if (down.canAct(f)) down.button.ShowHover(f.v, f.interactive && f.cursor.y > thumb.bottom);
}

// A page that cannot scroll keeps its thumb's skin.
void HoverControls(const ViewFrame& f) {
  for (const ControlRule& rule : kControls) {
    rule.button.ShowHover(f.v, f.interactive && f.Hit(f.v.*rule.button.quad) && rule.canAct(f));
  }
  HoverTrack(f);
  if (f.CanScroll()) {
    const BacklogSkins& skins = kBacklogSkins[kSkinThumb];
    ShowSkin(f.v.backlogThumb, f.interactive && f.Hit(f.v.backlogThumb) ? skins.hover : skins.normal);
    f.t.backlog.UpdateThumb();
  }
}

// ---- Presses ---------------------------------------------------------------

bool RunDuePresses(const ViewFrame& f) {
  for (const IconRule& rule : kIcons) {
    if (rule.button.TakeDue(f.v, f.now) && rule.act(f)) return true;
  }
  for (const ControlRule& rule : kControls) {
    if (rule.button.TakeDue(f.v, f.now) && rule.act(f)) return true;
  }
  return false;
}

void PageByKeys(const ViewFrame& f) {
  if (f.active && f.t.keys[kKeyArrowLeft].IsTriggered() && f.v.viewedBacklogPage > 0)
    f.TurnPage(f.v.viewedBacklogPage - 1);
  if (f.active && f.t.keys[kKeyArrowRight].IsTriggered() && f.v.viewedBacklogPage < f.t.backlog.newestPage)
    f.TurnPage(f.v.viewedBacklogPage + 1);
}

void PressControl(const ViewFrame& f, const ControlRule& rule) {
  if (!f.Hit(f.v.*rule.button.quad)) return;
  const bool pressed =
      rule.repeats ? f.Left().IsRepeated(f.now) && rule.canAct(f) : rule.canAct(f) && f.Left().IsTriggered();
  if (pressed) rule.button.Press(f.v, f.now);
}

// The hovered icons belong to the page they were found on; a page turned
// since leaves nothing hovered to press.
void PressIcons(const ViewFrame& f, const IconHover& hover) {
  if (hover.page != f.v.viewedBacklogPage) return;
  BacklogPage& p = f.Page();
  if (hover.voice >= 0 && f.Left().IsTriggered()) {
    f.v.pressedVoiceIcon = hover.voice;
    f.v.pressedIconPage = f.v.viewedBacklogPage;
    kIcons[kVoice].button.Press(f.v, *p.voiceIcons[static_cast<std::size_t>(hover.voice)], f.now);
  }
  if (hover.jump >= 0 && f.Left().IsTriggered()) {
    f.v.pressedJumpIcon = hover.jump;
    f.v.pressedIconPage = f.v.viewedBacklogPage;
    kIcons[kJump].button.Press(f.v, *p.jumpIcons[static_cast<std::size_t>(hover.jump)], f.now);
  }
}

// The track above or below the thumb presses that arrow; on the thumb it
// starts the drag.
void PressTrack(const ViewFrame& f) {
  if (!f.Hit(f.v.backlogTrack) || !f.Left().IsRepeated(f.now)) return;
  const ThumbEdges thumb = DrawnEdges(f.v.backlogThumb);
  if (f.cursor.y < thumb.top && kControls[kUp].canAct(f)) kControls[kUp].button.Press(f.v, f.now);
  if (f.cursor.y > thumb.bottom && kControls[kDown].canAct(f)) kControls[kDown].button.Press(f.v, f.now);
  if (f.CanScroll() && f.Hit(f.v.backlogThumb)) {
    f.v.backlogThumbDrag = true;
    f.v.dragAnchor = f.cursor;
    f.v.thumbGrabToBottom = thumb.bottom - f.cursor.y;
    f.v.thumbGrabToTop = f.cursor.y - thumb.top;
  }
}

void TakePresses(const ViewFrame& f, const IconHover& hover) {
  if (!f.interactive) return;
  PressControl(f, kControls[kUp]);
  PressControl(f, kControls[kDown]);
  PressIcons(f, hover);
  PressTrack(f);
  PressControl(f, kControls[kOlder]);
  PressControl(f, kControls[kNewer]);
}

// ---- Thumb drag ------------------------------------------------------------

ThumbEdges StepThumb(const ViewFrame& f, std::int32_t by) {
  f.Scroll() += by;
  f.Relayout();
  f.v.backlogThumb.Update();
  return DrawnEdges(f.v.backlogThumb);
}

// One line at once, then line by line in the same frame while the cursor
// has run ahead of the thumb by more than where it was grabbed.
void FollowDown(const ViewFrame& f) {
  if (f.Scroll() < f.Limit()) f.Scroll() += 1;
  f.Relayout();
  f.v.dragAnchor = f.cursor;
  f.v.backlogThumb.Update();
  ThumbEdges edges = DrawnEdges(f.v.backlogThumb);
  if (edges.bottom < f.cursor.y) {
    while (edges.bottom - f.v.thumbGrabToBottom < f.cursor.y && f.Scroll() < f.Limit()) edges = StepThumb(f, +1);
  }
}

void FollowUp(const ViewFrame& f) {
  if (f.Scroll() > 0) f.Scroll() -= 1;
  f.Relayout();
  f.v.dragAnchor = f.cursor;
  f.v.backlogThumb.Update();
  ThumbEdges edges = DrawnEdges(f.v.backlogThumb);
  if (edges.top > f.cursor.y) {
    while (edges.top + f.v.thumbGrabToTop > f.cursor.y && f.Scroll() > 0) edges = StepThumb(f, -1);
  }
}

void DragThumb(const ViewFrame& f) {
  if (!f.Left().IsDown()) {
    f.v.backlogThumbDrag = false;
    return;
  }
  const auto d = static_cast<std::int32_t>(std::trunc(f.v.dragAnchor.y - f.cursor.y));
  ShowSkin(f.v.backlogThumb, kBacklogSkins[kSkinThumb].pressed);
  f.t.backlog.UpdateThumb();
  f.t.backlog.UpdateViewedPage();
  if (d < 0) {
    FollowDown(f);
  } else if (d > 0) {
    FollowUp(f);
  }
}

// ---- Closing and scrolling -------------------------------------------------

// Scrolling down past the end closes the view.
void CloseOrScroll(const ViewFrame& f) {
  CTitle& t = f.t;
  if (t.keys[kKeyRight].IsTriggered()) {
    Close(f);
    return;
  }
  if (MouseWheelDelta > 0 || t.keys[kKeyPageUp].IsRepeated(f.now) || t.keys[kKeyUp].IsRepeated(f.now)) {
    if (f.Scroll() > 0) --f.Scroll();
    MouseWheelDelta = 0;
    f.Relayout();
  }
  if (MouseWheelDelta < 0 || t.keys[kKeyPageDown].IsRepeated(f.now) || t.keys[kKeyDown].IsRepeated(f.now)) {
    if (f.Scroll() < f.Limit()) {
      ++f.Scroll();
      f.Relayout();
      MouseWheelDelta = 0;
    } else {
      Close(f);
    }
  }
}

}  // namespace

void CTitle::UpdateBacklog(FloatPoint cursor) {
  if (keys.size() < kKeyCount || !backlog.ViewedPage()) return;
  const std::int32_t perScreen = backlog::LinesPerScreen(ScreenHeight, FontHeight);
  const bool active = IsActive();
  const bool interactive = active && !optionsPanel.clickLatch;
  const ViewFrame f{*this, backlog.view, cursor, perScreen, active, interactive, timeGetTime()};

  backlog.view.DimPageButtons(backlog.newestPage);
  if (!backlog.view.backlogThumbDrag) {
    const IconHover hover = HoverIcons(f);
    HoverControls(f);
    if (RunDuePresses(f)) return;  // a jump left the block
    PageByKeys(f);
    TakePresses(f, hover);
  }
  if (backlog.view.backlogThumbDrag) DragThumb(f);
  if (active) CloseOrScroll(f);
  RefreshPageQuads(f.Page());
}
