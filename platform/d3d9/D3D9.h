// The Direct3D 9 interfaces the player draws with, carried out over OpenGL
// 3.3 core and SDL2. Names and values are Direct3D's; only the part the
// player calls is here.
//
// What the layer does:
// - One adapter (0), HAL device type. Direct3DCreate9Ex gives the 9Ex kind;
//   plain Direct3DCreate9 the older one (the two differ where Direct3D
//   differs: PresentEx/ResetEx/CheckDeviceState, and plain Reset returning
//   every state to its default).
// - Every surface is stored with its top row first, so texture coordinate
//   v = 0 and screen row 0 are the top of the picture; presenting flips
//   and stretches the back buffer into the window's client area.
// - Textures have one level. Locking works on D3DUSAGE_DYNAMIC textures
//   only, through a CPU copy that UnlockRect uploads.
// - Presenting never waits for the display's retrace, but is paced to its
//   refresh rate, and a picture identical to the one on screen (nothing
//   drawn, the same clear) is not copied there again.
// - Full screen keeps the desktop's display mode: the back buffer must have
//   its size.
// - Drawing: pre-transformed vertices (D3DFVF_XYZRHW) through a built-in
//   stand-in for the first two fixed-function texture stages, or a caller's
//   GL program with a vertex declaration (d3d9_ext.h). Pre-transformed
//   primitives are clipped to the viewport.
// - A plain device's Reset refuses while the back buffer or the automatic
//   depth buffer is still held elsewhere, as Direct3D's does.
// - The device and its objects belong to the thread that made the device.
#pragma once

#include <cstddef>

#include "WinTypes.h"
#include "Window.h"

// ---- Results -------------------------------------------------------------

constexpr HRESULT D3D_OK = S_OK;
// Each of these has its high bit set, so it counts as a failure; callers tell them apart by
// equality. D3DERR_DEVICELOST and then D3DERR_DEVICENOTRESET are the pair a lost-device loop sees
// from TestCooperativeLevel before calling Reset.
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeHr(0x88760818u);
constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeHr(0x8876081Du);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeHr(0x88760827u);
constexpr HRESULT D3DERR_NOTFOUND = MakeHr(0x88760866u);
constexpr HRESULT D3DERR_MOREDATA = MakeHr(0x88760867u);
constexpr HRESULT D3DERR_DEVICELOST = MakeHr(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeHr(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeHr(0x8876086Au);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeHr(0x8876017Cu);
constexpr HRESULT D3DERR_INVALIDCALL = MakeHr(0x8876086Cu);
constexpr HRESULT D3DERR_DEVICEREMOVED = MakeHr(0x88760870u);
constexpr HRESULT D3DERR_DEVICEHUNG = MakeHr(0x88760874u);
// These four are plain literals with the high bit clear, so they are success codes. A caller that
// tests only for failure treats them like S_OK.
constexpr HRESULT S_NOT_RESIDENT = 0x08760875;
constexpr HRESULT S_RESIDENT_IN_SHARED_MEMORY = 0x08760876;
constexpr HRESULT S_PRESENT_MODE_CHANGED = 0x08760877;
constexpr HRESULT S_PRESENT_OCCLUDED = 0x08760878;

// ---- Enumerations --------------------------------------------------------

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;

// Packs four characters into a DWORD with the first in the lowest byte: for 'D','X','T','1', 'D'
// lands in bits 0–7 and '1' in bits 24–31, so in little-endian memory the bytes read in the
// written order.
constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
  return DWORD(BYTE(a)) | DWORD(BYTE(b)) << 8 | DWORD(BYTE(c)) << 16 | DWORD(BYTE(d)) << 24;
}

// Format names list channels from the most significant bit down: in D3DFMT_A8R8G8B8 alpha takes
// bits 24–31 and blue bits 0–7 of each 32-bit pixel. Depth, index and compressed formats share the
// same enum.
enum D3DFORMAT : DWORD {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_A8 = 28,
  D3DFMT_X4R4G4B4 = 30,
  D3DFMT_A8B8G8R8 = 32,
  D3DFMT_X8B8G8R8 = 33,
  D3DFMT_P8 = 41,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_D16_LOCKABLE = 70,
  D3DFMT_D32 = 71,
  D3DFMT_D15S1 = 73,
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D16 = 80,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  // The block-compressed formats are FourCC codes, not small numbers, so code that switches on
  // D3DFORMAT must not assume the values are dense.
  D3DFMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
  D3DFMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
  D3DFMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3, D3DDEVTYPE_NULLREF = 4 };

enum D3DRESOURCETYPE : DWORD {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_VOLUME = 2,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7,
};

// D3DPOOL is the Pool argument of CreateTexture and the Pool field that GetLevelDesc and GetDesc
// report back.
enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };

