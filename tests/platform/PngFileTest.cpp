#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Components.h"
#include "platform/log/Log.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Platform;

// Writers on several threads at once, as the art export's are; every byte comes back.
TEST(PngFileTest, PngsWrittenFromSeveralThreadsReadBackExactly) {
  PixelImage image(5, 3);
  for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<std::uint8_t>(i * 37 + 11);
  TestSupport::TempDir dir;
  std::atomic<int> written = 0;
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i)
    writers.emplace_back(
        [&, i] { written += Engine::SavePng(image, (dir / (std::to_string(i) + ".png")).string()); });
  for (auto& w : writers) w.join();
  EXPECT_EQ(written, 4);
  for (int i = 0; i < 4; ++i) {
    const PixelImage read = Engine::LoadPng((dir / (std::to_string(i) + ".png")).string());
    EXPECT_EQ(read.width, 5);
    EXPECT_EQ(read.rgba, image.rgba) << "translucent pixels too";
  }

  TestSupport::LogCapture log;
  TestSupport::WriteFile(dir / "not.png", "not a picture");
  EXPECT_TRUE(Engine::LoadPng((dir / "not.png").string()).Empty());
  EXPECT_EQ(log.Count(LogLevel::Error, "Can not read"), 1);
}
