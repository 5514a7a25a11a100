// The update and news checks against a local HTTPS server on 127.0.0.1
// that the test starts itself, with a certificate authority made for the
// run and trusted only here.  Every wait is bounded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <memory>

#include "shell/EditorDialogs.h"
#include "shell/Online.h"
#include "shell/Settings.h"

#include "support/TestApp.h"

namespace vx {
namespace {

// Runs the update and news checks end to end against a local TLS server that is built once and
// shared by the tests. Each test fills the route table, starts a check and then processes events
// until it is over; downloads run on workers while the server answers on the test's own thread, so
// blocking that thread would stall both. Dialogs are not run modally: a hook records their names
// and lets the test inspect or operate them. Settings go to a temporary folder for each test. The
// text files are sent as UTF-16 with a byte order mark, without which the checks reject them.
QByteArray Utf16Le(const QString& s) {
  QByteArray b("\xFF\xFE", 2);
  for (QChar c : s) {
    b.append(char(c.unicode() & 0xFF));
    b.append(char(c.unicode() >> 8));
  }
  return b;
}

// Builds a whole response. extra must consist of complete header lines, each with its own line
// break, because the blank line that ends the head follows directly.
QByteArray Answer(const QByteArray& body, const QByteArray& status = "200 OK", const QByteArray& extra = {}) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}
// The target may be a path or a full address; the redirect test uses both.
QByteArray Redirect(const QByteArray& to) { return Answer({}, "302 Found", "Location: " + to + "\r\n"); }

// Tests done before each round of events, so a condition that already holds returns at once. A
// timeout only returns false, and the caller has to assert on it.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The server: answers one request per connection from its route table.
class TTestServer {
 public:
  struct TRoute {
    // Raw bytes sent as they are, status line and headers included, so a route can also describe
    // an odd answer such as one without a length.
    QByteArray Response;
    bool Stall = false;  // send the head only and then nothing
  };
  // Looked up at each request, so a test can change an answer between two checks while the server
  // keeps running.
  QMap<QByteArray, TRoute> Routes;
  // Counts on through the whole run and is not reset between tests; compare it with a value taken
  // beforehand.
  int Requests = 0;

  bool Start(const QString& certFile, const QString& keyFile) {
    QFile c(certFile), k(keyFile);
    if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) return false;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(c.readAll()));
    // The key type must match the elliptic curve key that the fixture generates.
    conf.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec));
    // Concerns certificates of clients, which this server does not ask for. The client's check of
    // the server is not affected.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(conf);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) Serve(s);
    });
    // Port 0 lets the system pick a free one, so Port() has a meaning only after this call.
    return server_.listen(QHostAddress::LocalHost, 0);
  }
  quint16 Port() const { return server_.serverPort(); }

 private:
  void Serve(QTcpSocket* s) {
    // Shared with the handler below, which keeps it alive for as long as the connection can
    // deliver data.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
      *buffer += s->readAll();
      // The request head may come in pieces; nothing is answered until the blank line that ends it
      // has arrived.
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
      buffer->clear();
      ++Requests;
      // A request line such as "GET /ok HTTP/1.1" splits into three parts, and the second is the
      // path.
      const QByteArray path = first.size() > 1 ? first[1] : QByteArray();
      // A path with no route gets a 404, so a forgotten route shows up as a failed download and
      // not as a hang.
      const TRoute route = Routes.value(path, TRoute{Answer("<html>not here</html>", "404 Not Found")});
      if (route.Stall) {
        // Promises 100 bytes and leaves the connection open, so only the client's time limit or a
        // cancel can end the download.
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
        return;
      }
      s->write(route.Response);
      // Closes after the pending bytes are written, so even the largest response leaves
      // completely.
      s->disconnectFromHost();
    });
  }
  QSslServer server_;
};

// One run: a CA and a server certificate for 127.0.0.1, the server, the
// site override.
struct TOnlineFixture {
  QTemporaryDir dir;
  TTestServer server;
  bool ok = false;
  QList<QSslCertificate> ca;

