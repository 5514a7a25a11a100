/*
 * Keeps the program's persistent state in QSettings and offers a few system helpers, such as
 * opening web addresses and describing the system. Typed readers return nothing for a missing or
 * unusable value, so callers fall back to defaults instead of acting on damaged data. Settings,
 * window placement, recent photos and the run counter each open a short-lived store object, whose
 * destructor writes pending changes out. The recent photo list is held in memory between its
 * explicit Load and Save, and feeds the menu through captions tagged with list positions.
 */
#include "shell/Settings.h"

#include <sys/statvfs.h>

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>
#include <algorithm>

#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "shell/MessageDialog.h"

namespace vx {

namespace {
// At most this many "Project<i>" indexes are looked at, whatever "Projects"
// claims, so a damaged count cannot keep the start-up busy.
constexpr int kMaxRecentIndexes = 1000;

std::function<bool(const QString&)>& OpenUrlHandler() {
  static std::function<bool(const QString&)> h;
  return h;
}

bool DefaultFileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

QString PlacementName(const QString& form, const char* suffix) { return form + QString::fromLatin1(suffix); }
}  // namespace

QString MakerFolder() { return QString::fromUtf8(uitext::product::kMakerFolder); }
QString AppKey() { return QString::fromUtf8(uitext::product::kAppKey); }

void SetSettingsFolderForTesting(const QString& folder) {
  if (folder.isEmpty()) {
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    const QString base = xdg.isEmpty() ? QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/.config")
                                       : QString::fromLocal8Bit(xdg);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base);
  } else {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  }
}

// --- TAppRegistry -----------------------------------------------------------------

TAppRegistry::TAppRegistry(const QString& appKey)
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, MakerFolder(), appKey)) {}

// Syncing here lets the next store object, or another process, see the values without an explicit
// Flush.
TAppRegistry::~TAppRegistry() { Flush(); }

// Only a malformed file counts as closed; an access error still reports open.
bool TAppRegistry::IsOpen() const { return settings_->status() != QSettings::FormatError; }

bool TAppRegistry::ValueExists(const QString& name) const { return IsOpen() && settings_->contains(name); }

// Values read back from a text settings file arrive as strings, while ones set in this session may
// keep their type, so both forms are accepted. The text "TRUE" gives true and "2" gives nothing,
// whereas a native integer 2 gives true.
std::optional<bool> TAppRegistry::ReadBoolValue(const QString& name) const {
  if (!ValueExists(name)) return std::nullopt;
  const QVariant v = settings_->value(name);
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toLongLong() != 0;
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  const QString s = v.toString().trimmed().toLower();
  if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("-1")) return true;
  if (s == QLatin1String("false") || s == QLatin1String("0")) return false;
  return std::nullopt;
}

std::optional<int> TAppRegistry::ReadIntValue(const QString& name) const {
  if (!ValueExists(name)) return std::nullopt;
  const QVariant v = settings_->value(name);
  if (v.typeId() == QMetaType::Int) return v.toInt();
  // A 64-bit value goes through text like a string does, so one outside the int range, such as
  // 2147483648, fails the conversion and gives nothing instead of being cut to 32 bits.
  if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::LongLong) return std::nullopt;
  bool ok = false;
  const int i = v.toString().trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return i;
}

