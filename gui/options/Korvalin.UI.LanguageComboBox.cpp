#include "gui/options/Korvalin.UI.LanguageComboBox.h"

#include "core/system/Qiv.Localization.h"
#include "settings/Korvalin.Options.h"

#include <QLocale>

TLanguageComboBox::TLanguageComboBox(QWidget* pParent)
    : QComboBox(pParent)
{
  setObjectName(QStringLiteral("UILanguageComboBox"));
}

void TLanguageComboBox::Fill()
{
  if (count() > 0)
    return;
  const QString lCurrent = TLocalization::GetCurrentLanguage();
  for (const QString& lCode : TLocalization::GetAvailableLanguages()) {
    QString lName = TLocalization::GetNativeName(lCode);
    if (!lName.isEmpty())
      lName = QLocale().toUpper(lName.left(1)) + lName.mid(1);
    addItem(lName, lCode);
    if (lCode.compare(lCurrent, Qt::CaseInsensitive) == 0)
      setCurrentIndex(count() - 1);
  }
}

QString TLanguageComboBox::ChangedLanguage() const
{
  const QString lLanguage = currentData().toString();
  if (lLanguage.isEmpty() || lLanguage.compare(TLocalization::GetCurrentLanguage(), Qt::CaseInsensitive) == 0)
    return QString();
  return lLanguage;
}

void TLanguageComboBox::Store() const
{
  const QString lLanguage = ChangedLanguage();
  if (lLanguage.isEmpty())
    return;
  if (TGlobalOptions* lMain = MainSettings())
    lMain->SetLanguage(lLanguage);
  TLocalization::SetCurrentLanguage(lLanguage);
}
