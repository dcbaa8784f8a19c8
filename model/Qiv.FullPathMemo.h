// Full paths of the parents a walk reads again and again.
//
// A report or scan file walks a tree folder by folder and asks every row for its full
// path; BuildEncodedFullPath makes each one from the parent's, which reads the whole chain
// of folders up to the root again. While a TFullPathMemoScope lives on a thread,
// BuildEncodedFullPath on that thread keeps the full paths of the last parents it read
// and answers them again. For walks over a tree whose names do not change meanwhile (an
// export); the parents are held, so that no other element can take one's place. Other
// threads are not affected. Scopes nest; the paths are let go when the outermost ends.
#pragma once

class TFullPathMemoScope
{
public:
  TFullPathMemoScope();
  ~TFullPathMemoScope();
  TFullPathMemoScope(const TFullPathMemoScope&) = delete;
  TFullPathMemoScope& operator=(const TFullPathMemoScope&) = delete;
};
