/*
 * Implements the mmio calls over a read-only memory buffer. A handle holds the buffer, its size
 * and a read position that stays within 0 to size. mmioRead and mmioSeek move that position, and
 * mmioDescend scans chunk headers from it and leaves it at the found chunk's data. mmioAscend
 * moves the position past a chunk's end. mmioGetInfo exposes the buffer itself with pchNext at the
 * position, and mmioSetInfo and mmioAdvance take a moved pchNext back as the new position.
 */
#include "Mmio.h"

#include <cstring>
#include <new>

struct HMMIO__ {
  const BYTE* data;
  DWORD size;
  DWORD pos;
};

namespace {

// Little-endian whatever the host order: bytes 01 02 03 04 give 0x04030201.
DWORD ReadU32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

bool IsList(FOURCC id) { return id == FOURCC_RIFF || id == FOURCC_LIST; }

}  // namespace

HMMIO mmioOpenW(wchar_t* fileName, MMIOINFO* info, DWORD) {
  // Only a memory file opened without a name is accepted; a negative size, or a positive size with
  // no buffer, is refused.
  if (fileName || !info || info->fccIOProc != FOURCC_MEM || info->cchBuffer < 0 ||
      (info->cchBuffer > 0 && !info->pchBuffer)) {
    if (info) info->wErrorRet = MMSYSERR_INVALPARAM;
    return nullptr;
  }
  auto* h = new (std::nothrow) HMMIO__{reinterpret_cast<const BYTE*>(info->pchBuffer),
                                       static_cast<DWORD>(info->cchBuffer), 0};
  info->wErrorRet = h ? MMSYSERR_NOERROR : MMIOERR_CANNOTEXPAND;
  return h;
}

MMRESULT mmioClose(HMMIO h, UINT) {
  delete h;
  return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO h, HPSTR buffer, LONG count) {
  if (!h || count < 0 || (count > 0 && !buffer)) return -1;
  // Since pos never exceeds size, n is the bytes left, clipped to count: size 10, pos 7, count 5
  // reads 3 and leaves pos 10, so the next read returns 0.
  DWORD n = h->size - h->pos;
  if (static_cast<DWORD>(count) < n) n = static_cast<DWORD>(count);
  if (n) std::memcpy(buffer, h->data + h->pos, n);
  h->pos += n;
  return static_cast<LONG>(n);
}

LONG mmioSeek(HMMIO h, LONG offset, int origin) {
  if (!h) return -1;
  // Worked in long long so offsets cannot wrap: with size 100 and pos 40, SEEK_CUR -50 gives -10
  // and fails, SEEK_END 0 gives 100 and succeeds, 101 fails; an unknown origin fails.
  long long base = origin == SEEK_SET_ ? 0 : origin == SEEK_CUR_ ? h->pos : origin == SEEK_END_ ? h->size : -1;
  if (base < 0) return -1;
  long long target = base + offset;
  if (target < 0 || target > static_cast<long long>(h->size)) return -1;
  h->pos = static_cast<DWORD>(target);
  return static_cast<LONG>(target);
}

MMRESULT mmioDescend(HMMIO h, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags) {
  if (!h || !chunk) return MMSYSERR_INVALPARAM;
  // The region the chunk must start in: the parent's data, or the file.
  unsigned long long end = h->size;
  if (parent) {
    // A 64-bit sum so offset plus size cannot wrap; the parent only narrows the region, never
    // widens it past the buffer.
    unsigned long long parentEnd = static_cast<unsigned long long>(parent->dwDataOffset) + parent->cksize;
    if (parentEnd < end) end = parentEnd;
  }
  const FOURCC wantId = chunk->ckid;
  const FOURCC wantType = chunk->fccType;
  unsigned long long pos = h->pos;
  for (;;) {
    // A header is 8 bytes, id then size, and must lie wholly inside the region.
    if (pos + 8 > end) return MMIOERR_CHUNKNOTFOUND;
    const FOURCC id = ReadU32(h->data + pos);
    const DWORD size = ReadU32(h->data + pos + 4);
    const unsigned long long dataOffset = pos + 8;
    FOURCC type = 0;
    if (IsList(id)) {
      if (dataOffset + 4 > end) return MMIOERR_CHUNKNOTFOUND;
      type = ReadU32(h->data + dataOffset);
    }
    // With no find flag the chunk at the current position matches, whatever it is.
    bool match = true;
    if (flags & MMIO_FINDCHUNK) match = id == wantId;
    else if (flags & MMIO_FINDRIFF) match = id == FOURCC_RIFF && type == wantType;
    else if (flags & MMIO_FINDLIST) match = id == FOURCC_LIST && type == wantType;
    if (match) {
      chunk->ckid = id;
      chunk->cksize = size;
      chunk->fccType = type;
      chunk->dwDataOffset = static_cast<DWORD>(dataOffset);
      chunk->dwFlags = 0;
      // For RIFF or LIST the position skips the 4-byte form type and lands on the first sub-chunk.
      h->pos = static_cast<DWORD>(IsList(id) ? dataOffset + 4 : dataOffset);
      return MMSYSERR_NOERROR;
    }
    // Skips the data and its pad byte: size 5 with data at 20 puts the next header at 26. A huge
    // size lands past end and ends the loop at the check above.
    pos = dataOffset + size + (size & 1u);
  }
}

MMRESULT mmioAscend(HMMIO h, MMCKINFO* chunk, UINT) {
  if (!h || !chunk) return MMSYSERR_INVALPARAM;
  unsigned long long end = static_cast<unsigned long long>(chunk->dwDataOffset) + chunk->cksize;
  // Example: data at 20, size 5; a 26-byte buffer ascends to 26, a 25-byte one to 25.
  if (end > h->size) return MMIOERR_CANNOTSEEK;
  // The pad byte of an odd-sized chunk may be missing at the very end.
  if ((chunk->cksize & 1u) && end < h->size) ++end;
  h->pos = static_cast<DWORD>(end);
  return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO h, MMIOINFO* info, UINT) {
  if (!h || !info) return MMSYSERR_INVALPARAM;
  // Zeroed so the fields a memory file has no use for read 0; pchEndWrite at the start means
  // nothing is writable, and lDiskOffset at size says the whole file is already in the buffer.
  std::memset(info, 0, sizeof *info);
  info->fccIOProc = FOURCC_MEM;
  info->cchBuffer = static_cast<LONG>(h->size);
  info->pchBuffer = reinterpret_cast<HPSTR>(const_cast<BYTE*>(h->data));
  info->pchNext = info->pchBuffer + h->pos;
  info->pchEndRead = info->pchBuffer + h->size;
  info->pchEndWrite = info->pchBuffer;
  info->lDiskOffset = static_cast<LONG>(h->size);
  info->hmmio = h;
  return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO h, const MMIOINFO* info, UINT) {
  if (!h || !info) return MMSYSERR_INVALPARAM;
  const BYTE* next = reinterpret_cast<const BYTE*>(info->pchNext);
  // pchNext may point anywhere from the buffer's start up to its end inclusive.
  if (next < h->data || next > h->data + h->size) return MMSYSERR_INVALPARAM;
  h->pos = static_cast<DWORD>(next - h->data);
  return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO h, MMIOINFO* info, UINT) {
  if (!h || !info) return MMSYSERR_INVALPARAM;
  MMRESULT r = mmioSetInfo(h, info, 0);
  if (r != MMSYSERR_NOERROR) return r;
  // A memory file has nothing more to bring in: the buffer stays as it is
  // (empty when everything was read).
  return mmioGetInfo(h, info, 0);
}
