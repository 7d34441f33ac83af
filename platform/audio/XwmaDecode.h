// Decoding of xWMA streams (WMA 9 and WMA 10 Pro packets) to 16-bit PCM.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "XAudio2.h"

namespace plat {

struct DecodedPcm {
  std::vector<std::int16_t> samples;  // interleaved
  WORD channels = 0;
  DWORD sampleRate = 0;
  UINT32 ByteSize() const { return static_cast<UINT32>(samples.size() * sizeof(std::int16_t)); }
};

// Decodes the whole stream: `packets` holds `bytes` bytes of packets of
// format.nBlockAlign bytes each; `extra` is the format's extra bytes (may be
// empty, then the usual defaults for the tag are used). The result holds
// the last entry of `cumulativeBytes` bytes (cut or padded with silence),
// or less when the packets could not make that many. E_INVALIDARG for a
// format that is not WMA or has no packet size, or for a sound longer than
// limits::kMaxSoundSamples; XAUDIO2_E_XMA_DECODER_ERROR when the codec
// refuses the data.
HRESULT DecodeXwma(const WAVEFORMATEX& format, const BYTE* extra, UINT32 extraSize, const BYTE* packets,
                   UINT32 bytes, const UINT32* cumulativeBytes, UINT32 packetCount,
                   std::shared_ptr<const DecodedPcm>* out);

}  // namespace plat
