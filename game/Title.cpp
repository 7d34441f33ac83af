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

bool CTitle::TextFinished(const CFlowFont& font) { return font.fadeDone.empty() || font.fadeDone.back() != 0; }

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

void CTitle::AdvanceToNextBlock(FloatPoint cursor) {
  if (!IsBlockIndex(currentBlock)) return;
  // Every start-label resolution uses the block Init chose, so a label that
  // names nothing cannot lead out of the script.
  const std::int32_t T = startBlock_;
  const std::int32_t N = ResolveBlockRef(Current().next);
  const std::int32_t A = ResolveBlockRef(Current().altNext);
  auto replayOff = [this] { replayEndBlock = -1; };

  if (N == kBlockStay && pendingJump == -1 && !optionsPanel.listPlay) return;

  {
    const ScriptBlock& b = Current();
    std::wstring joined;
    for (const MsgLine& m : b.messages) joined += m.text;
    blockText = std::move(joined);
  }

  if (replayEndBlock == -1) {
    unlockedBlocks.insert(currentBlock);
    if (std::find(loggedBlocks.begin(), loggedBlocks.end(), currentBlock) == loggedBlocks.end()) {
      if (!Current().messages.empty()) {
        AddToBacklog(currentBlock);
      } else {
        loggedBlocks.push_back(currentBlock);
      }
    }
  }

  if (pendingJump == -1) {
    const ScriptBlock& b = Current();
    if (currentBlock == replayEndBlock) {
      pendingJump = replayReturnBlock;
      replayOff();
      ModesOff();
    } else {
      if (static_cast<std::size_t>(currentBlock) + 1 >= blocks.size() && b.next.empty()) {
        pendingJump = T;
        replayOff();
        ModesOff();
      }
      if (N == kBlockLeaveBySelf && !b.altNext.empty()) {
        pendingJump = A;
        if (A == T) {
          replayOff();
          ModesOff();
        }
      }
    }
  }

  if (optionsPanel.listPlay && !optionsPanel.playList.empty()) {
    auto& list = optionsPanel.playList;
    std::int32_t& cursorRow = optionsPanel.listCursor;
    if (cursorRow < 0 || static_cast<std::size_t>(cursorRow) >= list.size()) cursorRow = 0;
    // An entry whose block the script no longer has is passed over: the
    // story then goes on as the blocks say.
    const std::int32_t listed = list[static_cast<std::size_t>(cursorRow)]->block;
    if (IsBlockIndex(listed)) {
      pendingJump = listed;
      replayOff();
    }
    cursorRow = static_cast<std::size_t>(cursorRow) + 1 >= list.size() ? 0 : cursorRow + 1;
  }

  previousBlock = currentBlock;
  const bool hadNext = !Current().next.empty();
  ClearBlock(currentBlock);

  if (hadNext && N != kBlockLeaveBySelf) {
    if (N == kBlockStart) {
      currentBlock = T;
      replayOff();
      ModesOff();
    } else {
      currentBlock = N;
    }
  } else {
    currentBlock = currentBlock + 1;
  }
  if (pendingJump != -1) {
    currentBlock = pendingJump;
    pendingJump = -1;
  }
  // A reference that names no block ends the script: back to the start.
  if (!IsBlockIndex(currentBlock)) {
    currentBlock = T;
    ModesOff();
  }
  if (currentBlock == T) replayOff();

  MouseWheelDelta = 0;
  buttonHovered = false;
  autoTimerArmed = false;
  textComplete = false;
  pulsePhase = false;
  clickPending = false;
  buttonTransition = false;
  pulseTimerArmed = false;
  exitAnimation = false;
  // A grabbed block slider belonged to the block just left.
  blockSliders.sliderGrabbed = false;
  textPulse = Tween();
  layerPoints.clear();

  BuildBlock();
  if (Current().stopSkip) ModesOff();
  RefreshLayout();
  UpdateButtonSkins(cursor);
  // Guarded like the frame's own calls: running out of memory here leaves
  // the block to the next frame's advance, without the animation.
  if (ReadInt32(Current().next).value_or(-1) == kBlockLeaveBySelf) RunExitAnimationStep([this] { return HandleAdvance(); });
  RefreshLayout();
}

bool CTitle::SkipStep(FloatPoint cursor) {
  if (!IsActive() || !skipMode) return false;
  if (!skipUnread && !unlockedBlocks.count(currentBlock)) return false;
  AdvanceToNextBlock(cursor);
  return true;
}
