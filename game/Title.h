// The game scene: owns the loaded script, shows one block at a time, holds
// every mode flag, setting and interface object of the running story, and
// moves from block to block.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Backlog.h"
#include "BlockSliders.h"
#include "BlockButtons.h"
#include "ExitAnimation.h"
#include "FloatPoint.h"
#include "FlowFont.h"
#include "Font.h"
#include "Game.h"
#include "Key.h"
#include "MessageWindow.h"
#include "Modes.h"
#include "OptionsPanel.h"
#include "Overlays.h"
#include "Quad.h"
#include "QuitDialog.h"
#include "ScriptRecords.h"
#include "TextPulse.h"
#include "Tween.h"

// Small operations on the scene's quads and overlays, shared by its files.
void SetDiffuse(CQuad& quad, D3DCOLOR colour);
// Changes the texture only when another is shown: SetTexture refits the
// corners and uvs.
void ShowSkin(CQuad& quad, std::wstring_view skin);
bool CursorInside(const CQuad& quad, FloatPoint cursor);
// One step of a colour fade: its tween evaluated into `done` and into the
// quad's colour, the quad updated.
void StepFade(CFade& fade);
// A two-component move whose clock begins at its first evaluation.
Tween MoveTween(float fromX, float fromY, float toX, float toY, DWORD milliseconds);

// The three sound channels (channel 2 carries voices).
inline bool IsChannel(std::int32_t channel) { return channel >= 0 && channel <= 2; }

// Blocks already shown; skip mode and image conditions consult it.
using UnlockedBlocks = std::set<std::int32_t>;

// Indices into CTitle::keys.
enum KeyIndex : int {
  kKeyLeft = 0,
  kKeyRight = 1,
  kKeyEnter = 2,
  kKeyCtrl = 3,
  kKeySpace = 4,
  kKeyPageUp = 5,
  kKeyPageDown = 6,
  kKeyUp = 7,
  kKeyDown = 8,
  kKeyArrowLeft = 9,
  kKeyArrowRight = 10,
  kKeyTab = 11,
  kKeyShift = 12,
  kKeyAlt = 13,
  kKeyEsc = 14,
  kKeyMiddle = 15,
  kKeyF1 = 16,
  kKeyF2 = 17,
  kKeyF3 = 18,
  kKeyF4 = 19,
  kKeyF5 = 20,
  kKeyF6 = 21,
  kKeyF7 = 22,
  kKeyF8 = 23,
  kKeyBackspace = 24,
  kKeyCount = 25,
};

// Special block numbers of a block reference.
constexpr std::int32_t kBlockStay = -2;
constexpr std::int32_t kBlockStart = -3;
constexpr std::int32_t kBlockLeaveBySelf = -4;

// A block's next, read once as the block is built: as a number alone (the
// stay and leave-by-itself tests) and as a block reference.
struct BlockNext {
  std::int32_t number = -1;
  std::int32_t target = -1;
};

// A block button's texts read once as the block is built, as its next is:
// the command as a number alone (the selected-skin tests) and as a block
// reference (what a click runs), and argument 2 as a number (none when it
// holds none).
struct ButtonNumbers {
  std::int32_t command = -1;
  std::int32_t target = -1;
  std::optional<std::int32_t> argument2;
};

// Set by the hotkeys, acted on later in the same frame.
extern bool FullscreenRequest;
extern bool TextureRebuildRequest;

class CTitle : public CScene {
 public:
  // The configuration must have been read: the text delay and the auto wait
  // start at half their maximum.
  CTitle();
  ~CTitle() override;
  CTitle(const CTitle&) = delete;
  CTitle& operator=(const CTitle&) = delete;

  void Draw() override;
  void Update() override;

  // Start-up: loads the script, the interface and the settings, builds and
  // shows the start block. False when the script did not load, the start
  // block names no block, or an exception was raised (logged).
  bool Init();

  // ---- Navigation --------------------------------------------------------
  // Leaves `index` unchanged when no block's label equals a non-empty text.
  void FindBlockByLabel(std::int32_t& index, const std::wstring& text) const;
  void AdvanceToNextBlock(FloatPoint cursor);
  bool SkipStep(FloatPoint cursor);

  // ---- Blocks ------------------------------------------------------------
  void BuildBlock();
  void ClearBlock(std::int32_t index);
  void StartBlockSounds();
  void StopExitSounds(std::int32_t index);
  void RefreshLayout();

  // ---- Exit animation and tweens -----------------------------------------
  // True while the caller must not advance.
  bool HandleAdvance();
  void UpdateTweens();

  // ---- Buttons -----------------------------------------------------------
  void UpdateButtonSkins(FloatPoint cursor);
  // Runs the command of `clickedButton`. True when the command left the
  // block (the frame ends).
  bool RunButtonCommand(FloatPoint cursor);

  // ---- Backlog, options panel, settings, save slots ----------------------
  void AddToBacklog(std::int32_t block);
  void ResetBacklog();
  void UpdateBacklog(FloatPoint cursor);
  void BuildOptionsPanel();
  void UpdateOptionsPanel(FloatPoint cursor);
  void DrawOptionsPanel();
  void ReadSettingsFiles();
  void WriteSettingsFiles();
  // One frame of the quit dialog; a Yes that acted keeps the settings.
  void RunQuitDialog(FloatPoint cursor);
  void DragSettingSlider(FloatPoint cursor);
  // Save and load of the slot named by a button's argument 1; a load that
  // succeeded answers true (the jump rule follows).
  // The save's caption is placed over the clicked button at `buttonPos`.
  void SaveToSlot(const std::wstring& slot, FloatPoint buttonPos);
  bool LoadFromSlot(const std::wstring& slot);
  void ReleaseBlockTextures();

