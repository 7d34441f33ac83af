/*
 * Provides the Direct3D 9 entry object on top of SDL and OpenGL: adapter and format queries, caps
 * built from a one-time GL probe of the largest texture size, present-parameter checks and device
 * creation, and its own LoadLibraryW, GetProcAddress and FreeLibrary that hand out the two
 * creation functions. A process-wide Seams object holds test controls: injected HRESULTs that
 * creation and query calls take through TakeInjected before their own checks, call and frame
 * counters, caps and format hooks, recorded creation attempts and one captured present image. Draw
 * tracing keeps its own lock and vector. Creation runs CreateDevice or CreateDeviceEx, then
 * CreateRecorded, then Create, which calls ValidatePresentParameters, FillCaps and
 * Device::Initialise in that order.
 */
#include <dlfcn.h>

#include <algorithm>
#include <cwctype>
#include <atomic>
#include <mutex>
#include <string>

#include "D3D9Impl.h"
#include "LibLoader.h"
#include "Shell.h"
#include "StartupCheck.h"
#include "Window.h"

namespace plat::d3d9 {

// ---- Test seams ------------------------------------------------------------

namespace {

// The calls of every frame read these, so what they count and check is
// kept in atomics: a call takes the lock only while a result is armed.
struct Seams {
  // Guards the queued and steady results, the hooks, the attempts, the Ex flag and the capture
  // data.
  std::mutex mutex;
  // Results for each call are handed out first in, first out, one per call.
  std::vector<HRESULT> queued[static_cast<int>(Call::kCount)];
  // A steady result is returned on every call once the queued results for that call run out, until
  // it is cleared.
  bool steady[static_cast<int>(Call::kCount)] = {};
  HRESULT steadyResult[static_cast<int>(Call::kCount)] = {};
  // Set while any result is queued or steady (under the lock).
  std::atomic<bool> armed{false};
  // Relaxed atomics, since only the totals are read.
  std::atomic<int> counts[static_cast<int>(Call::kCount)] = {};
  bool exAvailable = true;
  std::function<void(D3DCAPS9&)> capsHook;
  std::function<bool(D3DFORMAT, DWORD, D3DRESOURCETYPE)> formatHook;
  std::vector<CreateAttempt> attempts;
  std::atomic<bool> capture{false};
  std::atomic<bool> pacing{true};
  std::atomic<int> shown{0};
  std::atomic<int> drawn{0};
  std::atomic<int> skipped{0};
  bool haveCapture = false;
  std::vector<D3DCOLOR> capturePixels;
  UINT captureWidth = 0, captureHeight = 0;
};

Seams& S() {
  // Allocated once and never deleted, so the object stays valid even while static objects are
  // being destroyed at exit.
  static Seams* seams = new Seams;
  return *seams;
}

}  // namespace

namespace {

// Whether anything is still armed; called with the lock held.
void UpdateArmed(Seams& s) {
  bool any = false;
  // Scans every call. armed is the flag TakeInjected reads without the lock, so it must be true
  // whenever any queued or steady result exists.
  for (int i = 0; i < static_cast<int>(Call::kCount); ++i) any = any || s.steady[i] || !s.queued[i].empty();
  s.armed.store(any, std::memory_order_release);
}

}  // namespace

void InjectResult(Call call, HRESULT hr, int times) {
  std::lock_guard<std::mutex> lock(S().mutex);
  // A times value of 0 or less queues nothing.
  for (int i = 0; i < times; ++i) S().queued[static_cast<int>(call)].push_back(hr);
  UpdateArmed(S());
}

void InjectSteadyResult(Call call, HRESULT hr) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().steady[static_cast<int>(call)] = true;
  S().steadyResult[static_cast<int>(call)] = hr;
  UpdateArmed(S());
}

void ClearInjectedResults() {
  std::lock_guard<std::mutex> lock(S().mutex);
  for (auto& q : S().queued) q.clear();
  // Only the steady flags are cleared; the old steadyResult values stay but go unused until a
  // steady result is set again.
  for (bool& s : S().steady) s = false;
  UpdateArmed(S());
}

