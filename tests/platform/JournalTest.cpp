#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Journal.h"
#include "support/TempDir.h"

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

namespace fs = std::filesystem;

const std::vector<Journal::Entry> kEntries = {{"SharedData/Common", "coins 10", false},
                                              {"SaveGame.data", std::string("board\0\1", 7), false},
                                              {"old.data", "", true}};

TEST(JournalTest, WhatIsEncodedDecodesToTheSameEntries) {
  std::string error;
  const auto back = Journal::Decode(Journal::Encode(kEntries), error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->size(), kEntries.size());
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    EXPECT_EQ((*back)[i].relative, kEntries[i].relative);
    EXPECT_EQ((*back)[i].bytes, kEntries[i].bytes);
    EXPECT_EQ((*back)[i].remove, kEntries[i].remove);
  }
}

// A journal is read from the disk: anything but a whole one, naming files inside its folder, is refused.
TEST(JournalTest, BrokenOrEscapingJournalsAreRefused) {
  const std::string good = Journal::Encode(kEntries);
  std::string flipped = good;
  flipped[good.size() / 2] ^= 1;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a journal", "hello, this is not a journal at all"},
      {"cut short", good.substr(0, good.size() - 3)},
      {"a byte changed", flipped},
      {"a parent folder", Journal::Encode({{"../outside", "x", false}})},
      {"an absolute path", Journal::Encode({{"/etc/outside", "x", false}})},
      {"an empty name", Journal::Encode({{"", "x", false}})},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Journal::Decode(c.bytes, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(JournalTest, ALeftJournalIsFinishedAtTheNextStartAndABrokenOneIsSetAside) {
  TempDir dir;
  WriteFile(dir / "old.data", "old");
  WriteFile(dir / "SaveGame.data", "before");
  WriteFile(dir / Journal::kFileName, Journal::Encode(kEntries));
  EXPECT_EQ(Journal::Recover(dir.Path()), 3);
  EXPECT_EQ(ReadFile(dir / "SharedData/Common"), "coins 10");
  EXPECT_EQ(ReadFile(dir / "SaveGame.data"), kEntries[1].bytes);
  EXPECT_FALSE(fs::exists(dir / "old.data"));
  EXPECT_FALSE(fs::exists(dir / Journal::kFileName));
  EXPECT_EQ(Journal::Recover(dir.Path()), 0) << "nothing is done twice";

  WriteFile(dir / Journal::kFileName, Journal::Encode({{"../escape", "x", false}}));
  EXPECT_EQ(Journal::Recover(dir.Path()), 0);
  EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "escape"));
  EXPECT_FALSE(fs::exists(dir / Journal::kFileName));
  EXPECT_TRUE(fs::exists(dir / (std::string(Journal::kFileName) + ".bad")));
  EXPECT_EQ(ReadFile(dir / "SaveGame.data"), kEntries[1].bytes);
}

// What a group holds goes over as one job, through a journal beside the files; alone, or from
// another thread, a save goes as it always did.
TEST(JournalTest, AGroupsSavesGoOverAsOneJobAndLandTogether) {
  TempDir dir;
  std::vector<BackgroundWriter::Job> jobs;
  {
    BackgroundWriter writer([&jobs](const BackgroundWriter::Job& job) {
      jobs.push_back(job);
      return BackgroundWriter::OnDisk(job);
    });
    {
      BackgroundWriter::Group outer(writer);
      writer.Write(dir / "SharedData/Common", "coins 9");
      {
        BackgroundWriter::Group inner(writer);
        writer.Write(dir / "SaveGame.data", "board 1");
        writer.Write(dir / "SharedData/Common", "coins 8");
      }
      std::thread([&] { writer.Write(dir / "other.log", "not grouped"); }).join();
      EXPECT_TRUE(writer.Flush());
      ASSERT_EQ(jobs.size(), 1u) << "only the other thread's save is out before the group closes";
      EXPECT_EQ(jobs[0].path, dir / "other.log");
    }
    {
      BackgroundWriter::Group alone(writer);
      writer.Write(dir / "SaveGame.data", "board 2");
    }
    EXPECT_TRUE(writer.Flush());
  }
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[1].path, dir / Journal::kFileName);
  ASSERT_EQ(jobs[1].together.size(), 2u);
  EXPECT_TRUE(jobs[2].together.empty());
  EXPECT_EQ(ReadFile(dir / "SharedData/Common"), "coins 8");
  EXPECT_EQ(ReadFile(dir / "SaveGame.data"), "board 2");
  EXPECT_FALSE(fs::exists(dir / Journal::kFileName));
}

}  // namespace
