/*
 * Turns downloaded bytes, stored settings and picture sizes into plain results, without shared
 * state. For an update, DecodeUtf16Response yields text that EvaluateUpdateText splits into lines
 * and compares with the program's version. For news, DecodeNewsText yields text that TNewsFile
 * parses once and DecideNews then queries by name. The due checks at the end both rest on
 * WholeDaysBetween.
 */
#include "shell/OnlineRules.h"

#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <cmath>

namespace vx {

namespace {

// Reads through unsigned char so that a byte of 0x80 or more is not sign-extended when the two
// halves are joined: E9 00 becomes 0x00E9. The caller guarantees that start does not exceed the
// size.
QString Utf16LeFrom(const QByteArray& raw, qsizetype start) {
  const qsizetype units = (raw.size() - start) / 2;
  QString out(units, Qt::Uninitialized);
  const auto* p = reinterpret_cast<const unsigned char*>(raw.constData()) + start;
  for (qsizetype i = 0; i < units; ++i) out[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
  return out;
}

bool IsLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

}  // namespace

std::optional<QString> DecodeUtf16Response(const QByteArray& raw) {
  // The casts matter where char is signed, since a plain 0xFF byte would then compare as -1. A
  // response of just the mark passes and decodes to an empty text, which EvaluateUpdateText
  // reports as failed.
  if (raw.size() < 2 || uchar(raw[0]) != 0xFF || uchar(raw[1]) != 0xFE) return std::nullopt;
  return Utf16LeFrom(raw, 2);
}

QString DecodeNewsText(const QByteArray& raw) {
  const bool mark = raw.size() >= 2 && uchar(raw[0]) == 0xFF && uchar(raw[1]) == 0xFE;
  return Utf16LeFrom(raw, mark ? 2 : 0);
}

QStringList SplitTextLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (IsLineBreak(text[i])) {
      lines << text.mid(start, i - start);
      // CR LF is one break: in "a\r\nb" the CR at 1 ends "a", the LF at 2 is skipped and the next
      // line starts at 3.
      if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < n) lines << text.mid(start);
  return lines;
}

std::optional<float> ParseVersionNumber(const QString& text) {
  const QString t = text.trimmed();
  // A decimal number: sign, digits, one "." and digits, an exponent.
  qsizetype i = 0;
  const qsizetype n = t.size();
  if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
  qsizetype digits = 0;
  while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++digits;
  if (i < n && t[i] == u'.') {
    ++i;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++digits;
  }
  // Digits on either side of the point are enough: "5." and ".5" pass, "." alone does not.
  if (digits == 0) return std::nullopt;
  if (i < n && (t[i] == u'e' || t[i] == u'E')) {
    ++i;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    qsizetype exp = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++exp;
    if (exp == 0) return std::nullopt;
  }
  // Leftover characters reject the whole text, so "4.15.2" stops at its second point and gives
  // nothing.
  if (i != n) return std::nullopt;
  bool ok = false;
  const double d = t.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  const float f = float(d);
  // A value such as 1e39 is finite as a double but beyond the range of a float.
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

bool IsNewerVersion(const QString& listed, const QString& program) {
  if (listed.trimmed() == program.trimmed()) return false;
  const float own = ParseVersionNumber(program).value_or(1.0f);
  // An unreadable listed version takes the program's own number, so the comparison below is false
  // and no update is offered.
  const float other = ParseVersionNumber(listed).value_or(own);
  return own < other;
}

TUpdateCheckResult EvaluateUpdateText(const QString& text, const QString& programVersion) {
  TUpdateCheckResult r;
  if (text.isEmpty()) return r;
  const QStringList lines = SplitTextLines(text);
  r.Outcome = TUpdateOutcome::uoUpToDate;
  // The count is tested first, so lines[0] is not touched in a list that could be empty.
  if (lines.size() < 3 || !IsNewerVersion(lines[0], programVersion)) return r;
  r.Outcome = TUpdateOutcome::uoAvailable;
  r.Version = lines[0];
  // Starts at index 2, leaving out the second line. A file of ten lines gives indexes 2 to 6.
  for (qsizetype i = 2; i < lines.size() && r.Changes.size() < kMaxUpdateChangeLines; ++i) r.Changes << lines[i];
  return r;
}

TNewsFile::TNewsFile(const QString& text) {
  for (const QString& line : SplitTextLines(text)) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0) continue;
    const QString name = line.left(eq).trimmed().toLower();
    if (name.isEmpty() || values_.contains(name)) continue;
    // The value is everything after the first "=", untrimmed. "Active= 1" is stored as " 1", which
    // DecideNews does not accept as "1".
    values_.insert(name, line.mid(eq + 1));
  }
  // The body is looked for in the whole text, its lines joined with CR LF.
  const QString joined = SplitTextLines(text).join(QStringLiteral("\r\n"));
  const qsizetype b = joined.indexOf(QLatin1String(kNewsBeginMarker));
  const qsizetype e = joined.indexOf(QLatin1String(kNewsEndMarker));
  if (b >= 0 && e >= 0 && b < e) {
    const qsizetype from = b + qsizetype(qstrlen(kNewsBeginMarker));
    QString body = from <= e ? joined.mid(from, e - from) : QString();
    qsizetype s = 0, t = body.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (s < t && blank(body[s])) ++s;
    while (t > s && blank(body[t - 1])) --t;
    body_ = body.mid(s, t - s);
  }
}

