// Building the run-time objects of the current block (its image quads,
// message text, overlays, sounds and save captions) and releasing them when
// the block is left.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "BlockBuildTest.h"
#include "ButtonCommand.h"
#include "Config.h"
#include "ErrorLog.h"
#include "Holders.h"
#include "InputLimits.h"
#include "InterfaceTextures.h"
#include "NumberRead.h"
#include "SaveFile.h"
#include "SaveCaption.h"
#include "Speaker.h"
#include "Title.h"
#include "UserFiles.h"
#include "Shell.h"
#include "Window.h"

namespace {

// Save captions are kept for slot numbers 0 .. kMaxSaveSlot only, so a
// script cannot make the caption list arbitrarily long.
constexpr std::int32_t kMaxSaveSlot = 999;
// How often a block build that ran out of memory is tried again.
constexpr int kMaxRebuilds = 2;

int injectedFailures = 0;

// Text textures of the block: white on a clear background at the
// configured height, one per key.
void MakeTextTexture(const std::wstring& text) {
  // Nothing can be drawn for an empty text; asking would only log a failure.
  if (text.empty()) return;
  GetGame().CreateTextTexture(text, text, -static_cast<LONG>(FontHeight), 0xFFFFFFFFu, 0xFFFFFFFFu, 0);
}

bool IsSlotCommand(const ButtonNumbers& button) {
  return button.command == kCommandSave || button.command == kCommandLoad;
}

// The save file's slot number as an index of CTitle::saveCaptions; -1 when
// it has none.
std::int32_t SlotIndex(const QuadCmd& q) {
  const std::int32_t slot = ReadInt32(q.argument1).value_or(0);
  return slot >= 0 && slot <= kMaxSaveSlot ? slot : -1;
}

bool ReadLE32(FILE* f, std::uint32_t& value) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
          static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  return true;
}

}  // namespace

bool ReadSaveCaption(const std::wstring& slotText, std::wstring& caption) {
  std::wstring path;
  if (!UserFilePath(GetTitleName() + L"Save" + slotText + L".dat", path)) return false;
  FileHolder file(_wfopen(path.c_str(), L"rb"));
  FILE* f = file.get();
  if (!f) return false;
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  const std::int64_t size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
  if (!FileWithinLimit(f, path, limits::kMaxSaveFileBytes)) return false;

  std::uint32_t block = 0, count = 0, length = 0;
  if (!ReadLE32(f, block) || !ReadLE32(f, count)) return false;
  const std::int64_t n = static_cast<std::int32_t>(count);
  if (n < 0) return false;
  const std::int64_t lengthAt = 8 + 4 * n;
  if (lengthAt + 4 > size) return false;
  if (std::fseek(f, static_cast<long>(lengthAt), SEEK_SET) != 0) return false;
  if (!ReadLE32(f, length) || length == 0) return false;
  if (lengthAt + 4 + 2 * static_cast<std::int64_t>(length) > size) return false;

  std::vector<std::uint16_t> units(length);
  std::vector<unsigned char> bytes(2 * static_cast<std::size_t>(length));
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  caption = backlog::CaptionText(units);
  return true;
}

namespace {

// Empties the run-time lists of a block, the name box and the message text;
// cannot fail.
void ReleaseRuntimeObjects(ScriptBlock& b, CFont& nameBox, std::wstring& messageText) noexcept {
  for (QuadCmd& q : b.images) {
    q.moves.clear();
    q.colourTweens.clear();
  }
  b.imageQuads.clear();
  b.posImageQuads.clear();
  b.flowFonts.clear();
  b.fades.clear();
  b.peepholes.clear();
  b.cutIns.clear();
  if (nameBox.quad) {
    nameBox.quad->textureName.clear();
    nameBox.quad->FitToTexture();
    SetDiffuse(*nameBox.quad, TextColor);
  }
  messageText.clear();
}

}  // namespace

void InjectBlockBuildFailures(int count) { injectedFailures = count; }

void CTitle::BuildBlock() {
  if (!IsBlockIndex(currentBlock)) return;
  currentNext_ = BlockNext{ReadInt32(Current().next).value_or(-1), ResolveBlockRef(Current().next)};
  for (buildAttempts_ = 0;; ++buildAttempts_) {
    try {
      BuildBlockOnce();
      return;
    } catch (const std::bad_alloc&) {
      // Not logged: the log itself may need memory.
    }
    // Start again from a clean cache. Nothing here may throw: a second
    // shortage during the recovery must still leave an empty block.
    try {
      ReleaseBlockTextures();
    } catch (...) {
    }
    try {
      ClearBlock(currentBlock);
    } catch (...) {
      ReleaseRuntimeObjects(Current(), nameBox, messageText);
    }
    // A shortage that persists leaves the block without objects; it can still
    // be left like any other block.
    if (buildAttempts_ >= kMaxRebuilds) return;
  }
}

