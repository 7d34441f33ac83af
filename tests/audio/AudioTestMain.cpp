// The engine's exit handler may end the process with code 0 (when the audio
// thread never came up), which would hide failed tests: a failed run leaves
// through _exit with its own code instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "AudioTestSupport.h"

int main(int argc, char** argv) {
  std::string mode, marker;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--audio-child=", 0) == 0) mode = a.substr(14);
    if (a.rfind("--marker=", 0) == 0) marker = a.substr(9);
  }
  if (!mode.empty() && audiotest::ChildMode()) return audiotest::ChildMode()(mode, marker);
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  if (result != 0) _exit(result);
  return 0;
}
