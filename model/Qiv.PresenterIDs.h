// Presenter ids: the GUID that names one view of a window (the presenter manager's key,
// the suffix of per-view settings keys, the names on command lines, the keys of the
// searches of the search window) and the fixed catalogue of ids. They sit here, below the
// presenters, because the search contracts and the search engine key their searches and
// result lists by them; the names and titles of the catalogue and the set operations on
// id lists are in presenters/framework. Plain values, any thread. Header only.
#pragma once

#include <QList>
#include <QUuid>

// The id of one presenter. The null GUID means no presenter.
using TPresenterID = QUuid;
// Ids in order; may hold an id twice (only TPresenterIDsHelper::Add avoids duplicates).
using TPresenterIDs = QList<TPresenterID>;

// The fixed catalogue. PresenterIDScantree and PresenterIDDuplicatesSearch are also the
// ids of the directory-tree and duplicate-search presenter interfaces: keep them equal.
inline constexpr TPresenterID PresenterIDPieChart{0x5150E69B, 0x0BFC, 0x4B40, 0xAC, 0xBA, 0x08,
                                                  0xC1,       0x06,   0x7C,   0xF8, 0x40};
// The eleven arguments are the fields of QUuid: a 32-bit number, two 16-bit numbers and eight
// bytes. In text the first two bytes form the fourth group and the other six the last, so this id
// reads {52d3cb8c-584f-43ae-b693-b7ee7d335306}.
inline constexpr TPresenterID PresenterIDBarChart{0x52D3CB8C, 0x584F, 0x43AE, 0xB6, 0x93, 0xB7,
                                                  0xEE,       0x7D,   0x33,   0x53, 0x06};
// Being inline, the constant is one object for the whole program however many units include the
// header. Being constexpr, it is ready before any dynamic initialisation, so static tables in
// other units may be built from it.
inline constexpr TPresenterID PresenterIDTreemap{0xC291B481, 0x96A7, 0x4A83, 0x81, 0x08, 0xBD,
                                                 0x24,       0x29,   0x7F,   0xD2, 0xDF};
inline constexpr TPresenterID PresenterIDExtensionsBarChart{0x2A1FEB54, 0x09B5, 0x4CDE, 0x85, 0xB8, 0xF6,
                                                            0x38,       0x41,   0x8E,   0x5D, 0xFB};
// The braces refuse narrowing: a byte written as 0x100 does not compile. A wrong digit within
// range does compile and simply makes a different id.
inline constexpr TPresenterID PresenterIDExtensionsMap{0x77196635, 0x3B2B, 0x45F9, 0xB5, 0xDB, 0xD0,
                                                       0x52,       0x24,   0x6F,   0x8C, 0x3A};
inline constexpr TPresenterID PresenterIDUsersBarChart{0x696DB6EA, 0x7045, 0x4E58, 0x91, 0x48, 0xFE,
                                                       0xEF,       0x33,   0x32,   0xF9, 0x5A};
// QUuid is a class without conversion to an integer, so an id cannot be a case label of a switch;
// choose by comparison or by lookup in a map or hash.
inline constexpr TPresenterID PresenterIDUsersMap{0x565E0BD2, 0xA182, 0x4FEB, 0xA4, 0x33, 0x69,
                                                  0x01,       0xFA,   0xED,   0x4D, 0xC7};
inline constexpr TPresenterID PresenterIDAgeOfFilesChart{0xB84E1DDF, 0xAC14, 0x4086, 0xB1, 0x38, 0xC9,
                                                         0xB1,       0xE4,   0x29,   0x31, 0x0F};
// The 4 that opens the third group (41d4 here) marks a version 4 GUID, one made from random bits,
// as in every id of this catalogue. The digits carry no order or kinship between views, so a new
// entry takes a freshly generated GUID, not a neighbour's with a digit changed.
inline constexpr TPresenterID PresenterIDHistoryChart{0x6C91A39C, 0x53E6, 0x41D4, 0xA1, 0xD6, 0xDA,
                                                      0x38,       0x72,   0x8D,   0xE6, 0x89};
