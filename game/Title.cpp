#include "Title.h"

#include <algorithm>
#include <regex>

#include "Config.h"
#include "FrameInput.h"
#include "NumberRead.h"
#include "Window.h"

bool FullscreenRequest = false;
bool TextureRebuildRequest = false;

void SetDiffuse(CQuad& quad, D3DCOLOR colour) {
  for (D3DCOLOR& d : quad.diffuse) d = colour;
}

void ShowSkin(CQuad& quad, std::wstring_view skin) {
  if (quad.textureName != skin) quad.SetTexture(std::wstring(skin));
}

bool CursorInside(const CQuad& quad, FloatPoint cursor) {
  float c[8];
  quad.GetScreenCorners(c);
  return HitTestQuad(c, cursor.x, cursor.y);
}

void StepFade(CFade& fade) {
  float v[4];
  fade.done = fade.fade.Evaluate(v);
  SetDiffuse(fade.quad, ColorArgb(v[0], v[1], v[2], v[3]));
  fade.quad.Update();
}

Tween MoveTween(float fromX, float fromY, float toX, float toY, DWORD milliseconds) {
  Tween move;
  move.from[0] = fromX;
  move.from[1] = fromY;
  move.to[0] = toX;
  move.to[1] = toY;
  move.duration = milliseconds;
  move.start = 0;
  move.running = true;
  return move;
}

CTitle::CTitle() : textDelay(DefaultTextDelay(TextDelayMax)), autoWait(DefaultAutoWait(AutoWaitMax)) {}

CTitle::~CTitle() = default;

void CTitle::FindBlockByLabel(std::int32_t& index, const std::wstring& text) const {
  if (text.empty()) return;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!blocks[i].label.empty() && blocks[i].label == text) {
      index = static_cast<std::int32_t>(i);
      return;
    }
  }
}

std::int32_t CTitle::ResolveBlockRef(const std::wstring& ref) const {
  std::int32_t value = ReadInt32(ref).value_or(-1);
  FindBlockByLabel(value, ref);
  return value;
}

bool CTitle::ReadConditionMet(const ScriptBlock& block, std::size_t i) const {
  return i >= block.images.size() || block.images[i].conditionKind != kConditionBlockRead ||
         BlockRead(block.images[i].conditionRef);
}

int CTitle::WindowImageIndex() const {
  if (!IsBlockIndex(currentBlock)) return -1;
  return FirstImageShowing(Current(), GetMessageWindowImage());
}

int CTitle::FirstImageShowing(const ScriptBlock& block, const std::wstring& texture) {
  for (std::size_t i = 0; i < block.imageQuads.size(); ++i) {
    if (block.imageQuads[i] && block.imageQuads[i]->textureName == texture) return static_cast<int>(i);
  }
  return -1;
}

void CTitle::ForEachRecordTexture(const ScriptBlock& block, const std::function<void(const std::wstring&)>& visit) {
  for (const QuadCmd& q : block.images) {
    visit(q.normalSkin);
    visit(q.hoverSkin);
    visit(q.pressedSkin);
    visit(q.argument1);
  }
  for (const PosImage& p : block.posImages) visit(p.texture);
}

void CTitle::ForEachTextTexture(const ScriptBlock& block, const std::function<void(const std::wstring&)>& visit) {
  static const std::wregex kSpeech(L"(.*)(「.*)");
  static const std::wregex kThought(L"(.*)(（.*)");
  std::wstring glyphs;
  for (const MsgLine& line : block.messages) {
    std::wsmatch m;
    if (std::regex_search(line.text, m, kSpeech) || std::regex_search(line.text, m, kThought)) {
      visit(m[1].str());
      glyphs += m[2].str();
    } else {
      glyphs += line.text;
    }
  }
  for (wchar_t ch : glyphs) visit(std::wstring(1, ch));
}

FloatPoint CTitle::ClientScale() {
  return FloatPoint{static_cast<float>(ClientWidth) / static_cast<float>(ScreenWidth),
                    static_cast<float>(ClientHeight) / static_cast<float>(ScreenHeight)};
}

bool CTitle::IsActive() {
  HWND hwnd = GetGame().hwnd;
  return hwnd && GetActiveWindow() == hwnd;
}

bool CTitle::TextFinished(const CFlowFont& font) { return font.fadeDone().empty() || font.fadeDone().back() != 0; }

bool CTitle::TextFinished(const ScriptBlock& block) {
  for (const auto& font : block.flowFonts) {
    if (font && !TextFinished(*font)) return false;
  }
  return true;
}

int CTitle::OverlayIndex(const ScriptBlock& block, std::size_t position) {
  if (position >= block.effects.size()) return -1;
  const std::int32_t kind = block.effects[position].kind;
  int n = 0;
  for (std::size_t i = 0; i < position; ++i) {
    if (block.effects[i].kind == kind) ++n;
  }
  std::size_t size = 0;
  switch (kind) {
    case kEffectFade: size = block.fades.size(); break;
    case kEffectPeephole: size = block.peepholes.size(); break;
    case kEffectCutIn: size = block.cutIns.size(); break;
    default: return -1;
  }
  return static_cast<std::size_t>(n) < size ? n : -1;
}

void CTitle::ShowSystemCursor(LPCWSTR id) {
  SetCursor(static_cast<HCURSOR>(LoadImageW(nullptr, id, IMAGE_CURSOR, 0, 0, LR_SHARED)));
}

FloatPoint CTitle::ReadCursor() {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(GetGame().hwnd, &p);
  const LONG x = std::clamp<LONG>(p.x, 0, std::max(ClientWidth, 0));
  const LONG y = std::clamp<LONG>(p.y, 0, std::max(ClientHeight, 0));
  return FloatPoint{static_cast<float>(x), static_cast<float>(y)};
}

