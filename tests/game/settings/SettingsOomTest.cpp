// Running out of memory while start-up rebuilds the saved play list: the
// list is emptied as the panel's Clear empties it and the start goes on,
// as when a row added from the panel runs out.
#include <algorithm>
#include <fstream>

#include "FailingNew.h"
#include "SettingsFiles.h"
#include "TitleFixture.h"

namespace {

using failingnew::allocationsBeforeFailure;
using titletest::TitleFixture;

const char* const kScript =
    "{-1 1 0 -1 -1 start 0\n\tmsg First block text here\n}\n"
    "{-1 1 0 -1 -1 b1 0\n\tmsg Hi\n}\n"
    "{-1 1 0 -1 -1 b2 0\n\tmsg Last\n}\n";

class SettingsOutOfMemory : public TitleFixture {
 protected:
  static void WriteSettings(const std::vector<std::int32_t>& playList) {
    const std::vector<std::uint8_t> bytes =
        EncodeSettingsFile(DefaultSettingsRecord(100, 3000, titletest::kWidth, titletest::kHeight), playList);
    std::filesystem::create_directories(SettingsFile().parent_path());
    std::ofstream out(SettingsFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

// Each allocation around the rows' rebuild in turn fails once (the read of
// a file without a list tells where they are). A failure while a row is
// made must leave an empty list with play-list mode and the filter off,
// never a part of the list.
TEST_F(SettingsOutOfMemory, ARowThatRunsOutEmptiesTheList) {
  WriteSettings({0, 2, 1});
  ASSERT_TRUE(Start(kScript));
  OptionsPanel& panel = title->optionsPanel;
  auto allocationsOfRead = [&] {
    const long before = failingnew::allocationCount;
    title->ReadSettingsFiles();
    return failingnew::allocationCount - before;
  };
  // The rows' label textures exist from the start on, so the device reset
  // of the window's resize reloads the same textures every time.
  WriteSettings({});
  const long withoutRows = allocationsOfRead();
  WriteSettings({0, 2, 1});
  panel.playList.clear();
  const long withRows = allocationsOfRead();
  ASSERT_EQ(panel.playList.size(), 3u);
  ASSERT_GT(withRows, withoutRows);
  // The user learns why the list is gone, in one line.
  const std::string kEmptied = "Out of memory while the saved play list was rebuilt: the play list is empty\r\n";
  int emptied = 0;
  // The rows lie somewhere in the last allocations of the read, before
  // those of the read-block file.
  for (long n = withoutRows - (withRows - withoutRows); n < withRows; ++n) {
    SCOPED_TRACE(n);
    panel.playList.clear();
    panel.lastAddedBlock = -1;
    panel.listPlay = true;
    panel.postEffect = 2;
    bool threw = false;
    const std::size_t logBefore = Log().size();
    allocationsBeforeFailure = n;
    try {
      title->ReadSettingsFiles();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    allocationsBeforeFailure = -1;
    // A failure outside the rows (reading the list, the read-block file)
    // is the caller's, as any failure of the scene's start.
    if (threw) continue;
    const std::string logged = Log().substr(logBefore);
    if (panel.playList.empty()) {
      ++emptied;
      // The date, a blank, the line; nothing else.
      EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
      EXPECT_TRUE(logged.ends_with(" " + kEmptied)) << logged;
      EXPECT_EQ(panel.lastAddedBlock, -1);
      EXPECT_FALSE(panel.listPlay);
      EXPECT_EQ(panel.postEffect, 0);
    } else {
      // A failure the text-texture or sprite code took care of.
      EXPECT_EQ(panel.playList.size(), 3u);
      EXPECT_EQ(logged.find(kEmptied), std::string::npos) << logged;
    }
  }
  EXPECT_GT(emptied, 0);
}

}  // namespace