// When nothing is armed, returns S_OK with forced false and takes no lock. A queued result comes
// before a steady one; for example, with error E queued once and steady result S, the first call
// gets E and every later call gets S. Callers return a forced failure at once, and a forced
// success replaces their own D3D_OK.
HRESULT TakeInjected(Call call, bool& forced) {
  forced = false;
  if (!S().armed.load(std::memory_order_acquire)) return S_OK;
  std::lock_guard<std::mutex> lock(S().mutex);
  auto& q = S().queued[static_cast<int>(call)];
  if (!q.empty()) {
    HRESULT hr = q.front();
    // Once the last queued result is taken, armed may drop back to false.
    q.erase(q.begin());
    forced = true;
    UpdateArmed(S());
    return hr;
  }
  if (S().steady[static_cast<int>(call)]) {
    forced = true;
    return S().steadyResult[static_cast<int>(call)];
  }
  return S_OK;
}

// Counts every call, including ones refused later.
void CountCall(Call call) { S().counts[static_cast<int>(call)].fetch_add(1, std::memory_order_relaxed); }

int CallCount(Call call) { return S().counts[static_cast<int>(call)].load(std::memory_order_relaxed); }

void ResetCallCounts() {
  for (auto& c : S().counts) c.store(0, std::memory_order_relaxed);
}

void SetD3D9ExAvailable(bool available) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().exAvailable = available;
}

bool D3D9ExAvailable() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().exAvailable;
}

void SetCapsHook(std::function<void(D3DCAPS9&)> hook) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().capsHook = std::move(hook);
}

// The hook is copied under the lock and run outside it, so it can call the setters without
// blocking on the non-recursive mutex.
void ApplyCapsHook(D3DCAPS9& caps) {
  std::function<void(D3DCAPS9&)> hook;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    hook = S().capsHook;
  }
  if (hook) hook(caps);
}

void SetFormatHook(std::function<bool(D3DFORMAT, DWORD, D3DRESOURCETYPE)> hook) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().formatHook = std::move(hook);
}

bool FormatHookAccepts(D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type) {
  std::function<bool(D3DFORMAT, DWORD, D3DRESOURCETYPE)> hook;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    hook = S().formatHook;
  }
  // With no hook set, every format is accepted.
  return !hook || hook(format, usage, type);
}

void RecordCreateAttempt(const CreateAttempt& attempt) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().attempts.push_back(attempt);
}

const std::vector<CreateAttempt>& CreateAttempts() { return S().attempts; }

void ClearCreateAttempts() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().attempts.clear();
}

namespace {
std::atomic<bool> g_tracing{false};
std::mutex g_traceMutex;
std::vector<DrawRecord> g_trace;
}  // namespace

void TraceDraws(bool on) {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  // Turning tracing on or off also empties the trace.
  g_tracing = on;
  g_trace.clear();
}

bool TracingDraws() { return g_tracing; }

void RecordDraw(const DrawRecord& record) {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  g_trace.push_back(record);
}

std::vector<DrawRecord> TakeDrawTrace() {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  std::vector<DrawRecord> out;
  // The swap hands back the whole trace and leaves it empty.
  out.swap(g_trace);
  return out;
}

// Returns every seam to its default: tracing off, no injected results, counts at zero, no
// attempts, Ex available, no hooks, capture off and pacing on. The drawn, skipped and shown frame
// counters are not reset here.
void ResetTestState() {
  TraceDraws(false);
  ClearInjectedResults();
  ResetCallCounts();
  ClearCreateAttempts();
  SetD3D9ExAvailable(true);
  SetCapsHook(nullptr);
  SetFormatHook(nullptr);
  CapturePresents(false);
  SetPresentPacing(true);
}

void CountShownFrame() { S().shown.fetch_add(1, std::memory_order_relaxed); }

// Each frame counts as either drawn or skipped.
void CountFrame(bool drawn) { (drawn ? S().drawn : S().skipped).fetch_add(1, std::memory_order_relaxed); }

int DrawnFrames() { return S().drawn.load(std::memory_order_relaxed); }

int SkippedFrames() { return S().skipped.load(std::memory_order_relaxed); }

int ShownFrames() { return S().shown.load(std::memory_order_relaxed); }

void SetPresentPacing(bool on) { S().pacing.store(on, std::memory_order_relaxed); }

