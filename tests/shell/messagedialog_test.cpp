// The message dialog: flag decoding, captions, metrics and the clipboard
// text as tables; the form itself driven by keys and clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include "shell/Application.h"
#include "shell/MessageDialog.h"
#include "shell/MessageDialogRules.h"

#include "support/TestApp.h"

namespace vx {
namespace {

// Checks the message dialog at two levels: plain rule functions compared with tables of expected
// values, then real TMessageForm objects driven by simulated keys, clicks and timers. The form
// tests share a fixture that creates the application first and resets the main window and the
// message box hook, which would otherwise carry over from one test to the next. Run queues an
// action and enters the form's modal loop, so a test sees the same result code as a caller of
// exec. The tests of caption choice and of threads install the hook instead, which receives the
// built form and supplies the answer.
QApplication& App() { return testsupport::OwnedTestApp(true); }

using B = TMsgDlgBtn;
using T = TMsgDlgType;

// --- decoding --------------------------------------------------------------------------------

struct DecodeCase {
  // The low four bits choose the buttons and the next four the icon: 0x24 is set 4 (Yes, No) with
  // icon 2, the confirmation type.
  int flags;
  T type;
  std::vector<B> buttons;
  B def;
  // The result for Esc. It need not be among the buttons: set 2 offers Abort, Retry and Ignore,
  // yet decodes to mbOK here.
  B cancel;
};

// Unknown values fall back instead of failing: sets 6 and 15 give a single OK, and icons 5 and 15
// give mtCustom while the buttons still decode, as 0xF4 shows with Yes and No.
TEST(MessageRules, FlagsDecodeIntoTypeButtonsDefaultAndCancel) {
  const DecodeCase cases[] = {
      {0x00, T::mtCustom, {B::mbOK}, B::mbOK, B::mbOK},
      {0x01, T::mtCustom, {B::mbOK, B::mbCancel}, B::mbOK, B::mbCancel},
      {0x02, T::mtCustom, {B::mbAbort, B::mbRetry, B::mbIgnore}, B::mbRetry, B::mbOK},
      {0x03, T::mtCustom, {B::mbYes, B::mbNo, B::mbCancel}, B::mbYes, B::mbCancel},
      {0x04, T::mtCustom, {B::mbYes, B::mbNo}, B::mbYes, B::mbNo},
      {0x05, T::mtCustom, {B::mbRetry, B::mbCancel}, B::mbRetry, B::mbCancel},
      {0x06, T::mtCustom, {B::mbOK}, B::mbOK, B::mbOK},
      {0x0F, T::mtCustom, {B::mbOK}, B::mbOK, B::mbOK},
      {0x10, T::mtError, {B::mbOK}, B::mbOK, B::mbOK},
      {0x24, T::mtConfirmation, {B::mbYes, B::mbNo}, B::mbYes, B::mbNo},
      {0x23, T::mtConfirmation, {B::mbYes, B::mbNo, B::mbCancel}, B::mbYes, B::mbCancel},
      {0x31, T::mtWarning, {B::mbOK, B::mbCancel}, B::mbOK, B::mbCancel},
      {0x40, T::mtInformation, {B::mbOK}, B::mbOK, B::mbOK},
      {0x50, T::mtCustom, {B::mbOK}, B::mbOK, B::mbOK},
      {0xF4, T::mtCustom, {B::mbYes, B::mbNo}, B::mbYes, B::mbNo},
      // Bits above the low byte do not change buttons or icon.
      {0x40000 | 0x34, T::mtWarning, {B::mbYes, B::mbNo}, B::mbYes, B::mbNo},
  };
  for (const DecodeCase& c : cases) {
    // The trace prints the flags in decimal, so a failure in the 0x24 row reads 36.
    SCOPED_TRACE(c.flags);
    const TMessageRequest r = DecodeMessageFlags(c.flags);
    EXPECT_EQ(r.Type, c.type);
    EXPECT_EQ(r.Buttons, c.buttons);
    EXPECT_EQ(r.DefaultButton, c.def);
    EXPECT_EQ(r.CancelButton, c.cancel);
  }
}

// Result and task code agree in each row but Help, which has 0 and -1.
TEST(MessageRules, ButtonTableHoldsNamesCaptionsAndDesktopCodes) {
  struct Row {
    B kind;
    const char* name;
    const char* caption;
    int result, task;
  };
  const Row rows[] = {
      {B::mbYes, "Yes", "Да", 6, 6},           {B::mbNo, "No", "Нет", 7, 7},
      {B::mbOK, "OK", "OK", 1, 1},             {B::mbCancel, "Cancel", "Отмена", 2, 2},
      {B::mbAbort, "Abort", "Прервать", 3, 3}, {B::mbRetry, "Retry", "Повторить", 4, 4},
      {B::mbIgnore, "Ignore", "Игнорировать", 5, 5}, {B::mbAll, "All", "Все", 8, 8},
      {B::mbNoToAll, "NoToAll", "Нет для всех", 9, 9}, {B::mbYesToAll, "YesToAll", "Да для всех", 10, 10},
      {B::mbHelp, "Help", "Справка", 0, -1},   {B::mbClose, "Close", "Закрыть", 11, 11},
  };
  // Must stop the test on a mismatch, because the loop indexes both tables with the same i.
  ASSERT_EQ(std::size(rows), MsgDlgButtons().size());
  for (size_t i = 0; i < std::size(rows); ++i) {
    const TMsgDlgBtnInfo& b = MsgDlgButtons()[i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(b.Kind, rows[i].kind);  // the table is in kind order
    // Names and captions are C strings, so they are compared by content; EXPECT_EQ would compare
    // the pointers.
    EXPECT_STREQ(b.Name, rows[i].name);
    EXPECT_STREQ(b.Caption, rows[i].caption);
    EXPECT_EQ(b.Result, rows[i].result);
    EXPECT_EQ(b.TaskResult, rows[i].task);
  }
  // The desktop call's own codes.
  EXPECT_EQ(IDOK, 1);
  // These match the result column above for the same buttons, which lets the form tests compare
  // the value of exec with the ID constants directly.
  EXPECT_EQ(IDCANCEL, 2);
  EXPECT_EQ(IDABORT, 3);
  EXPECT_EQ(IDRETRY, 4);
  EXPECT_EQ(IDIGNORE, 5);
  EXPECT_EQ(IDYES, 6);
  EXPECT_EQ(IDNO, 7);
}

TEST(MessageRules, CaptionsFollowTheOrderOfTheirSources) {
  struct Row {
    std::string caption;
    // Whether an active form exists is passed apart from its caption, so an empty caption can be
    // told from no form at all.
    bool active, activeIsMain;
    std::string activeCaption;
    bool main;
    std::string mainCaption;
    std::string expected;
  };
  // The rows remove one source at a time: the given caption, then the active form's, then the main
  // window's, and at last the application title.
  const Row rows[] = {
      {"Свой", true, false, "Диалог", true, "Главное", "Свой"},
      {"", true, false, "Диалог", true, "Главное", "Диалог"},
      {"", true, true, "Главное", true, "Главное", "Главное"},
      {"", false, false, "", true, "Главное", "Главное"},
      {"", false, false, "", false, "", "Glimmora"},
      // An active form with an empty caption still gives its (empty) caption.
      {"", true, false, "", true, "Главное", ""},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ResolveMessageCaption(r.caption, r.active, r.activeIsMain, r.activeCaption, r.main, r.mainCaption,
                                    "Glimmora"),
              r.expected);

  // The custom type ignores the given caption and shows the application title. The other types
  // keep a given caption and fall back to a word for their type only when it is empty.
  EXPECT_EQ(MessageWindowCaption(T::mtCustom, "Что-то", "Glimmora"), "Glimmora");
  EXPECT_EQ(MessageWindowCaption(T::mtConfirmation, "", "Glimmora"), "Соглашение");
  EXPECT_EQ(MessageWindowCaption(T::mtConfirmation, "Вопрос", "Glimmora"), "Вопрос");
  EXPECT_EQ(MessageWindowCaption(T::mtWarning, "", "G"), "Предупреждение");
  EXPECT_EQ(MessageWindowCaption(T::mtError, "", "G"), "Ошибка");
  EXPECT_EQ(MessageWindowCaption(T::mtInformation, "", "G"), "Информация");
}

TEST(MessageRules, MetricsFromUnitsTextAndButtons) {
  struct Row {
    TMessageMetricsInput in;
    TMessageMetrics out;
  };
  // Expected values worked out by hand from the measure rules; the halves
  // (10 * 7 / 4 = 17.5, 50 * 7 / 4 = 87.5, 10 * 5 / 4 = 12.5) round away
  // from zero.
  Row rows[3];
  // Font units 7 by 16, a text of 200 by 16, an icon, two buttons and a widest caption of 60,
  // which fits the standard button width of 100.
  rows[0].in = {7, 16, 200, 16, true, 2, 60, false};
  {
    TMessageMetrics& m = rows[0].out;
    m.HorzMargin = 20, m.VertMargin = 22, m.HorzSpacing = 22, m.VertSpacing = 24;
    m.ButtonWidth = 100, m.ButtonHeight = 29, m.ButtonSpacing = 7;
    // Icon 32 + spacing 22 + text 200 = 254. The height is the larger of icon 32 and text 16. Two
    // buttons of 100 and one gap of 7 make 207.
    m.IconTextWidth = 254, m.IconTextHeight = 32, m.ButtonGroupWidth = 207;
    // The width is the wider of the two rows plus both margins: 254 + 2 * 20 = 294. The height is
    // 22 + 32 + 24 + 29 + 22 = 129.
    m.ClientWidth = 294, m.ClientHeight = 129;
    m.IconLeft = 20, m.IconTop = 22;
    m.TextLeft = 74, m.TextTop = 22, m.TextWidth = 200, m.TextHeight = 32;
    // Buttons end at the right margin: 294 - 20 - 207 = 67. Their top is 22 + 32 + 24 = 78.
    m.ButtonsLeft = 67, m.ButtonsTop = 78;
  }
  // No icon, three buttons widened to the widest caption.
  rows[1].in = {7, 16, 50, 48, false, 3, 120, false};
  {
    TMessageMetrics& m = rows[1].out;
    m.HorzMargin = 20, m.VertMargin = 22, m.HorzSpacing = 22, m.VertSpacing = 24;
    m.ButtonWidth = 120, m.ButtonHeight = 29, m.ButtonSpacing = 7;
    // Three buttons of 120 and two gaps of 7 make 374. That exceeds the text's 50, so here the
    // button row sets the client width: 374 + 2 * 20 = 414.
    m.IconTextWidth = 50, m.IconTextHeight = 48, m.ButtonGroupWidth = 374;
    m.ClientWidth = 414, m.ClientHeight = 145;
    m.IconLeft = 20, m.IconTop = 22;
    m.TextLeft = 20, m.TextTop = 22, m.TextWidth = 50, m.TextHeight = 48;
    m.ButtonsLeft = 20, m.ButtonsTop = 94;
  }
  // Other units; right-to-left mirrors the text box.
  rows[2].in = {5, 13, 100, 13, true, 1, 0, true};
  {
    TMessageMetrics& m = rows[2].out;
    m.HorzMargin = 16, m.VertMargin = 19, m.HorzSpacing = 17, m.VertSpacing = 20;
    m.ButtonWidth = 75, m.ButtonHeight = 24, m.ButtonSpacing = 5;
    m.IconTextWidth = 149, m.IconTextHeight = 32, m.ButtonGroupWidth = 75;
    m.ClientWidth = 181, m.ClientHeight = 114;
    m.IconLeft = 16, m.IconTop = 19;
    // Read from the left, the text would start at 16 + 32 + 17 = 65. Mirrored, that distance is
    // taken from the right edge, which gives 181 - 65 - 100 = 16.
    m.TextLeft = 181 - 65 - 100, m.TextTop = 19, m.TextWidth = 100, m.TextHeight = 32;
    m.ButtonsLeft = 90, m.ButtonsTop = 71;
  }
  // Each field is compared on its own, so a failure names the measure that is off as well as the
  // row.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TMessageMetrics m = ComputeMessageMetrics(rows[i].in);
    const TMessageMetrics& e = rows[i].out;
    EXPECT_EQ(m.HorzMargin, e.HorzMargin);
    EXPECT_EQ(m.VertMargin, e.VertMargin);
    EXPECT_EQ(m.HorzSpacing, e.HorzSpacing);
    EXPECT_EQ(m.VertSpacing, e.VertSpacing);
    EXPECT_EQ(m.ButtonWidth, e.ButtonWidth);
    EXPECT_EQ(m.ButtonHeight, e.ButtonHeight);
    EXPECT_EQ(m.ButtonSpacing, e.ButtonSpacing);
    EXPECT_EQ(m.IconTextWidth, e.IconTextWidth);
    EXPECT_EQ(m.IconTextHeight, e.IconTextHeight);
    EXPECT_EQ(m.ButtonGroupWidth, e.ButtonGroupWidth);
    EXPECT_EQ(m.ClientWidth, e.ClientWidth);
    EXPECT_EQ(m.ClientHeight, e.ClientHeight);
    EXPECT_EQ(m.IconLeft, e.IconLeft);
    EXPECT_EQ(m.IconTop, e.IconTop);
    EXPECT_EQ(m.TextLeft, e.TextLeft);
    EXPECT_EQ(m.TextTop, e.TextTop);
    EXPECT_EQ(m.TextWidth, e.TextWidth);
    EXPECT_EQ(m.TextHeight, e.TextHeight);
    EXPECT_EQ(m.ButtonsLeft, e.ButtonsLeft);
    EXPECT_EQ(m.ButtonsTop, e.ButtonsTop);
  }
}

TEST(MessageRules, ClipboardTextHasDividersCaptionTextAndButtons) {
  const std::string d = "---------------------------\n";
  // 27 dashes and the line break; the expected strings below are built from this divider.
  ASSERT_EQ(d.size(), 28u);
  // The accelerator mark goes wherever it stands in a caption, and three spaces follow each
  // button, the last one included.
  EXPECT_EQ(MessageClipboardText("Соглашение", "Удалить?", {"&Да", "Н&ет"}),
            d + "Соглашение\n" + d + "Удалить?\n" + d + "Да   Нет   \n" + d);
  // Empty parts keep their line, so the four dividers stay in place even with no caption, text or
  // buttons.
  EXPECT_EQ(MessageClipboardText("", "", {}), d + "\n" + d + "\n" + d + "\n" + d);
}

// --- the form ----------------------------------------------------------------------------------

class MessageForm : public ::testing::Test {
 protected:
  // Widgets need the application object to exist. A main window left registered would also change
  // the captions chosen for an empty one.
  void SetUp() override {
    App();
    SetMainWindow(nullptr);
  }
  // The hooks capture locals of the test by reference and one test registers a main window on its
  // stack, so neither may stay set after the test.
  void TearDown() override {
    SetMessageBoxHook({});
    SetMainWindow(nullptr);
  }
  // Runs the form modally; `act` runs once the loop is up.  A safety timer
  // ends a dialog that the action failed to close (result -999).
  static int Run(TMessageForm& form, std::function<void()> act) {
    // A zero timer can fire only when events are processed, which happens inside exec, so the
    // action finds the form already running.
    QTimer::singleShot(0, &form, std::move(act));
    // The timer is tied to the form and not to this call: it stays armed until it fires or the
    // form is destroyed. Several runs on one form therefore share the five seconds of the first.
    QTimer::singleShot(5000, &form, [&form] { form.done(-999); });
    return form.exec();
  }
};

TEST_F(MessageForm, YesNoQuestionShowsRussianButtonsInOrderAndAnswersEnterAndEsc) {
  TMessageForm form(QStringLiteral("Удалить слой?"), MB_YESNO | MB_ICONQUESTION, QString());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Соглашение"));
  // Buttons are found by the Name column of the button table, which stays English whatever the
  // caption says.
  QPushButton* yes = form.findChild<QPushButton*>(QStringLiteral("Yes"));
  QPushButton* no = form.findChild<QPushButton*>(QStringLiteral("No"));
  ASSERT_TRUE(yes && no);
  EXPECT_EQ(yes->text(), QStringLiteral("Да"));
  EXPECT_EQ(no->text(), QStringLiteral("Нет"));
  EXPECT_LT(yes->x(), no->x());
  EXPECT_EQ(form.findChildren<QPushButton*>().size(), 2);
  EXPECT_TRUE(yes->isDefault());
  ASSERT_NE(form.IconImage(), nullptr);
  EXPECT_EQ(form.IconImage()->objectName(), QStringLiteral("Image"));

  // The same form is run three times, so finishing one run must leave it usable for the next.
  // Enter takes the default button, Esc the cancel button.
  EXPECT_EQ(Run(form, [&] { QTest::keyClick(&form, Qt::Key_Return); }), IDYES);
  EXPECT_EQ(Run(form, [&] { QTest::keyClick(&form, Qt::Key_Escape); }), IDNO);
  EXPECT_EQ(Run(form, [&] { QTest::mouseClick(no, Qt::LeftButton); }), IDNO);

  // 0x24 is MB_YESNO | MB_ICONQUESTION as a number; a given caption replaces the word for the
  // type.
  TMessageForm captioned(QStringLiteral("?"), 0x24, QStringLiteral("Вопрос"));
  EXPECT_EQ(captioned.windowTitle(), QStringLiteral("Вопрос"));
}

TEST_F(MessageForm, EscAndCloseBoxGiveTheCancelButtonsResult) {
  struct Row {
    int flags;
    int esc;
  };
  // With OK as the only button, Esc and the close box still answer, and they answer IDOK.
  for (const Row r : {Row{0x23, IDCANCEL}, Row{0x04, IDNO}, Row{0x00, IDOK}, Row{0x05, IDCANCEL}}) {
    SCOPED_TRACE(r.flags);
    TMessageForm form(QStringLiteral("t"), r.flags, QString());
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(Run(form, [&] { QTest::keyClick(&form, Qt::Key_Escape); }), r.esc);
    EXPECT_EQ(Run(form, [&] { form.close(); }), r.esc);
  }
  // Abort, Retry, Ignore has no button for Esc: neither Esc nor closing ends
  // it, and it shows no close box; one of its buttons must be chosen.
  TMessageForm ari(QStringLiteral("t"), MB_ABORTRETRYIGNORE, QString());
  EXPECT_FALSE(ari.windowFlags() & Qt::WindowCloseButtonHint);
  bool stillOpen = false;
  EXPECT_EQ(Run(ari,
                [&] {
                  QTest::keyClick(&ari, Qt::Key_Escape);
                  ari.close();
                  // Read inside the loop, before Press ends the dialog; after exec returns the
                  // form is hidden in either case.
                  stillOpen = ari.isVisible();
                  ari.Press(TMsgDlgBtn::mbIgnore);
                }),
            IDIGNORE);
  EXPECT_TRUE(stillOpen);
}

TEST_F(MessageForm, EveryButtonOfEverySetReturnsItsCode) {
  // Sets 0 to 5 are the known ones. Each button gets a new form, and the expected code comes from
  // the button table, so table and form are checked against each other.
  for (int set = 0; set <= 5; ++set) {
    const TMessageRequest req = DecodeMessageFlags(set);
    for (B b : req.Buttons) {
      TMessageForm form(QStringLiteral("t"), set, QString());
      QPushButton* btn = form.Button(b);
      ASSERT_NE(btn, nullptr);
      EXPECT_EQ(Run(form, [&] { QTest::mouseClick(btn, Qt::LeftButton); }), MsgDlgButton(b).Result)
          << set << " " << MsgDlgButton(b).Name;
    }
  }
}

TEST_F(MessageForm, PlainFlagsShowOneOkWithTheApplicationTitle) {
  // 0x07 and 0x0F name no known button set and 0x50 no known icon. All four decode to the custom
  // type, which is why the given caption is dropped and no icon is made.
  for (int flags : {0x00, 0x07, 0x0F, 0x50}) {
    TMessageForm form(QStringLiteral("Готово"), flags, QStringLiteral("Мой заголовок"));
    EXPECT_EQ(form.windowTitle(), ApplicationTitle()) << flags;
    const auto buttons = form.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.IconImage(), nullptr);
    EXPECT_EQ(Run(form, [&] { QTest::keyClick(&form, Qt::Key_Return); }), IDOK);
  }
}

TEST_F(MessageForm, LayoutFollowsTheMetricsAndTheButtonsStandRightAligned) {
  TMessageForm form(QStringLiteral("Сохранить изменения?"), 0x23, QString());
  const TMessageMetrics& m = form.Metrics();
  EXPECT_EQ(form.width(), m.ClientWidth);
  EXPECT_EQ(form.height(), m.ClientHeight);
  QPushButton* cancel = form.Button(B::mbCancel);
  ASSERT_NE(cancel, nullptr);
  // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the edge that must
  // stand one margin from the client's side.
  EXPECT_EQ(cancel->geometry().right() + 1, m.ClientWidth - m.HorzMargin);
  EXPECT_EQ(form.Button(B::mbYes)->x(), m.ButtonsLeft);
  EXPECT_EQ(form.Button(B::mbNo)->x(), m.ButtonsLeft + m.ButtonWidth + m.ButtonSpacing);
  // A one-line text beside the icon is centred on the 32-pixel icon: its box
  // is the icon's height at the icon's top.
  EXPECT_EQ(form.MessageLabel()->geometry().top(), form.IconImage()->geometry().top());
  EXPECT_EQ(form.MessageLabel()->height(), 32);
  EXPECT_EQ(form.MessageLabel()->objectName(), QStringLiteral("Message"));
}

TEST_F(MessageForm, LongTextWrapsWithinFourHundredPixels) {
  QString text;
  // 240 characters with a space after each word, too long for one line but easy to break.
  for (int i = 0; i < 40; ++i) text += QStringLiteral("слово ");
  TMessageForm form(text, MB_ICONINFORMATION, QString());
  const QFontMetrics fm(form.font());
  EXPECT_LE(form.MessageLabel()->width(), kMessageTextWidth);
  // A height of two lines or more proves the text wrapped and was not merely cut at the width
  // limit.
  EXPECT_GE(form.MessageLabel()->height(), 2 * fm.height());
  // Each button is at least as wide as its caption plus the extra.
  for (QPushButton* b : form.findChildren<QPushButton*>())
    EXPECT_GE(b->width(), QFontMetrics(b->font()).horizontalAdvance(b->text()) + kCaptionWidthExtra);
}

TEST_F(MessageForm, CaptionWidthsAreMeasuredOnFirstUseAndKept) {
  // The cache outlives the forms, so widths measured by earlier tests would hide the first use.
  ResetCaptionWidthCacheForTesting();
  EXPECT_EQ(CachedCaptionWidth(B::mbYes), -1);
  {
    // Only the captions of buttons on the form are measured: Yes and No get a width while Abort
    // stays at -1, the mark for not measured.
    TMessageForm form(QStringLiteral("t"), MB_YESNO, QString());
    const int yes = CachedCaptionWidth(B::mbYes);
    EXPECT_EQ(yes, QFontMetrics(form.Button(B::mbYes)->font()).horizontalAdvance(QStringLiteral("Да")) +
                       kCaptionWidthExtra);
    EXPECT_GT(CachedCaptionWidth(B::mbNo), 0);
    EXPECT_EQ(CachedCaptionWidth(B::mbAbort), -1);
  }
  TMessageForm again(QStringLiteral("t"), MB_ABORTRETRYIGNORE, QString());
  // The width of Yes is still there although its form is gone and the new one has no such button.
  EXPECT_GT(CachedCaptionWidth(B::mbIgnore), CachedCaptionWidth(B::mbYes));
}

TEST_F(MessageForm, CtrlCCopiesCaptionTextAndButtons) {
  TMessageForm form(QStringLiteral("Файл не найден"), MB_OKCANCEL | MB_ICONWARNING, QStringLiteral("Открытие"));
  // Cleared first so that text from before cannot satisfy the check.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
  const QString d = QStringLiteral("---------------------------\n");
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            d + QStringLiteral("Открытие\n") + d + QStringLiteral("Файл не найден\n") + d +
                QStringLiteral("OK   Отмена   \n") + d);
  // Ctrl+Shift+C is not the copy key.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(MessageForm, EmptyCaptionTakesTheActiveDialogThenTheMainWindowThenTheTitle) {
  QString seen;
  // Returns a code that the one-button dialog could not give, which shows that the hook's answer
  // is passed on unchanged.
  SetMessageBoxHook([&](TMessageForm& f) {
    seen = f.windowTitle();
    return IDRETRY;
  });
  // Nothing active, no main window: the application title.
  EXPECT_EQ(MessageBoxDlg(QStringLiteral("t"), MB_ICONERROR), IDRETRY);
  EXPECT_EQ(seen, ApplicationTitle());

