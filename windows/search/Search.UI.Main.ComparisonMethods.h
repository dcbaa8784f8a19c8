// The choice "Compare files by" of the duplicate search without its control: the list of
// comparison methods the window offers (each an array of columns that two files must agree
// in), their captions, the method chosen and the one handed to the search settings.
//
// The list, in this order: the file content, "Similar Filename", "Size and Date", "Name,
// Size and Date", then the stored method of the settings and a method being applied when
// either is not listed yet, and last the entry "Select a custom combination..." (one empty
// column) that asks for columns of the user's choice.
//
// Threads: main thread (the window's).
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"

#include <QList>
#include <QStringList>

class TFileSearchOptions;

class TDuplicateComparisonMethods
{
public:
  // The list around pStored (the settings' method) and pExtra (none when empty).
  void Build(const TMetaDataArray& pStored, const TMetaDataArray& pExtra = {});

  const QList<TMetaDataArray>& Methods() const { return fMethods; }
  // One caption per method, in order.
  QStringList Captions() const;
  // "Name and Size" for the name with the size; a single column's caption; otherwise the
  // columns' captions joined by ", "; the fixed entries have their own captions.
  static QString CaptionOf(const TMetaDataArray& pMethod);

  // The method of the file content: the file-content column alone.
  static TMetaDataArray FileContent();
  static TMetaDataArray CustomCombination();
  bool IsCustomCombination(qsizetype pIndex) const;
  // The first entry with the same set of columns as pMethod; -1 when none.
  qsizetype IndexOf(const TMetaDataArray& pMethod) const;
  // Inserts pMethod just before the custom-combination entry unless it is listed (or
  // empty); answers its index (-1 for an empty method).
  qsizetype AddCustom(const TMetaDataArray& pMethod);

  // The method in force: the entry at pSelected; with nothing selected (-1) and
  // pUpdatePending, the entry of the settings' method; a negative index counts as 0. The
  // file-content entry stands for the settings' checksum column (MD5 or SHA-256).
  TMetaDataArray MethodInForce(qsizetype pSelected, bool pUpdatePending, const TFileSearchOptions& pOptions) const;
  // pMethod becomes the settings' method; answers its index in the list (-1 when absent).
  qsizetype Apply(const TMetaDataArray& pMethod, TFileSearchOptions& pOptions) const;

private:
  QList<TMetaDataArray> fMethods;
};