  TOnlineFixture() {
    const QString d = dir.path() + '/';
    // Succeeds only if the program starts, ends normally within 30 seconds and returns 0. The
    // openssl command must therefore be on the search path.
    auto run = [&](const QStringList& args) {
      QProcess p;
      p.setWorkingDirectory(d);
      p.start(QStringLiteral("openssl"), args);
      return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    QFile ext(d + "ext");
    ext.open(QIODevice::WriteOnly);
    // A client that connects by address compares it with this entry of the certificate, so the
    // name in the subject alone would not do.
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    ext.close();
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // The order matters, as each step reads files written by the one before: the authority, the
    // server's key and request, the signed certificate, then the server start. The first failure
    // skips the rest and leaves ok false.
    ok = run(QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Velvix test CA"}) &&
         run(QStringList{"req"} + ec + QStringList{"-keyout", "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1"}) &&
         run({"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
              "srv.pem", "-days", "2", "-extfile", "ext"}) &&
         server.Start(d + "srv.pem", d + "srv.key");
    // Has to be read before the folder is removed below.
    if (ok) ca = QSslCertificate::fromPath(d + "ca.pem");
    // The server and the CA list hold what they need in memory; the fixture
    // itself lives for the run and is never destroyed, so its folder goes now.
    dir.remove();
    if (!ok) return;
    SetOnlineCaForTesting(ca);
    // Points the services at this server; the port is known only now that it listens.
    qputenv(kOnlineSiteEnv, QByteArray("https://127.0.0.1:") + QByteArray::number(server.Port()));
  }
  // path must begin with a slash, since it is appended directly to the port number.
  QByteArray Url(const char* path) const { return "https://127.0.0.1:" + QByteArray::number(server.Port()) + path; }
};

// The application object comes first because the server and its sockets depend on it. The fixture
// is built on the first call, and later calls return the same one.
TOnlineFixture& Fixture() {
  testsupport::OwnedTestApp(true);
  static TOnlineFixture* f = new TOnlineFixture;  // lives for the run (its server serves every test)
  return *f;
}

class Online : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first test to get here pays for making the certificates and starting the server.
    ASSERT_TRUE(Fixture().ok) << "the test server did not start";
    ASSERT_TRUE(settingsDir_.isValid());
    SetSettingsFolderForTesting(settingsDir_.path());
    // Set again for each test because the download test empties the list at its end.
    SetOnlineCaForTesting(Fixture().ca);
    SetOnlineTimeoutForTesting(3000);
    Routes().clear();
    // Stands in for the modal run: the call returns as soon as onShow_ has finished, so a test
    // does there whatever the user would do in the open dialog.
    SetDialogRunHookForTesting([this](QDialog& d) {
      shown_.push_back(d.objectName());
      if (onShow_) onShow_(d);
      return 0;
    });
  }
  void TearDown() override {
    // The hook captures this, so it must be gone before the test object is.
    SetDialogRunHookForTesting({});
    SetOnlineTimeoutForTesting(0);
    SetSettingsFolderForTesting(QString());
  }
  static QMap<QByteArray, TTestServer::TRoute>& Routes() { return Fixture().server.Routes; }
  // A download on a worker, as the services make it.
  static TDownload Get(const char* path, qint64 cap = kMaxTextDownload) {
    std::optional<TDownload> result;
    {
      const QUrl url(QString::fromLatin1(Fixture().Url(path)));
      TOnlineWorker w([&](const std::atomic<bool>& c) { result = HttpGet(url, cap, c); });
      // The server answers on this thread, so the wait has to process events. The block then ends
      // the worker before result is read.
      EXPECT_TRUE(WaitFor([&] { return !w.Running(); }));
    }
    // A download that left nothing behind is reported as an error, so a test sees a failure and
    // not an empty success.
    return result.value_or(TDownload{{}, "no result"});
  }

  QTemporaryDir settingsDir_;
  QStringList shown_;
  // Usually captures locals of the test by reference, so it may run only while that test's body
  // does.
  std::function<void(QDialog&)> onShow_;
};

