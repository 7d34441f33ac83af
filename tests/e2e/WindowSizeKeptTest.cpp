// The real player on a game lower than the options panel's smallest window
// (800 x 450): a size whose width alone the panel changed, kept in the
// settings file, is the size the next start's window has.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "OutsideX11.h"
#include "PlayerProcess.h"
#include "SettingsFiles.h"
#include "TempDir.h"
#include "Waits.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The demo's configuration with a virtual screen 450 pixels high.
std::string LowConfig() {
  std::string config = TempDir::ReadFile(fs::path(ORVO_DEMO_SOURCE_DIR) / "Txt" / "config.txt");
  const std::string size = "\r\n800\r\n600\r\n";
  const std::size_t at = config.find(size);
  if (at != std::string::npos) config.replace(at, size.size(), "\r\n800\r\n450\r\n");
  return config;
}

TEST(SettingsRestored, ALowGameStartsAtItsKeptSize) {
  if (!outsidex11::Available()) GTEST_SKIP() << "needs an X display to look at (run under xvfb-run)";
  const std::string config = LowConfig();
  ASSERT_NE(config.find("\r\n800\r\n450\r\n"), std::string::npos);
  TempDir dir, home;
  ASSERT_TRUE(MakeGameFolder(dir.path(), {{"config.txt", config},
                                          {"id.txt", "OrvoDemo\r\n"},
                                          {"scene.txt", "main.txt\r\n"},
                                          {"main.txt", "{-1 1 0 -1 -1 start 0\r\n\tmsg Hello\r\n}\r\n"}}));
  const std::vector<std::uint8_t> kept = EncodeSettingsFile(DefaultSettingsRecord(100, 3000, 720, 450), {});
  fs::create_directories(home.path() / "OrvoEngine");
  std::ofstream(home.path() / "OrvoEngine" / "OrvoDemoConfig.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(kept.data()), static_cast<std::streamsize>(kept.size()));

  Reaper player{SpawnPlayerIn(dir.path(), home.path(), {}, {})};
  ASSERT_GT(player.pid, 0);
  outsidex11::Picture shown;
  const pid_t pid = player.pid;
  EXPECT_TRUE(waits::UntilOrExit(
      player.pid, [&] { return outsidex11::CaptureWindowOf(pid, shown) && shown.width == 720 && shown.height == 450; },
      nullptr, std::chrono::milliseconds(200)))
      << "the player ended by itself, or its window never came to the kept size";
  EXPECT_EQ(shown.width, 720);
  EXPECT_EQ(shown.height, 450);
  EXPECT_EQ(TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt"), "");
}

}  // namespace
}  // namespace e2e
