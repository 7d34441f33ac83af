/*
 * Turns one script line into records. FindKeyword picks the line's kind by table order, and
 * CutArguments splits the text from column 5 into token slots. A reader for each keyword then
 * starts a record from its defaults and overwrites only the fields whose tokens hold a value.
 * CountScriptLine uses the same keyword search to predict how many records each of a block's lists
 * will receive, so it must stay in step with what the readers push. gtr lines go to the
 * process-wide list from GetGlobalMoveCmds, not to the block.
 */
#include "ScriptParser.h"

#include <array>
#include <stdexcept>
#include <string>

#include "Config.h"
#include "ErrorLog.h"
#include "NumberRead.h"
#include "ScriptTokens.h"

namespace {

enum class Keyword { Img, Msg, Snd, Com, Eff, Efp, Efc, PosImage, FadeOut, FadeIn, Sid, Move, Colour, Gid, Gtr, None };

struct KeywordEntry {
  std::wstring_view text;
  Keyword keyword;
  std::size_t slots;  // token slots; com stores every token in its one slot
};

// The search order decides a line's kind: the first keyword that occurs
// anywhere in the line wins, arguments and comments included. Scripts rely
// on this order, so it must not change.
constexpr std::array<KeywordEntry, 15> kKeywords = {{
    {L"img", Keyword::Img, 12},
    {L"msg", Keyword::Msg, 0},
    {L"snd", Keyword::Snd, 5},
    {L"com", Keyword::Com, 1},
    {L"eff", Keyword::Eff, 2},
    {L"efp", Keyword::Efp, 4},
    {L"efc", Keyword::Efc, 6},
    {L"[d]", Keyword::PosImage, 3},
    {L"[o]", Keyword::FadeOut, 4},
    {L"[i]", Keyword::FadeIn, 4},
    {L"sid", Keyword::Sid, 4},
    {L"<t>", Keyword::Move, 4},
    {L"<c>", Keyword::Colour, 3},
    {L"gid", Keyword::Gid, 4},
    {L"gtr", Keyword::Gtr, 5},
}};

// FindKeyword looks first at columns 1 to 3, so both the argument tokens and the msg text start at
// column 5.
constexpr std::size_t kArgColumn = 5;
// Equals the largest slot count in the table (img, 12), so a slot that passes the `slot >=
// k.slots` check always fits in Tokens::t.
constexpr std::size_t kMaxSlots = 12;

// The position in kKeywords of the keyword that starts at p[0..2], or -1.
int KeywordAt(const wchar_t* p) {
  // Reads p[0], p[1] and p[2], so the caller must guarantee three readable characters. The
  // returned numbers are positions in kKeywords, so reordering the table means changing this
  // switch too.
  switch (p[0]) {
    case L'i': return p[1] == L'm' && p[2] == L'g' ? 0 : -1;
    case L'm': return p[1] == L's' && p[2] == L'g' ? 1 : -1;
    case L's':
      if (p[1] == L'n' && p[2] == L'd') return 2;
      return p[1] == L'i' && p[2] == L'd' ? 10 : -1;
    case L'c': return p[1] == L'o' && p[2] == L'm' ? 3 : -1;
    case L'e':
      if (p[1] != L'f') return -1;
      return p[2] == L'f' ? 4 : p[2] == L'p' ? 5 : p[2] == L'c' ? 6 : -1;
    case L'[':
      if (p[2] != L']') return -1;
      return p[1] == L'd' ? 7 : p[1] == L'o' ? 8 : p[1] == L'i' ? 9 : -1;
    case L'<':
      if (p[2] != L'>') return -1;
      return p[1] == L't' ? 11 : p[1] == L'c' ? 12 : -1;
    case L'g':
      if (p[1] == L'i' && p[2] == L'd') return 13;
      return p[1] == L't' && p[2] == L'r' ? 14 : -1;
    default: return -1;
  }
}

// For each ASCII character, the earliest table position of a keyword that
// starts with it (kNone for none).
constexpr int kNone = static_cast<int>(kKeywords.size());
// Filled from the end of the table, so the lowest position wins when keywords share a first
// letter. For example, 'e' ends at 4 (eff) rather than 6 (efc), and 's' ends at 2 (snd) rather
// than 10 (sid).
constexpr std::array<std::uint8_t, 128> kFirstLetterOrder = [] {
  std::array<std::uint8_t, 128> order{};
  order.fill(static_cast<std::uint8_t>(kNone));
  for (std::size_t k = kKeywords.size(); k-- > 0;) order[static_cast<std::size_t>(kKeywords[k].text[0])] = static_cast<std::uint8_t>(k);
  return order;
}();

// One walk over the line finds the keyword that occurs in it earliest in the
// table, as if each were searched for in turn. The keyword usually stands in
// columns 1 to 3; once one is known, only keywords before it in the table
// are still worth looking for.
const KeywordEntry* FindKeyword(std::wstring_view line) {
  int best = kNone;
  // Needs four characters so that line[1..3] can be read.
  if (line.size() >= 4) {
    const int k = KeywordAt(line.data() + 1);
    if (k >= 0) best = k;
  }
  // Stops as soon as best is 0, because nothing comes before img. The condition i + 3 <= size
  // keeps KeywordAt's three reads inside the line.
  for (std::size_t i = 0; best > 0 && i + 3 <= line.size(); ++i) {
    const wchar_t c = line[i];
    // Skips any character whose earliest keyword cannot beat the current best. For example, with
    // sid (10) found at column 1, a later "eff" is still checked because 'e' maps to 4 < 10, and
    // it wins, so the line is parsed as eff. A 'g' (13) is skipped.
    if (static_cast<std::uint32_t>(c) >= 128 || kFirstLetterOrder[static_cast<std::size_t>(c)] >= best) continue;
    const int k = KeywordAt(line.data() + i);
    if (k >= 0 && k < best) best = k;
  }
  return best < kNone ? &kKeywords[static_cast<std::size_t>(best)] : nullptr;
}

// The token slots of one line. Slots never filled stay empty, which reads
// as "no value" for every field.
struct Tokens {
  std::array<std::wstring_view, kMaxSlots> t{};
  std::size_t n = 0;  // tokens that ended at a blank
};

Tokens CutArguments(std::wstring_view line, const KeywordEntry& k) {
  Tokens tk;
  if (k.keyword == Keyword::Com) {
    // com keeps only its last token, in slot 0, whatever the token count, so a com line never
    // throws here.
    tk.n = CutTokens(line, kArgColumn, [&](std::size_t, std::wstring_view tok) { tk.t[0] = tok; });
  } else {
    tk.n = CutTokens(line, kArgColumn, [&](std::size_t slot, std::wstring_view tok) {
      // A token past the keyword's slot count throws. For example, a sixth token on an snd line
      // has slot 5 >= 5. ParseScriptLine then logs the line and rethrows.
      if (slot >= k.slots) throw std::out_of_range("too many tokens on a script line");
      tk.t[slot] = tok;
    });
  }
  return tk;
}

// Each reader leaves the field alone when the token holds no value of its
// form, so presets survive unreadable and absent tokens.
void GetFloat(float& field, std::wstring_view tok) {
  // Each reader leaves the field unchanged when the Read function returns nothing, so the caller's
  // default survives.
  if (auto v = ReadFloat(tok)) field = *v;
}
void GetInt(std::int32_t& field, std::wstring_view tok) {
  if (auto v = ReadInt32(tok)) field = *v;
}
void GetUInt(std::uint32_t& field, std::wstring_view tok) {
  if (auto v = ReadUInt32(tok)) field = *v;
}
void GetColour(std::uint32_t& field, std::wstring_view tok) {
  if (auto v = ReadHex32(tok)) field = *v;
}
void GetWord(std::wstring& field, std::wstring_view tok) {
  std::wstring w = ReadWord(tok);
  if (!w.empty()) field = std::move(w);
}
// For the fields where "-1" means "not given".
void GetOptionalWord(std::wstring& field, std::wstring_view tok) {
  // With this check, a "-1" token leaves the preset in place, while any other token, an empty one
  // included, goes on to GetWord.
  if (IsFieldSet(tok)) GetWord(field, tok);
}

QuadCmd ImageWithPosition(const Tokens& tk) {
  QuadCmd q;
  GetFloat(q.x, tk.t[0]);
  GetFloat(q.y, tk.t[1]);
  GetWord(q.normalSkin, tk.t[2]);
  return q;
}

// The guards below compare tk.n, the count of tokens that ended at a blank, with a value one below
// the slot they read.
void ParseImg(ScriptBlock& block, const Tokens& tk) {
  QuadCmd q = ImageWithPosition(tk);
  // originX keeps the x that was just read.
  q.originX = q.x;
  q.transition = 1;
  q.kind = kQuadPlain;
  q.fadeTime = 0;
  const std::size_t n = tk.n;
  if (n >= 3) GetOptionalWord(q.hoverSkin, tk.t[3]);
  if (n >= 4) GetOptionalWord(q.pressedSkin, tk.t[4]);
  if (n >= 5) GetOptionalWord(q.command, tk.t[5]);
  // transition starts at 1, and a "-1" token keeps it at 1 instead of storing -1.
  if (n >= 6 && IsFieldSet(tk.t[6])) GetInt(q.transition, tk.t[6]);
  if (n >= 7) GetOptionalWord(q.argument1, tk.t[7]);
  if (n >= 8) GetOptionalWord(q.argument2, tk.t[8]);
  // Uses GetInt rather than an IsFieldSet check, so a "-1" here is stored as the value -1.
  if (n >= 9) GetInt(q.conditionKind, tk.t[9]);
  if (n >= 10) GetOptionalWord(q.conditionRef, tk.t[10]);
  block.images.push_back(std::move(q));
}

void ParseFadingImage(ScriptBlock& block, const Tokens& tk, bool fadeIn) {
  QuadCmd q = ImageWithPosition(tk);
  // The default time holds unless slot 3 is present and reads as an unsigned number.
  q.fadeTime = DefaultTransitionMs;
  if (tk.n >= 3) GetUInt(q.fadeTime, tk.t[3]);
  // Fade-ins start at transition 0 and fade-outs at 1.
  q.transition = fadeIn ? 0 : 1;
  q.kind = fadeIn ? kQuadFadeIn : kQuadFadeOut;
  block.images.push_back(std::move(q));
}

void ParseNamedImage(ScriptBlock& block, const Tokens& tk, bool group) {
  QuadCmd q = ImageWithPosition(tk);
  if (group) {
    GetWord(q.groupName, tk.t[3]);
    // Pushes one name for each gid line, even when slot 3 was unreadable and the name stays at its
    // default. CountScriptLine counts one groupName per gid to match.
    block.groupNames.push_back(q.groupName);
  } else {
    GetWord(q.moveName, tk.t[3]);
  }
  block.images.push_back(std::move(q));
}

// Takes the text from index 5 up to the "\n". For example, with the break at index 10 the text is
// indices 5 to 9. A break at or before column 5 gives empty text, and empty text makes no records.
std::wstring_view MsgText(std::wstring_view line) {
  std::size_t brk = line.find(L'\n');
  if (brk == std::wstring_view::npos) brk = line.size();
  if (brk <= kArgColumn) return {};
  return line.substr(kArgColumn, brk - kArgColumn);
}

// Chunks count whole characters, so no chunk splits a character in two.
// A zero width would never advance: the whole text is then one chunk.
std::size_t ChunkWidth(std::wstring_view text) { return CharsPerLine == 0 ? text.size() : CharsPerLine; }

void ParseMsg(ScriptBlock& block, std::wstring_view line) {
  const std::wstring_view text = MsgText(line);
  const std::size_t width = ChunkWidth(text);
  // Cuts the text into chunks of `width` characters. For example, with CharsPerLine 20 and 45
  // characters it pushes chunks of 20, 20 and 5, three records. CountScriptLine gets the same
  // figure from (45 + 19) / 20 = 3.
  for (std::size_t pos = 0; pos < text.size(); pos += width) {
    MsgLine m;
    m.x = TextOffsetX;
    m.y = TextOffsetY;
    m.fontHeight = FontHeight;
    m.colour = TextColor;
    m.text.assign(text.substr(pos, width));
    block.messages.push_back(std::move(m));
  }
}

void ParseSnd(ScriptBlock& block, const Tokens& tk) {
  SoundCmd s;
  s.fadeTime = DefaultTransitionMs;
  GetOptionalWord(s.name, tk.t[0]);
  if (tk.n >= 1) GetInt(s.loop, tk.t[1]);
  if (tk.n >= 2) GetInt(s.channel, tk.t[2]);
  if (tk.n >= 3) GetInt(s.mode, tk.t[3]);
  if (tk.n >= 4) GetUInt(s.fadeTime, tk.t[4]);
  block.sounds.push_back(std::move(s));
}

void ParseCom(ScriptBlock& block, const Tokens& tk, const std::vector<ImageSet>& imageSets) {
  std::int32_t set = 0;
  // If the token is unreadable, set stays 0, so the line takes set 0 when at least one set is
  // loaded.
  GetInt(set, tk.t[0]);
  // An index outside the loaded sets throws. CountScriptLine adds nothing for the same index, so
  // the two stay consistent.
  if (set < 0 || static_cast<std::size_t>(set) >= imageSets.size()) {
    throw std::out_of_range("com names image set " + std::to_string(set) + ", but " +
                            std::to_string(imageSets.size()) + " are loaded");
  }
  const ImageSet& images = imageSets[static_cast<std::size_t>(set)];
  // Appends a copy of every image of the set, in order, after the block's existing images.
  block.images.insert(block.images.end(), images.begin(), images.end());
}

// eff, efp and efc: colour, `valueCount` values, then the optional time.
void ParseEffect(ScriptBlock& block, const Tokens& tk, std::int32_t kind, std::size_t valueCount) {
  EffectCmd e;
  e.time = DefaultTransitionMs;
  e.kind = kind;
  GetColour(e.colour, tk.t[0]);
  // Values come from slots 1 to valueCount, and the time from slot valueCount + 1. For efp that is
  // colour t0, values t1 and t2, and time t3 when n >= 3.
  for (std::size_t i = 0; i < valueCount; ++i) GetFloat(e.values[i], tk.t[1 + i]);
  if (tk.n >= valueCount + 1) GetUInt(e.time, tk.t[valueCount + 1]);
  block.effects.push_back(e);
}

void ParsePosImage(ScriptBlock& block, const Tokens& tk) {
  PosImage p;
  GetFloat(p.x, tk.t[0]);
  GetFloat(p.y, tk.t[1]);
  GetWord(p.texture, tk.t[2]);
  block.posImages.push_back(std::move(p));
}

void ParseMove(ScriptBlock& block, const Tokens& tk) {
  MoveCmd m;
  m.time = DefaultTransitionMs;
  GetWord(m.name, tk.t[0]);
  GetFloat(m.x, tk.t[1]);
  GetFloat(m.y, tk.t[2]);
  if (tk.n >= 3) GetUInt(m.time, tk.t[3]);
  block.moves.push_back(std::move(m));
}

void ParseColour(ScriptBlock& block, const Tokens& tk) {
  ColorCmd c;
  c.time = DefaultTransitionMs;
  GetWord(c.name, tk.t[0]);
  GetColour(c.colour, tk.t[1]);
  if (tk.n >= 2) GetUInt(c.time, tk.t[2]);
  block.colourChanges.push_back(std::move(c));
}

// Touches no block, which is why CountScriptLine reserves nothing for gtr.
void ParseGtr(const Tokens& tk) {
  GlobalMoveCmd g;
  g.time = DefaultTransitionMs;
  GetWord(g.name, tk.t[0]);
  GetFloat(g.x, tk.t[1]);
  GetFloat(g.y, tk.t[2]);
  if (tk.n >= 3) GetUInt(g.time, tk.t[3]);
  if (tk.n >= 4) GetInt(g.repeat, tk.t[4]);
  GetGlobalMoveCmds().push_back(std::move(g));
}

void ParseLine(ScriptBlock& block, std::wstring_view line, const std::vector<ImageSet>& imageSets) {
  const KeywordEntry* k = FindKeyword(line);
  if (!k) return;
  // msg is handled before any cutting. Its table entry has 0 slots, so CutArguments would throw on
  // its first token.
  if (k->keyword == Keyword::Msg) {
    ParseMsg(block, line);
    return;
  }
  const Tokens tk = CutArguments(line, *k);
  switch (k->keyword) {
    case Keyword::Img: ParseImg(block, tk); break;
    case Keyword::Snd: ParseSnd(block, tk); break;
    case Keyword::Com: ParseCom(block, tk, imageSets); break;
    case Keyword::Eff: ParseEffect(block, tk, kEffectFade, 0); break;
    case Keyword::Efp: ParseEffect(block, tk, kEffectPeephole, 2); break;
    case Keyword::Efc: ParseEffect(block, tk, kEffectCutIn, 4); break;
    case Keyword::PosImage: ParsePosImage(block, tk); break;
    case Keyword::FadeOut: ParseFadingImage(block, tk, false); break;
    case Keyword::FadeIn: ParseFadingImage(block, tk, true); break;
    case Keyword::Sid: ParseNamedImage(block, tk, false); break;
    case Keyword::Move: ParseMove(block, tk); break;
    case Keyword::Colour: ParseColour(block, tk); break;
    case Keyword::Gid: ParseNamedImage(block, tk, true); break;
    case Keyword::Gtr: ParseGtr(tk); break;
    case Keyword::Msg:
    case Keyword::None: break;
  }
}

}  // namespace

