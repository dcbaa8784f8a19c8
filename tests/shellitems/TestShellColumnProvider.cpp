// The columns of folders: a folder of the real file system and the Computer folder, their
// descriptions, and keys described by the catalogue or by nothing.
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "shellitems/Qiv.Shell.ColumnProvider.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "tests/shellitems/ShellNamespaceTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ShellColumnProvider, AFolderOfTheFileSystemShowsNameDateTypeAndSize)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const Ref<IItemIdList> lFolder = TestItem(lDir.path());
  const Ref<TQivShellColumnProvider> lProvider = Make<TQivShellColumnProvider>();

  // The second argument picks the extent: false gives the columns shown by default, true gives the
  // hidden ones too.
  const TShellColumnIdArray lVisible = lProvider->GetColumns(lFolder, false);
  EXPECT_EQ(lVisible, (TShellColumnIdArray{TShellColumns::Name(), TShellColumns::WriteTime(),
                                           TShellColumns::ElementType(), TShellColumns::Size()}));
  const TShellColumnIdArray lAll = lProvider->GetColumns(lFolder, true);
  EXPECT_GT(lAll.size(), lVisible.size());
  EXPECT_TRUE(lAll.contains(TShellColumns::CreateTime()));
  // The full list begins with the default columns in their order, so adding hidden columns leaves
  // the indexes of the visible ones alone: Size stays at 3 and the first hidden column checked
  // below, CreateTime, follows at 4.
  EXPECT_EQ(lAll.mid(0, 4), lVisible);

  struct TCase
  {
    TShellColumnId Key;
    // Index within the folder's own columns, or -1 for a key the folder does not have.
    int Index;
    const char* Title;
    TAlignment Alignment;
    std::uint32_t Width;
    bool Visible;
  };
  const TCase lCases[] = {
      {TShellColumns::Name(), 0, "Name", taLeftJustify, 30 * 8 + 100, true},
      {TShellColumns::Size(), 3, "Size", taRightJustify, 10 * 8, true},
      {TShellColumns::CreateTime(), 4, "Date created", taLeftJustify, 18 * 8, false},
      // Not one of the folder's columns: the catalogue describes it.
      {TShellColumns::Image_Dimensions(), -1, "Dimensions", taLeftJustify, 20 * 8, false},
      {TShellColumns::Image_BitDepth(), -1, "Bit depth", taRightJustify, 12 * 8, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Title);
    const TColumnInfo lInfo = lProvider->GetColumnInfo(lFolder, lCase.Key);
    EXPECT_EQ(lInfo.fShellColumn, lCase.Key);
    EXPECT_EQ(lInfo.fShellIndex, lCase.Index);
    EXPECT_EQ(lInfo.fTitle, S(lCase.Title));
    EXPECT_EQ(lInfo.fAlignment, lCase.Alignment);
    EXPECT_EQ(lInfo.fWidth, lCase.Width);
    EXPECT_EQ(lInfo.fVisibleByDefault, lCase.Visible);
  }
  // The default visibility is also kept as a bit in the flags, so it is tested with a mask, as
  // other bits may be set beside it.
  EXPECT_TRUE(lProvider->GetColumnInfo(lFolder, TShellColumns::Name()).fFlags & SHCOLSTATE_ONBYDEFAULT);
}

TEST(ShellColumnProvider, TheComputerFolderListsDrivesAndTheFreePercentage)
{
  const Ref<IItemIdList> lComputer = TestItem(QString(), SF_DRIVES);
  TShellColumnId lKey;
  // The key comes back through the second parameter; the return value only says whether the index
  // 4 maps to a column.
  EXPECT_TRUE(TQivShellColumnProvider::GetShellFolder2(lComputer)->MapColumnToSCID(4, lKey));
  EXPECT_EQ(lKey, TShellColumns::FileSystem());
  const TShellColumnIdArray lColumns = Make<TQivShellColumnProvider>()->GetColumns(lComputer, false);
  EXPECT_TRUE(lColumns.contains(TShellColumns::FreeSize()));
  EXPECT_TRUE(lColumns.contains(TShellColumns::FullCapacity()));
  // A drive's type is its type of storage.
  EXPECT_TRUE(lColumns.contains(TShellColumns::StorageType()));
  EXPECT_FALSE(lColumns.contains(TShellColumns::ElementType()));

  const TColumnInfo lFree = TQivShellColumnProvider::ReadColumnInfo(lComputer, TShellColumns::FreeSize());
  // The percentage column is derived from the free space column: its title is "% " put before that
  // column's "Free space", and it takes over the alignment. Comparing with lFree keeps the two in
  // step, while the literal title pins the wording.
  const TColumnInfo lPercent =
      TQivShellColumnProvider::ReadColumnInfo(lComputer, TShellColumns::QivDriveListFreePercentage());
  EXPECT_EQ(lPercent.fTitle, S("% ") + lFree.fTitle);
  EXPECT_EQ(lPercent.fTitle, S("% Free space"));
  EXPECT_EQ(lPercent.fShellIndex, 256);
  EXPECT_EQ(lPercent.fShellColumn, TShellColumns::QivDriveListFreePercentage());
  EXPECT_EQ(lPercent.fDisplayType, 1);
  EXPECT_EQ(lPercent.fAlignment, lFree.fAlignment);
}

TEST(ShellColumnProvider, UnknownKeysAndFoldersWithoutColumns)
{
  // A key nobody describes gets its own text as title. The last 64 bits are split after four
  // digits, so 0x1122334455667788 reads "1122-334455667788", and the property number 7 follows the
  // brace.
  const TShellColumnId lUnknown(TFormatId::Make(0x12345678, 0x9ABC, 0xDEF0, 0x1122334455667788ull), 7);
  const TColumnInfo lInfo = TQivShellColumnProvider::GetColumnInfoFromPropertySystem(lUnknown);
  EXPECT_EQ(lInfo.fTitle, S("{12345678-9ABC-DEF0-1122-334455667788},7"));
  EXPECT_EQ(lInfo.fShellIndex, -1);
  // The invalid key is the exception: its title is empty, not a formatted id.
  EXPECT_TRUE(TQivShellColumnProvider::GetColumnInfoFromPropertySystem(TShellColumns::Invalid()).fTitle.isEmpty());

  const TShellColumnIdArray lAll = TQivShellColumnProvider::GetProperties();
  EXPECT_TRUE(lAll.contains(TShellColumns::Size()));
  EXPECT_FALSE(lAll.contains(lUnknown));

  // Neither a null folder nor an item with an empty path made without SF_DRIVES, unlike the
  // Computer item above, has columns; both must throw, not return an empty list.
  for (const Ref<IItemIdList>& lFolder : {Ref<IItemIdList>(), TestItem(QString())}) {
    try {
      Make<TQivShellColumnProvider>()->GetColumns(lFolder, true);
      // Reached only when GetColumns returns. ADD_FAILURE records the failure without throwing, so
      // the loop still tries the next folder.
      ADD_FAILURE() << "no error";
    } catch (const ENavloraError& lError) {
      EXPECT_EQ(lError.Message(), S("IShellFolder2 not supported"));
    }
  }
}

} // namespace
