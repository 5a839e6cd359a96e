/*
 * Replays a record of file system calls to find what a crash could leave on the disk at each
 * point. addRecord turns the record's text into ops and gives each file or directory made an index
 * into trace.start, which stays valid in every tree copied from it. crashStates stops after each
 * op in turn and rebuilds the tree with the ops not yet flushed lost, kept or torn by sector, then
 * folds trees that list alike into one state. finalTree is the same replay with nothing lost.
 */
#include "crash/crash_model.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <unordered_map>

namespace crash {

namespace {

constexpr long long kSector = 512;

// Turns %XX back into the byte with that hex code, so a name with a blank can stand as one field
// of a line: "a%20b" gives "a b". A % with fewer than two characters after it stays as it is; on
// something like %zz std::stoi throws.
std::string unescape(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size()) {
      out += static_cast<char>(std::stoi(name.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += name[i];
    }
  }
  return out;
}

// Two digits make one byte, so "4d4f" gives "MO"; an odd last digit is dropped.
std::string unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// A change not yet flushed, as a crash leaves it.
struct Fate {
  enum class Kind { Lost, Kept, Torn } kind = Kind::Lost;
  std::uint64_t sectors = 0;  // Torn: the write's sectors kept, the first as bit 0
  bool fullLength = false;    // Torn: the file's length as the whole write left it
};

// The sectors a write touches.
int sectorsOf(const Op& op) {
  if (op.bytes.empty()) return 0;
  // 100 bytes at offset 500 end at byte 599, so first is 0, last is 1 and the write touches two
  // sectors. The - 1 keeps a write that ends on a boundary from counting the next sector.
  long long first = op.offset / kSector, last = (op.offset + static_cast<long long>(op.bytes.size()) - 1) / kSector;
  return static_cast<int>(last - first + 1);
}

// Puts a kept or torn write into `data`; apply has dealt with a lost one before. A torn write
// settles the new length first, then lays its kept pieces over the old bytes, so a gap past the
// old end reads as zeros.
void write(std::string& data, const Op& op, const Fate& fate) {
  const long long end = op.offset + static_cast<long long>(op.bytes.size());
  if (fate.kind == Fate::Kind::Kept) {
    if (static_cast<long long>(data.size()) < end) data.resize(static_cast<std::size_t>(end), '\0');
    data.replace(static_cast<std::size_t>(op.offset), op.bytes.size(), op.bytes);
    return;
  }
  const long long first = op.offset / kSector;
  long long length = static_cast<long long>(data.size());
  if (fate.fullLength) length = std::max(length, end);
  std::vector<std::pair<long long, long long>> pieces;  // [from, to) kept
  for (int j = 0; j < sectorsOf(op); ++j) {
    if (!(fate.sectors >> j & 1)) continue;
    // Only the part of the sector that the write covers: for bytes 500 to 599, bit 1 gives [512,
    // 600).
    long long from = std::max(op.offset, (first + j) * kSector), to = std::min(end, (first + j + 1) * kSector);
    pieces.emplace_back(from, to);
    // Even without fullLength the file reaches the end of the last piece kept, so the replace
    // below stays in range.
    length = std::max(length, to);
  }
  data.resize(static_cast<std::size_t>(length), '\0');
  for (auto [from, to] : pieces)
    data.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from),
                 op.bytes.substr(static_cast<std::size_t>(from - op.offset), static_cast<std::size_t>(to - from)));
}

// Carries out one op on the tree unless it was lost. tears gives torn fates to writes alone; the
// other kinds take effect whole, so both names of a rename change together.
void apply(Tree& tree, const Op& op, const Fate& fate) {
  if (fate.kind == Fate::Kind::Lost) return;
  switch (op.kind) {
    case Op::Kind::Names:
      // A negative object removes the name. A rename lists its removal first, so renaming a file
      // onto its own name still leaves the name there.
      for (const auto& [dir, name, object] : op.names) {
        if (object < 0)
          tree[static_cast<std::size_t>(dir)].entries.erase(name);
        else
          tree[static_cast<std::size_t>(dir)].entries[name] = object;
      }
      break;
    case Op::Kind::Write: write(tree[static_cast<std::size_t>(op.object)].data, op, fate); break;
    case Op::Kind::Truncate: tree[static_cast<std::size_t>(op.object)].data.resize(static_cast<std::size_t>(op.length), '\0'); break;
    case Op::Kind::Allocate: {
      std::string& data = tree[static_cast<std::size_t>(op.object)].data;
      auto end = static_cast<std::size_t>(op.offset + op.length);
      // Allocation can only lengthen the file, while truncate above also cuts it.
      if (data.size() < end) data.resize(end, '\0');
      break;
    }
    // A mode op carries the new mode in op.length.
    case Op::Kind::Mode: tree[static_cast<std::size_t>(op.object)].mode = static_cast<unsigned>(op.length); break;
    case Op::Kind::Flush:
    case Op::Kind::FlushAll: break;
  }
}

