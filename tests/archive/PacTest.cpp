#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <zlib.h>

#include "ErrorLog.h"
#include "Pac.h"
#include "PacFileView.h"
#include "PacThreads.h"
#include "PacWriter.h"
#include "Pages.h"
#include "ReadOnlyFile.h"
#include "TempDir.h"
#include "Text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Expected = std::vector<std::pair<std::wstring, Bytes>>;

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Compressible but not uniform, so streams are neither trivial nor huge.
Bytes Pattern(std::size_t n, unsigned seed = 1) {
  Bytes out(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 64 == 0) x = x * 1103515245u + 12345u;
    out[i] = static_cast<std::uint8_t>("abcdefgh \r\n0123"[(x >> (i % 16)) & 15]);
  }
  return out;
}

// "Res\表示\背景.png" in CP932; the second byte of 表 is 0x5C, a backslash.
const std::string kCp932Name = "Res\\\x95\x5c\x8e\xa6\\\x94\x77\x8c\x69.png";
const std::wstring kCp932Wide = L"Res\\\u8868\u793a\\\u80cc\u666f.png";

std::vector<PacSourceMember> BaseMembers() {
  return {
      {"Txt\\config.txt", B("Demo\r\n800\r\n600\r\n")},
      {"Res\\bg\\a.png", Pattern(70000)},
      {"Res\\empty.bin", {}},
      {"ID\\id.txt", B("Demo\r\n")},
  };
}

// The base members the load should hold: all of them, or the first `n`.
Expected Kept(std::size_t n = 4) {
  Expected out;
  auto base = BaseMembers();
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(plat::Utf8ToWide(base[i].name), base[i].data);
  return out;
}

Bytes Changed(const std::function<void(PacLayout&)>& change, std::vector<PacSourceMember> members = BaseMembers()) {
  PacLayout layout = MakePacLayout(members);
  change(layout);
  return SerializePac(layout);
}

Bytes Cut(const std::function<std::uint64_t(const Bytes&, const std::vector<PacFileRecord>&)>& keep) {
  Bytes file = BuildPac(BaseMembers());
  file.resize(keep(file, ReadPacRecords(file)));
  return file;
}

std::wstring Wide(const std::filesystem::path& p) { return plat::Utf8ToWide(p.string()); }

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogFolderName() = L"_MyErr";
    plat::SetCodePage(plat::CodePage::Utf8);
    pac::SetLoadThreads(0);
    pac::SetWholeStreamRoom(pac::kShareOfLoad);
  }
  void TearDown() override {
    plat::SetCodePage(plat::CodePage::Utf8);
    pac::SetLoadThreads(0);
    pac::SetWholeStreamRoom(pac::kShareOfLoad);
    plat::SetFileSizedHook(nullptr);
  }

  std::string LogText() const { return TempDir::ReadFile(home_.path() / "_MyErr" / "Err.txt"); }
  std::filesystem::path Write(const Bytes& bytes, const char* file = "case.pac") const {
    std::filesystem::path p = dir_.path() / file;
    EXPECT_TRUE(WritePacBytes(p.string(), bytes));
    return p;
  }

  ScopedDataHome home_;
  TempDir dir_;
};

