/*
 * Fills every GlFunctions member by asking SDL for its full OpenGL name, so the entry Clear is
 * looked up as "glClear".
 */
#include "GLFunctions.h"

#include <SDL.h>

namespace plat::d3d9 {

bool GlFunctions::Load() {
  bool ok = true;
#define ORVO_GL_LOAD(type, name)                                                  \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));               \
  ok = ok && name != nullptr;
  ORVO_GL_FUNCTIONS(ORVO_GL_LOAD)
#undef ORVO_GL_LOAD
  return ok;
}

}  // namespace plat::d3d9
