// Inside the Direct3D layer: the objects behind the interfaces.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "D3D9.h"
#include "D3D9Ext.h"
#include "D3D9Test.h"
#include "FrameRecord.h"
#include "GLFunctions.h"
#include "GLProgram.h"
#include "ShaderBlob.h"

namespace plat::d3d9 {

class Device;

// The GL context of one device, shared with the objects it made so that
// they can free their GL names while it lives and do nothing after.
struct Context {
  SDL_GLContext gl = nullptr;
  std::shared_ptr<SDL_Window> window;
  GlFunctions f;
  Device* device = nullptr;  // null once the device is gone
  bool alive = false;

  // Makes the context current; false when it is gone.
  bool MakeCurrent();
};
using ContextPtr = std::shared_ptr<Context>;

template <class Interface>
class ComObject : public Interface {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  ULONG RefCount() const { return refs_.load(); }

 protected:
  std::atomic<ULONG> refs_{1};
};

std::uint64_t NextSerial();

// Points `slot` at `value`, holding a reference to it and dropping the one
// held before.
template <class T>
void SetRef(T*& slot, std::type_identity_t<T>* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

class Texture;

// Back buffers, depth-stencil surfaces and the level of a texture. A
// texture's level shares the texture's reference count.
class Surface final : public ComObject<IDirect3DSurface9> {
 public:
  enum class Kind { BackBuffer, Depth, TextureLevel };

  Surface(Kind kind, ContextPtr ctx, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool);
  ~Surface() override;

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;

  // The GL texture of a colour surface: a texture's level draws into its
  // texture's.
  GLuint ColourTexture() const;
  // The picture of the surface (a level's is its texture's).
  ContentState& Content();

  Kind kind;
  ContextPtr ctx;
  UINT width, height;
  D3DFORMAT format;
  DWORD usage;
  D3DPOOL pool;
  GLuint texture = 0;       // colour surfaces
  GLuint renderbuffer = 0;  // depth surfaces
  Texture* container = nullptr;
  std::uint64_t serial;
  bool ownsGl = true;  // false for a texture's level, whose texture owns it
  ContentState content;
};

class Texture final : public ComObject<IDirect3DTexture9> {
 public:
  Texture(ContextPtr ctx, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool);
  ~Texture() override;

  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return 1; }
  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;

  // RGBA rows, top first, into the whole texture.
  void Upload(const std::uint8_t* rgba);
  // Rows of `glFormat` texels into the whole GL texture.
  void Store(GLenum glFormat, const void* pixels);
  // Whether the BGRA copy lives between locks: textures outside video
  // memory keep one; dynamic ones have it only while locked, since every
  // text texture is one and they are kept for good.
  bool KeepsCopy() const { return pool != D3DPOOL_DEFAULT; }

  ContextPtr ctx;
  UINT width, height;
  D3DFORMAT format;
  DWORD usage;
  D3DPOOL pool;
  GLuint texture = 0;
  std::vector<std::uint8_t> cpu;  // BGRA copy: kept, or while locked (KeepsCopy)
  bool locked = false;
  Surface* level = nullptr;
  std::uint64_t serial;
  ContentState content;
};

class VertexDeclaration final : public ComObject<IDirect3DVertexDeclaration9> {
 public:
  explicit VertexDeclaration(ContextPtr ctx) : ctx(std::move(ctx)) {}
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) override;

  ContextPtr ctx;
  std::vector<D3DVERTEXELEMENT9> elements;  // without the end marker
  std::uint64_t serial = NextSerial();
};

// Compiled shaders: the parsed blob of the run-time compiler. The device's
// program cache is keyed by the blob's address, so a shader going away
// tells the device first.
class VertexShader final : public ComObject<IDirect3DVertexShader9> {
 public:
  explicit VertexShader(ContextPtr ctx) : ctx(std::move(ctx)) {}
  ~VertexShader() override;
  ContextPtr ctx;
  plat::hlsl::ShaderBlob blob;
  std::uint64_t serial = NextSerial();
};

