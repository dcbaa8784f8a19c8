// A walk through a window's first-run tour as a user would take it: every step of every
// scenario, each choice of a choice card once.
#pragma once

#include "gui/wizard/Korvalin.UI.Wizard.h"
#include "windows/wizard/Korvalin.Wizard.h"

#include <QAbstractButton>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

// pVisit hears of each step that points at a control or a command, with its scenario, while
// the step is shown (the user does there what it asks); a choice card waits for its choice
// (Next is disabled) and offers one button a choice.
inline void WalkEveryWizardStep(TWizardPanel& pPanel,
                                const std::function<void(const TWizardElement&, const TWizardElement&)>& pVisit)
{
  TWizardCore& lCore = pPanel.Core();
  QPushButton* lNext = pPanel.findChild<QPushButton*>(QStringLiteral("NextButton"));
  ASSERT_NE(lNext, nullptr);
  for (const TWizardElementRef& lScenario : QList<TWizardElementRef>(lCore.Scenarios())) {
    for (int lChoice = 0;; ++lChoice) {
      lCore.BackToStart();
      lCore.Choose(lScenario);
      bool lMoreChoices = false;
      while (!lCore.IsLastCard()) {
        const TWizardElementRef lStep = lCore.Current();
        if (lStep->HasTarget())
          pVisit(*lScenario, *lStep);
        if (!lStep->SubElements.isEmpty()) {
          ASSERT_FALSE(lNext->isEnabled());
          ASSERT_EQ(pPanel.ChoiceButtons().size(), lStep->SubElements.size());
          lMoreChoices = lChoice + 1 < lStep->SubElements.size();
          pPanel.ChoiceButtons()[std::min<int>(lChoice, lStep->SubElements.size() - 1)]->click();
          continue;
        }
        lNext->click();
      }
      if (!lMoreChoices)
        break;
    }
  }
}
