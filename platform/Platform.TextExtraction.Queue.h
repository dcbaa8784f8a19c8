// The base of the document extractors: chunks made but not yet handed out wait in a
// queue; Refill makes the next ones (one page, one part) when the queue runs dry and
// answers false when nothing is left. Shared by the extractors of the platform library and
// of the PDF module, which is loaded on first use.
#pragma once

#include "platform/Platform.TextExtraction.h"

#include <deque>

class TQueuedTextExtractor : public ITextExtractor
{
public:
  bool NextChunk(TExtractedChunk& pChunk, QString& pError) override
  {
    pError.clear();
    if (!fLoaded)
      return false;
    while (fQueue.empty()) {
      if (!Refill(pError)) {
        fLoaded = false;
        return false;
      }
    }
    pChunk = std::move(fQueue.front());
    fQueue.pop_front();
    return true;
  }

protected:
  virtual bool Refill(QString& pError) = 0;

  void AddValue(const QString& pName, const QString& pValue)
  {
    if (pValue.isEmpty())
      return;
    TExtractedChunk lChunk;
    lChunk.Id = ++fLastId;
    lChunk.Kind = TExtractedChunk::TKind::Value;
    lChunk.PropertyName = pName;
    lChunk.Text = pValue;
    fQueue.push_back(std::move(lChunk));
  }
  // The text in pieces of at most cTextExtractionPieceChars; the first piece carries pBreak.
  void AddText(const QString& pText, TChunkBreakType pBreak)
  {
    for (qsizetype lStart = 0; lStart < pText.size() || (lStart == 0 && pBreak != TChunkBreakType::NoBreak);
         lStart += cTextExtractionPieceChars) {
      TExtractedChunk lChunk;
      lChunk.Id = ++fLastId;
      lChunk.BreakType = lStart == 0 ? pBreak : TChunkBreakType::NoBreak;
      lChunk.Text = pText.mid(lStart, cTextExtractionPieceChars);
      fQueue.push_back(std::move(lChunk));
      if (pText.isEmpty())
        break;
    }
  }

  bool fLoaded = false;

private:
  std::deque<TExtractedChunk> fQueue;
  uint32_t fLastId = 0;
};
