// The writes, flushes and renames that this process hands the kernel, seen at the call itself:
// the test executable defines these functions in front of the C library's, so every call from
// the layer reaches them first.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

struct ObservedCall {
  enum class Kind { kWrite, kFlush, kFlushFileSystem, kRename };
  Kind kind;
  struct stat file;        // the file written or flushed; for a rename, the folder it renames in
  std::string newName;     // a rename's new name, its last component
  std::string attributes;  // at a write: the file's extended attributes, "name=value;" by name
};

// Records the calls of this process (the thread that makes them does not matter) from its
// construction to its destruction; one recording at a time.
class CallRecording {
 public:
  CallRecording();
  ~CallRecording();
  CallRecording(const CallRecording&) = delete;
  CallRecording& operator=(const CallRecording&) = delete;

  std::vector<ObservedCall> Calls() const;
};

// From now on a flush of a folder fails with EIO, as on a failing disk, until false is given.
void FailFolderFlushes(bool fail);

// A file's extended attributes as the recording gives them.
std::string AttributesOf(const std::string& path);