  QWidget main;
  main.setWindowTitle(QStringLiteral("Главное окно"));
  // Registered but not shown, so it is not the active window; its title is used all the same.
  SetMainWindow(&main);
  MessageBoxDlg(QStringLiteral("t"), MB_ICONERROR);
  EXPECT_EQ(seen, QStringLiteral("Главное окно"));

  QDialog settings;
  settings.setWindowTitle(QStringLiteral("Настройки"));
  settings.show();
  QApplication::setActiveWindow(&settings);
  // Without an active window the remaining captions cannot be checked. The two above have been by
  // then.
  if (QApplication::activeWindow() != &settings) GTEST_SKIP() << "the platform keeps no active window";
  MessageBoxDlg(QStringLiteral("t"), MB_ICONERROR);
  EXPECT_EQ(seen, QStringLiteral("Настройки"));
  // A given caption wins.
  MessageBoxDlg(QStringLiteral("t"), MB_ICONERROR, QStringLiteral("Своя"));
  EXPECT_EQ(seen, QStringLiteral("Своя"));
  // While the main window itself is active its caption is used.
  settings.hide();
  main.show();
  QApplication::setActiveWindow(&main);
  MessageBoxDlg(QStringLiteral("t"), MB_ICONERROR);
  EXPECT_EQ(seen, QStringLiteral("Главное окно"));
}