class PixelShader final : public ComObject<IDirect3DPixelShader9> {
 public:
  explicit PixelShader(ContextPtr ctx) : ctx(std::move(ctx)) {}
  ~PixelShader() override;
  ContextPtr ctx;
  plat::hlsl::ShaderBlob blob;
  std::uint64_t serial = NextSerial();
};

// A value compared bit for bit, for values holding floats: two states are
// the same only when the draws would record the same bytes from them (-0
// is not 0, a NaN is itself). For types without padding.
template <class T>
struct BitEqual : T {
  static_assert(std::is_trivially_copyable_v<T>);
  BitEqual& operator=(const T& value) {
    static_cast<T&>(*this) = value;
    return *this;
  }
  bool operator==(const BitEqual& other) const {
    return std::memcmp(static_cast<const T*>(this), static_cast<const T*>(&other), sizeof(T)) == 0;
  }
};

// The device's states that the draws read, but for the shader program
// binding, in two parts: the objects bound and the values set. A repeated
// run of draws (DrawRun.cpp) saves, compares and sets back each part whole,
// so a state kept in them cannot be missed by it; one kept anywhere else
// would be, which is why every state a draw reads goes in one of them.

// The objects bound, each holding a reference.
struct DrawBindings {
  IDirect3DBaseTexture9* textures[kD3DSamplerCount] = {};
  VertexDeclaration* declaration = nullptr;
  Surface* renderTarget = nullptr;
  Surface* depth = nullptr;
  VertexShader* vertexShader = nullptr;
  PixelShader* pixelShader = nullptr;

  // f(slot of each of `all`) for every member, the same member of each
  // together, always in this order.
  template <class F, class... B>
  static constexpr void Each(F&& f, B&... all) {
    for (DWORD i = 0; i < kD3DSamplerCount; ++i) f(all.textures[i]...);
    f(all.declaration...);
    f(all.renderTarget...);
    f(all.depth...);
    f(all.vertexShader...);
    f(all.pixelShader...);
  }
  static constexpr std::size_t Count() {
    DrawBindings b;
    std::size_t n = 0;
    Each([&n](auto*) { ++n; }, b);
    return n;
  }
};
// A member left out of Each would be missed by whatever walks them all.
static_assert(sizeof(DrawBindings) == DrawBindings::Count() * sizeof(void*),
              "every member of DrawBindings is a pointer walked by DrawBindings::Each");

// The values set by the state calls and by the shaders' program lookup.
// The comparison is the defaulted one, so that it takes in any member
// added; a member holding floats goes in a BitEqual.
struct DrawStates {
  static constexpr UINT kVertexConstants = 256;
  static constexpr UINT kPixelConstants = 224;

  DWORD fvf = 0;
  BitEqual<D3DVIEWPORT9> viewport{};
  BitEqual<std::array<DWORD, kD3DRenderStateCount>> renderStates{};
  BitEqual<std::array<std::array<DWORD, kD3DSamplerStateCount>, kD3DSamplerCount>> samplerStates{};
  BitEqual<std::array<std::array<DWORD, kD3DTextureStageStateCount>, kD3DTextureStageCount>> stageStates{};
  BitEqual<std::array<float, kVertexConstants * 4>> vsConstants{};
  BitEqual<std::array<float, kPixelConstants * 4>> psConstants{};
  bool haveProgram = false;
  // The shaders bound were changed since their program was last looked up,
  // and whether the last lookup failed.
  bool shadersDirty = false;
  bool shaderLinkFailed = false;

  bool operator==(const DrawStates&) const = default;
};
static_assert(sizeof(DrawStates::samplerStates) == sizeof(DWORD) * kD3DSamplerStateCount * kD3DSamplerCount &&
                  sizeof(DrawStates::stageStates) == sizeof(DWORD) * kD3DTextureStageStateCount * kD3DTextureStageCount,
              "the nested state arrays have no padding for BitEqual to compare");

