// The ground of a main-window test: the application, a program folder of
// the test's own (VELVIX_TEST_TMP/<area>/<test name>/prog, with the
// favourites category), the per-user and settings folders beside it, an
// empty recent list, the photo the window starts on, and every message box
// answered and recorded.  What a test adds to the program folder, to the
// window or to the hooks it does after SetUp; TearDown closes the window
// and lifts every hook the window tests set.
#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap32.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"

namespace vx::testsupport {

class TMainWindowTest : public ::testing::Test {
 protected:
  // `area` names the test program's folder below VELVIX_TEST_TMP; `styled`
  // gives the application the program's style and palette (when this test
  // program makes it first).
  explicit TMainWindowTest(std::string area, bool styled = false) : area_(std::move(area)), styled_(styled) {}

  void SetUp() override;
  void TearDown() override;

  // Writes the photo into the test's folder as `name` and makes it the one
  // the window starts on (photoPath).
  void SavePhoto(const TBitmap32& photo, const std::string& name);
  // A window on photoPath for a screen of that size, started.
  std::unique_ptr<TMainWindow> NewWindow(QSize screen);
  // NewWindow without the work that runs beside the tests: no news or
  // start-up checks, no thumbnail rendering.
  std::unique_ptr<TMainWindow> NewQuietWindow(QSize screen);
  // The test's own window (w), started, 1200 x 800 and shown with its
  // preview composed, as the layer and text pages are tried.
  TMainWindow& ShowWindow(QSize screen);

  std::filesystem::path root;  // the test's folder
  std::filesystem::path prog;  // the program folder in it
  std::string photoPath;
  std::unique_ptr<TMainWindow> w;
  // Every message box's text and request, in order.
  std::vector<std::string> messages;
  std::vector<TMessageRequest> requests;
  // A message box takes the first of `answers` while there are any, then
  // `answer`.
  std::vector<int> answers;
  int answer = IDYES;

 private:
  std::string area_;
  bool styled_;
};

}  // namespace vx::testsupport