std::string describe(const Op& op, const Fate& fate) {
  std::string line = op.line.size() > 60 ? op.line.substr(0, 57) + "..." : op.line;
  switch (fate.kind) {
    case Fate::Kind::Lost: return "lost: " + line;
    case Fate::Kind::Kept: return "kept: " + line;
    case Fate::Kind::Torn: break;
  }
  std::string kept;
  // The first sector comes first, so a mask of 6 over three sectors reads 011.
  for (int j = 0; j < sectorsOf(op); ++j) kept += (fate.sectors >> j & 1) ? '1' : '0';
  return "torn (sectors " + kept + (fate.fullLength ? ", its length kept" : "") + "): " + line;
}

// The ways a write not yet flushed may be torn.
std::vector<Fate> tears(const Op& op) {
  std::vector<Fate> out;
  if (op.kind != Op::Kind::Write) return out;
  const int n = sectorsOf(op);
  std::set<std::uint64_t> masks;
  // Up to 6 sectors every combination is tried, at most 64 masks. The number doubles with each
  // further sector, so longer writes get only the four shapes below for each sector.
  if (n <= 6) {
    for (std::uint64_t m = 0; m < (std::uint64_t{1} << n); ++m) masks.insert(m);
  } else {
    // A shift by 64 is undefined, so the full mask is given outright there.
    const std::uint64_t all = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    for (int j = 0; j < n && j < 64; ++j) {
      // For 8 sectors and j = 3 the four masks are 0x07, 0xF8, 0x08 and 0xF7.
      std::uint64_t below = (std::uint64_t{1} << j) - 1;
      masks.insert(below);                // a prefix
      masks.insert(all & ~below);         // a suffix
      masks.insert(std::uint64_t{1} << j);  // one sector
      masks.insert(all & ~(std::uint64_t{1} << j));  // all but one
    }
  }
  const std::uint64_t all = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  for (std::uint64_t m : masks)
    for (bool full : {false, true}) {
      // Nothing kept at the old length is a lost write, and everything kept at the full length is
      // a kept one; keptChoices covers both. Two sectors leave 6 of their 8 pairs.
      if ((m == 0 && !full) || (m == all && full)) continue;  // lost, kept
      if (m == all && n == 1) continue;
      out.push_back({Fate::Kind::Torn, m, full});
    }
  return out;
}

// The lost-or-kept choices for `n` ops: every one when there are `few` or
// fewer, else all kept, all lost, and each one flipped from either.
std::vector<std::vector<bool>> keptChoices(std::size_t n, std::size_t few) {
  std::vector<std::vector<bool>> out;
  if (n <= few) {
    for (std::uint64_t m = 0; m < (std::uint64_t{1} << n); ++m) {
      std::vector<bool> kept(n);
      for (std::size_t j = 0; j < n; ++j) kept[j] = m >> j & 1;
      out.push_back(kept);
    }
    return out;
  }
  out.push_back(std::vector<bool>(n, true));
  out.push_back(std::vector<bool>(n, false));
  for (std::size_t j = 0; j < n; ++j) {
    std::vector<bool> one(n, false), allBut(n, true);
    one[j] = true;
    allBut[j] = false;
    out.push_back(one);
    out.push_back(allBut);
  }
  return out;
}

// Gives equal text for trees that list alike; objects without a path do not count. The object
// number tells two names of one file from two files with equal contents, and the size marks where
// the data ends, as the data may itself hold a zero byte.
std::string key(const Tree& tree) {
  std::string out;
  for (const auto& [path, e] : listing(tree)) {
    out += path;
    out += '\0';
    out += e.directory ? 'd' : 'f';
    out += std::to_string(e.mode) + ":" + std::to_string(e.object) + ":" + std::to_string(e.data.size()) + ":";
    out += e.data;
    out += '\0';
  }
  return out;
}

}  // namespace