class Direct3D;

class Device final : public ComObject<IDirect3DDevice9Ex> {
 public:
  Device(Direct3D* parent, bool ex, HWND window, const D3DCAPS9& caps);
  ~Device() override;

  // Makes the context and the swap chain; a failure result leaves the
  // device unusable.
  HRESULT Initialise(D3DPRESENT_PARAMETERS& pp);

  HRESULT TestCooperativeLevel() override;
  HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
  HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const RGNDATA* pDirtyRegion) override;
  HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                        IDirect3DSurface9** ppBackBuffer) override;
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                        IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                    DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                    HANDLE* pSharedHandle) override;
  HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
  HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
  HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
  HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
  HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                          UINT VertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                 UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                 const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                  IDirect3DVertexDeclaration9** ppDecl) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override;
  HRESULT SetFVF(DWORD FVF) override;
  HRESULT GetFVF(DWORD* pFVF) override;
  HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
  HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
  HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
  HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
  HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override;
  HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;
  HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override;

  HRESULT PresentEx(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion, DWORD dwFlags) override;
  HRESULT CheckDeviceState(HWND hDestinationWindow) override;
  HRESULT ResetEx(D3DPRESENT_PARAMETERS* pPresentationParameters, D3DDISPLAYMODEEX* pFullscreenDisplayMode) override;

  // Layer-internal.
  HRESULT SetProgram(const ProgramBinding* binding);
  void ForgetAttachment(std::uint64_t serial);
  // A shader object is going away: drops the programs linked with it.
  void ForgetShader(const plat::hlsl::ShaderBlob* blob);
  HRESULT ReadPixels(GLuint texture, UINT width, UINT height, bool opaque, std::vector<D3DCOLOR>& out);
  // Carries out the recorded work of the frame not done yet, for whoever
  // reads pixels, changes texels or deletes GL objects the work uses.
  void FlushRecord();
  // A picture's texels are about to be replaced from memory, or the
  // picture is about to go: recorded work that uses it is done first.
  void BeforeUpload(ContentState& content);
  void BeforeRelease(ContentState& content);
  // Callers are about to use the GL context themselves.
  void BeforeOutsideGl();
  void Lose(HRESULT reason) { lostReason_ = reason; }
  bool BeginDrawRun(std::uint64_t key, std::uint64_t inputs);
  // A picture or shader is going: no run may name it any more.
  void NoteRelease() { ++runEpoch_; }
  void EndDrawRun();
  const D3DCAPS9& Caps() const { return caps_; }

  static constexpr UINT kVertexConstants = DrawStates::kVertexConstants;
  static constexpr UINT kPixelConstants = DrawStates::kPixelConstants;

 private:
  HRESULT DoReset(D3DPRESENT_PARAMETERS* pp, D3DDISPLAYMODEEX* mode, bool exReset);
  HRESULT MakeSwapChain(D3DPRESENT_PARAMETERS& pp);
  void DefaultStates();
  void BindRenderTarget(Surface* rt);
  void BindDepth(Surface* ds);
  bool PrepareTarget();  // attaches the current targets to the drawing framebuffer
  HRESULT DoPresent(bool ex);
  // Ends the recorded frame at a present: carries it out, or leaves the
  // targets as they are when it equals the last frame carried out.
  void FinishFrame();
  // Records that the frame uses a picture; `whole`: by overwriting all of
  // it; `writes`: its pixels change.
  void Touch(ContentState& content, std::uint64_t serial, bool whole, bool writes);
  // Appends the draw to the record, leaving out what it shares with the
  // last one; throws std::bad_alloc with nothing appended.
  void RecordDrawCommand(const DrawParts& parts, const void* indices, const void* vertices);
  RecordedTarget CurrentTarget() const;
  bool AttachTarget(const RecordedTarget& target);
  void RunRecord();
  void RunClear(RecordReader& in);
  void RunClear(const RecordedClear& clear, const void* boxes);
  void RunDraw(RecordReader& in, const std::uint8_t* base);
  void RunDraw(const DrawParts& parts, const void* indices, const void* vertices);
  // Recording ran out of memory at `size` bytes: what came before is
  // carried out, the work that did not fit is carried out at once by the
  // caller, and this frame and the next are drawn.
  void RecordIncomplete(std::size_t size);
  void Pace();
  void Blit(GLuint drawFramebuffer, int width, int height);
  bool CreateGlObjects();
  RecordedStates ResolveRenderStates() const;
  void ResolveSamplers(unsigned stages, bool forProgram, std::vector<RecordedSampler>& out);
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitives, UINT firstVertex, UINT vertexCount, const void* indices,
               D3DFORMAT indexFormat, const void* vertices, UINT stride);
  HRESULT ResolveFixedFunction(UINT stride, RecordedDraw& draw);
  void TraceDraw(const void* vertices, UINT stride);
  HRESULT ResolveProgram(UINT stride, RecordedDraw& draw);
  // Links or finds the program of the current shader pair; false when the
  // pair does not link.
  bool ResolveShaders();
  void ReleaseShaders();

  Direct3D* parent_;
  bool ex_;
  HWND window_;
  D3DCAPS9 caps_;
  ContextPtr ctx_;
  D3DPRESENT_PARAMETERS pp_{};
  HRESULT lostReason_ = S_OK;
  bool inScene_ = false;
  std::int64_t lastPresentUs_ = 0;
  // What the back buffer holds, so that a frame identical to the one on
  // screen is not shown again: a generation that changes with the picture,
  // and the colour when the picture is one clear colour.
  std::uint64_t backBufferGeneration_ = 1;
  bool backBufferUniform_ = false;
  D3DCOLOR backBufferColour_ = 0;
  std::uint64_t shownGeneration_ = 0;
  std::uint64_t shownExposures_ = 0;
  int shownWidth_ = 0, shownHeight_ = 0;
  // The same at the start of the recorded frame, for a frame left undone.
  std::uint64_t startGeneration_ = 1;
  bool startUniform_ = false;
  D3DCOLOR startColour_ = 0;

  // The frame being recorded, the bytes of it already carried out, and the
  // last frame presented.
  RecordBuffer record_;
  std::size_t carriedOut_ = 0;
  RecordBuffer lastRecord_;
  std::uint64_t frame_ = 1;
  // The next frame is carried out whatever it holds (after a reset, or when
  // GL objects a record names may have been replaced).
  bool mustDraw_ = true;
  bool lastFrameDrew_ = false;  // the last present carried out its frame
  bool recordIncomplete_ = false;
  bool discardRecord_ = false;  // the device is going
  // GL work may have been issued since the last flush.
  bool unflushed_ = true;
  // Scratch of the draw being recorded.
  std::vector<RecordedAttrib> attribs_;
  std::vector<RecordedSampler> samplerRecord_;
  // The last draw recorded in the frame, which the next one may share
  // parts with: where the record holds each of its parts and their sizes
  // (`valid` false: none, the next draw records every part).
  struct RecordedHistory {
    bool valid = false;
    std::array<std::size_t, kDrawPartCount> at{}, bytes{};
  } recordedLast_;
  // The same as the record is carried out: the last draw run, and where its
  // other parts are in the record (by offset, as the record may grow).
  struct RunHistory {
    RecordedDraw draw;
    std::array<std::size_t, kDrawPartCount> at{};
  } runLast_;
  // Runs of draws (BeginDrawRun): what a run found and left, to repeat it
  // the next frame without its draws.
  struct RunStates {
    DrawStates states;
    // The objects bound, held without a reference, and the serial of each.
    // A replay compares the serials of what is bound then (alive, as the
    // device holds those) with these: serials are never reused, so equal
    // serials are the same live objects, whatever was released meanwhile.
    DrawBindings bound;
    std::array<std::uint64_t, DrawBindings::Count()> serials;
  };
  struct RunPicture {
    ContentState* content;  // alive while no picture was released
    std::uint64_t version;  // when the run first used it
    bool input;             // the run recorded what it held
    bool writes;
  };
  struct DrawRun {
    std::uint64_t key = 0, inputs = 0;
    bool usable = false;
    std::uint64_t frame = 0;  // recorded in, at `start`, `bytes` long
    std::uint64_t epoch = 0;
    std::size_t start = 0, bytes = 0;
    std::unique_ptr<RunStates> before, after;
    ProgramBinding programBefore, programAfter;
    std::vector<RunPicture> pictures;
    bool toBackBuffer = false;
    RecordedHistory last;  // offsets from `start`
    // Replayed in `frame` at the place it had in the frame before, whose
    // record (the storage `record_` fills next) holds the same bytes there.
    bool inPlace = false;
  };
  void SnapshotRunStates(RunStates& out) const;
  // The device's states, but for the program binding, are the ones `before`
  // holds.
  bool RunFindsItsStates(const RunStates& before) const;
  void RunTouch(ContentState& content, bool whole, bool writes);
  bool ReplayDrawRun(DrawRun& run);
  std::vector<DrawRun> runs_;
  static constexpr std::size_t kNoRun = ~std::size_t(0);
  std::size_t recordingRun_ = kNoRun;
  bool runBroken_ = false;
  bool runToBackBuffer_ = false;
  std::uint64_t runSerial_ = 0;
  // Changes with every release of a picture or shader, reset, loss and
  // outside GL work: the pictures and shaders a run remembers may have
  // gone. A vertex declaration's release does not change it; the serials
  // a replay compares cover declarations.
  std::uint64_t runEpoch_ = 1;
  // The last record is a whole frame's.
  bool lastRecordWhole_ = false;
  // Byte ranges of the record copied from the same place in the last one,
  // in order: the frame compare need not look at them.
  std::vector<std::pair<std::size_t, std::size_t>> sameAsLast_;
  bool SameAsLastRecord() const;
  // The constants last given to a shader program, and the program.
  GLuint uploadedProgram_ = 0;
  std::vector<float> uploadedVertexConstants_;
  std::vector<float> uploadedPixelConstants_;

  Surface* backBuffer_ = nullptr;
  Surface* autoDepth_ = nullptr;
  // The draws' states but for the program binding (see DrawBindings).
  DrawBindings bound_;
  DrawStates states_;
  ProgramBinding program_;
  std::uint64_t programVersion_ = 1;  // changes with every binding
  // What the scratch attributes were resolved for: a vertex format, or a
  // program binding, a declaration and a stride.
  struct ResolvedAttribs {
    bool valid = false;
    bool fixedFunction = false;
    DWORD fvf = 0;
    UINT vertexBytes = 0;  // the format's
    std::uint64_t program = 0, declaration = 0;
    UINT stride = 0;
    unsigned stages = 0;  // sampler stages the program reads
  } resolvedAttribs_;
  std::unique_ptr<plat::hlsl::ProgramCache> programs_;

  // GL objects.
  GLuint drawFramebuffer_ = 0;
  GLuint readFramebuffer_ = 0;
  std::uint64_t attachedColour_ = 0;
  std::uint64_t attachedDepth_ = 0;
  // The drawing framebuffer is bound, as the device leaves it after its
  // own GL work; false once the caller used the context.
  bool framebufferBound_ = false;
  GLuint vao_ = 0;
  GLuint vertexBuffer_ = 0;
  GLuint indexBuffer_ = 0;
  GLuint ffProgram_ = 0;
  GLuint samplers_[kD3DSamplerCount] = {};
  GLuint white_ = 0;
  GLuint black_ = 0;
  struct FfUniforms {
      GLint target, color, alpha, tfactor, specular, alphaTest, tex0, tex1;
  } ffu_{};
};

