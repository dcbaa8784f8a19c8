// Helpers of the filter editor's widget tests: parsed trees, operators, typing, the queued
// work of the event loop and the buttons of a dialog.
#pragma once

#include "core/base/Qiv.ResourceStrings.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.Search.Parser.h"
#include "expressions/Qiv.Search.QueryText.h"

#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace ExpressionBuilderTest {

inline Ref<IExpression> Parse(const QString& pText)
{
  return Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(pText);
}

inline Ref<IOperator> StringOp(TStringOperator pOperator)
{
  return Make<TStringOperatorWrapper>(pOperator);
}

inline QString Caption(TStringOperator pOperator)
{
  return TStringOperatorHelper::GetCaption(pOperator);
}

// Runs what was queued for the next turn of the event loop (deferred rebuilds), then returns.
inline void RunQueued()
{
  QEventLoop lLoop;
  QTimer::singleShot(0, &lLoop, &QEventLoop::quit);
  lLoop.exec();
}

inline void TypeInto(QLineEdit* pEdit, const QString& pText)
{
  pEdit->setFocus();
  pEdit->selectAll();
  QTest::keyClicks(pEdit, pText);
}

inline QPushButton* ButtonOf(QDialog* pDialog, const QString& pCaption)
{
  for (QPushButton* lButton : pDialog->findChildren<QPushButton*>())
    if (lButton->text() == pCaption)
      return lButton;
  return nullptr;
}

} // namespace ExpressionBuilderTest
