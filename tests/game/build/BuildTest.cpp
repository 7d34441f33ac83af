// Building a block's run-time objects and releasing them: image quads,
// message text with the speaker split, overlays, the button pass, save
// captions and the out-of-memory rebuild.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <limits>

#include "BlockBuildTest.h"
#include "BuildFixture.h"

namespace {

using buildtest::BuildFixture;
using buildtest::Header;
using buildtest::StartHeader;
using titletest::DemoConfig;

namespace fs = std::filesystem;

// All four corner colours must match; the test then checks the colour of the quad as one value.
D3DCOLOR Diffuse(const CQuad& quad) {
  for (int i = 1; i < 4; ++i) EXPECT_EQ(quad.diffuse[i], quad.diffuse[0]) << "corner " << i;
  return quad.diffuse[0];
}

// ---- Images, position images and overlays ---------------------------------

TEST_F(BuildFixture, ImagesPositionImagesAndOverlaysAreMadeInRecordOrder) {
  // The records are: three images, one with skins and argument 1 and one whose file does not
  // exist; a position image; three cut-ins; a fade; and a peephole between them.
  ASSERT_TRUE(Start(StartHeader() +
                    "\timg 10 20 bg01.png\n"
                    "\timg 30 40 choiceA1.png choiceA2.png choiceA3.png 5 1 cutin.png\n"
                    "\timg 50 60 missing.png\n"
                    "\t[d] 70 80 chara01.png\n"
                    "\tefc FF102030 0 0 0 0\n"
                    "\teff 80000000\n"
                    "\tefc FF405060 0 0 0 0\n"
                    "\tefp 40FFFFFF 0.5 1.0\n"
                    "\tefc FF708090 0 0 0 0\n"
                    "}\n"));
  const ScriptBlock& b = Current();
  ASSERT_EQ(b.imageQuads.size(), 3u);
  const wchar_t* names[] = {L"bg01.png", L"choiceA1.png", L"missing.png"};
  const float xy[][2] = {{10, 20}, {30, 40}, {50, 60}};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(b.imageQuads[i]);
    EXPECT_EQ(b.imageQuads[i]->textureName, names[i]);
    EXPECT_EQ(b.imageQuads[i]->position[0], xy[i][0]);
    EXPECT_EQ(b.imageQuads[i]->position[1], xy[i][1]);
    EXPECT_EQ(b.imageQuads[i]->device, &GetGame().device);
  }
  // Hover and pressed skins and argument 1 are loaded with the image.
  for (const wchar_t* t : {L"bg01.png", L"choiceA1.png", L"choiceA2.png", L"choiceA3.png", L"cutin.png"})
    EXPECT_NE(Texture(t), nullptr) << plat::WideToUtf8(t);
  // The missing image still gets a quad. It has no texture, and nothing about it is logged.
  EXPECT_EQ(Texture(L"missing.png"), nullptr);
  EXPECT_EQ(Log().find("missing.png"), std::string::npos);

  ASSERT_EQ(b.posImageQuads.size(), 1u);
  EXPECT_EQ(b.posImageQuads[0]->textureName, L"chara01.png");
  EXPECT_EQ(b.posImageQuads[0]->position[0], 70.0f);
  EXPECT_EQ(b.posImageQuads[0]->position[1], 80.0f);
  EXPECT_NE(Texture(L"chara01.png"), nullptr);

  ASSERT_EQ(b.cutIns.size(), 3u);
  // Cut-ins keep record order even with the fade and peephole between them.
  const D3DCOLOR cutInColours[] = {0xFF102030u, 0xFF405060u, 0xFF708090u};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(b.cutIns[i]->colour, cutInColours[i]);
    EXPECT_EQ(b.cutIns[i]->textureKey, L"DefaultRenderTargetTex");
    EXPECT_EQ(b.cutIns[i]->quad.textureName, L"DefaultRenderTargetTex");
    EXPECT_TRUE(b.cutIns[i]->done);
  }
  ASSERT_EQ(b.fades.size(), 1u);
  EXPECT_EQ(b.fades[0]->quad.textureName, L"Default\\color.dds");
  EXPECT_TRUE(b.fades[0]->done);
  ASSERT_EQ(b.peepholes.size(), 1u);
  EXPECT_EQ(b.peepholes[0]->colour, 0x40FFFFFFu);
  EXPECT_EQ(b.peepholes[0]->textureKey, L"Default\\color.dds");
  // Without message lines there is no text and no speaker.
  EXPECT_TRUE(b.flowFonts.empty());
  EXPECT_TRUE(title->messageText.empty());
  ASSERT_NE(title->nameBox.quad, nullptr);
  EXPECT_TRUE(title->nameBox.quad->textureName.empty());
}