class Direct3D final : public ComObject<IDirect3D9Ex> {
 public:
  explicit Direct3D(bool ex);
  ~Direct3D() override;

  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
  HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                            D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
  HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                 D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                       D3DPRESENT_PARAMETERS* pPresentationParameters,
                       IDirect3DDevice9** ppReturnedDeviceInterface) override;
  HRESULT GetAdapterDisplayModeEx(UINT Adapter, D3DDISPLAYMODEEX* pMode, D3DDISPLAYROTATION* pRotation) override;
  HRESULT CreateDeviceEx(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters, D3DDISPLAYMODEEX* pFullscreenDisplayMode,
                         IDirect3DDevice9Ex** ppReturnedDeviceInterface) override;

 private:
  HRESULT Create(bool exCall, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* pp, D3DDISPLAYMODEEX* mode,
                 IDirect3DDevice9Ex** out);
  HRESULT CreateRecorded(bool exCall, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                         D3DPRESENT_PARAMETERS* pp, D3DDISPLAYMODEEX* mode, IDirect3DDevice9Ex** out);
  bool ex_;
};

// ---- Shared helpers ------------------------------------------------------

// A forced result for the call, or S_OK with `forced` false.
HRESULT TakeInjected(Call call, bool& forced);
void CountCall(Call call);
bool TracingDraws();
void RecordDraw(const DrawRecord& record);
void RecordCreateAttempt(const CreateAttempt& attempt);
void ApplyCapsHook(D3DCAPS9& caps);
bool FormatHookAccepts(D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type);
bool CapturingPresents();
bool PacingPresents();
void CountShownFrame();
// A present that found recorded work: `drawn` when it carried it out.
void CountFrame(bool drawn);
void StorePresentCapture(std::vector<D3DCOLOR> pixels, UINT width, UINT height);

