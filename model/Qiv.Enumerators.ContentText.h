// Items whose content is a text their enumerator holds itself rather than a file (the body
// text of a mail in a mailbox file): the content search reads that text.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>

class IItemContentText : public virtual IInterface
{
public:
  // The current item's content text into pText; false when the current item offers none
  // (a folder, or no current item). Raises EOSError when the text cannot be read.
  virtual bool GetContentText(QString& pText) = 0;
};
