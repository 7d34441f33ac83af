// What loading a sound may ask for: never more than its packets can decode
// to, whatever its packet table claims. This binary counts the largest
// allocation the code under test makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "InputLimits.h"
#include "SoundDecode.h"
#include "XwmaEncoder.h"
#include "audio/XwmaDecode.h"

namespace {
std::atomic<std::size_t> g_largest{0};

void Record(std::size_t size) {
  std::size_t seen = g_largest.load();
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer owns the allocator; its hooks see every allocation. The
// runtime's interface, declared here since GCC ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                          void (*onFree)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, std::size_t size) { Record(size); }
void OnFree(const volatile void*) {}
const int g_hooks = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
// The replacements pair malloc with free themselves; GCC cannot see that
// every pointer these deletes get came from the new above.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  Record(size);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

constexpr std::size_t kMiB = 1 << 20;

void Put16(std::vector<BYTE>& v, std::uint32_t x) {
  v.push_back(BYTE(x));
  v.push_back(BYTE(x >> 8));
}
void Put32(std::vector<BYTE>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
void Chunk(std::vector<BYTE>& v, const char* id, const std::vector<BYTE>& body) {
  v.insert(v.end(), id, id + 4);
  Put32(v, std::uint32_t(body.size()));
  v.insert(v.end(), body.begin(), body.end());
  if (body.size() % 2) v.push_back(0);
}

// The 77-byte file of the fault: WMA 9, mono, a packet table whose last entry
// claims 3.8 GB of samples, and an empty data chunk.
std::vector<BYTE> HugeTableNoData() {
  std::vector<BYTE> fmt;
  for (std::uint32_t x : {0x161u, 1u}) Put16(fmt, x);
  Put32(fmt, 44100);
  Put32(fmt, 2000);
  for (std::uint32_t x : {1487u, 16u, 0u}) Put16(fmt, x);
  std::vector<BYTE> dpds;
  for (std::uint32_t x : {4096u, 8192u, 0xE3006400u}) Put32(dpds, x);
  std::vector<BYTE> body = {'X', 'W', 'M', 'A'};
  Chunk(body, "fmt ", fmt);
  Chunk(body, "dpds", dpds);
  Chunk(body, "JUNK", {0, 0});
  Chunk(body, "data", {});
  std::vector<BYTE> file = {'R', 'I', 'F', 'F'};
  Put32(file, std::uint32_t(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  file.push_back(0);
  return file;
}

TEST(SoundLimits, AHugePacketTableOverNoDataAsksForNothing) {
  const std::vector<BYTE> file = HugeTableNoData();
  ASSERT_EQ(file.size(), 77u);
  g_largest = 0;
  EXPECT_EQ(DecodeSound(file.data(), UINT32(file.size())), nullptr);
  EXPECT_LT(g_largest.load(), kMiB);
}

std::vector<std::int16_t> Tone(int rate, int channels, double seconds) {
  std::vector<std::int16_t> pcm;
  for (int i = 0; i < int(rate * seconds); ++i)
    for (int c = 0; c < channels; ++c) pcm.push_back(std::int16_t(9000 * std::sin(2 * 3.14159265 * 440 * i / rate)));
  return pcm;
}

// Real packets under a table whose last entry lies: the sound decodes, cut
// to what its packets can hold, and the buffer grows with what is decoded.
TEST(SoundLimits, ALyingTableIsCutToWhatThePacketsHold) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    XwmaStream s;
    ASSERT_TRUE(EncodeXwmaStream(Tone(44100, channels, 0.2), 44100, channels, 64000, &s));
    const UINT32 honest = s.dpds.back();
    s.dpds.back() = 0xE3006400u;
    WAVEFORMATEX f;
    std::memcpy(&f, s.fmt.data(), sizeof f);
    const std::size_t packets = s.data.size() / f.nBlockAlign;
    g_largest = 0;
    std::shared_ptr<const plat::DecodedPcm> pcm;
    ASSERT_EQ(plat::DecodeXwma(f, s.fmt.data() + sizeof f, f.cbSize, s.data.data(), UINT32(s.data.size()),
                               s.dpds.data(), UINT32(s.dpds.size()), &pcm),
              S_OK);
    EXPECT_GE(pcm->ByteSize(), honest);
    EXPECT_LE(pcm->samples.size(), packets * 16 * 8192 * std::size_t(channels));
    EXPECT_LT(g_largest.load(), 64 * kMiB);
  }
}

// Enough packets to outlast the limit, under a table that claims even more:
// refused before anything is sized by it.
TEST(SoundLimits, ASoundLongerThanTheLimitIsRefused) {
  WAVEFORMATEX f{WAVE_FORMAT_WMAUDIO2, 1, 44100, 2000, 1, 16, 0};
  const std::uint64_t packets = limits::kMaxSoundSamples / (16 * 8192) * 2;
  std::vector<BYTE> data(packets, 0);
  UINT32 table[1] = {0xFFFFFFFFu};
  g_largest = 0;
  std::shared_ptr<const plat::DecodedPcm> pcm;
  EXPECT_EQ(plat::DecodeXwma(f, nullptr, 0, data.data(), UINT32(data.size()), table, 1, &pcm), E_INVALIDARG);
  EXPECT_EQ(pcm, nullptr);
  EXPECT_LT(g_largest.load(), kMiB);
}

}  // namespace
