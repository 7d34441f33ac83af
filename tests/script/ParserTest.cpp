/*
 * Drives ParseScriptLine and CountScriptLine, which turn one script line into records of a
 * ScriptBlock. The fixture fixes the text and timing configuration and three image sets of one,
 * two and no images. Parse puts the line in the middle of three lines, so the parser must pick it
 * by index. One shared table gives, for each line, the record counts it must make, or an empty
 * count when it must throw std::out_of_range, plus optional field checks. The same table also
 * checks that CountScriptLine predicts what parsing makes.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Config.h"
#include "ErrorLog.h"
#include "ScriptParser.h"
#include "TempDir.h"
#include "Text.h"

namespace {

// How many records of each kind a line made: messages, images, position
// images, sounds, effects, moves, colour changes, group names, gtr records.
std::string Counts(const ScriptBlock& b, std::size_t gtr) {
  // A line that makes one image and nothing else gives "m0 i1 d0 s0 e0 t0 c0 g0 r0"; the letters
  // follow the list above.
  return "m" + std::to_string(b.messages.size()) + " i" + std::to_string(b.images.size()) + " d" +
         std::to_string(b.posImages.size()) + " s" + std::to_string(b.sounds.size()) + " e" +
         std::to_string(b.effects.size()) + " t" + std::to_string(b.moves.size()) + " c" +
         std::to_string(b.colourChanges.size()) + " g" + std::to_string(b.groupNames.size()) + " r" +
         std::to_string(gtr);
}

// A set image with only its normal skin set; every other field keeps its default.
QuadCmd SetImage(const wchar_t* skin) {
  QuadCmd q;
  q.normalSkin = skin;
  return q;
}

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetCodePage(plat::CodePage::Utf8);
    ResetStartupConfig();
    // The values each msg record must carry. Also, 500 ms is the preset time seen in snd fades,
    // eff times, [o] fades, <t> moves and gtr records.
    FontHeight = 24;
    TextColor = 0xFF112233u;
    CharsPerLine = 4;
    TextOffsetX = 10.5f;
    TextOffsetY = 20.0f;
    DefaultTransitionMs = 500;
    // Three sets: com 3 lies beyond them, and set 2 is empty for the com-of-an-empty-set case.
    sets_ = {{SetImage(L"s0.png")}, {SetImage(L"s1a.png"), SetImage(L"s1b.png")}, {}};
  }
  void TearDown() override { ResetStartupConfig(); }

  // Parses one line (given without its line break) into a fresh block.
  // The gtr records the line added are returned through `gtr`.
  ScriptBlock Parse(const std::wstring& line, std::vector<GlobalMoveCmd>* gtr = nullptr) {
    ScriptBlock b;
    // The neighbours are msg lines, so reading the wrong index would add messages and change the
    // counts. Each line carries its own line break.
    std::vector<std::wstring> lines = {L"\tmsg before\n", line + L"\n", L"\tmsg after\n"};
    std::size_t before = GetGlobalMoveCmds().size();
    ParseScriptLine(b, 1, sets_, lines);
    // The gtr list is process-wide, so only records past the size taken before the parse are
    // copied out.
    if (gtr) gtr->assign(GetGlobalMoveCmds().begin() + static_cast<std::ptrdiff_t>(before), GetGlobalMoveCmds().end());
    return b;
  }

  std::vector<ImageSet> sets_;
  ScopedDataHome home_;
};

using Check = std::function<void(const ScriptBlock&, const std::vector<GlobalMoveCmd>&)>;

struct LineCase {
  const char* what;
  std::wstring line;
  std::string counts;  // empty: the line must fail with an out-of-range error
  Check check;
};

// Built once and shared by the record checks and by the count comparison.
const std::vector<LineCase>& Cases() {
  static const std::vector<LineCase> cases = {
      // img
      {"img with three tokens is a plain image", L"\timg 10 20 bg.png", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         const QuadCmd& q = b.images[0];
         EXPECT_EQ(q.x, 10.0f);
         EXPECT_EQ(q.y, 20.0f);
         // img copies x into originX (10), whereas [o] and sid leave originX at 0.
         EXPECT_EQ(q.originX, 10.0f);
         EXPECT_EQ(q.normalSkin, L"bg.png");
         EXPECT_EQ(q.hoverSkin, L"");
         EXPECT_EQ(q.pressedSkin, L"");
         EXPECT_EQ(q.command, L"");
         EXPECT_EQ(q.argument1, L"");
         EXPECT_EQ(q.argument2, L"");
         // img presets: transition 1, no condition (-1), kind 0 and no fade.
         EXPECT_EQ(q.transition, 1);
         EXPECT_EQ(q.conditionKind, -1);
         EXPECT_EQ(q.kind, 0);
         EXPECT_EQ(q.fadeTime, 0u);
       }},
      {"img fills every field from its own token", L"\timg 1.5 -2e1 n.png h.png p.png 12 0 arg1 arg2 1 anchor.png",
       "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         const QuadCmd& q = b.images[0];
         EXPECT_EQ(q.x, 1.5f);
         // Numbers read as floats, so "-2e1" gives -20.
         EXPECT_EQ(q.y, -20.0f);
         EXPECT_EQ(q.hoverSkin, L"h.png");
         EXPECT_EQ(q.pressedSkin, L"p.png");
         EXPECT_EQ(q.command, L"12");
         EXPECT_EQ(q.transition, 0);
         EXPECT_EQ(q.argument1, L"arg1");
         EXPECT_EQ(q.argument2, L"arg2");
         EXPECT_EQ(q.conditionKind, 1);
         EXPECT_EQ(q.conditionRef, L"anchor.png");
       }},
      {"img accepts a twelfth token and never reads it", L"\timg 0 0 n h p c 1 a b 2 r unused",
       "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // Of "0 0 n h p c 1 a b 2 r unused", the tenth token 2 is the condition kind and the
         // eleventh r the reference. A twelfth token is accepted, but a thirteenth throws.
         EXPECT_EQ(b.images[0].conditionRef, L"r");
         EXPECT_EQ(b.images[0].conditionKind, 2);
       }},
      {"img with a thirteenth token fails", L"\timg 0 0 n h p c 1 a b 2 r u extra", "", nullptr},
      {"img -1 skips a hover skin but not the pressed one", L"\timg 0 0 n -1 p.png", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // An exact -1 leaves only that field at its preset; the tokens after it still fill
         // theirs.
         EXPECT_EQ(b.images[0].hoverSkin, L"");
         EXPECT_EQ(b.images[0].pressedSkin, L"p.png");
       }},
      {"img -1 everywhere keeps every preset", L"\timg 0 0 n -1 -1 -1 -1 -1 -1 -1 -1",
       "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         const QuadCmd& q = b.images[0];
         EXPECT_EQ(q.hoverSkin, L"");
         EXPECT_EQ(q.pressedSkin, L"");
         EXPECT_EQ(q.command, L"");
         EXPECT_EQ(q.transition, 1);
         EXPECT_EQ(q.argument1, L"");
         EXPECT_EQ(q.argument2, L"");
         EXPECT_EQ(q.conditionKind, -1);
         EXPECT_EQ(q.conditionRef, L"");
       }},
      {"a -1 after a double blank is a real value", L"\timg 0 0 n  -1", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) { EXPECT_EQ(b.images[0].hoverSkin, L"-1"); }},
      {"tokens that do not read keep their presets", L"\timg left 5px n h p c yes", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // "left" does not read and x keeps 0, while "5px" reads its leading 5. "yes" does not
         // read, so transition keeps 1.
         EXPECT_EQ(b.images[0].x, 0.0f);
         EXPECT_EQ(b.images[0].originX, 0.0f);
         EXPECT_EQ(b.images[0].y, 5.0f);
         EXPECT_EQ(b.images[0].transition, 1);
       }},
      {"a double blank starts the next token with a blank, which numbers skip", L"\timg 1  2 n",
       "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // The token " 2" begins with a blank, which the number read skips.
         EXPECT_EQ(b.images[0].y, 2.0f);
         EXPECT_EQ(b.images[0].normalSkin, L"n");
       }},
      {"columns 0 to 4 are never arguments", L"XimgY7 8 n", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // In "XimgY7 8 n" the keyword sits in columns 1 to 3. Arguments start at column 5, so "Y"
         // is skipped and x is 7.
         EXPECT_EQ(b.images[0].x, 7.0f);
         EXPECT_EQ(b.images[0].normalSkin, L"n");
       }},
      {"a keyword in capitals is no keyword", L"\tIMG 0 0 a.png", "m0 i0 d0 s0 e0 t0 c0 g0 r0", nullptr},
      {"a line without keyword adds nothing", L"; a note about the opening", "m0 i0 d0 s0 e0 t0 c0 g0 r0", nullptr},
      {"a closing line adds nothing", L"}", "m0 i0 d0 s0 e0 t0 c0 g0 r0", nullptr},

      // Search order: the first keyword of the list found anywhere decides.
      {"msg text holding img is an img line", L"\tmsg the img is here", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // img beats msg, and arguments still start at column 5: "the img is here" gives x and y 0
         // from words, skin "is" and hover "here".
         EXPECT_EQ(b.images[0].normalSkin, L"is");
         EXPECT_EQ(b.images[0].hoverSkin, L"here");
       }},
      {"sid whose texture holds snd is a snd line", L"\tsid 0 3 sndpic.png walker", "m0 i0 d0 s1 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // snd beats sid. From "0 3 sndpic.png walker": name "0" and loop 3, while channel and
         // mode keep their presets because the last two tokens do not read.
         EXPECT_EQ(b.sounds[0].name, L"0");
         EXPECT_EQ(b.sounds[0].loop, 3);
         EXPECT_EQ(b.sounds[0].channel, 0);
         EXPECT_EQ(b.sounds[0].mode, -1);
       }},
      {"an efp line holding eff is cut as eff", L"\tefp 0 1 effect", "", nullptr},
      {"msg before snd", L"\tmsg the snd of rain", "m4 i0 d0 s0 e0 t0 c0 g0 r0", nullptr},
      {"a comment naming a keyword is that keyword's line", L"; no gtr here", "m0 i0 d0 s0 e0 t0 c0 g0 r1", nullptr},
      {"the word comment makes a com line", L"; a comment", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) { EXPECT_EQ(b.images[0].normalSkin, L"s0.png"); }},

      // msg
      {"msg is cut into CharsPerLine characters", L"\tmsg Hello world", "m3 i0 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // 11 characters at 4 a chunk: 4, 4 and 3.
         EXPECT_EQ(b.messages[0].text, L"Hell");
         EXPECT_EQ(b.messages[1].text, L"o wo");
         EXPECT_EQ(b.messages[2].text, L"rld");
         for (const MsgLine& m : b.messages) {
           EXPECT_EQ(m.x, 10.5f);
           EXPECT_EQ(m.y, 20.0f);
           EXPECT_EQ(m.fontHeight, 24u);
           EXPECT_EQ(m.colour, 0xFF112233u);
         }
       }},
      {"msg of exactly CharsPerLine characters is one chunk", L"\tmsg abcd", "m1 i0 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) { EXPECT_EQ(b.messages[0].text, L"abcd"); }},
      {"msg one over CharsPerLine gives a one-character chunk", L"\tmsg abcde", "m2 i0 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) { EXPECT_EQ(b.messages[1].text, L"e"); }},
      {"msg keeps blanks and -1 as text", L"\tmsg -1  x ", "m2 i0 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // "-1  x " is six characters: "-1  " and "x ". msg text keeps blanks and never treats -1
         // as unset.
         EXPECT_EQ(b.messages[0].text, L"-1  ");
         EXPECT_EQ(b.messages[1].text, L"x ");
       }},
      {"an empty msg text gives no line", L"\tmsg ", "m0 i0 d0 s0 e0 t0 c0 g0 r0", nullptr},
      {"a bare msg keyword gives no line", L"\tmsg", "m0 i0 d0 s0 e0 t0 c0 g0 r0", nullptr},
      {"msg chunks count characters, not UTF-16 units", L"\tmsg \U0001F600\U0001F601\U0001F602\U0001F603\U0001F604",
       "m2 i0 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // Where wchar_t is 16 bits, each character takes two units, yet a chunk still holds four
         // characters.
         EXPECT_EQ(b.messages[0].text, L"\U0001F600\U0001F601\U0001F602\U0001F603");
         EXPECT_EQ(b.messages[1].text, L"\U0001F604");
       }},

      // snd
      {"snd with every token", L"\tsnd bgm01.ogg 0 2 1 800", "m0 i0 d0 s1 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         const SoundCmd& s = b.sounds[0];
         EXPECT_EQ(s.name, L"bgm01.ogg");
         // Token order: name, loop, channel, mode, fade time.
         EXPECT_EQ(s.loop, 0);
         EXPECT_EQ(s.channel, 2);
         EXPECT_EQ(s.mode, 1);
         EXPECT_EQ(s.fadeTime, 800u);
       }},
      {"snd presets", L"\tsnd se.ogg", "m0 i0 d0 s1 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         const SoundCmd& s = b.sounds[0];
         // Presets: loop 1, channel 0, mode -1 and fade from DefaultTransitionMs.
         EXPECT_EQ(s.loop, 1);
         EXPECT_EQ(s.channel, 0);
         EXPECT_EQ(s.mode, -1);
         EXPECT_EQ(s.fadeTime, 500u);
       }},
      {"snd -1 0 has no name and does not loop", L"\tsnd -1 0", "m0 i0 d0 s1 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // An exact -1 name stays unset, while the loop still reads 0.
         EXPECT_EQ(b.sounds[0].name, L"");
         EXPECT_EQ(b.sounds[0].loop, 0);
       }},
      {"snd name -1 after a double blank is the name -1", L"\tsnd  -1", "m0 i0 d0 s1 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) { EXPECT_EQ(b.sounds[0].name, L"-1"); }},
      {"snd fade time -1 wraps like an unsigned stream read", L"\tsnd a 1 0 0 -1", "m0 i0 d0 s1 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) { EXPECT_EQ(b.sounds[0].fadeTime, 4294967295u); }},
      {"snd numbers that do not read keep presets", L"\tsnd a loop ch md soon", "m0 i0 d0 s1 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         EXPECT_EQ(b.sounds[0].loop, 1);
         EXPECT_EQ(b.sounds[0].mode, -1);
         EXPECT_EQ(b.sounds[0].fadeTime, 500u);
       }},
      {"snd with six tokens fails", L"\tsnd a 1 0 0 100 x", "", nullptr},

      // com
      {"com copies the images of a set", L"\tcom 1", "m0 i2 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // com copies the set's images in order: s1a and then s1b.
         EXPECT_EQ(b.images[0].normalSkin, L"s1a.png");
         EXPECT_EQ(b.images[1].normalSkin, L"s1b.png");
       }},
      {"com takes its last token", L"\tcom 3 0", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) { EXPECT_EQ(b.images[0].normalSkin, L"s0.png"); }},
      {"com of an empty set adds nothing", L"\tcom 2", "m0 i0 d0 s0 e0 t0 c0 g0 r0", nullptr},
      {"com with a word reads set 0", L"\tcom first", "m0 i1 d0 s0 e0 t0 c0 g0 r0", nullptr},
      {"com naming a set beyond the list fails", L"\tcom 3", "", nullptr},
      {"com naming a negative set fails", L"\tcom -1", "", nullptr},

      // eff, efp, efc
      {"eff colour with the default time", L"\teff FF000000", "m0 i0 d0 s0 e1 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // Colours read as hexadecimal. eff is kind 0, efp kind 1 and efc kind 2, and the time
         // defaults to 500.
         EXPECT_EQ(b.effects[0].colour, 0xFF000000u);
         EXPECT_EQ(b.effects[0].time, 500u);
         EXPECT_EQ(b.effects[0].kind, 0);
       }},
      {"eff colour and time", L"\teff 0x80ffffff 250", "m0 i0 d0 s0 e1 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // A 0x prefix and lower-case digits are accepted.
         EXPECT_EQ(b.effects[0].colour, 0x80FFFFFFu);
         EXPECT_EQ(b.effects[0].time, 250u);
       }},
      {"eff with two tokens and a trailing blank is accepted", L"\teff FF 250 ", "m0 i0 d0 s0 e1 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) { EXPECT_EQ(b.effects[0].time, 250u); }},
      {"eff with three tokens fails", L"\teff FF 250 9", "", nullptr},
      {"efp colour, two values and a time", L"\tefp 00000000 1.5 0.25 700", "m0 i0 d0 s0 e1 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         const EffectCmd& e = b.effects[0];
         EXPECT_EQ(e.kind, 1);
         // efp fills two values; the third stays 0.
         EXPECT_EQ(e.values[0], 1.5f);
         EXPECT_EQ(e.values[1], 0.25f);
         EXPECT_EQ(e.values[2], 0.0f);
         EXPECT_EQ(e.time, 700u);
       }},
      {"efp without a time uses the default", L"\tefp 0 1 2", "m0 i0 d0 s0 e1 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) { EXPECT_EQ(b.effects[0].time, 500u); }},
      {"efc colour, four values and a time", L"\tefc FFFFFFFF 0 -600 0 600 1200", "m0 i0 d0 s0 e1 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         const EffectCmd& e = b.effects[0];
         EXPECT_EQ(e.kind, 2);
         // efc fills four values, then the time.
         EXPECT_EQ(e.values[1], -600.0f);
         EXPECT_EQ(e.values[3], 600.0f);
         EXPECT_EQ(e.time, 1200u);
       }},
      {"efc with seven tokens fails", L"\tefc 0 1 2 3 4 5 6", "", nullptr},

      // [d], [o], [i]
      {"[d] is a position image", L"\t[d] 5 6 snap.png", "m0 i0 d1 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         EXPECT_EQ(b.posImages[0].x, 5.0f);
         EXPECT_EQ(b.posImages[0].y, 6.0f);
         EXPECT_EQ(b.posImages[0].texture, L"snap.png");
       }},
      {"[d] with four tokens fails", L"\t[d] 5 6 snap.png 1", "", nullptr},
      {"[o] fades out over the default time", L"\t[o] 10 20 old.png", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         const QuadCmd& q = b.images[0];
         // [o] is kind 1 with transition 1 and the preset fade; [i] below is kind 2 with
         // transition 0 and its own fade.
         EXPECT_EQ(q.kind, 1);
         EXPECT_EQ(q.transition, 1);
         EXPECT_EQ(q.fadeTime, 500u);
         EXPECT_EQ(q.originX, 0.0f);
         EXPECT_EQ(q.x, 10.0f);
         EXPECT_EQ(q.conditionKind, -1);
       }},
      {"[i] fades in over its own time without transition", L"\t[i] 10 20 new.png 250", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         const QuadCmd& q = b.images[0];
         EXPECT_EQ(q.kind, 2);
         EXPECT_EQ(q.transition, 0);
         EXPECT_EQ(q.fadeTime, 250u);
       }},

      // sid, <t>, <c>
      {"sid names an image for moves", L"\tsid 1 2 girl.png walker", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         const QuadCmd& q = b.images[0];
         // sid sets the move name from its fourth token and leaves groupName empty.
         EXPECT_EQ(q.moveName, L"walker");
         EXPECT_EQ(q.groupName, L"");
         EXPECT_EQ(q.transition, 1);
         EXPECT_EQ(q.fadeTime, 0u);
         EXPECT_EQ(q.originX, 0.0f);
         EXPECT_EQ(q.kind, 0);
       }},
      {"sid takes -1 as a name", L"\tsid 1 2 girl.png -1", "m0 i1 d0 s0 e0 t0 c0 g0 r0",
       [](const ScriptBlock& b, auto&) { EXPECT_EQ(b.images[0].moveName, L"-1"); }},
      {"<t> is a move with an optional time", L"\t<t> walker 100 -50.5", "m0 i0 d0 s0 e0 t1 c0 g0 r0",
       [](const ScriptBlock& b, auto&) {
         // <t> gives name, x and y; the time is optional and defaults to 500.
         EXPECT_EQ(b.moves[0].name, L"walker");
         EXPECT_EQ(b.moves[0].x, 100.0f);
         EXPECT_EQ(b.moves[0].y, -50.5f);
         EXPECT_EQ(b.moves[0].time, 500u);
       }},
      {"<t> with a time", L"\t<t> walker 0 0 900", "m0 i0 d0 s0 e0 t1 c0 g0 r0",
       [](const ScriptBlock& b, auto&) { EXPECT_EQ(b.moves[0].time, 900u); }},
      {"<c> is a colour change", L"\t<c> walker 80FF0000 300", "m0 i0 d0 s0 e0 t0 c1 g0 r0",
       [](const ScriptBlock& b, auto&) {
         EXPECT_EQ(b.colourChanges[0].name, L"walker");
         EXPECT_EQ(b.colourChanges[0].colour, 0x80FF0000u);
         EXPECT_EQ(b.colourChanges[0].time, 300u);
       }},
      {"<c> with four tokens fails", L"\t<c> walker 0 1 2", "", nullptr},

      // gid, gtr
      {"gid names a group and lists it in the block", L"\tgid 3 4 star.png stars", "m0 i1 d0 s0 e0 t0 c0 g1 r0",
       [](const ScriptBlock& b, auto&) {
         // gid sets the image's group name and also appends it to the block's groupNames.
         EXPECT_EQ(b.images[0].groupName, L"stars");
         EXPECT_EQ(b.images[0].moveName, L"");
         EXPECT_EQ(b.groupNames[0], L"stars");
       }},
      {"gtr goes to the process-wide list", L"\tgtr stars 10 20", "m0 i0 d0 s0 e0 t0 c0 g0 r1",
       [](const ScriptBlock&, const std::vector<GlobalMoveCmd>& g) {
         // Presets: time 500, repeat 1, not started. The record goes to the global list, not the
         // block.
         EXPECT_EQ(g[0].name, L"stars");
         EXPECT_EQ(g[0].x, 10.0f);
         EXPECT_EQ(g[0].y, 20.0f);
         EXPECT_EQ(g[0].time, 500u);
         EXPECT_EQ(g[0].repeat, 1);
         EXPECT_EQ(g[0].started, 0);
       }},
      {"gtr with time and repeat", L"\tgtr stars 1 2 3000 0", "m0 i0 d0 s0 e0 t0 c0 g0 r1",
       [](const ScriptBlock&, const std::vector<GlobalMoveCmd>& g) {
         EXPECT_EQ(g[0].time, 3000u);
         EXPECT_EQ(g[0].repeat, 0);
       }},
      {"gtr with six tokens fails", L"\tgtr stars 1 2 3 0 x", "", nullptr},
  };
  return cases;
}

TEST_F(ParserTest, EachLineMakesItsRecords) {
  for (const LineCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    std::vector<GlobalMoveCmd> gtr;
    // An empty count means the line must throw std::out_of_range.
    if (c.counts.empty()) {
      EXPECT_THROW(Parse(c.line, &gtr), std::out_of_range);
      continue;
    }
    ScriptBlock b;
    // The parse is assigned inside ASSERT_NO_THROW so that a throw stops this case before the
    // counts are read.
    ASSERT_NO_THROW(b = Parse(c.line, &gtr));
    ASSERT_EQ(Counts(b, gtr.size()), c.counts);
    if (c.check) c.check(b, gtr);
  }
}

// The loader sizes a block's lists from these counts before parsing; a count
// that differs from the parse leaves spare room or makes a list grow.
TEST_F(ParserTest, CountsMatchWhatTheLineMakes) {
  std::vector<LineCase> cases = Cases();
  cases.push_back({"msg of exactly two chunks", L"\tmsg abcdefgh", "m2 i0 d0 s0 e0 t0 c0 g0 r0", nullptr});
  cases.push_back({"msg of nothing", L"\tmsg", "m0 i0 d0 s0 e0 t0 c0 g0 r0", nullptr});
  cases.push_back({"com of an empty set", L"\tcom 2", "m0 i0 d0 s0 e0 t0 c0 g0 r0", nullptr});
  // "gid" sits in columns 5 to 7, which are also argument columns. So "gid" itself is the x token,
  // and the line still makes an image and a group name.
  cases.push_back({"keyword only in the arguments", L"#1234gid 1 2 t", "m0 i1 d0 s0 e0 t0 c0 g1 r0", nullptr});
  // Widths 4, 1 and 0 vary the message chunking; 0 keeps the text whole.
  for (unsigned width : {4u, 1u, 0u}) {
    CharsPerLine = width;
    for (const LineCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(width) + " characters a chunk");
      ScriptLineCounts n;
      // Counted with its line break, as Parse passes it.
      CountScriptLine(c.line + L"\n", sets_, n);
      ScriptBlock b;
      try {
        b = Parse(c.line);
      } catch (const std::out_of_range&) {
        continue;  // a failing line's counts are never used
      }
      EXPECT_EQ(n.messages, b.messages.size());
      EXPECT_EQ(n.images, b.images.size());
      EXPECT_EQ(n.posImages, b.posImages.size());
      EXPECT_EQ(n.sounds, b.sounds.size());
      EXPECT_EQ(n.effects, b.effects.size());
      EXPECT_EQ(n.moves, b.moves.size());
      EXPECT_EQ(n.colourChanges, b.colourChanges.size());
      EXPECT_EQ(n.groupNames, b.groupNames.size());
    }
  }
}

// The first keyword of the table that occurs anywhere decides, wherever each
// one stands in the line.
TEST_F(ParserTest, KeywordOrderHoldsInAnyColumn) {
  // Each line holds two keywords or a near miss; the expected counts show which keyword, if any,
  // decided.
  struct Case {
    const wchar_t* line;
    const char* counts;
  };
  // "[x] 0 0 [o" holds no exact "[o]" and "<t < t>" no "<t>", so neither line is a keyword line.
  // Upper case never matches.
  const Case cases[] = {
      {L"\tsnd a.ogg gtr", "m0 i0 d0 s1 e0 t0 c0 g0 r0"},
      {L"\tgtr snd 1 2", "m0 i0 d0 s1 e0 t0 c0 g0 r0"},
      {L"\t<c> n FF [d]", "m0 i0 d1 s0 e0 t0 c0 g0 r0"},
      {L"\t[d] 1 2 <t>", "m0 i0 d1 s0 e0 t0 c0 g0 r0"},
      {L"\tgid 0 0 a.png efc", "m0 i0 d0 s0 e1 t0 c0 g0 r0"},
      {L"\tsid 0 0 xmsgx w", "m3 i0 d0 s0 e0 t0 c0 g0 r0"},
      {L"\tmsg ends with img", "m0 i1 d0 s0 e0 t0 c0 g0 r0"},
      {L"img", "m0 i1 d0 s0 e0 t0 c0 g0 r0"},
      {L"\timgx", "m0 i1 d0 s0 e0 t0 c0 g0 r0"},
      {L"\tIMG 0 0 a", "m0 i0 d0 s0 e0 t0 c0 g0 r0"},
      {L"\t[x] 0 0 [o", "m0 i0 d0 s0 e0 t0 c0 g0 r0"},
      {L"\t<t < t>", "m0 i0 d0 s0 e0 t0 c0 g0 r0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::WideToUtf8(c.line));
    std::vector<GlobalMoveCmd> gtr;
    ScriptBlock b;
    try {
      b = Parse(c.line, &gtr);
    } catch (const std::out_of_range&) {
      ADD_FAILURE() << "the line failed";
      continue;
    }
    EXPECT_EQ(Counts(b, gtr.size()), c.counts);
  }
}

TEST_F(ParserTest, EarlierKeywordTakesTheArguments) {
  // The efp line is read as eff: one colour and a time, so "1" is the time
  // and a third token is one too many.
  ScriptBlock ok = Parse(L"\tefp effff 1 ");
  ASSERT_EQ(ok.effects.size(), 1u);
  EXPECT_EQ(ok.effects[0].kind, 0);
  // "effff" reads as hexadecimal, giving 0xEFFFF.
  EXPECT_EQ(ok.effects[0].colour, 0xEFFFFu);
  EXPECT_EQ(ok.effects[0].time, 1u);
  EXPECT_THROW(Parse(L"\tefp effff 1 2"), std::out_of_range);
}

TEST_F(ParserTest, PresetsComeFromTheConfigurationAtParseTime) {
  // The fade preset is read at each parse: 500 first, then 1234 after the change. CharsPerLine 2
  // splits "abc" into "ab" and "c".
  ScriptBlock first = Parse(L"\t[o] 0 0 a.png");
  DefaultTransitionMs = 1234;
  CharsPerLine = 2;
  ScriptBlock second = Parse(L"\t[o] 0 0 a.png");
  ScriptBlock text = Parse(L"\tmsg abc");
  EXPECT_EQ(first.images[0].fadeTime, 500u);
  EXPECT_EQ(second.images[0].fadeTime, 1234u);
  ASSERT_EQ(text.messages.size(), 2u);
  EXPECT_EQ(text.messages[1].text, L"c");
}

// With 0 characters a chunk, the text is never split.
TEST_F(ParserTest, ZeroCharsPerLineKeepsTheTextWhole) {
  CharsPerLine = 0;
  ScriptBlock b = Parse(L"\tmsg some text");
  ASSERT_EQ(b.messages.size(), 1u);
  EXPECT_EQ(b.messages[0].text, L"some text");
}

TEST_F(ParserTest, ComWithoutAnySetFails) {
  // With no sets, even com 0 is out of range.
  sets_.clear();
  EXPECT_THROW(Parse(L"\tcom 0"), std::out_of_range);
}

TEST_F(ParserTest, LinesAppendToTheBlock) {
  ScriptBlock b;
  std::vector<std::wstring> lines = {L"\timg 0 0 a\n", L"\tcom 1\n", L"\t[o] 0 0 b\n"};
  // Each index picks the next line into the same block. com 1 adds two images, so b lands at index
  // 3 of four.
  for (std::size_t i = 0; i < lines.size(); ++i) ParseScriptLine(b, i, sets_, lines);
  ASSERT_EQ(b.images.size(), 4u);
  EXPECT_EQ(b.images[0].normalSkin, L"a");
  EXPECT_EQ(b.images[1].normalSkin, L"s1a.png");
  EXPECT_EQ(b.images[3].normalSkin, L"b");
}

TEST_F(ParserTest, BadLineIsLoggedWithItsLineBreak) {
  LogFolderName() = L"ParserLog";
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  // The log goes to its own folder with a fixed clock, so the whole file can be compared.
  SetLogTimeForTest(std::mktime(&t));
  EXPECT_THROW(Parse(L"\teff 1 2 3"), std::out_of_range);
  EXPECT_THROW(Parse(L"\tcom 9"), std::out_of_range);
  // A successful line writes no log entry.
  EXPECT_NO_THROW(Parse(L"\teff 1 2"));
  std::string log = TempDir::ReadFile(home_.path() / "ParserLog" / "Err.txt");
  // The globals are restored right after reading, before the comparison.
  LogFolderName() = L"_MyErr";
  SetLogTimeForTest(std::nullopt);
  // Each entry is the date, the line and an empty line.
  EXPECT_EQ(log, "2026/03/07 Line: \teff 1 2 3\r\n\r\n2026/03/07 Line: \tcom 9\r\n\r\n");
}

// Only the exact token "-1" is unset. Leading or trailing blanks, "-10" and the empty token all
// count as given.
TEST(IsFieldSetTest, OnlyTheExactTokenMinusOneIsNotGiven) {
  struct {
    const wchar_t* token;
    bool set;
  } cases[] = {{L"-1", false}, {L" -1", true}, {L"-1 ", true}, {L"-10", true}, {L"", true}, {L"1", true}};
  for (const auto& c : cases) EXPECT_EQ(IsFieldSet(c.token), c.set) << static_cast<const void*>(c.token);
}

}  // namespace
