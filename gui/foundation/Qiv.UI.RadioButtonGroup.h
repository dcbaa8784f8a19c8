// TRadioButtonGroup makes radio buttons in different containers one group (Qt groups them
// per parent only): clicking one unchecks the others, and in a TQivRadioButton the arrow
// keys move the focus through the group in screen order, skipping hidden members and
// wrapping at the ends. TQivRadioButton and TQivCheckBox size themselves to their caption.
// Main thread.
#pragma once

#include <QCheckBox>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRadioButton>

class TRadioButtonGroup : public QObject
{
  Q_OBJECT

public:
  explicit TRadioButtonGroup(QObject* pParent = nullptr);
  ~TRadioButtonGroup() override;

  // Joins the button and sorts the members by their place on screen: top to bottom, then
  // left to right. The button's own clicked handlers keep running.
  void Add(QRadioButton* pButton);
  void Remove(QRadioButton* pButton);
  int Count() const { return int(fRadioButtons.size()); }
  QRadioButton* GetItem(int pIndex) const { return fRadioButtons.value(pIndex); }
  int IndexOf(const QRadioButton* pButton) const;

  // Negative, 0 or positive as pLeft lies before, at or after pRight on screen.
  static int Compare(const QRadioButton* pLeft, const QRadioButton* pRight);

private:
  void OnClicked(QRadioButton* pSender);

  QList<QPointer<QRadioButton>> fRadioButtons;
};

// The width follows the caption: its text width plus room for the mark and its gap. A
// word-wrapping button that fills its parent and is narrower than its caption grows in
// height instead: as many text lines as the caption needs at its width.
class TQivRadioButton : public QRadioButton
{
  Q_OBJECT

public:
  explicit TQivRadioButton(const QString& pCaption = {}, QWidget* pParent = nullptr);

  TRadioButtonGroup* RadioGroup() const { return fRadioGroup; }
  void SetRadioGroup(TRadioButtonGroup* pGroup);
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool pAutoSize);
  void SetCaption(const QString& pCaption);
  // The layout of a Windows-style caption: wrapped words, and the button filling its parent.
  void SetWordWrap(bool pWordWrap) { fWordWrap = pWordWrap; }
  void SetFillsParent(bool pFillsParent) { fFillsParent = pFillsParent; }

protected:
  void keyPressEvent(QKeyEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  void AdjustToCaption();

  QPointer<TRadioButtonGroup> fRadioGroup;
  bool fAutoSize = true;
  bool fWordWrap = false;
  bool fFillsParent = false;
};

class TQivCheckBox : public QCheckBox
{
  Q_OBJECT

public:
  explicit TQivCheckBox(const QString& pCaption = {}, QWidget* pParent = nullptr);

  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool pAutoSize);
  void SetCaption(const QString& pCaption);
  void SetCheckedWithoutClick(bool pChecked);

private:
  void AdjustToCaption();

  bool fAutoSize = true;
};
