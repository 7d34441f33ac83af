// The backlog's pages: appending a block's rendered lines and icons,
// emptying the whole history, placing the viewed page's lines and icons,
// the scrollbar thumb, and drawing the view.
#include <algorithm>
#include <new>

#include "Backlog.h"
#include "BacklogGeometry.h"
#include "Config.h"
#include "Overlays.h"
#include "TextureEviction.h"
#include "Title.h"

namespace {

// Diffuse tint put on the separator line that AddToBacklog appends after each block's messages.
constexpr D3DCOLOR kSeparatorColour = 0x64000000u;
constexpr float kIconSize = 16.0f;
// Icons sit at ScreenWidth minus this offset, so the voice icon lands left of the jump icon; with
// an 800-pixel screen they are at x = 746 and x = 764.
constexpr float kVoiceIconFromRight = 54.0f;
constexpr float kJumpIconFromRight = 36.0f;
// An icon's top is this far below the top of the line it belongs to.
constexpr float kIconBelowLine = 16.0f;

std::int32_t PerScreen() { return backlog::LinesPerScreen(ScreenHeight, FontHeight); }

void MakeLineTexture(CGame& game, const std::wstring& key, const std::wstring& text) {
  game.CreateTextTexture(key, text, -static_cast<LONG>(FontHeight), kWhite, kWhite, 0);
}

std::shared_ptr<CQuad> MakeIcon(const wchar_t* skin, CDevice* device) {
  auto icon = MakeQuad();
  icon->Init(skin, device);
  icon->SetCorners(0.0f, 0.0f, kIconSize, kIconSize);
  return icon;
}

void DrawLine(const std::shared_ptr<CFont>& line) {
  if (line && line->quad) line->quad->Draw();
}

}  // namespace

BacklogPage* Backlog::ViewedPage() {
  const std::int32_t viewed = view.viewedBacklogPage;
  // Null for any index outside pages, so every caller must check before use.
  if (viewed < 0 || static_cast<std::size_t>(viewed) >= pages.size()) return nullptr;
  return &pages[static_cast<std::size_t>(viewed)];
}

void CTitle::AddToBacklog(std::int32_t b) {
  if (!IsBlockIndex(b)) return;
  const ScriptBlock& block = blocks[static_cast<std::size_t>(b)];
  if (block.messages.empty()) return;
  try {
    if (backlog.pages.empty()) {
      backlog.pages.emplace_back();
      backlog.newestPage = 0;
    }
    // Pulls a stale newestPage back inside pages before it is used as an index.
    backlog.newestPage =
        std::clamp<std::int32_t>(backlog.newestPage, 0, static_cast<std::int32_t>(backlog.pages.size()) - 1);
    // A page's block count is its jumpIconBlock size, since each logged block pushes exactly one
    // entry; a full page starts a new one.
    if (backlog::PageFull(backlog.pages[static_cast<std::size_t>(backlog.newestPage)].jumpIconBlock.size(),
                          BacklogPageBlocks)) {
      backlog.pages.emplace_back();
      ++backlog.newestPage;
    }
    // The view jumps to the newest page, and a pending icon press holds an index into the page it
    // was made on, so it is dropped on a change.
    if (backlog.view.viewedBacklogPage != backlog.newestPage) backlog.view.DropIconPress();
    backlog.view.viewedBacklogPage = backlog.newestPage;
    BacklogPage& page = backlog.pages[static_cast<std::size_t>(backlog.view.viewedBacklogPage)];

    CGame& game = GetGame();
    CDevice* device = &game.device;
    // Each message becomes one line, kept both in display order and under its block in
    // linesByBlock, which the hover code uses to tint a whole block.
    for (const MsgLine& m : block.messages) {
      auto sprite = MakeFont();
      // An empty line keeps its place without a texture of its own.
      if (!m.text.empty()) {
        const std::wstring key = BacklogLineKey(m.text);
        MakeLineTexture(game, key, m.text);
        sprite->Create(key, device);
      }
      page.lines.push_back(sprite);
      page.linesByBlock.emplace(b, std::move(sprite));
    }
    const auto lastLine = static_cast<std::int32_t>(page.lines.size()) - 1;

    page.jumpIcons.push_back(MakeIcon(kBacklogSkins[kSkinJumpIcon].normal, device));
    page.jumpIconBlock.push_back(b);
    page.jumpIconLine.push_back(lastLine);

    // Only the first sound on channel 2 gives a voice icon; a block without one gets only a jump
    // icon.
    const auto voice = std::find_if(block.sounds.begin(), block.sounds.end(),
                                    [](const SoundCmd& s) { return s.channel == 2; });
    if (voice != block.sounds.end()) {
      page.voiceName.push_back(voice->name);
      page.voiceIconLine.push_back(lastLine);
      page.voiceIconBlock.push_back(b);
      page.voiceIcons.push_back(MakeIcon(kBacklogSkins[kSkinVoiceIcon].normal, device));
    }

    auto separator = MakeFont();
    // With no separator text the sprite has no texture but still takes a line.
    if (!backlogSeparator.empty()) {
      MakeLineTexture(game, kBacklogSeparatorKey, backlogSeparator);
      separator->Create(kBacklogSeparatorKey, device);
      if (separator->quad) SetDiffuse(*separator->quad, kSeparatorColour);
    }
    page.lines.push_back(std::move(separator));

    // Scrolls to the end so the new block is visible; LayoutLines and UpdateThumb both read this
    // scroll.
    page.scroll = backlog::ScrollToEnd(page.lines.size(), PerScreen());
    backlog.LayoutLines();
    backlog.UpdateThumb();

    backlog.view.DimPageButtons(backlog.newestPage);

    if (std::find(loggedBlocks.begin(), loggedBlocks.end(), b) == loggedBlocks.end()) loggedBlocks.push_back(b);
  } catch (const std::bad_alloc&) {
    // Not logged: the log itself may need memory.
    loggedBlocks.clear();
    try {
      // A failure while resetting is swallowed too, so bad_alloc never leaves this method.
      ResetBacklog();
    } catch (const std::bad_alloc&) {
    }
  }
}

