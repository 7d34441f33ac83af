// A GL program linked in the device's own context, for tests that bind a
// caller's shaders through the layer's program binding.
#pragma once

#include <GL/glcorearb.h>
#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "D3D9Ext.h"

namespace d3dtest {

// The vertex shader gets the layer's clip fix prepended; clip and constants
// receive the locations of "orvo_clip_fix" and "ps_c" (-1 when absent).
// 0 when the context could not be made current.
inline GLuint LinkProgram(IDirect3DDevice9* d, const std::string& vsBody, const std::string& fs,
                          const std::vector<std::pair<GLuint, const char*>>& attributes, GLint& clip,
                          GLint& constants) {
  GLuint program = 0;
  clip = constants = -1;
  const bool ran = plat::d3d9::WithContext(d, [&] {
    auto get = [](const char* n) { return SDL_GL_GetProcAddress(n); };
    auto createShader = reinterpret_cast<PFNGLCREATESHADERPROC>(get("glCreateShader"));
    auto source = reinterpret_cast<PFNGLSHADERSOURCEPROC>(get("glShaderSource"));
    auto compile = reinterpret_cast<PFNGLCOMPILESHADERPROC>(get("glCompileShader"));
    auto createProgram = reinterpret_cast<PFNGLCREATEPROGRAMPROC>(get("glCreateProgram"));
    auto attach = reinterpret_cast<PFNGLATTACHSHADERPROC>(get("glAttachShader"));
    auto bindAttrib = reinterpret_cast<PFNGLBINDATTRIBLOCATIONPROC>(get("glBindAttribLocation"));
    auto link = reinterpret_cast<PFNGLLINKPROGRAMPROC>(get("glLinkProgram"));
    auto uniform = reinterpret_cast<PFNGLGETUNIFORMLOCATIONPROC>(get("glGetUniformLocation"));
    const std::string vs = std::string("#version 330 core\n") + plat::d3d9::kClipFixGlsl + vsBody;
    const char* vsSrc = vs.c_str();
    const char* fsSrc = fs.c_str();
    GLuint v = createShader(GL_VERTEX_SHADER), f = createShader(GL_FRAGMENT_SHADER);
    source(v, 1, &vsSrc, nullptr);
    source(f, 1, &fsSrc, nullptr);
    compile(v);
    compile(f);
    program = createProgram();
    attach(program, v);
    attach(program, f);
    for (const auto& [location, name] : attributes) bindAttrib(program, location, name);
    link(program);
    constants = uniform(program, "ps_c");
    clip = uniform(program, "orvo_clip_fix");
  });
  return ran ? program : 0;
}

}  // namespace d3dtest