  // ---- Shared helpers ----------------------------------------------------
  // A block reference: a decimal number (-1 when none can be read), replaced
  // by the index of the first block whose label equals the text.
  std::int32_t ResolveBlockRef(const std::wstring& ref) const;
  bool IsBlockIndex(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < blocks.size();
  }
  // The current block's next; set by BuildBlock.
  const BlockNext& CurrentNext() const { return currentNext_; }
  // Image `index` of the current block as a button; set by BuildBlock. An
  // index it did not read is a button without a command.
  const ButtonNumbers& CurrentButton(std::size_t index) const;
  // The start block as the start label named it at start-up.
  std::int32_t StartBlock() const { return startBlock_; }
  // Whether the block a reference names has been shown.
  bool BlockRead(const std::wstring& ref) const { return unlockedBlocks.count(ResolveBlockRef(ref)) != 0; }
  // Whether image `i` of `block` passes its block-read condition (one
  // without a record or without that condition always does).
  bool ReadConditionMet(const ScriptBlock& block, std::size_t i) const;
  // Skip mode and auto mode both off.
  void ModesOff() { modes.Off(); }
  // The hidden-window view or the backlog view stands in front of the
  // story: the message window and what it carries are not drawn.
  bool StoryCovered() const { return messageWindow.windowHidden || backlog.view.backlogOpen; }
  // The story's own controls (its buttons, hover anchors, window keys and
  // advance) have the cursor and the keys: nothing covers the story and the
  // message window is not being dragged.
  bool StoryTakesInput() const { return !StoryCovered() && !messageWindow.messageWindowDrag; }
  ScriptBlock& Current() { return blocks[static_cast<std::size_t>(currentBlock)]; }
  const ScriptBlock& Current() const { return blocks[static_cast<std::size_t>(currentBlock)]; }
  // Index in the current block's images of the first quad showing the
  // message-window image; -1 when it has none.
  int WindowImageIndex() const;
  // Index of the first of the block's image quads showing `texture`; -1
  // when none does.
  static int FirstImageShowing(const ScriptBlock& block, const std::wstring& texture);
  // The textures the block's records name (every skin and argument 1 of its
  // images, then its position images' pictures), empty names included.
  static void ForEachRecordTexture(const ScriptBlock& block, const std::function<void(const std::wstring&)>& visit);
  // The text textures of the block's lines under the built-in speech splits
  // (「 and （), whatever the configured pattern says: each line's part before
  // the split (possibly empty), then one key per glyph of the rest.
  static void ForEachTextTexture(const ScriptBlock& block, const std::function<void(const std::wstring&)>& visit);
  // Virtual to client pixels, per axis.
  static FloatPoint ClientScale();
  // Whether the main window is the active window.
  static bool IsActive();
  // Every text of the block complete: each CFlowFont's last glyph has
  // reached its end colour (one without glyphs counts as finished).
  static bool TextFinished(const ScriptBlock& block);
  static bool TextFinished(const CFlowFont& font);
  // The entry of the overlay list of effect `position`'s kind that belongs
  // to it, or -1 when the list has no such entry.
  static int OverlayIndex(const ScriptBlock& block, std::size_t position);
  // Shows one of the shared system cursors (IDC_ARROW, IDC_WAIT, ...).
  static void ShowSystemCursor(LPCWSTR id);
  // The cursor in client pixels, clamped to the client area.
  static FloatPoint ReadCursor();

  // ---- Members -----------------------------------------------------------
  std::vector<CKey> keys;
  std::vector<ScriptBlock> blocks;
  std::int32_t currentBlock = 0;
  std::int32_t pendingJump = -1;
  std::int32_t previousBlock = -1;
  std::int32_t replayReturnBlock = -1;
  BlockSliders blockSliders;
  Backlog backlog;
  Modes modes;
  ExitAnimation exitAnim;
  BlockButtons buttons;
  float channelVolume[3] = {kDefaultChannelVolume, kDefaultChannelVolume, kDefaultChannelVolume};
  MessageWindow messageWindow;
  std::uint32_t textDelay;
  std::int32_t saveSlot = -1;
  std::int32_t replayEndBlock = -1;
  std::uint32_t autoWait;
  std::vector<ImageSet> imageSets;
  std::vector<std::int32_t> loggedBlocks;
  UnlockedBlocks unlockedBlocks;
  bool windowed = true;
  std::wstring channelSound[3];
  std::wstring messageText;
  std::wstring backlogSeparator;
  std::wstring carriedSound[3];
  std::int32_t carriedSoundMode[3] = {-1, -1, -1};  // every build sets them again
  std::vector<std::shared_ptr<CFont>> saveCaptions;
  std::wstring blockText;
  CQuad modeIndicator;
  QuitDialog quit;
  TextPulse pulse;
  CFont nameBox;
  OptionsPanel optionsPanel;

 private:
  std::int32_t startBlock_ = 0;
  BlockNext currentNext_;
  std::vector<ButtonNumbers> currentButtons_;
  // Bounds the out-of-memory rebuild of BuildBlock.
  int buildAttempts_ = 0;
  void BuildBlockOnce();
  // The steps of one block build, in the order BuildBlockOnce runs them.
  void ReadButtons(const ScriptBlock& b);
  void BuildImageQuads(ScriptBlock& b, CDevice* device);
  void BuildMessageText(ScriptBlock& b, CDevice* device);
  void BuildOverlays(ScriptBlock& b, CDevice* device);
  std::int32_t PrepareButtons(ScriptBlock& b);
  void BuildSaveCaptions(ScriptBlock& b, CDevice* device, std::int32_t highestSlot);
};

