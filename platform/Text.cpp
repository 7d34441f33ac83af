/*
 * Converts text between the program's wide strings and narrow bytes in one process-wide code page
 * picked from the user's locale. InitLocale reads the locale, CodePageForLocale maps its name to a
 * code page, and SetCodePage stores that code page and a codeset name, then bumps a generation
 * counter. UTF-8 is encoded and decoded by hand here. Every other code page goes through iconv
 * with UTF-32LE as the wide side. Each thread keeps its own descriptor pair and reopens it when it
 * sees a new generation, so SetCodePage may run at any time while conversions read the code page
 * afresh on each call.
 */
#include "Text.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale>
#include <mutex>

namespace plat {
namespace {

// Read by every conversion without a lock; only SetCodePage writes it.
std::atomic<CodePage> g_codePage{CodePage::Utf8};
// Starts at 1 so that a thread's fresh IconvPair, whose generation is 0, always opens its
// descriptors on first use. Each SetCodePage adds one.
std::atomic<unsigned> g_generation{1};
// Guards g_otherCodeset, since a std::string cannot be atomic. It is only read when the code page
// has no fixed iconv name.
std::mutex g_codesetMutex;
std::string g_otherCodeset = "UTF-8";

// Utf8 and Other give null, so Descriptors falls back to g_otherCodeset. SetCodePage sets that to
// "UTF-8" unless it is given a codeset.
const char* IconvName(CodePage cp) {
  switch (cp) {
    case CodePage::Cp932: return "CP932";
    case CodePage::Cp936: return "CP936";
    case CodePage::Cp949: return "CP949";
    case CodePage::Cp950: return "CP950";
    default: return nullptr;
  }
}

// substr clamps to the string's end, so a prefix longer than s simply fails to compare equal.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// One pair of iconv descriptors per thread, opened again when the code page changes.
struct IconvPair {
  unsigned generation = 0;
  // (iconv_t)-1 is what iconv_open returns on failure, so a descriptor that failed to open and one
  // never opened look alike to Close and IconvRun.
  iconv_t toWide = reinterpret_cast<iconv_t>(-1);
  iconv_t fromWide = reinterpret_cast<iconv_t>(-1);
  ~IconvPair() { Close(); }
  void Close() {
    if (toWide != reinterpret_cast<iconv_t>(-1)) iconv_close(toWide);
    if (fromWide != reinterpret_cast<iconv_t>(-1)) iconv_close(fromWide);
    toWide = fromWide = reinterpret_cast<iconv_t>(-1);
  }
};

// A failed iconv_open still records the generation, so this thread does not retry until the next
// SetCodePage; IconvRun then returns false for every call.
IconvPair& Descriptors() {
  thread_local IconvPair pair;
  unsigned gen = g_generation.load(std::memory_order_acquire);
  if (pair.generation != gen) {
    pair.Close();
    std::string name;
    CodePage cp = g_codePage.load();
    if (const char* n = IconvName(cp)) {
      name = n;
    } else {
      std::lock_guard<std::mutex> lock(g_codesetMutex);
      name = g_otherCodeset;
    }
    // UTF-32LE fixes the byte order, so NarrowToWide and WideToNarrow can pack and unpack the
    // units by hand whatever the host's order.
    pair.toWide = iconv_open("UTF-32LE", name.c_str());
    pair.fromWide = iconv_open(name.c_str(), "UTF-32LE");
    pair.generation = gen;
  }
  return pair;
}

// Converts in 4096-byte chunks, appending each chunk as it is produced. E2BIG only means the
// buffer filled, so the loop continues from where src and left now stand. Any other error, such as
// an invalid or truncated sequence, returns false with the partial output left in out.
bool IconvRun(iconv_t cd, const char* in, size_t inBytes, std::string& out) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // The descriptor is reused across calls on this thread, so any shift state left by an earlier,
  // possibly failed, conversion must be reset first.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.clear();
  char* src = const_cast<char*>(in);
  size_t left = inBytes;
  char buf[4096];
  while (true) {
    char* dst = buf;
    size_t room = sizeof buf;
    // With empty input, the null source turns this call into a flush; the branch below then
    // flushes once more and returns true with an empty out.
    size_t r = iconv(cd, left ? &src : nullptr, left ? &left : nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      return false;
    }
    if (left == 0) {
      // Flush any shift state.
      dst = buf;
      room = sizeof buf;
      if (iconv(cd, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) return false;
      out.append(buf, static_cast<size_t>(dst - buf));
      return true;
    }
  }
}

// Excludes the surrogate range D800–DFFF and anything above 10FFFF, neither of which can be
// encoded in UTF-8 or UTF-32.
bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  // A continuation byte (80–BF) or F8–FF in the lead position falls to the final else and is
  // rejected. Example: E2 82 AC gives cp 0x2, then 0x82, then 0x20AC, and returns length 3.
  unsigned char b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) { cp = b0; return 1; }
  size_t len;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
  else return 0;
  // A sequence cut off by the end of the input is invalid rather than read past the end.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms, e.g. C0 80 decodes to 0, which is below min 0x80. It also rejects
  // surrogates and, via IsScalar, leads F5–F7 whose value exceeds 10FFFF.
  if (cp < min || !IsScalar(cp)) return 0;
  return len;
}