TEST_F(Online, DownloadsAreHttpsOnlyCappedAndBounded) {
  const QByteArray body(1000, 'x');
  Routes()["/ok"] = {Answer(body)};
  // Three redirects, /r1 to /r2 to /r3 to /ok, are still followed; /r0 puts a fourth in front and
  // is refused. The second hop uses a full address, the others a path.
  Routes()["/r1"] = {Redirect("/r2")};
  Routes()["/r2"] = {Redirect(Fixture().Url("/r3"))};
  Routes()["/r3"] = {Redirect("/ok")};
  Routes()["/r0"] = {Redirect("/r1")};  // four redirects
  Routes()["/tohttp"] = {Redirect("http://127.0.0.1:" + QByteArray::number(Fixture().server.Port()) + "/ok")};
  // The limit is inclusive: exactly kMaxTextDownload bytes pass and one more fails.
  Routes()["/big"] = {Answer(QByteArray(kMaxTextDownload + 1, 'x'))};
  Routes()["/exact"] = {Answer(QByteArray(kMaxTextDownload, 'x'))};
  // With no length announced, the limit can be enforced only by counting the bytes as they arrive.
  Routes()["/unsized"] = {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(kMaxTextDownload + 5000, 'y')};
  Routes()["/slow"] = {{}, true};
  Routes()["/error"] = {Answer("<html><body>Internal error</body></html>", "500 Internal Server Error")};

  struct Case {
    const char* path;
    bool ok;
  };
  for (const Case& c : {Case{"/ok", true}, Case{"/r1", true}, Case{"/exact", true}, Case{"/r0", false},
                        Case{"/tohttp", false}, Case{"/big", false}, Case{"/unsized", false}, Case{"/error", false},
                        Case{"/missing", false}}) {
    const TDownload d = Get(c.path);
    EXPECT_EQ(d.Ok(), c.ok) << c.path << ": " << d.Error.toStdString();
    if (c.ok) {
      EXPECT_FALSE(d.Body.isEmpty()) << c.path;
    }
  }
  EXPECT_EQ(Get("/ok").Body, body);

  // A server that stops answering ends at the time limit.
  SetOnlineTimeoutForTesting(700);
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(Get("/slow").Ok());
  // Well above the 700 ms limit for slow machines, yet below the 10 seconds after which WaitFor
  // itself would give up.
  EXPECT_LT(t.elapsed(), 5000);

  // Certificates are checked: without the test authority the server is not trusted.
  SetOnlineCaForTesting({});
  const TDownload untrusted = Get("/ok");
  EXPECT_FALSE(untrusted.Ok());
}

TEST_F(Online, UpdateCheckOutcomes) {
  struct Case {
    QByteArray file;
    // 0 means no result yet, 1 a failed check, 2 up to date and 3 a newer version.
    int tag;
    bool written;  // CheckUpdates stored
  };
  // The second row offers 4.2 with no change lines and counts as up to date; the next test sends
  // 4.2 with such lines and gets tag 3. The last row has kMaxTextDownload characters, which take
  // two bytes each in UTF-16 and so exceed the limit.
  const Case cases[] = {
      {Answer(Utf16Le(u"4.15\r\n2026-01-01\r\nчто-то"_qs)), 2, true},
      {Answer(Utf16Le(u"4.2\r\n2026-01-01"_qs)), 2, true},
      {Answer("<html><body>Service unavailable</body></html>"), 1, false},  // no UTF-16 mark
      {Answer("<html>down</html>", "503 Service Unavailable"), 1, false},
      {Answer(Utf16Le(QString(kMaxTextDownload, u'x'))), 1, false},
  };
  for (const Case& c : cases) {
    // Removes what the previous row stored, so the check is due again and written reflects this
    // row alone.
    TAppRegistry().DeleteValue(QString::fromLatin1(setting::kCheckUpdates));
    Routes()["/updates.txt"] = {c.file};
    QWidget owner;
    // Declared after its parent, so it is destroyed first and the parent does not delete an object
    // on the stack.
    TOnlineServices services(&owner);
    ASSERT_TRUE(services.CheckUpdatesIfDue());
    ASSERT_TRUE(WaitFor([&] { return services.UpdateDialog()->Tag() != 0; }));
    TFormUpdate* d = services.UpdateDialog();
    EXPECT_EQ(d->Tag(), c.tag) << c.file.left(60).toStdString();
    EXPECT_EQ(d->LabelCheck()->text(),
              QString::fromUtf8(c.tag == 1 ? "Не удалось проверить обновления..." : "Вы используете самую последнюю версию."));
    EXPECT_EQ(TAppRegistry().ValueExists(QString::fromLatin1(setting::kCheckUpdates)), c.written);
    EXPECT_TRUE(shown_.isEmpty());  // an automatic check shows only an update
  }
}

