// One running instance per game, across processes: the second start asks
// the first to come forward and ends with exit code 0, silently.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "GfxTestSupport.h"
#include "PacWriter.h"
#include "TempDir.h"
#include "Text.h"
#include "Timer.h"
#include "Waits.h"
#include "Window.h"

extern char** environ;

namespace {

constexpr const wchar_t* kClass = L"OrvoInstance\u30C6\u30B9\u30C8 id";

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const char* dir = nullptr) {
  // The given variables replace inherited ones of the same name.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string var = *e;
    std::string key = var.substr(0, var.find('=') + 1);
    bool replaced = false;
    for (const auto& x : extraEnv) replaced |= x.compare(0, key.size(), key) == 0;
    if (!replaced) env.push_back(var);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = args;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (dir) posix_spawn_file_actions_addchdir_np(&actions, dir);
  pid_t pid = 0;
  int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

// The child's exit code once it ends; -1 when it did not exit normally or
// had to be killed at the safety net.
int Wait(pid_t pid) {
  int status = 0;
  const bool ended = waits::Exit(pid, &status);
  EXPECT_TRUE(ended);
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// This binary again, in the helper role the variables name.
pid_t SpawnRole(const std::vector<std::string>& env) { return Spawn({Self(), "--gtest_filter=InstanceChild.Role"}, env); }

ATOM RegisterInstanceClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = gfxtest::QuietWndProc;
  wc.lpszClassName = kClass;
  return RegisterClassExW(&wc);
}

HWND ShowInstanceWindow() {
  HWND hwnd = CreateWindowExW(0, kClass, kClass, 0, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

// Serves the window's messages, and with them the other instance's
// requests.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// Runs a role of the tests below when the parent started this binary for it.
TEST(InstanceChild, Role) {
  const char* role = std::getenv("ORVO_INSTANCE_ROLE");
  if (!role) GTEST_SKIP() << "only run as a helper process";
  plat::SetSingleInstanceFolder(plat::Utf8ToWide(std::getenv("ORVO_INSTANCE_FOLDER")));
  HWND other = FindWindowW(kClass, nullptr);
  if (other) {
    // A second start: bring the first forward, as start-up does.
    if (IsIconic(other)) OpenIcon(other);
    else SetForegroundWindow(other);
    std::_Exit(10);
  }
  // This process is the first: make the window and serve requests until
  // asked. With ORVO_INSTANCE_UNASKED_MS nobody is going to ask: it gives
  // up after that long, whatever the machine's speed.
  bool asked = false;
  plat::SetInstanceRequestHook([&](char) { asked = true; });
  RegisterInstanceClass();
  ShowInstanceWindow();
  if (const char* unasked = std::getenv("ORVO_INSTANCE_UNASKED_MS")) {
    const DWORD start = timeGetTime();
    while (!asked && timeGetTime() - start < DWORD(std::atoi(unasked))) {
      Pump();
      Sleep(5);
    }
  } else {
    (void)waits::Until([&] {
      Pump();
      return asked;
    });
  }
  std::_Exit(asked ? 21 : 20);
}

// The first instance here, the second a separate process: the second finds
// the window, the first is asked to come forward, the second ends with 0
// (our helper's 10) and writes nothing in the per-user folder.
TEST(SingleInstance, SecondProcessRaisesTheFirst) {
  TempDir folder;
  plat::SetSingleInstanceFolder(plat::Utf8ToWide(folder.path().string()));
  ASSERT_EQ(FindWindowW(kClass, nullptr), nullptr);  // takes the lock
  std::vector<char> requests;
  plat::SetInstanceRequestHook([&](char r) { requests.push_back(r); });
  ASSERT_NE(RegisterInstanceClass(), 0);
  HWND hwnd = ShowInstanceWindow();
  auto before = std::filesystem::directory_iterator(folder.path());
  std::size_t files = std::distance(before, std::filesystem::directory_iterator());

  pid_t child = SpawnRole({"ORVO_INSTANCE_ROLE=second", "ORVO_INSTANCE_FOLDER=" + folder.path().string()});
  ASSERT_GT(child, 0);
  // The listener queues the request before it answers, and the child ends
  // only after the answer: once it has ended the request is in the queue.
  EXPECT_EQ(Wait(child), 10);
  Pump();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], 'F');  // not minimised: brought to the front
  EXPECT_EQ(std::size_t(std::distance(std::filesystem::directory_iterator(folder.path()),
                                      std::filesystem::directory_iterator())),
            files);

  // Once the window is gone the class is free again.
  DestroyWindow(hwnd);
  UnregisterClassW(kClass, nullptr);
  plat::SetInstanceRequestHook(nullptr);
  child = SpawnRole({"ORVO_INSTANCE_ROLE=second", "ORVO_INSTANCE_FOLDER=" + folder.path().string(),
                     "ORVO_INSTANCE_UNASKED_MS=200"});
  // It becomes the first itself and, unasked, gives up after a while.
  EXPECT_EQ(Wait(child), 20);
  int code = 0;
  plat::TakeQuitMessage(code);
}

// Two starts at the same moment: exactly one becomes the first instance
// and is asked to come forward by the other.
TEST(SingleInstance, SimultaneousStartsAgree) {
  TempDir folder;
  std::vector<std::string> env = {"ORVO_INSTANCE_ROLE=race", "ORVO_INSTANCE_FOLDER=" + folder.path().string()};
  for (int round = 0; round < 3; ++round) {
    pid_t a = SpawnRole(env);
    pid_t b = SpawnRole(env);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int ca = Wait(a), cb = Wait(b);
    EXPECT_EQ(std::min(ca, cb), 10) << ca << " " << cb;
    EXPECT_EQ(std::max(ca, cb), 21) << ca << " " << cb;
  }
}

#ifdef ORVO_PLAYER_PATH
// The player itself: a second start in the same game folder ends at once
// with exit code 0 and no log line, while the first keeps running.
TEST(SingleInstance, PlayerSecondStartEndsQuietly) {
  TempDir game, home;
  auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  std::string config =
      "Demo\r\n64\r\n48\r\n16\r\nFFFFFFFF\r\n10\r\n0\r\n0\r\n0\r\n0\r\n100\r\n5\r\nwindow.png\r\n100\r\n100\r\n"
      "start\r\n(.+):(.*)\r\n";
  ASSERT_TRUE(WritePacFile((game.path() / "Txt.pac").string(),
                           {{"Txt\\config.txt", bytes(config)},
                            {"Txt\\id.txt", bytes("InstanceDemo\r\n")},
                            {"Txt\\scene.txt", bytes("main.txt\r\n")},
                            {"Txt\\main.txt", bytes("{-1 1 0 -1 -1 start 0\r\n\tmsg a:b\r\n}\r\n")}}));
  std::vector<PacSourceMember> res = {{"Res\\id.txt", bytes("InstanceDemo\r\n")}};
  for (const char* effect : {"QUAD_DEFAULT.hlsl", "MESH_DEFAULT.hlsl", "PRIMITIVE_DEFAULT.hlsl"}) {
    res.push_back({std::string("Res\\HLSL\\") + effect,
                   bytes(TempDir::ReadFile(std::filesystem::path(ORVO_DEMO_HLSL) / effect))});
  }
  ASSERT_TRUE(WritePacFile((game.path() / "Res.pac").string(), res));
  ASSERT_TRUE(WritePacFile((game.path() / "ID.pac").string(), {{"ID\\id.txt", bytes("InstanceDemo\r\n")}}));
  std::vector<std::string> env = {"XDG_DATA_HOME=" + home.path().string(), "LC_ALL=C.UTF-8"};
  pid_t first = Spawn({ORVO_PLAYER_PATH}, env, game.path().c_str());
  ASSERT_GT(first, 0);
  // The first instance ends with the test, however the test ends.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      (void)waits::Exit(pid);
    }
  } reaper{first};
  // Wait until the first has its lock and socket.
  auto folder = home.path() / "OrvoEngine";
  auto socket = folder / "instance-InstanceDemo.sock";
  int status = 0;
  ASSERT_TRUE(waits::UntilOrExit(reaper.pid, [&] { return std::filesystem::exists(socket); }, &status))
      << "the first player made no instance socket";
  // The second ends by itself while the first keeps running: one that
  // waited for the first to end would run into the net.
  pid_t second = Spawn({ORVO_PLAYER_PATH}, env, game.path().c_str());
  ASSERT_GT(second, 0);
  EXPECT_EQ(Wait(second), 0);
  EXPECT_FALSE(waits::Ended(reaper.pid, &status)) << "the first ended too, " << waits::Describe(status);
  EXPECT_FALSE(std::filesystem::exists(folder / "Err.txt")) << TempDir::ReadFile(folder / "Err.txt");
}
#endif

}  // namespace
