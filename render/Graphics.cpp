#include "Graphics.h"

#include "ErrorLog.h"
#include "Pac.h"
#include "XAudio2.h"

bool InitGraphics(const std::wstring& folderName) {
  LogFolderName() = folderName;
  if (!ResPac.Load(ResPacName)) return false;
  return StartAudio();
}