// The desktop's mode (refresh rate 60 when SDL does not know it); false
// when SDL cannot tell.
bool DesktopMode(D3DDISPLAYMODE& mode);

// A D3DCOLOR as red, green, blue and alpha from 0 to 1.
inline std::array<float, 4> ColourFloats(D3DCOLOR c) {
  return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, ((c >> 24) & 0xFF) / 255.0f};
}

// The largest texture the GL driver makes, capped at 8192; 0 when no
// OpenGL 3.3 core context can be made.
UINT ProbeMaxTextureSize();

// The capabilities of adapter 0, after the test hook.
HRESULT FillCaps(D3DCAPS9& caps);
// Checks present parameters as Direct3D does; an unsupported back-buffer
// count is corrected in place and still fails. `checkMode`: the call takes
// a full-screen display mode (CreateDeviceEx, ResetEx).
HRESULT ValidatePresentParameters(D3DPRESENT_PARAMETERS& pp, bool ex, bool checkMode, const D3DDISPLAYMODEEX* mode);

bool IsDepthFormat(D3DFORMAT f);
bool HasStencil(D3DFORMAT f);
bool IsTextureFormat(D3DFORMAT f);
bool IsDisplayFormat(D3DFORMAT f);
bool IsOpaqueFormat(D3DFORMAT f);  // X8R8G8B8 and the like: alpha reads 1
bool LossResult(HRESULT hr);

// GL storage for the device's pictures, made in the current context: a
// colour texture of RGBA8 texels cleared to transparent black, and a depth
// buffer of a depth format. 0 when the driver is out of memory.
GLuint NewColourTexture(GlFunctions& f, UINT width, UINT height, bool opaque);
GLuint NewDepthBuffer(GlFunctions& f, UINT width, UINT height, D3DFORMAT format);

}  // namespace plat::d3d9
