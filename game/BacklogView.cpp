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
#include "Config.h"
#include "Title.h"
#include "SoundCommands.h"
#include "Timer.h"

namespace {

constexpr D3DCOLOR kHoverTint = 0xFFFFCC00u;
constexpr DWORD kPressDelayMs = 100;
constexpr float kIconSize = 16.0f;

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

}  // namespace

void CTitle::UpdateBacklog(FloatPoint cursor) {
  if (keys.size() < kKeyCount || !ViewedBacklogPage()) return;
  auto page = [this]() -> BacklogPage& { return *ViewedBacklogPage(); };
  const std::int32_t perScreen = backlog::LinesPerScreen(ScreenHeight, FontHeight);
  auto lineCount = [&page] { return page().lines.size(); };
  auto limit = [&] { return backlog::ScrollLimit(lineCount(), perScreen); };
  auto scroll = [&page]() -> std::int32_t& { return page().scroll; };
  auto canScroll = [&] { return scroll() > 0 || scroll() < limit(); };
  auto relayout = [this] {
    LayoutBacklogLines();
    UpdateBacklogThumb();
  };
  // Moving to another page forgets an icon press made on this one.
  auto turnPage = [this, &relayout](std::int32_t to) {
    to = std::clamp(to, 0, newestBacklogPage);
    if (to != viewedBacklogPage) DropBacklogIconPress();
    viewedBacklogPage = to;
    relayout();
  };
  auto restoreTintsAndSkins = [&] {
    BacklogPage& p = page();
    const std::int32_t from = std::max(scroll(), 0);
    const auto lines = static_cast<std::int32_t>(p.lines.size());
    for (std::size_t i = 0; i < p.voiceIcons.size(); ++i) {
      if (p.voiceIconLine[i] < from || p.voiceIconLine[i] >= lines || !p.voiceIcons[i]) continue;
      ShowSkin(*p.voiceIcons[i], L"Default\\v1.dds");
      TintBlock(p, p.voiceIconBlock[i], kWhite);
    }
    for (std::size_t i = 0; i < p.jumpIcons.size(); ++i) {
      if (p.jumpIconLine[i] < from || p.jumpIconLine[i] >= lines || !p.jumpIcons[i]) continue;
      ShowSkin(*p.jumpIcons[i], L"Default\\b1.dds");
      TintBlock(p, p.jumpIconBlock[i], kWhite);
    }
  };
  auto refreshQuads = [&] {
    BacklogPage& p = page();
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
  };
  auto close = [&] {
    backlogThumbDrag = false;
    backlogOpen = false;
    DropBacklogIconPress();
    UnloadReplay(replayedVoice);
    restoreTintsAndSkins();
    MouseWheelDelta = 0;
  };

  const bool active = IsActive();
  const bool interactive = active && !optionsPanel.clickLatch;
  const DWORD now = timeGetTime();
  CKey& left = keys[kKeyLeft];
  auto leftEdge = [&left] { return left.IsTriggered(); };
  auto leftRepeat = [&left, now] { return left.IsRepeated(now); };
  auto hit = [&cursor](const CQuad& q) { return CursorInside(q, cursor); };

  SetDiffuse(newerPageButton, viewedBacklogPage < newestBacklogPage ? kWhite : kDimmed);
  SetDiffuse(olderPageButton, viewedBacklogPage > 0 ? kWhite : kDimmed);

  if (!backlogThumbDrag) {
    // Hover: the scan stops at the first line holding a hovered icon. The
    // icons of a page are in the order of their lines, so each line's icons
    // are the next run of each list.
    std::int32_t hoveredVoice = -1, hoveredJump = -1;
    {
      BacklogPage& p = page();
      const std::int32_t from = std::max(scroll(), 0);
      std::size_t v = 0, jmp = 0;
      while (v < p.voiceIcons.size() && p.voiceIconLine[v] < from) ++v;
      while (jmp < p.jumpIcons.size() && p.jumpIconLine[jmp] < from) ++jmp;
      for (std::size_t j = static_cast<std::size_t>(from); j < p.lines.size(); ++j) {
        const auto line = static_cast<std::int32_t>(j);
        const std::size_t vBegin = v, jBegin = jmp;
        while (v < p.voiceIcons.size() && p.voiceIconLine[v] == line) ++v;
        while (jmp < p.jumpIcons.size() && p.jumpIconLine[jmp] == line) ++jmp;
        if (vBegin == v && jBegin == jmp) continue;
        if (!voicePressed) {
          for (std::size_t i = vBegin; i < v; ++i) {
            if (!p.voiceIcons[i]) continue;
            if (!jumpPressed) TintBlock(p, p.voiceIconBlock[i], kWhite);
            ShowSkin(*p.voiceIcons[i], L"Default\\v1.dds");
          }
          for (std::size_t i = vBegin; i < v; ++i) {
            if (!p.voiceIcons[i] || !interactive || !hit(*p.voiceIcons[i])) continue;
            ShowSkin(*p.voiceIcons[i], L"Default\\v2.dds");
            hoveredVoice = static_cast<std::int32_t>(i);
            TintBlock(p, p.voiceIconBlock[i], kHoverTint);
            break;
          }
        }
        if (!jumpPressed) {
          for (std::size_t i = jBegin; i < jmp; ++i) {
            if (!p.jumpIcons[i]) continue;
            if (!voicePressed && hoveredVoice < 0) TintBlock(p, p.jumpIconBlock[i], kWhite);
            ShowSkin(*p.jumpIcons[i], L"Default\\b1.dds");
          }
          for (std::size_t i = jBegin; i < jmp; ++i) {
            if (!p.jumpIcons[i] || !interactive || replayEndBlock != -1 || !hit(*p.jumpIcons[i])) continue;
            ShowSkin(*p.jumpIcons[i], L"Default\\b2.dds");
            hoveredJump = static_cast<std::int32_t>(i);
            TintBlock(p, p.jumpIconBlock[i], kHoverTint);
            break;
          }
          if (hoveredJump >= 0) break;
        }
        if (hoveredVoice >= 0) break;
      }
    }

    // The hovered icons belong to this page; a page turned below leaves
    // nothing hovered to press.
    const std::int32_t hoverPage = viewedBacklogPage;

    // Hover skins of the controls.
    if (!olderPressed)
      ShowSkin(olderPageButton, interactive && hit(olderPageButton) && viewedBacklogPage > 0 ? L"Default\\l2.dds"
                                                                                            : L"Default\\l1.dds");
    if (!newerPressed)
      ShowSkin(newerPageButton, interactive && hit(newerPageButton) && viewedBacklogPage < newestBacklogPage
                                    ? L"Default\\r2.dds"
                                    : L"Default\\r1.dds");
    if (!upPressed)
      ShowSkin(backlogUp, interactive && scroll() > 0 && hit(backlogUp) ? L"Default\\top2.dds" : L"Default\\top1.dds");
    if (!downPressed)
      ShowSkin(backlogDown,
               interactive && scroll() < limit() && hit(backlogDown) ? L"Default\\btm2.dds" : L"Default\\btm1.dds");
    if (hit(backlogTrack)) {
      const ThumbEdges thumb = DrawnEdges(backlogThumb);
      if (!upPressed && scroll() > 0)
        ShowSkin(backlogUp, interactive && cursor.y < thumb.top ? L"Default\\top2.dds" : L"Default\\top1.dds");
      if (!downPressed && scroll() < limit())
        ShowSkin(backlogDown, interactive && cursor.y > thumb.bottom ? L"Default\\btm2.dds" : L"Default\\btm1.dds");
    }
    if (canScroll()) {
      ShowSkin(backlogThumb, interactive && hit(backlogThumb) ? L"Default\\s2.dds" : L"Default\\s1.dds");
      UpdateBacklogThumb();
    }

    // Presses that are due. An icon press made on another page is dropped.
    const bool due = now - pressTime >= kPressDelayMs;
    const bool samePage = pressedIconPage_ == viewedBacklogPage;
    if (voicePressed && due) {
      voicePressed = false;
      const BacklogPage& p = page();
      if (samePage && pressedVoiceIcon >= 0 && static_cast<std::size_t>(pressedVoiceIcon) < p.voiceName.size()) {
        UnloadReplay(replayedVoice);
        UnloadSound(channelSound[2]);
        const std::wstring name = p.voiceName[static_cast<std::size_t>(pressedVoiceIcon)];
        LoadSoundFile(name, name, false);
        SetSoundVolume(name, channelVolume[2]);
        StartSound(name);
        replayedVoice = name;
      }
    }
    if (jumpPressed && due) {
      jumpPressed = false;
      const BacklogPage& p = page();
      if (samePage && pressedJumpIcon >= 0 && static_cast<std::size_t>(pressedJumpIcon) < p.jumpIconBlock.size()) {
        MouseWheelDelta = 0;
        UnloadReplay(replayedVoice);
        backlogOpen = false;
        pendingJump = p.jumpIconBlock[static_cast<std::size_t>(pressedJumpIcon)];
        backlogThumbDrag = false;
        restoreTintsAndSkins();
        refreshQuads();
        AdvanceToNextBlock(cursor);
        return;
      }
    }
    if (upPressed && due) {
      upPressed = false;
      scroll() = std::max(scroll() - 1, 0);
      relayout();
    }
    if (downPressed && due) {
      downPressed = false;
      scroll() = static_cast<std::int32_t>(std::clamp<std::int64_t>(scroll() + 1, 0, std::max<std::int64_t>(limit(), 0)));
      relayout();
    }
    if (olderPressed && due) {
      olderPressed = false;
      turnPage(viewedBacklogPage - 1);
    }
    if (newerPressed && due) {
      newerPressed = false;
      turnPage(viewedBacklogPage + 1);
    }

    // Paging keys, then the presses.
    if (active && keys[kKeyArrowLeft].IsTriggered() && viewedBacklogPage > 0) turnPage(viewedBacklogPage - 1);
    if (active && keys[kKeyArrowRight].IsTriggered() && viewedBacklogPage < newestBacklogPage)
      turnPage(viewedBacklogPage + 1);
    if (interactive) {
      if (hit(backlogUp) && leftRepeat() && scroll() > 0) {
        upPressed = true;
        pressTime = now;
        ShowSkin(backlogUp, L"Default\\top3.dds");
      }
      if (hit(backlogDown) && leftRepeat() && scroll() < limit()) {
        downPressed = true;
        pressTime = now;
        ShowSkin(backlogDown, L"Default\\btm3.dds");
      }
      BacklogPage& p = page();
      if (viewedBacklogPage != hoverPage) hoveredVoice = hoveredJump = -1;
      if (hoveredVoice >= 0 && leftEdge()) {
        pressTime = now;
        pressedVoiceIcon = hoveredVoice;
        voicePressed = true;
        pressedIconPage_ = viewedBacklogPage;
        ShowSkin(*p.voiceIcons[static_cast<std::size_t>(hoveredVoice)], L"Default\\v3.dds");
      }
      if (hoveredJump >= 0 && leftEdge()) {
        pressTime = now;
        pressedJumpIcon = hoveredJump;
        jumpPressed = true;
        pressedIconPage_ = viewedBacklogPage;
        ShowSkin(*p.jumpIcons[static_cast<std::size_t>(hoveredJump)], L"Default\\b3.dds");
      }
      if (hit(backlogTrack) && leftRepeat()) {
        const ThumbEdges thumb = DrawnEdges(backlogThumb);
        if (cursor.y < thumb.top && scroll() > 0) {
          pressTime = now;
          ShowSkin(backlogUp, L"Default\\top3.dds");
          upPressed = true;
        }
        if (cursor.y > thumb.bottom && scroll() < limit()) {
          pressTime = now;
          ShowSkin(backlogDown, L"Default\\btm3.dds");
          downPressed = true;
        }
        if (canScroll() && hit(backlogThumb)) {
          backlogThumbDrag = true;
          dragAnchor = cursor;
          thumbGrabToBottom = thumb.bottom - cursor.y;
          thumbGrabToTop = cursor.y - thumb.top;
        }
      }
      if (hit(olderPageButton) && viewedBacklogPage > 0 && leftEdge()) {
        pressTime = now;
        ShowSkin(olderPageButton, L"Default\\l3.dds");
        olderPressed = true;
      }
      if (hit(newerPageButton) && viewedBacklogPage < newestBacklogPage && leftEdge()) {
        pressTime = now;
        ShowSkin(newerPageButton, L"Default\\r3.dds");
        newerPressed = true;
      }
    }
  }

  // The thumb follows the cursor, several lines in one frame when the
  // cursor has run ahead of it.
  if (backlogThumbDrag) {
    if (!left.IsDown()) {
      backlogThumbDrag = false;
    } else {
      const auto d = static_cast<std::int32_t>(std::trunc(dragAnchor.y - cursor.y));
      ShowSkin(backlogThumb, L"Default\\s3.dds");
      UpdateBacklogThumb();
      UpdateViewedBacklogPage();
      auto stepThumb = [&](std::int32_t by) {
        scroll() += by;
        relayout();
        backlogThumb.Update();
        return DrawnEdges(backlogThumb);
      };
      if (d < 0) {
        if (scroll() < limit()) scroll() += 1;
        relayout();
        dragAnchor = cursor;
        backlogThumb.Update();
        ThumbEdges edges = DrawnEdges(backlogThumb);
        if (edges.bottom < cursor.y) {
          while (edges.bottom - thumbGrabToBottom < cursor.y && scroll() < limit()) edges = stepThumb(+1);
        }
      } else if (d > 0) {
        if (scroll() > 0) scroll() -= 1;
        relayout();
        dragAnchor = cursor;
        backlogThumb.Update();
        ThumbEdges edges = DrawnEdges(backlogThumb);
        if (edges.top > cursor.y) {
          while (edges.top + thumbGrabToTop > cursor.y && scroll() > 0) edges = stepThumb(-1);
        }
      }
    }
  }

  // Closing and scrolling.
  if (active) {
    if (keys[kKeyRight].IsTriggered()) {
      close();
    } else {
      if (MouseWheelDelta > 0 || keys[kKeyPageUp].IsRepeated(now) || keys[kKeyUp].IsRepeated(now)) {
        if (scroll() > 0) --scroll();
        MouseWheelDelta = 0;
        relayout();
      }
      if (MouseWheelDelta < 0 || keys[kKeyPageDown].IsRepeated(now) || keys[kKeyDown].IsRepeated(now)) {
        if (scroll() < limit()) {
          ++scroll();
          relayout();
          MouseWheelDelta = 0;
        } else {
          close();
        }
      }
    }
  }

  refreshQuads();
}
