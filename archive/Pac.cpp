#include "Pac.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <limits>
#include <numeric>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>
#include <zlib.h>

#include <libdeflate.h>

#include "ErrorLog.h"
#include "InputLimits.h"
#include "PacThreads.h"
#include "Pages.h"
#include "ReadOnlyFile.h"
#include "Shell.h"
#include "Text.h"

std::wstring ResourceRoot = L"Res";
std::wstring ResPacName = ResourceRoot + L".pac";
CPac ResPac;

namespace pac {
namespace {
std::atomic<unsigned> g_loadThreads{0};
std::atomic<std::uint64_t> g_wholeStreamRoom{kShareOfLoad};
}
void SetLoadThreads(unsigned threads) { g_loadThreads.store(threads); }
unsigned LoadThreads() { return g_loadThreads.load(); }
void SetWholeStreamRoom(std::uint64_t bytes) { g_wholeStreamRoom.store(bytes); }
std::uint64_t WholeStreamRoom() { return g_wholeStreamRoom.load(); }
}  // namespace pac

namespace {

constexpr std::uint64_t kCountBytes = 4;
constexpr std::uint64_t kNameHeaderBytes = 12;
constexpr std::uint64_t kDataRecordBytes = 12;
// The name and data records are small and read in order: fetched this much
// at a time.
constexpr std::uint64_t kRecordsAhead = 256 * 1024;
// Below this much compressed input per thread, starting a thread costs more
// than it saves.
constexpr std::uint64_t kCompBytesPerThread = 64 * 1024;

// Deflate's densest code is a 258-byte match in two bits, 1032 bytes per
// input byte; a size beyond that (and a little slack) is a lie, and trusting it
// would mean allocating whatever a damaged or hostile file asks for.
constexpr std::uint64_t MaxInflated(std::uint64_t compSize) { return compSize * 1032 + 1032; }

UINT32 ReadU32(const BYTE* p) {
  return static_cast<UINT32>(p[0]) | static_cast<UINT32>(p[1]) << 8 | static_cast<UINT32>(p[2]) << 16 |
         static_cast<UINT32>(p[3]) << 24;
}

// The archive file, open for the length of one load. Its bytes are copied
// out rather than mapped: a mapping shared by every inflating thread has to be
// given back as it goes to keep the load's peak near the inflated size, and
// giving it back piecemeal from several threads at once serialises them all
// on the process's page tables; and a file shortened under a mapping ends
// the process where a short read only fails the load.
using ArchiveFile = plat::ReadOnlyFile;

// The longest stream any compressor makes of `rawSize` bytes: deflate's
// costliest codes for every byte, with room to spare. A stream reaching
// past it is read a piece at a time, so that a record claiming most of the
// file costs no more than the stream it really holds.
constexpr std::uint64_t LikelyStreamBytes(std::uint64_t rawSize) { return rawSize + rawSize / 8 + (64u << 10); }

// The largest range a reader copies into a buffer of the heap; a member
// stream longer than this is read into the member's own storage instead
// (StagedStreamBytes).
constexpr std::uint64_t kLargestCopy = 4u << 20;

// How much more than kLargestCopy each the readers of one load may keep, all
// together, to read streams over that size whole. Taken by a reader as its
// buffer grows past kLargestCopy, and given back when the reader goes at the
// end of the load: the readers' buffers never hold more than kLargestCopy
// each and this budget in all.
class WholeStreamBudget {
 public:
  explicit WholeStreamBudget(std::uint64_t bytes) : left_(bytes) {}
  WholeStreamBudget(const WholeStreamBudget&) = delete;
  WholeStreamBudget& operator=(const WholeStreamBudget&) = delete;

