// The real player binary on games written in Shift-JIS (CP932) under an
// installed Japanese locale, as a Japanese desktop starts it: the message
// text and the speaker's name are drawn, seen on the window's picture from
// outside the process, and nothing is logged.
#include <gtest/gtest.h>

#include <iconv.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "OutsideX11.h"
#include "PlayerProcess.h"
#include "TempDir.h"
#include "Waits.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kJapanese = "ja_JP.UTF-8";

std::string ToCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return {};
  out.resize(out.size() - outLeft);
  return out;
}

// A game folder with the given UTF-8 texts recoded to CP932.
bool MakeGame(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& texts) {
  std::vector<std::pair<std::string, std::string>> members;
  for (const auto& [name, utf8] : texts) {
    const std::string cp932 = ToCp932(utf8);
    if (cp932.empty()) return false;
    members.push_back({name, cp932});
  }
  return e2e::MakeGameFolder(dir, members);
}

// The demo's start-up configuration with CR LF lines, as the demo has it.
std::string DemoConfig() { return TempDir::ReadFile(fs::path(ORVO_DEMO_SOURCE_DIR) / "Txt" / "config.txt"); }

// The player in `dir` with the locale variables given and every other one
// unset; the per-user folder is `home`.
pid_t SpawnPlayer(const fs::path& dir, const fs::path& home, const std::vector<std::string>& localeVars) {
  return e2e::SpawnPlayerIn(dir, home, {"LC_ALL=", "LC_CTYPE=", "LANG=", "LANGUAGE=", "LC_MESSAGES="}, localeVars);
}

struct Rect {
  int x0, y0, x1, y1;
};
// Where the demo's configuration puts the speaker's name and the text.
// Both inside the message window's border.
constexpr Rect kName{44, 432, 200, 466};
constexpr Rect kText{60, 466, 740, 576};

// Pixels of ink on the message window's pale panel.
int InkPixels(const outsidex11::Picture& p, const Rect& r) {
  int n = 0;
  for (int y = r.y0; y < std::min(r.y1, p.height); ++y) {
    for (int x = r.x0; x < std::min(r.x1, p.width); ++x) {
      const std::uint32_t c = p.At(x, y);
      const float luma = 0.299f * float((c >> 16) & 0xFF) + 0.587f * float((c >> 8) & 0xFF) + 0.114f * float(c & 0xFF);
      n += luma < 170.0f;
    }
  }
  return n;
}

using e2e::Reaper;

TEST(PlayerLocale, Cp932GamesShowTheirTextUnderAnInstalledJapaneseLocale) {
  if (!outsidex11::Available()) GTEST_SKIP() << "needs an X display to look at (run under xvfb-run)";
  {
    locale_t ja = newlocale(LC_ALL_MASK, kJapanese, nullptr);
    ASSERT_NE(ja, nullptr) << kJapanese << " is not installed: run tools/setup.sh";
    freelocale(ja);
  }
  const fs::path demoTxt = fs::path(ORVO_DEMO_SOURCE_DIR) / "Txt";
  const std::vector<std::pair<std::string, std::string>> small = {
      {"config.txt", DemoConfig()},
      {"id.txt", "OrvoDemo\r\n"},
      {"scene.txt", "main.txt\r\n"},
      {"main.txt",
       "{-1 1 0 -1 -1 start 0\r\n\timg 20 424 window.png\r\n"
       "\tmsg 【葵】日本語の台詞です。ようこそ、ここは小さな試験用のゲームです。\r\n}\r\n"}};
  std::vector<std::pair<std::string, std::string>> demo;
  // Every text of the demo, so each scene file scene.txt lists is there.
  for (const auto& entry : fs::directory_iterator(demoTxt)) {
    if (entry.path().extension() != ".txt") continue;
    demo.push_back({entry.path().filename().string(), TempDir::ReadFile(entry.path())});
  }
  struct Case {
    const char* name;
    const std::vector<std::pair<std::string, std::string>>* game;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {"small game, LC_ALL", &small, {std::string("LC_ALL=") + kJapanese}},
      {"small game, LANG only", &small, {std::string("LANG=") + kJapanese}},
      {"small game, LC_CTYPE over LANG=C", &small, {std::string("LC_CTYPE=") + kJapanese, "LANG=C"}},
      {"the demo story recoded, LANG only", &demo, {std::string("LANG=") + kJapanese}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, home;
    ASSERT_TRUE(MakeGame(dir.path(), *c.game));
    Reaper player{SpawnPlayer(dir.path(), home.path(), c.env)};
    ASSERT_GT(player.pid, 0);

    // The text appears a character at a time; the name shows with it.
    int name = 0, text = 0;
    const pid_t pid = player.pid;
    EXPECT_TRUE(waits::UntilOrExit(
        player.pid,
        [&] {
          outsidex11::Picture p;
          if (!outsidex11::CaptureWindowOf(pid, p)) return false;
          name = InkPixels(p, kName);
          text = InkPixels(p, kText);
          return name > 60 && text > 600;
        },
        nullptr, std::chrono::milliseconds(200)))
        << "the player ended by itself, or never drew the text";
    EXPECT_GT(name, 60) << "the speaker's name is not drawn";
    EXPECT_GT(text, 600) << "the message text is not drawn";
    EXPECT_EQ(TempDir::ReadFile(home.path() / "OrvoEngine" / "Err.txt"), "");
  }
}

}  // namespace