// Usage flags are bits, OR'd together into CreateTexture's Usage argument; D3DUSAGE_DYNAMIC is the
// bit that lockable textures need.
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x00000001;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x00000002;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x00000200;
constexpr DWORD D3DUSAGE_AUTOGENMIPMAP = 0x00000400;

enum D3DMULTISAMPLE_TYPE : DWORD { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_NONMASKABLE = 1 };

enum D3DSWAPEFFECT : DWORD {
  D3DSWAPEFFECT_DISCARD = 1,
  D3DSWAPEFFECT_FLIP = 2,
  D3DSWAPEFFECT_COPY = 3,
  D3DSWAPEFFECT_OVERLAY = 4,
  D3DSWAPEFFECT_FLIPEX = 5,
};

// Bits for D3DPRESENT_PARAMETERS::Flags; zero means neither.
constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x00000001;
constexpr DWORD D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x00000002;

// Values for D3DPRESENT_PARAMETERS::PresentationInterval. DEFAULT is zero, so a zero-initialised
// parameter block asks for the default interval.
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0x00000000;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 0x00000001;
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

// Upper bounds on BackBufferCount: the first for a plain device, the second for the Ex kind.
constexpr UINT D3DPRESENT_BACK_BUFFERS_MAX = 3;
constexpr UINT D3DPRESENT_BACK_BUFFERS_MAX_EX = 30;

// Bits for the BehaviorFlags argument of CreateDevice and CreateDeviceEx.
constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x00000002;
constexpr DWORD D3DCREATE_MULTITHREADED = 0x00000004;
constexpr DWORD D3DCREATE_PUREDEVICE = 0x00000010;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x00000080;

enum D3DSCANLINEORDERING : DWORD {
  D3DSCANLINEORDERING_UNKNOWN = 0,
  D3DSCANLINEORDERING_PROGRESSIVE = 1,
  D3DSCANLINEORDERING_INTERLACED = 2,
};

enum D3DDISPLAYROTATION : DWORD {
  D3DDISPLAYROTATION_IDENTITY = 1,
  D3DDISPLAYROTATION_90 = 2,
  D3DDISPLAYROTATION_180 = 3,
  D3DDISPLAYROTATION_270 = 4,
};

enum D3DBACKBUFFER_TYPE : DWORD { D3DBACKBUFFER_TYPE_MONO = 0 };

// Bits for Clear's Flags: TARGET | ZBUFFER is 3 and clears colour and depth in one call.
constexpr DWORD D3DCLEAR_TARGET = 0x00000001;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x00000002;
constexpr DWORD D3DCLEAR_STENCIL = 0x00000004;

// Bits for LockRect's Flags. DISCARD and NOOVERWRITE are hints about the old contents; READONLY
// says nothing will be written back.
constexpr DWORD D3DLOCK_READONLY = 0x00000010;
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x00000800;
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x00001000;
constexpr DWORD D3DLOCK_DISCARD = 0x00002000;