void CTitle::BuildBlockOnce() {
  CDevice* device = &GetGame().device;
  ScriptBlock& b = Current();
  ReadButtons(b);
  BuildImageQuads(b, device);
  BuildMessageText(b, device);
  BuildOverlays(b, device);
  if (injectedFailures > 0) {
    --injectedFailures;
    throw std::bad_alloc();
  }
  StartBlockSounds();
  const std::int32_t highestSlot = PrepareButtons(b);
  BuildSaveCaptions(b, device, highestSlot);
  ShowSystemCursor(IDC_ARROW);
}

// Every image's command and argument 2, so that neither the per-frame skin
// tests nor a click read them from their texts again.
void CTitle::ReadButtons(const ScriptBlock& b) {
  currentButtons_.clear();
  currentButtons_.reserve(b.images.size());
  for (const QuadCmd& q : b.images)
    currentButtons_.push_back(
        ButtonNumbers{ReadInt32(q.command).value_or(-1), ResolveBlockRef(q.command), ReadInt32(q.argument2)});
}

const ButtonNumbers& CTitle::CurrentButton(std::size_t index) const {
  static const ButtonNumbers kNoCommand;
  return index < currentButtons_.size() ? currentButtons_[index] : kNoCommand;
}

// Images and buttons, with every skin they may show loaded up front, and the
// position images.
void CTitle::BuildImageQuads(ScriptBlock& b, CDevice* device) {
  CGame& game = GetGame();
  if (b.imageQuads.empty()) {
    b.imageQuads.resize(b.images.size());
    for (std::size_t i = 0; i < b.images.size(); ++i) {
      const QuadCmd& q = b.images[i];
      for (const std::wstring* name : {&q.normalSkin, &q.hoverSkin, &q.pressedSkin, &q.argument1}) {
        if (!name->empty()) game.LoadTexture(*name, *name);
      }
      auto quad = MakeQuad();
      quad->Init(q.normalSkin, device);
      quad->position[0] = q.x;
      quad->position[1] = q.y;
      b.imageQuads[i] = std::move(quad);
    }
  }

  if (b.posImageQuads.empty()) {
    b.posImageQuads.resize(b.posImages.size());
    for (std::size_t i = 0; i < b.posImages.size(); ++i) {
      const PosImage& p = b.posImages[i];
      if (!p.texture.empty()) game.LoadTexture(p.texture, p.texture);
      auto quad = MakeQuad();
      quad->Init(p.texture, device);
      quad->position[0] = p.x;
      quad->position[1] = p.y;
      b.posImageQuads[i] = std::move(quad);
    }
  }
}

// The message text: speaker names go to the name box, the speech becomes
// one glyph per character.
void CTitle::BuildMessageText(ScriptBlock& b, CDevice* device) {
  if (b.messages.empty() || !b.flowFonts.empty()) return;
  AppendMessageText(b.messages, messageText, [this](const std::wstring& name) {
    MakeTextTexture(name);
    if (nameBox.quad) {
      nameBox.quad->textureName = name;
      nameBox.quad->FitToTexture();
    }
  });
  std::vector<std::wstring> keys;
  keys.reserve(messageText.size());
  for (wchar_t c : messageText) {
    keys.emplace_back(1, c);
    MakeTextTexture(keys.back());
  }
  auto text = MakeFlowFont();
  text->device = device;
  if (text->Create(keys.data(), keys.size())) text->StartReveal(textDelay);
  text->Layout(TextOffsetX, TextOffsetY, CharsPerLine);
  if (modes.noFadeMode) {
    text->StartFade(TextColor, TextColor, 0);
  } else {
    text->StartFade(0xFFFFFFFFu - TextColor, TextColor, textDelay + 400);
  }
  b.flowFonts.assign(1, std::move(text));
}

