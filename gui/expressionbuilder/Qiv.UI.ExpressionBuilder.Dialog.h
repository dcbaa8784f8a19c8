// The filter editor in a window of its own: modal with OK and Cancel, handing the edited
// tree back, or modeless with Apply and Close, handing the tree to the caller at every
// Apply and showing the caller's summary of what it did. Main thread only.
#pragma once

#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/foundation/Qiv.UI.Form.h"

#include <functional>

class QDialog;

enum class TExpressionDialogMode : uint8_t { OkayCancel, ApplyClose };

struct TExpressionDialogParameters
{
  QString Title;
  TExpressionDialogMode DialogMode = TExpressionDialogMode::OkayCancel;
  std::function<void(const Ref<IExpression>&)> OnApply;
  std::function<QString()> OnGetSummaryText;
  int HelpContext = 0;
  TAvailableExpressions AvailableExpressions = TAvailableExpressions::Simple;
};

struct TExpressionDialog
{
  // OkayCancel: modal; mrOk writes the edited tree into pExpression, anything else leaves it.
  // ApplyClose: modeless, mrOk at once; Apply hands the tree to OnApply and shows the
  // summary text. A new call replaces the window of the previous one.
  static TModalResult ShowDialog(Ref<IExpression>& pExpression, const TExpressionDialogParameters& pParameters);
  // The window of the latest call (nil once it was released).
  static QDialog* CurrentDialog();
};
