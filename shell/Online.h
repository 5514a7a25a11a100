// The online services: the update check and the news check.  Each download
// runs on its own worker thread through Qt Network (HTTPS only, certificates
// checked, at most 3 redirects and only to HTTPS, a size cap and a time
// limit on every download); the results are handed to the GUI thread,
// where the dialogs and the settings are touched.  Whoever owns a worker
// cancels and joins it before it goes away, so no result reaches a freed
// form.
//
// Tests point both sites at a local server with the environment variable
// VELVIX_ONLINE_SITE (an https:// root, read once at the first use) and
// trust their own certificate authority with SetOnlineCaForTesting.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

#include "shell/OnlineRules.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QThread;
class QWidget;

namespace vx {

// --- addresses ---------------------------------------------------------------

// The product's and the maker's site roots (the text table's, or the test
// override when it is set and an https:// address).
QString ProductSiteRoot();
QString MakerSiteRoot();
inline constexpr const char* kOnlineSiteEnv = "VELVIX_ONLINE_SITE";

// --- downloads -------------------------------------------------------------------

inline constexpr qint64 kMaxTextDownload = 64 * 1024;
inline constexpr qint64 kMaxPictureDownload = 4 * 1024 * 1024;
inline constexpr int kMaxRedirects = 3;
inline constexpr int kDownloadTimeoutMs = 20000;

struct TDownload {
  QByteArray Body;
  QString Error;  // empty on success
  bool Ok() const { return Error.isEmpty(); }
};
// One GET on the calling thread (it runs its own event loop): the body of a
// 200 answer of at most maxBytes, or the reason it failed.  Cancelling
// ends it within a few milliseconds.
TDownload HttpGet(const QUrl& url, qint64 maxBytes, const std::atomic<bool>& cancel);

// Tests: the certificate authorities trusted in place of the system's (none:
// the system's), and the time limit of one download.
void SetOnlineCaForTesting(const QList<QSslCertificate>& cas);
void SetOnlineTimeoutForTesting(int ms);

// A job on its own thread.  Destroying the worker cancels the job and waits
// for its thread.
class TOnlineWorker {
 public:
  using TJob = std::function<void(const std::atomic<bool>& cancelled)>;
  explicit TOnlineWorker(TJob job);
  ~TOnlineWorker();
  TOnlineWorker(const TOnlineWorker&) = delete;
  TOnlineWorker& operator=(const TOnlineWorker&) = delete;
  bool Running() const;

 private:
  std::atomic<bool> cancelled_{false};
  std::unique_ptr<QThread> thread_;
};

// --- the update dialog ---------------------------------------------------------------

class TFormUpdate : public QDialog {
  Q_OBJECT
 public:
  explicit TFormUpdate(QWidget* owner = nullptr);
  ~TFormUpdate() override;

  // The first activation's step: starts the download (once).
  void StartCheck();
  // The download's result, on the GUI thread.
  void ShowResult(const TDownload& download);
  // 0 while checking; then 1 failed, 2 up to date, 3 update available.
  int Tag() const { return int(outcome_); }
  bool Cancelled() const { return cancelled_; }
  bool Checking() const { return worker_ && worker_->Running(); }

  QWidget* PanelCheck() const { return panelCheck_; }
  QWidget* PanelClient() const { return panelClient_; }
  QLabel* LabelCheck() const { return labelCheck_; }
  QLabel* LabelVersion() const { return labelVersion_; }
  QLabel* ChangeLabel(int i) const { return changes_[i]; }  // Label1..Label5 as 0..4
  QPushButton* ButtonCancel() const { return buttonCancel_; }
  QPushButton* ButtonMiddle() const { return buttonMiddle_; }
  QPushButton* ButtonClose() const { return buttonClose_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void ShowCheckPanel(const QString& text);
  TUpdateOutcome outcome_ = TUpdateOutcome::uoNone;
  bool firstActive_ = true;
  bool cancelled_ = false;
  std::unique_ptr<TOnlineWorker> worker_;
  QWidget* panelCheck_ = nullptr;
  QWidget* panelClient_ = nullptr;
  QLabel* labelCheck_ = nullptr;
  QLabel* labelTitle_ = nullptr;
  QLabel* labelVersion_ = nullptr;
  QLabel* labelText_ = nullptr;
  QLabel* changes_[kMaxUpdateChangeLines] = {};
  QPushButton* buttonCancel_ = nullptr;
  QPushButton* buttonMiddle_ = nullptr;
  QPushButton* buttonClose_ = nullptr;
};

// --- the news dialog -------------------------------------------------------------------

class TFormNews : public QDialog {
  Q_OBJECT
 public:
  // settingChanged: told the check box's state when the dialog goes away
  // (the owner of the news setting keeps it).
  explicit TFormNews(QWidget* owner = nullptr, std::function<void(bool)> settingChanged = {});
  // When news was filled in: writes ZorNewsLastId and ZorNewsCheck and
  // tells the setting's owner.
  ~TFormNews() override;

  // Fills the dialog; true when the news is to be shown.
  bool FillNews(const TNewsFile& file, const QImage& picture);
  int LastShownNewsId() const { return lastShowNewsId_; }
  void ButtonURLClick();

  QLabel* LabelTitle() const { return labelTitle_; }
  QLabel* Image32() const { return image_; }
  QLabel* LabelTextNews() const { return labelText_; }
  QCheckBox* CheckBox() const { return checkBox_; }
  QPushButton* ButtonURL() const { return buttonUrl_; }
  QPushButton* ButtonClose() const { return buttonClose_; }

 private:
  int lastShowNewsId_ = -1;
  bool shown_ = false;
  std::function<void(bool)> settingChanged_;
  QLabel* labelTitle_ = nullptr;
  QLabel* image_ = nullptr;
  QLabel* labelText_ = nullptr;
  QCheckBox* checkBox_ = nullptr;
  QPushButton* buttonUrl_ = nullptr;
  QPushButton* buttonClose_ = nullptr;
};

// --- the services ------------------------------------------------------------------------

class TOnlineServices : public QObject {
  Q_OBJECT
 public:
  explicit TOnlineServices(QWidget* owner);
  // Cancels and joins whatever still runs.
  ~TOnlineServices() override;

  // After start-up: true when a check was started.
  bool CheckUpdatesIfDue();
  bool CheckNewsIfDue();
  // The menu command: a new update dialog, shown modally.
  void CheckUpdatesNow();
  // The program's end: running downloads cancelled and joined, the update
  // dialog freed.
  void Shutdown();

  // The owner of the news setting, told when the news dialog changes it.
  std::function<void(bool)> NewsSettingChanged;

  TFormUpdate* UpdateDialog() const { return update_; }
  bool NewsRunning() const { return news_ && news_->Running(); }

  // The news downloads' result, on the GUI thread (ShowNews).
  void ShowNews(const QByteArray& text, const QByteArray& picture);

 private:
  QWidget* owner_;
  QPointer<TFormUpdate> update_;
  std::unique_ptr<TOnlineWorker> news_;
};

}  // namespace vx
