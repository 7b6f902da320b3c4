#pragma once
// What the collect engine and the document's result operations tell the collect view's
// windows: the top bar, the left bar of groups and the list of collected files. Calls
// come from the collect worker's thread as well as from the user-interface thread. An
// implementation hands each call on in order and returns at once; the receiver reads the
// document when it handles the notice, so an index may have gone stale meanwhile and is
// checked against the document then.
class ICollectNotices {
 public:
  virtual ~ICollectNotices() = default;

  // ---- top bar ----
  virtual void RunStarted() = 0;
  virtual void RunEnded() = 0;

  // ---- left bar ----
  // The source at this position of the source list yielded files.
  virtual void SourceYielded(int position) = 0;
  // A group yielded files: `folder` is the folder index that appeared, or -1 for the
  // whole group.
  virtual void GroupYielded(int group, int folder) = 0;
  // A folder of a group was taken out of the collection.
  virtual void FolderRemoved(int group, int folder) = 0;

  // ---- list of collected files ----
  virtual void ResultListed(int index) = 0;
  virtual void ResultUnlisted(int index) = 0;
  virtual void ResultsReload() = 0;
  // The marks of the rows (results in the folder selected in the left bar) are cleared,
  // then each result in the newly selected folder is marked.
  virtual void MarksCleared() = 0;
  virtual void ResultMarked(int index) = 0;
};