inline constexpr TPresenterID PresenterIDExtensionsPieChart{0xACB618E8, 0xF313, 0x4214, 0xB5, 0x07, 0xD8,
                                                            0x3B,       0x15,   0x17,   0x21, 0x28};
// The text form has a fixed width: the first group is 04c75278, with its leading zero. Seven
// digits there would not parse.
inline constexpr TPresenterID PresenterIDUsersPieChart{0x04C75278, 0x8495, 0x4676, 0x9D, 0x6C, 0xE6,
                                                       0xB8,       0x40,   0x11,   0x4B, 0x3E};
inline constexpr TPresenterID PresenterIDSizeOfFilesChart{0x3F423A02, 0x9028, 0x4269, 0xB6, 0x3E, 0xE2,
                                                          0xE1,       0x86,   0xB8,   0xF8, 0xF9};
inline constexpr TPresenterID PresenterIDTopFilesList{0xF8B6CC7A, 0x3006, 0x4030, 0xBB, 0x89, 0x36,
                                                      0x48,       0xCC,   0xDE,   0x64, 0xFB};
// Holds its own digits instead of referring to the interface id, so a change here has to be made
// there in the same step. The text to search for is {2b51c689-03fb-4a5b-86ab-21a3da602335}.
inline constexpr TPresenterID PresenterIDScantree{0x2B51C689, 0x03FB, 0x4A5B, 0x86, 0xAB, 0x21,
                                                  0xA3,       0xDA,   0x60,   0x23, 0x35};
inline constexpr TPresenterID PresenterIDDetailsList{0xC3A81AE2, 0xAC4C, 0x4458, 0x9F, 0x5C, 0xD2,
                                                     0x91,       0x6B,   0xB7,   0xAC, 0x19};
inline constexpr TPresenterID PresenterIDExtensionsList{0x50C126F5, 0x1295, 0x4E5C, 0x8A, 0x1E, 0xB9,
                                                        0xD5,       0x05,   0xC5,   0xD9, 0x02};
// Settings kept under this id are separate from those under the bar chart, map and pie chart ids
// for users: ids on one subject share nothing.
inline constexpr TPresenterID PresenterIDUsersList{0x6FE27C00, 0x2C5C, 0x46B7, 0x83, 0x95, 0xF1,
                                                   0x90,       0x90,   0x7F,   0xD6, 0xB6};
inline constexpr TPresenterID PresenterIDScansList{0x58DDA5EC, 0xD5FA, 0x44C4, 0xA9, 0x43, 0x12,
                                                   0xA1,       0xB1,   0xF6,   0x5F, 0xF0};
inline constexpr TPresenterID PresenterIDOverviewPanel{0xEFFAF4C7, 0xD78F, 0x48F6, 0xB3, 0x69, 0x63,
                                                       0x69,       0xA4,   0xB3,   0xA3, 0x37};
// Not interchangeable with PresenterIDDuplicatesSearch, which is a different value and the one
// bound to an interface id.
inline constexpr TPresenterID PresenterIDDupfilesList{0x6F0B4C34, 0x7F6B, 0x4678, 0xB9, 0xB6, 0x9B,
                                                      0x49,       0xDB,   0xE9,   0xE2, 0xE3};
// Shares the fourth group, 9f5c, with PresenterIDDetailsList; only the whole GUID tells two ids
// apart.
inline constexpr TPresenterID PresenterIDSimilarFolders{0x2F08EC91, 0xBF79, 0x4328, 0x9F, 0x5C, 0x82,
                                                        0x2A,       0x73,   0xA0,   0xCC, 0xD7};
inline constexpr TPresenterID PresenterIDSimilarFoldersTreemap{0x4B1C5FF3, 0xF90C, 0x4EA3, 0x9B, 0x83, 0x78,
                                                               0x3A,       0x33,   0x99,   0xC0, 0xA4};
inline constexpr TPresenterID PresenterIDPermissionChanges{0xE6AE5189, 0xC81D, 0x473C, 0x86, 0xE4, 0x4D,
                                                           0x4C,       0xB4,   0x1F,   0x15, 0x92};