// Overlays; the exit animation starts them.
void CTitle::BuildOverlays(ScriptBlock& b, CDevice* device) {
  for (const EffectCmd& e : b.effects) {
    switch (e.kind) {
      case kEffectFade: {
        auto fade = MakeFade();
        fade->Init(device, kPlainColourSkin);
        b.fades.push_back(std::move(fade));
        break;
      }
      case kEffectPeephole: {
        auto peephole = MakePeephole();
        AttachOverlay(*peephole, device);
        peephole->colour = e.colour;
        peephole->textureKey = kPlainColourSkin;
        b.peepholes.push_back(std::move(peephole));
        break;
      }
      case kEffectCutIn: {
        auto cutIn = MakeCutIn();
        AttachOverlay(*cutIn, device);
        cutIn->colour = e.colour;
        cutIn->textureKey = kRenderTargetName;
        b.cutIns.push_back(std::move(cutIn));
        break;
      }
      default:
        break;
    }
  }
}

// What depends on the buttons: fade-in images, the message window's
// opacity and the knobs of setting sliders. Answers the highest slot number
// of the block's save and load buttons, -1 when it has none.
std::int32_t CTitle::PrepareButtons(ScriptBlock& b) {
  bool hasSlotButtons = false;
  std::int32_t highestSlot = 0;
  float opacity = std::isfinite(messageWindow.windowOpacity) ? messageWindow.windowOpacity : 1.0f;
  opacity = opacity < 0.0f ? 0.0f : (opacity > 1.0f ? 1.0f : opacity);
  const D3DCOLOR windowColour = static_cast<D3DCOLOR>(static_cast<int>(255.0f * opacity + 0.5f)) << 24 | 0x00FFFFFFu;
  const std::wstring& windowImage = GetMessageWindowImage();
  for (std::size_t i = 0; i < b.images.size(); ++i) {
    QuadCmd& q = b.images[i];
    CQuad* quad = i < b.imageQuads.size() ? b.imageQuads[i].get() : nullptr;
    const std::int32_t command = CurrentButton(i).command;
    if (IsSlotCommand(CurrentButton(i))) {
      hasSlotButtons = true;
      const std::int32_t slot = SlotIndex(q);
      if (slot > highestSlot) highestSlot = slot;
    }
    if (!quad) continue;
    if (q.kind == kQuadFadeIn) SetDiffuse(*quad, 0x00FFFFFFu);
    if (quad->textureName == windowImage) SetDiffuse(*quad, windowColour);

    const std::int32_t arg2 = CurrentButton(i).argument2.value_or(-1);
    const float* knob = nullptr;
    if (command == kCommandVolumeSlider && IsChannel(arg2) && blockSliders.volumeKnobX[arg2] != -1.0f) {
      knob = &blockSliders.volumeKnobX[arg2];
    } else if (blockSliders.textDelayKnobX != -1.0f && command == kCommandTextDelaySlider) {
      knob = &blockSliders.textDelayKnobX;
    } else if (blockSliders.autoWaitKnobX != -1.0f && command == kCommandAutoWaitSlider) {
      knob = &blockSliders.autoWaitKnobX;
    }
    if (knob) {
      q.x = *knob;
      quad->position[0] = *knob;
    }
  }
  return hasSlotButtons ? highestSlot : -1;
}

// Captions of the save and load buttons, read back from the save files.
void CTitle::BuildSaveCaptions(ScriptBlock& b, CDevice* device, std::int32_t highestSlot) {
  saveCaptions.resize(static_cast<std::size_t>(std::max(highestSlot, 0)) + 1);
  if (highestSlot < 0) return;
  for (std::size_t i = 0; i < b.images.size(); ++i) {
    const QuadCmd& q = b.images[i];
    if (!IsSlotCommand(CurrentButton(i))) continue;
    const std::int32_t slot = SlotIndex(q);
    if (slot < 0) continue;
    std::wstring caption;
    if (!ReadSaveCaption(q.argument1, caption)) continue;
    MakeTextTexture(caption);
    auto font = MakeFont();
    font->Create(caption, device);
    if (font->quad) {
      font->quad->position[0] = q.x + 4.0f;
      font->quad->position[1] = q.y + 4.0f;
      font->quad->Update();
    }
    saveCaptions[static_cast<std::size_t>(slot)] = std::move(font);
  }
}

void CTitle::ClearBlock(std::int32_t index) {
  if (!IsBlockIndex(index)) return;
  if (exitAnim.exitAnimation) StopExitSounds(index);
  ReleaseRuntimeObjects(blocks[static_cast<std::size_t>(index)], nameBox, messageText);
}
