/*
 * Checks for program updates and for news in the background and shows what was found.
 * TOnlineServices decides whether a check is due and starts it; a TOnlineWorker thread then runs
 * HttpGet, which blocks that thread only, and posts the bytes back as a queued call. Settings,
 * dialogs and the decoding of the answers are handled on the GUI thread. A worker's job holds a
 * raw pointer to the object that owns the worker, so the worker has to be destroyed, and thereby
 * joined, before that object's other parts go. The test options are the data shared between
 * threads and sit behind one mutex.
 */
#include "shell/Online.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPushButton>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "shell/EditorDialogs.h"
#include "shell/Settings.h"
#include "shell/Style.h"
#include "shell/ThumbnailGrid.h"

namespace vx {

namespace {

// The test override of both site roots, read once.
const QString& SiteOverride() {
  // Later changes of the variable have no effect. A value that is not a full https address, such
  // as a plain http one, counts as not set, and both sites then keep their own roots.
  static const QString root = [] {
    const QString v = qEnvironmentVariable(kOnlineSiteEnv).trimmed();
    const QUrl u(v);
    return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty() ? v : QString();
  }();
  return root;
}

// Guards the two variables below: the setters may run on one thread while a worker reads them on
// another.
QMutex g_optionsMutex;
QList<QSslCertificate> g_testCas;
int g_timeoutMs = kDownloadTimeoutMs;

QSslConfiguration ClientTlsConfiguration() {
  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
  QMutexLocker lock(&g_optionsMutex);
  // The list replaces the system's authorities rather than adding to them, so with a test
  // authority set, ordinary sites no longer verify.
  if (!g_testCas.isEmpty()) conf.setCaCertificates(g_testCas);
  return conf;
}

int TimeoutMs() {
  QMutexLocker lock(&g_optionsMutex);
  return g_timeoutMs;
}

// HttpGet applies this test to the first address and to every redirect target, so a redirect
// cannot lead a download off HTTPS.
bool IsHttps(const QUrl& u) { return u.isValid() && u.scheme() == QLatin1String("https") && !u.host().isEmpty(); }

// One request, no redirect followed: the body, or a redirect target, or an error.
struct TOneGet {
  TDownload Result;
  // When this is not empty the request ended in a redirect and Result is still blank. Result.Ok()
  // would then read as true, so RedirectTo has to be looked at first.
  QUrl RedirectTo;
};

// Turns Qt's asynchronous reply into a blocking call with a local event loop. Every early end goes
// through fail, which aborts the reply; the abort makes it emit finished, and that quits the loop.
TOneGet GetOnce(QNetworkAccessManager& nam, const QUrl& url, qint64 maxBytes, const std::atomic<bool>& cancel) {
  TOneGet out;
  QNetworkRequest req(url);
  // Redirects are left to HttpGet, which counts them and checks the scheme of each target before
  // anything is sent there.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  req.setSslConfiguration(ClientTlsConfiguration());
  const int timeout = TimeoutMs();
  // This limit is about a transfer that stalls; the deadline timer below bounds the whole request,
  // so a server that keeps sending a few bytes cannot hold it open.
  req.setTransferTimeout(timeout);
  std::unique_ptr<QNetworkReply> reply(nam.get(req));
  QByteArray body;
  QString error;
  auto fail = [&](const QString& why) {
    // The first reason is kept, since several checks can fail one after the other before the loop
    // ends.
    if (error.isEmpty()) error = why;
    reply->abort();
  };
  // The loop is the context object of the connections below and is declared after body, error and
  // reply. It is therefore destroyed before them, which cuts the connections while the captured
  // variables still exist.
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
    // A declared length over the cap ends the request before the body is collected. The header may
    // be missing, so the bytes that arrive are counted as well.
    const QVariant len = reply->header(QNetworkRequest::ContentLengthHeader);
    if (len.isValid() && len.toLongLong() > maxBytes) fail(QStringLiteral("the answer is too large"));
  });
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
    body += reply->readAll();
    if (body.size() > maxBytes) fail(QStringLiteral("the answer is too large"));
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { fail(QStringLiteral("no answer in time")); });
  deadline.start(timeout);
  QTimer poll;
  // The cancel flag is a plain atomic that cannot wake an event loop, so it is polled every 20 ms;
  // that interval is about how long a cancelled job goes on.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (cancel.load()) fail(QStringLiteral("cancelled"));
  });
  poll.start(20);
  // If the reply has already finished, its signal will not come again and the loop would have
  // nothing to quit it.
  if (!reply->isFinished()) loop.exec();
  poll.stop();
  deadline.stop();
  // Tested before the reply's own error, because an aborted reply reports only a cancelled
  // operation and would hide the real reason.
  if (!error.isEmpty()) {
    out.Result.Error = error;
    return out;
  }
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A 3xx answer without a target falls through and ends as an error, since only status 200 is
  // accepted below.
  if (status >= 300 && status < 400) {
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (target.isValid()) {
      // The target may be relative, so it is resolved against the address just requested.
      out.RedirectTo = url.resolved(target.toUrl());
      return out;
    }
  }
  if (reply->error() != QNetworkReply::NoError) {
    out.Result.Error = reply->errorString();
    return out;
  }
  if (status != 200) {
    out.Result.Error = QStringLiteral("HTTP %1").arg(status);
    return out;
  }
  // Takes what arrived after the last readyRead, which is why the cap is tested once more.
  body += reply->readAll();
  if (body.size() > maxBytes) {
    out.Result.Error = QStringLiteral("the answer is too large");
    return out;
  }
  out.Result.Body = std::move(body);
  return out;
}

}  // namespace