bool PacingPresents() { return S().pacing.load(std::memory_order_relaxed); }

void CapturePresents(bool on) {
  std::lock_guard<std::mutex> lock(S().mutex);
  // Turning capture on or off discards any stored capture.
  S().capture.store(on, std::memory_order_relaxed);
  S().haveCapture = false;
}

bool CapturingPresents() { return S().capture.load(std::memory_order_relaxed); }

void StorePresentCapture(std::vector<D3DCOLOR> pixels, UINT width, UINT height) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().capturePixels = std::move(pixels);
  S().captureWidth = width;
  S().captureHeight = height;
  S().haveCapture = true;
}

bool TakePresentCapture(std::vector<D3DCOLOR>& pixels, UINT& width, UINT& height) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (!S().haveCapture) return false;
  // The pixels are moved out, so a stored capture can be taken only once.
  pixels = std::move(S().capturePixels);
  width = S().captureWidth;
  height = S().captureHeight;
  S().haveCapture = false;
  return true;
}

// A null device is ignored.
void LoseDevice(IDirect3DDevice9* device, HRESULT reason) {
  if (device) static_cast<Device*>(device)->Lose(reason);
}

HRESULT ReadSurface(IDirect3DSurface9* surface, std::vector<D3DCOLOR>& pixels, UINT& width, UINT& height) {
  auto* s = static_cast<Surface*>(surface);
  // Depth surfaces and surfaces with no device are refused; width and height are written only
  // after these checks pass.
  if (!s || s->kind == Surface::Kind::Depth || !s->ctx->device) return D3DERR_INVALIDCALL;
  width = s->width;
  height = s->height;
  return s->ctx->device->ReadPixels(s->ColourTexture(), s->width, s->height, IsOpaqueFormat(s->format), pixels);
}

HRESULT ReadTexture(IDirect3DTexture9* texture, std::vector<D3DCOLOR>& pixels, UINT& width, UINT& height) {
  auto* t = static_cast<Texture*>(texture);
  if (!t || !t->ctx->device) return D3DERR_INVALIDCALL;
  width = t->width;
  height = t->height;
  return t->ctx->device->ReadPixels(t->texture, t->width, t->height, IsOpaqueFormat(t->format), pixels);
}

std::size_t TextureCopyBytes(IDirect3DTexture9* texture) {
  auto* t = static_cast<Texture*>(texture);
  // Reports the capacity of the CPU copy, not its size; returns 0 for null or for a texture with
  // no copy.
  return t ? t->cpu.capacity() : 0;
}

// ---- Formats -------------------------------------------------------------

bool IsDepthFormat(D3DFORMAT f) {
  // Five depth formats are accepted. D24S8 is the only one with stencil, textures may be A8R8G8B8
  // or X8R8G8B8, and X8R8G8B8 is the only display format and the only one treated as opaque.
  return f == D3DFMT_D16 || f == D3DFMT_D24X8 || f == D3DFMT_D24S8 || f == D3DFMT_D32 || f == D3DFMT_D16_LOCKABLE;
}
bool HasStencil(D3DFORMAT f) { return f == D3DFMT_D24S8; }
bool IsTextureFormat(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; }
bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8; }
bool IsOpaqueFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8; }

// The three results that mark the device as lost.
bool LossResult(HRESULT hr) {
  return hr == D3DERR_DEVICELOST || hr == D3DERR_DEVICEHUNG || hr == D3DERR_DEVICEREMOVED;
}

// ---- The GL probe ----------------------------------------------------------

