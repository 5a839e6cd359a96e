// A model of what a POSIX file system keeps of a program's changes when the
// machine stops: the crash-state tests record a save's file calls
// (tests/preload/record_calls.c), and this enumerates the trees a crash at
// any point of them may leave.
//
// A change is durable once a flush has followed it: fsync or fdatasync of
// the file for its data and length, of the directory for its names (a new
// file's name included: flushing the file does not flush its name). A
// change not yet flushed may be lost or kept, whatever became of the
// others, and a write may be torn at 512-byte sectors: each sector kept or
// not, the file's new length kept or not. The enumeration is bounded: at
// most one torn write per state, and where many changes wait at once only
// the states that keep all, none, or all but one (or only one) of the
// others.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace crash {

// A file or a directory.
struct Node {
  bool directory = false;
  unsigned mode = 0;
  std::string data;                     // a file's bytes
  std::map<std::string, int> entries;   // a directory's names and what they name
};

// A file system: every object the trace knows, by number; 0 is the top
// directory. Objects that no name reaches are not in it.
using Tree = std::vector<Node>;

// One recorded change or flush.
struct Op {
  enum class Kind { Names, Write, Truncate, Allocate, Mode, Flush, FlushAll };
  Kind kind = Kind::Flush;
  int object = -1;  // the directory whose names change, the file written, what is flushed
  // Names: each (directory, name, object) set at once; object -1 removes it.
  std::vector<std::tuple<int, std::string, int>> names;
  long long offset = 0;  // Write, Allocate
  long long length = 0;  // Truncate, Allocate; Mode: the mode
  std::string bytes;     // Write
  std::string line;      // as recorded, for messages
};

// A program's run as the model has it: the tree it started from (with the
// objects it created, empty and nameless there) and what it did.
struct Trace {
  Tree start;
  std::vector<Op> ops;
};

// Adds the record's lines (tests/preload/record_calls.c) to `trace`;
// `inodes` maps the inode numbers of the tree's objects and gets those of
// the objects the record creates. Empty, or what could not be placed.
std::string addRecord(const std::string& record, std::map<unsigned long long, int>& inodes, Trace& trace);

// The tree once every op is made.
Tree finalTree(const Trace& trace);

// What a tree holds, by path from the top ("work/MO.KEY"): each entry's kind,
// mode, bytes and object (hard links share it).
struct Entry {
  bool directory = false;
  unsigned mode = 0;
  std::string data;
  int object = -1;
  bool operator==(const Entry& o) const {
    return directory == o.directory && mode == o.mode && data == o.data;
  }
};
using Listing = std::map<std::string, Entry>;
Listing listing(const Tree& tree);

// One tree a crash may leave; `how` says at which op and what of the ops
// not yet flushed it kept.
struct CrashState {
  Tree tree;
  std::string how;
  bool ended = false;  // a crash after the program's last op leaves it
};

struct Enumeration {
  std::vector<CrashState> states;  // each tree once
  long long considered = 0;        // before equal trees were merged
};

Enumeration crashStates(const Trace& trace);

}  // namespace crash
