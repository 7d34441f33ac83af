/*
 * Runs the options panel's pending command bits, one handler per set bit. RunOptionsPanelCommands
 * walks the bits in kPanelHandlerOrder and sends each one to the button path or the slider path.
 * Every finished command ends in CommandDone, which stamps commandTime and clears all pending bits
 * at once. A slider keeps its bit while the left button is held, so it runs again on later calls
 * until the release. Size changes go through ResizeToClientSize, and AddPlayListEntry builds
 * play-list rows with a text texture and a tinted background.
 */
#include "OptionsPanelCommands.h"

#include <new>

#include "Config.h"
#include "PanelSliders.h"
#include "PanelTables.h"
#include "PlainColour.h"
#include "Timer.h"
#include "Window.h"

namespace {


bool Windowed() { return GetGame().device.presentParams.Windowed != FALSE; }

// Clears every bit, not only the one handled, and stamps the time that the caller's pacing waits
// on before the next run.
void CommandDone(OptionsPanel& panel, DWORD now) {
  panel.commandTime = now;
  panel.commands.reset();
}

// The window goes back to screen size only when windowed and when either client dimension differs;
// full-screen keeps its sizes.
void ResetSettings(OptionsPanel& panel, DWORD now) {
  ResetPanelLook(panel);
  CommandDone(panel, now);
  if ((ClientWidth != ScreenWidth || ClientHeight != ScreenHeight) && Windowed()) {
    ClientWidth = ScreenWidth;
    panel.windowWidth = ScreenWidth;
    ClientHeight = ScreenHeight;
    panel.windowHeight = ScreenHeight;
    ResizeToClientSize(panel);
  }
}

// Switching play-list mode off does nothing more; switching it on clears the click latch, rewinds
// the list cursor to 0 and moves on at once.
void TogglePlayListMode(CTitle& title, FloatPoint cursor) {
  OptionsPanel& panel = title.optionsPanel;
  panel.listPlay = !panel.listPlay;
  if (!panel.listPlay) return;
  panel.clickLatch = false;
  panel.listCursor = 0;
  title.AdvanceToNextBlock(cursor);
}

void RunPanelButton(CTitle& title, int bit, FloatPoint cursor, DWORD now) {
  OptionsPanel& panel = title.optionsPanel;
  switch (bit) {
    case kBitAdd: AddCurrentBlockToPlayList(title); break;
    case kBitClear: ClearPlayList(panel); break;
    case kBitPlay: TogglePlayListMode(title, cursor); break;
    case kBitScrollForward: ++panel.listScroll; break;
    case kBitScrollBack: --panel.listScroll; break;
    case kBitReset:
      ResetSettings(panel, now);
      // Returns here because ResetSettings has already called CommandDone.
      return;
    default:
      // Any other button bit takes the filter of the row carrying that bit; if no row matches,
      // postEffect is left unchanged.
      for (const PanelButtonRow& b : kPanelButtons) {
        if (b.bit == bit) panel.postEffect = b.filter;
      }
      break;
  }
  CommandDone(panel, now);
}

// Every frame the pacing lets commands run while the thumb is held: the
// setting follows the cursor; the release ends the drag (and resizes the
// window once for the size sliders).
void RunSliderHandler(CTitle& title, int bit, FloatPoint cursor, float scale, DWORD now) {
  OptionsPanel& panel = title.optionsPanel;
  const PanelSliderRow* slider = PanelSliderOfBit(bit);
  if (!slider) return;
  // The slider's position comes from the cursor's x less the grab offset, scaled to the window.
  const float t = PanelSliderT(slider->column, cursor.x, panel.grabOffset, scale, ScreenWidth);
  const bool sizeSlider = bit == kBitWindowWidth || bit == kBitWindowHeight;
  // Only the two size sliders ask the desktop size; every other slider gets a default-built
  // FullScreenSize.
  WritePanelSlider(panel, bit, t, sizeSlider ? AskFullScreenSize() : FullScreenSize{});
  if (slider->thumb < panel.sliderParts.size() && panel.sliderParts[slider->thumb])
    panel.sliderParts[slider->thumb]->state = kControlPressed;
  // While the button is held, the command stays pending, so the setting keeps following the cursor
  // on later frames.
  if (title.keys[kKeyLeft].IsDown()) return;
  // On release, a size slider commits its value to the client size and resizes the window once.
  if (bit == kBitWindowWidth) {
    ClientWidth = panel.windowWidth;
    ResizeToClientSize(panel);
  } else if (bit == kBitWindowHeight) {
    ClientHeight = panel.windowHeight;
    ResizeToClientSize(panel);
  }
  CommandDone(panel, now);
}

}  // namespace