  bool Take(std::uint64_t bytes) {
    std::uint64_t left = left_.load(std::memory_order_relaxed);
    do {
      if (bytes > left) return false;
    } while (!left_.compare_exchange_weak(left, left - bytes, std::memory_order_relaxed));
    return true;
  }
  void Give(std::uint64_t bytes) { left_.fetch_add(bytes, std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> left_;
};

// The budget when no test has set one: an eighth of what the load inflates,
// so that threads can hold streams of several MiB whole while the load's
// peak stays near the inflated size, however many threads there are and
// however much of the file its records claim.
constexpr std::uint64_t kWholeStreamShare = 8;

// One thread's view of ranges of the archive file: each range asked for is
// valid until the next Read or MakeRoomFor. The bytes are copied into one buffer
// the reader keeps for the whole load and grows as needed, with `ahead`
// bytes more when a run of small reads follows: a stream costs a copy
// whatever its size, where fresh pages for each would cost a fault and a
// zeroed page every 4 KiB besides. Up to kLargestCopy the buffer comes from
// the heap and grows freely; past it, it is made of huge pages (a handful of
// faults however large) and grows only as far as the load's
// WholeStreamBudget allows (MakeRoomFor).
class RangeReader {
 public:
  // A null `budget`: nothing over kLargestCopy is ever held whole.
  RangeReader(const ArchiveFile& file, WholeStreamBudget* budget) : file_(file), budget_(budget) {}
  RangeReader(const RangeReader&) = delete;
  RangeReader& operator=(const RangeReader&) = delete;
  ~RangeReader() { Release(); }

  // Makes the buffer able to take a range of `len` bytes whole, and says
  // whether it now can. Past kLargestCopy and the buffer's room, that gives
  // the buffer back and takes one of huge pages in its place, charged to the
  // load's WholeStreamBudget; false when the budget or the system has no
  // room for it.
  bool MakeRoomFor(std::uint64_t len) {
    if (len <= kLargestCopy || len <= room_) return true;
    if (!budget_ || len > std::numeric_limits<std::size_t>::max() - plat::kHugePageBytes) return false;
    Release();
    const std::uint64_t bytes = (len + plat::kHugePageBytes - 1) / plat::kHugePageBytes * plat::kHugePageBytes;
    // What every reader may keep anyway is not counted.
    const std::uint64_t charge = bytes - kLargestCopy;
    if (!budget_->Take(charge)) return false;
    plat::Pages pages = plat::AllocateHugePages(static_cast<std::size_t>(bytes));
    if (!pages) {
      budget_->Give(charge);
      return false;
    }
    large_ = std::move(pages);
    taken_ = charge;
    buffer_ = large_.get();
    room_ = static_cast<std::size_t>(bytes);
    return true;
  }

  // The caller has checked that the range lies inside the file as it was
  // opened, and, past kLargestCopy, that the reader made room for it. Null when it
  // cannot be read (or no longer can: the file shrank).
  const BYTE* Read(std::uint64_t offset, std::uint64_t len, std::uint64_t ahead = 0) {
    if (len == 0) return &none_;
    if (offset >= held_ && offset - held_ <= heldLen_ && len <= heldLen_ - (offset - held_)) {
      return buffer_ + (offset - held_);
    }
    if (len > kLargestCopy && len > room_) return nullptr;
    const std::size_t want = static_cast<std::size_t>(std::min(std::max(len, ahead), file_.Size() - offset));
    heldLen_ = 0;
    if (room_ < want) {
      Release();
      small_.reset(new BYTE[std::max(want, kFirstRoom)]);
      buffer_ = small_.get();
      room_ = std::max(want, kFirstRoom);
    }
    if (!file_.ReadAt(offset, want, buffer_)) return nullptr;
    held_ = offset;
    heldLen_ = want;
    return buffer_;
  }

  // Copies [offset, offset + len) of the file to `to`, bypassing the buffer;
  // false when it cannot be read (the file shrank).
  bool CopyTo(std::uint64_t offset, std::uint64_t len, BYTE* to) const {
    return len <= file_.Size() && offset <= file_.Size() - len && file_.ReadAt(offset, static_cast<std::size_t>(len), to);
  }

 private:
  static constexpr std::size_t kFirstRoom = 256 * 1024;

  // Gives the buffer back, and a large one's room to the load.
  void Release() {
    buffer_ = nullptr;
    room_ = 0;
    heldLen_ = 0;
    small_.reset();
    large_.reset();
    if (taken_) budget_->Give(taken_);
    taken_ = 0;
  }

  const ArchiveFile& file_;
  WholeStreamBudget* budget_;
  // One or the other, or neither; left uninitialised: the file fills what
  // is used.
  std::unique_ptr<BYTE[]> small_;
  plat::Pages large_;
  std::uint64_t taken_ = 0;  // from budget_, for large_
  BYTE* buffer_ = nullptr;
  std::size_t room_ = 0;
  std::uint64_t held_ = 0;  // the file range the buffer holds
  std::size_t heldLen_ = 0;
  BYTE none_ = 0;
};

// Inflates one whole stream into a buffer of known size. libdeflate does the
// work; whatever it does not accept goes to zlib, whose verdict is the
// result, exactly uncompress's: success only when the stream ends within the
// output buffer (bytes after the stream are ignored), with the length it
// produced. The zlib stream is made on first need and reset between inputs.
class Inflater {
 public:
  Inflater() : fast_(libdeflate_alloc_decompressor()) {}
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() {
    if (zlibReady_) inflateEnd(&zs_);
    libdeflate_free_decompressor(fast_);
  }

  bool Run(const BYTE* src, std::size_t srcLen, BYTE* dst, UINT32 dstLen, UINT32& produced) {
    return Fast(src, srcLen, dst, dstLen, produced) || RunZlib(src, srcLen, dst, dstLen, produced);
  }

  // libdeflate alone: true only for a whole stream that fits, its checksum
  // right. Its other results (bad data, no room) say nothing zlib would not
  // say better.
  bool Fast(const BYTE* src, std::size_t srcLen, BYTE* dst, UINT32 dstLen, UINT32& produced) {
    std::size_t in = 0;
    std::size_t out = 0;
    if (!fast_ || libdeflate_zlib_decompress_ex(fast_, src, srcLen, dst, dstLen, &in, &out) != LIBDEFLATE_SUCCESS) {
      return false;
    }
    produced = static_cast<UINT32>(out);
    return true;
  }

  // zlib over [offset, offset + srcLen) of the file, read a piece at a time:
  // the same verdict as over the whole range at once.
  bool RunZlibPieces(RangeReader& reader, std::uint64_t offset, std::uint64_t srcLen, BYTE* dst, UINT32 dstLen,
                     UINT32& produced) {
    constexpr std::uint64_t kPiece = 1u << 20;
    if (!Begin(dst, dstLen, produced)) return false;
    int r = Z_OK;
    for (std::uint64_t done = 0; r == Z_OK && done < srcLen;) {
      const std::uint64_t len = std::min(kPiece, srcLen - done);
      const BYTE* piece = reader.Read(offset + done, len);
      if (!piece) return false;
      zs_.next_in = const_cast<Bytef*>(piece);
      zs_.avail_in = static_cast<uInt>(len);
      r = inflate(&zs_, Z_NO_FLUSH);
      done += len - zs_.avail_in;
      // No progress with input left: out of room before the stream ends.
      if (r == Z_OK && zs_.avail_in != 0) r = Z_BUF_ERROR;
    }
    produced = dstLen - zs_.avail_out;
    return r == Z_STREAM_END;
  }

 private:
  bool Begin(BYTE* dst, UINT32 dstLen, UINT32& produced) {
    produced = 0;
    if (!zlibReady_) {
      if (inflateInit(&zs_) != Z_OK) return false;
      zlibReady_ = true;
    } else if (inflateReset(&zs_) != Z_OK) {
      return false;
    }
    zs_.next_out = dstLen ? dst : &none_;  // zlib wants somewhere to write even when there is no room
    zs_.avail_out = dstLen;
    return true;
  }

  bool RunZlib(const BYTE* src, std::size_t srcLen, BYTE* dst, UINT32 dstLen, UINT32& produced) {
    if (!Begin(dst, dstLen, produced)) return false;
    zs_.next_in = const_cast<Bytef*>(src);
    zs_.avail_in = static_cast<uInt>(srcLen);
    int r = inflate(&zs_, Z_FINISH);
    produced = dstLen - zs_.avail_out;
    return r == Z_STREAM_END;
  }

  libdeflate_decompressor* fast_;
  z_stream zs_{};
  bool zlibReady_ = false;
  BYTE none_ = 0;
};

// Room for every member of a large archive in one block of huge pages: a few
// hundred page faults instead of one per 4 KiB, which otherwise costs as
// much as inflating. Each member shares ownership of the whole; members are
// never freed one by one.
constexpr std::uint64_t kArenaFrom = 1u << 20;

std::shared_ptr<BYTE[]> MakeArena(std::uint64_t bytes) {
  if (bytes < kArenaFrom || bytes > std::numeric_limits<std::size_t>::max()) return nullptr;
  plat::Pages pages = plat::AllocateHugePages(static_cast<std::size_t>(bytes));
  if (!pages) return nullptr;
  return std::shared_ptr<BYTE[]>(std::move(pages));
}

// One member on its way from the file into memory.
struct MemberJob {
  UINT32 offset = 0;
  UINT32 compSize = 0;
  UINT32 rawSize = 0;
  UINT32 produced = 0;
  bool inflated = false;
  std::uint64_t storage = 0;      // StorageBytes: rawSize, or more for a staged stream
  BYTE* out = nullptr;            // where the member goes: in the arena, or in `own`
  std::unique_ptr<BYTE[]> own;    // when there is no arena
  std::exception_ptr error;       // what allocating `own` threw
};

// The zlib stream at [offset, offset + compSize) of the file into `dst`. A
// stream that claims more of the file than any compressor would write for
// its output is first tried on its likely part alone.
bool InflateRange(RangeReader& reader, Inflater& inflater, std::uint64_t offset, UINT32 compSize, BYTE* dst,
                  UINT32 dstLen, UINT32& produced, std::uint64_t ahead = 0) {
  const std::uint64_t likely = std::min<std::uint64_t>(compSize, LikelyStreamBytes(dstLen));
  // One the reader has no room for goes to zlib a piece at a time: the same
  // bytes and the same verdict, only slower.
  if (!reader.MakeRoomFor(likely)) return inflater.RunZlibPieces(reader, offset, compSize, dst, dstLen, produced);
  const BYTE* stream = reader.Read(offset, likely, ahead);
  if (!stream) return false;
  if (likely == compSize) return inflater.Run(stream, compSize, dst, dstLen, produced);
  if (inflater.Fast(stream, static_cast<std::size_t>(likely), dst, dstLen, produced)) return true;
  return inflater.RunZlibPieces(reader, offset, compSize, dst, dstLen, produced);
}

// A member stream over kLargestCopy is neither copied into its reader's
// buffer nor inflated from the file a piece at a time, which the room the
// readers may keep would soon force on a few large members: it is read into
// the far end of the member's own storage, which the member needs anyway,
// and libdeflate inflates it from there into the storage's start. The output
// catches up with the input only at the stream's end, as long as no stretch
// of the stream takes more bytes than it inflates to by more than the gap
// left between them; deflate's stored blocks take 5 bytes more per 64 KiB,
// and the gap is kept wider than any such block, so the two ranges libdeflate
// copies a stored block between do not overlap either. A stream made to
// break that (no compressor writes one) reads its own output as input: the
// reads and writes stay inside the storage, such a stream nearly always
// fails its check and is then inflated again as any other stream is, and
// what it could leave otherwise is bytes the archive's maker chose anyway.
// The bytes staged: 0 for a stream read as usual.
std::uint64_t StagedStreamBytes(const MemberJob& job) {
  const std::uint64_t likely = std::min<std::uint64_t>(job.compSize, LikelyStreamBytes(job.rawSize));
  return likely > kLargestCopy ? likely : 0;
}
constexpr std::uint64_t StagingGap(std::uint64_t rawSize) { return (128u << 10) + rawSize / 1024; }

// What a member's place in memory must hold: its rawSize, and for a staged
// stream room for the stream and the gap besides. Only what is written
// there costs memory, and the load gives back what the member does not keep.
std::uint64_t StorageBytes(const MemberJob& job) {
  const std::uint64_t staged = StagedStreamBytes(job);
  if (staged == 0) return job.rawSize;
  return std::max<std::uint64_t>(job.rawSize, staged) + StagingGap(job.rawSize);
}

// The member's stream into job.out, staged there when it is large.
bool InflateMember(RangeReader& reader, Inflater& inflater, MemberJob& job) {
  const std::uint64_t staged = StagedStreamBytes(job);
  if (staged != 0) {
    BYTE* in = job.out + (job.storage - staged);
    if (reader.CopyTo(job.offset, staged, in) &&
        inflater.Fast(in, static_cast<std::size_t>(staged), job.out, job.rawSize, job.produced)) {
      return true;
    }
  }
  return InflateRange(reader, inflater, job.offset, job.compSize, job.out, job.rawSize, job.produced);
}

void InflateOne(RangeReader& reader, Inflater& inflater, MemberJob& job) noexcept {
  try {
    if (!job.out) {
      job.own.reset(new BYTE[job.storage]);
      job.out = job.own.get();
    }
    // Nothing is faulted in ahead: a record may claim far more than its
    // stream inflates to, and only what inflating writes may cost memory.
    job.inflated = InflateMember(reader, inflater, job);
    if (!job.inflated) {
      job.own.reset();
      return;
    }
    // What a staged stream left past the member's bytes, and whatever else
    // the member does not keep of its storage.
    plat::DiscardPages(job.out + job.produced, static_cast<std::size_t>(job.storage - job.produced));
  } catch (...) {
    job.error = std::current_exception();
  }
}

// The inflating threads' WholeStreamBudget: a share of what jobs[0 ..
// count-1] inflate to, and never more than the file, which bounds what a
// file whose records claim huge members can make them keep.
std::uint64_t WholeStreamBytes(const ArchiveFile& file, const std::vector<MemberJob>& jobs, std::size_t count) {
  const std::uint64_t set = pac::WholeStreamRoom();
  if (set != pac::kShareOfLoad) return set;
  std::uint64_t raw = 0;
  for (std::size_t i = 0; i < count; ++i) raw += jobs[i].rawSize;
  return std::min(raw / kWholeStreamShare, file.Size());
}

// Inflates jobs[0 .. count-1] on up to as many threads as there are cores.
// Once a member has failed, later ones are no longer worth doing: the load
// stops at the first failure in file order, so only the earlier ones count.
void InflateAll(const ArchiveFile& file, std::vector<MemberJob>& jobs, std::size_t count) {
  if (count == 0) return;
  unsigned threads = pac::LoadThreads();
  if (threads == 0) {
    std::uint64_t comp = 0;
    for (std::size_t i = 0; i < count; ++i) comp += jobs[i].compSize;
    threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, 1 + comp / kCompBytesPerThread));
  }
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  WholeStreamBudget budget(WholeStreamBytes(file, jobs, count));