QString ProductSiteRoot() {
  return SiteOverride().isEmpty() ? QString::fromUtf8(uitext::address::kProductSiteRoot) : SiteOverride();
}
QString MakerSiteRoot() {
  return SiteOverride().isEmpty() ? QString::fromUtf8(uitext::address::kMakerSiteRoot) : SiteOverride();
}

void SetOnlineCaForTesting(const QList<QSslCertificate>& cas) {
  QMutexLocker lock(&g_optionsMutex);
  g_testCas = cas;
}
void SetOnlineTimeoutForTesting(int ms) {
  QMutexLocker lock(&g_optionsMutex);
  // Zero or a negative value restores the normal 20000 ms.
  g_timeoutMs = ms > 0 ? ms : kDownloadTimeoutMs;
}

TDownload HttpGet(const QUrl& url, qint64 maxBytes, const std::atomic<bool>& cancel) {
  // Created here because a network manager belongs to the thread that made it, and this function
  // runs on the worker's thread.
  QNetworkAccessManager nam;
  nam.setProxy(QNetworkProxy::NoProxy);
  QUrl at = url;
  // Each hop is a new GetOnce with its own time limit, so a chain of four requests may take up to
  // four times that limit.
  for (int redirects = 0;; ++redirects) {
    if (cancel.load()) return {{}, QStringLiteral("cancelled")};
    if (!IsHttps(at)) return {{}, QStringLiteral("not an HTTPS address: %1").arg(at.toString())};
    TOneGet one = GetOnce(nam, at, maxBytes, cancel);
    if (one.RedirectTo.isEmpty()) return std::move(one.Result);
    // With kMaxRedirects at 3, redirects 0, 1 and 2 are followed; a redirect in answer to the
    // fourth request is the error.
    if (redirects == kMaxRedirects) return {{}, QStringLiteral("too many redirects")};
    at = one.RedirectTo;
  }
}

// --- worker ---------------------------------------------------------------------------------

TOnlineWorker::TOnlineWorker(TJob job) {
  // The job gets a reference to cancelled_, a member declared before thread_ and so ready when the
  // thread starts. The worker must stay at its address while the job runs, which is why it cannot
  // be copied.
  thread_.reset(QThread::create([this, job = std::move(job)] { job(cancelled_); }));
  thread_->start();
}

TOnlineWorker::~TOnlineWorker() {
  // The flag must be set before the wait, or the wait would last until the download ends by
  // itself. The waiting thread handles no events meanwhile, so a job must post its result queued;
  // a blocking call back to it would deadlock.
  cancelled_ = true;
  thread_->wait();
}

bool TOnlineWorker::Running() const { return thread_->isRunning(); }

// --- update dialog ---------------------------------------------------------------------------

namespace {

QLabel* NewLabel(const QString& text, QWidget* parent, const char* name) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  return l;
}

QPushButton* NewButton(const QString& text, QWidget* parent, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setMinimumHeight(style::kButtonMinHeight + 5);
  b->setMinimumWidth(120);
  return b;
}

}  // namespace