TEST_F(BuildFixture, ClearReleasesTheBlocksObjectsAndKeepsTexturesAndCaptions) {
  ASSERT_TRUE(Start(StartHeader() +
                    "\timg 0 0 bg01.png\n"
                    "\tsid 0 0 chara01.png walker\n"
                    "\t[d] 0 0 chara02.png\n"
                    "\teff 80000000\n\tefp 40FFFFFF 0.5 1.0\n\tefc FF000000 0 0 0 0\n"
                    "\tmsg 【Aoi】Hello\n"
                    "}\n" +
                    Header() + "\tmsg Next\n}\n"));
  ScriptBlock& b = Block(0);
  ASSERT_EQ(title->nameBox.quad->textureName, L"Aoi");
  std::weak_ptr<CQuad> image = b.imageQuads[0];
  std::weak_ptr<CFlowFont> text = b.flowFonts[0];
  // Moves and colour tweens are added to the second image record so the clear can be seen dropping
  // them.
  b.images[1].moves.emplace_back();
  b.images[1].colourTweens.emplace_back();
  // One corner is tinted so the clear can be seen resetting the whole name box to the text colour.
  title->nameBox.quad->diffuse[2] = 0x12345678u;
  title->saveCaptions.assign(1, MakeFont());
  auto caption = title->saveCaptions[0];

  // Go clears block 0 and builds block 1. Every run-time object block 0 owned must be freed, which
  // the weak pointers check.
  Go(1);
  EXPECT_TRUE(b.imageQuads.empty());
  EXPECT_TRUE(b.posImageQuads.empty());
  EXPECT_TRUE(b.flowFonts.empty());
  EXPECT_TRUE(b.fades.empty());
  EXPECT_TRUE(b.peepholes.empty());
  EXPECT_TRUE(b.cutIns.empty());
  EXPECT_TRUE(b.images[1].moves.empty());
  EXPECT_TRUE(b.images[1].colourTweens.empty());
  EXPECT_TRUE(image.expired());
  EXPECT_TRUE(text.expired());
  // The name box is emptied and the new block, which has no speaker, leaves
  // it so.
  EXPECT_TRUE(title->nameBox.quad->textureName.empty());
  EXPECT_EQ(Diffuse(*title->nameBox.quad), TextColor);
  EXPECT_EQ(title->messageText, L"Next");
  // Cached textures outlive the block.
  for (const wchar_t* t : {L"bg01.png", L"chara01.png", L"chara02.png", L"Aoi", L"H", L"o"})
    EXPECT_NE(Texture(t), nullptr) << plat::WideToUtf8(t);
  EXPECT_EQ(title->saveCaptions.size(), 1u);
  EXPECT_EQ(title->saveCaptions[0], caption);

  // Shown again, the block is built anew from its records.
  Go(0);
  // The sid record also yields an image quad, so block 0 is rebuilt with two of them.
  ASSERT_EQ(b.imageQuads.size(), 2u);
  EXPECT_EQ(title->messageText, L"Hello");
  EXPECT_EQ(title->nameBox.quad->textureName, L"Aoi");
}

TEST_F(BuildFixture, BuildingABuiltBlockAgainKeepsItsObjectsAndAppendsOverlays) {
  ASSERT_TRUE(Start(StartHeader() + "\timg 0 0 bg01.png\n\t[d] 0 0 chara01.png\n\teff 80000000\n\tmsg Hi\n}\n"));
  const ScriptBlock& b = Current();
  auto image = b.imageQuads.at(0);
  auto pos = b.posImageQuads.at(0);
  auto text = b.flowFonts.at(0);
  // A second build of a built block keeps its images and text as they are, but each build appends
  // the overlays again, so there are now two fades.
  title->BuildBlock();
  EXPECT_EQ(b.imageQuads.at(0), image);
  EXPECT_EQ(b.posImageQuads.at(0), pos);
  ASSERT_EQ(b.flowFonts.size(), 1u);
  EXPECT_EQ(b.flowFonts[0], text);
  EXPECT_EQ(title->messageText, L"Hi");
  EXPECT_EQ(b.fades.size(), 2u);
}

