// The file kinds of dialogs and exports: masks, default extensions and the medium a report
// file kind stands for.
#include "classification/Qiv.FileFilters.h"

#include <gtest/gtest.h>

namespace {

// Two tables fix what each listed file kind answers: caption, masks and default extension in the
// first, the medium of a report in the second. A changed catalogue entry has to be changed here
// too. Both tests also pin down which kinds raise an error.
struct TFilterCase
{
  TFileFilter Filter;
  const char* Caption;
  const char* Masks;
  const char* DefaultExtension;
};

TEST(FileFilters, CatalogueEntries)
{
  // The default extension need not be the first mask: mail files list *.eml first but default to
  // msg. Kinds for opening and saving share caption and extension and differ in their masks.
  // ffUndefined answers with empty texts.
  const TFilterCase lCases[] = {
      {ffAllFiles, "All Files", "*.*", "*"},
      {ffSupported, "All Files", "*.*", "*"},
      {ffHtml, "HTML Files", "*.html;*.htm", "html"},
      {ffMsg, "Mail Files", "*.eml;*.msg", "msg"},
      {ffxmlZippedSave, "Korvalin Reports", "*.xml.zip", "xml.zip"},
      {ffXmlZippedOpen, "Korvalin Reports", "*.xml.zip;*.xml", "xml.zip"},
      {ffJpeg, "JPEG Files", "*.jpg;*.jpeg", "jpg"},
      {ffExcelOpen, "Microsoft Excel Files", "*.xlsx;*.xls;*.xlsm", "xlsx"},
      {ffExcelSave, "Microsoft Excel Files", "*.xlsx;*.xls", "xlsx"},
      {ffExec, "Executable Files", "*.exe;*.bat;*.cmd;*.vbs;*.ps1", "exe"},
      {ffSQLite, "SQLite Database Files", "*.sqlite", "sqlite"},
      {ffUndefined, "", "", ""},
  };
  for (const TFilterCase& lCase : lCases) {
    SCOPED_TRACE(EnumValueName(lCase.Filter).toStdString());
    EXPECT_EQ(TFileFilterHelper::GetCaption(lCase.Filter), QString::fromUtf8(lCase.Caption));
    EXPECT_EQ(TFileFilterHelper::GetMasks(lCase.Filter), QString::fromUtf8(lCase.Masks));
    EXPECT_EQ(TFileFilterHelper::GetDefaultExtension(lCase.Filter), QString::fromUtf8(lCase.DefaultExtension));
  }
  // A value outside the catalogue raises an error, unlike ffUndefined, which is an entry of its
  // own.
  EXPECT_THROW(TFileFilterHelper::GetCaption(static_cast<TFileFilter>(33)), EUnknownEnumException);
}

TEST(FileFilters, ReportKindsMapToMedia)
{
  // Several kinds share a medium, so the mapping cannot be turned round: RTF counts as text, and
  // XSLT as Excel.
  const std::pair<TFileFilter, TMediaType> lCases[] = {
      {ffText, cmText},         {ffRtf, cmText},          {ffHtml, cmHTML}, {ffCsv, cmCSV},
      {ffxmlZippedSave, cmXML}, {ffXmlZippedOpen, cmXML}, {ffXml, cmXML},   {ffXslt, cmExcel},
      {ffExcelOpen, cmExcel},   {ffExcelSave, cmExcel},   {ffPdf, cmPDF},   {ffSQLite, cmSQLite},
  };
  for (const auto& [lFilter, lMedium] : lCases)
    EXPECT_EQ(TFileFilterHelper::ToMediaType(lFilter), lMedium) << EnumValueName(lFilter).toStdString();
  // Kinds that are no report have no medium. ffUndefined raises an error here, although its
  // caption can be asked for.
  for (TFileFilter lOther : {ffPng, ffAllFiles, ffZip, ffUndefined})
    EXPECT_THROW(TFileFilterHelper::ToMediaType(lOther), EUnknownEnumException) << EnumValueName(lOther).toStdString();
}

} // namespace