void CTitle::ResetBacklog() {
  CGame& game = GetGame();
  for (const ScriptBlock& b : blocks) {
    // Evicts the line texture of every message of every block, logged or not.
    for (const MsgLine& m : b.messages) EvictTexture(game, BacklogLineKey(m.text));
  }
  backlog.view.DropIconPress();
  backlog.pages.clear();
  // One empty page stays, so ViewedPage is never null after a reset.
  backlog.pages.emplace_back();
  backlog.newestPage = 0;
  backlog.view.viewedBacklogPage = 0;
}

void Backlog::LayoutLines() {
  BacklogPage* page = ViewedPage();
  if (!page) return;
  // A negative scroll counts as 0; lines above the scroll keep their old positions.
  const std::size_t s = static_cast<std::size_t>(std::max(page->scroll, 0));
  const float lineHeight = static_cast<float>(FontHeight);
  for (std::size_t j = s; j < page->lines.size(); ++j) {
    CFont* line = page->lines[j].get();
    if (!line || !line->quad) continue;
    line->quad->position[0] = TextOffsetX;
    line->quad->position[1] = static_cast<float>(j - s) * lineHeight;
  }
  const float W = static_cast<float>(ScreenWidth);
  auto place = [&](const std::vector<std::shared_ptr<CQuad>>& icons, const std::vector<std::int32_t>& lines,
                   float fromRight) {
    for (std::size_t i = 0; i < icons.size() && i < lines.size(); ++i) {
      // Icons past the shorter of the two lists, with a negative line, or on a line scrolled off
      // the top are skipped.
      if (!icons[i] || lines[i] < 0) continue;
      const auto j = static_cast<std::size_t>(lines[i]);
      if (j < s || j >= page->lines.size()) continue;
      icons[i]->position[0] = W - fromRight;
      icons[i]->position[1] = static_cast<float>(j - s) * lineHeight + kIconBelowLine;
    }
  };
  place(page->voiceIcons, page->voiceIconLine, kVoiceIconFromRight);
  place(page->jumpIcons, page->jumpIconLine, kJumpIconFromRight);
}

void Backlog::UpdateThumb() {
  BacklogPage* page = ViewedPage();
  if (!page) return;
  // The thumb spans the rightmost 16 pixels, vertically placed from the line count and scroll.
  const backlog::ThumbSpan span = backlog::ThumbPlacement(ScreenHeight, FontHeight, page->lines.size(), page->scroll);
  const float W = static_cast<float>(ScreenWidth);
  view.backlogThumb.SetCorners(W - 16.0f, span.top, W, span.bottom);
}

void Backlog::UpdateViewedPage() {
  BacklogPage* page = ViewedPage();
  if (!page) return;
  for (auto& line : page->lines) {
    if (line && line->quad) line->quad->Update();
  }
  for (auto& icon : page->voiceIcons) {
    if (icon) icon->Update();
  }
  for (auto& icon : page->jumpIcons) {
    if (icon) icon->Update();
  }
}

void Backlog::Draw() {
  view.backlogBackground.Draw();
  view.newerPageButton.Draw();
  view.olderPageButton.Draw();
  if (BacklogPage* page = ViewedPage()) {
    // Negative scroll or lines-per-screen values are clamped to 0 so the loop below is bounded.
    const auto s = static_cast<std::int32_t>(std::max(page->scroll, 0));
    const auto shown = static_cast<std::int32_t>(std::max(PerScreen(), 0));
    const auto lines = static_cast<std::int32_t>(page->lines.size());
    // The icons of a page are in the order of their lines.
    std::size_t v = 0, jmp = 0;
    while (v < page->voiceIcons.size() && page->voiceIconLine[v] < s) ++v;
    while (jmp < page->jumpIcons.size() && page->jumpIconLine[jmp] < s) ++jmp;
    // Draws at most one screen of lines from the scroll; v and jmp only move forward, which relies
    // on icons being stored in line order.
    for (std::int32_t k = 0; s + k < lines && k < shown; ++k) {
      const std::int32_t j = s + k;
      DrawLine(page->lines[static_cast<std::size_t>(j)]);
      // A line may carry several icons; all are drawn right after the line.
      for (; v < page->voiceIcons.size() && page->voiceIconLine[v] == j; ++v) {
        if (page->voiceIcons[v]) page->voiceIcons[v]->Draw();
      }
      for (; jmp < page->jumpIcons.size() && page->jumpIconLine[jmp] == j; ++jmp) {
        if (page->jumpIcons[jmp]) page->jumpIcons[jmp]->Draw();
      }
    }
  }
  view.backlogTrack.Draw();
  view.backlogUp.Draw();
  view.backlogDown.Draw();
  // The track and arrows always draw, the thumb only when ThumbShown allows it for this line
  // count.
  if (const BacklogPage* page = ViewedPage();
      page && backlog::ThumbShown(ScreenHeight, FontHeight, page->lines.size()))
    view.backlogThumb.Draw();
}
