// Rules of the update check and the news check, apart from the network and
// the dialogs: decoding the downloaded texts, the version comparison, the
// news file and the schedule kept in the settings.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

// --- texts -----------------------------------------------------------------

// The text of an update file: UTF-16 little-endian after the byte-order
// mark FF FE; an odd last byte is dropped.  Anything that does not begin
// with that mark (an HTML error page, a UTF-8 file, an empty body) is no
// update file: nothing.
std::optional<QString> DecodeUtf16Response(const QByteArray& raw);
// The text of a news file: UTF-16 little-endian, the mark optional.
QString DecodeNewsText(const QByteArray& raw);
// Lines as a text list makes them: CR, LF and CR LF end a line; a last line
// break opens no further line.
QStringList SplitTextLines(const QString& text);

// --- update check ------------------------------------------------------------

// A version written like "4.15" as the number it reads as (one "." at most
// before the fraction, blanks around allowed), in single precision; nothing
// when it is no finite decimal number.
std::optional<float> ParseVersionNumber(const QString& text);
// Whether `listed` (line 1 of the update file) names a version newer than
// the program's: equal after trimming is never newer; otherwise both read as
// numbers (the program's falling back to 1.0, the listed one to the
// program's) and listed must be the greater.
bool IsNewerVersion(const QString& listed, const QString& program);

// The outcome shown by the update dialog (its Tag).
enum class TUpdateOutcome { uoNone = 0, uoFailed = 1, uoUpToDate = 2, uoAvailable = 3 };
struct TUpdateCheckResult {
  TUpdateOutcome Outcome = TUpdateOutcome::uoFailed;
  QString Version;      // line 1 as it stands (update available only)
  QStringList Changes;  // lines 3 to 7 at most (update available only)
};
inline constexpr int kMaxUpdateChangeLines = 5;
// The decoded update file against the program's version.  An empty text
// failed; fewer than three lines or a version not newer: up to date.
TUpdateCheckResult EvaluateUpdateText(const QString& text, const QString& programVersion);

// --- news --------------------------------------------------------------------

inline constexpr const char* kNewsBeginMarker = ">> BEGIN_NEWS_BLOCK";
inline constexpr const char* kNewsEndMarker = ">> END_NEWS_BLOCK";

// A news file: its name = value lines and its body.
class TNewsFile {
 public:
  explicit TNewsFile(const QString& text);
  // The value of the first line with that name (case ignored); empty when none.
  QString Value(const QString& name) const;
  bool HasValue(const QString& name) const;
  // Between the first begin marker and the first end marker, trimmed of
  // blanks and line breaks; empty when either is missing or out of order.
  const QString& Body() const { return body_; }

 private:
  QMap<QString, QString> values_;  // lower-cased names
  QString body_;
};

// What the news dialog shows, when it shows anything.
struct TNewsDecision {
  bool Show = false;
  QString Title;
  QString ButtonCaption;
  QString Body;
  int AddWidth = 0;   // FormAddW + 6 when present
  int AddHeight = 0;  // FormAddH + 6 when present
  int NewsId = -1;    // the number to remember as shown
};
// Active exactly "1", a NewsID above the last shown, a title, a button
// caption and a body, and no IgnoreApp1, IgnoreApp2, ... (looked at while
// they follow without gaps) whose first word is this program's key.
TNewsDecision DecideNews(const TNewsFile& file, int lastShownId, const QString& appKey);

// The picture fitted into the box's width by `boxHeight` pixels, keeping
// its aspect, centred, rounded (halves to even); an empty rectangle for an empty picture.
inline constexpr int kNewsPictureBoxHeight = 194;
QRect FitNewsPicture(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight = kNewsPictureBoxHeight);

// The page of one news item on the maker's site: root + "/news/<id>.php"
// with the campaign keys; empty for id -1.
QString NewsPageUrl(const QString& makerRoot, int newsId, const QString& appKey);

// --- schedule ------------------------------------------------------------------

// Whole days between two times (truncated, absolute).
qint64 WholeDaysBetween(const QDateTime& a, const QDateTime& b);
inline constexpr int kUpdateCheckDays = 5;
inline constexpr int kNewsCheckDays = 2;
// Due when absent or at least 5 whole days old.
bool UpdateCheckDue(const std::optional<QDateTime>& lastCheck, const QDateTime& now);
// Off when the setting exists and is false; else due when absent or at least
// 2 whole days old.
bool NewsCheckDue(const std::optional<bool>& enabled, const std::optional<QDateTime>& lastStart, const QDateTime& now);

}  // namespace vx
