// Running one piece of a test in a fresh child process, to measure what it
// costs (peak memory, whether it ends) or to send it a signal.
//
// The child is this same test program started again (posix_spawn of
// /proc/self/exe, so no thread of the parent is lost in a fork) with
// --gtest_filter naming the calling test and VELVIX_CHILD_CASE naming the
// case.  The test body begins with
//
//   if (const char* c = vxtest::ChildCase()) std::_Exit(RunMyCase(c));
//
// and the parent calls RunChild(case, deadline).  The result carries the
// child's exit status, whether it had to be killed at the deadline, and its
// peak resident memory from wait4.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vxtest {

inline const char* ChildCase() { return std::getenv("VELVIX_CHILD_CASE"); }

struct ChildResult {
  bool Started = false;
  bool Exited = false;      // ended by itself with an exit status
  int ExitCode = -1;
  int Signal = 0;           // the signal that ended it, 0 when none
  bool KilledAtDeadline = false;
  long PeakKb = 0;          // peak resident memory in KiB
  pid_t Pid = -1;
};

class ChildProcess {
 public:
  // Starts the current test again in a child for `caseName`; `extraEnv`
  // entries ("NAME=value") are added to its environment.
  explicit ChildProcess(const std::string& caseName, const std::vector<std::string>& extraEnv = {}) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("VELVIX_CHILD_CASE=" + caseName);
    for (const auto& e : extraEnv) env.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::string quiet = "--gtest_brief=1";
    char* argv[] = {exe.data(), const_cast<char*>(filter.c_str()), quiet.data(), nullptr};
    result_.Started = posix_spawn(&result_.Pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
  }
  ~ChildProcess() {
    if (result_.Started && !done_) Wait(1);
  }
  pid_t Pid() const { return result_.Pid; }

  // Waits for the child at most `seconds`; kills it at the deadline.
  const ChildResult& Wait(double seconds) {
    if (!result_.Started || done_) return result_;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    struct rusage ru {};
    for (;;) {
      const pid_t r = wait4(result_.Pid, &status, WNOHANG, &ru);
      if (r == result_.Pid) break;
      if (std::chrono::steady_clock::now() >= end) {
        kill(result_.Pid, SIGKILL);
        wait4(result_.Pid, &status, 0, &ru);
        result_.KilledAtDeadline = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done_ = true;
    result_.PeakKb = ru.ru_maxrss;
    if (WIFEXITED(status)) {
      result_.Exited = true;
      result_.ExitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result_.Signal = WTERMSIG(status);
    }
    return result_;
  }

 private:
  ChildResult result_;
  bool done_ = false;
};

// Runs the case to its end (or the deadline) and returns what it cost.
inline ChildResult RunChild(const std::string& caseName, double deadlineSeconds) {
  ChildProcess p(caseName);
  return p.Wait(deadlineSeconds);
}

}  // namespace vxtest