UINT ProbeMaxTextureSize() {
  // The lambda initialises a function-local static, so the probe runs once per process. The result
  // is cached, including 0 for failure, so a failed probe is never retried.
  static UINT probed = [] {
    if (!plat::StartVideo()) return 0u;
    // Kept loaded for the process, as the window layer keeps it: SDL would
    // unload the driver with the probe's window otherwise.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
      plat::NoteStartupFailure(std::string("the OpenGL library cannot be loaded (") + SDL_GetError() + ")");
      return 0u;
    }
    plat::SetGlContextAttributes();
    SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    UINT size = 0;
    if (w) {
      // The current context and window are saved because creating the probe context makes it
      // current.
      SDL_GLContext previous = SDL_GL_GetCurrentContext();
      SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
      if (SDL_GLContext c = SDL_GL_CreateContext(w)) {
        auto getInteger = reinterpret_cast<PFNGLGETINTEGERVPROC>(SDL_GL_GetProcAddress("glGetIntegerv"));
        GLint max = 0;
        if (getInteger) getInteger(GL_MAX_TEXTURE_SIZE, &max);
        // Clamped to [0, 8192], so the caps never report more than 8192 whatever the driver
        // allows. A missing function or a negative value gives 0.
        size = static_cast<UINT>(std::clamp<GLint>(max, 0, 8192));
        SDL_GL_DeleteContext(c);
        // The earlier context is restored only if one was current before the probe.
        if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
        if (size == 0) plat::NoteStartupFailure("the OpenGL device probe failed: the driver reports no texture size");
      } else {
        plat::NoteStartupFailure(std::string("no OpenGL 3.3 core context can be made (") + SDL_GetError() + ")");
      }
      SDL_DestroyWindow(w);
    } else {
      plat::NoteStartupFailure(std::string("the OpenGL device probe failed: no window can be made (") +
                               SDL_GetError() + ")");
    }
    // Video stays up for the process: shutting it down would unload the
    // OpenGL driver under objects the driver still owns.
    return size;
  }();
  return probed;
}

// ---- The Direct3D object ---------------------------------------------------

bool DesktopMode(D3DDISPLAYMODE& mode) {
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
  mode.Width = static_cast<UINT>(m.w);
  mode.Height = static_cast<UINT>(m.h);
  // A refresh rate of 0 or less is reported as 60. The format is always X8R8G8B8.
  mode.RefreshRate = m.refresh_rate > 0 ? static_cast<UINT>(m.refresh_rate) : 60;
  mode.Format = D3DFMT_X8R8G8B8;
  return true;
}

// The video subsystem is started with the first object and stays up (see
// the probe).
Direct3D::Direct3D(bool ex) : ex_(ex) {}

Direct3D::~Direct3D() = default;