// Builds two panels in one column, of which one is visible at a time: the check panel while
// waiting and for a plain message, the client panel when there is a new version. The version and
// the change lines stay empty until ShowResult fills them.
TFormUpdate::TFormUpdate(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormUpdate"));
  setWindowTitle(QString::fromUtf8(uitext::update::kTitle));
  setModal(true);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);

  panelCheck_ = new QWidget(this);
  panelCheck_->setObjectName(QStringLiteral("PanelCheck"));
  auto* check = new QVBoxLayout(panelCheck_);
  check->setContentsMargins(24, 24, 24, 16);
  labelCheck_ = NewLabel(QString::fromUtf8(uitext::update::kChecking), panelCheck_, "LabelCheck");
  labelCheck_->setAlignment(Qt::AlignCenter);
  labelCheck_->setWordWrap(true);
  check->addStretch(1);
  check->addWidget(labelCheck_);
  check->addStretch(1);
  auto* checkRow = new QHBoxLayout;
  checkRow->addStretch(1);
  buttonCancel_ = NewButton(QString::fromUtf8(uitext::dialog::kCancel), panelCheck_, "ButtonCancel");
  checkRow->addWidget(buttonCancel_);
  checkRow->addStretch(1);
  check->addLayout(checkRow);
  col->addWidget(panelCheck_);

  panelClient_ = new QWidget(this);
  panelClient_->setObjectName(QStringLiteral("PanelClient"));
  auto* client = new QVBoxLayout(panelClient_);
  client->setContentsMargins(24, 18, 24, 16);
  client->setSpacing(4);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);  // the version 8 pixels right of the title
  labelTitle_ = NewLabel(QString::fromUtf8(uitext::product::kTitle), panelClient_, "LabelTitle");
  QFont big = labelTitle_->font();
  big.setPointSize(16);
  big.setBold(true);
  labelTitle_->setFont(big);
  labelVersion_ = NewLabel(QString(), panelClient_, "LabelVersion");
  QFont ver = labelVersion_->font();
  ver.setPointSize(16);
  labelVersion_->setFont(ver);
  labelVersion_->setStyleSheet(QStringLiteral("color: %1;").arg(style::kAccentHover.name()));
  titleRow->addWidget(labelTitle_, 0, Qt::AlignBaseline);
  titleRow->addWidget(labelVersion_, 0, Qt::AlignBaseline);
  titleRow->addStretch(1);
  client->addLayout(titleRow);
  labelText_ = NewLabel(QString::fromUtf8(uitext::update::kNewVersion), panelClient_, "LabelText");
  labelText_->setStyleSheet(QStringLiteral("color: %1;").arg(style::kTextSoft.name()));
  client->addWidget(labelText_);
  client->addSpacing(8);
  // All the change labels are made up front; ShowResult fills those it needs and hides the rest.
  for (int i = 0; i < kMaxUpdateChangeLines; ++i) {
    changes_[i] = new QLabel(panelClient_);
    changes_[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    changes_[i]->setWordWrap(true);
    client->addWidget(changes_[i]);
  }
  client->addStretch(1);
  auto* clientRow = new QHBoxLayout;
  clientRow->addStretch(1);
  buttonMiddle_ = NewButton(QString::fromUtf8(uitext::update::kDownload), panelClient_, "ButtonMiddle");
  buttonMiddle_->setDefault(true);
  buttonClose_ = NewButton(QString::fromUtf8(uitext::update::kRemindLater), panelClient_, "ButtonClose");
  clientRow->addWidget(buttonMiddle_);
  clientRow->addWidget(buttonClose_);
  client->addLayout(clientRow);
  col->addWidget(panelClient_);

  panelClient_->hide();
  resize(460, 300);

  connect(buttonCancel_, &QPushButton::clicked, this, [this] {
    // Stops a result that the worker has already posted: it may still be in the event queue after
    // the worker is gone, and ShowResult drops it on this flag.
    cancelled_ = true;
    worker_.reset();
    reject();
  });
  connect(buttonClose_, &QPushButton::clicked, this, &QDialog::reject);
  connect(buttonMiddle_, &QPushButton::clicked, this, [] {
    OpenURL(QString::fromStdString(uitext::MakeUrl(ProductSiteRoot().toStdString(), uitext::address::kDownloadUpdate)));
  });
}