std::size_t CountLines(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

void ExpectHolds(const CPac& pac, const Expected& expected) {
  EXPECT_EQ(pac.MemberCount(), expected.size());
  for (const auto& [name, data] : expected) {
    const BYTE* bytes = nullptr;
    UINT32 size = 0xDEAD;
    if (!pac.Get(name, &bytes, &size)) {
      ADD_FAILURE() << "missing member " << plat::WideToUtf8(name);
      continue;
    }
    ASSERT_EQ(size, data.size()) << plat::WideToUtf8(name);
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(data.empty() || std::memcmp(data.data(), bytes, data.size()) == 0) << plat::WideToUtf8(name);
  }
}

// Loads the file once on each thread count and checks what it holds then.
void ExpectLoadOnThreads(const std::filesystem::path& path, std::initializer_list<unsigned> counts, bool loads,
                         const Expected& expected, const std::string& trace = "") {
  for (unsigned threads : counts) {
    SCOPED_TRACE(trace + "threads " + std::to_string(threads));
    pac::SetLoadThreads(threads);
    CPac pac;
    EXPECT_EQ(pac.Load(Wide(path)), loads);
    ExpectHolds(pac, expected);
  }
}

// The room the threads may keep for streams over 4 MiB: the tests' archives
// are small enough that their own share sends every such stream to zlib a
// piece at a time, so the ones that reach that size also run with room for
// every stream whole.
struct WholeStreamRoom {
  const char* name;
  std::uint64_t bytes;
};
constexpr WholeStreamRoom kShareAndPlenty[] = {{"the load's share", pac::kShareOfLoad},
                                               {"room for every stream", std::uint64_t{1} << 40}};

// ---------------------------------------------------------------------------
// Loading: one archive per case, what it holds afterwards and what was logged.

enum class Source { File, Missing, Folder };

struct LoadCase {
  const char* name;
  std::function<Bytes()> file;
  bool loads;
  Expected members;          // after the load; for a failed load, the members kept
  const char* logged = nullptr;  // part of the one log line; none when null
  plat::CodePage codePage = plat::CodePage::Utf8;
  Source source = Source::File;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class ArchiveLoadTest : public ArchiveTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ArchiveLoadTest, HoldsExactlyWhatTheFileAllows) {
  const LoadCase& c = GetParam();
  plat::SetCodePage(c.codePage);
  std::filesystem::path path = dir_.path() / "case.pac";
  if (c.source == Source::File) path = Write(c.file());
  if (c.source == Source::Folder) std::filesystem::create_directory(path);

  CPac pac;
  EXPECT_EQ(pac.Load(Wide(path)), c.loads);
  ExpectHolds(pac, c.members);

  std::string log = LogText();
  if (c.logged) {
    EXPECT_EQ(CountLines(log), 1u) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  } else {
    EXPECT_EQ(log, "");
  }
}

const std::uint32_t kMax = 0xFFFFFFFFu;

INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveLoadTest,
    ::testing::Values(
        LoadCase{"Valid", [] { return BuildPac(BaseMembers()); }, true, Kept()},
        LoadCase{"NoMembers", [] { return BuildPac({}); }, true, {}},
        LoadCase{"JapaneseNameUnderCp932",
                 [] {
                   auto m = BaseMembers();
                   m.push_back({kCp932Name, B("png")});
                   return BuildPac(m);
                 },
                 true,
                 [] {
                   auto e = Kept();
                   e.emplace_back(kCp932Wide, B("png"));
                   return e;
                 }(),
                 nullptr, plat::CodePage::Cp932},
        LoadCase{"NamesDifferingInCase",
                 [] { return BuildPac({{"Txt\\a.txt", B("lower")}, {"Txt\\A.txt", B("upper")}}); }, true,
                 {{L"Txt\\a.txt", B("lower")}, {L"Txt\\A.txt", B("upper")}}},
        LoadCase{"FullDeflateRatio",
                 [] { return BuildPac({{"Res\\zero.bin", Bytes(3000000, 0)}}); }, true,
                 {{L"Res\\zero.bin", Bytes(3000000, 0)}}},
        LoadCase{"TwoRecordsShareAStream",
                 [] {
                   auto recs = ReadPacRecords(BuildPac(BaseMembers()));
                   return Changed([&](PacLayout& l) {
                     l.entries[3].offset = recs[0].offset;
                     l.entries[3].compSize = recs[0].compSize;
                     l.entries[3].rawSize = recs[0].rawSize;
                   });
                 },
                 true,
                 [] {
                   auto e = Kept();
                   e[3].second = e[0].second;
                   return e;
                 }()},
        LoadCase{"BytesAfterTheLastStream",
                 [] {
                   Bytes f = BuildPac(BaseMembers());
                   f.insert(f.end(), 100, 0xAB);
                   return f;
                 },
                 true, Kept()},
        LoadCase{"RawSizeLongerThanTheStream",
                 [] { return Changed([](PacLayout& l) { l.entries[1].rawSize += 1000; }); }, true, Kept()},
        LoadCase{"RawSizeShorterThanTheStream",
                 [] { return Changed([](PacLayout& l) { l.entries[1].rawSize -= 1; }); }, false, Kept(1)},
        LoadCase{"CorruptDeflateData",
                 [] { return Changed([](PacLayout& l) { l.entries[1].stream[l.entries[1].stream.size() / 2] ^= 0x55; }); },
                 false, Kept(1)},
        LoadCase{"WrongChecksum",
                 [] { return Changed([](PacLayout& l) { l.entries[3].stream.back() ^= 1; }); }, false, Kept(3)},
        LoadCase{"DuplicateName",
                 [] {
                   auto m = BaseMembers();
                   m[2].name = m[0].name;
                   return BuildPac(m);
                 },
                 false, Kept(2)},
        LoadCase{"NameWithoutTerminator",
                 [] {
                   return Changed([](PacLayout& l) {
                     l.entries[0].nameStream = PacCompress(B("Txt\\config.txt"));
                     l.entries[0].nameBytes = 14;
                   });
                 },
                 true, Kept()},
        LoadCase{"NameEndsAtItsFirstZero",
                 [] {
                   return Changed([](PacLayout& l) {
                     l.entries[0].nameStream = PacCompress(B(std::string_view("Txt\\config.txt\0junk", 19)));
                     l.entries[0].nameBytes = 19;
                   });
                 },
                 true, Kept()},
        LoadCase{"NameLongerThanNameBytes",
                 [] { return Changed([](PacLayout& l) { l.entries[0].nameBytes = 5; }); }, false, {}},
        LoadCase{"NameCharsTooSmall",
                 [] { return Changed([](PacLayout& l) { l.entries[2].nameChars -= 1; }); }, false, {},
                 "multibyte"},
        LoadCase{"NameCharsTooSmallForJapanese",
                 [] {
                   return Changed([](PacLayout& l) { l.entries[0].nameChars = 12; }, {{kCp932Name, B("png")}});
                 },
                 false, {}, "multibyte", plat::CodePage::Cp932},
        LoadCase{"NameCharsLargest",
                 [] { return Changed([](PacLayout& l) { l.entries[0].nameChars = kMax; }); }, true, Kept()},
        LoadCase{"NameNotInTheCodePage",
                 [] {
                   auto m = BaseMembers();
                   m[1].name = "Res\\\xff\xfe.png";
                   return BuildPac(m);
                 },
                 false, {}, "multibyte"},
        LoadCase{"EmptyFile", [] { return Bytes{}; }, false, {}, "Invalid argument"},
        LoadCase{"MissingFile", nullptr, false, {}, "No such file or directory", plat::CodePage::Utf8,
                 Source::Missing},
        LoadCase{"PathIsAFolder", nullptr, false, {}, "Is a directory", plat::CodePage::Utf8, Source::Folder},
        LoadCase{"ShorterThanTheCount", [] { return Bytes{0, 0}; }, false, {}},
        LoadCase{"CountTheFileCannotHold",
                 [] { return Changed([](PacLayout& l) { l.count = kMax; }); }, false, {}},
        LoadCase{"CountOneTooMany",
                 [] { return Changed([](PacLayout& l) { l.count = 5; }); }, false, {}},
        LoadCase{"TruncatedNameHeader", [] { return Cut([](auto&, auto&) { return 10; }); }, false, {}},
        LoadCase{"TruncatedCompressedName",
                 [] { return Cut([](auto&, auto& r) { return r[1].nameRecordAt + 12 + 3; }); }, false, {}},
        LoadCase{"NameCompSizePastTheEnd",
                 [] { return Changed([](PacLayout& l) { l.entries[3].nameCompSize = kMax - 4; }); }, false, {}},
        LoadCase{"TruncatedDataRecords",
                 [] {
                   return Cut([](auto&, auto& r) { return r[3].nameRecordAt + 12 + r[3].nameCompSize + 12 * 2 + 5; });
                 },
                 false, {}},
        LoadCase{"TruncatedLastStream", [] { return Cut([](auto& f, auto&) { return f.size() - 3; }); }, false,
                 Kept(3)},
        LoadCase{"OffsetPastTheEnd",
                 [] {
                   return Changed([](PacLayout& l) { l.entries[1].offset = 0x7FFFFFFF; });
                 },
                 false, Kept(1)},
        LoadCase{"StreamRunsPastTheEnd",
                 [] {
                   auto size = static_cast<std::uint32_t>(BuildPac(BaseMembers()).size());
                   return Changed([&](PacLayout& l) { l.entries[1].offset = size - 2; });
                 },
                 false, Kept(1)},
        LoadCase{"OffsetPlusSizeWraps",
                 [] {
                   return Changed([](PacLayout& l) {
                     l.entries[1].offset = 0xFFFFFF00u;
                     l.entries[1].compSize = 0x200;
                   });
                 },
                 false, Kept(1)},
        LoadCase{"RawSizeBeyondAnyDeflateRatio",
                 [] { return Changed([](PacLayout& l) { l.entries[1].rawSize = kMax; }); }, false, Kept(1)},
        LoadCase{"NameBytesBeyondAnyDeflateRatio",
                 [] { return Changed([](PacLayout& l) { l.entries[0].nameBytes = kMax; }); }, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Look-ups.

class ArchiveGetTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    ASSERT_TRUE(pac_.Load(Wide(Write(BuildPac(BaseMembers())))));
  }
  CPac pac_;
};

TEST_F(ArchiveGetTest, MissesLeaveBothOutputsUntouched) {
  for (const wchar_t* name : {L"txt\\config.txt", L"Txt\\Config.txt", L"Txt/config.txt", L"Txt\\config.txt ",
                              L"config.txt", L"Txt", L"", L"Txt\\config.txt\\"}) {
    const BYTE sentinel = 0;
    const BYTE* bytes = &sentinel;
    UINT32 size = 12345;
    EXPECT_FALSE(pac_.Get(name, &bytes, &size)) << plat::WideToUtf8(name);
    EXPECT_EQ(bytes, &sentinel);
    EXPECT_EQ(size, 12345u);
    EXPECT_FALSE(pac_.Get(name));
  }
}

TEST_F(ArchiveGetTest, EitherOutputMayBeOmitted) {
  const BYTE* both = nullptr;
  UINT32 size = 0;
  ASSERT_TRUE(pac_.Get(L"Res\\bg\\a.png", &both, &size));
  EXPECT_EQ(size, 70000u);

  EXPECT_TRUE(pac_.Get(L"Res\\bg\\a.png"));
  const BYTE* only = nullptr;
  EXPECT_TRUE(pac_.Get(L"Res\\bg\\a.png", &only));
  EXPECT_EQ(only, both);
  UINT32 onlySize = 0;
  EXPECT_TRUE(pac_.Get(L"Res\\bg\\a.png", nullptr, &onlySize));
  EXPECT_EQ(onlySize, 70000u);

  // An empty member exists and has size 0.
  UINT32 emptySize = 99;
  EXPECT_TRUE(pac_.Get(L"Res\\empty.bin", nullptr, &emptySize));
  EXPECT_EQ(emptySize, 0u);
}

// Callers keep member pointers for the whole run: the bytes must not live in
// the file's mapping, nor move when the archive object is copied or the
// original goes away.
TEST_F(ArchiveGetTest, MemberBytesStayPutAndOutliveTheFile) {
  std::vector<std::pair<const BYTE*, UINT32>> before;
  for (const auto& [name, data] : Kept()) {
    const BYTE* p = nullptr;
    UINT32 n = 0;
    ASSERT_TRUE(pac_.Get(name, &p, &n));
    before.emplace_back(p, n);
  }
  // Overwrite the file with other content of the same length.
  std::filesystem::path file = dir_.path() / "case.pac";
  Bytes junk(std::filesystem::file_size(file), 0x5A);
  ASSERT_TRUE(WritePacBytes(file.string(), junk));
  std::filesystem::remove(file);

  auto copy = std::make_unique<CPac>(pac_);
  pac_ = CPac();
  auto expected = Kept();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const BYTE* p = nullptr;
    UINT32 n = 0;
    ASSERT_TRUE(copy->Get(expected[i].first, &p, &n));
    EXPECT_EQ(p, before[i].first);
    EXPECT_EQ(n, before[i].second);
  }
  ExpectHolds(*copy, expected);
}

