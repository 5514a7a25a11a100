// Settings storage and small utilities of the shell.
//
// The settings live where the desktop program kept its registry key
// "Software\Zor Software\Glimmora": a QSettings store of organisation
// "Zor Software" and application "Glimmora" (native format; on Linux
// ~/.config/Zor Software/Glimmora.conf).  Every reader returns its default
// when the value is missing or cannot be read as its kind; writers never
// throw.  Tests point the store at a temporary folder with
// SetSettingsFolderForTesting.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shell/MessageDialogRules.h"
#include "shell/PlacementRules.h"

class QSettings;
class QWidget;
class QAction;

namespace vx {

// --- value names ------------------------------------------------------------
namespace setting {
inline constexpr const char* kShowReplaceDialog = "SettingShowReplaceDialog";  // bool, default true
inline constexpr const char* kReplaceResult = "SettingReplaceResult";          // int, default 6
inline constexpr const char* kFastSpeed = "SettingFastSpeed";                  // bool, default true
inline constexpr const char* kZorNewsCheck = "ZorNewsCheck";                   // bool, default true
inline constexpr const char* kCheckUpdates = "CheckUpdates";                   // date and time
inline constexpr const char* kZorNewsLast = "ZorNewsLast";                     // date and time
inline constexpr const char* kZorNewsLastId = "ZorNewsLastId";                 // int, default -1
inline constexpr const char* kCountRuns = "CountRuns";                         // int, default 1
inline constexpr const char* kProjects = "Projects";                           // int, default 0
inline constexpr const char* kProjectPrefix = "Project";                       // + index: text
inline constexpr const char* kMainFormName = "MainForm";  // placement values: + "_WS", "_L", "_T", "_W", "_H"
}  // namespace setting

// The maker folder and the application key (from the UI text table).
QString MakerFolder();  // "Zor Software"
QString AppKey();       // "Glimmora"

// Tests: keep the store below `folder` (an empty folder restores the user's
// own configuration folder).
void SetSettingsFolderForTesting(const QString& folder);

// --- the application key ------------------------------------------------------

// Typed access to the application key (or to another key of the maker
// folder).  Values of the wrong kind read as missing.
class TAppRegistry {
 public:
  explicit TAppRegistry(const QString& appKey = AppKey());
  ~TAppRegistry();
  TAppRegistry(const TAppRegistry&) = delete;
  TAppRegistry& operator=(const TAppRegistry&) = delete;

  // False when the store cannot be read (a damaged or unreadable file).
  bool IsOpen() const;
  bool ValueExists(const QString& name) const;

  // The value, or nothing when missing or not of that kind.  Booleans accept
  // true/false, 1/0 and -1; integers decimal text within 32 bits; date and
  // time ISO 8601 text.
  std::optional<bool> ReadBoolValue(const QString& name) const;
  std::optional<int> ReadIntValue(const QString& name) const;
  std::optional<QString> ReadStringValue(const QString& name) const;
  std::optional<QDateTime> ReadDateTimeValue(const QString& name) const;

  bool ReadBool(const QString& name, bool def) const { return ReadBoolValue(name).value_or(def); }
  int ReadInteger(const QString& name, int def) const { return ReadIntValue(name).value_or(def); }
  QString ReadString(const QString& name, const QString& def = QString()) const {
    return ReadStringValue(name).value_or(def);
  }

  void WriteBool(const QString& name, bool v);
  void WriteInteger(const QString& name, int v);
  void WriteString(const QString& name, const QString& v);
  void WriteDateTime(const QString& name, const QDateTime& v);  // stored as ISO 8601 text, UTC
  void DeleteValue(const QString& name);
  // Writes pending changes to disk (also done on destruction).
  void Flush();

  QSettings& Store() { return *settings_; }