// Only the exact token "-1" counts as unset. An empty token counts as set.
bool IsFieldSet(std::wstring_view token) { return token != L"-1"; }

// ReserveLists reserves each list from these counts, so every case here must add what the matching
// reader pushes. If the two drift apart, lists either grow past their reserve or keep spare room.
void CountScriptLine(std::wstring_view line, const std::vector<ImageSet>& imageSets, ScriptLineCounts& counts) {
  const KeywordEntry* k = FindKeyword(line);
  if (!k) return;
  switch (k->keyword) {
    case Keyword::Msg: {
      const std::wstring_view text = MsgText(line);
      if (!text.empty()) counts.messages += (text.size() + ChunkWidth(text) - 1) / ChunkWidth(text);
      break;
    }
    case Keyword::Com: {
      std::wstring_view last;
      CutTokens(line, kArgColumn, [&](std::size_t, std::wstring_view tok) { last = tok; });
      std::int32_t set = 0;
      GetInt(set, last);
      if (set >= 0 && static_cast<std::size_t>(set) < imageSets.size()) {
        counts.images += imageSets[static_cast<std::size_t>(set)].size();
      }
      break;
    }
    case Keyword::Img:
    case Keyword::FadeOut:
    case Keyword::FadeIn:
    case Keyword::Sid: ++counts.images; break;
    case Keyword::Gid:
      ++counts.images;
      ++counts.groupNames;
      break;
    case Keyword::Snd: ++counts.sounds; break;
    case Keyword::Eff:
    case Keyword::Efp:
    case Keyword::Efc: ++counts.effects; break;
    case Keyword::PosImage: ++counts.posImages; break;
    case Keyword::Move: ++counts.moves; break;
    case Keyword::Colour: ++counts.colourChanges; break;
    case Keyword::Gtr:
    case Keyword::None: break;
  }
}

// On an exception the offending line is logged and the exception is rethrown, so the loader above
// can add the file name and stop the load.
void ParseScriptLine(ScriptBlock& block, std::wstring_view line, const std::vector<ImageSet>& imageSets) {
  try {
    ParseLine(block, line, imageSets);
  } catch (const std::exception&) {
    // The line keeps its "\n", so the entry ends with an empty log line.
    WriteErr(std::wstring(L"Line: ").append(line));
    throw;
  }
}

void ParseScriptLine(ScriptBlock& block, std::size_t lineIndex, const std::vector<ImageSet>& imageSets,
                     const std::vector<std::wstring>& lines) {
  // An index past the end of `lines` parses nothing and adds no record.
  if (lineIndex >= lines.size()) return;
  ParseScriptLine(block, std::wstring_view(lines[lineIndex]), imageSets);
}