std::optional<QString> TAppRegistry::ReadStringValue(const QString& name) const {
  if (!ValueExists(name)) return std::nullopt;
  const QVariant v = settings_->value(name);
  // Other types are refused rather than converted; an unquoted value with commas, for example, is
  // read by QSettings as a string list.
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

std::optional<QDateTime> TAppRegistry::ReadDateTimeValue(const QString& name) const {
  if (!ValueExists(name)) return std::nullopt;
  const QVariant v = settings_->value(name);
  QDateTime dt;
  if (v.typeId() == QMetaType::QDateTime)
    dt = v.toDateTime();
  else if (v.typeId() == QMetaType::QString)
    dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
  if (!dt.isValid()) return std::nullopt;
  return dt;
}

void TAppRegistry::WriteBool(const QString& name, bool v) { settings_->setValue(name, v); }
void TAppRegistry::WriteInteger(const QString& name, int v) { settings_->setValue(name, v); }
void TAppRegistry::WriteString(const QString& name, const QString& v) { settings_->setValue(name, v); }
void TAppRegistry::WriteDateTime(const QString& name, const QDateTime& v) {
  // UTC text carries its own zone mark, so the same instant is read back after a change of time
  // zone. Fractions of a second are dropped by this format.
  settings_->setValue(name, v.toUTC().toString(Qt::ISODate));
}
void TAppRegistry::DeleteValue(const QString& name) { settings_->remove(name); }
void TAppRegistry::Flush() { settings_->sync(); }

// --- program settings ---------------------------------------------------------------

TProgramSettings ReadProgramSettings() {
  TProgramSettings s;
  TAppRegistry reg;
  if (!reg.IsOpen()) return s;
  // The struct's initial values serve as the defaults, so a missing or unreadable entry leaves its
  // field unchanged.
  s.ShowReplaceDialog = reg.ReadBool(QString::fromLatin1(setting::kShowReplaceDialog), s.ShowReplaceDialog);
  s.ReplaceResult = reg.ReadInteger(QString::fromLatin1(setting::kReplaceResult), s.ReplaceResult);
  // The stored number could be anything; whatever is neither Yes nor No becomes Yes.
  if (s.ReplaceResult != IDYES && s.ReplaceResult != IDNO) s.ReplaceResult = IDYES;
  s.FastSpeed = reg.ReadBool(QString::fromLatin1(setting::kFastSpeed), s.FastSpeed);
  s.ZorNews = reg.ReadBool(QString::fromLatin1(setting::kZorNewsCheck), s.ZorNews);
  return s;
}

void WriteProgramSettings(const TProgramSettings& s) {
  TAppRegistry reg;
  reg.WriteBool(QString::fromLatin1(setting::kShowReplaceDialog), s.ShowReplaceDialog);
  reg.WriteInteger(QString::fromLatin1(setting::kReplaceResult), s.ReplaceResult);
  reg.WriteBool(QString::fromLatin1(setting::kFastSpeed), s.FastSpeed);
  reg.WriteBool(QString::fromLatin1(setting::kZorNewsCheck), s.ZorNews);
}

// --- placement ------------------------------------------------------------------------

std::optional<TStoredPlacement> ReadStoredPlacement(const QString& formName, const QString& appKey) {
  // QSettings never creates anything by reading.
  TAppRegistry reg(appKey);
  // A store with no keys at all gives nothing, while one holding other values gives a placement
  // whose missing fields are empty. Callers must handle both cases.
  if (!reg.IsOpen() || reg.Store().allKeys().isEmpty()) return std::nullopt;
  TStoredPlacement s;
  s.State = reg.ReadIntValue(PlacementName(formName, "_WS"));
  s.Left = reg.ReadIntValue(PlacementName(formName, "_L"));
  s.Top = reg.ReadIntValue(PlacementName(formName, "_T"));
  s.Width = reg.ReadIntValue(PlacementName(formName, "_W"));
  s.Height = reg.ReadIntValue(PlacementName(formName, "_H"));
  return s;
}

void WriteStoredPlacement(const QString& formName, TWindowState state, int left, int top, int width, int height,
                          const QString& appKey) {
  TAppRegistry reg(appKey);
  if (state == TWindowState::wsNormal) {
    reg.WriteInteger(PlacementName(formName, "_WS"), 0);
    reg.WriteInteger(PlacementName(formName, "_L"), left);
    reg.WriteInteger(PlacementName(formName, "_T"), top);
    reg.WriteInteger(PlacementName(formName, "_W"), width);
    reg.WriteInteger(PlacementName(formName, "_H"), height);
  } else {
    // Only the state is written, so the position and size from the last normal save stay in the
    // store. Any state other than normal is recorded as 2.
    reg.WriteInteger(PlacementName(formName, "_WS"), 2);
  }
}

namespace {
// An unnamed form takes the main form's name, so any other form needs an object name to keep its
// placement apart.
QString FormNameOf(const QWidget* form) {
  const QString n = form->objectName();
  return n.isEmpty() ? QString::fromLatin1(setting::kMainFormName) : n;
}
TScreenArea ScreenAreaOf(const QWidget* form) {
  // Falls back from the form's own screen to the primary one, then to a fixed 1024x768 area, so
  // the placement always has bounds to work with.
  QScreen* s = form->screen();
  if (!s) s = QGuiApplication::primaryScreen();
  const QRect r = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  return {r.left(), r.top(), r.width(), r.height()};
}
}  // namespace

void LoadFormPlacement(QWidget* form, const QString& appKey, TWindowState defaultState) {
  if (!form) return;
  const std::optional<TStoredPlacement> stored = ReadStoredPlacement(FormNameOf(form), appKey);
  const TFormPlacement p =
      ComputeFormPlacement(stored ? &*stored : nullptr, ScreenAreaOf(form), form->width(), form->height(),
                           defaultState, form->minimumWidth(), form->minimumHeight());
  form->resize(p.Width, p.Height);
  form->move(p.Left, p.Top);
  // Drops the maximized and minimized bits but keeps the others, then adds maximized back if the
  // placement asks for it. A form is never restored minimized.
  Qt::WindowStates ws = form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
  if (p.State == TWindowState::wsMaximized) ws |= Qt::WindowMaximized;
  form->setWindowState(ws);
}

void SaveFormPlacement(QWidget* form, const QString& appKey) {
  if (!form) return;
  const Qt::WindowStates ws = form->windowState();
  // Minimized and full-screen windows are stored as maximized too, since their current geometry is
  // not the normal one. The zeros passed below are not written.
  if (ws & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
    WriteStoredPlacement(FormNameOf(form), TWindowState::wsMaximized, 0, 0, 0, 0, appKey);
  } else {
    // x() and y() include the window frame while width() and height() do not, which matches the
    // move() and resize() used on loading.
    WriteStoredPlacement(FormNameOf(form), TWindowState::wsNormal, form->x(), form->y(), form->width(),
                         form->height(), appKey);
  }
}

// --- recent photos --------------------------------------------------------------------

void TRecentPhotos::Add(const QString& path) {
  if (path.isEmpty()) return;
  // Removing first moves a known path to the front instead of listing it twice. The match ignores
  // case: adding "B" to [a, b] gives [B, a]. The oldest entries then fall off the end.
  Remove(path);
  items_.prepend(path);
  while (items_.size() > kMaxCount) items_.removeLast();
}

void TRecentPhotos::Remove(const QString& path) {
  const int i = IndexOfText(path, &items_);
  if (i >= 0) items_.removeAt(i);
}

void TRecentPhotos::Load(const TFileExists& fileExists) {
  items_.clear();
  const TFileExists exists = fileExists ? fileExists : TFileExists(DefaultFileExists);
  TAppRegistry reg;
  if (!reg.IsOpen()) return;
  // A negative count simply runs no turns of the loop, leaving the list empty.
  const int n = std::min(reg.ReadInteger(QString::fromLatin1(setting::kProjects), 0), kMaxRecentIndexes);
  // Missing files do not use up places, so the search continues past them until the list is full
  // or the indexes run out.
  for (int i = 0; i < n && items_.size() < kMaxCount; ++i) {
    const std::optional<QString> path =
        reg.ReadStringValue(QString::fromLatin1(setting::kProjectPrefix) + QString::number(i));
    // A gap, an empty path or a repeat differing only in case is skipped; the stored order, newest
    // first, is kept.
    if (!path || path->isEmpty() || IndexOfText(*path, &items_) >= 0) continue;
    if (exists(*path)) items_.append(*path);
  }
}

void TRecentPhotos::Save() const {
  TAppRegistry reg;
  // Indexes past the new count may remain in the store from a longer list; Load stops at this
  // count and does not read them.
  reg.WriteInteger(QString::fromLatin1(setting::kProjects), Count());
  for (int i = 0; i < Count(); ++i)
    reg.WriteString(QString::fromLatin1(setting::kProjectPrefix) + QString::number(i), items_[i]);
}

TRecentPhotos& RecentPhotos() {
  static TRecentPhotos list;
  return list;
}

// Two numbers run side by side: the caption counts the files found, the tag keeps the position in
// the input list. With the second of three files missing, the entries are "&1. a.jpg" with tag 0
// and "&2. c.jpg" with tag 2.
std::vector<TRecentMenuEntry> RecentPhotoMenuEntries(const QStringList& items,
                                                     const TRecentPhotos::TFileExists& fileExists) {
  const TRecentPhotos::TFileExists exists = fileExists ? fileExists : TRecentPhotos::TFileExists(DefaultFileExists);
  std::vector<TRecentMenuEntry> out;
  int a = 1;
  for (int i = 0; i < items.size() && a <= TRecentPhotos::kMaxCount; ++i) {
    if (!exists(items[i])) continue;
    QString name = items[i];
    // Either kind of slash ends the folder part. With neither, the result is -1 and mid(0) keeps
    // the whole name.
    const int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    out.push_back({QStringLiteral("&") + QString::number(a) + QStringLiteral(". ") + name, i});
    ++a;
  }
  return out;
}

bool FillRecentPhotoMenu(const QList<QAction*>& items, const QStringList& photos,
                         const TRecentPhotos::TFileExists& fileExists) {
  // Everything is hidden first, so items left from a longer list do not stay visible when fewer
  // photos remain.
  for (QAction* a : items)
    if (a) a->setVisible(false);
  const std::vector<TRecentMenuEntry> entries = RecentPhotoMenuEntries(photos, fileExists);
  bool any = false;
  for (size_t k = 0; k < entries.size() && k < size_t(items.size()); ++k) {
    QAction* a = items[qsizetype(k)];
    if (!a) continue;
    a->setText(entries[k].Caption);
    // The tag, not the menu position, leads back to the photo, because missing files shift the two
    // apart.
    a->setData(entries[k].Tag);
    a->setVisible(true);
    any = true;
  }
  return any;
}

// --- run counter ----------------------------------------------------------------------

int ReadRunCount() {
  TAppRegistry reg;
  // A missing counter reads as 1, so the first increment stores 2.
  return reg.ReadInteger(QString::fromLatin1(setting::kCountRuns), 1);
}

void IncrementRunCount() {
  TAppRegistry reg;
  if (!reg.IsOpen()) return;
  const int n = reg.ReadInteger(QString::fromLatin1(setting::kCountRuns), 1);
  // A counter at the top of the range stays there instead of wrapping.
  reg.WriteInteger(QString::fromLatin1(setting::kCountRuns), n < INT32_MAX ? n + 1 : n);
}

// --- utilities ------------------------------------------------------------------------

int IndexOfText(const QString& text, const QStringList* list) {
  if (!list) return -1;
  // Both sides are lowered before comparing, and the first match wins; a null list or no match
  // gives -1.
  const QString t = text.toLower();
  for (int i = 0; i < list->size(); ++i)
    if ((*list)[i].toLower() == t) return i;
  return -1;
}

QString FileNameWithoutExt(const QString& path) {
  // The std::string argument selects the platform overload, so this does not call itself.
  return QString::fromStdString(vx::FileNameWithoutExt(path.toStdString()));
}

// Accepts only http and https addresses with a host. Strict parsing rejects malformed text instead
// of repairing it, and a bare host name without a scheme is refused.
bool IsOpenableUrl(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  return !url.host().isEmpty();
}

int OpenURL(const QString& address) {
  // Only a truly empty string returns 0; one made of spaces goes on to the check and comes back as
  // refused.
  if (address.isEmpty()) return 0;
  if (!IsOpenableUrl(address)) return kOpenUrlRefused;
  const QString url = address.trimmed();
  bool ok;
  if (OpenUrlHandler())
    ok = OpenUrlHandler()(url);
  else
    ok = QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
  return ok ? kOpenUrlDone : kOpenUrlFailed;
}

void SetOpenUrlHandlerForTesting(std::function<bool(const QString& url)> handler) {
  OpenUrlHandler() = std::move(handler);
}

int AppMessageBox(const QString& text, int flags, const QString& caption) {
  return MessageBoxDlg(text, flags, caption);
}

// Returns the root file system's identifier in decimal, or an empty string when the query fails,
// so callers must allow for having none.
QString SystemDriveSerial() {
  struct statvfs st {};
  if (statvfs("/", &st) != 0) return QString();
  return QString::number(static_cast<qulonglong>(st.f_fsid));
}

TSystemDescription GetSystemDescription() {
  TSystemDescription d;
  d.Company = QSysInfo::kernelType().isEmpty() ? QStringLiteral("Unknown") : QSysInfo::kernelType();
  // Turns the kernel's lowercase name into a display form: "linux" becomes "Linux".
  if (!d.Company.isEmpty()) d.Company[0] = d.Company[0].toUpper();
  d.System = QSysInfo::prettyProductName();
  d.Edition = QSysInfo::kernelVersion();
  // The system's architecture, not the program's (a 32-bit build on a
  // 64-bit system reports 64-bit).
  const QString arch = QSysInfo::currentCpuArchitecture();
  // Matches by substring: "x86_64" and "arm64" report 64-bit, "i386" and "arm" 32-bit.
  d.Bitness = arch.contains(QLatin1String("64")) ? QStringLiteral("64-bit") : QStringLiteral("32-bit");
  return d;
}

}  // namespace vx