 private:
  std::unique_ptr<QSettings> settings_;
};

// --- the four program settings ------------------------------------------------

struct TProgramSettings {
  bool ShowReplaceDialog = true;  // ask whether to keep the effects for another photo
  int ReplaceResult = IDYES;      // the remembered answer, stored as its number: IDYES (6) keep the effects, IDNO (7) start anew
  bool FastSpeed = true;          // render the preview at preview size
  bool ZorNews = true;            // news check enabled (value ZorNewsCheck)
  friend bool operator==(const TProgramSettings&, const TProgramSettings&) = default;
};
// Defaults first, then each value that is present and readable.  A
// remembered answer other than 6 or 7 reads as 6.
TProgramSettings ReadProgramSettings();
void WriteProgramSettings(const TProgramSettings& s);

// --- window placement ---------------------------------------------------------

// The values named after the form: name + "_WS", "_L", "_T", "_W", "_H".
// Nothing is created when the key is missing (the result is then empty).
std::optional<TStoredPlacement> ReadStoredPlacement(const QString& formName, const QString& appKey = AppKey());
void WriteStoredPlacement(const QString& formName, TWindowState state, int left, int top, int width, int height,
                          const QString& appKey = AppKey());

// Applies the stored placement to a form not yet shown (its objectName names
// the values; an empty name uses "MainForm") on the visible area of its
// screen, never below the form's minimum size (ComputeFormPlacement).
void LoadFormPlacement(QWidget* form, const QString& appKey, TWindowState defaultState);
// Normal state: "_WS" = 0 and the rectangle; minimised or maximised:
// "_WS" = 2 only.
void SaveFormPlacement(QWidget* form, const QString& appKey = AppKey());

// --- recent photos ------------------------------------------------------------

// The recent-photo list: at most 10 full paths, most recent first, no two
// equal without regard to case.
class TRecentPhotos {
 public:
  static constexpr int kMaxCount = 10;
  using TFileExists = std::function<bool(const QString&)>;

  const QStringList& Items() const { return items_; }
  int Count() const { return int(items_.size()); }
  void Clear() { items_.clear(); }
  // To the top; an entry equal without regard to case is removed first; the
  // 11th entry is dropped.
  void Add(const QString& path);
  // Removes the entry equal without regard to case, if any.
  void Remove(const QString& path);

  // Reads "Projects" and "Project<i>", keeping the paths whose file exists
  // (at most 10; duplicates and empty paths skipped; at most 1000 indexes
  // are looked at whatever "Projects" says).
  void Load(const TFileExists& fileExists = {});
  // Writes "Projects" and every "Project<i>".
  void Save() const;

 private:
  QStringList items_;
};
// The process-wide list.
TRecentPhotos& RecentPhotos();

// One visible item of a recent-photo menu: caption "&<n>. <file name>" and
// the index into the list as tag.
struct TRecentMenuEntry {
  QString Caption;
  int Tag = 0;
  friend bool operator==(const TRecentMenuEntry&, const TRecentMenuEntry&) = default;
};
std::vector<TRecentMenuEntry> RecentPhotoMenuEntries(const QStringList& items,
                                                     const TRecentPhotos::TFileExists& fileExists = {});
// Fills the menu items OldPhoto1..OldPhoto10 (given in that order): all
// hidden first, then one per entry above, its tag in data(). Returns whether
// any item is visible.
bool FillRecentPhotoMenu(const QList<QAction*>& items, const QStringList& photos,
                         const TRecentPhotos::TFileExists& fileExists = {});

// --- run counter --------------------------------------------------------------

// "CountRuns", 1 when missing or unreadable: the number of the current run.
int ReadRunCount();
// At the program's end: "CountRuns" = stored value (1 when missing) + 1.
void IncrementRunCount();

// --- utilities ----------------------------------------------------------------

// Index of the first entry equal to text when both are lower-cased by the
// Unicode rules; -1 when none or when list is null.
int IndexOfText(const QString& text, const QStringList* list);
// The file name without folder and extension ("\" and "/" separate).
QString FileNameWithoutExt(const QString& path);

// Results of OpenURL, after the desktop call's convention (above 32: done).
inline constexpr int kOpenUrlDone = 33;
inline constexpr int kOpenUrlRefused = 5;   // not an http or https address
inline constexpr int kOpenUrlFailed = 31;   // no browser took it
// Opens an http or https address in the user's browser (through the desktop
// services, never a shell command).  Empty text: nothing, 0.  Anything else
// (files, other schemes, addresses without a host) is refused.
int OpenURL(const QString& address);
// Tests: receive the addresses instead of the browser (empty: the browser).
void SetOpenUrlHandlerForTesting(std::function<bool(const QString& url)> handler);
// Whether OpenURL would open the address.
bool IsOpenableUrl(const QString& address);

// Forwards to MessageBoxDlg.
int AppMessageBox(const QString& text, int flags, const QString& caption);

// The serial of the volume that holds the system (the file-system id of
// "/"), as an unsigned decimal; empty when unknown.
QString SystemDriveSerial();

// The system description of the error report.
struct TSystemDescription {
  QString Company;  // the system's maker or kind ("Linux")
  QString System;   // the product name ("Debian GNU/Linux 12 (bookworm)")
  QString Edition;  // the kernel version
  QString Bitness;  // "64-bit" or "32-bit": of the system, not the program
};
TSystemDescription GetSystemDescription();

}  // namespace vx
