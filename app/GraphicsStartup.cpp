/*
 * Brings up the archive and Direct3D before any window exists: Res.pac is loaded, the 9Ex
 * interface is preferred when d3d9.dll exports its creator, and the plain interface is made
 * otherwise; the audio thread starts last.
 */
#include "GraphicsStartup.h"

#include "ErrorLog.h"
#include "Graphics.h"
#include "Pac.h"
#include "SoundCommands.h"
#include "LibLoader.h"
#include "StartupCheck.h"

namespace {

class LibraryHolder {
 public:
  explicit LibraryHolder(HMODULE module) : module_(module) {}
  ~LibraryHolder() {
    if (module_) FreeLibrary(module_);
  }
  LibraryHolder(const LibraryHolder&) = delete;
  LibraryHolder& operator=(const LibraryHolder&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

using CreateEx = HRESULT (*)(UINT, IDirect3D9Ex**);

}  // namespace

bool InitGraphics(const std::wstring& folderName) {
  LogFolderName() = folderName;
  if (!ResPac.Load(ResPacName)) {
    plat::NoteStartupFailure("Res.pac cannot be read");
    return false;
  }
  LibraryHolder library(LoadLibraryW(L"d3d9.dll"));
  if (!library.get()) return false;
  // A missing export or a failed creation is no error: UseD3D9Ex is left as it was and the plain
  // Direct3DCreate9 path below is tried.
  if (auto create = reinterpret_cast<CreateEx>(GetProcAddress(library.get(), "Direct3DCreate9Ex"))) {
    IDirect3D9Ex* ex = nullptr;
    if (SUCCEEDED(create(0x80000020, &ex)) && ex) {
      D3DObject = ex;
      UseD3D9Ex = true;
    }
  }
  if (!UseD3D9Ex) {
    D3DObject = Direct3DCreate9(0x80000020);
    if (!D3DObject) return false;
  }
  if (!StartAudio()) {
    plat::NoteStartupFailure("the audio thread cannot be started");
    return false;
  }
  return true;
}
