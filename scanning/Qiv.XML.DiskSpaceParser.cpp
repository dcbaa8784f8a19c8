/*
 * Adds, detects and strips the scan-file prefix of root addresses, and moves a root out of its
 * comparing state. The string helpers keep no state; the finishing step changes only the root it
 * is given and its tree.
 */
#include "scanning/Qiv.XML.DiskSpaceParser.h"

#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalElements.Helper.h"

QString TXMLParseHelper::BuildProtocolString(const QString& pPath)
{
  return ProtocolPrefix() + pPath;
}

bool TXMLParseHelper::HasXMLProtocol(const QString& pPath)
{
  return pPath.startsWith(ProtocolPrefix(), Qt::CaseInsensitive);
}

QString TXMLParseHelper::ParseXMLProtocol(const QString& pProtocol)
{
  // Only one prefix goes: "dsmxml:dsmxml:/a" becomes "dsmxml:/a".
  return HasXMLProtocol(pProtocol) ? pProtocol.mid(ProtocolPrefix().size()) : pProtocol;
}

void TXMLParseHelper::AfterCompareRoot(const Ref<IHierarchicalRoot>& pRoot)
{
  if (!pRoot)
    return;
  const TRootStates lState = pRoot->GetState();
  if ((lState & rsDisposed) != 0 || ((lState & rsCompared) != 0 && (lState & rsComparing) == 0))
    return;

  // The state is read afresh, because rsCompared may have been added since lState was taken and
  // writing lState back would lose it.
  const auto lFinish = [&pRoot] {
    pRoot->SetState(pRoot->GetState() & ~rsComparing);
    if (Ref<IObservable<Ref<IHierarchicalObject>>> lObservable = Supports<IObservable<Ref<IHierarchicalObject>>>(pRoot))
      lObservable->Notify(pRoot->GetRootFolder(), tvoFinished);
  };
  if ((lState & rsTerminated) == 0) {
    try {
      // Set before the placeholders are made, so it stays set when making them fails.
      pRoot->SetState(pRoot->GetState() | rsCompared);
      if (Ref<ICompareDataProvider> lProvider = Supports<ICompareDataProvider>(pRoot)) {
        const Ref<IHierarchicalElement> lFolder = pRoot->GetRootFolder();
        const Ref<IHierarchicalElement> lCompareFolder = lProvider->GetCompareData().CompareStartNode();
        if (lFolder && lCompareFolder)
          THierarchicalElementsHelper::EnsureDummyFolderForCompare(lFolder, lCompareFolder);
      }
    } catch (...) {
      lFinish();
      throw;
    }
  }
  lFinish();
}
