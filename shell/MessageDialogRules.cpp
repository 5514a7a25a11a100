/*
 * Works out what a message dialog shows without touching a window: a flag word becomes a type, a
 * button list and the Enter and Esc buttons, and measured font and text sizes become pixel
 * positions. The constant button table, indexed by button kind, is the one piece of shared data.
 * No function changes any state, so they can be called in any order.
 */
#include "shell/MessageDialogRules.h"

#include <algorithm>

#include "effects/UiText.h"
#include "platform/Rounding.h"

namespace vx {

namespace t = uitext::dialog;

const std::array<TMsgDlgBtnInfo, kMsgDlgBtnCount>& MsgDlgButtons() {
  // MsgDlgButton indexes this table with the enum value, so the rows must stay in TMsgDlgBtn
  // order; a swapped pair would give one button the other's caption and result.
  static const std::array<TMsgDlgBtnInfo, kMsgDlgBtnCount> kButtons = {{
      {TMsgDlgBtn::mbYes, "Yes", t::kYes, IDYES, IDYES},
      {TMsgDlgBtn::mbNo, "No", t::kNo, IDNO, IDNO},
      {TMsgDlgBtn::mbOK, "OK", t::kOK, IDOK, IDOK},
      {TMsgDlgBtn::mbCancel, "Cancel", t::kCancel, IDCANCEL, IDCANCEL},
      {TMsgDlgBtn::mbAbort, "Abort", t::kAbort, IDABORT, IDABORT},
      {TMsgDlgBtn::mbRetry, "Retry", t::kRetry, IDRETRY, IDRETRY},
      {TMsgDlgBtn::mbIgnore, "Ignore", t::kIgnore, IDIGNORE, IDIGNORE},
      {TMsgDlgBtn::mbAll, "All", t::kAll, IDALL, IDALL},
      {TMsgDlgBtn::mbNoToAll, "NoToAll", t::kNoToAll, IDNOTOALL, IDNOTOALL},
      {TMsgDlgBtn::mbYesToAll, "YesToAll", t::kYesToAll, IDYESTOALL, IDYESTOALL},
      {TMsgDlgBtn::mbHelp, "Help", t::kHelp, IDHELPBUTTON, -1},
      {TMsgDlgBtn::mbClose, "Close", t::kClose, IDCLOSE, IDCLOSE},
  }};
  return kButtons;
}

TDialogAnswer DialogAnswerFromCode(int code) {
  // The answers run from 0 to 11 without a gap, so one range test covers them: 7 gives IDNO, while
  // -1 and 12 both give IDCANCEL.
  return code >= IDHELPBUTTON && code <= IDCLOSE ? static_cast<TDialogAnswer>(code) : IDCANCEL;
}

const TMsgDlgBtnInfo& MsgDlgButton(TMsgDlgBtn kind) { return MsgDlgButtons()[static_cast<size_t>(kind)]; }

TMessageRequest DecodeMessageFlags(int flags) {
  TMessageRequest r;
  // Only the low byte counts. For example 0x24 gives mtConfirmation with Yes and No, and the
  // choices at the end then make Yes the default and No the cancel button.
  switch (flags & 0xF0) {
    case 0x30: r.Type = TMsgDlgType::mtWarning; break;
    case 0x10: r.Type = TMsgDlgType::mtError; break;
    case 0x40: r.Type = TMsgDlgType::mtInformation; break;
    case 0x20: r.Type = TMsgDlgType::mtConfirmation; break;
    default: r.Type = TMsgDlgType::mtCustom; break;
  }
  using B = TMsgDlgBtn;
  switch (flags & 0x0F) {
    case 1: r.Buttons = {B::mbOK, B::mbCancel}; break;
    case 2: r.Buttons = {B::mbAbort, B::mbRetry, B::mbIgnore}; break;
    case 3: r.Buttons = {B::mbYes, B::mbNo, B::mbCancel}; break;
    case 4: r.Buttons = {B::mbYes, B::mbNo}; break;
    case 5: r.Buttons = {B::mbRetry, B::mbCancel}; break;
    default: r.Buttons = {B::mbOK}; break;
  }
  auto has = [&](B b) { return std::find(r.Buttons.begin(), r.Buttons.end(), b) != r.Buttons.end(); };
  r.DefaultButton = has(B::mbOK) ? B::mbOK : has(B::mbYes) ? B::mbYes : B::mbRetry;
  r.CancelButton = has(B::mbCancel) ? B::mbCancel : has(B::mbNo) ? B::mbNo : B::mbOK;
  return r;
}

bool MsgDlgTypeHasIcon(TMsgDlgType t) { return t != TMsgDlgType::mtCustom; }

std::string MsgDlgTypeCaption(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return t::kWarning;
    case TMsgDlgType::mtError: return t::kError;
    case TMsgDlgType::mtInformation: return t::kInformation;
    case TMsgDlgType::mtConfirmation: return t::kConfirmation;
    case TMsgDlgType::mtCustom: break;
  }
  return {};
}

