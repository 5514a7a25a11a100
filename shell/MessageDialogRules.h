// The rules of the program's message dialog that need no window: decoding
// the MessageBox-style flag word into a message type, a button set, the
// default and the cancel button; the captions; the dialog's metrics from the
// font's units and the measured text; the text put on the clipboard.
//
// Flag word (as the desktop MessageBox call has it):
//   flags & 0x0F  button set: 1 OK/Cancel, 2 Abort/Retry/Ignore,
//                 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel, else OK alone
//   flags & 0xF0  icon: 0x10 error, 0x20 question, 0x30 warning,
//                 0x40 information, anything else none
// Results are the desktop codes (IDOK 1 ... IDNO 7) and, for the extra kinds
// the form knows, 8 to 11; the Help button returns 0.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vx {

// Flag bits.
inline constexpr int MB_OK = 0x00;
inline constexpr int MB_OKCANCEL = 0x01;
inline constexpr int MB_ABORTRETRYIGNORE = 0x02;
inline constexpr int MB_YESNOCANCEL = 0x03;
inline constexpr int MB_YESNO = 0x04;
inline constexpr int MB_RETRYCANCEL = 0x05;
inline constexpr int MB_ICONHAND = 0x10;
inline constexpr int MB_ICONERROR = MB_ICONHAND;
inline constexpr int MB_ICONSTOP = MB_ICONHAND;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONEXCLAMATION = 0x30;
inline constexpr int MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr int MB_ICONASTERISK = 0x40;
inline constexpr int MB_ICONINFORMATION = MB_ICONASTERISK;

// The answer of a dialog: the desktop's result codes.  Their values are
// stored (the replace question's remembered answer, 6 or 7) and compared
// with what other forms end with (the start screen's 1 and 11), so they
// never change.
enum TDialogAnswer : int {
  IDHELPBUTTON = 0,  // the message form's Help button
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
  IDALL = 8,
  IDNOTOALL = 9,
  IDYESTOALL = 10,
  IDCLOSE = 11,
};
// A form's result code as an answer; a code no button gives reads as Cancel.
TDialogAnswer DialogAnswerFromCode(int code);

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button kinds in their fixed order; the order is the left-to-right order
// of the buttons on the dialog.
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
inline constexpr int kMsgDlgBtnCount = 12;

struct TMsgDlgBtnInfo {
  TMsgDlgBtn Kind;
  const char* Name;     // control name ("Yes", "OK", ...)
  const char* Caption;  // from the UI text table
  TDialogAnswer Result; // the message form's result
  int TaskResult;       // the same button's result in a task dialog (-1: help)
};
const std::array<TMsgDlgBtnInfo, kMsgDlgBtnCount>& MsgDlgButtons();
const TMsgDlgBtnInfo& MsgDlgButton(TMsgDlgBtn kind);

// What the flag word asks for.
struct TMessageRequest {
  TMsgDlgType Type = TMsgDlgType::mtCustom;
  std::vector<TMsgDlgBtn> Buttons;  // in kind order
  TMsgDlgBtn DefaultButton = TMsgDlgBtn::mbOK;  // Enter, initially focused
  TMsgDlgBtn CancelButton = TMsgDlgBtn::mbOK;   // Esc and the window's close box
};
TMessageRequest DecodeMessageFlags(int flags);

bool MsgDlgTypeHasIcon(TMsgDlgType t);
// The type's own caption ("Предупреждение", ...); empty for the custom type.
std::string MsgDlgTypeCaption(TMsgDlgType t);

// The caption MessageBoxDlg arrives at before anything else: the given one
// when not empty; else the active form's caption when a form other than the
// main window is active; else the main window's caption when there is a
// main window; else the application title.
std::string ResolveMessageCaption(const std::string& caption, bool hasActiveForm, bool activeIsMain,
                                  const std::string& activeCaption, bool hasMainWindow,
                                  const std::string& mainCaption, const std::string& appTitle);

// The window caption of the dialog: the application title for the custom
// type; else the caption when not empty; else the type's caption.
std::string MessageWindowCaption(TMsgDlgType t, const std::string& caption, const std::string& appTitle);

// Metrics of the message form in pixels.
struct TMessageMetricsInput {
  int UnitX = 0;        // width of "A".."Z" "a".."z" divided by 52 (integer)
  int UnitY = 0;        // height of that text
  int TextWidth = 0;    // the text measured word-wrapped in 400 pixels
  int TextHeight = 0;
  bool HasIcon = false;
  int ButtonCount = 0;
  int WidestCaption = 0;  // the widest cached caption width of the shown buttons
  bool RightToLeft = false;
};
struct TMessageMetrics {
  int HorzMargin = 0, VertMargin = 0, HorzSpacing = 0, VertSpacing = 0;
  int ButtonWidth = 0, ButtonHeight = 0, ButtonSpacing = 0;
  int IconTextWidth = 0, IconTextHeight = 0;
  int ButtonGroupWidth = 0;
  int ClientWidth = 0, ClientHeight = 0;
  int IconLeft = 0, IconTop = 0;  // when there is an icon (32 x 32)
  int TextLeft = 0, TextTop = 0, TextWidth = 0, TextHeight = 0;  // the label's box
  int ButtonsLeft = 0, ButtonsTop = 0;  // the first button; each next one ButtonWidth + ButtonSpacing further
};
TMessageMetrics ComputeMessageMetrics(const TMessageMetricsInput& in);

// The width a caption gets in the caption-width cache: its one-line width
// plus 8 pixels.
inline constexpr int kCaptionWidthExtra = 8;
inline constexpr int kMessageTextWidth = 400;  // the wrapping width of the text
inline constexpr int kMessageIconSize = 32;

// Text copied by Ctrl+C: a divider of 27 hyphens, the caption, the message
// and the button captions (each followed by three blanks, "&" removed), each
// part between dividers.  Lines end with '\n'.
std::string MessageClipboardText(const std::string& caption, const std::string& text,
                                 const std::vector<std::string>& buttonCaptions);

}  // namespace vx