TEST_F(BuildFixture, ABlockNamingNoBlockIsNotBuilt) {
  ASSERT_TRUE(Start(StartHeader() + "\tmsg Hi\n}\n"));
  title->ClearBlock(0);
  title->saveCaptions.assign(3, nullptr);
  // The indices are -1, one past the last of a one-block script, and a far index. None of them may
  // build, clear, or resize the caption list.
  for (std::int32_t index : {-1, 1, 1000}) {
    title->currentBlock = index;
    title->BuildBlock();
    title->ClearBlock(index);
  }
  EXPECT_EQ(title->saveCaptions.size(), 3u);
  EXPECT_TRUE(title->messageText.empty());
  EXPECT_TRUE(Block(0).flowFonts.empty());
}

TEST_F(BuildFixture, TheBuildShowsTheArrowCursor) {
  ASSERT_TRUE(Start(StartHeader() + "}\n" + Header() + "}\n"));
  CTitle::ShowSystemCursor(IDC_WAIT);
  // ShowSystemCursor(IDC_WAIT) shows a different cursor id than the arrow's; building the next
  // block brings back the arrow's id, 32512.
  ASSERT_EQ(plat::CurrentCursorId(), 32514);
  Go(1);
  EXPECT_EQ(plat::CurrentCursorId(), 32512);
}

// ---- Message text ----------------------------------------------------------

struct SpeakerCase {
  const char* label;
  // The pattern is applied to each message line; group 1 fills the name box and group 2 is the
  // speech.
  const char* pattern;
  std::vector<const char*> lines;
  const wchar_t* name;  // the name box's texture
  const wchar_t* text;  // the glyph source
};
// gtest prints a failing parameter by its label.
void PrintTo(const SpeakerCase& c, std::ostream* os) { *os << c.label; }

class SpeakerSplit : public BuildFixture, public ::testing::WithParamInterface<SpeakerCase> {};

TEST_P(SpeakerSplit, NameGoesToTheNameBoxAndSpeechToTheGlyphs) {
  const SpeakerCase& c = GetParam();
  std::vector<std::string> config = DemoConfig();
  config[titletest::kSpeakerPattern] = c.pattern;
  std::string script = StartHeader();
  for (const char* line : c.lines) script += std::string("\tmsg ") + line + "\n";
  ASSERT_TRUE(Start(script + "}\n", config));
  EXPECT_EQ(title->messageText, c.text);
  ASSERT_NE(title->nameBox.quad, nullptr);
  EXPECT_EQ(title->nameBox.quad->textureName, c.name);
  // When there is a speaker, the name box's far corner matches the name texture's image size.
  if (*c.name) {
    EXPECT_TRUE(HasTextTexture(c.name));
    // Fitted to the name's texture.
    const TextureInfo& info = GetGame().device.TextureInfos().at(c.name);
    EXPECT_EQ(title->nameBox.quad->corners[3][0], info.imageWidth);
    EXPECT_EQ(title->nameBox.quad->corners[3][1], info.imageHeight);
  }
  ASSERT_EQ(Current().flowFonts.size(), 1u);
  // There is one glyph per wide character of the speech, none for the name.
  EXPECT_EQ(Current().flowFonts[0]->glyphs().size(), std::wstring(c.text).size());
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SpeakerSplit,
    ::testing::Values(
        SpeakerCase{"Configured", "【(.+?)】(.*)", {"【Aoi】ようこそ"}, L"Aoi", L"ようこそ"},
        SpeakerCase{"CornerBracket", "(.*)(「.*)", {"Ren「Hi」"}, L"Ren", L"「Hi」"},
        SpeakerCase{"NoMatchIsAllSpeech", "(.*)(「.*)", {"No bracket"}, L"", L"No bracket"},
        // A search would find the bracket; only a full match splits.
        SpeakerCase{"FullMatchOnly", "【(.+?)】", {"【Aoi】Hi"}, L"", L"【Aoi】Hi"},
        SpeakerCase{"OnlySecondLineSpeaks", "(.*)(「.*)", {"First.", "Ren「Yes」"}, L"Ren", L"First.「Yes」"},
        SpeakerCase{"LaterSpeakerWins", "(.*)(「.*)", {"Aoi「A」", "Ren「B」"}, L"Ren", L"「A」「B」"},
        SpeakerCase{"MissingGroupIsEmpty", "(\\w+)!", {"Aoi!"}, L"Aoi", L""},
        SpeakerCase{"InvalidPatternSplitsNothing", "(", {"【Aoi】Hi"}, L"", L"【Aoi】Hi"}),
    [](const ::testing::TestParamInfo<SpeakerCase>& info) { return std::string(info.param.label); });