// DrawPrimitiveUP counts primitives, not vertices: a list of 2 triangles reads 6 vertices, a strip
// or fan of 2 reads 4, a line list of 3 reads 6.
enum D3DPRIMITIVETYPE : DWORD {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

// FVF bits describe one vertex and are OR'd for SetFVF. XYZRHW | DIFFUSE | TEX1 is 0x144: four
// floats of screen position and reciprocal w, one D3DCOLOR, then two floats of texture
// coordinates.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;

// The values keep Direct3D's sparse numbering, so the list has gaps (for example nothing between
// 29 and 34). A value is not a dense index.
enum D3DRENDERSTATETYPE : DWORD {
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_LASTPIXEL = 16,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_FOGCOLOR = 34,
  D3DRS_STENCILENABLE = 52,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
  D3DRS_COLORVERTEX = 141,
  D3DRS_NORMALIZENORMALS = 143,
  D3DRS_COLORWRITEENABLE = 168,
  D3DRS_BLENDOP = 171,
  D3DRS_SCISSORTESTENABLE = 174,
  D3DRS_SEPARATEALPHABLENDENABLE = 206,
  D3DRS_SRCBLENDALPHA = 207,
  D3DRS_DESTBLENDALPHA = 208,
  D3DRS_BLENDOPALPHA = 209,
};
// One past D3DRS_BLENDOPALPHA (209), so any enumerator above can index a table of this length
// directly.
constexpr DWORD kD3DRenderStateCount = 210;

// Small enums giving the values that D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE and
// D3DRS_CULLMODE accept.
enum D3DZBUFFERTYPE : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DFILLMODE : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

// Comparison functions, used as the value of D3DRS_ZFUNC and D3DRS_ALPHAFUNC. ALPHAFUNC compares a
// pixel's alpha with D3DRS_ALPHAREF.
enum D3DCMPFUNC : DWORD {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

// Blend factors for D3DRS_SRCBLEND and D3DRS_DESTBLEND and their alpha counterparts. Values 12 and
// 13 are not listed.
enum D3DBLEND : DWORD {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
  D3DBLEND_BLENDFACTOR = 14,
  D3DBLEND_INVBLENDFACTOR = 15,
};

// Blend equations for D3DRS_BLENDOP and D3DRS_BLENDOPALPHA. REVSUBTRACT is destination minus
// source, the reverse of SUBTRACT.
enum D3DBLENDOP : DWORD {
  D3DBLENDOP_ADD = 1,
  D3DBLENDOP_SUBTRACT = 2,
  D3DBLENDOP_REVSUBTRACT = 3,
  D3DBLENDOP_MIN = 4,
  D3DBLENDOP_MAX = 5,
};

// Per-sampler states, set with SetSamplerState for one of kD3DSamplerCount samplers.
enum D3DSAMPLERSTATETYPE : DWORD {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_ADDRESSW = 3,
  D3DSAMP_BORDERCOLOR = 4,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
  D3DSAMP_MIPMAPLODBIAS = 8,
  D3DSAMP_MAXMIPLEVEL = 9,
  D3DSAMP_MAXANISOTROPY = 10,
  D3DSAMP_SRGBTEXTURE = 11,
  D3DSAMP_ELEMENTINDEX = 12,
  D3DSAMP_DMAPOFFSET = 13,
};
// One past D3DSAMP_DMAPOFFSET (13), so a sampler state value indexes a table of this length
// directly; kD3DSamplerCount bounds the sampler number.
constexpr DWORD kD3DSamplerStateCount = 14;
constexpr DWORD kD3DSamplerCount = 16;

// Filter values for D3DSAMP_MAGFILTER, MINFILTER and MIPFILTER. NONE is only meaningful for the
// mip filter.
enum D3DTEXTUREFILTERTYPE : DWORD {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
  D3DTEXF_ANISOTROPIC = 3,
};

// Address modes for D3DSAMP_ADDRESSU, ADDRESSV and ADDRESSW. BORDER takes its colour from
// D3DSAMP_BORDERCOLOR.
enum D3DTEXTUREADDRESS : DWORD {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
  D3DTADDRESS_BORDER = 4,
  D3DTADDRESS_MIRRORONCE = 5,
};

// Texture stage states keep Direct3D's sparse numbers, so the values jump from 6 to 11, 24 and
// 26–28, then 32.
enum D3DTEXTURESTAGESTATETYPE : DWORD {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_TEXTURETRANSFORMFLAGS = 24,
  D3DTSS_COLORARG0 = 26,
  D3DTSS_ALPHAARG0 = 27,
  D3DTSS_RESULTARG = 28,
  D3DTSS_CONSTANT = 32,
};
// One past D3DTSS_CONSTANT (32). Stages run 0 to 7, though SetTextureStageState accepts a value
// for each.
constexpr DWORD kD3DTextureStageStateCount = 33;
constexpr DWORD kD3DTextureStageCount = 8;

// Operations for D3DTSS_COLOROP and D3DTSS_ALPHAOP. DISABLE on a stage ends the cascade there.
enum D3DTEXTUREOP : DWORD {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_MODULATE2X = 5,
  D3DTOP_MODULATE4X = 6,
  D3DTOP_ADD = 7,
  D3DTOP_ADDSIGNED = 8,
  D3DTOP_ADDSIGNED2X = 9,
  D3DTOP_SUBTRACT = 10,
  D3DTOP_ADDSMOOTH = 11,
  D3DTOP_BLENDDIFFUSEALPHA = 12,
  D3DTOP_BLENDTEXTUREALPHA = 13,
  D3DTOP_BLENDFACTORALPHA = 14,
};

// The low four bits select the argument and the two high flags modify it. TEXTURE | COMPLEMENT is
// 0x12, and masking with D3DTA_SELECTMASK gives back 2, the texture.
constexpr DWORD D3DTA_SELECTMASK = 0x0000000F;
constexpr DWORD D3DTA_DIFFUSE = 0x00000000;
constexpr DWORD D3DTA_CURRENT = 0x00000001;
constexpr DWORD D3DTA_TEXTURE = 0x00000002;
constexpr DWORD D3DTA_TFACTOR = 0x00000003;
constexpr DWORD D3DTA_SPECULAR = 0x00000004;
constexpr DWORD D3DTA_TEMP = 0x00000005;
constexpr DWORD D3DTA_CONSTANT = 0x00000006;
constexpr DWORD D3DTA_COMPLEMENT = 0x00000010;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x00000020;

// COUNTn tells how many coordinates the transform yields. PROJECTED is a separate bit OR'd on top,
// for example COUNT3 | PROJECTED is 259.
enum D3DTEXTURETRANSFORMFLAGS : DWORD {
  D3DTTFF_DISABLE = 0,
  D3DTTFF_COUNT1 = 1,
  D3DTTFF_COUNT2 = 2,
  D3DTTFF_COUNT3 = 3,
  D3DTTFF_COUNT4 = 4,
  D3DTTFF_PROJECTED = 256,
};

// Channel bits for D3DRS_COLORWRITEENABLE; all four together are 0xF.
constexpr DWORD D3DCOLORWRITEENABLE_RED = 1;
constexpr DWORD D3DCOLORWRITEENABLE_GREEN = 2;
constexpr DWORD D3DCOLORWRITEENABLE_BLUE = 4;
constexpr DWORD D3DCOLORWRITEENABLE_ALPHA = 8;

// Vertex declarations.
enum D3DDECLTYPE : BYTE {
  // Data types for D3DVERTEXELEMENT9::Type. UNUSED (17) is reserved for the terminating element,
  // so the gap from 13 to 16 holds no type here.
  D3DDECLTYPE_FLOAT1 = 0,
  D3DDECLTYPE_FLOAT2 = 1,
  D3DDECLTYPE_FLOAT3 = 2,
  D3DDECLTYPE_FLOAT4 = 3,
  D3DDECLTYPE_D3DCOLOR = 4,
  D3DDECLTYPE_UBYTE4 = 5,
  D3DDECLTYPE_SHORT2 = 6,
  D3DDECLTYPE_SHORT4 = 7,
  D3DDECLTYPE_UBYTE4N = 8,
  D3DDECLTYPE_SHORT2N = 9,
  D3DDECLTYPE_SHORT4N = 10,
  D3DDECLTYPE_USHORT2N = 11,
  D3DDECLTYPE_USHORT4N = 12,
  D3DDECLTYPE_UNUSED = 17,
};
enum D3DDECLMETHOD : BYTE { D3DDECLMETHOD_DEFAULT = 0 };
// Usage tags a declaration element with its role. POSITIONT marks an already transformed position,
// like D3DFVF_XYZRHW does for FVF vertices.
enum D3DDECLUSAGE : BYTE {
  D3DDECLUSAGE_POSITION = 0,
  D3DDECLUSAGE_BLENDWEIGHT = 1,
  D3DDECLUSAGE_BLENDINDICES = 2,
  D3DDECLUSAGE_NORMAL = 3,
  D3DDECLUSAGE_PSIZE = 4,
  D3DDECLUSAGE_TEXCOORD = 5,
  D3DDECLUSAGE_TANGENT = 6,
  D3DDECLUSAGE_BINORMAL = 7,
  D3DDECLUSAGE_TESSFACTOR = 8,
  D3DDECLUSAGE_POSITIONT = 9,
  D3DDECLUSAGE_COLOR = 10,
  D3DDECLUSAGE_FOG = 11,
  D3DDECLUSAGE_DEPTH = 12,
  D3DDECLUSAGE_SAMPLE = 13,
};

// One element of a vertex declaration. Offset is the byte position within a vertex of stream
// Stream, and Type, Method and Usage hold D3DDECLTYPE, D3DDECLMETHOD and D3DDECLUSAGE values
// narrowed to a byte.
struct D3DVERTEXELEMENT9 {
  WORD Stream;
  WORD Offset;
  BYTE Type;
  BYTE Method;
  BYTE Usage;
  BYTE UsageIndex;
};
// The element that ends every declaration.
constexpr D3DVERTEXELEMENT9 D3DDECL_END() { return {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}; }
// The most elements one declaration may hold.
constexpr UINT MAXD3DDECLLENGTH = 64;

// Capability bits the player reads.
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
// Bits tested in D3DCAPS9::DevCaps, Caps3 and TextureCaps.
constexpr DWORD D3DDEVCAPS_PUREDEVICE = 0x00100000;
constexpr DWORD D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD = 0x00000020;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x00000004;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
constexpr DWORD D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x00000100;

// Shader version tokens: the major in bits 8–15 and the minor in bits 0–7 under a tag, so
// D3DVS_VERSION(2, 0) is 0xFFFE0200 and D3DPS_VERSION(3, 0) is 0xFFFF0300. For the same kind, a
// plain integer comparison orders versions.
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) { return 0xFFFF0000u | (major << 8) | minor; }

// Each argument is masked to 8 bits before shifting, so an out-of-range value wraps inside its
// channel instead of spilling into the next. D3DCOLOR_ARGB(255, 16, 32, 48) is 0xFF102030, and a
// red of 0x1FF becomes 0xFF.
constexpr D3DCOLOR D3DCOLOR_ARGB(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (D3DCOLOR(a & 0xFF) << 24) | (D3DCOLOR(r & 0xFF) << 16) | (D3DCOLOR(g & 0xFF) << 8) | D3DCOLOR(b & 0xFF);
}

// ---- Records -------------------------------------------------------------

struct D3DDISPLAYMODE {
  // RefreshRate is in hertz; Format is the display's pixel format.
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

// Size must hold sizeof(D3DDISPLAYMODEEX) before the struct is passed in, as Direct3D requires of
// its Ex records.
struct D3DDISPLAYMODEEX {
  UINT Size;
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
  D3DSCANLINEORDERING ScanLineOrdering;
};

// The block passed to CreateDevice and Reset. A width or height of 0 in windowed mode means the
// window's client size under Direct3D's rules.
struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

// Only the capability fields the player reads are present; version fields compare against
// D3DVS_VERSION and D3DPS_VERSION.
struct D3DCAPS9 {
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  DWORD Caps;
  DWORD Caps2;
  DWORD Caps3;
  DWORD PresentationIntervals;
  DWORD DevCaps;
  DWORD PrimitiveMiscCaps;
  DWORD RasterCaps;
  DWORD ZCmpCaps;
  DWORD SrcBlendCaps;
  DWORD DestBlendCaps;
  DWORD AlphaCmpCaps;
  DWORD ShadeCaps;
  DWORD TextureCaps;
  DWORD TextureFilterCaps;
  DWORD TextureAddressCaps;
  DWORD MaxTextureWidth;
  DWORD MaxTextureHeight;
  DWORD MaxTextureAspectRatio;
  DWORD MaxSimultaneousTextures;
  DWORD MaxTextureBlendStages;
  DWORD VertexShaderVersion;
  DWORD MaxVertexShaderConst;
  DWORD PixelShaderVersion;
  DWORD NumSimultaneousRTs;
};

// X, Y, Width and Height are in render-target pixels, and MinZ and MaxZ map depth into the 0 to 1
// range of the depth buffer.
struct D3DVIEWPORT9 {
  DWORD X;
  DWORD Y;
  DWORD Width;
  DWORD Height;
  float MinZ;
  float MaxZ;
};

// A rectangle from (x1, y1) to (x2, y2), used by Clear's pRects; Clear with Count 0 and null
// pRects clears the whole viewport.
struct D3DRECT {
  LONG x1;
  LONG y1;
  LONG x2;
  LONG y2;
};

// Filled by GetLevelDesc and GetDesc; Usage and Pool repeat what the texture or surface was
// created with.
struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  UINT Width;
  UINT Height;
};

// Row y of a locked rectangle starts at pBits + y * Pitch; Pitch is in bytes and may exceed width
// times the pixel size.
struct D3DLOCKED_RECT {
  INT Pitch;
  void* pBits;
};

// Only declared: Present and PresentEx take a pointer to it and need no layout.
struct RGNDATA;

// ---- Interfaces ----------------------------------------------------------

// Reference counted: every object starts with one reference, and the last
// Release destroys it. (Only AddRef and Release: no interface queries, so
// this is not the COM base the audio layer declares.)
struct ID3D9Unknown {
  // Both return the new reference count.
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Protected, so no caller can delete an object through an interface pointer; only the last
  // Release ends it.
  virtual ~ID3D9Unknown() = default;
};

struct IDirect3DDevice9;
struct IDirect3DDevice9Ex;
struct IDirect3DSurface9;

// GetType tells which concrete resource kind a pointer refers to, as a D3DRESOURCETYPE.
struct IDirect3DResource9 : ID3D9Unknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
  virtual D3DRESOURCETYPE GetType() = 0;
};