  if (threads <= 1) {
    RangeReader reader(file, &budget);
    Inflater inflater;
    for (std::size_t i = 0; i < count; ++i) {
      InflateOne(reader, inflater, jobs[i]);
      if (!jobs[i].inflated) return;
    }
    return;
  }

  // Largest first, so no thread is left with a big member at the end.
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return jobs[a].compSize > jobs[b].compSize; });

  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> firstFailure{count};
  auto work = [&]() noexcept {
    RangeReader reader(file, &budget);
    Inflater inflater;
    for (;;) {
      std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= count) return;
      std::size_t i = order[k];
      if (i > firstFailure.load(std::memory_order_relaxed)) continue;
      InflateOne(reader, inflater, jobs[i]);
      if (!jobs[i].inflated) {
        std::size_t seen = firstFailure.load(std::memory_order_relaxed);
        while (i < seen && !firstFailure.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
        }
      }
    }
  };

  std::vector<std::thread> helpers;
  try {
    helpers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::exception&) {
    // Fewer helpers than asked for: the ones that started and this thread
    // still get through every member.
  }
  work();
  for (std::thread& t : helpers) t.join();
}

using MemberMap = std::unordered_map<std::wstring, PacMember>;

// Opens the archive, logging what the platform says when it cannot.
bool OpenArchive(const std::wstring& path, ArchiveFile& file) {
  switch (file.Open(path)) {
    case ArchiveFile::Result::Ok: return true;
    case ArchiveFile::Result::OpenFailed:
    case ArchiveFile::Result::NotReadable: WriteLastErr(); return false;
    case ArchiveFile::Result::TooLarge: return false;
  }
  return false;
}