// ---------------------------------------------------------------------------
// Many members on several threads: the outcome, what is kept and what is
// logged are those of inflating one member after the other.

constexpr std::size_t kManyMembers = 800;

// Two archives of kManyMembers: one large enough that the members share one
// block of memory, one small enough that each gets its own.
std::vector<PacSourceMember> MakeMany(bool large) {
  std::vector<PacSourceMember> m;
  for (std::size_t i = 0; i < kManyMembers; ++i) {
    std::size_t size = large ? (i % 97 == 0 ? 60000 : (i * 37) % 4000) : (i * 37) % 900;
    m.push_back({"Res\\many\\" + std::to_string(i) + ".bin", Pattern(size, static_cast<unsigned>(i))});
  }
  return m;
}

const std::vector<PacSourceMember>& ManyMembers(bool large) {
  static const std::vector<PacSourceMember> sets[2] = {MakeMany(false), MakeMany(true)};
  return sets[large];
}

struct ManyCase {
  const char* name;
  std::function<void(PacLayout&)> change;
  bool loads;
  std::size_t kept;
};
void PrintTo(const ManyCase& c, std::ostream* os) { *os << c.name; }

void Corrupt(PacLayout& l, std::size_t i) { l.entries[i].stream.back() ^= 0x80; }
void OverRatio(PacLayout& l, std::size_t i) { l.entries[i].rawSize = kMax; }
void Rename(PacLayout& l, std::size_t i, std::size_t as) {
  l.entries[i].nameStream = l.entries[as].nameStream;
  l.entries[i].nameBytes = l.entries[as].nameBytes;
  l.entries[i].nameChars = l.entries[as].nameChars;
}

