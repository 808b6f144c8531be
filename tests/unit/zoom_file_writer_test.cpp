// SPDX-License-Identifier: MIT
// The zoom level's writer, which writes on a thread of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/scoped_env.h"
#include "zoom/zoom_file.h"
#include "zoom/zoom_levels.h"

namespace quillomar::zoom {
namespace {

TEST(ZoomFile, TheWriterMakesTheFolderAndLeavesTheNewestLevel) {
  testing::TempDir folder;
  const auto path = folder.path() / "state" / "io.quillomar.desktop" / "zoom-level";
  {
    ZoomFileWriter writer(path.string());
    for (int level : kZoomSteps) writer.save(level);
    writer.save(80);
  }  // the writer's end writes what still waits
  EXPECT_EQ(testing::read_file(path), "80\n");
  EXPECT_EQ(read_zoom_level(path.string()), 80);
}

TEST(ZoomFile, TheWriterWritesWithoutWaitingForItsEnd) {
  testing::TempDir folder;
  const auto path = folder.path() / "zoom-level";
  ZoomFileWriter writer(path.string());
  writer.save(150);
  for (int i = 0; i < 1000 && testing::read_file(path) != "150\n"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(testing::read_file(path), "150\n");
}

TEST(ZoomFile, AWriterThatCannotWriteDropsTheLevel) {
  testing::TempDir folder;
  testing::write_file(folder.path() / "file", "x");
  // The folder would have to be made inside a regular file.
  { ZoomFileWriter(((folder.path() / "file" / "zoom-level").string())).save(110); }
  EXPECT_EQ(read_zoom_level((folder.path() / "file" / "zoom-level").string()), 100);
}

}  // namespace
}  // namespace quillomar::zoom
