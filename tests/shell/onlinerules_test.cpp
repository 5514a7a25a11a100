// Rules of the update and news checks: decoding, versions, the news file
// and the schedule.
#include <gtest/gtest.h>

#include "shell/OnlineRules.h"

namespace vx {
namespace {

// Builds the bytes by hand, low byte first, so the decoder is not tested against another decoder:
// U+0434 becomes 34 04. Passing false for mark leaves out the leading FF FE.
QByteArray Utf16Le(const QString& s, bool mark = true) {
  QByteArray b;
  if (mark) b.append("\xFF\xFE", 2);
  for (QChar c : s) {
    b.append(char(c.unicode() & 0xFF));
    b.append(char(c.unicode() >> 8));
  }
  return b;
}

TEST(OnlineDecode, OnlyUtf16WithTheMarkIsAnUpdateFile) {
  EXPECT_EQ(DecodeUtf16Response(Utf16Le(u"4.20\r\nдата"_qs)), u"4.20\r\nдата"_qs);
  // An odd last byte is dropped.
  EXPECT_EQ(DecodeUtf16Response(Utf16Le(u"AB"_qs) + "x"), u"AB"_qs);
  // The mark alone is a valid, empty text. Comparing with QString() also requires the optional to
  // hold a value, unlike the inputs below, which must give none.
  EXPECT_EQ(DecodeUtf16Response(QByteArray("\xFF\xFE", 2)), QString());
  // Rejected in turn: nothing, half a mark, an HTML page, UTF-8 with its own mark, unmarked UTF-16
  // and the big-endian mark. The last needs its explicit length because it contains a zero byte,
  // and the UTF-8 literal is split so that the hex escape does not swallow the 4.
  for (const QByteArray& raw : {QByteArray(), QByteArray("\xFF", 1), QByteArray("<html><body>404</body></html>"),
                                QByteArray("\xEF\xBB\xBF" "4.20\r\n"), Utf16Le(u"4.20"_qs, false),
                                QByteArray("\xFE\xFF\x00\x34", 4)})
    EXPECT_FALSE(DecodeUtf16Response(raw).has_value()) << raw.toHex().toStdString();
  // The news file may come without its mark.
  EXPECT_EQ(DecodeNewsText(Utf16Le(u"Active=1"_qs, false)), u"Active=1"_qs);
  // The mark must not stay in the text, or it would become part of the first key.
  EXPECT_EQ(DecodeNewsText(Utf16Le(u"Active=1"_qs, true)), u"Active=1"_qs);
}

TEST(OnlineDecode, LinesEndAtCrLfOrEither) {
  EXPECT_EQ(SplitTextLines(u"a\r\nb\nc\rd"_qs), (QStringList{"a", "b", "c", "d"}));
  // CR LF is one break, so only the doubled pair gives an empty entry. The closing break does not
  // add another.
  EXPECT_EQ(SplitTextLines(u"a\r\n\r\nb\r\n"_qs), (QStringList{"a", "", "b"}));
  EXPECT_TRUE(SplitTextLines(QString()).isEmpty());
}

TEST(OnlineVersion, ComparedAsNumbersAfterTheExactMatch) {
  struct Case {
    const char* listed;
    bool newer;
  };
  // Versions are read as decimal fractions, not as dotted parts: 4.2 is above 4.15, and 4.150
  // equals it. Text that is not wholly a number, or not a finite one (1e400 overflows a double),
  // is never newer.
  const Case cases[] = {
      {"4.15", false},  {" 4.15 ", false}, {"4.150", false}, {"4.2", true},   {"4.16", true},
      {"5", true},      {"4.1", false},    {"3.99", false},  {"4,2", false},  {"4.2.1", false},
      {"", false},      {"abc", false},    {"nan", false},   {"inf", false},  {"1e400", false},
      {"4.15beta", false}, {"10.0", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(QString::fromUtf8(c.listed), "4.15"), c.newer) << c.listed;
  // A program version that reads as no number counts as 1.0.
  EXPECT_TRUE(IsNewerVersion("1.5", "x"));
  EXPECT_FALSE(IsNewerVersion("0.5", "x"));
}

TEST(OnlineVersion, UpdateFileOutcomes) {
  EXPECT_EQ(EvaluateUpdateText(QString(), "4.15").Outcome, TUpdateOutcome::uoFailed);
  // 4.20 is above 4.15, yet without a third line there are no changes to show and the result is up
  // to date.
  EXPECT_EQ(EvaluateUpdateText("4.20\r\n2026-01-01", "4.15").Outcome, TUpdateOutcome::uoUpToDate);
  EXPECT_EQ(EvaluateUpdateText("4.15\r\nd\r\nc", "4.15").Outcome, TUpdateOutcome::uoUpToDate);
  const TUpdateCheckResult r =
      EvaluateUpdateText("4.2\r\nd\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n", "4.15");
  EXPECT_EQ(r.Outcome, TUpdateOutcome::uoAvailable);
  EXPECT_EQ(r.Version, "4.2");
  // Changes start at the third line and stop after five, so 6, 7 and 8 are dropped.
  EXPECT_EQ(r.Changes, (QStringList{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(EvaluateUpdateText("4.2\r\nd\r\nодна", "4.15").Changes, QStringList{u"одна"_qs});
}

// The default body opens with a line break because the heads passed in, such as kGood, end without
// one.
QString News(const QString& head, const QString& body = u"\r\n>> BEGIN_NEWS_BLOCK\r\n  Текст\r\nвторой\r\n\r\n>> END_NEWS_BLOCK\r\n"_qs) {
  return head + body;
}
const QString kGood = u"Active=1\r\nNewsID=7\r\nTitle=Скидки\r\nButtonCaption=Купить"_qs;

TEST(OnlineNews, FileValuesAndBody) {
  const TNewsFile f(News(u"title=first\r\nTITLE=second\r\nkey = spaced\r\n=nameless"_qs));
  // Keys match in any letter case and the first one wins, so "second" is ignored. The key is
  // trimmed, but its value keeps its leading space.
  EXPECT_EQ(f.Value("Title"), "first");
  EXPECT_EQ(f.Value("key"), " spaced");
  EXPECT_EQ(f.Body(), u"Текст\r\nвторой"_qs);
  EXPECT_TRUE(TNewsFile(u"a=1\r\n>> END_NEWS_BLOCK\r\nx\r\n>> BEGIN_NEWS_BLOCK\r\n"_qs).Body().isEmpty());
  EXPECT_TRUE(TNewsFile(u">> BEGIN_NEWS_BLOCK x"_qs).Body().isEmpty());
}

TEST(OnlineNews, ShownOnlyWhenActiveNewAndComplete) {
  const QString app = "Glimmora";
  struct Case {
    QString text;
    int last;
    bool shown;
  };
  // An item must have an id above the last one shown, and Active must be exactly "1", with no
  // trailing space. IgnoreApp entries are read from 1 up to the first gap, and the part before the
  // comma must equal the whole program name in any letter case.
  const Case cases[] = {
      {News(kGood), -1, true},
      {News(kGood), 6, true},
      {News(kGood), 7, false},  // shown once
      {News(kGood), 9, false},
      {News(u"Active=0\r\nNewsID=7\r\nTitle=t\r\nButtonCaption=b"_qs), -1, false},
      {News(u"Active=1 \r\nNewsID=7\r\nTitle=t\r\nButtonCaption=b"_qs), -1, false},
      {News(u"Active=1\r\nNewsID=x\r\nTitle=t\r\nButtonCaption=b"_qs), -1, false},  // no number: the last shown
      {News(u"Active=1\r\nNewsID=7\r\nButtonCaption=b"_qs), -1, false},
      {News(u"Active=1\r\nNewsID=7\r\nTitle=t"_qs), -1, false},
      {News(kGood, u"\r\n>> END_NEWS_BLOCK\r\nx\r\n>> BEGIN_NEWS_BLOCK\r\n"_qs), -1, false},
      {News(kGood, u"\r\n>> BEGIN_NEWS_BLOCK\r\n \r\n>> END_NEWS_BLOCK\r\n"_qs), -1, false},
      {News(kGood + u"\r\nIgnoreApp1=Other,x\r\nIgnoreApp2=glimmora,y"_qs), -1, false},
      {News(kGood + u"\r\nIgnoreApp2=Glimmora,y"_qs), -1, true},  // no 1: 2 is not looked at
      {News(kGood + u"\r\nIgnoreApp1=Glimmoras,y"_qs), -1, true},
      {QString(), -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(DecideNews(TNewsFile(c.text), c.last, app).Show, c.shown) << c.text.toStdString();
  // A size key that is present gets 6 added: 10 gives 16, and the unreadable "zz" counts as 0 and
  // gives 6. Without the key the result stays 0, as the last check shows.
  const TNewsDecision d = DecideNews(TNewsFile(News(kGood + u"\r\nFormAddW=10\r\nFormAddH=zz"_qs)), -1, app);
  EXPECT_EQ(d.NewsId, 7);
  EXPECT_EQ(d.Title, u"Скидки"_qs);
  EXPECT_EQ(d.ButtonCaption, u"Купить"_qs);
  EXPECT_EQ(d.AddWidth, 16);
  EXPECT_EQ(d.AddHeight, 6);
  EXPECT_EQ(DecideNews(TNewsFile(News(kGood)), -1, app).AddWidth, 0);
}

TEST(OnlineNews, PictureFitAndPage) {
  // The picture is scaled into a box 400 wide and 194 high and centred. Here the width halves to
  // 400, the height becomes 97, and the top is (194 - 97) / 2, rounded down to 48.
  EXPECT_EQ(FitNewsPicture(800, 194, 400), QRect(0, 48, 400, 97));
  EXPECT_EQ(FitNewsPicture(100, 388, 400), QRect(175, 0, 50, 194));
  EXPECT_EQ(FitNewsPicture(400, 194, 400), QRect(0, 0, 400, 194));
  EXPECT_TRUE(FitNewsPicture(0, 10, 400).isEmpty());
  EXPECT_EQ(NewsPageUrl("https://z.example/", 12, "Glimmora"),
            "https://z.example/news/12.php?utm_source=softnews&utm_medium=glimmora&utm_campaign=full");
  EXPECT_TRUE(NewsPageUrl("https://z.example", -1, "Glimmora").isEmpty());
}

TEST(OnlineSchedule, WholeDaysSinceTheLastCheck) {
  const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
  // A negative argument gives a time after now, which stands for a clock that was set back.
  const auto ago = [&](qint64 secs) { return std::optional<QDateTime>(now.addSecs(-secs)); };
  constexpr qint64 day = 86400;
  EXPECT_TRUE(UpdateCheckDue(std::nullopt, now));
  EXPECT_FALSE(UpdateCheckDue(ago(5 * day - 1), now));
  EXPECT_TRUE(UpdateCheckDue(ago(5 * day), now));
  EXPECT_TRUE(UpdateCheckDue(ago(-5 * day), now));  // a clock set back: absolute
  // A stored but invalid time counts like no stored time.
  EXPECT_TRUE(UpdateCheckDue(std::optional<QDateTime>(QDateTime()), now));

  EXPECT_TRUE(NewsCheckDue(std::nullopt, std::nullopt, now));
  // An explicit false wins even when no check has been recorded, while an unset choice still lets
  // the check run.
  EXPECT_FALSE(NewsCheckDue(false, std::nullopt, now));
  EXPECT_TRUE(NewsCheckDue(true, ago(2 * day), now));
  EXPECT_FALSE(NewsCheckDue(true, ago(2 * day - 1), now));  // two whole days must have passed
  EXPECT_FALSE(NewsCheckDue(std::nullopt, ago(3600), now));
  EXPECT_EQ(WholeDaysBetween(now, now.addSecs(3 * day + 100)), 3);
}

}  // namespace
}  // namespace vx