// The member count, refused when the file cannot hold that many members:
// every member takes at least a name record header and a data record, and
// nothing may be sized by a count the file cannot back.
bool ReadCount(const ArchiveFile& file, RangeReader& records, std::uint64_t& count) {
  const std::uint64_t size = file.Size();
  if (size < kCountBytes) return false;
  const BYTE* at = records.Read(0, kCountBytes, kRecordsAhead);
  if (!at) return false;
  count = ReadU32(at);
  return count <= (size - kCountBytes) / (kNameHeaderBytes + kDataRecordBytes);
}

// The inflated name's bytes as wide text: up to its first zero byte, and
// no more than nameChars units (a name that does not fit counts as one that
// does not convert). Logs why it fails.
bool WidenName(std::string_view narrow, UINT32 nameChars, std::wstring& wide) {
  narrow = narrow.substr(0, narrow.find('\0'));
  if (!plat::NarrowToWide(narrow, wide) || wide.size() > nameChars) {
    errno = EILSEQ;
    WriteErrnoErr();
    return false;
  }
  if (std::size_t zero = wide.find(L'\0'); zero != std::wstring::npos) wide.resize(zero);
  return true;
}

// Every name record, in file order, from `pos`; on success `pos` is where
// the data records start. Names are few and small.
bool ReadNames(const ArchiveFile& file, RangeReader& records, std::uint64_t count, std::uint64_t& pos,
               std::vector<std::wstring>& names) {
  const std::uint64_t size = file.Size();
  names.reserve(count);
  // Left uninitialised: only the bytes zlib writes are ever touched, however
  // much room a name record asks for.
  std::unique_ptr<BYTE[]> nameBuffer;
  std::size_t nameRoom = 0;
  Inflater nameInflater;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (kNameHeaderBytes > size - pos) return false;
    const BYTE* at = records.Read(pos, kNameHeaderBytes, kRecordsAhead);
    if (!at) return false;
    const UINT32 nameChars = ReadU32(at);
    const UINT32 nameBytes = ReadU32(at + 4);
    const UINT32 nameCompSize = ReadU32(at + 8);
    pos += kNameHeaderBytes;
    if (nameCompSize > size - pos) return false;
    if (nameBytes > MaxInflated(nameCompSize)) return false;

    if (nameRoom < nameBytes) {
      nameBuffer.reset(new BYTE[nameBytes]);
      nameRoom = nameBytes;
    }
    UINT32 len = 0;
    if (!InflateRange(records, nameInflater, pos, nameCompSize, nameBuffer.get(), nameBytes, len, kRecordsAhead)) {
      return false;
    }
    pos += nameCompSize;

    std::wstring wide;
    if (!WidenName(std::string_view(reinterpret_cast<const char*>(nameBuffer.get()), len), nameChars, wide)) {
      return false;
    }
    names.push_back(std::move(wide));
  }
  return true;
}

