// The desktop clipboard adapter: blocks under registered names travel
// through QClipboard, other content and oversized blocks are not taken.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "shell/QtClipboard.h"

#include "support/TestApp.h"

namespace vx {
namespace {

QApplication& App() { return testsupport::OwnedTestApp(false); }

TEST(QtClipboard, BlocksTravelUnderTheirFormatNames) {
  App();
  TQtClipboard board;
  TClipboardFormat pages = board.RegisterFormat("NoxExt - Page Collection");
  TClipboardFormat layers = board.RegisterFormat("NoxExt - Layer Collection");
  EXPECT_NE(pages, 0u);
  EXPECT_NE(pages, layers);
  EXPECT_EQ(board.RegisterFormat("NoxExt - Page Collection"), pages);
  EXPECT_EQ(board.RegisterFormat(""), 0u);

  const std::string block("<xml>\0tail", 10);
  ASSERT_TRUE(board.SetData(pages, block));
  EXPECT_TRUE(board.HasFormat(pages));
  EXPECT_FALSE(board.HasFormat(layers));
  std::string got;
  ASSERT_TRUE(board.GetData(pages, 100, got));
  EXPECT_EQ(got, block);
  EXPECT_FALSE(board.GetData(pages, 5, got));  // past the cap: nothing
  EXPECT_TRUE(got.empty());

  QGuiApplication::clipboard()->setText("plain text");
  EXPECT_FALSE(board.HasFormat(pages));
  EXPECT_FALSE(board.GetData(pages, 100, got));
  EXPECT_FALSE(board.SetData(12345, "x"));  // never registered
}

}  // namespace
}  // namespace vx
