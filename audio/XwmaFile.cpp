/*
 * Reads an xWMA file held in a memory buffer through mmio's memory I/O. Open wraps the bytes and
 * calls ReadHeader, which checks the RIFF form and copies the "fmt " chunk and the "dpds" packet
 * table. It then calls SeekToData, which finds the "data" chunk. Read hands out that chunk's bytes
 * in order and lowers dataChunk.cksize as it goes, so it only gives data after Open has succeeded.
 * The dpds and data chunks are checked against the number of bytes the file was opened over.
 */
#include "XwmaFile.h"

#include <cstring>

namespace {
constexpr FOURCC kXwma = mmioFOURCC('X', 'W', 'M', 'A');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kDpds = mmioFOURCC('d', 'p', 'd', 's');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
// A WAVEFORMATEX without its trailing cbSize field is 16 bytes, which is the whole PCM format as
// stored in the file.
constexpr DWORD kFormatWithoutCbSize = 16;
}  // namespace

CXwmaFile::~CXwmaFile() { Close(); }

void CXwmaFile::Close() {
  if (mmio) {
    mmioClose(mmio, 0);
    mmio = nullptr;
  }
}

HRESULT CXwmaFile::Open(const BYTE* data, UINT32 size) {
  // Each Open starts over: the previous handle is closed and the data size zeroed, so any failure
  // leaves GetDataSize at 0.
  Close();
  dataSize = 0;
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.cchBuffer = static_cast<LONG>(size);
  info.pchBuffer = reinterpret_cast<HPSTR>(const_cast<BYTE*>(data));
  // mmio takes the buffer length as a signed LONG, so a larger size is refused before the handle
  // is opened.
  if (size > 0x7FFFFFFFu) return E_FAIL;
  mmio = mmioOpenW(nullptr, &info, MMIO_ALLOCBUF | MMIO_READ);
  if (!mmio) return E_FAIL;
  fileSize = size;
  HRESULT hr = ReadHeader();
  if (FAILED(hr)) {
    mmioClose(mmio, 0);
    mmio = nullptr;
    return hr;
  }
  hr = SeekToData();
  if (SUCCEEDED(hr)) dataSize = dataChunk.cksize;
  return hr;
}