TEST_F(BuildFixture, OneGlyphTexturePerDistinctCharacterAndOneGlyphPerCharacter) {
  // "abcab" needs five glyphs but only the three textures a, b and c.
  ASSERT_TRUE(Start(StartHeader() + "\tmsg abcab\n}\n" + Header() + "\tmsg ba\n}\n"));
  const CFlowFont& text = *Current().flowFonts[0];
  ASSERT_EQ(text.glyphs().size(), 5u);
  const wchar_t* keys[] = {L"a", L"b", L"c", L"a", L"b"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(text.glyphs()[i]->quad->textureName, keys[i]);
  for (const wchar_t* k : {L"a", L"b", L"c"}) EXPECT_TRUE(HasTextTexture(k));
  // A character shown before costs no new texture.
  auto a = GetGame().textTextures.at(L"a");
  Go(1);
  // Block 1's "ba" reuses the cached "a" texture object.
  EXPECT_EQ(GetGame().textTextures.at(L"a"), a);
  EXPECT_EQ(Current().flowFonts[0]->glyphs().size(), 2u);
}

struct FadeCase {
  const char* label;
  bool noFade;
  const char* textColour;
};
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.label; }

class TextFade : public BuildFixture, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(TextFade, GlyphsFadeFromTheComplementUnlessNoFadeMode) {
  std::vector<std::string> config = DemoConfig();
  config[titletest::kTextColor] = GetParam().textColour;
  ASSERT_TRUE(Start(StartHeader() + "}\n" + Header() + "\tmsg xyz\n}\n", config));
  title->modes.noFadeMode = GetParam().noFade;
  title->textDelay = 30;
  Go(1);
  CFlowFont& text = *Current().flowFonts[0];
  const D3DCOLOR to = TextColor;
  // When fading, the start colour is the complement of the end colour: for C0204080 it is FFFFFFFF
  // - C0204080 = 3FDFBF7F.
  const D3DCOLOR from = GetParam().noFade ? to : 0xFFFFFFFFu - to;
  auto channels = [](D3DCOLOR c, float out[4]) {
    // The channels are taken alpha first (shift 24), then red, green and blue, each divided by
    // 255.
    for (int k = 0; k < 4; ++k) out[k] = static_cast<float>((c >> (24 - 8 * k)) & 0xFF) / 255.0f;
  };
  float f[4], t[4];
  channels(from, f);
  channels(to, t);
  // There is one tween per glyph of "xyz". In no-fade mode they run for 0 ms, otherwise for 430.
  ASSERT_EQ(text.colour().size(), 3u);
  for (const Tween& tw : text.colour()) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(tw.from[k], f[k]);
      EXPECT_FLOAT_EQ(tw.to[k], t[k]);
    }
    EXPECT_EQ(tw.duration, GetParam().noFade ? 0u : 430u);
    EXPECT_TRUE(tw.running);
  }
  // The reveal runs at the text delay from the first glyph on.
  EXPECT_EQ(text.revealDelay(), 30u);
  // Only the first glyph is shown at the start; the rest follow at the text delay.
  EXPECT_EQ(text.shown()[0], 1);
  EXPECT_EQ(text.shown()[1], 0);
  // Laid out from the text offset.
  EXPECT_EQ(text.glyphs()[0]->quad->position[0], TextOffsetX);
  EXPECT_EQ(text.glyphs()[0]->quad->position[1], TextOffsetY);
  // The first glyph's colour at its first step: the end colour at once in
  // no-fade mode, the start colour otherwise.
  text.Update();
  const float* shown = GetParam().noFade ? t : f;
  EXPECT_EQ(Diffuse(*text.glyphs()[0]->quad), ColorArgb(shown[0], shown[1], shown[2], shown[3]));
}

INSTANTIATE_TEST_SUITE_P(Modes, TextFade,
                         ::testing::Values(FadeCase{"Fade", false, "FFFFFFFF"}, FadeCase{"NoFade", true, "FFFFFFFF"},
                                           FadeCase{"FadeTinted", false, "C0204080"},
                                           FadeCase{"NoFadeTinted", true, "C0204080"}),
                         [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.label); });

