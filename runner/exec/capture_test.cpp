/*
 * Checks that output reaches the capture buffer of the test it belongs to, and that abort reports
 * go the same way with the expected text. Most tests open a capture on their own thread, print or
 * abort there or on a spawned thread, and compare the buffer afterwards. Spawned threads are
 * joined before the buffer is read, so the expected text does not depend on scheduling.
 */
#include "runner/exec/capture.hpp"

#include <gtest/gtest.h>

#include <iostream>

#include "runner/exec/abort_report.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/thread_name.hpp"

namespace runner {
namespace {

// Captures the calling thread for the scope of one test.
class CaptureScope {
 public:
  CaptureScope() { install_capturing_streams(); }

  std::string text() const { return m_buffer->contents(); }

 private:
  // Must stay declared before m_scope, which is initialised from it; members are initialised in
  // declaration order.
  SharedCapture m_buffer = std::make_shared<CaptureBuffer>();
  ThreadCaptureScope m_scope{m_buffer};
};

TEST(Capture, EveryStreamAndStartedThreadsLandInOrder) {
  CaptureScope scope;
  std::cout << "one " << 1 << '\n';
  std::cerr << "two\n";
  print_out("three\n");
  std::clog << "four" << std::endl;
  // The inner thread takes its target from the outer one, so this also covers capture handed on
  // through two levels. Each join comes before the next print, which fixes the order of the lines.
  spawn_captured([] {
    std::cout << "five\n";
    spawn_captured([] { print_err("six\n"); }).join();
  }).join();
  print_err("seven\n");
  EXPECT_EQ(scope.text(), "one 1\ntwo\nthree\nfour\nfive\nsix\nseven\n");
}

TEST(Capture, ThreadsOfOtherTestsKeepTheirOwnBuffers) {
  auto first = std::make_shared<CaptureBuffer>();
  auto second = std::make_shared<CaptureBuffer>();
  install_capturing_streams();
  auto write_many = [](SharedCapture into, char letter) {
    const ThreadCaptureScope scope(std::move(into));
    // One insertion per letter gives the two threads many chances to interleave on the shared
    // std::cout.
    for (int i = 0; i < 200; ++i) {
      std::cout << letter;
    }
  };
  std::jthread a(write_many, first, 'a');
  std::jthread b(write_many, second, 'b');
  a.join();
  b.join();
  EXPECT_EQ(first->contents(), std::string(200, 'a'));
  EXPECT_EQ(second->contents(), std::string(200, 'b'));
}

TEST(AbortReport, FormatIsExact) {
  EXPECT_EQ(format_abort_report("stdin_body_accepted", 4242, {"tests/new_alarm_intake.cpp", 61, 9},
                                "exit status ExitStatus(1)", "note: x\n"),
            "\nthread 'stdin_body_accepted' (4242) panicked at "
            "tests/new_alarm_intake.cpp:61:9:\nexit status ExitStatus(1)\nnote: x\n");
}

TEST(AbortReport, GoesIntoTheCaptureWithTheNoteOnlyOnce) {
  CaptureScope first;
  set_thread_name("worker_one");
  write_abort_report(
      std::make_exception_ptr(TestAbort("first failure", std::source_location::current())));
  const std::string report = first.text();
  EXPECT_EQ(report.rfind("\nthread 'worker_one' (", 0), 0u) << report;
  EXPECT_NE(report.find("capture_test.cpp:"), std::string::npos) << report;
  EXPECT_NE(report.find(":\nfirst failure\n"), std::string::npos) << report;

  // Whichever report came first in this process had the note; this one cannot.
  CaptureScope second;
  // An int is neither a TestAbort nor a std::exception, so the report falls back to the
  // placeholder.
  write_abort_report(std::make_exception_ptr(42));
  EXPECT_EQ(second.text().find("TEST_BACKTRACE"), std::string::npos);
  EXPECT_NE(second.text().find(std::string(non_text_payload) + "\n"), std::string::npos);
  // The name belongs to the thread running the tests, so it is cleared for those that follow.
  set_thread_name({});
}

// The helper does not inherit a name from its starter, and its abort ends only that thread, so the
// test goes on to read the report.
TEST(AbortReport, UnnamedThreadsSayUnnamed) {
  CaptureScope scope;
  spawn_captured([] { abort_test("inside a helper thread"); }).join();
  EXPECT_EQ(scope.text().rfind("\nthread '<unnamed>' (", 0), 0u) << scope.text();
  EXPECT_NE(scope.text().find("inside a helper thread\n"), std::string::npos);
}

}  // namespace
}  // namespace runner