// Joins the thread while the form is still whole, since the job uses the form's pointer to post
// its result.
TFormUpdate::~TFormUpdate() { worker_.reset(); }

void TFormUpdate::showEvent(QShowEvent* e) {
  // A form can be shown more than once, and a check started while it was hidden also ends up here;
  // firstActive_ makes StartCheck run once for the form's lifetime.
  QDialog::showEvent(e);
  StartCheck();
}

void TFormUpdate::StartCheck() {
  if (!firstActive_) return;
  firstActive_ = false;
  const QUrl url(QString::fromStdString(uitext::MakeUrl(ProductSiteRoot().toStdString(), uitext::address::kUpdates)));
  worker_ = std::make_unique<TOnlineWorker>([this, url](const std::atomic<bool>& cancelled) {
    TDownload d = HttpGet(url, kMaxTextDownload, cancelled);
    if (cancelled.load()) return;
    // The form outlives this thread (its destructor joins it); a result
    // still queued when it goes away is dropped with it.
    QMetaObject::invokeMethod(this, [this, d = std::move(d)] { ShowResult(d); }, Qt::QueuedConnection);
  });
}

// Reuses the waiting panel for a final message; its button keeps the cancel handler but is now
// labelled as Close.
void TFormUpdate::ShowCheckPanel(const QString& text) {
  labelCheck_->setText(text);
  buttonCancel_->setText(QString::fromUtf8(uitext::update::kClose));
  panelClient_->hide();
  panelCheck_->show();
}

void TFormUpdate::ShowResult(const TDownload& download) {
  if (cancelled_) return;
  const std::optional<QString> text = download.Ok() ? DecodeUtf16Response(download.Body) : std::nullopt;
  // An answer that cannot be decoded, or that decodes to nothing, counts as a failed check just
  // like a failed download.
  if (!text || text->isEmpty()) {
    outcome_ = TUpdateOutcome::uoFailed;
    ShowCheckPanel(QString::fromUtf8(uitext::update::kCheckFailed));
    return;
  }
  {
    TAppRegistry reg;
    // The time is stored only after a readable answer, so a failed check does not move the date of
    // the next one.
    if (reg.IsOpen()) reg.WriteDateTime(QString::fromLatin1(setting::kCheckUpdates), QDateTime::currentDateTimeUtc());
  }
  const TUpdateCheckResult r = EvaluateUpdateText(*text, QString::fromUtf8(uitext::product::kVersion));
  outcome_ = r.Outcome;
  if (r.Outcome != TUpdateOutcome::uoAvailable) {
    ShowCheckPanel(QString::fromUtf8(uitext::update::kUpToDate));
    return;
  }
  labelVersion_->setText(r.Version);
  for (int i = 0; i < kMaxUpdateChangeLines; ++i) {
    // With two changes, labels 0 and 1 get a bullet and their text, while labels 2 to 4 are
    // emptied and hidden.
    changes_[i]->setText(i < r.Changes.size() ? QStringLiteral("• ") + r.Changes[i] : QString());
    changes_[i]->setVisible(i < r.Changes.size());
  }
  panelCheck_->hide();
  panelClient_->show();
  buttonMiddle_->setText(QString::fromUtf8(uitext::update::kDownload));
  // A check started by CheckUpdatesIfDue runs with the form hidden, so the user sees it only when
  // there is an update. The other outcomes return earlier and leave a hidden form hidden.
  if (!isVisible()) RunDialog(*this);
}

// --- news dialog ----------------------------------------------------------------------------