// The caller must pass a scalar value; WideToUtf8 substitutes U+FFFD before calling.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

// Only the language and territory decide the code page, not the codeset. So "ja_JP.UTF-8@mod" is
// cut to "ja_JP.UTF-8" and still gives Cp932, while "zh" with any other territory, e.g. "zh_MO",
// gives Other.
CodePage CodePageForLocale(std::string_view name) {
  // Strip any "@modifier"; keep "language_TERRITORY.codeset".
  if (auto at = name.find('@'); at != std::string_view::npos) name = name.substr(0, at);
  if (name.empty() || name == "C" || name == "POSIX" || StartsWith(name, "C.") ||
      StartsWith(name, "POSIX.")) {
    return CodePage::Utf8;
  }
  if (StartsWith(name, "ja")) return CodePage::Cp932;
  if (StartsWith(name, "zh_CN") || StartsWith(name, "zh_SG")) return CodePage::Cp936;
  if (StartsWith(name, "zh_TW") || StartsWith(name, "zh_HK")) return CodePage::Cp950;
  if (StartsWith(name, "ko")) return CodePage::Cp949;
  return CodePage::Other;
}

void InitLocale() {
  // Making the classic locale global also sets the C library's locale to
  // "C", so it must come before the user's locale is set and read: streams
  // keep the "C" form, the C library takes the user's locale.
  std::locale::global(std::locale::classic());
  // The empty name asks the C library to take each category from the environment.
  const char* set = std::setlocale(LC_ALL, "");
  // One category naming a locale that is not generated fails the whole set;
  // the character type alone may still be had.
  if (!set) set = std::setlocale(LC_CTYPE, "");
  // Numbers are always read and written in the "C" form.
  std::setlocale(LC_NUMERIC, "C");

  // When a set worked, the name comes from the C library's LC_CTYPE. Otherwise it is the first
  // non-empty variable in the order LC_ALL, LC_CTYPE, LANG.
  std::string name;
  if (set) {
    const char* ctype = std::setlocale(LC_CTYPE, nullptr);
    name = ctype ? ctype : "";
  } else {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* v = std::getenv(var);
      if (v && *v) { name = v; break; }
    }
  }
  CodePage cp = CodePageForLocale(name);
  if (cp == CodePage::Other) {
    // nl_langinfo is asked only when a set worked, since otherwise LC_CTYPE is still "C".
    // "ANSI_X3.4-1968" is the glibc name for plain ASCII and, like a missing codeset, falls back
    // to UTF-8.
    const char* codeset = set ? nl_langinfo(CODESET) : nullptr;
    if (codeset && *codeset && std::strcmp(codeset, "ANSI_X3.4-1968") != 0) {
      std::string cs = codeset;
      if (cs == "UTF-8" || cs == "utf8") SetCodePage(CodePage::Utf8);
      else SetCodePage(CodePage::Other, cs.c_str());
    } else {
      SetCodePage(CodePage::Utf8);
    }
  } else {
    SetCodePage(cp);
  }
}

