// Reader of an xWMA file held in memory: a RIFF file of form "XWMA" with a
// "fmt " chunk, the "dpds" packet table and the "data" chunk.
#pragma once

#include <memory>

#include "audio/Mmio.h"
#include "audio/XAudio2.h"

class CXwmaFile {
 public:
  CXwmaFile() = default;
  ~CXwmaFile();
  CXwmaFile(const CXwmaFile&) = delete;
  CXwmaFile& operator=(const CXwmaFile&) = delete;

  HRESULT Open(const BYTE* data, UINT32 size);
  HRESULT ReadHeader();
  HRESULT SeekToData();
  // Copies up to `length` bytes of the data chunk not read yet.
  HRESULT Read(BYTE* buffer, DWORD length, DWORD* bytesRead);
  void Close();

  // The format with its cbSize extra bytes; null until read.
  const WAVEFORMATEX* GetFormat() const { return reinterpret_cast<const WAVEFORMATEX*>(format.get()); }
  const BYTE* GetFormatExtra() const { return format ? format.get() + sizeof(WAVEFORMATEX) : nullptr; }
  UINT32 GetDataSize() const { return dataSize; }
  UINT32 GetPacketCount() const { return packetCount; }
  const UINT32* GetPacketTable() const { return packetTable.get(); }

 private:
  std::unique_ptr<BYTE[]> format;
  HMMIO mmio = nullptr;
  MMCKINFO dataChunk{};
  MMCKINFO riffChunk{};
  UINT32 dataSize = 0;
  UINT32 packetCount = 0;
  std::unique_ptr<UINT32[]> packetTable;
  UINT32 fileSize = 0;  // the bytes the file was opened over
};
