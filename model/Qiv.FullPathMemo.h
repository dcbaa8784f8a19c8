// Full paths of the parents a walk reads again and again.
//
// A report or scan file walks a tree folder by folder and asks every row for its full
// path; BuildEncodedFullPath makes each one from the parent's, which reads the whole chain
// of folders up to the root again. While a TFullPathMemoScope lives on a thread,
// BuildEncodedFullPath on that thread keeps the full paths of the last parents it read
// and of the last folders it built, and answers them again. For walks over a tree whose names do not change meanwhile
// (an export); the parents are held, so that no other element can take one's place. Other threads are not affected.
// Scopes nest; the paths are let go when the outermost ends.
//
// The folder level (vt_DirLevel) of a row is its parent's and one; the scope keeps the
// levels of the last parents asked too (FindMemoDirLevel, KeepMemoDirLevel: the size tree's
// answer of vt_DirLevel), so that a row's level does not walk up to the root again.
#pragma once

#include "core/base/Qiv.Core.h"

#include <cstdint>

class IHierarchicalElement;

class TFullPathMemoScope
{
public:
  TFullPathMemoScope();
  ~TFullPathMemoScope();
  TFullPathMemoScope(const TFullPathMemoScope&) = delete;
  TFullPathMemoScope& operator=(const TFullPathMemoScope&) = delete;
};

// The level kept for pParent; false when none is kept (or no scope lives on this thread).
bool FindMemoDirLevel(const IHierarchicalElement* pParent, int64_t& pLevel);
// Keeps pParent's level while a scope lives on this thread (else does nothing).
void KeepMemoDirLevel(const Ref<IHierarchicalElement>& pParent, int64_t pLevel);