TEST_F(Online, NewerVersionShowsItsChanges) {
  Routes()["/updates.txt"] = {
      Answer(Utf16Le(u"4.2\r\n2026-02-01\r\nНовые эффекты\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n"_qs))};
  QWidget owner;
  TOnlineServices services(&owner);
  QStringList versions;
  onShow_ = [&](QDialog& d) {
    auto& u = static_cast<TFormUpdate&>(d);
    versions << u.LabelVersion()->text();
    for (int i = 0; i < kMaxUpdateChangeLines; ++i) versions << u.ChangeLabel(i)->text();
  };
  ASSERT_TRUE(services.CheckUpdatesIfDue());
  ASSERT_TRUE(WaitFor([&] { return services.UpdateDialog()->Tag() != 0; }));
  EXPECT_EQ(services.UpdateDialog()->Tag(), 3);
  EXPECT_EQ(shown_, QStringList{"FormUpdate"});
  // Eight change lines were sent and five appear, each with a bullet; the date line is not among
  // them.
  EXPECT_EQ(versions, (QStringList{"4.2", u"• Новые эффекты"_qs, u"• 2"_qs, u"• 3"_qs, u"• 4"_qs, u"• 5"_qs}));
  EXPECT_TRUE(services.UpdateDialog()->PanelCheck()->isHidden());

  // The download button opens the download page of the same site.
  QStringList opened;
  SetOpenUrlHandlerForTesting([&](const QString& u) {
    opened << u;
    return true;
  });
  services.UpdateDialog()->ButtonMiddle()->click();
  // The handler captures a local list and must not outlive this test.
  SetOpenUrlHandlerForTesting({});
  EXPECT_EQ(opened, QStringList{QString::fromLatin1(Fixture().Url("/download.php"))});
}

TEST_F(Online, ManualCheckShowsItsOwnOutcome) {
  QWidget owner;
  TOnlineServices services(&owner);
  // Up to date and newer, each in the dialog the menu shows (never a second
  // modal loop for the dialog already showing).
  struct Case {
    QByteArray file;
    int tag;
  };
  for (const Case& c : {Case{Answer(Utf16Le(u"4.15\r\nd\r\nx"_qs)), 2}, Case{Answer(Utf16Le(u"4.3\r\nd\r\nx"_qs)), 3}}) {
    Routes()["/updates.txt"] = {c.file};
    shown_.clear();
    // No outcome has this value, so the comparison also fails if the dialog was never shown.
    int tag = -1;
    bool checkPanel = false;
    onShow_ = [&](QDialog& d) {
      auto& u = static_cast<TFormUpdate&>(d);
      EXPECT_EQ(u.LabelCheck()->text(), u"Проверка наличия обновлений..."_qs);
      u.show();  // the first activation starts the check
      EXPECT_TRUE(WaitFor([&] { return u.Tag() != 0; }));
      tag = u.Tag();
      checkPanel = !u.PanelCheck()->isHidden();
      u.hide();
    };
    services.CheckUpdatesNow();
    EXPECT_EQ(tag, c.tag);
    // The panel with the check's own text stays for an up-to-date result and gives way to the
    // changes for a newer version.
    EXPECT_EQ(checkPanel, c.tag == 2);
    EXPECT_EQ(shown_.size(), 1);
    EXPECT_EQ(services.UpdateDialog(), nullptr);  // freed when it closes
  }
  // Cancelled while the server is silent: the dialog closes at once and no
  // result follows.
  Routes()["/updates.txt"] = {{}, true};
  onShow_ = [&](QDialog& d) {
    auto& u = static_cast<TFormUpdate&>(d);
    u.show();
    // Cancel is pressed only once the download is under way; earlier there would be nothing to
    // interrupt.
    EXPECT_TRUE(WaitFor([&] { return u.Checking(); }));
    u.ButtonCancel()->click();
    EXPECT_TRUE(u.Cancelled());
    EXPECT_FALSE(u.Checking());
    EXPECT_EQ(u.Tag(), 0);
  };
  // The checks above may have stored this value. Without it, finding none afterwards shows that a
  // cancelled check writes nothing.
  TAppRegistry().DeleteValue(QString::fromLatin1(setting::kCheckUpdates));
  services.CheckUpdatesNow();
  EXPECT_FALSE(TAppRegistry().ValueExists(QString::fromLatin1(setting::kCheckUpdates)));
}