// The data records from `dataStart`, each stream's range checked up front.
// Returns the first member the load cannot even start on (jobs.size() when
// there is none); members after it are never needed.
std::size_t ReadDataRecords(const std::wstring& path, const ArchiveFile& file, RangeReader& records,
                            std::uint64_t dataStart, std::vector<MemberJob>& jobs) {
  const std::uint64_t size = file.Size();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const std::uint64_t rec = dataStart + kDataRecordBytes * i;
    if (rec > size || kDataRecordBytes > size - rec) return i;
    const BYTE* at = records.Read(rec, kDataRecordBytes, kRecordsAhead);
    if (!at) return i;
    MemberJob& job = jobs[i];
    job.offset = ReadU32(at);
    job.compSize = ReadU32(at + 4);
    job.rawSize = ReadU32(at + 8);
    if (job.offset > size || job.compSize > size - job.offset) return i;
    if (job.rawSize > MaxInflated(job.compSize)) return i;
    if (job.rawSize > limits::kMaxArchiveMemberBytes) {
      WriteErr(path + L": member " + std::to_wstring(i) + L" is larger than the player accepts (" +
               std::to_wstring(job.rawSize) + L" bytes)");
      return i;
    }
    job.storage = StorageBytes(job);
  }
  return jobs.size();
}