HRESULT CXwmaFile::ReadHeader() {
  // The format is dropped first, so GetFormat stays null on every failed header read.
  format.reset();
  if (!mmio) return CO_E_NOTINITIALIZED;
  if (mmioDescend(mmio, &riffChunk, nullptr, 0) != MMSYSERR_NOERROR) return E_FAIL;
  if (riffChunk.ckid != FOURCC_RIFF || riffChunk.fccType != kXwma) return E_FAIL;

  MMCKINFO chunk{};
  chunk.ckid = kFmt;
  if (mmioDescend(mmio, &chunk, &riffChunk, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
  if (chunk.cksize < kFormatWithoutCbSize) return E_FAIL;
  BYTE head[kFormatWithoutCbSize];
  if (mmioRead(mmio, reinterpret_cast<HPSTR>(head), sizeof head) != static_cast<LONG>(sizeof head)) return E_FAIL;
  WORD tag;
  std::memcpy(&tag, head, sizeof tag);
  // A PCM format has no cbSize in the file, so a zero one is appended and the copy is a full
  // WAVEFORMATEX.
  if (tag == WAVE_FORMAT_PCM) {
    format.reset(new BYTE[sizeof(WAVEFORMATEX)]);
    std::memcpy(format.get(), head, sizeof head);
    WORD zero = 0;
    std::memcpy(format.get() + kFormatWithoutCbSize, &zero, sizeof zero);
  } else {
    // cbSize and its extra bytes must lie inside the chunk, not in the next.
    WORD cbSize = 0;
    if (chunk.cksize < sizeof(WAVEFORMATEX) ||
        mmioRead(mmio, reinterpret_cast<HPSTR>(&cbSize), sizeof cbSize) != static_cast<LONG>(sizeof cbSize) ||
        sizeof(WAVEFORMATEX) + static_cast<DWORD>(cbSize) > chunk.cksize) {
      return E_FAIL;
    }
    // The extra bytes go right after the WAVEFORMATEX, which is where GetFormatExtra looks for
    // them.
    format.reset(new BYTE[sizeof(WAVEFORMATEX) + cbSize]);
    std::memcpy(format.get(), head, sizeof head);
    std::memcpy(format.get() + kFormatWithoutCbSize, &cbSize, sizeof cbSize);
    if (cbSize && mmioRead(mmio, reinterpret_cast<HPSTR>(format.get() + sizeof(WAVEFORMATEX)), cbSize) != cbSize) {
      format.reset();
      return E_FAIL;
    }
  }
  // Ascending past the end of "fmt " makes the dpds search start from there, still inside the RIFF
  // chunk.
  if (mmioAscend(mmio, &chunk, 0) != MMSYSERR_NOERROR) {
    format.reset();
    return E_FAIL;
  }

  MMCKINFO dpds{};
  dpds.ckid = kDpds;
  if (mmioDescend(mmio, &dpds, &riffChunk, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
    format.reset();
    return E_FAIL;
  }
  // A table with no entry, or with a partial one, describes no stream.
  if (dpds.cksize == 0 || dpds.cksize % 4 != 0 ||
      static_cast<unsigned long long>(dpds.dwDataOffset) + dpds.cksize > fileSize) {
    format.reset();
    return E_FAIL;
  }
  // Each entry is one 4-byte UINT32, so a 40-byte chunk gives 10 packets.
  packetCount = dpds.cksize / 4;
  packetTable.reset(new UINT32[packetCount]);
  if (mmioRead(mmio, reinterpret_cast<HPSTR>(packetTable.get()), static_cast<LONG>(dpds.cksize)) !=
      static_cast<LONG>(dpds.cksize)) {
    format.reset();
    return E_FAIL;
  }
  if (mmioAscend(mmio, &dpds, 0) != MMSYSERR_NOERROR) {
    format.reset();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CXwmaFile::SeekToData() {
  if (!mmio) return CO_E_NOTINITIALIZED;
  // The seek returns to just past the 4-byte form type, so "data" is found wherever it lies among
  // the chunks.
  if (mmioSeek(mmio, static_cast<LONG>(riffChunk.dwDataOffset + 4), SEEK_SET_) == -1) return E_FAIL;
  dataChunk.ckid = kData;
  if (mmioDescend(mmio, &dataChunk, &riffChunk, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
  // The data must lie inside the RIFF chunk and the buffer.
  const unsigned long long end = static_cast<unsigned long long>(dataChunk.dwDataOffset) + dataChunk.cksize;
  if (end > static_cast<unsigned long long>(riffChunk.dwDataOffset) + riffChunk.cksize || end > fileSize) {
    return E_FAIL;
  }
  return S_OK;
}

// The count is capped at what is left of the data chunk, so a Read after the chunk is used up
// returns S_OK with 0 bytes.
HRESULT CXwmaFile::Read(BYTE* buffer, DWORD length, DWORD* bytesRead) {
  if (!mmio) return CO_E_NOTINITIALIZED;
  if (!buffer || !bytesRead) return E_INVALIDARG;
  *bytesRead = 0;
  MMIOINFO info{};
  if (mmioGetInfo(mmio, &info, 0) != MMSYSERR_NOERROR) return E_FAIL;
  DWORD n = length < dataChunk.cksize ? length : dataChunk.cksize;
  // The remainder is lowered before copying, so after a failure midway those bytes are not offered
  // again.
  dataChunk.cksize -= n;
  for (DWORD i = 0; i < n; ++i) {
    if (info.pchNext == info.pchEndRead) {
      // When the mmio buffer runs dry it is refilled with mmioAdvance; an advance that brings
      // nothing new fails the read.
      if (mmioAdvance(mmio, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead) {
        return E_FAIL;
      }
    }
    buffer[i] = static_cast<BYTE>(*info.pchNext++);
  }
  // Writing the advanced position back makes the next Read continue where this one stopped.
  if (mmioSetInfo(mmio, &info, 0) != MMSYSERR_NOERROR) return E_FAIL;
  *bytesRead = n;
  return S_OK;
}
