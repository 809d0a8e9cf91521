#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/app/AppInfo.h"
#include "platform/crash/CrashReporter.h"
#include "support/TempDir.h"

using Platform::CrashReporter;
using Platform::DependencyStatus;

namespace {

// Runs `crash` in a child process with reports going to `folder`; the signal that ended the child.
int CrashInChild(const std::filesystem::path& folder, bool collect, const std::function<void()>& crash) {
  pid_t pid = fork();
  if (pid == 0) {
    CrashReporter::SetReportFolder(folder);
    CrashReporter::SetCollectionEnabled(collect);
    crash();
    // Reached only if crash returns. _exit skips the exit handlers and buffered output inherited
    // from the parent, and the caller then sees 0 instead of a signal.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

class CrashReporterTest : public ::testing::Test {
 protected:
  void TearDown() override { CrashReporter::SetReportFolder(_dir / "unused"); }

  // Empty for no report and also for two or more, so a caller that asserts a value also asserts
  // that exactly one was written.
  std::optional<std::string> OnlyReport() {
    CrashReporter::SetReportFolder(_dir.Path());
    auto reports = CrashReporter::Reports();
    if (reports.size() != 1) return std::nullopt;
    return TestSupport::ReadFile(reports.front());
  }

  TestSupport::TempDir _dir;
};

TEST_F(CrashReporterTest, AnAbortingChildLeavesAReportAndStillDiesOfItsSignal) {
  EXPECT_EQ(CrashInChild(_dir.Path(), true, [] { std::abort(); }), SIGABRT);
  auto report = OnlyReport();
  ASSERT_TRUE(report);
  EXPECT_NE(report->find("signal: SIGABRT (6)"), std::string::npos) << *report;
  EXPECT_NE(report->find("version: " + Platform::AppInfo::Version()), std::string::npos);
  EXPECT_NE(report->find("time: "), std::string::npos);
  EXPECT_NE(report->find("backtrace:\n"), std::string::npos);
  // 11 is the length of "backtrace:" with its line break, so the report must go on past the
  // heading.
  EXPECT_GT(report->size(), report->find("backtrace:\n") + 11);  // some frames follow
}

TEST_F(CrashReporterTest, TheAttachmentIsCopiedBesideTheReportAndNamedInIt) {
  const auto attachment = _dir / "match.replay";
  TestSupport::WriteFile(attachment, "{\"format\":1}");
  EXPECT_EQ(CrashInChild(_dir.Path(), true,
                         [&] {
                           CrashReporter::SetAttachment(attachment);
                           std::abort();
                         }),
            SIGABRT);
  auto report = OnlyReport();
  ASSERT_TRUE(report);
  const auto reports = CrashReporter::Reports();
  const std::string stem = reports.front().stem().string();
  EXPECT_NE(report->find("attachment: " + stem + ".replay\n"), std::string::npos) << *report;
  EXPECT_EQ(TestSupport::ReadFile(_dir / (stem + ".replay")), "{\"format\":1}");

  // Gone by the crash: the report says nothing of it.
  std::filesystem::remove(reports.front());
  std::filesystem::remove(_dir / (stem + ".replay"));
  std::filesystem::remove(attachment);
  CrashInChild(_dir.Path(), true, [&] {
    CrashReporter::SetAttachment(attachment);
    std::abort();
  });
  report = OnlyReport();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->find("attachment:"), std::string::npos) << *report;
}

TEST_F(CrashReporterTest, TerminateRecordsTheUncaughtException) {
  int signal = CrashInChild(_dir.Path(), true, [] {
    try {
      throw std::runtime_error("board file exploded");
    } catch (...) {
      // Called inside the handler, where the exception is still the current one and a terminate
      // handler can get at its message.
      std::terminate();
    }
  });
  EXPECT_EQ(signal, SIGABRT);
  auto report = OnlyReport();  // one report, not a second one for the abort that follows
  ASSERT_TRUE(report);
  EXPECT_NE(report->find("signal: terminate"), std::string::npos) << *report;
  EXPECT_NE(report->find("board file exploded"), std::string::npos) << *report;
}

TEST_F(CrashReporterTest, NothingIsWrittenWhileCollectionIsOff) {
  EXPECT_EQ(CrashInChild(_dir.Path(), false, [] { std::abort(); }), SIGABRT);
  CrashReporter::SetReportFolder(_dir.Path());
  EXPECT_TRUE(CrashReporter::Reports().empty());
}

TEST_F(CrashReporterTest, DependencyCheckNeedsAWritableFolder) {
  // Starts empty, so the comparison also fails if the callback has not run by the time
  // CheckDependencies returns.
  std::optional<DependencyStatus> status;
  CrashReporter::SetReportFolder(_dir / "Crashes");
  CrashReporter::CheckDependencies([&](DependencyStatus s) { status = s; });
  EXPECT_EQ(status, DependencyStatus::Available);
  EXPECT_TRUE(std::filesystem::is_empty(_dir / "Crashes"));  // the probe is gone

  // A folder cannot be created below a plain file, which makes this path unusable whatever the
  // user's permissions.
  TestSupport::WriteFile(_dir / "plain-file", "x");
  CrashReporter::SetReportFolder(_dir / "plain-file" / "Crashes");
  status.reset();
  CrashReporter::CheckDependencies([&](DependencyStatus s) { status = s; });
  EXPECT_EQ(status, DependencyStatus::UnavailableMissing);
  EXPECT_EQ(Platform::ToString(DependencyStatus::Available), "Available");
}

}  // namespace