TFormNews::TFormNews(QWidget* owner, std::function<void(bool)> settingChanged)
    : QDialog(owner), settingChanged_(std::move(settingChanged)) {
  setObjectName(QStringLiteral("FormNews"));
  {
    TAppRegistry reg;
    // Without a stored id, or without the registry, -1 stands for no news shown yet.
    lastShowNewsId_ = reg.IsOpen() ? reg.ReadInteger(QString::fromLatin1(setting::kZorNewsLastId), -1) : -1;
  }
  setWindowTitle(QString::fromUtf8(uitext::news::kCaption));
  setModal(true);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 14, 16, 14);
  col->setSpacing(10);
  labelTitle_ = NewLabel(QString(), this, "LabelTitle");
  QFont big = labelTitle_->font();
  big.setPointSize(14);
  big.setBold(true);
  labelTitle_->setFont(big);
  labelTitle_->setWordWrap(true);
  col->addWidget(labelTitle_);
  image_ = NewLabel(QString(), this, "Image32");
  image_->setFixedSize(400, 0);
  image_->setAlignment(Qt::AlignCenter);
  image_->hide();
  col->addWidget(image_, 0, Qt::AlignHCenter);
  labelText_ = NewLabel(QString(), this, "LabelTextNews");
  labelText_->setWordWrap(true);
  // The body comes from the network; plain text keeps Qt from reading markup in it. The title gets
  // the same setting further down.
  labelText_->setTextFormat(Qt::PlainText);
  labelText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  col->addWidget(labelText_, 1);
  checkBox_ = new QCheckBox(QString::fromUtf8(uitext::news::kFollow), this);
  checkBox_->setObjectName(QStringLiteral("CheckBox"));
  checkBox_->setChecked(true);
  col->addWidget(checkBox_);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  buttonUrl_ = NewButton(QString::fromUtf8(uitext::news::kMore), this, "ButtonURL");
  buttonUrl_->setDefault(true);
  buttonClose_ = NewButton(QString::fromUtf8(uitext::news::kClose), this, "ButtonClose");
  row->addWidget(buttonUrl_);
  row->addWidget(buttonClose_);
  col->addLayout(row);
  labelTitle_->setTextFormat(Qt::PlainText);
  setFixedWidth(432);
  connect(buttonUrl_, &QPushButton::clicked, this, &TFormNews::ButtonURLClick);
  // Ends the dialog with 2, the value IDCANCEL has among the dialog answers.
  connect(buttonClose_, &QPushButton::clicked, this, [this] { done(2); });
}

TFormNews::~TFormNews() {
  // shown_ is set by FillNews only when it accepts the news, so a dialog that was rejected leaves
  // the stored id and the news setting alone.
  if (!shown_) return;  // nothing was shown: nothing to remember
  const bool follow = checkBox_->isChecked();
  {
    TAppRegistry reg;
    if (reg.IsOpen()) {
      reg.WriteInteger(QString::fromLatin1(setting::kZorNewsLastId), lastShowNewsId_);
      reg.WriteBool(QString::fromLatin1(setting::kZorNewsCheck), follow);
    }
  }
  if (settingChanged_) settingChanged_(follow);
}

