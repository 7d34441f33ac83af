// The OpenGL 3.3 core entry points the Direct3D layer calls, looked up
// through SDL for the current context.
#pragma once

#include <GL/glcorearb.h>

namespace plat::d3d9 {

// X-macro that lists each OpenGL entry point the layer calls, one X(pointer type, name) per
// function. The pointer types come from glcorearb.h, and each name is the GL function name without
// its "gl" prefix. The list is expanded twice: inside GlFunctions to declare one member per entry,
// and in GlFunctions::Load to fetch each one. Adding a function takes one new line here and
// nothing else. The name must match the real function exactly once "gl" is put in front, because
// Load looks it up by that spelled-out string. A misspelled name still compiles and shows up only
// as Load returning false.
#define ORVO_GL_FUNCTIONS(X)                                       \
  X(PFNGLGETERRORPROC, GetError)                                   \
  X(PFNGLGETSTRINGPROC, GetString)                                 \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                             \
  X(PFNGLENABLEPROC, Enable)                                       \
  X(PFNGLDISABLEPROC, Disable)                                     \
  X(PFNGLVIEWPORTPROC, Viewport)                                   \
  X(PFNGLSCISSORPROC, Scissor)                                     \
  X(PFNGLDEPTHRANGEPROC, DepthRange)                               \
  X(PFNGLCLEARCOLORPROC, ClearColor)                               \
  X(PFNGLCLEARDEPTHPROC, ClearDepth)                               \
  X(PFNGLCLEARSTENCILPROC, ClearStencil)                           \
  X(PFNGLCLEARPROC, Clear)                                         \
  X(PFNGLCOLORMASKPROC, ColorMask)                                 \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                 \
  X(PFNGLSTENCILMASKPROC, StencilMask)                             \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                 \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                 \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)         \
  X(PFNGLCULLFACEPROC, CullFace)                                   \
  X(PFNGLFRONTFACEPROC, FrontFace)                                 \
  X(PFNGLPOLYGONMODEPROC, PolygonMode)                             \
  X(PFNGLGENTEXTURESPROC, GenTextures)                             \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                       \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                             \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                               \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                         \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                         \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                         \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                             \
  X(PFNGLREADPIXELSPROC, ReadPixels)                               \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                               \
  X(PFNGLDRAWBUFFERPROC, DrawBuffer)                               \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                     \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)               \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                     \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)           \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)     \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)       \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                     \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                   \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)             \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                   \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)             \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                               \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                         \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                               \
  X(PFNGLBUFFERDATAPROC, BufferData)                               \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                     \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)               \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                     \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)             \
  X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer)           \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)     \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)   \
  X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                       \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                               \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                           \
  X(PFNGLCREATESHADERPROC, CreateShader)                           \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                           \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                         \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                             \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                   \
  X(PFNGLDELETESHADERPROC, DeleteShader)                           \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                         \
  X(PFNGLATTACHSHADERPROC, AttachShader)                           \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)               \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                             \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                           \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                 \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                         \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                               \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)               \
  X(PFNGLGETATTRIBLOCATIONPROC, GetAttribLocation)                 \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                 \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                 \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                 \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                 \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv)                               \
  X(PFNGLUNIFORM1IVPROC, Uniform1iv)                               \
  X(PFNGLUNIFORM4IVPROC, Uniform4iv)                               \
  X(PFNGLUNIFORM2IPROC, Uniform2i)                                 \
  X(PFNGLGENSAMPLERSPROC, GenSamplers)                             \
  X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                       \
  X(PFNGLBINDSAMPLERPROC, BindSampler)                             \
  X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                 \
  X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)               \
  X(PFNGLFINISHPROC, Finish)                                       \
  X(PFNGLFLUSHPROC, Flush)

// Table of OpenGL function pointers, one member per ORVO_GL_FUNCTIONS entry, called as
// f.Clear(mask) and the like. Every member starts null. Load keeps going after a failed lookup, so
// every entry that was found is filled in even when it returns false. Its result is the only
// signal that all members are filled. Each member is an ordinary pointer, so the table can be
// copied or stored like plain data.
struct GlFunctions {
// Expands one entry into a null-initialised member: X(PFNGLCLEARPROC, Clear) becomes
// PFNGLCLEARPROC Clear = nullptr;. The members therefore appear in the same order as the list.
#define ORVO_GL_MEMBER(type, name) type name = nullptr;
  // The helper macro is undefined right after this expansion, so only ORVO_GL_FUNCTIONS stays
  // visible to files that include this header.
  ORVO_GL_FUNCTIONS(ORVO_GL_MEMBER)
#undef ORVO_GL_MEMBER

  // Looks every entry point up; false when one is missing.
  bool Load();
};

}  // namespace plat::d3d9