// The first of names[0 .. stop-1] already taken, by the archive or by an
// earlier name; `stop` when there is none.
std::size_t FirstDuplicate(const std::vector<std::wstring>& names, std::size_t stop, const MemberMap& members) {
  std::unordered_set<std::wstring_view> seen;
  seen.reserve(stop);
  for (std::size_t i = 0; i < stop; ++i) {
    if (members.count(names[i]) || !seen.insert(names[i]).second) return i;
  }
  return stop;
}

// Gives jobs[0 .. count-1] their places in one arena when the archive is
// large enough for one; null otherwise, and each job allocates its own.
std::shared_ptr<BYTE[]> PlaceInArena(std::vector<MemberJob>& jobs, std::size_t count) {
  std::uint64_t arenaBytes = 0;
  for (std::size_t i = 0; i < count; ++i) arenaBytes += jobs[i].storage;
  std::shared_ptr<BYTE[]> arena = MakeArena(arenaBytes);
  if (!arena) return nullptr;
  BYTE* at = arena.get();
  for (std::size_t i = 0; i < count; ++i) {
    jobs[i].out = at;
    at += jobs[i].storage;
  }
  return arena;
}

// Inserts the inflated members in file order, as far as the first failure:
// the first member not started (`stop`), one that threw or did not inflate,
// or the first duplicate name.
bool InsertMembers(std::vector<MemberJob>& jobs, std::vector<std::wstring>& names, std::size_t stop,
                   std::size_t duplicate, const std::shared_ptr<BYTE[]>& arena, MemberMap& members) {
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (i == stop) return false;
    MemberJob& job = jobs[i];
    if (job.error) std::rethrow_exception(job.error);
    if (!job.inflated) return false;
    if (i == duplicate) return false;
    PacMember member;
    member.bytes = arena ? std::shared_ptr<BYTE[]>(arena, job.out) : std::shared_ptr<BYTE[]>(std::move(job.own));
    member.size = job.produced;
    members.emplace(std::move(names[i]), std::move(member));
  }
  return true;
}