TEST_F(MessageForm, AWorkerThreadsQuestionIsAskedOnTheGuiThread) {
  QThread* shownOn = nullptr;
  SetMessageBoxHook([&](TMessageForm& f) {
    shownOn = f.thread();
    return IDRETRY;
  });
  int result = 0;
  // result is written by the worker and read only after wait() has returned, so the two threads
  // never touch it together.
  std::unique_ptr<QThread> worker(QThread::create([&] { result = ShowMessageBox("Сбой", MB_RETRYCANCEL); }));
  worker->start();
  // Events must be processed here: the question is handed to this thread, and a plain wait() would
  // block the thread that has to answer it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return worker->isFinished(); }, 5000));
  worker->wait();
  EXPECT_EQ(result, IDRETRY);
  EXPECT_EQ(shownOn, QApplication::instance()->thread());
}

TEST_F(MessageForm, ShowMessageBoxRunsModallyAndReturnsThePressedButton) {
  // The real modal path: a timer presses "Нет" on whatever dialog is up.
  QTimer::singleShot(0, [] {
    // ShowMessageBox builds its form internally, so the timer has to look for it among the
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TMessageForm*>(w))
        if (f->isVisible()) f->Press(B::mbNo);
  });
  QTimer::singleShot(5000, [] {
    // -999 is no button's code, so a dialog ended this way fails the comparison below instead of
    // hanging the run.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TMessageForm*>(w)) f->done(-999);
  });
  EXPECT_EQ(ShowMessageBox(std::string("Изображение было изменено. Сохранить изменения?"), MB_YESNOCANCEL | MB_ICONQUESTION),
            IDNO);
  // The form is gone afterwards.
  int forms = 0;
  // Hidden windows are listed too, so a count of zero means the form was destroyed and not just
  // closed.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TMessageForm*>(w)) ++forms;
  EXPECT_EQ(forms, 0);
}

}  // namespace
}  // namespace vx
