// The xWMA reader over memory: which files it takes, which it refuses, and
// that it never reads outside the bytes it was given.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "XwmaFile.h"
#include "audio/Mmio.h"

namespace {

using Bytes = std::vector<BYTE>;

// Writes little-endian, lowest byte first, as RIFF sizes and format fields are stored.
void Put32(Bytes& b, UINT32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Put16(Bytes& b, UINT32 v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
void PutId(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(id[i]));
}

struct Chunk {
  Chunk(std::string i, Bytes b, std::optional<UINT32> d = {}) : id(std::move(i)), body(std::move(b)), declared(d) {}
  std::string id;
  Bytes body;
  std::optional<UINT32> declared;  // a size other than the body's
};

// Each chunk gets its id and its declared size, or its real size when none is given, followed by
// its body and a zero pad byte when the body is odd. The RIFF size defaults to the form id plus
// all chunks.
Bytes Riff(const char* form, const std::vector<Chunk>& chunks, std::optional<UINT32> riffSize = {}) {
  Bytes body;
  PutId(body, form);
  for (const Chunk& c : chunks) {
    PutId(body, c.id.c_str());
    Put32(body, c.declared.value_or(static_cast<UINT32>(c.body.size())));
    body.insert(body.end(), c.body.begin(), c.body.end());
    if (c.body.size() & 1) body.push_back(0);
  }
  Bytes file;
  PutId(file, "RIFF");
  Put32(file, riffSize.value_or(static_cast<UINT32>(body.size())));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// The 16 bytes before cbSize.
Bytes FormatHead(WORD tag) {
  // Fields in order: tag, 2 channels, 44100 Hz, 16000 bytes per second, block align 2973 and 16
  // bits. Together they take 16 bytes.
  Bytes b;
  Put16(b, tag);
  Put16(b, 2);
  Put32(b, 44100);
  Put32(b, 16000);
  Put16(b, 2973);
  Put16(b, 16);
  return b;
}

// cbSize and the number of extra bytes actually written are set apart. The "cbSize beyond the fmt
// chunk" case claims 40 while only 6 follow.
Bytes WmaFmt(WORD cbSize = 6, int extraPresent = 6) {
  Bytes b = FormatHead(WAVE_FORMAT_WMAUDIO2);
  Put16(b, cbSize);
  for (int i = 0; i < extraPresent; ++i) b.push_back(i == 4 ? 1 : 0);
  return b;
}

Bytes Dpds(int entries) {
  Bytes b;
  // Entries are 8192, 16384, …, so the last entry is always packets × 8192, which the test checks.
  for (int i = 1; i <= entries; ++i) Put32(b, static_cast<UINT32>(i * 8192));
  return b;
}

Bytes Data(std::size_t n) {
  Bytes b(n);
  // A pattern that is not constant. A shifted or truncated read shows as a mismatch against
  // Data(n) rebuilt at the expected size.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(i * 7 + 1);
  return b;
}

Chunk Fmt(Bytes body) { return Chunk("fmt ", std::move(body)); }

struct Case {
  const char* name;
  Bytes file;
  bool opens;
  UINT32 dataSize = 0;
  UINT32 packets = 0;
  WORD cbSize = 0;
};

std::vector<Case> Cases() {
  const Bytes data = Data(300);
  return {
      {"fmt, dpds, data", Riff("XWMA", {Fmt(WmaFmt()), {"dpds", Dpds(3)}, {"data", data}}), true, 300, 3, 6},
      {"data before fmt", Riff("XWMA", {{"data", data}, Fmt(WmaFmt()), {"dpds", Dpds(2)}}), true, 300, 2, 6},
      {"odd chunks are padded",
       Riff("XWMA", {{"junk", Data(3)}, Fmt(WmaFmt()), {"dpds", Dpds(1)}, {"data", Data(301)}}), true, 301, 1, 6},
      {"odd data at the very end without its pad byte",
       [] {
         // The 301-byte data makes Riff append a pad byte. It is popped, and the RIFF size at
         // offset 4 is rewritten as file size − 8, so the file ends exactly at the data's last
         // byte.
         Bytes f = Riff("XWMA", {Fmt(WmaFmt()), {"dpds", Dpds(1)}, {"data", Data(301)}});
         f.pop_back();
         const UINT32 riff = static_cast<UINT32>(f.size() - 8);
         std::memcpy(f.data() + 4, &riff, 4);
         return f;
       }(),
       true, 301, 1, 6},
      {"PCM tag takes 16 bytes", Riff("XWMA", {Fmt(FormatHead(WAVE_FORMAT_PCM)), {"dpds", Dpds(1)}, {"data", data}}),
       true, 300, 1, 0},
      {"PCM tag ignores a cbSize",
       Riff("XWMA", {Fmt([] {
                       Bytes b = FormatHead(WAVE_FORMAT_PCM);
                       Put16(b, 99);
                       return b;
                     }()),
                     {"dpds", Dpds(1)},
                     {"data", data}}),
       true, 300, 1, 0},
      {"WAVE form", Riff("WAVE", {Fmt(WmaFmt()), {"dpds", Dpds(1)}, {"data", data}}), false},
      {"not RIFF at all", [] {
         Bytes f = Riff("XWMA", {Fmt(WmaFmt()), {"dpds", Dpds(1)}, {"data", Data(10)}});
         // Overwrites only the first four bytes, so everything after the id is a valid xWMA.
         f[0] = 'L';
         f[1] = 'I';
         f[2] = 'S';
         f[3] = 'T';
         return f;
       }(), false},
      {"no dpds", Riff("XWMA", {Fmt(WmaFmt()), {"data", data}}), false},
      {"dpds before fmt", Riff("XWMA", {{"dpds", Dpds(1)}, Fmt(WmaFmt()), {"data", data}}), false},
      {"dpds without entries", Riff("XWMA", {Fmt(WmaFmt()), {"dpds", {}}, {"data", data}}), false},
      {"dpds with a partial entry", Riff("XWMA", {Fmt(WmaFmt()), {"dpds", Data(6)}, {"data", data}}), false},
      {"dpds larger than the file", Riff("XWMA", {Fmt(WmaFmt()), {"dpds", Dpds(1), 0x7FFFFFF0u}}), false},
      {"no data", Riff("XWMA", {Fmt(WmaFmt()), {"dpds", Dpds(1)}}), false},
      {"no fmt", Riff("XWMA", {{"dpds", Dpds(1)}, {"data", data}}), false},
      {"short fmt", Riff("XWMA", {Fmt(Data(14)), {"dpds", Dpds(1)}, {"data", data}}), false},
      {"WMA fmt without room for cbSize",
       Riff("XWMA", {Fmt(FormatHead(WAVE_FORMAT_WMAUDIO2)), {"dpds", Dpds(1)}, {"data", data}}), false},
      {"cbSize beyond the fmt chunk", Riff("XWMA", {Fmt(WmaFmt(40, 6)), {"dpds", Dpds(1)}, {"data", data}}), false},
      {"data larger than the file", Riff("XWMA", {Fmt(WmaFmt()), {"dpds", Dpds(1)}, {"data", data, 100000}}), false},
      {"data past the end of the RIFF",
       Riff("XWMA", {Fmt(WmaFmt()), {"dpds", Dpds(1)}, {"data", data}}, 4 + 8 + 24 + 8 + 4 + 8 + 100), false},
      {"header only", [] {
         Bytes f;
         PutId(f, "RIFF");
         Put32(f, 4);
         PutId(f, "XWMA");
         return f;
       }(), false},
      {"empty", {}, false},
  };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class XwmaReader : public testing::TestWithParam<Case> {};

TEST_P(XwmaReader, OpensOrRefuses) {
  const Case& c = GetParam();
  // An exact-size copy, so any read past the end is caught by the sanitizers.
  auto bytes = std::make_unique<BYTE[]>(c.file.size() ? c.file.size() : 1);
  if (!c.file.empty()) std::memcpy(bytes.get(), c.file.data(), c.file.size());
  CXwmaFile file;
  HRESULT hr = file.Open(bytes.get(), static_cast<UINT32>(c.file.size()));
  ASSERT_EQ(SUCCEEDED(hr), c.opens) << c.name;
  if (!c.opens) {
    // A refused file must report no data rather than a size from a half-read header.
    EXPECT_EQ(file.GetDataSize(), 0u);
    return;
  }
  ASSERT_NE(file.GetFormat(), nullptr);
  EXPECT_EQ(file.GetFormat()->cbSize, c.cbSize);
  EXPECT_EQ(file.GetDataSize(), c.dataSize);
  EXPECT_EQ(file.GetPacketCount(), c.packets);
  // Indexes with packets − 1, so it relies on every opening case having at least one packet.
  EXPECT_EQ(file.GetPacketTable()[c.packets - 1], c.packets * 8192u);

  // The data comes out whole, once.
  std::vector<BYTE> read(c.dataSize + 50, 0xEE);
  DWORD n = 0;
  ASSERT_EQ(file.Read(read.data(), static_cast<DWORD>(read.size()), &n), S_OK);
  ASSERT_EQ(n, c.dataSize);
  read.resize(n);
  EXPECT_EQ(read, Data(c.dataSize));
  // A second read after the whole data returns S_OK with 0 bytes, so the data is delivered only
  // once.
  ASSERT_EQ(file.Read(read.data(), 10, &n), S_OK);
  EXPECT_EQ(n, 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, XwmaReader, testing::ValuesIn(Cases()), [](const auto& info) {
  std::string name;
  // Test parameter names may hold only letters, digits and underscores, so every other character
  // of the case name becomes '_'.
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST(XwmaReaderCalls, ReadWithoutOpenOrBufferIsRefused) {
  CXwmaFile file;
  DWORD n = 5;
  BYTE b[4];
  // Before Open, both Read and SeekToData return CO_E_NOTINITIALIZED.
  EXPECT_EQ(file.Read(b, 4, &n), CO_E_NOTINITIALIZED);
  EXPECT_EQ(file.SeekToData(), CO_E_NOTINITIALIZED);
  Bytes f = Riff("XWMA", {Fmt(WmaFmt()), {"dpds", Dpds(1)}, {"data", Data(8)}});
  ASSERT_EQ(file.Open(f.data(), static_cast<UINT32>(f.size())), S_OK);
  // After a successful Open, a null buffer or a null count is rejected with E_INVALIDARG.
  EXPECT_EQ(file.Read(nullptr, 4, &n), E_INVALIDARG);
  EXPECT_EQ(file.Read(b, 4, nullptr), E_INVALIDARG);
}

TEST(MemoryFile, ChunkSearchStaysInsideItsParent) {
  // "data" exists only after the end of the RIFF chunk's declared size.
  Bytes inner = Riff("XWMA", {Fmt(WmaFmt())});
  // The appended "data" chunk has size 4 and a zero body. It lies after the bytes the RIFF size
  // covers.
  Bytes file = inner;
  PutId(file, "data");
  Put32(file, 4);
  Put32(file, 0);
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = reinterpret_cast<HPSTR>(file.data());
  info.cchBuffer = static_cast<LONG>(file.size());
  HMMIO h = mmioOpenW(nullptr, &info, MMIO_ALLOCBUF);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff{};
  // With no parent and no flags, the descent enters the first chunk, the RIFF, and fills `riff`
  // with its bounds.
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, 0), MMSYSERR_NOERROR);
  MMCKINFO data{};
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  // With `riff` as parent, the search stops at the RIFF's declared end and never reaches the
  // appended chunk.
  EXPECT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  // Without a parent the whole file is searched.
  ASSERT_EQ(mmioSeek(h, static_cast<LONG>(inner.size()), SEEK_SET_), static_cast<LONG>(inner.size()));
  EXPECT_EQ(mmioDescend(h, &data, nullptr, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  // Reads and seeks end at the buffer.
  char out[64];
  // After the descent the position is at the data body, and only its 4 bytes remain in the buffer,
  // so a 64-byte read returns 4.
  EXPECT_EQ(mmioRead(h, out, sizeof out), 4);
  EXPECT_EQ(mmioSeek(h, 1, SEEK_END_), -1);
  // Seeking one byte past the end or to before the start both fail with −1.
  EXPECT_EQ(mmioSeek(h, -1, SEEK_SET_), -1);
  mmioClose(h, 0);
}

}  // namespace