inline constexpr TPresenterID PresenterIDStatusBar{0x01870B62, 0x20A1, 0x41D1, 0xB2, 0x64, 0x76,
                                                   0x8B,       0x6A,   0x06,   0x60, 0x18};
inline constexpr TPresenterID PresenterIDShellCombo{0xF19518AA, 0x76AF, 0x44E6, 0xB6, 0x95, 0x6F,
                                                    0x1F,       0xC6,   0x45,   0xE4, 0x74};
inline constexpr TPresenterID PresenterIDPreview{0x6B88032C, 0x325B, 0x4212, 0x88, 0x88, 0xD5,
                                                 0x54,       0x08,   0x8C,   0xC4, 0x07};
inline constexpr TPresenterID PresenterIDFolderContentPreview{0x3F77A7C0, 0xD5EF, 0x4660, 0xBD, 0xAE, 0x7A,
                                                              0x6B,       0x34,   0x92,   0x9B, 0xC2};
inline constexpr TPresenterID PresenterIDJumpList{0xBCC9C71B, 0xEC94, 0x495B, 0x81, 0x9B, 0x75,
                                                  0xFB,       0x53,   0xDE,   0x2F, 0x13};
// Since settings keys and command lines carry the id, a new value would leave settings stored
// under the old one unfound and old command lines pointing at no catalogue entry.
inline constexpr TPresenterID PresenterIDBiggestSearch{0xAF44DBBF, 0xE8B4, 0x428B, 0xB9, 0x50, 0xA2,
                                                       0xB1,       0xAE,   0xBC,   0x5E, 0x2F};
inline constexpr TPresenterID PresenterIDOldestSearch{0xFDD41C9C, 0xBB9C, 0x4FE6, 0x91, 0x67, 0x12,
                                                      0x90,       0x16,   0x63,   0xC2, 0xF8};
// QUuid turns malformed text into the null GUID, which here reads as no presenter, so code that
// parses an id should test isNull().
inline constexpr TPresenterID PresenterIDTemporarySearch{0xBDB863F7, 0xA2EF, 0x48A5, 0x93, 0x22, 0x29,
                                                         0x21,       0xB1,   0xC9,   0x44, 0x68};
inline constexpr TPresenterID PresenterIDInternetSearch{0x195B998E, 0xC5E8, 0x4975, 0x8B, 0x40, 0xFA,
                                                        0x92,       0xB5,   0x9B,   0x59, 0x18};
inline constexpr TPresenterID PresenterIDDuplicatesSearch{0x0CF322A0, 0xB424, 0x423D, 0xBF, 0xB6, 0xF3,
                                                          0xA6,       0x1C,   0xFA,   0xB4, 0xE0};
inline constexpr TPresenterID PresenterIDUniqueSearch{0x8E1F9EDF, 0x5308, 0x41B9, 0xBD, 0x15, 0xB3,
                                                      0x04,       0x07,   0x7C,   0xCC, 0x8B};
inline constexpr TPresenterID PresenterIDBasicSearch{0xDD20B240, 0x34EB, 0x4383, 0xBE, 0x9C, 0x30,
                                                     0x84,       0x69,   0x21,   0x48, 0x18};
// QUuid parses hex digits in either case but writes them in lower case; compare ids as QUuid
// values, not as text typed by hand.
inline constexpr TPresenterID PresenterIDCustomSearch{0xE65978EA, 0xDA70, 0x4A3E, 0xAE, 0x99, 0x30,
                                                      0xB3,       0x58,   0x53,   0x2C, 0xA5};
inline constexpr TPresenterID PresenterIDConfigureScans{0x0821C84B, 0xBA90, 0x4764, 0x95, 0xC0, 0x88,
                                                        0x78,       0x7E,   0x88,   0x39, 0xF7};
// Two entries with the same value compile without complaint. A line copied for a new view needs
// its value replaced as well as its name, or both views share one key.
inline constexpr TPresenterID PresenterIDResults{0x38C7C5B9, 0xD07F, 0x40D1, 0x94, 0xDB, 0xA2,
                                                 0xAD,       0x8F,   0x05,   0xE9, 0x1E};