struct IDirect3DBaseTexture9 : IDirect3DResource9 {
  virtual DWORD GetLevelCount() = 0;
};

// LockRect and UnlockRect must be paired on the same level; GetSurfaceLevel hands out the level as
// a surface.
struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
  virtual HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) = 0;
  virtual HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT UnlockRect(UINT Level) = 0;
};

struct IDirect3DSurface9 : IDirect3DResource9 {
  virtual HRESULT GetDesc(D3DSURFACE_DESC* pDesc) = 0;
};

// Holds a copy of the element array given to CreateVertexDeclaration, ending in D3DDECL_END().
struct IDirect3DVertexDeclaration9 : ID3D9Unknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) = 0;
};

// Shader objects; the shader compiler's layer makes them.
struct IDirect3DVertexShader9 : ID3D9Unknown {};
struct IDirect3DPixelShader9 : ID3D9Unknown {};

// The device interface: state set through the Set calls persists until changed or reset, and draws
// read it at the time they are issued.
struct IDirect3DDevice9 : ID3D9Unknown {
  // Tells whether drawing can go on, or whether Reset must be called first, through the
  // D3DERR_DEVICELOST and D3DERR_DEVICENOTRESET codes.
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9* pCaps) = 0;
  virtual HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
  virtual HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                          const RGNDATA* pDirtyRegion) = 0;
  virtual HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                IDirect3DSurface9** ppBackBuffer) = 0;
  virtual HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                            D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                            BOOL Discard, IDirect3DSurface9** ppSurface,
                                            HANDLE* pSharedHandle) = 0;
  virtual HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) = 0;
  virtual HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) = 0;
  virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) = 0;
  // Drawing and clearing belong between BeginScene and EndScene, one scene per frame before
  // Present.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                        DWORD Stencil) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* pViewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9* pViewport) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;
  virtual HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) = 0;
  virtual HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
  virtual HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) = 0;
  virtual HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) = 0;
  virtual HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) = 0;
  virtual HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
  // Vertices come from caller memory, read for the call only; VertexStreamZeroStride is the byte
  // distance from one vertex to the next, for example 28 for the 0x144 FVF layout.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                  const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;
  // Indices may refer to vertices MinVertexIndex through MinVertexIndex + NumVertices - 1;
  // IndexDataFormat is D3DFMT_INDEX16 or D3DFMT_INDEX32.
  virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                         UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                         const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;
  virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                          IDirect3DVertexDeclaration9** ppDecl) = 0;
  virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) = 0;
  virtual HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) = 0;
  virtual HRESULT SetFVF(DWORD FVF) = 0;
  virtual HRESULT GetFVF(DWORD* pFVF) = 0;
  // Counts are in four-float registers: StartRegister 4 with Vector4fCount 2 writes eight floats
  // into registers 4 and 5.
  virtual HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData,
                                           UINT Vector4fCount) = 0;
  virtual HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) = 0;
  virtual HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) = 0;
  virtual HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) = 0;
  // The code is a blob of the run-time shader compiler (D3DXCompileShader).
  virtual HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) = 0;
  virtual HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) = 0;
  // With a vertex shader set, draws link it with the pixel shader (one GL
  // program per pair, on first use) and take the vertex declaration.
  virtual HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) = 0;
  virtual HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) = 0;
  virtual HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) = 0;
  virtual HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) = 0;
};