std::string ResolveMessageCaption(const std::string& caption, bool hasActiveForm, bool activeIsMain,
                                  const std::string& activeCaption, bool hasMainWindow,
                                  const std::string& mainCaption, const std::string& appTitle) {
  if (!caption.empty()) return caption;
  // An empty caption of the chosen window is returned as it is; it does not fall through to the
  // next source.
  if (hasActiveForm && !activeIsMain) return activeCaption;
  if (hasMainWindow) return mainCaption;
  return appTitle;
}

std::string MessageWindowCaption(TMsgDlgType type, const std::string& caption, const std::string& appTitle) {
  if (type == TMsgDlgType::mtCustom) return appTitle;
  if (!caption.empty()) return caption;
  return MsgDlgTypeCaption(type);
}

TMessageMetrics ComputeMessageMetrics(const TMessageMetricsInput& in) {
  TMessageMetrics m;
  const int X = std::max(0, in.UnitX), Y = std::max(0, in.UnitY);
  // Units of 8 by 16 give margins of 22, spacings of 24 and buttons 112 by 29 with 8 between them;
  // a wider caption widens every button alike.
  m.HorzMargin = MulDiv(8, X, 4) + 6;
  m.VertMargin = MulDiv(8, Y, 8) + 6;
  m.HorzSpacing = MulDiv(10, X, 4) + 4;
  m.VertSpacing = MulDiv(10, Y, 8) + 4;
  m.ButtonWidth = std::max(MulDiv(50, X, 4) + 12, in.WidestCaption);
  m.ButtonHeight = MulDiv(14, Y, 8) + 1;
  m.ButtonSpacing = MulDiv(4, X, 4);

  const int textW = std::max(0, in.TextWidth), textH = std::max(0, in.TextHeight);
  m.IconTextWidth = textW;
  m.IconTextHeight = textH;
  if (in.HasIcon) {
    m.IconTextWidth += kMessageIconSize + m.HorzSpacing;
    m.IconTextHeight = std::max(m.IconTextHeight, kMessageIconSize);
  }
  const int n = std::max(0, in.ButtonCount);
  // Three 112-pixel buttons with gaps of 8 take 352; the test for zero keeps an empty row from
  // getting a negative width.
  m.ButtonGroupWidth = n > 0 ? n * m.ButtonWidth + (n - 1) * m.ButtonSpacing : 0;

  m.ClientWidth = 2 * m.HorzMargin + std::max(m.IconTextWidth, m.ButtonGroupWidth);
  m.ClientHeight = m.IconTextHeight + m.ButtonHeight + m.VertSpacing + 2 * m.VertMargin;

  m.IconLeft = m.HorzMargin;
  m.IconTop = m.VertMargin;

  m.TextWidth = textW;
  m.TextHeight = std::max(textH, kMessageIconSize);
  m.TextTop = m.VertMargin;
  // With those units a 200-pixel text beside an icon makes a row of 256, so the text starts at 78:
  // margin 22, icon 32, spacing 24. Right to left, in a client width of 396, it is mirrored to 396
  // - 78 - 200 = 118.
  m.TextLeft = m.IconTextWidth + m.HorzMargin - textW;
  if (in.RightToLeft) m.TextLeft = m.ClientWidth - m.TextLeft - m.TextWidth;

  // Measured from the right edge, so the button group stays right-aligned when the text row is the
  // wider one.
  m.ButtonsLeft = m.ClientWidth - m.ButtonGroupWidth - m.HorzMargin;
  m.ButtonsTop = m.IconTextHeight + m.VertMargin + m.VertSpacing;
  return m;
}

std::string MessageClipboardText(const std::string& caption, const std::string& text,
                                 const std::vector<std::string>& buttonCaptions) {
  const std::string divider = std::string(27, '-') + "\n";
  std::string buttons;
  for (const std::string& c : buttonCaptions) {
    // Captions "&Yes" and "&No" give "Yes   No   "; an ampersand in the dialog caption or the
    // message is kept.
    for (char ch : c)
      if (ch != '&') buttons += ch;
    buttons += "   ";
  }
  return divider + caption + "\n" + divider + text + "\n" + divider + buttons + "\n" + divider;
}

}  // namespace vx