const QString kNews =
    u"Active=1\r\nNewsID=7\r\nTitle=Новые рамки\r\nButtonCaption=Смотреть\r\n>> BEGIN_NEWS_BLOCK\r\nДвадцать рамок.\r\n>> END_NEWS_BLOCK\r\n"_qs;

// A real picture encoded in memory, so the news test needs no image file.
QByteArray Png() {
  QImage img(40, 20, QImage::Format_ARGB32);
  img.fill(Qt::red);
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return b;
}

TEST_F(Online, NewsShownOnceAndItsSettingKept) {
  Routes()["/news/news.dat"] = {Answer(Utf16Le(kNews))};
  Routes()["/news/news.png"] = {Answer(Png())};
  QWidget owner;
  TOnlineServices services(&owner);
  // Empty until the callback runs, so the comparison with false further down also fails if nobody
  // was told.
  std::optional<bool> told;
  services.NewsSettingChanged = [&](bool v) { told = v; };
  bool picture = false;
  onShow_ = [&](QDialog& d) {
    auto& n = static_cast<TFormNews&>(d);
    EXPECT_EQ(n.LabelTitle()->text(), u"Новые рамки"_qs);
    EXPECT_EQ(n.LabelTextNews()->text(), u"Двадцать рамок."_qs);
    EXPECT_EQ(n.ButtonURL()->text(), u"Смотреть"_qs);
    picture = !n.Image32()->isHidden() && n.Image32()->height() > 0;
    // Done while the dialog is up, so the choice is there to be saved once it closes.
    n.CheckBox()->setChecked(false);  // the user stops following the news
  };
  ASSERT_TRUE(services.CheckNewsIfDue());
  // Already written when the check starts: no events have been processed yet, so the news cannot
  // have arrived.
  EXPECT_TRUE(TAppRegistry().ValueExists(QString::fromLatin1(setting::kZorNewsLast)));
  ASSERT_TRUE(WaitFor([&] { return !shown_.isEmpty(); }));
  EXPECT_EQ(shown_, QStringList{"FormNews"});
  EXPECT_TRUE(picture);
  EXPECT_EQ(TAppRegistry().ReadInteger(QString::fromLatin1(setting::kZorNewsLastId), -1), 7);
  EXPECT_EQ(TAppRegistry().ReadBoolValue(QString::fromLatin1(setting::kZorNewsCheck)), false);
  EXPECT_EQ(told, false);  // the owner of the setting keeps the user's choice
  // Not due again for two days, and off now anyway.
  EXPECT_FALSE(services.CheckNewsIfDue());

  // Switched on again and due: the same news is not shown twice.
  TAppRegistry().WriteBool(QString::fromLatin1(setting::kZorNewsCheck), true);
  TAppRegistry().DeleteValue(QString::fromLatin1(setting::kZorNewsLast));
  const int before = Fixture().server.Requests;
  ASSERT_TRUE(services.CheckNewsIfDue());
  // Two requests, text and picture, are made even for news already seen; it is the stored id 7
  // that keeps the dialog away.
  ASSERT_TRUE(WaitFor([&] { return !services.NewsRunning() && Fixture().server.Requests >= before + 2; }));
  // A finished worker may still have its result queued for this thread. These rounds give a
  // wrongly shown dialog the chance to appear.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(shown_.size(), 1);
}

