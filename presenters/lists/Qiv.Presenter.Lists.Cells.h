// What a window's item model and view read of a list presenter, whatever its element
// type: the tree of rows, the cells of a row (text, plain value, style, image), the column
// ids of the header and its click, and the column set. TQivBaseListPresenter<T> answers it
// for both element types, so one model serves every list. Header only.
//
// Threads: main thread only (the tree's thread).
#pragma once

#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"

#include <QString>
#include <cstdint>

// Of Qiv.Presenter.Lists.Tree.h, which a window's headers leave out (its TCheckState is
// not the virtual tree control's).
class TListTree;
struct TListNode;
using PVirtualNode = TListNode*;

class IListPresenterCells : public virtual IInterface
{
public:
  // The tree the presenter fills; it lives as long as the presenter.
  virtual TListTree* GetListTree() const = 0;
  // The text of pNode's cell in header column pColumn with pSizeFormat (vt_Name is shown
  // as vt_Title). A nil node raises EArgumentNilException for "Node", a node without data
  // for "Node.GetData".
  virtual QString GetText(PVirtualNode pNode, int pColumn, const TSizeFormat& pSizeFormat) = 0;
  // The plain value of that cell (what the list sorts and sums by).
  virtual int64_t GetCellValue(PVirtualNode pNode, int pColumn) = 0;
  // Changes the style the caller filled in for that cell (the view model's rules).
  virtual void GetCellStyle(PVirtualNode pNode, int pColumn, TCustomStyleSettings& pStyles) = 0;
  // The row's image of pKind at pImageSize; pImageIndex -1 when it has none.
  virtual void GetCellImage(PVirtualNode pNode, TImageKind pKind, int pImageSize, TImageIndex& pImageIndex,
                            Ref<IInterface>& pImages) = 0;
  // The column id of a header index (vt_Name for a negative one).
  virtual TShellColumnId GetColumnId(int pColumn) = 0;
  // A left click on the header of column pColumn.
  virtual void HeaderClick(int pColumn) = 0;
  virtual Ref<IViewTypeColumns> GetColumns() = 0;
  // The columns the column chooser offers besides the shell's: the class's default
  // columns, then its additional ones.
  virtual TMetaDataArray GetChoosableColumns() const = 0;
};