// The codeset is written before the code page, and the generation is bumped last with release
// ordering. A thread that sees the new generation in Descriptors therefore reads the new code page
// and codeset. The codeset is reset even when cp has a fixed name.
void SetCodePage(CodePage cp, const char* otherCodeset) {
  {
    std::lock_guard<std::mutex> lock(g_codesetMutex);
    g_otherCodeset = otherCodeset ? otherCodeset : "UTF-8";
  }
  g_codePage.store(cp);
  g_generation.fetch_add(1, std::memory_order_acq_rel);
}

CodePage CurrentCodePage() { return g_codePage.load(); }

// On false, out holds the characters decoded before the first bad sequence.
bool Utf8ToWideStrict(std::string_view in, std::wstring& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    char32_t cp;
    size_t n = DecodeUtf8(in, i, cp);
    if (n == 0) return false;
    out.push_back(static_cast<wchar_t>(cp));
    i += n;
  }
  return true;
}

// Each undecodable byte becomes one U+FFFD and decoding resumes at the next byte. Example: a
// trailing "\xE2\x82" gives two U+FFFD, one for the truncated lead and one for the lone
// continuation byte.
std::wstring Utf8ToWide(std::string_view in) {
  std::wstring out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    char32_t cp;
    size_t n = DecodeUtf8(in, i, cp);
    if (n == 0) { out.push_back(L'\xFFFD'); ++i; continue; }
    out.push_back(static_cast<wchar_t>(cp));
    i += n;
  }
  return out;
}

std::string WideToUtf8(std::wstring_view in) {
  std::string out;
  out.reserve(in.size());
  for (wchar_t w : in) {
    // A value outside the scalar range, including one from a negative wchar_t, is not a scalar and
    // is written as U+FFFD.
    char32_t c = static_cast<char32_t>(w);
    AppendUtf8(out, IsScalar(c) ? c : U'\xFFFD');
  }
  return out;
}

bool NarrowToWide(std::string_view in, std::wstring& out) {
  // UTF-8 never goes through iconv, so this path works even if the descriptors could not be
  // opened.
  if (g_codePage.load() == CodePage::Utf8) return Utf8ToWideStrict(in, out);
  std::string raw;
  if (!IconvRun(Descriptors().toWide, in.data(), in.size(), raw)) return false;
  // iconv only emits whole 4-byte units, which are assembled little-endian. Example: bytes AC 20
  // 00 00 give 0x20AC.
  out.resize(raw.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(raw.data()) + i * 4;
    out[i] = static_cast<wchar_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<char32_t>(p[3]) << 24));
  }
  return true;
}

bool WideToNarrow(std::wstring_view in, std::string& out) {
  // All characters are checked first so that a non-scalar gives false, instead of the U+FFFD that
  // WideToUtf8 would substitute. On false, out is left untouched on this path.
  if (g_codePage.load() == CodePage::Utf8) {
    for (wchar_t w : in) {
      if (!IsScalar(static_cast<char32_t>(w))) return false;
    }
    out = WideToUtf8(in);
    return true;
  }
  // Each wide character is packed into four little-endian bytes to match the UTF-32LE input of
  // fromWide. A character with no form in the target codeset makes iconv fail, and so WideToNarrow
  // returns false.
  std::string raw(in.size() * 4, '\0');
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = static_cast<char32_t>(in[i]);
    raw[i * 4] = static_cast<char>(c & 0xFF);
    raw[i * 4 + 1] = static_cast<char>((c >> 8) & 0xFF);
    raw[i * 4 + 2] = static_cast<char>((c >> 16) & 0xFF);
    raw[i * 4 + 3] = static_cast<char>((c >> 24) & 0xFF);
  }
  return IconvRun(Descriptors().fromWide, raw.data(), raw.size(), out);
}

}  // namespace plat