PanelContext MakePanelContext(const CTitle& title) {
  const CDevice& device = GetGame().device;
  PanelContext c;
  c.shadersUsable = ShadersUsable(device.caps);
  c.windowed = device.presentParams.Windowed != FALSE;
  c.clientWidth = ClientWidth;
  c.clientHeight = ClientHeight;
  c.screenWidth = ScreenWidth;
  c.screenHeight = ScreenHeight;
  c.currentBlock = title.currentBlock;
  // An invalid block index counts as having no text, and Current() is not called for it.
  c.currentBlockHasText = title.IsBlockIndex(title.currentBlock) && !title.Current().messages.empty();
  return c;
}

void RunOptionsPanelCommands(CTitle& title, FloatPoint cursor, float scale, DWORD now) {
  OptionsPanel& panel = title.optionsPanel;
  for (int bit : kPanelHandlerOrder) {
    if (!panel.commands.test(static_cast<std::size_t>(bit))) continue;
    if (IsPanelButtonBit(bit)) {
      RunPanelButton(title, bit, cursor, now);
    } else {
      RunSliderHandler(title, bit, cursor, scale, now);
    }
  }
}

void ResizeToClientSize(OptionsPanel& panel) {
  CGame& game = GetGame();
  // A successful resize keeps the requested sizes as they are.
  if (game.ResizeWindow(static_cast<UINT>(ClientWidth), static_cast<UINT>(ClientHeight))) return;
  // The window may have kept its old size or taken a part of the new one.
  int width = 0, height = 0;
  // Windowed, the size is the client rectangle; full-screen, it is the back buffer's size.
  if (game.device.presentParams.Windowed) {
    RECT r{};
    if (GetClientRect(game.hwnd, &r)) {
      width = r.right - r.left;
      height = r.bottom - r.top;
    }
  } else {
    width = static_cast<int>(game.device.presentParams.BackBufferWidth);
    height = static_cast<int>(game.device.presentParams.BackBufferHeight);
  }
  // A failed or empty reading leaves every stored size as it was.
  if (width <= 0 || height <= 0) return;
  ClientWidth = width;
  ClientHeight = height;
  panel.windowWidth = width;
  panel.windowHeight = height;
}

FullScreenSize AskFullScreenSize() { return {GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)}; }

bool AddPlayListEntry(CTitle& title, std::int32_t block) {
  OptionsPanel& panel = title.optionsPanel;
  // A number that names no block still answers true, because nothing failed.
  if (!title.IsBlockIndex(block)) return true;
  try {
    std::vector<std::wstring> texts;
    for (const MsgLine& m : title.blocks[static_cast<std::size_t>(block)].messages) texts.push_back(m.text);
    const std::wstring label = PlayListLabel(texts);
    const std::wstring key = label + L"edit";
    CGame& game = GetGame();
    game.CreateTextTexture(key, label, kPlayListTextHeight, kWhite, kWhite, 0);
    auto entry = std::make_unique<PlayListEntry>();
    entry->label.Create(key, &game.device);
    // The label is tinted dark and translucent, the row's background light and translucent.
    if (entry->label.quad) SetDiffuse(*entry->label.quad, 0xAA000000u);
    entry->background.Init(kPlainColourSkin, &game.device);
    SetDiffuse(entry->background, 0xAAFFFFFFu);
    entry->block = block;
    panel.playList.push_back(std::move(entry));
    panel.lastAddedBlock = block;
    return true;
  } catch (const std::bad_alloc&) {
    // The entry being built is freed by its unique_ptr, and the whole list is emptied.
    ClearPlayList(panel);
    return false;
  }
}

// The result is ignored, so a failed add here only shows as an emptied list.
void AddCurrentBlockToPlayList(CTitle& title) { AddPlayListEntry(title, title.currentBlock); }