// Returns an empty string, or why it stopped; the ops before the bad line are then already in
// `trace`. The caller must have entered the root as trace.start[0] and in `inodes`, as a directory
// has to be known before a name is made in it. `inodes` keeps its entries between calls, so a
// record can come in parts.
std::string addRecord(const std::string& record, std::map<unsigned long long, int>& inodes, Trace& trace) {
  std::istringstream lines(record);
  std::string line;
  auto object = [&](unsigned long long ino) {
    auto it = inodes.find(ino);
    return it == inodes.end() ? -1 : it->second;
  };
  // The object joins trace.start at once, empty and without a name; only an op that names it makes
  // it reachable. An inode number used again means the new object from here on, while earlier ops
  // keep the old index.
  auto made = [&](unsigned long long ino, bool directory, unsigned mode) {
    Node n;
    n.directory = directory;
    n.mode = mode;
    trace.start.push_back(n);
    return inodes[ino] = static_cast<int>(trace.start.size() - 1);
  };
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string what;
    in >> what;
    Op op;
    op.line = line;
    unsigned long long a = 0, b = 0, c = 0;
    std::string name, other;
    bool known = true;
    if (what == "create" || what == "mkdir") {
      // The mode is read as octal, after the decimal inode numbers: 644 gives 420.
      unsigned mode = 0;
      in >> a >> name >> b >> std::oct >> mode;
      op.kind = Op::Kind::Names;
      op.object = object(a);
      int made_ = made(b, what == "mkdir", mode);
      op.names.emplace_back(op.object, unescape(name), made_);
    } else if (what == "tmpfile") {
      unsigned mode = 0;
      in >> a >> std::oct >> mode;
      // No op is added: the file has no name until a later link gives it one, so a crash before
      // that shows nothing of it.
      made(a, false, mode);
      continue;
    } else if (what == "link") {
      in >> a >> b >> name;
      op.kind = Op::Kind::Names;
      op.object = object(b);
      known = object(a) >= 0;
      op.names.emplace_back(op.object, unescape(name), object(a));
    } else if (what == "rename") {
      in >> a >> name >> b >> other >> c;
      op.kind = Op::Kind::Names;
      // op.object holds just the new directory; crashStates finds the old one through op.names.
      op.object = object(b);
      known = object(a) >= 0 && object(c) >= 0;
      op.names.emplace_back(object(a), unescape(name), -1);
      op.names.emplace_back(op.object, unescape(other), object(c));
    } else if (what == "unlink") {
      in >> a >> name;
      op.kind = Op::Kind::Names;
      op.object = object(a);
      op.names.emplace_back(op.object, unescape(name), -1);
    } else if (what == "write") {
      std::string hex;
      long long offset = 0;
      in >> a >> offset >> hex;
      op.kind = Op::Kind::Write;
      op.object = object(a);
      op.offset = offset;
      op.bytes = unhex(hex);
      // The bytes are in op.bytes already, so the line shown in messages gives only their count.
      op.line = "write " + std::to_string(a) + " " + std::to_string(offset) + " (" +
                std::to_string(op.bytes.size()) + " bytes)";
    } else if (what == "truncate") {
      in >> a >> op.length;
      op.kind = Op::Kind::Truncate;
      op.object = object(a);
    } else if (what == "allocate") {
      in >> a >> op.offset >> op.length;
      op.kind = Op::Kind::Allocate;
      op.object = object(a);
    } else if (what == "mode") {
      unsigned mode = 0;
      in >> a >> std::oct >> mode;
      op.kind = Op::Kind::Mode;
      op.object = object(a);
      op.length = mode;
    } else if (what == "fsync" || what == "fdatasync") {
      in >> a;
      op.kind = Op::Kind::Flush;
      op.object = object(a);
    } else if (what == "sync") {
      op.kind = Op::Kind::FlushAll;
    } else {
      return "an unknown line in the record: " + line;
    }
    if (!in && what != "sync") return "a line cut short in the record: " + line;
    if (!known || (op.kind != Op::Kind::FlushAll && op.object < 0))
      return "the record names an object it never made: " + line;
    // Only sync gets here without an object. Index 0 stands in for it, and neither check below
    // applies to sync.
    const Node& target = trace.start[static_cast<std::size_t>(op.object < 0 ? 0 : op.object)];
    if (op.kind == Op::Kind::Names && !target.directory) return "names changed in a file: " + line;
    if ((op.kind == Op::Kind::Write || op.kind == Op::Kind::Truncate || op.kind == Op::Kind::Allocate) &&
        target.directory)
      return "data written to a directory: " + line;
    trace.ops.push_back(std::move(op));
  }
  return "";
}

Tree finalTree(const Trace& trace) {
  Tree tree = trace.start;
  for (const Op& op : trace.ops) apply(tree, op, {Fate::Kind::Kept});
  return tree;
}

Listing listing(const Tree& tree) {
  Listing out;
  std::vector<std::pair<int, std::string>> todo = {{0, ""}};
  std::set<int> seen = {0};  // a directory reached twice is listed once
  while (!todo.empty()) {
    auto [dir, prefix] = todo.back();
    todo.pop_back();
    for (const auto& [name, object] : tree[static_cast<std::size_t>(dir)].entries) {
      const Node& n = tree[static_cast<std::size_t>(object)];
      std::string path = prefix + name;
      out[path] = {n.directory, n.mode, n.directory ? "" : n.data, object};
      // A second path to a directory is listed too, but its contents appear only under one of
      // them. This also ends the walk when directories form a loop.
      if (n.directory && seen.insert(object).second) todo.emplace_back(object, path + "/");
    }
  }
  return out;
}

