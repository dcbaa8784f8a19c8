/*
 * Builds a small form of two line edits and a help link that edits a borrowed core in place. What
 * the user types goes to the core at once, so there is no apply step here. ShowValues carries data
 * the other way, from core to edits, and has to be called again after the owner changes the core.
 */
#include "gui/options/Korvalin.UI.AzureConfigurationFrame.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Form.Help.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TAzureConfigFrame::TAzureConfigFrame(TAzureConfigFrameCore* pCore, QWidget* pParent)
    : QGroupBox(ResStr("Sharepoint online - Multi factor authentication"), pParent)
    , fCore(pCore)
{
  setObjectName(QStringLiteral("AzureConfigFrame"));
  auto* lForm = new QFormLayout(this);
  lForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  const auto Edit = [&](const QString& pName, const QString& pLabel) {
    auto* lEdit = new QLineEdit(this);
    lEdit->setObjectName(pName);
    lEdit->setAccessibleName(pLabel);
    auto* lLabel = new QLabel(pLabel, this);
    lLabel->setBuddy(lEdit);
    lForm->addRow(lLabel, lEdit);
    return lEdit;
  };
  fApplicationID = Edit(QStringLiteral("ApplicationIDEdit"), ResStr("Application ID:"));
  fApplicationID->setPlaceholderText(TAzureConfigFrameCore::ApplicationIDHint());
  fRedirectURI = Edit(QStringLiteral("RedirectURIEdit"), ResStr("Redirect URI:"));
  fFurtherInfo = new QLabel(this);
  fFurtherInfo->setObjectName(QStringLiteral("LinkLabelFurtherInfo"));
  fFurtherInfo->setText(ResStr("Need help with your Azure AD configuration?") + QStringLiteral("<br>") +
                        ResStr("Click <a href=\"help\">here</a> for additional information."));
  fFurtherInfo->setTextFormat(Qt::RichText);
  fFurtherInfo->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  fFurtherInfo->setFocusPolicy(Qt::StrongFocus);
  fFurtherInfo->setAccessibleName(ResStr("Need help with your Azure AD configuration?"));
  // The link target is only a marker: QLabel does not open it by itself but emits linkActivated,
  // which shows the help topic.
  connect(fFurtherInfo, &QLabel::linkActivated, this,
          [this] { ShowHelpTopic(window(), TAzureConfigFrameCore::cHelpContext, QString()); });
  lForm->addRow(fFurtherInfo);

  // textEdited reports typing only, not setText, so filling the edits in ShowValues does not write
  // back to the core.
  connect(fApplicationID, &QLineEdit::textEdited, this, [this](const QString& pText) { fCore->ApplicationID = pText; });
  connect(fRedirectURI, &QLineEdit::textEdited, this, [this](const QString& pText) { fCore->RedirectURI = pText; });
}

void TAzureConfigFrame::ShowValues()
{
  // This hint is a value of the core object and may differ after a load, so it is set with the
  // values.
  fRedirectURI->setPlaceholderText(fCore->RedirectURIHint);
  fApplicationID->setText(fCore->ApplicationID);
  fRedirectURI->setText(fCore->RedirectURI);
}