// Adds the Ex calls; a device comes as this kind only from CreateDeviceEx.
struct IDirect3DDevice9Ex : IDirect3DDevice9 {
  virtual HRESULT PresentEx(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                            const RGNDATA* pDirtyRegion, DWORD dwFlags) = 0;
  virtual HRESULT CheckDeviceState(HWND hDestinationWindow) = 0;
  virtual HRESULT ResetEx(D3DPRESENT_PARAMETERS* pPresentationParameters,
                          D3DDISPLAYMODEEX* pFullscreenDisplayMode) = 0;
};

// The factory: it reports the adapter's mode and format support, and creates the device.
struct IDirect3D9 : ID3D9Unknown {
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                    D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) = 0;
  virtual HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                         D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) = 0;
  virtual HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) = 0;
  virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                               D3DPRESENT_PARAMETERS* pPresentationParameters,
                               IDirect3DDevice9** ppReturnedDeviceInterface) = 0;
};

// The Ex factory; CreateDeviceEx takes a display mode for full screen, and null for windowed.
struct IDirect3D9Ex : IDirect3D9 {
  virtual HRESULT GetAdapterDisplayModeEx(UINT Adapter, D3DDISPLAYMODEEX* pMode,
                                          D3DDISPLAYROTATION* pRotation) = 0;
  virtual HRESULT CreateDeviceEx(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                 D3DPRESENT_PARAMETERS* pPresentationParameters,
                                 D3DDISPLAYMODEEX* pFullscreenDisplayMode,
                                 IDirect3DDevice9Ex** ppReturnedDeviceInterface) = 0;
};

// Null when the SDK version is not ours or no OpenGL 3.3 display is there.
IDirect3D9* Direct3DCreate9(UINT SDKVersion);
// Writes the factory to *ppD3D and returns an HRESULT, where Direct3DCreate9 returns the pointer
// itself.
HRESULT Direct3DCreate9Ex(UINT SDKVersion, IDirect3D9Ex** ppD3D);