// A missing name and an empty value both come back empty; HasValue tells them apart.
QString TNewsFile::Value(const QString& name) const { return values_.value(name.toLower()); }
bool TNewsFile::HasValue(const QString& name) const { return values_.contains(name.toLower()); }

// Returns early with Show false at the first rule that fails. Texts may already be filled in by
// then, so Show has to be tested before the other fields are used.
TNewsDecision DecideNews(const TNewsFile& file, int lastShownId, const QString& appKey) {
  TNewsDecision d;
  if (file.Value(QStringLiteral("Active")) != QLatin1String("1")) return d;
  bool ok = false;
  const int id = file.Value(QStringLiteral("NewsID")).trimmed().toInt(&ok);
  // An unreadable NewsID counts as the last one shown and so fails the next test.
  const int newsId = ok ? id : lastShownId;
  if (newsId <= lastShownId) return d;
  d.Title = file.Value(QStringLiteral("Title"));
  d.ButtonCaption = file.Value(QStringLiteral("ButtonCaption"));
  d.Body = file.Body();
  if (d.Title.isEmpty() || d.ButtonCaption.isEmpty() || d.Body.isEmpty()) return d;
  for (int i = 1;; ++i) {
    const QString entry = file.Value(QStringLiteral("IgnoreApp%1").arg(i));
    if (entry.isEmpty()) break;
    // Only the part before the first comma is compared: "abc, note" matches the key "ABC".
    if (entry.section(u',', 0, 0).trimmed().compare(appKey, Qt::CaseInsensitive) == 0) return d;
  }
  auto extra = [&](const char* name) {
    if (!file.HasValue(QLatin1String(name))) return 0;
    // "40" gives 46; a value that is present but unreadable counts as 0 and gives 6.
    return file.Value(QLatin1String(name)).trimmed().toInt() + 6;
  };
  d.AddWidth = extra("FormAddW");
  d.AddHeight = extra("FormAddH");
  d.NewsId = newsId;
  d.Show = true;
  return d;
}

QRect FitNewsPicture(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) return {};
  // The smaller ratio keeps both sides inside the box, and small pictures are enlarged. A 400x100
  // picture in a 300x194 box scales by 0.75 to 300x75, with its top at 59.5 rounded to 60.
  const double scale = std::min(double(boxWidth) / pictureWidth, double(boxHeight) / pictureHeight);
  const int w = std::max(1, int(std::nearbyint(pictureWidth * scale)));
  const int h = std::max(1, int(std::nearbyint(pictureHeight * scale)));
  return QRect(int(std::nearbyint((boxWidth - w) / 2.0)), int(std::nearbyint((boxHeight - h) / 2.0)), w, h);
}

QString NewsPageUrl(const QString& makerRoot, int newsId, const QString& appKey) {
  if (newsId == -1) return {};
  QString root = makerRoot;
  while (root.endsWith(u'/')) root.chop(1);
  // The key is inserted last, because a percent escape in it could otherwise be taken for a
  // placeholder by a following arg.
  return root + QStringLiteral("/news/%1.php?utm_source=softnews&utm_medium=%2&utm_campaign=full")
                    .arg(newsId)
                    .arg(QString::fromUtf8(QUrl::toPercentEncoding(appKey.toLower())));
}

qint64 WholeDaysBetween(const QDateTime& a, const QDateTime& b) {
  // The absolute value means that a stored time in the future, as after the clock was set back,
  // ages like a past one.
  const qint64 ms = std::llabs(a.msecsTo(b));
  return ms / (24LL * 60 * 60 * 1000);
}

bool UpdateCheckDue(const std::optional<QDateTime>& lastCheck, const QDateTime& now) {
  // A missing or invalid time stands for exactly the limit and is therefore due. A check 4 days
  // and 23 hours old counts as 4 days and is not.
  const qint64 days = lastCheck && lastCheck->isValid() ? WholeDaysBetween(*lastCheck, now) : kUpdateCheckDays;
  return days >= kUpdateCheckDays;
}

bool NewsCheckDue(const std::optional<bool>& enabled, const std::optional<QDateTime>& lastStart, const QDateTime& now) {
  if (enabled && !*enabled) return false;
  const qint64 days = lastStart && lastStart->isValid() ? WholeDaysBetween(*lastStart, now) : kNewsCheckDays;
  return days >= kNewsCheckDays;
}

}  // namespace vx