namespace {

void ReplayOff(CTitle& t) { t.replayEndBlock = -1; }

std::wstring JoinedText(const ScriptBlock& b) {
  std::wstring joined;
  for (const MsgLine& m : b.messages) joined += m.text;
  return joined;
}

// Outside a replay range the block left is marked read and logged, once:
// into the backlog when it has text, else only into the logged blocks.
void MarkReadAndLog(CTitle& t) {
  if (t.replayEndBlock != -1) return;
  const std::int32_t block = t.currentBlock;
  t.unlockedBlocks.insert(block);
  if (std::find(t.loggedBlocks.begin(), t.loggedBlocks.end(), block) != t.loggedBlocks.end()) return;
  if (!t.Current().messages.empty()) {
    t.AddToBacklog(block);
  } else {
    t.loggedBlocks.push_back(block);
  }
}

// With no jump pending: the end of a replay range, the end of the script and
// a block that leaves by itself to its alternative next set one. `start` is
// the start block, `next` and `altNext` the block's references resolved.
void ChooseJump(CTitle& t, std::int32_t start, std::int32_t next, std::int32_t altNext) {
  if (t.pendingJump != -1) return;
  const ScriptBlock& b = t.Current();
  if (t.currentBlock == t.replayEndBlock) {
    t.pendingJump = t.replayReturnBlock;
    ReplayOff(t);
    t.ModesOff();
    return;
  }
  if (static_cast<std::size_t>(t.currentBlock) + 1 >= t.blocks.size() && b.next.empty()) {
    t.pendingJump = start;
    ReplayOff(t);
    t.ModesOff();
  }
  if (next == kBlockLeaveBySelf && !b.altNext.empty()) {
    t.pendingJump = altNext;
    if (altNext == start) {
      ReplayOff(t);
      t.ModesOff();
    }
  }
}

// In play-list mode the list's next entry overrides any pending jump.
void TakePlayListEntry(CTitle& t) {
  OptionsPanel& panel = t.optionsPanel;
  if (!panel.listPlay || panel.playList.empty()) return;
  auto& list = panel.playList;
  std::int32_t& cursorRow = panel.listCursor;
  if (cursorRow < 0 || static_cast<std::size_t>(cursorRow) >= list.size()) cursorRow = 0;
  // An entry whose block the script no longer has is passed over: the
  // story then goes on as the blocks say.
  const std::int32_t listed = list[static_cast<std::size_t>(cursorRow)]->block;
  if (t.IsBlockIndex(listed)) {
    t.pendingJump = listed;
    ReplayOff(t);
  }
  cursorRow = static_cast<std::size_t>(cursorRow) + 1 >= list.size() ? 0 : cursorRow + 1;
}

// The block the story goes to: the old block's next when it had one (the
// start block for -3), else the following block; a pending jump wins.
void ChooseNextBlock(CTitle& t, std::int32_t start, std::int32_t next, bool hadNext) {
  if (hadNext && next != kBlockLeaveBySelf) {
    if (next == kBlockStart) {
      t.currentBlock = start;
      ReplayOff(t);
      t.ModesOff();
    } else {
      t.currentBlock = next;
    }
  } else {
    t.currentBlock = t.currentBlock + 1;
  }
  if (t.pendingJump != -1) {
    t.currentBlock = t.pendingJump;
    t.pendingJump = -1;
  }
  // A reference that names no block ends the script: back to the start.
  if (!t.IsBlockIndex(t.currentBlock)) {
    t.currentBlock = start;
    t.ModesOff();
  }
  if (t.currentBlock == start) ReplayOff(t);
}

// What belonged to the block just left.
void ResetBlockState(CTitle& t) {
  MouseWheelDelta = 0;
  t.buttons.ResetForBlock();
  t.modes.ResetForBlock();
  t.pulse.ResetForBlock();
  t.exitAnim.ResetForBlock();
  t.blockSliders.ResetForBlock();
}

}  // namespace

void CTitle::AdvanceToNextBlock(FloatPoint cursor) {
  if (!IsBlockIndex(currentBlock)) return;
  // Every start-label resolution uses the block Init chose, so a label that
  // names nothing cannot lead out of the script.
  const std::int32_t T = startBlock_;
  const std::int32_t N = currentNext_.target;
  const std::int32_t A = ResolveBlockRef(Current().altNext);
  if (N == kBlockStay && pendingJump == -1 && !optionsPanel.listPlay) return;

  // Leaving: the block's text for the save caption, the read mark and the
  // log, then the jump that decides where to.
  blockText = JoinedText(Current());
  MarkReadAndLog(*this);
  ChooseJump(*this, T, N, A);
  TakePlayListEntry(*this);

  previousBlock = currentBlock;
  const bool hadNext = !Current().next.empty();
  ClearBlock(currentBlock);
  ChooseNextBlock(*this, T, N, hadNext);
  ResetBlockState(*this);

  // Arriving.
  BuildBlock();
  if (Current().stopSkip) ModesOff();
  RefreshLayout();
  UpdateButtonSkins(cursor);
  // Guarded like the frame's own calls: running out of memory here leaves
  // the block to the next frame's advance, without the animation.
  if (currentNext_.number == kBlockLeaveBySelf) RunExitAnimationStep([this] { return HandleAdvance(); });
  RefreshLayout();
}

bool CTitle::SkipStep(FloatPoint cursor) {
  if (!IsActive() || !modes.skipMode) return false;
  if (!modes.skipUnread && !unlockedBlocks.count(currentBlock)) return false;
  AdvanceToNextBlock(cursor);
  return true;
}