// Must run before the dialog is shown. On false nothing has been changed, and the caller just lets
// the dialog go.
bool TFormNews::FillNews(const TNewsFile& file, const QImage& picture) {
  const TNewsDecision d = DecideNews(file, lastShowNewsId_, AppKey());
  if (!d.Show) return false;
  labelTitle_->setText(d.Title);
  if (!picture.isNull()) {
    const int boxW = image_->width();
    const QRect fit = FitNewsPicture(picture.width(), picture.height(), boxW);
    image_->setPixmap(QPixmap::fromImage(
        picture.scaled(fit.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    // The box keeps its width and takes the fitted height; until then it is hidden with height 0,
    // so news without a picture leaves no blank area.
    image_->setFixedSize(boxW, fit.height());
    image_->show();
  }
  buttonUrl_->setText(d.ButtonCaption);
  buttonUrl_->setFixedWidth(QFontMetrics(buttonUrl_->font()).horizontalAdvance(d.ButtonCaption) + 72);
  labelText_->setText(d.Body);
  // From here on the id serves both the link button and the destructor, which stores it as the
  // last one shown.
  lastShowNewsId_ = d.NewsId;
  shown_ = true;
  // 432 is the 400-pixel picture box plus the side margins of 16 each. The width is fixed before
  // adjustSize because the wrapped labels' height depends on it, and the extra height is then
  // added to the result.
  setFixedWidth(432 + d.AddWidth);
  adjustSize();
  if (d.AddHeight) setFixedHeight(height() + d.AddHeight);
  return true;
}

void TFormNews::ButtonURLClick() {
  // No news has been filled in and none was stored, so there is no page to open.
  if (lastShowNewsId_ == -1) return;
  OpenURL(NewsPageUrl(MakerSiteRoot(), lastShowNewsId_, AppKey()));
}

// --- services ---------------------------------------------------------------------------------

TOnlineServices::TOnlineServices(QWidget* owner) : QObject(owner), owner_(owner) {}

TOnlineServices::~TOnlineServices() { Shutdown(); }

// The news worker is joined first, as its job points to this object. Deleting the dialog joins its
// own worker and clears the QPointer, so the second call from the destructor finds nothing left to
// do.
void TOnlineServices::Shutdown() {
  news_.reset();
  delete update_.data();
}

bool TOnlineServices::CheckUpdatesIfDue() {
  TAppRegistry reg;
  if (!reg.IsOpen()) return false;
  if (!UpdateCheckDue(reg.ReadDateTimeValue(QString::fromLatin1(setting::kCheckUpdates)),
                      QDateTime::currentDateTimeUtc()))
    return false;
  // Deleting an earlier dialog also cancels a check it may still be running, so at most one update
  // check exists.
  delete update_.data();
  update_ = new TFormUpdate(owner_);
  update_->StartCheck();
  return true;
}

void TOnlineServices::CheckUpdatesNow() {
  delete update_.data();
  update_ = new TFormUpdate(owner_);
  // The dialog can be deleted while RunDialog is still running, for instance by Shutdown. The
  // guarded pointer is then null and the delete below does nothing.
  QPointer<TFormUpdate> dialog = update_;
  RunDialog(*dialog);
  delete dialog.data();
}

bool TOnlineServices::CheckNewsIfDue() {
  // Replacing news_ while its job runs would block the GUI thread until that job had been
  // cancelled and joined.
  if (NewsRunning()) return false;
  TAppRegistry reg;
  if (!reg.IsOpen()) return false;
  const QString last = QString::fromLatin1(setting::kZorNewsLast);
  if (!NewsCheckDue(reg.ReadBoolValue(QString::fromLatin1(setting::kZorNewsCheck)), reg.ReadDateTimeValue(last),
                    QDateTime::currentDateTimeUtc()))
    return false;
  // Written before anything is downloaded: a failed download waits two more days.
  reg.WriteDateTime(last, QDateTime::currentDateTimeUtc());
  reg.Flush();
  const QString root = MakerSiteRoot();
  const QUrl textUrl(QString::fromStdString(uitext::MakeUrl(root.toStdString(), uitext::address::kNewsText)));
  const QUrl pictureUrl(QString::fromStdString(uitext::MakeUrl(root.toStdString(), uitext::address::kNewsPicture)));
  news_ = std::make_unique<TOnlineWorker>([this, textUrl, pictureUrl](const std::atomic<bool>& cancelled) {
    TDownload text = HttpGet(textUrl, kMaxTextDownload, cancelled);
    // The picture is requested only when there is text to go with it.
    if (cancelled.load() || !text.Ok() || text.Body.size() < 2) return;
    TDownload picture = HttpGet(pictureUrl, kMaxPictureDownload, cancelled);
    if (cancelled.load()) return;
    // A failed picture download is passed on as an empty array, and the news is shown without a
    // picture.
    QByteArray pic = picture.Ok() ? picture.Body : QByteArray();
    QMetaObject::invokeMethod(
        this, [this, t = std::move(text.Body), p = std::move(pic)] { ShowNews(t, p); }, Qt::QueuedConnection);
  });
  return true;
}

void TOnlineServices::ShowNews(const QByteArray& text, const QByteArray& picture) {
  if (text.size() < 2) return;
  const TNewsFile file(DecodeNewsText(text));
  QImage image;
  if (picture.size() >= 2) {
    // Decoded only now that the whole picture is here and within its cap.
    // A picture that cannot be read leaves the news without one.
    TBitmap32 bmp;
    if (LoadPictureToBitmap32(&bmp, reinterpret_cast<const uint8_t*>(picture.constData()), size_t(picture.size()), -1,
                              -1))
      image = Bitmap32ToQImage(bmp);
  }
  // The news arrives at an arbitrary moment, so the dialog goes over whichever window is active
  // then, or over the owner when none is.
  QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : owner_;
  TFormNews dialog(parent, [this](bool follow) {
    if (NewsSettingChanged) NewsSettingChanged(follow);
  });
  // The dialog lives on the stack: its destructor runs when this function ends, after the user has
  // closed it, and only then are the id and the check box stored and the callback called.
  if (dialog.FillNews(file, image)) RunDialog(dialog);
}

}  // namespace vx
