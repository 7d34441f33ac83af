// The parsed scene script: one ScriptBlock per block of a scene file, one
// ImageSet per image set, and the process-wide list of group moves. All
// records are plain values; the parser fills them and nothing changes their
// record lists afterwards (only the run-time lists and the tweens move).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Tween.h"

// Run-time objects a block holds while it is shown; built by the game scene.
class CQuad;
class CFlowFont;
class CFade;
class CPeephole;
class CCutIn;

// One chunk of message text. The numbers are copied from the configuration
// when the line is parsed.
struct MsgLine {
  float x = 0.0f;
  float y = 0.0f;
  std::uint32_t fontHeight = 0;
  std::uint32_t colour = 0;  // ARGB
  std::wstring text;
};

// Kinds of image records.
constexpr std::int32_t kQuadPlain = 0;    // img, sid, gid
constexpr std::int32_t kQuadFadeOut = 1;  // [o]
constexpr std::int32_t kQuadFadeIn = 2;   // [i]

// Display conditions of an image.
constexpr std::int32_t kConditionAlways = -1;
constexpr std::int32_t kConditionBlockRead = 0;
constexpr std::int32_t kConditionHoverAnchor = 1;
constexpr std::int32_t kConditionMessageWindow = 2;

// One image or button.
struct QuadCmd {
  float x = 0.0f;
  float y = 0.0f;
  std::wstring normalSkin;
  std::wstring hoverSkin;
  std::wstring pressedSkin;
  std::wstring command;  // empty: not a button
  std::int32_t transition = 1;
  std::wstring argument1;
  std::wstring conditionRef;
  std::int32_t conditionKind = kConditionAlways;
  std::wstring argument2;
  float originX = 0.0f;  // the x the script gave on an img line
  std::int32_t kind = kQuadPlain;
  std::uint32_t fadeTime = 0;  // ms
  std::wstring moveName;       // sid
  std::wstring groupName;      // gid
  Tween fade;
  std::vector<Tween> moves;
  std::vector<Tween> colourTweens;
};

// One [d] line: drawn only into the transition snapshot.
struct PosImage {
  float x = 0.0f;
  float y = 0.0f;
  std::wstring texture;
};

// Sound modes.
constexpr std::int32_t kSoundPlain = -1;
constexpr std::int32_t kSoundFadeIn = 0;
constexpr std::int32_t kSoundFadeOut = 1;

struct SoundCmd {
  std::wstring name;  // empty: the sound carried over from the previous block
  std::int32_t loop = 1;
  std::int32_t channel = 0;  // 2 carries voices
  std::int32_t mode = kSoundPlain;
  std::uint32_t fadeTime = 0;  // ms
};

// Effect kinds.
constexpr std::int32_t kEffectFade = 0;      // eff
constexpr std::int32_t kEffectPeephole = 1;  // efp
constexpr std::int32_t kEffectCutIn = 2;     // efc

struct EffectCmd {
  std::uint32_t time = 0;  // ms
  std::uint32_t colour = 0;  // ARGB
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::int32_t kind = kEffectFade;
};

// One <t> line: moves the sid image of that name.
struct MoveCmd {
  std::wstring name;
  std::uint32_t time = 0;  // ms
  float x = 0.0f;
  float y = 0.0f;
};

// One <c> line: changes the vertex colour of the sid image of that name.
struct ColorCmd {
  std::wstring name;
  std::uint32_t time = 0;  // ms
  std::uint32_t colour = 0;  // ARGB
};

// One gtr line: moves every gid image of that group name.
struct GlobalMoveCmd {
  std::wstring name;
  std::uint32_t time = 0;  // ms
  float x = 0.0f;
  float y = 0.0f;
  std::int32_t repeat = 1;  // non-zero: start again whenever it ends
  Tween move;
  std::int32_t started = 0;
};

struct ScriptBlock {
  std::vector<MsgLine> messages;
  std::vector<QuadCmd> images;
  std::vector<PosImage> posImages;
  std::vector<SoundCmd> sounds;
  std::vector<EffectCmd> effects;
  std::vector<MoveCmd> moves;
  std::vector<ColorCmd> colourChanges;

  // Run-time objects, present only while the block is the current one.
  std::vector<std::shared_ptr<CQuad>> imageQuads;
  std::vector<std::shared_ptr<CQuad>> posImageQuads;
  std::vector<std::shared_ptr<CFlowFont>> flowFonts;
  std::vector<std::shared_ptr<CFade>> fades;
  std::vector<std::shared_ptr<CPeephole>> peepholes;
  std::vector<std::shared_ptr<CCutIn>> cutIns;

  std::wstring next;  // empty: the following block
  bool transition = true;
  bool rightClickBack = false;
  bool stopSkip = false;
  std::wstring backTarget;
  std::wstring altNext;
  std::wstring label;
  std::vector<std::wstring> groupNames;

  // Back to a freshly made block, keeping the lists' storage for reuse.
  void Reset();
};

// The images of one image set; sets are numbered in load order.
using ImageSet = std::vector<QuadCmd>;

// Every gtr line of the whole script, in load order. Never cleared.
std::vector<GlobalMoveCmd>& GetGlobalMoveCmds();