// ---- Button pass -----------------------------------------------------------

struct OpacityCase {
  const char* label;
  float opacity;
  D3DCOLOR colour;
};
void PrintTo(const OpacityCase& c, std::ostream* os) { *os << c.label; }

class WindowOpacity : public BuildFixture, public ::testing::WithParamInterface<OpacityCase> {};

TEST_P(WindowOpacity, TheMessageWindowImageTakesTheClampedOpacity) {
  // The records are the window image; a fade-in record of the same window; a fade-in character
  // image; and a plain background.
  ASSERT_TRUE(Start(StartHeader() + "}\n" + Header() +
                    "\timg 0 0 window.png\n"
                    "\t[i] 0 0 window.png\n"
                    "\t[i] 0 0 chara01.png\n"
                    "\timg 0 0 bg01.png\n"
                    "}\n"));
  title->messageWindow.windowOpacity = GetParam().opacity;
  Go(1);
  const ScriptBlock& b = Current();
  EXPECT_EQ(Diffuse(*b.imageQuads[0]), GetParam().colour);
  // A fade-in image that is the message window shows the window's opacity.
  EXPECT_EQ(Diffuse(*b.imageQuads[1]), GetParam().colour);
  // A fade-in image that is not the window starts fully transparent, and a plain image starts
  // opaque.
  EXPECT_EQ(Diffuse(*b.imageQuads[2]), 0x00FFFFFFu);
  EXPECT_EQ(Diffuse(*b.imageQuads[3]), 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Values, WindowOpacity,
    ::testing::Values(OpacityCase{"Above", 1.5f, 0xFFFFFFFFu}, OpacityCase{"Below", -0.2f, 0x00FFFFFFu},
                      OpacityCase{"Half", 0.5f, 0x80FFFFFFu}, OpacityCase{"Quarter", 0.25f, 0x40FFFFFFu},
                      OpacityCase{"NaN", std::numeric_limits<float>::quiet_NaN(), 0xFFFFFFFFu},
                      OpacityCase{"Infinite", -std::numeric_limits<float>::infinity(), 0xFFFFFFFFu}),
    [](const ::testing::TestParamInfo<OpacityCase>& info) { return std::string(info.param.label); });

TEST_F(BuildFixture, SliderButtonsMoveToTheirPlacedKnobs) {
  // command, argument 2, expected x (the script's 5 when not moved)
  struct Row {
    const char* command;
    const char* arg2;
    float x;
  };
  // Command -9 with argument 2 set to 0 to 2 picks a volume channel, -10 the text delay knob, and
  // -11 the auto-wait knob. The other rows, including -12, argument "x", channel 3 and a command
  // that is not a slider, keep the script's x of 5.
  const Row rows[] = {
      {"-9", "0", 100.0f}, {"-9", "1", 5.0f},   {"-9", "2", 300.0f}, {"-9", "3", 5.0f},  {"-10", "-1", 400.0f},
      {"-11", "7", 500.0f}, {"-12", "0", 5.0f}, {"-9", "x", 5.0f},   {"5", "0", 5.0f},
  };
  std::string block = Header();
  for (const Row& r : rows)
    block += std::string("\timg 5 9 bg01.png -1 -1 ") + r.command + " 0 -1 " + r.arg2 + "\n";
  ASSERT_TRUE(Start(StartHeader() + "}\n" + block + "}\n"));
  title->blockSliders.volumeKnobX[0] = 100.0f;
  // -1 marks a knob that has not been placed, so its button stays at the script's x.
  title->blockSliders.volumeKnobX[1] = -1.0f;  // never placed
  title->blockSliders.volumeKnobX[2] = 300.0f;
  title->blockSliders.textDelayKnobX = 400.0f;
  title->blockSliders.autoWaitKnobX = 500.0f;
  Go(1);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(Current().imageQuads[i]->position[0], rows[i].x) << "row " << i;
    EXPECT_EQ(Current().imageQuads[i]->position[1], 9.0f) << "row " << i;
    // The record keeps the knob for later builds.
    EXPECT_EQ(Current().images[i].x, rows[i].x) << "row " << i;
  }
  // Placed later, the channel-1 knob moves its button at the next build.
  title->blockSliders.volumeKnobX[1] = 200.0f;
  Go(1);
  EXPECT_EQ(Current().imageQuads[1]->position[0], 200.0f);
}