class ArchiveThreadsTest : public ArchiveTest, public ::testing::WithParamInterface<ManyCase> {};

TEST_P(ArchiveThreadsTest, SameOutcomeOnAnyNumberOfThreads) {
  const ManyCase& c = GetParam();
  for (bool large : {false, true}) {
    SCOPED_TRACE(large ? "large archive" : "small archive");
    const std::vector<PacSourceMember>& members = ManyMembers(large);
    PacLayout layout = MakePacLayout(members, 1);
    c.change(layout);
    std::filesystem::path path = Write(SerializePac(layout));

    Expected expected;
    for (std::size_t i = 0; i < c.kept; ++i) expected.emplace_back(plat::Utf8ToWide(members[i].name), members[i].data);
    ExpectLoadOnThreads(path, {1u, 3u, 8u, 0u}, c.loads, expected);
  }
  EXPECT_EQ(LogText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveThreadsTest,
    ::testing::Values(
        ManyCase{"AllGood", [](PacLayout&) {}, true, kManyMembers},
        ManyCase{"TwoCorruptStreams", [](PacLayout& l) { Corrupt(l, 600); Corrupt(l, 200); }, false, 200},
        ManyCase{"LastCorrupt", [](PacLayout& l) { Corrupt(l, kManyMembers - 1); }, false, kManyMembers - 1},
        ManyCase{"FirstCorruptLargeLater", [](PacLayout& l) { Corrupt(l, 0); }, false, 0},
        ManyCase{"DuplicateBeforeCorrupt", [](PacLayout& l) { Rename(l, 300, 10); Corrupt(l, 500); }, false, 300},
        ManyCase{"CorruptBeforeDuplicate", [](PacLayout& l) { Corrupt(l, 100); Rename(l, 300, 10); }, false, 100},
        ManyCase{"CorruptDuplicate", [](PacLayout& l) { Rename(l, 300, 10); Corrupt(l, 300); }, false, 300},
        ManyCase{"CorruptBeforeOverRatio", [](PacLayout& l) { Corrupt(l, 250); OverRatio(l, 400); }, false, 250},
        ManyCase{"OverRatioBeforeCorrupt", [](PacLayout& l) { OverRatio(l, 50); Corrupt(l, 700); }, false, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Streams at the edges of what uncompress accepts: the load's verdict on each
// member is zlib's, whichever inflater did the work.

// A zlib header of method byte `cmf` whose flag byte carries `flags` (level
// and preset-dictionary bits) and the check bits that make it valid.
void SetZlibHeader(Bytes& stream, std::uint8_t cmf, std::uint8_t flags) {
  const unsigned flg = flags & 0xE0u;
  stream[0] = cmf;
  stream[1] = static_cast<std::uint8_t>(flg + (31 - (cmf * 256u + flg) % 31) % 31);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ArchiveLoadTest,
    ::testing::Values(
        LoadCase{"BytesAfterTheStreamWithinItsRecord",
                 [] {
                   return Changed([](PacLayout& l) { l.entries[1].stream.insert(l.entries[1].stream.end(), 50, 0x5A); });
                 },
                 true, Kept()},
        LoadCase{"AnotherStreamAfterTheStreamWithinItsRecord",
                 [] {
                   return Changed([](PacLayout& l) {
                     Bytes more = PacCompress(B("not part of the member"));
                     l.entries[0].stream.insert(l.entries[0].stream.end(), more.begin(), more.end());
                   });
                 },
                 true, Kept()},
        LoadCase{"SmallestWindowInTheHeader",
                 [] { return Changed([](PacLayout& l) { SetZlibHeader(l.entries[0].stream, 0x08, 0x80); }); }, true,
                 Kept()},
        LoadCase{"WindowLargerThanDeflateAllows",
                 [] { return Changed([](PacLayout& l) { SetZlibHeader(l.entries[1].stream, 0x88, 0x80); }); }, false,
                 Kept(1)},
        LoadCase{"MethodOtherThanDeflate",
                 [] { return Changed([](PacLayout& l) { SetZlibHeader(l.entries[1].stream, 0x77, 0x80); }); }, false,
                 Kept(1)},
        LoadCase{"HeaderCheckWrong",
                 [] { return Changed([](PacLayout& l) { l.entries[3].stream[1] ^= 1; }); }, false, Kept(3)},
        LoadCase{"PresetDictionaryAsked",
                 [] {
                   return Changed([](PacLayout& l) {
                     Bytes& st = l.entries[1].stream;
                     SetZlibHeader(st, 0x78, 0xA0);
                     const std::uint8_t dictId[] = {0x00, 0x00, 0x00, 0x01};
                     st.insert(st.begin() + 2, std::begin(dictId), std::end(dictId));
                   });
                 },
                 false, Kept(1)},
        LoadCase{"NoRoomForTheFirstByte",
                 [] { return Changed([](PacLayout& l) { l.entries[0].rawSize = 0; }); }, false, {}},
        LoadCase{"NameStreamWithBytesAfterIt",
                 [] {
                   return Changed([](PacLayout& l) {
                     l.entries[2].nameStream.insert(l.entries[2].nameStream.end(), 9, 0xEE);
                   });
                 },
                 true, Kept()},
        LoadCase{"NameStreamWithWrongChecksum",
                 [] { return Changed([](PacLayout& l) { l.entries[2].nameStream.back() ^= 0x10; }); }, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two records that name one large stream, read on several threads: giving
// back the file's pages after the first must not change what the second reads.
TEST_F(ArchiveTest, RecordsSharingALargeStreamReadTheSameBytes) {
  std::vector<PacSourceMember> members;
  for (int i = 0; i < 40; ++i) {
    members.push_back({"Res\\big\\" + std::to_string(i) + ".bin", Pattern(200000 + 1000 * i, static_cast<unsigned>(i))});
  }
  PacLayout layout = MakePacLayout(members);
  std::vector<std::uint8_t> file = SerializePac(layout);
  std::vector<PacFileRecord> records = ReadPacRecords(file);
  for (int i : {5, 17, 33}) {
    layout.entries[i].offset = records[20].offset;
    layout.entries[i].compSize = records[20].compSize;
    layout.entries[i].rawSize = records[20].rawSize;
  }
  std::filesystem::path path = Write(SerializePac(layout));
  Expected expected;
  for (int i = 0; i < 40; ++i) {
    const bool shared = i == 5 || i == 17 || i == 33;
    expected.emplace_back(plat::Utf8ToWide(members[i].name), members[shared ? 20 : i].data);
  }
  ExpectLoadOnThreads(path, {1u, 4u, 0u}, true, expected);
  EXPECT_EQ(LogText(), "");
}


// Streams of several MiB, name records that run far past the start of the
// file, and a record whose range claims the rest of the file after its small
// stream: each member is what inflating its own range of the file gives, and
// the load stops at a large stream that does not inflate, on any number of
// threads.
TEST_F(ArchiveTest, LargeStreamsAndLongRecordRunsReadLikeSmallOnes) {
  std::vector<PacSourceMember> members;
  for (unsigned i = 0; i < 12; ++i) {
    const bool large = i == 2 || i == 7;
    const std::size_t n = i == 2 ? (9u << 20) : i == 7 ? (5u << 20) + 3 : 3000 + 100 * i;
    members.push_back({"Res\\large\\" + std::to_string(i) + ".bin", large ? PacNoise(n, i) : Pattern(n, i)});
  }
  PacLayout layout = MakePacLayout(members);
  // Ignored by the load: bytes after the first name's stream.
  layout.entries[0].nameStream.insert(layout.entries[0].nameStream.end(), 700000, 0xEE);
  const Bytes plain = SerializePac(layout);
  const std::vector<PacFileRecord> records = ReadPacRecords(plain);
  for (int i : {5, 9}) {
    layout.entries[i].offset = records[2].offset;
    layout.entries[i].compSize = records[2].compSize;
    layout.entries[i].rawSize = records[2].rawSize;
  }
  layout.entries[4].compSize = static_cast<std::uint32_t>(plain.size() - records[4].offset);
  auto source = [&](std::size_t i) { return members[i == 5 || i == 9 ? 2 : i].data; };

  for (bool corrupt : {false, true}) {
    PacLayout changed = layout;
    if (corrupt) changed.entries[7].stream.back() ^= 0x80;
    std::filesystem::path path = Write(SerializePac(changed));
    Expected expected;
    for (std::size_t i = 0; i < (corrupt ? 7 : members.size()); ++i) {
      expected.emplace_back(plat::Utf8ToWide(members[i].name), source(i));
    }
    for (const WholeStreamRoom& room : kShareAndPlenty) {
      pac::SetWholeStreamRoom(room.bytes);
      ExpectLoadOnThreads(path, {1u, 4u, 0u}, !corrupt, expected,
                          std::string(corrupt ? "corrupt, " : "intact, ") + room.name + ", ");
    }
  }
  EXPECT_EQ(LogText(), "");
}

// ---------------------------------------------------------------------------
// Runs of streams over 4 MiB, each thread reading them into the one buffer
// it keeps from member to member, or, once the threads' room for such
// buffers is spent, inflating them a piece at a time: what the load holds is
// what inflating each record's own range gives, whichever of the two each
// thread ends up doing.

// Room for every stream whole, for none, and for one thread's buffer of the
// smaller size only, so that threads mix the two.
constexpr WholeStreamRoom kEveryRoom[] = {
    {"no room", 0}, {"room for one buffer", 2u << 20}, {"room for every stream", std::uint64_t{1} << 40}};

struct LargeRunCase {
  const char* name;
  std::function<void(PacLayout&, const std::vector<PacFileRecord>&)> change;
  std::size_t kept;  // kLargeRun: the load succeeds
};
void PrintTo(const LargeRunCase& c, std::ostream* os) { *os << c.name; }

// In file order: a small member; a 9 MiB stream and a 5 MiB one after it,
// read into a buffer grown for the first, then a small stream just after
// the second, which lies within the buffer's room but was not read with it;
// a record of the first large stream again, then one of the second's (which
// a case cuts short of its checksum, bytes the buffer still holds); one more
// large stream and a small one.
constexpr std::size_t kLargeRun = 8;
constexpr std::size_t kRepeat = 4, kShortened = 5;

std::vector<PacSourceMember> LargeRunMembers() {
  std::vector<PacSourceMember> m;
  for (unsigned i = 0; i < kLargeRun; ++i) {
    const std::size_t n = i == 1 ? (9u << 20) + 1 : i == 2 ? (5u << 20) + 3 : i == 6 ? (6u << 20) : 3000 + 7000 * i;
    m.push_back({"Res\\run\\" + std::to_string(i) + ".bin", n > 100000 ? PacNoise(n, i) : Pattern(n, i)});
  }
  return m;
}

class ArchiveLargeRunTest : public ArchiveTest, public ::testing::WithParamInterface<LargeRunCase> {};

TEST_P(ArchiveLargeRunTest, EachRecordReadsItsOwnRange) {
  const LargeRunCase& c = GetParam();
  static const std::vector<PacSourceMember> members = LargeRunMembers();
  static const PacLayout plain = MakePacLayout(members, 1);
  PacLayout layout = plain;
  const std::vector<PacFileRecord> records = ReadPacRecords(SerializePac(layout));
  auto share = [&](std::size_t i, std::size_t as) {
    layout.entries[i].offset = records[as].offset;
    layout.entries[i].compSize = records[as].compSize;
    layout.entries[i].rawSize = records[as].rawSize;
  };
  share(kRepeat, 1);
  share(kShortened, 2);
  c.change(layout, records);
  std::filesystem::path path = Write(SerializePac(layout));

  Expected expected;
  for (std::size_t i = 0; i < std::min(c.kept, kLargeRun); ++i) {
    const std::size_t source = i == kRepeat ? 1 : i == kShortened ? 2 : i;
    expected.emplace_back(plat::Utf8ToWide(members[i].name), members[source].data);
  }
  for (const WholeStreamRoom& room : kEveryRoom) {
    pac::SetWholeStreamRoom(room.bytes);
    ExpectLoadOnThreads(path, {1u, 2u, 5u}, c.kept == kLargeRun, expected, std::string(room.name) + ", ");
  }
  EXPECT_EQ(LogText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveLargeRunTest,
    ::testing::Values(
        LargeRunCase{"Whole", [](PacLayout&, auto&) {}, kLargeRun},
        LargeRunCase{"ShortenedRecordOfAStreamAlreadyRead",
                     [](PacLayout& l, auto& r) { l.entries[kShortened].compSize = r[2].compSize - 4; }, kShortened},
        LargeRunCase{"SecondLargeStreamCorrupt", [](PacLayout& l, auto&) { l.entries[2].stream.back() ^= 0x80; }, 2},
        LargeRunCase{"LastLargeStreamCorrupt", [](PacLayout& l, auto&) { l.entries[6].stream.back() ^= 0x80; }, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A file shortened while it loads (a game updated while it runs): the size
// read at the start no longer holds, and the load fails as for a range
// outside the file, keeping the members before the cut, without a log line
// and without ending the process.

struct ShrinkCase {
  const char* name;
  // Where the file is cut, from its records.
  std::function<std::uint64_t(const std::vector<PacFileRecord>&, std::uint64_t fileSize)> cut;
  std::size_t kept;
};
void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }

class ArchiveShrinkTest : public ArchiveTest, public ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(ArchiveShrinkTest, ShortenedAfterItWasSizedFailsTheLoad) {
  const ShrinkCase& c = GetParam();
  // Small members around two large ones whose streams are larger than the
  // largest range read into a buffer of the heap. The second repeats the
  // first, so a buffer still holding the first's stream would make a short
  // read of the second look whole.
  std::vector<PacSourceMember> members;
  for (unsigned i = 0; i < 6; ++i) {
    const bool large = i == 2 || i == 4;
    members.push_back({"Res\\cut\\" + std::to_string(i) + ".bin", large ? PacNoise((6u << 20) + 2, 2) : Pattern(5000, i)});
  }
  const Bytes file = BuildPac(members);
  const std::uint64_t cut = c.cut(ReadPacRecords(file), file.size());
  std::filesystem::path path = Write(file);
  Expected expected;
  for (std::size_t i = 0; i < c.kept; ++i) expected.emplace_back(plat::Utf8ToWide(members[i].name), members[i].data);

  for (const WholeStreamRoom& room : kShareAndPlenty) {
    pac::SetWholeStreamRoom(room.bytes);
    for (unsigned threads : {1u, 4u, 0u}) {
      SCOPED_TRACE(std::string(room.name) + ", threads " + std::to_string(threads));
      pac::SetLoadThreads(threads);
      ASSERT_TRUE(WritePacBytes(path.string(), file));
      int calls = 0;
      plat::SetFileSizedHook([&](const std::wstring& sized) {
        ++calls;
        EXPECT_EQ(sized, Wide(path));
        std::filesystem::resize_file(path, cut);
      });
      CPac pac;
      EXPECT_FALSE(pac.Load(Wide(path)));
      EXPECT_EQ(calls, 1);
      ExpectHolds(pac, expected);
    }
  }
  EXPECT_EQ(LogText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveShrinkTest,
    ::testing::Values(
        ShrinkCase{"InsideALargeStream", [](auto& r, auto) { return r[2].offset + r[2].compSize / 2; }, 2},
        ShrinkCase{"ByOneByteInTheLastLargeStream", [](auto& r, auto) { return r[4].offset + r[4].compSize - 1; }, 4},
        ShrinkCase{"InsideASmallStream", [](auto& r, auto) { return r[3].offset + 10; }, 3},
        ShrinkCase{"ByOneByte", [](auto&, auto size) { return size - 1; }, 5},
        ShrinkCase{"InsideTheRecords", [](auto& r, auto) { return r[3].nameRecordAt + 5; }, 0},
        ShrinkCase{"ToNothing", [](auto&, auto) { return std::uint64_t{0}; }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Records that claim far more than their streams inflate to: what a claim
// says may reserve address space, but only what inflating writes may stay in
// memory, however the stream is read.

struct ClaimCase {
  const char* name;
  std::size_t members;       // of this shape, after the base members
  std::uint32_t claimed;     // each one's rawSize
  std::function<Bytes(std::size_t)> data;  // what each one inflates to
  std::size_t recordBytes;   // each one's range of the file: its stream, then bytes the load ignores
};
void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

class ArchiveClaimTest : public ArchiveTest, public ::testing::WithParamInterface<ClaimCase> {};

TEST_P(ArchiveClaimTest, OnlyWhatInflatesStaysInMemory) {
  const ClaimCase& c = GetParam();
  std::vector<PacSourceMember> members = BaseMembers();
  for (std::size_t i = 0; i < c.members; ++i) members.push_back({"Res\\claim\\" + std::to_string(i), c.data(i)});
  PacLayout layout = MakePacLayout(members, 1);
  for (std::size_t i = BaseMembers().size(); i < members.size(); ++i) {
    PacEntry& e = layout.entries[i];
    ASSERT_LE(e.stream.size(), c.recordBytes);
    e.stream.resize(c.recordBytes, 0xA5);
    e.rawSize = c.claimed;
  }
  std::filesystem::path path = Write(SerializePac(layout));
  Expected expected;
  for (const PacSourceMember& m : members) expected.emplace_back(plat::Utf8ToWide(m.name), m.data);

  std::uint64_t inflated = 0;
  for (const PacSourceMember& m : members) inflated += m.data.size();
  // What the load may hold at its peak: the members, the file's bytes read
  // to make them (several times both under a sanitizer, for its shadow of
  // them), and the few MiB of the readers' buffers and huge pages rounded
  // up; the claims reach a GiB past that.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr std::uint64_t kShadow = 8;
#else
  constexpr std::uint64_t kShadow = 1;
#endif
  const std::uint64_t peakGoal = kShadow * (inflated + std::filesystem::file_size(path)) + (32u << 20);

  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    pac::SetLoadThreads(threads);
    auto pac = std::make_unique<CPac>();
    ASSERT_TRUE(plat::ResetPeakResident());
    const std::uint64_t before = plat::PeakResidentBytes();
    ASSERT_TRUE(pac->Load(Wide(path)));
    EXPECT_LE(plat::PeakResidentBytes() - before, peakGoal);
    ExpectHolds(*pac, expected);
    for (std::size_t i = BaseMembers().size(); i < members.size(); ++i) {
      const BYTE* bytes = nullptr;
      UINT32 size = 0;
      ASSERT_TRUE(pac->Get(plat::Utf8ToWide(members[i].name), &bytes, &size));
      // Its own bytes, the huge pages at either end of them, and nothing of
      // the claim past them nor of the stream read to make them.
      const std::uint64_t resident = plat::ResidentBytes(bytes, c.claimed);
      EXPECT_LE(resident, size + 2 * plat::kHugePageBytes) << members[i].name;
    }
  }
  EXPECT_EQ(LogText(), "");
}

// The first: the smallest records that may claim the largest member the
// player accepts. The others' streams are long enough to be read into the
// member's own storage.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveClaimTest,
    ::testing::Values(
        ClaimCase{"SmallStreamsClaimingTheLargestMember", 4, 512u << 20, [](std::size_t) { return B("x"); },
                  (512u << 20) / 1032},
        ClaimCase{"LargeRecordOfATinyStream", 2, 512u << 20, [](std::size_t) { return B("y"); }, 8u << 20},
        ClaimCase{"LargeStreamClaimingMore", 2, 512u << 20,
                  [](std::size_t i) { return PacNoise((6u << 20) + 11, static_cast<unsigned>(i)); }, (6u << 20) + 4096}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Streams longer than any compressor writes for their output: valid zlib
// streams all the same, so the verdict stays zlib's however little of the
// range is read at first.

// A zlib stream of `data` in stored blocks after `emptyBlocks` empty ones (5
// bytes each), with its checksum.
Bytes PaddedStream(const Bytes& data, std::size_t emptyBlocks) {
  Bytes s = {0x78, 0x01};
  for (std::size_t i = 0; i < emptyBlocks; ++i) s.insert(s.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
  const auto len = static_cast<std::uint16_t>(data.size());
  s.insert(s.end(), {0x01, static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
                     static_cast<std::uint8_t>(~len), static_cast<std::uint8_t>(~len >> 8)});
  s.insert(s.end(), data.begin(), data.end());
  const uLong adler = adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size()));
  for (int shift : {24, 16, 8, 0}) s.push_back(static_cast<std::uint8_t>(adler >> shift));
  return s;
}

struct PaddedCase {
  const char* name;
  std::size_t emptyBlocks;
  std::function<void(PacEntry&)> change;
  bool loads;
};
void PrintTo(const PaddedCase& c, std::ostream* os) { *os << c.name; }

class ArchivePaddedStreamTest : public ArchiveTest, public ::testing::WithParamInterface<PaddedCase> {};

TEST_P(ArchivePaddedStreamTest, VerdictIsZlibsOverTheWholeRange) {
  const PaddedCase& c = GetParam();
  const Bytes data = Pattern(3000, 7);
  std::vector<PacSourceMember> members = {{"Res\\a.bin", Pattern(2000, 1)}, {"Res\\padded.bin", data},
                                          {"Res\\c.bin", Pattern(2000, 3)}};
  PacLayout layout = MakePacLayout(members);
  layout.entries[1].stream = PaddedStream(data, c.emptyBlocks);
  c.change(layout.entries[1]);
  // The member's own check of the fixture: zlib's uncompress over the range.
  Bytes out(layout.entries[1].rawSize + 1);
  uLongf outLen = layout.entries[1].rawSize;
  const bool zlibLoads = uncompress(out.data(), &outLen, layout.entries[1].stream.data(),
                                    static_cast<uLong>(layout.entries[1].stream.size())) == Z_OK;
  ASSERT_EQ(zlibLoads, c.loads);
  std::filesystem::path path = Write(SerializePac(layout));

  Expected expected = {{L"Res\\a.bin", members[0].data}};
  if (c.loads) {
    expected.emplace_back(L"Res\\padded.bin", data);
    expected.emplace_back(L"Res\\c.bin", members[2].data);
  }
  ExpectLoadOnThreads(path, {1u, 3u}, c.loads, expected);
  EXPECT_EQ(LogText(), "");
}

// 14,000 empty blocks are 70,000 bytes, past what is read first; 1,000,000
// are 5 MB, read in several pieces.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchivePaddedStreamTest,
    ::testing::Values(PaddedCase{"ShortPadding", 10, [](PacEntry&) {}, true},
                      PaddedCase{"PaddingPastTheLikelyPart", 14000, [](PacEntry&) {}, true},
                      PaddedCase{"PaddingOverSeveralPieces", 1000000, [](PacEntry&) {}, true},
                      PaddedCase{"PaddedWithWrongChecksum", 1000000, [](PacEntry& e) { e.stream.back() ^= 1; }, false},
                      PaddedCase{"PaddedWithoutRoom", 1000000, [](PacEntry& e) { e.rawSize -= 1; }, false},
                      PaddedCase{"PaddedAndCut", 1000000,
                                 [](PacEntry& e) { e.stream.erase(e.stream.end() - 8, e.stream.end()); }, false},
                      PaddedCase{"PaddedRoomToSpare", 14000, [](PacEntry& e) { e.rawSize += 100; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The writer, read back by hand rather than through CPac.

TEST_F(ArchiveTest, WriterLaysOutTheDocumentedFormat) {
  plat::SetCodePage(plat::CodePage::Cp932);
  const std::vector<PacSourceMember> members = {
      {"Txt\\a.txt", B("abc")}, {kCp932Name, Pattern(5000)}, {"ID\\e", {}}};
  Bytes file = BuildPac(members);
  std::vector<PacFileRecord> recs = ReadPacRecords(file);
  ASSERT_EQ(recs.size(), members.size());

  const std::uint32_t wideChars[] = {9, 13, 4};
  std::uint64_t expectedOffset = recs.back().nameRecordAt + 12 + recs.back().nameCompSize + 12 * recs.size();
  for (std::size_t i = 0; i < recs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recs[i].nameChars, wideChars[i]);
    EXPECT_EQ(recs[i].nameBytes, members[i].name.size() + 1);
    EXPECT_EQ(recs[i].name, members[i].name + std::string(1, '\0'));
    EXPECT_EQ(recs[i].offset, expectedOffset);
    EXPECT_EQ(recs[i].rawSize, members[i].data.size());
    EXPECT_EQ(recs[i].data, members[i].data);
    expectedOffset += recs[i].compSize;
  }
  EXPECT_EQ(file.size(), expectedOffset);

  std::filesystem::path path = dir_.path() / "w.pac";
  ASSERT_TRUE(WritePacFile(path.string(), members));
  EXPECT_EQ(TempDir::ReadFile(path), std::string(file.begin(), file.end()));
  EXPECT_FALSE(WritePacFile((dir_.path() / "no" / "such" / "w.pac").string(), members));
}

}  // namespace
