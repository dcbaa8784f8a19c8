// THistoryDatabaseReaderWriter: the scan-history database (tables ROOTS, SCANS and
// PATTERNS, and UNREAD_FOLDERS of our own: the folders an incomplete scan could not read,
// keyed by its SCANS row): creating it, reading a root's scans into a history list,
// recording and deleting scans. A file without UNREAD_FOLDERS (written by an older
// program) reads as complete scans and gains the table when a scan is next recorded. Every operation opens its own
// connection (waiting up to 10 s for locks other connections hold) and closes it before it returns, also after an
// error; the class holds no state, so any thread may call it. The history document serialises its calls.
//
// A root is keyed by its history key (GetRootKey): the canonical path, never empty. Local
// keys are compared exactly; the keys of SMB shares ("//server/share/...") ignore letter
// case, as the server does.
#pragma once

#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.h"
#include "model/Korvalin.History.Interfaces.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

class IQivProgressControl;

// One scan of the legacy history file: the root's path as written, and the entry.
using THistoryPair = QPair<QString, Ref<IHistoryData>>;
using THistoryPairs = QList<THistoryPair>;

class THistoryDatabaseReaderWriter : public TQIVSQLiteDatabase
{
public:
  // The statement text that creates the four tables and four indexes that are missing.
  static QString GetCreationSQL();
  // Opens pFileName with creation (missing folders are made) and creates what is missing.
  static void CreateHistoryDatabase(const QString& pFileName);
  // The tables ROOTS, SCANS and PATTERNS all exist (the caller tests that the file exists);
  // UNREAD_FOLDERS is not asked for: an older file is read without it.
  static bool CheckTableStructure(const QString& pFileName);

  // The history key of a root path: for a local path the absolute path with links resolved
  // (textually cleaned when the path is gone) and no trailing delimiter except "/", turned
  // into the share's form on a network mount; remote forms ("//server/share", addresses
  // with a protocol, "host:/export") as given, less a trailing delimiter. Raises
  // EArgumentException for a path that gives no key (empty, relative).
  static QString GetRootKey(const QString& pPath);
  // Keys of SMB shares are matched without regard to letter case.
  static bool IsCaseInsensitiveKey(const QString& pKey);

  // Appends the recorded scans of pRootPath's key to pHistoryList (unsorted), each with
  // its unread folders. With
  // pIgnorePattern every scan of the key is read and the entries get no pattern text;
  // otherwise only the scans with pPatternText (empty: the unfiltered scans). Nothing is
  // added for a key or pattern never recorded.
  static void ReadRootHistoryData(const QString& pFileName, const QString& pRootPath, const QString& pPatternText,
                                  bool pIgnorePattern, IHistoryDataList& pHistoryList);
  // Records one scan of pRootPath's key and its unread folders; returns its SCANS ID.
  // pExcludedObjects 0, or an entry without pattern text, stores no pattern; -1 stores the
  // pattern without a count.
  static int64_t WriteRootHistoryData(const QString& pFileName, const QString& pRootPath,
                                      const Ref<IHistoryData>& pHistoryData, const QString& pVersion,
                                      int pExcludedObjects);
  // Deletes the scan pID with its unread folders and, when it was its root's last one, the
  // root row. Pattern rows stay. Nothing happens for an unknown ID.
  static void DeleteHistoryData(const QString& pFileName, int64_t pID);

  // Whether pFileName is a regular SQLite file holding the three tables (read without
  // writing: a file that is not a database answers false).
  static bool IsHistoryDatabase(const QString& pFileName);
  // Records the scans of pList in list order on one connection and in one transaction (the
  // migration of the legacy history file): an entry with a pattern text gets its pattern
  // row, VERSION and EXCLUDED_OBJECTS stay NULL; a pair whose path gives no key is left out.
  // With pProgress: shown, stepped by 1 per pair, closed at the end (also after an error);
  // a cancellation stops the loop and keeps the pairs written so far.
  static void WriteHistoryDataList(const QString& pFileName, const THistoryPairs& pList,
                                   const Ref<IQivProgressControl>& pProgress);
  // Copies every scan of the history database pFromFile (opened read-only) into pToFile,
  // in one transaction: roots found or inserted by their stored PATH, patterns by their
  // text, unread folders with their scan, new IDs assigned by the target (importing twice stores the scans twice).
  // Scans of a root stored with an empty path are left out. With pProgress: the maximum is the number of scans, shown,
  // stepped per scan and closed at the end; a cancellation keeps the scans imported so far and deletes the roots and
  // patterns no scan uses. A scan whose root or pattern row is missing in the source raises EHistoryException.
  static void ImportDataFromTo(const QString& pFromFile, const QString& pToFile,
                               const Ref<IQivProgressControl>& pProgress);
};