Enumeration crashStates(const Trace& trace) {
  const auto& ops = trace.ops;
  const std::size_t n = ops.size();
  // The op that flushes each one: the first later flush of its object (of
  // every object it names, for names), n when none does.
  std::vector<std::size_t> flushedBy(n, n);
  // A rename needs both its directories flushed, so the later of the two first flushes counts:
  // with the new one flushed at op 4 and the old one at op 6, it is settled by op 6. If either is
  // never flushed the result is n.
  for (std::size_t i = 0; i < n; ++i) {
    if (ops[i].kind == Op::Kind::Flush || ops[i].kind == Op::Kind::FlushAll) continue;
    std::set<int> owners = {ops[i].object};
    for (const auto& name : ops[i].names) owners.insert(std::get<0>(name));
    std::size_t last = i;
    for (int owner : owners) {
      std::size_t f = i + 1;
      while (f < n && !(ops[f].kind == Op::Kind::FlushAll || (ops[f].kind == Op::Kind::Flush && ops[f].object == owner)))
        ++f;
      last = std::max(last, f);
    }
    flushedBy[i] = last;
  }

  Enumeration out;
  std::unordered_map<std::string, std::size_t> index;  // a tree's key: its place in out.states
  auto add = [&](Tree tree, std::string how, bool ended) {
    // Counts repeats too, while out.states holds each different tree once.
    ++out.considered;
    auto [it, fresh] = index.emplace(key(tree), out.states.size());
    if (fresh) {
      out.states.push_back({std::move(tree), std::move(how), ended});
    } else if (ended && !out.states[it->second].ended) {
      // Told as a crash after the end: that is what it must hold up to.
      out.states[it->second].how = std::move(how);
      out.states[it->second].ended = true;
    }
  };

  for (std::size_t point = 0; point <= n; ++point) {
    // The crash comes after ops [0, point).
    std::vector<std::size_t> waiting;
    // A flush counts once it is done: a write flushed by op 4 still waits at point 4 and is
    // settled at point 5. One that is never flushed waits even at point n.
    for (std::size_t i = 0; i < point; ++i)
      if (flushedBy[i] >= point && ops[i].kind != Op::Kind::Flush && ops[i].kind != Op::Kind::FlushAll)
        waiting.push_back(i);
    std::string at = point == 0 ? "before the first op" : "after op " + std::to_string(point) + " (" + ops[point - 1].line.substr(0, 60) + ")";
    const bool ended = point == n;

    // The tree with the ops of `waiting` given the fates `fates`.
    auto build = [&](const std::vector<Fate>& fates) {
      // Each tree is replayed from the start, because the ops after a lost one act on whatever it
      // left behind.
      Tree tree = trace.start;
      std::string how = at;
      std::size_t w = 0;
      for (std::size_t i = 0; i < point; ++i) {
        // `waiting` is in ascending order, so one cursor pairs its ops with their fates.
        if (w < waiting.size() && waiting[w] == i) {
          apply(tree, ops[i], fates[w]);
          how += "\n    " + describe(ops[i], fates[w]);
          ++w;
        } else {
          apply(tree, ops[i], {Fate::Kind::Kept});
        }
      }
      add(std::move(tree), std::move(how), ended);
    };

    const std::size_t k = waiting.size();
    for (const auto& kept : keptChoices(k, 8)) {
      std::vector<Fate> fates(k);
      for (std::size_t j = 0; j < k; ++j) fates[j].kind = kept[j] ? Fate::Kind::Kept : Fate::Kind::Lost;
      build(fates);
    }
    // One waiting write at a time is torn, with the others lost or kept. With three ops waiting, a
    // write of two sectors adds 4 * 6 = 24 builds.
    for (std::size_t t = 0; t < k; ++t) {
      std::vector<Fate> torn = tears(ops[waiting[t]]);
      if (torn.empty()) continue;
      for (const auto& kept : keptChoices(k - 1, 4)) {
        std::vector<Fate> fates(k);
        // `o` counts the other ops only, as their choices have no flag for the torn one.
        for (std::size_t j = 0, o = 0; j < k; ++j)
          if (j != t) fates[j].kind = kept[o++] ? Fate::Kind::Kept : Fate::Kind::Lost;
        for (const Fate& f : torn) {
          fates[t] = f;
          build(fates);
        }
      }
    }
  }
  return out;
}

}  // namespace crash