TEST_F(Online, NewsNotShownWhenInactiveOrBroken) {
  struct Case {
    QByteArray text;
    QByteArray picture;
    bool shown;
    bool withPicture;
  };
  QString inactive = kNews;
  inactive.replace(u"Active=1"_qs, u"Active=0"_qs);
  // A bad picture costs only the picture, and the news still appears. An inactive or unreadable
  // text suppresses the dialog even when the picture is good.
  const Case cases[] = {
      {Answer(Utf16Le(inactive)), Answer(Png()), false, false},
      {Answer(Utf16Le(kNews)), Answer("this is no picture at all"), true, false},
      {Answer(Utf16Le(kNews)), Answer("<html>404</html>", "404 Not Found"), true, false},
      {Answer(Utf16Le(kNews)), Answer(QByteArray(kMaxPictureDownload + 1, 'p')), true, false},
      {Answer("x"), Answer(Png()), false, false},
      {Answer({}), Answer(Png()), false, false},
  };
  for (const Case& c : cases) {
    shown_.clear();
    TAppRegistry().DeleteValue(QString::fromLatin1(setting::kZorNewsLast));
    // The rows share NewsID 7, so without this the second and later news would count as already
    // seen.
    TAppRegistry().DeleteValue(QString::fromLatin1(setting::kZorNewsLastId));
    Routes()["/news/news.dat"] = {c.text};
    Routes()["/news/news.png"] = {c.picture};
    QWidget owner;
    TOnlineServices services(&owner);
    // Starts opposite to what the shown rows expect, so the hook has to have run for them to pass.
    bool picture = true;
    onShow_ = [&](QDialog& d) { picture = !static_cast<TFormNews&>(d).Image32()->isHidden(); };
    ASSERT_TRUE(services.CheckNewsIfDue());
    ASSERT_TRUE(WaitFor([&] { return !services.NewsRunning(); }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(!shown_.isEmpty(), c.shown) << c.text.left(40).toStdString();
    if (c.shown) {
      EXPECT_EQ(picture, c.withPicture);
    }
  }
}

TEST_F(Online, ClosingWhileDownloadsRunCancelsAndJoins) {
  Routes()["/updates.txt"] = {{}, true};
  Routes()["/news/news.dat"] = {{}, true};
  // Longer than the 10 seconds allowed below, so finishing in time proves a cancel and not a
  // timeout.
  SetOnlineTimeoutForTesting(20000);
  const int before = Fixture().server.Requests;
  QElapsedTimer t;
  t.start();
  {
    auto owner = std::make_unique<QWidget>();
    // Owned by the widget, which deletes it in reset() below.
    auto* services = new TOnlineServices(owner.get());
    ASSERT_TRUE(services->CheckNewsIfDue());
    ASSERT_TRUE(services->CheckUpdatesIfDue());
    // Both requests must have reached the server, or the window would close before there are two
    // downloads to cancel.
    ASSERT_TRUE(WaitFor([&] { return Fixture().server.Requests >= before + 2; }));
    EXPECT_TRUE(services->NewsRunning());
    EXPECT_TRUE(services->UpdateDialog()->Checking());
    owner.reset();  // the window goes away with both downloads running
  }
  EXPECT_LT(t.elapsed(), 10000);
  // Delivers anything still queued, so a late result would show itself as a dialog or a stored
  // value.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(shown_.isEmpty());
  EXPECT_FALSE(TAppRegistry().ValueExists(QString::fromLatin1(setting::kCheckUpdates)));
}

}  // namespace
}  // namespace vx