// ---- Save captions ---------------------------------------------------------

class SaveCaptions : public BuildFixture {
 protected:
  // The slot files live under the scoped per-user data folder that home_ provides for this
  // fixture.
  fs::path Folder() const { return home_.path() / "OrvoEngine"; }

  // A save file in the layout the save writes; `declaredCount` defaults to
  // the number of entries, `cut` drops that many bytes from the end.
  void WriteSave(const fs::path& path, const std::u16string& caption, std::uint32_t length,
                 std::vector<std::int32_t> logged = {0, 1}, std::int64_t declaredCount = -1, std::size_t cut = 0,
                 std::uint32_t written = 0xFFFFFFFFu) {
    std::string bytes;
    auto put32 = [&](std::uint32_t v) {
      for (int k = 0; k < 4; ++k) bytes += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    // The block field is 0; only the list and caption matter to the caption read.
    put32(0);
    put32(static_cast<std::uint32_t>(declaredCount < 0 ? static_cast<std::int64_t>(logged.size()) : declaredCount));
    for (std::int32_t v : logged) put32(static_cast<std::uint32_t>(v));
    put32(length);
    // The caption is padded with zero units up to `length`, and `written` stops early to make the
    // stored length exceed the file's contents.
    for (std::uint32_t i = 0; i < std::min(length, written); ++i) {
      const char16_t u = i < caption.size() ? caption[i] : u'\0';
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    bytes.resize(bytes.size() - cut);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void WriteSlot(const std::string& slotText, const std::u16string& caption) {
    // The stored length is the caption plus four, so four zero units follow the text.
    WriteSave(Folder() / ("OrvoTitleTestSave" + slotText + ".dat"), caption,
              static_cast<std::uint32_t>(caption.size() + 4));
  }
  // A block of save buttons, one per slot text, at x = 100 + 10 i, y = 50.
  static std::string SlotBlock(const std::vector<std::string>& slots, const char* command = "-14") {
    std::string s = Header();
    for (std::size_t i = 0; i < slots.size(); ++i)
      s += "\timg " + std::to_string(100 + 10 * i) + " 50 bg01.png -1 -1 " + command + " 0 " + slots[i] + "\n";
    return s + "}\n";
  }
  std::wstring CaptionAt(std::size_t slot) const {
    if (slot >= title->saveCaptions.size() || !title->saveCaptions[slot] || !title->saveCaptions[slot]->quad)
      return L"<none>";
    return title->saveCaptions[slot]->quad->textureName;
  }

  ScopedDataHome home_;
};

TEST_F(SaveCaptions, SlotsOneToSixGiveSevenEntriesWithCaptionsFromTheirFiles) {
  WriteSlot("1", u"09:05 2012/10/21 One");
  WriteSlot("4", u"10:00 2013/01/02 あい");
  WriteSlot("6", u"Six");
  ASSERT_TRUE(Start(StartHeader() + "}\n" + SlotBlock({"1", "2", "3"}) + SlotBlock({"4", "5", "6"}, "-15") +
                    Header() + "}\n"));
  // Slots 1 to 3 need entries 0 to 3. Block 2's load buttons (-15) raise the list to 7 entries.
  Go(1);
  EXPECT_EQ(title->saveCaptions.size(), 4u);
  Go(2);
  ASSERT_EQ(title->saveCaptions.size(), 7u);
  EXPECT_EQ(title->saveCaptions[0], nullptr);
  // Entries of slots on an earlier block survive while the list is large
  // enough.
  EXPECT_EQ(CaptionAt(1), L"09:05 2012/10/21 One");
  EXPECT_EQ(CaptionAt(2), L"<none>");
  EXPECT_EQ(CaptionAt(4), L"10:00 2013/01/02 あい");
  EXPECT_EQ(CaptionAt(5), L"<none>");
  EXPECT_EQ(CaptionAt(6), L"Six");
  EXPECT_TRUE(HasTextTexture(L"Six"));
  // 4 pixels right of and below its button, updated for drawing.
  const CQuad& six = *title->saveCaptions[6]->quad;
  // Slot 6's button is the third of its block, at x 120, so its caption sits at 124, 54.
  EXPECT_EQ(six.position[0], 124.0f);
  EXPECT_EQ(six.position[1], 54.0f);
  float c[8];
  six.GetScreenCorners(c);
  EXPECT_FLOAT_EQ(c[0], 124.0f);
  EXPECT_FLOAT_EQ(c[1], 54.0f);

  // A block without slot buttons keeps only entry 0.
  title->saveCaptions[0] = title->saveCaptions[6];
  Go(3);
  ASSERT_EQ(title->saveCaptions.size(), 1u);
  EXPECT_EQ(CaptionAt(0), L"Six");
}

TEST_F(SaveCaptions, TheSlotTextNamesTheFileAndItsNumberTheEntry) {
  WriteSlot("02", u"from 02");
  WriteSlot("2", u"from 2");
  ASSERT_TRUE(Start(StartHeader() + "}\n" + SlotBlock({"02", "2"}) + SlotBlock({"2", "02"})));
  Go(1);
  ASSERT_EQ(title->saveCaptions.size(), 3u);
  // Both texts number slot 2, and the later button in the block sets the entry: "2" in block 1,
  // "02" in block 2. The other file's texture is still made.
  EXPECT_EQ(CaptionAt(2), L"from 2");
  EXPECT_TRUE(HasTextTexture(L"from 02"));
  Go(2);
  EXPECT_EQ(CaptionAt(2), L"from 02");
}

TEST_F(SaveCaptions, BrokenFilesGiveNoCaptionAndKeepTheEntry) {
  ASSERT_TRUE(Start(StartHeader() + "}\n" + SlotBlock({"1", "2", "3", "4", "5", "6", "7"})));
  const std::u16string text = u"Caption";
  auto slot = [&](int n) { return Folder() / ("OrvoTitleTestSave" + std::to_string(n) + ".dat"); };
  WriteSave(slot(1), text, 0);                                    // no caption stored
  WriteSave(slot(2), text, 10, {0, 1}, -1, 1);                   // caption cut short
  WriteSave(slot(3), text, 10, {0, 1}, 1000);                     // count past the end
  WriteSave(slot(4), text, 10, {0, 1}, 0x80000001);               // negative count
  WriteSave(slot(5), text, 10, {}, -1, 10 * 2 + 4);               // no length field
  WriteSave(slot(6), text, 0x7FFFFFFF, {0, 1}, -1, 0, 10);        // length past the end
  WriteSave(slot(7), u"Seven", 8);                                // the one good file
  // Each entry holds something beforehand that a broken file must not drop.
  title->saveCaptions.assign(8, nullptr);
  std::vector<std::shared_ptr<CFont>> before;
  for (auto& e : title->saveCaptions) before.push_back(e = MakeFont());
  Go(1);
  ASSERT_EQ(title->saveCaptions.size(), 8u);
  for (int n = 0; n <= 6; ++n) EXPECT_EQ(title->saveCaptions[static_cast<std::size_t>(n)], before[n]) << n;
  EXPECT_EQ(CaptionAt(7), L"Seven");
  // A missing file is no error either.
  EXPECT_EQ(Log().find("Save"), std::string::npos);
}

TEST_F(SaveCaptions, ASlotTextNeverLeadsOutOfThePerUserFolder) {
  // Both files exist: a path built from the raw slot text would reach them.
  fs::create_directories(Folder() / "OrvoTitleTestSave3");
  WriteSave(home_.path() / "3.dat", u"outside", 10);
  WriteSave(Folder() / "OrvoTitleTestSave3" / "x.dat", u"subfolder", 12);
  // Both texts are still parsed to slot 3, so the list grows to 4 entries, but neither may read a
  // file outside the per-user folder.
  ASSERT_TRUE(Start(StartHeader() + "}\n" + SlotBlock({"3/../../3", "3/x"})));
  Go(1);
  ASSERT_EQ(title->saveCaptions.size(), 4u);
  EXPECT_EQ(CaptionAt(3), L"<none>");
  EXPECT_FALSE(HasTextTexture(L"outside"));
  EXPECT_FALSE(HasTextTexture(L"subfolder"));
}

TEST_F(SaveCaptions, SlotNumbersOutsideZeroTo999GetNoEntry) {
  WriteSlot("999", u"last");
  WriteSlot("1000", u"beyond");
  WriteSlot("-5", u"negative");
  WriteSlot("99999999999", u"huge");
  ASSERT_TRUE(Start(StartHeader() + "}\n" + SlotBlock({"1000", "-5", "99999999999"}) + SlotBlock({"999", "1000"})));
  Go(1);
  // Numbers past 999 and negative numbers add no entry. The list stays at one entry, which the
  // 32-bit overflow uses as slot 0.
  EXPECT_EQ(title->saveCaptions.size(), 1u);
  // A slot text that is no 32-bit number counts as slot 0.
  EXPECT_EQ(CaptionAt(0), L"huge");
  EXPECT_FALSE(HasTextTexture(L"beyond"));
  EXPECT_FALSE(HasTextTexture(L"negative"));
  Go(2);
  ASSERT_EQ(title->saveCaptions.size(), 1000u);
  EXPECT_EQ(CaptionAt(999), L"last");
}

// ---- Out of memory ---------------------------------------------------------

class OutOfMemory : public BuildFixture {
 protected:
  void TearDown() override {
    // Failure injection is global, so it is reset even when a test stops early.
    InjectBlockBuildFailures(0);
    BuildFixture::TearDown();
  }
  void StartStory() {
    ASSERT_TRUE(Start(StartHeader() + "\tmsg First\n}\n" + Header() +
                      "\timg 0 0 bg01.png\n\t[d] 0 0 chara01.png\n\teff 80000000\n\tmsg 【Aoi】Hi\n}\n" + Header() +
                      "\tmsg Third\n}\n"));
    // A logged block and three backlog pages are set up so the recovery can be seen releasing
    // them.
    title->loggedBlocks = {0};
    title->backlog.pages.resize(3);
  }
  void ExpectBuilt() {
    const ScriptBlock& b = Current();
    EXPECT_EQ(b.imageQuads.size(), 1u);
    EXPECT_EQ(b.posImageQuads.size(), 1u);
    // Overlays are appended by every attempt; the clear between attempts
    // must leave exactly one.
    EXPECT_EQ(b.fades.size(), 1u);
    EXPECT_EQ(b.flowFonts.size(), 1u);
    EXPECT_EQ(title->messageText, L"Hi");
    EXPECT_EQ(title->nameBox.quad->textureName, L"Aoi");
  }
};

TEST_F(OutOfMemory, TheBlockIsBuiltAgainFromACleanCache) {
  StartStory();
  // With one or two injected failures, the retries still build block 1 in full. Going back to
  // block 0 readies the next round.
  for (int failures : {1, 2}) {
    title->loggedBlocks = {0};
    title->backlog.pages.resize(3);
    InjectBlockBuildFailures(failures);
    Go(1);
    ExpectBuilt();
    // The recovery released the cached block textures and the backlog.
    EXPECT_TRUE(title->loggedBlocks.empty()) << failures;
    EXPECT_EQ(title->backlog.pages.size(), 1u) << failures;
    Go(0);
  }
  EXPECT_EQ(Log().find("bad_alloc"), std::string::npos);
}

TEST_F(OutOfMemory, APersistentShortageLeavesAnEmptyBlockThatCanBeLeft) {
  StartStory();
  // Three failures use up all three attempts, which leaves block 1 empty rather than half built.
  InjectBlockBuildFailures(3);
  Go(1);
  const ScriptBlock& b = Current();
  EXPECT_TRUE(b.imageQuads.empty());
  EXPECT_TRUE(b.posImageQuads.empty());
  EXPECT_TRUE(b.fades.empty());
  EXPECT_TRUE(b.flowFonts.empty());
  EXPECT_TRUE(title->messageText.empty());
  EXPECT_TRUE(title->nameBox.quad->textureName.empty());
  // Three attempts in all: the next build succeeds at once.
  Go(0);
  EXPECT_EQ(title->messageText, L"First");

  // Left by the story's own advance and frames, the empty block gives way.
  InjectBlockBuildFailures(3);
  // The empty block must still let the story's own advance move on to block 2.
  Go(1);
  Frame();
  title->AdvanceToNextBlock(FloatPoint{});
  EXPECT_EQ(title->currentBlock, 2);
  EXPECT_EQ(title->messageText, L"Third");
  Frame();
}

TEST_F(OutOfMemory, OneMoreFailureThanAttemptsStillRecoversNextTime) {
  StartStory();
  // The first Go uses three of the four failures. The second Go meets the last one and recovers
  // within its attempts.
  InjectBlockBuildFailures(4);
  Go(1);
  EXPECT_TRUE(Current().imageQuads.empty());
  Go(1);  // the fourth failure is met and recovered from
  ExpectBuilt();
}

}  // namespace
