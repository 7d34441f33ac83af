// Compiling the demo game's quad effects: the work the device does once at
// creation, entry point by entry point.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "D3DXShader.h"
#include "ShaderBlob.h"

namespace {

// Reads the whole effect file into a string through its stream buffer, from the directory given by
// the ORVO_DEMO_HLSL_DIR macro; binary mode keeps the bytes, line endings included, as they are in
// the file.
std::string QuadSource() {
  std::ifstream in(std::string(ORVO_DEMO_HLSL_DIR) + "/QUAD_DEFAULT.hlsl", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Thirteen pixel entry points, so one group iteration is fourteen compiles, counting the vertex
// shader VS.
const char* const kPixelEntries[] = {"PS",       "PS_NEGA",  "PS_MONO",   "PS_SEPIA",   "PS_BLURH",
                                     "PS_BLURV", "PS_BLUR",  "PS_BRIGHT", "PS_TONEMAP", "PS_EDGEC",
                                     "PS_EDGEN", "PS_COMBINEC", "PS_COMBINED"};

// Passes no defines and no include handler, and releases the bytecode at once, so only success or
// failure of the HRESULT is kept.
bool CompileOne(const std::string& src, const char* entry, const char* profile) {
  LPD3DXBUFFER code = nullptr;
  const HRESULT hr = D3DXCompileShader(src.data(), static_cast<UINT>(src.size()), nullptr, nullptr, entry,
                                       profile, 0x8032, &code, nullptr, nullptr);
  if (code) code->Release();
  return SUCCEEDED(hr);
}

void BM_CompileQuadGroup(benchmark::State& state) {
  const std::string src = QuadSource();
  for (auto _ : state) {
    bool ok = CompileOne(src, "VS", "vs_3_0");
    // The compile sits before the &&, so every entry is still compiled after a failure; written as
    // ok && CompileOne, a failure would skip the rest and shorten the timed work.
    for (const char* entry : kPixelEntries) ok = CompileOne(src, entry, "ps_3_0") && ok;
    if (!ok) state.SkipWithError("compile failed");
  }
}
BENCHMARK(BM_CompileQuadGroup)->Unit(benchmark::kMillisecond);

void BM_CompileOnePixelShader(benchmark::State& state) {
  const std::string src = QuadSource();
  for (auto _ : state)
    if (!CompileOne(src, "PS_BLUR", "ps_2_0")) state.SkipWithError("compile failed");
}
BENCHMARK(BM_CompileOnePixelShader)->Unit(benchmark::kMillisecond);

void BM_ParseBlob(benchmark::State& state) {
  const std::string src = QuadSource();
  LPD3DXBUFFER code = nullptr;
  // Compiled once, outside the loop, so the loop times parsing alone; the HRESULT is not checked,
  // and a null buffer is what stops the run.
  D3DXCompileShader(src.data(), static_cast<UINT>(src.size()), nullptr, nullptr, "PS_EDGEN", "ps_2_0", 0x8032,
                    &code, nullptr, nullptr);
  if (!code) {
    state.SkipWithError("compile failed");
    return;
  }
  for (auto _ : state) {
    plat::hlsl::ShaderBlob blob;
    benchmark::DoNotOptimize(plat::hlsl::ParseShaderBlob(code->GetBufferPointer(), code->GetBufferSize(), &blob));
  }
  code->Release();
}
BENCHMARK(BM_ParseBlob);

}  // namespace