HRESULT Direct3D::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) {
  CountCall(Call::GetAdapterDisplayMode);
  bool forced;
  HRESULT hr = TakeInjected(Call::GetAdapterDisplayMode, forced);
  if (forced && FAILED(hr)) return hr;
  if (Adapter != 0 || !pMode) return D3DERR_INVALIDCALL;
  if (!DesktopMode(*pMode)) return D3DERR_NOTAVAILABLE;
  return forced ? hr : D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayModeEx(UINT Adapter, D3DDISPLAYMODEEX* pMode, D3DDISPLAYROTATION* pRotation) {
  CountCall(Call::GetAdapterDisplayModeEx);
  bool forced;
  HRESULT hr = TakeInjected(Call::GetAdapterDisplayModeEx, forced);
  if (forced && FAILED(hr)) return hr;
  // The Ex query needs an object made by Direct3DCreate9Ex, and Size must equal the struct size.
  if (!ex_ || Adapter != 0 || !pMode || pMode->Size != sizeof(D3DDISPLAYMODEEX)) return D3DERR_INVALIDCALL;
  D3DDISPLAYMODE m;
  if (!DesktopMode(m)) return D3DERR_NOTAVAILABLE;
  pMode->Width = m.Width;
  pMode->Height = m.Height;
  pMode->RefreshRate = m.RefreshRate;
  pMode->Format = m.Format;
  pMode->ScanLineOrdering = D3DSCANLINEORDERING_PROGRESSIVE;
  if (pRotation) *pRotation = D3DDISPLAYROTATION_IDENTITY;
  return forced ? hr : D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                    D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) {
  // Only adapter 0 with the HAL device type is known.
  if (Adapter != 0 || DeviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  if (!IsDisplayFormat(AdapterFormat)) return D3DERR_NOTAVAILABLE;
  bool ok = false;
  // Depth usage must stand alone and apply to a surface. Textures refuse render-target usage
  // combined with dynamic usage. Other surfaces accept the texture formats. Any other resource
  // type is not available. The format hook is consulted last and can only narrow what passes.
  if (Usage & D3DUSAGE_DEPTHSTENCIL) {
    ok = RType == D3DRTYPE_SURFACE && IsDepthFormat(CheckFormat) && !(Usage & ~D3DUSAGE_DEPTHSTENCIL);
  } else if (RType == D3DRTYPE_TEXTURE) {
    ok = IsTextureFormat(CheckFormat) && !((Usage & D3DUSAGE_RENDERTARGET) && (Usage & D3DUSAGE_DYNAMIC));
  } else if (RType == D3DRTYPE_SURFACE) {
    ok = IsTextureFormat(CheckFormat);
  }
  if (!ok || !FormatHookAccepts(CheckFormat, Usage, RType)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                         D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) {
  if (Adapter != 0 || DeviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  // Any texture-format target pairs with any depth format.
  if (!IsDisplayFormat(AdapterFormat) || !IsTextureFormat(RenderTargetFormat) || !IsDepthFormat(DepthStencilFormat)) {
    return D3DERR_NOTAVAILABLE;
  }
  return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) {
  CountCall(Call::GetDeviceCaps);
  bool forced;
  HRESULT hr = TakeInjected(Call::GetDeviceCaps, forced);
  if (forced && FAILED(hr)) return hr;
  if (Adapter != 0 || DeviceType != D3DDEVTYPE_HAL || !pCaps) return D3DERR_INVALIDCALL;
  HRESULT filled = FillCaps(*pCaps);
  // A failure from FillCaps wins; otherwise a forced success replaces D3D_OK.
  return FAILED(filled) || !forced ? filled : hr;
}

HRESULT FillCaps(D3DCAPS9& caps) {
  // Depends on the cached probe; 0 means GL is unusable, so no caps are given.
  UINT maxSize = ProbeMaxTextureSize();
  if (maxSize == 0) return D3DERR_NOTAVAILABLE;
  // Zeroed, so every cap not set below reads 0. For example, TextureCaps lacks the square-only
  // bit, so CreateTexture accepts non-square sizes.
  D3DCAPS9 c{};
  c.DeviceType = D3DDEVTYPE_HAL;
  c.AdapterOrdinal = 0;
  c.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
  c.TextureCaps = D3DPTEXTURECAPS_ALPHA;
  c.MaxTextureWidth = maxSize;
  c.MaxTextureHeight = maxSize;
  c.MaxSimultaneousTextures = 8;
  c.MaxTextureBlendStages = 8;
  c.VertexShaderVersion = D3DVS_VERSION(3, 0);
  c.MaxVertexShaderConst = Device::kVertexConstants;
  c.PixelShaderVersion = D3DPS_VERSION(3, 0);
  c.NumSimultaneousRTs = 1;
  // The hook edits the caps before they are copied out, so a test can, for instance, lower
  // MaxTextureWidth.
  ApplyCapsHook(c);
  caps = c;
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                               D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** out) {
  CountCall(Call::CreateDevice);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  IDirect3DDevice9Ex* dev = nullptr;
  // The plain call takes the same path with no mode, and the Ex device is returned through its
  // IDirect3DDevice9 base.
  const HRESULT hr = CreateRecorded(false, Adapter, DeviceType, hFocusWindow, BehaviorFlags, pp, nullptr, &dev);
  *out = dev;
  return hr;
}

HRESULT Direct3D::CreateDeviceEx(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                 D3DPRESENT_PARAMETERS* pp, D3DDISPLAYMODEEX* mode, IDirect3DDevice9Ex** out) {
  CountCall(Call::CreateDeviceEx);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  return CreateRecorded(true, Adapter, DeviceType, hFocusWindow, BehaviorFlags, pp, mode, out);
}

// Both creation calls: the forced result, the argument checks, the device,
// and the attempt as the tests read it back.
HRESULT Direct3D::CreateRecorded(bool exCall, UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                 DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pp, D3DDISPLAYMODEEX* mode,
                                 IDirect3DDevice9Ex** out) {
  CreateAttempt attempt;
  attempt.ex = exCall;
  attempt.behaviorFlags = BehaviorFlags;
  if (pp) {
    attempt.backBufferCount = pp->BackBufferCount;
    attempt.swapEffect = pp->SwapEffect;
    attempt.windowed = pp->Windowed;
  }
  bool forced;
  HRESULT hr = TakeInjected(exCall ? Call::CreateDeviceEx : Call::CreateDevice, forced);
  // A forced failure skips every check and device creation, but it is still recorded below.
  if (!(forced && FAILED(hr))) {
    if ((exCall && !ex_) || Adapter != 0 || DeviceType != D3DDEVTYPE_HAL) {
      hr = D3DERR_INVALIDCALL;
    } else {
      IDirect3DDevice9Ex* dev = nullptr;
      HRESULT made = Create(exCall, hFocusWindow, BehaviorFlags, pp, mode, &dev);
      if (SUCCEEDED(made)) {
        *out = dev;
        // A forced success replaces the creation result only when creation succeeded.
        if (!forced) hr = made;
      } else {
        hr = made;
      }
    }
  }
  attempt.result = hr;
  // Every attempt is recorded with its final result, whichever branch produced it.
  RecordCreateAttempt(attempt);
  return hr;
}

// Validates pp and partly rewrites it. A BackBufferCount of 0 becomes 1, and a count over the
// limit is lowered to the limit while the call still fails. With checkMode, full screen requires a
// matching mode and windowed mode requires a null mode.
HRESULT ValidatePresentParameters(D3DPRESENT_PARAMETERS& pp, bool ex, bool checkMode, const D3DDISPLAYMODEEX* mode) {
  // Swap effects run from DISCARD through COPY, or through FLIPEX for Ex; overlay is always
  // refused.
  if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > (ex ? D3DSWAPEFFECT_FLIPEX : D3DSWAPEFFECT_COPY) ||
      pp.SwapEffect == D3DSWAPEFFECT_OVERLAY) {
    return D3DERR_INVALIDCALL;
  }
  if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
  UINT most = ex ? D3DPRESENT_BACK_BUFFERS_MAX_EX : D3DPRESENT_BACK_BUFFERS_MAX;
  // COPY allows only one back buffer.
  if (pp.SwapEffect == D3DSWAPEFFECT_COPY) most = 1;
  if (pp.BackBufferCount > most) {
    pp.BackBufferCount = most;
    return D3DERR_INVALIDCALL;
  }
  if (pp.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (pp.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE && pp.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT &&
      pp.PresentationInterval != D3DPRESENT_INTERVAL_ONE) {
    return D3DERR_INVALIDCALL;
  }
  if (pp.EnableAutoDepthStencil && !IsDepthFormat(pp.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
  if (pp.Windowed) {
    if (pp.BackBufferFormat != D3DFMT_UNKNOWN && !IsTextureFormat(pp.BackBufferFormat)) return D3DERR_INVALIDCALL;
    // Windowed Ex creation must pass a null mode.
    if (checkMode && mode) return D3DERR_INVALIDCALL;
    return D3D_OK;
  }
  // Full screen keeps the desktop's mode: no mode switches.
  D3DDISPLAYMODE m;
  if (!DesktopMode(m)) return D3DERR_NOTAVAILABLE;
  // Full screen must match the desktop size exactly and use a texture format; for example, a 1920
  // by 1080 desktop refuses 1280 by 720.
  if (pp.BackBufferWidth != m.Width || pp.BackBufferHeight != m.Height || !IsTextureFormat(pp.BackBufferFormat)) {
    return D3DERR_INVALIDCALL;
  }
  // A refresh rate of 0 accepts the desktop's rate.
  if (pp.FullScreen_RefreshRateInHz != 0 && pp.FullScreen_RefreshRateInHz != m.RefreshRate) return D3DERR_INVALIDCALL;
  if (checkMode) {
    if (!mode || mode->Size != sizeof(D3DDISPLAYMODEEX) || mode->Width != pp.BackBufferWidth ||
        mode->Height != pp.BackBufferHeight) {
      return D3DERR_INVALIDCALL;
    }
  }
  return D3D_OK;
}

HRESULT Direct3D::Create(bool exCall, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* pp, D3DDISPLAYMODEEX* mode,
                         IDirect3DDevice9Ex** out) {
  if (!pp) return D3DERR_INVALIDCALL;
  // Exactly one of the three vertex-processing flags must be set; none, or two of them, is
  // refused.
  DWORD processing = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                              D3DCREATE_MIXED_VERTEXPROCESSING);
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
    return D3DERR_INVALIDCALL;
  }
  // A pure device requires hardware vertex processing.
  if ((flags & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING) return D3DERR_INVALIDCALL;
  // checkMode follows exCall, so the display mode is checked only for CreateDeviceEx.
  HRESULT hr = ValidatePresentParameters(*pp, exCall, exCall, mode);
  if (FAILED(hr)) return hr;
  // The device window is preferred, and the focus window is used only when it is null.
  HWND window = pp->hDeviceWindow ? pp->hDeviceWindow : focus;
  if (!window || !IsWindow(window)) return D3DERR_INVALIDCALL;
  D3DCAPS9 caps;
  // Caps are built afresh for each device, with the hook applied.
  hr = FillCaps(caps);
  if (FAILED(hr)) return hr;
  auto* device = new Device(this, exCall, window, caps);
  hr = device->Initialise(*pp);
  if (FAILED(hr)) {
    // If Initialise fails, the device is released and *out is left untouched.
    device->Release();
    return hr;
  }
  *out = device;
  return D3D_OK;
}

}  // namespace plat::d3d9

using namespace plat::d3d9;

IDirect3D9* Direct3DCreate9(UINT SDKVersion) {
  // The top bit of SDKVersion is ignored in the comparison.
  if ((SDKVersion & 0x7FFFFFFFu) != D3D_SDK_VERSION) return nullptr;
  // Without a usable GL probe, no object is made.
  if (ProbeMaxTextureSize() == 0) return nullptr;
  return new Direct3D(false);
}

HRESULT Direct3DCreate9Ex(UINT SDKVersion, IDirect3D9Ex** ppD3D) {
  CountCall(Call::Direct3DCreate9Ex);
  if (!ppD3D) return D3DERR_INVALIDCALL;
  *ppD3D = nullptr;
  bool forced;
  HRESULT hr = TakeInjected(Call::Direct3DCreate9Ex, forced);
  if (forced && FAILED(hr)) return hr;
  if ((SDKVersion & 0x7FFFFFFFu) != D3D_SDK_VERSION) return D3DERR_INVALIDCALL;
  if (ProbeMaxTextureSize() == 0) return D3DERR_NOTAVAILABLE;
  *ppD3D = new Direct3D(true);
  return forced ? hr : D3D_OK;
}

// ---- Library lookup --------------------------------------------------------

namespace {
// A fixed handle value that GetProcAddress and FreeLibrary recognise by comparison; it is never
// dereferenced here.
HMODULE D3d9Module() { return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0xD3D9)); }

bool IsD3d9Name(LPCWSTR name) {
  if (!name) return false;
  std::wstring n = name;
  // Lowercased, then compared exactly with or without ".dll"; names that include a path do not
  // match.
  for (auto& c : n) c = static_cast<wchar_t>(std::towlower(c));
  return n == L"d3d9.dll" || n == L"d3d9";
}
}  // namespace

HMODULE LoadLibraryW(LPCWSTR name) {
  if (!IsD3d9Name(name)) {
    SetLastError(126);
    return nullptr;
  }
  // The GL library is opened only to check that it can be loaded, trying two library names in
  // turn.
  void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!gl) gl = dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!gl) {
    plat::NoteStartupFailure("the OpenGL library (libGL.so.1) cannot be loaded");
    SetLastError(126);
    return nullptr;
  }
  // The handle is not kept; the probe later loads GL through SDL on its own.
  dlclose(gl);
  return D3d9Module();
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (module != D3d9Module() || !name) {
    SetLastError(127);
    return nullptr;
  }
  std::string n = name;
  if (n == "Direct3DCreate9") return reinterpret_cast<FARPROC>(&Direct3DCreate9);
  // The Ex entry point is hidden whenever the test seam marks Ex as unavailable.
  if (n == "Direct3DCreate9Ex" && D3D9ExAvailable()) return reinterpret_cast<FARPROC>(&Direct3DCreate9Ex);
  SetLastError(127);
  return nullptr;
}

// No reference counting is done: freeing the d3d9 handle always succeeds, and any other handle
// fails.
BOOL FreeLibrary(HMODULE module) { return module == D3d9Module() ? TRUE : FALSE; }