bool LoadArchive(const std::wstring& path, MemberMap& members) {
  ArchiveFile file;
  if (!OpenArchive(path, file)) return false;
  // The records, read front to back in pieces of kRecordsAhead. A name
  // stream too large to copy whole goes to zlib a piece at a time.
  RangeReader records(file, nullptr);
  std::uint64_t count = 0;
  if (!ReadCount(file, records, count)) return false;
  std::uint64_t pos = kCountBytes;
  std::vector<std::wstring> names;
  if (!ReadNames(file, records, count, pos, names)) return false;

  std::vector<MemberJob> jobs(count);
  const std::size_t stop = ReadDataRecords(path, file, records, pos, jobs);
  const std::size_t duplicate = FirstDuplicate(names, stop, members);
  // A duplicate is only found once its member has been inflated.
  const std::size_t toInflate = duplicate < stop ? duplicate + 1 : stop;
  std::shared_ptr<BYTE[]> arena = PlaceInArena(jobs, toInflate);
  InflateAll(file, jobs, toInflate);
  members.reserve(members.size() + toInflate);
  return InsertMembers(jobs, names, stop, duplicate, arena, members);
}

}  // namespace

bool CPac::Load(const std::wstring& path) {
  try {
    return LoadArchive(path, members_);
  } catch (const std::exception& e) {
    WriteErrA(e.what());
    return false;
  }
}

bool CPac::Get(const std::wstring& name, const BYTE** data, UINT32* size) const {
  auto it = members_.find(name);
  if (it == members_.end()) return false;
  if (data) *data = it->second.bytes.get();
  if (size) *size = it->second.size;
  return true;
}

CPac& GetTxtPac() {
  static CPac pac;
  return pac;
}

CPac& GetIdPac() {
  static CPac pac;
  return pac;
}
