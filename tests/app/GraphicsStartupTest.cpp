// Graphics start-up over the real Direct3D layer: which kind of object it
// makes, and its failure without a resource archive.
#include <gtest/gtest.h>

#include <unistd.h>

#include "ErrorLog.h"
#include "Graphics.h"
#include "GraphicsStartup.h"
#include "Pac.h"
#include "PacWriter.h"
#include "TempDir.h"
#include "D3D9.h"
#include "D3D9Test.h"

namespace {

using plat::d3d9::Call;

// Graphics start-up picks the 9Ex kind when it can and the plain kind
// otherwise.
TEST(GraphicsStartup, PicksTheDirect3DKind) {
  struct Case {
    const char* name;
    bool exAvailable;
    int exFailures;
    bool wantEx;
  };
  const Case cases[] = {{"9Ex", true, 0, true}, {"NoEntryPoint", false, 0, false}, {"ExFails", true, 1, false}};
  TempDir dir;
  ScopedDataHome home;
  ASSERT_TRUE(WritePacFile((dir.path() / "Res.pac").string(), {{"Res\\id.txt", {'x', '\r', '\n'}}}));
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::d3d9::SetD3D9ExAvailable(c.exAvailable);
    plat::d3d9::InjectResult(Call::Direct3DCreate9Ex, D3DERR_NOTAVAILABLE, c.exFailures);
    ResPac = CPac();
    // The result is the sound engine's start, which is not tested here.
    InitGraphics(L"OrvoTest");
    EXPECT_EQ(UseD3D9Ex, c.wantEx);
    ASSERT_NE(D3DObject, nullptr);
    D3DObject->Release();
    D3DObject = nullptr;
    UseD3D9Ex = false;
    plat::d3d9::ResetTestState();
  }
  EXPECT_EQ(LogFolderName(), L"OrvoTest");
  ASSERT_EQ(chdir(old), 0);
  LogFolderName() = L"_MyErr";
  ResPac = CPac();
  EXPECT_FALSE(InitGraphics(L"_MyErr"));  // no Res.pac here
  EXPECT_EQ(D3DObject, nullptr);
  LogFolderName() = L"_MyErr";
}

}  // namespace
