/*
 * Packs the change records into append-only blocks, each record a fixed head followed by its text,
 * and moves old blocks to a scratch file once memory passes the bound. push_back fills the newest
 * block and then calls SpillOld. Reads go through Locate, which finds a record's block and offset,
 * and BlockData, which returns bytes from memory or reads a spilled block into a cache of recently
 * used blocks. An edit that keeps a record's length is written over it in place; any other edit
 * rebuilds the list into a Fresh copy and moves that copy over this one. Path lookups use a hash
 * table built lazily by EnsureIndex and kept current by push_back.
 */
#include "document/CChangeRecords.h"

#include <algorithm>
#include <cstring>

#include "document/DocConstants.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/PathStyle.h"

namespace {

// A record in a block: 4 bytes of length (the top bit set when a stamp is held), the stamp's
// size and time (8 bytes each, zero when none), then the text. The scratch file is the
// process's own, so the integers are in the machine's order.
constexpr std::size_t kHead = 20;
// The length and the stamp flag share one word, so a record's text length is limited to 31 bits.
constexpr std::uint32_t kStampBit = 0x80000000u;

enum : unsigned { kErrorWrite = 1, kErrorRead = 2 };

// A record holds a path only when it starts with the change prefix; the path is whatever follows
// kChangePathOffset. Other records get no index entry.
std::optional<std::string_view> PathOf(std::string_view r) {
  if (r.size() < qdoc::kChangePathOffset || r.compare(0, 5, qdoc::kChangePrefix) != 0) return std::nullopt;
  return r.substr(qdoc::kChangePathOffset);
}

// FNV-1a of a path, its ASCII letters folded when names ignore case, taken down to 32 bits.
std::uint32_t PathTag(std::string_view path, bool fold) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : path) {
    if (fold && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Without a stamp, size and time are written as zero; readers test the flag bit, not these fields.
void EncodeHead(char* out, std::size_t length, const std::optional<SChangeStamp>& stamp) {
  const std::uint32_t word = static_cast<std::uint32_t>(length) | (stamp ? kStampBit : 0u);
  const std::uint64_t size = stamp ? stamp->m_Size : 0;
  const std::int64_t time = stamp ? stamp->m_Time : 0;
  std::memcpy(out, &word, 4);
  std::memcpy(out + 4, &size, 8);
  std::memcpy(out + 12, &time, 8);
}

std::uint32_t LengthAt(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word & ~kStampBit;
}

}  // namespace

// These are defined here, where qplat::CScratchFile is a complete type, because std::unique_ptr
// must be able to destroy it.
CChangeRecords::CChangeRecords() = default;
CChangeRecords::~CChangeRecords() = default;
CChangeRecords::CChangeRecords(CChangeRecords&&) noexcept = default;
CChangeRecords& CChangeRecords::operator=(CChangeRecords&&) noexcept = default;

void CChangeRecords::SetSpill(std::vector<std::string> folders, std::size_t memoryBytes) {
  m_SpillFolders = std::move(folders);
  m_MemoryBound = memoryBytes;
}

std::size_t CChangeRecords::SpilledBlocks() const {
  return static_cast<std::size_t>(
      std::count_if(m_Blocks.begin(), m_Blocks.end(), [](const SBlock& b) { return b.m_Spilled; }));
}

CChangeRecords::SEntry CChangeRecords::Decode(const char* p) {
  SEntry e;
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  e.m_HasStamp = (word & kStampBit) != 0;
  std::memcpy(&e.m_Stamp.m_Size, p + 4, 8);
  std::memcpy(&e.m_Stamp.m_Time, p + 12, 8);
  e.m_Text = std::string_view(p + kHead, word & ~kStampBit);
  return e;
}

void CChangeRecords::Report(int kind, const std::string& text) const {
  // m_Reported is a bitmask of error kinds, so each kind reaches the handler once, and Fresh
  // copies carry the mask along.
  if (m_Reported & unsigned(kind)) return;
  m_Reported |= unsigned(kind);
  if (m_OnError) m_OnError(text);
}

// ---- blocks ----

void CChangeRecords::push_back(std::string_view text, const std::optional<SChangeStamp>& stamp) {
  const std::size_t need = kHead + text.size();
  // A new block starts when there is none, when the last one is spilled (spilled blocks are never
  // appended to), or when the record would overflow a block that already holds one. A record
  // larger than kBlockBytes therefore gets a block of its own, reserved to its size.
  if (m_Blocks.empty() || m_Blocks.back().m_Spilled ||
      (m_Blocks.back().m_Data.size() + need > kBlockBytes && m_Blocks.back().m_Count > 0)) {
    SBlock b;
    b.m_First = m_Count;
    b.m_Data.reserve(std::max(kBlockBytes, need));
    // m_MemoryBytes counts reserved capacity rather than bytes in use, since capacity is what the
    // memory actually holds.
    m_MemoryBytes += b.m_Data.capacity();
    m_Blocks.push_back(std::move(b));
    SpillOld();
  }
  SBlock& b = m_Blocks.back();
  const std::size_t at = b.m_Data.size();
  const std::size_t capacity = b.m_Data.capacity();
  b.m_Data.resize(at + need);
  // A resize past the reservation can grow the capacity; that growth is counted as well.
  m_MemoryBytes += b.m_Data.capacity() - capacity;
  EncodeHead(b.m_Data.data() + at, text.size(), stamp);
  if (!text.empty()) std::memcpy(b.m_Data.data() + at + kHead, text.data(), text.size());
  b.m_Bytes = static_cast<std::uint32_t>(b.m_Data.size());
  ++b.m_Count;
  ++m_Count;
  // a transfer looks each file up before it records it: the index covers all but this one
  if (m_IndexCovers == m_Count - 1 && !m_Slots.empty()) {
    if (const auto p = PathOf(text)) IndexInsert(PathTag(*p, m_IndexFolded), m_Count - 1);
    m_IndexCovers = m_Count;
  }
}

void CChangeRecords::SpillOld() {
  if (m_SpillFolders.empty()) return;
  // the newest block is being filled and stays
  while (m_MemoryBytes > m_MemoryBound && m_SpillFrom + 1 < m_Blocks.size()) {
    if (!m_Blocks[m_SpillFrom].m_Spilled && !SpillBlock(m_SpillFrom)) return;
    ++m_SpillFrom;
  }
}

bool CChangeRecords::SpillBlock(std::size_t block) {
  SBlock& b = m_Blocks[block];
  if (!m_File) m_File = std::make_unique<qplat::CScratchFile>();
  int rc = qplat::kErrNone;
  // The file is opened on the first spill, in the first folder that accepts it; m_FileFolder ends
  // up as the last folder tried, which is the one the error text names.
  if (!m_File->IsOpen()) {
    rc = qplat::kErrPathNotFound;
    for (const std::string& folder : m_SpillFolders) {
      m_FileFolder = folder;
      if ((rc = m_File->Open(folder)) == qplat::kErrNone) break;
    }
  }
  if (rc == qplat::kErrNone) rc = m_File->WriteAt(m_FileEnd, b.m_Data);
  if (rc != qplat::kErrNone) {
    Report(kErrorWrite, "The undo records of the transfer cannot be written to a temporary file in " + m_FileFolder +
                            " (" + qplat::ErrorText(rc) + "); they are kept in memory.");
    return false;
  }
  b.m_Offset = m_FileEnd;
  b.m_Spilled = true;
  m_FileEnd += b.m_Bytes;
  m_MemoryBytes -= b.m_Data.capacity();
  // Swapping with an empty string releases the capacity, which clear() would keep.
  std::string().swap(b.m_Data);
  return true;
}

const char* CChangeRecords::BlockData(std::size_t block) const {
  const SBlock& b = m_Blocks[block];
  if (!b.m_Spilled) return b.m_Data.data();
  if (m_Cache.empty()) m_Cache.resize(kCacheBlocks);
  SCacheSlot* oldest = &m_Cache[0];
  for (SCacheSlot& s : m_Cache) {
    if (s.m_Block == block) {
      s.m_Used = ++m_CacheClock;
      return s.m_Data.data();
    }
    if (s.m_Used < oldest->m_Used) oldest = &s;
  }
  // The slot is marked empty before the read, so a failed read leaves no slot claiming the block.
  oldest->m_Block = static_cast<std::size_t>(-1);
  oldest->m_Data.resize(b.m_Bytes);
  if (const int rc = m_File->ReadAt(b.m_Offset, oldest->m_Data.data(), b.m_Bytes)) {
    if (!m_ReadError) m_ReadError = rc;
    Report(kErrorRead, "The undo records of the transfer cannot be read back from their temporary file in " +
                           m_FileFolder + " (" + qplat::ErrorText(rc) + ").");
    return nullptr;
  }
  oldest->m_Block = block;
  oldest->m_Used = ++m_CacheClock;
  // The pointer points into a cache slot and stays valid only until that slot is reused for
  // another spilled block.
  return oldest->m_Data.data();
}

CChangeRecords::SPlace CChangeRecords::Locate(std::size_t i) const {
  SPlace at;
  std::size_t record;
  // The cursor is reused when i is at or after the last record found and still inside the same
  // block, so a forward scan walks only the records in between.
  const bool ahead = m_CursorRecord <= i && m_CursorPlace.m_Block < m_Blocks.size() &&
                     i < m_Blocks[m_CursorPlace.m_Block].m_First + m_Blocks[m_CursorPlace.m_Block].m_Count;
  if (ahead) {
    at = m_CursorPlace;
    record = m_CursorRecord;
  } else {
    // Otherwise the search takes the last block whose m_First is not above i. With blocks starting
    // at 0, 500 and 1000, i = 700 makes upper_bound point at block 2, so block 1 is chosen and the
    // walk skips 200 records.
    const auto it = std::upper_bound(m_Blocks.begin(), m_Blocks.end(), i,
                                     [](std::size_t n, const SBlock& b) { return n < b.m_First; });
    at = SPlace{static_cast<std::size_t>(it - m_Blocks.begin()) - 1, 0};
    record = m_Blocks[at.m_Block].m_First;
  }
  if (record < i) {
    const char* data = BlockData(at.m_Block);
    // An unreadable block yields offset -1, which every caller checks before reading.
    if (!data) return SPlace{at.m_Block, static_cast<std::size_t>(-1)};
    for (; record < i; ++record) at.m_Offset += kHead + LengthAt(data + at.m_Offset);
  }
  m_CursorRecord = i;
  m_CursorPlace = at;
  return at;
}

std::string CChangeRecords::operator[](std::size_t i) const {
  const SPlace at = Locate(i);
  const char* data = at.m_Offset == static_cast<std::size_t>(-1) ? nullptr : BlockData(at.m_Block);
  if (!data) return {};
  return std::string(Decode(data + at.m_Offset).m_Text);
}

std::optional<SChangeStamp> CChangeRecords::StampAt(std::size_t i) const {
  const SPlace at = Locate(i);
  const char* data = at.m_Offset == static_cast<std::size_t>(-1) ? nullptr : BlockData(at.m_Block);
  if (!data) return std::nullopt;
  const SEntry e = Decode(data + at.m_Offset);
  if (!e.m_HasStamp) return std::nullopt;
  return e.m_Stamp;
}

bool CChangeRecords::Overwrite(std::size_t block, std::size_t offset, std::string_view bytes) {
  SBlock& b = m_Blocks[block];
  if (!b.m_Spilled) {
    std::memcpy(b.m_Data.data() + offset, bytes.data(), bytes.size());
    return true;
  }
  // A spilled block is patched both in the file and in any cached copy, so later reads see the
  // change whichever way they come.
  if (m_File->WriteAt(b.m_Offset + offset, bytes) == qplat::kErrNone) {
    for (SCacheSlot& s : m_Cache)
      if (s.m_Block == block) std::memcpy(s.m_Data.data() + offset, bytes.data(), bytes.size());
    return true;
  }
  // The file took no change: the block comes back into memory with it (its place in the file is
  // left unused).
  const char* data = BlockData(block);
  if (!data) return false;
  std::string copy(data, b.m_Bytes);
  std::memcpy(copy.data() + offset, bytes.data(), bytes.size());
  b.m_Data = std::move(copy);
  b.m_Spilled = false;
  m_MemoryBytes += b.m_Data.capacity();
  m_SpillFrom = std::min(m_SpillFrom, block);
  for (SCacheSlot& s : m_Cache)
    if (s.m_Block == block) s.m_Block = static_cast<std::size_t>(-1);
  return true;
}

void CChangeRecords::SetStamp(std::size_t i, const std::optional<SChangeStamp>& stamp) {
  const SPlace at = Locate(i);
  const char* data = at.m_Offset == static_cast<std::size_t>(-1) ? nullptr : BlockData(at.m_Block);
  if (!data) return;
  char head[kHead];
  // Only the head is rewritten; LengthAt keeps the record's length, so the text stays where it is.
  EncodeHead(head, LengthAt(data + at.m_Offset), stamp);
  Overwrite(at.m_Block, at.m_Offset, std::string_view(head, kHead));
}

void CChangeRecords::Set(std::size_t i, std::string_view text) {
  const SPlace at = Locate(i);
  const char* data = at.m_Offset == static_cast<std::size_t>(-1) ? nullptr : BlockData(at.m_Block);
  if (!data) return;
  const SEntry old = Decode(data + at.m_Offset);
  const auto oldPath = PathOf(old.m_Text), newPath = PathOf(text);
  const bool samePath = oldPath && newPath && *oldPath == *newPath;
  const std::optional<SChangeStamp> stamp =
      samePath && old.m_HasStamp ? std::optional<SChangeStamp>(old.m_Stamp) : std::nullopt;
  if (text.size() == old.m_Text.size()) {
    std::string bytes(kHead + text.size(), '\0');
    EncodeHead(bytes.data(), text.size(), stamp);
    std::memcpy(bytes.data() + kHead, text.data(), text.size());
    if (!Overwrite(at.m_Block, at.m_Offset, bytes)) return;
    // the index holds the path's tag, which a new path changes
    if (!samePath) ResetIndex();
    return;
  }
  // another length: the records are written anew
  CChangeRecords fresh = Fresh();
  std::size_t n = 0;
  // If a read fails part way, fresh is thrown away and this list stays as it was. The rebuilt list
  // has no index; the next lookup builds one.
  if (!ForEach([&](std::string_view t, const SChangeStamp* s) {
        if (n++ == i) fresh.push_back(text, stamp);
        else fresh.push_back(t, s ? std::optional<SChangeStamp>(*s) : std::nullopt);
        return true;
      }))
    return;
  fresh.m_Reported = m_Reported;
  *this = std::move(fresh);
}

// Copies the settings and the error handler but no records, index, cache or scratch file; moving
// the result over this object drops the old ones.
CChangeRecords CChangeRecords::Fresh() const {
  CChangeRecords fresh;
  fresh.m_SpillFolders = m_SpillFolders;
  fresh.m_MemoryBound = m_MemoryBound;
  fresh.m_OnError = m_OnError;
  fresh.m_Reported = m_Reported;
  return fresh;
}

std::size_t CChangeRecords::RemoveIf(const std::function<bool(std::string_view)>& drop) {
  // Nothing is written until the first record to go is found; `drop` sees each record once.
  std::size_t first = m_Count;
  std::size_t n = 0;
  ForEach([&](std::string_view t, const SChangeStamp*) {
    if (drop(t)) {
      first = n;
      return false;
    }
    ++n;
    return true;
  });
  if (first == m_Count) return 0;
  CChangeRecords fresh = Fresh();
  std::size_t removed = 0;
  n = 0;
  // Example with records A, B and C, where drop takes B and C: the first pass called drop on A and
  // B and stopped at 1. This pass keeps A and drops B without calling drop, and calls it only for
  // C.
  const bool whole = ForEach([&](std::string_view t, const SChangeStamp* s) {
    const std::size_t i = n++;
    if (i == first || (i > first && drop(t))) {
      ++removed;
      return true;
    }
    fresh.push_back(t, s ? std::optional<SChangeStamp>(*s) : std::nullopt);
    return true;
  });
  // records that cannot be read back are not given up for lost: the list stays as it was
  if (!whole) return 0;
  fresh.m_Reported = m_Reported;
  *this = std::move(fresh);
  return removed;
}

void CChangeRecords::clear() {
  CChangeRecords fresh = Fresh();
  *this = std::move(fresh);
}

bool CChangeRecords::ForEach(const std::function<bool(std::string_view, const SChangeStamp*)>& fn) const {
  for (std::size_t block = 0; block < m_Blocks.size(); ++block) {
    const SBlock& b = m_Blocks[block];
    // An unreadable block ends the walk with false; the records before it have already been passed
    // to fn.
    const char* data = BlockData(block);
    if (!data) return false;
    // the bytes stay put while fn runs: fn may read this list, but not change it
    std::string copy;
    if (b.m_Spilled) {
      copy.assign(data, b.m_Bytes);
      data = copy.data();
    }
    std::size_t offset = 0;
    for (std::uint32_t k = 0; k < b.m_Count; ++k) {
      const SEntry e = Decode(data + offset);
      offset += kHead + e.m_Text.size();
      if (!fn(e.m_Text, e.m_HasStamp ? &e.m_Stamp : nullptr)) return false;
    }
  }
  return true;
}

std::vector<std::string> CChangeRecords::Texts() const {
  std::vector<std::string> out;
  out.reserve(m_Count);
  // Records after an unreadable block are left out, since ForEach stops there.
  ForEach([&](std::string_view t, const SChangeStamp*) {
    out.emplace_back(t);
    return true;
  });
  return out;
}

int CChangeRecords::TakeReadError() {
  const int rc = m_ReadError;
  m_ReadError = 0;
  return rc;
}

// ---- index ----

void CChangeRecords::ResetIndex() {
  // shrink_to_fit releases the table's memory; the next lookup rebuilds it from record 0.
  m_Slots.clear();
  m_Slots.shrink_to_fit();
  m_Used = 0;
  m_IndexCovers = 0;
}

void CChangeRecords::IndexInsert(std::uint32_t tag, std::size_t position) const {
  // The load is kept at or below 80%: with 1024 slots, the 820th entry doubles the table, since
  // 820 x 5 exceeds 4096.
  if ((m_Used + 1) * 5 > m_Slots.size() * 4) {
    // grown from the table itself: the tag chooses the slot, so no record is read again
    std::vector<std::uint64_t> old;
    old.swap(m_Slots);
    // Sizes stay powers of two, so masking with size - 1 takes the place of a modulo.
    m_Slots.assign(std::max<std::size_t>(1024, old.size() * 2), 0);
    const std::size_t mask = m_Slots.size() - 1;
    for (std::uint64_t v : old) {
      if (!v) continue;
      std::size_t s = (std::uint32_t(v >> 32) * 0x9E3779B1u) & mask;
      while (m_Slots[s]) s = (s + 1) & mask;
      m_Slots[s] = v;
    }
  }
  const std::size_t mask = m_Slots.size() - 1;
  std::size_t s = (tag * 0x9E3779B1u) & mask;
  while (m_Slots[s]) s = (s + 1) & mask;
  // Storing position + 1 keeps a used slot non-zero even for record 0, since 0 marks a free slot.
  m_Slots[s] = (std::uint64_t(tag) << 32) | std::uint64_t(position + 1);
  ++m_Used;
}

void CChangeRecords::EnsureIndex(bool ignoreCase) const {
  // Tags depend on case folding, so a change of case rule throws the table away and rebuilds it.
  if (m_IndexFolded != ignoreCase || m_Slots.empty()) {
    m_Slots.clear();
    m_Used = 0;
    m_IndexCovers = 0;
    m_IndexFolded = ignoreCase;
    m_Slots.assign(1024, 0);
  }
  for (; m_IndexCovers < m_Count; ++m_IndexCovers) {
    const SPlace at = Locate(m_IndexCovers);
    const char* data = at.m_Offset == static_cast<std::size_t>(-1) ? nullptr : BlockData(at.m_Block);
    if (!data) return;  // told already; looked at again by the next lookup
    if (const auto p = PathOf(Decode(data + at.m_Offset).m_Text)) IndexInsert(PathTag(*p, ignoreCase), m_IndexCovers);
  }
}

template <class F>
void CChangeRecords::Probe(std::string_view path, bool ignoreCase, F&& fn) const {
  EnsureIndex(ignoreCase);
  const std::uint32_t tag = PathTag(path, ignoreCase);
  const std::size_t mask = m_Slots.size() - 1;
  // Linear probing: every entry with this tag lies in the run of used slots that starts at the
  // tag's home slot and ends at the first free slot. Equal tags can belong to different paths, so
  // callers compare the paths themselves.
  for (std::size_t s = (tag * 0x9E3779B1u) & mask; m_Slots[s]; s = (s + 1) & mask) {
    if (std::uint32_t(m_Slots[s] >> 32) != tag) continue;
    const std::size_t position = std::size_t(std::uint32_t(m_Slots[s])) - 1;
    const SPlace at = Locate(position);
    const char* data = at.m_Offset == static_cast<std::size_t>(-1) ? nullptr : BlockData(at.m_Block);
    if (!data) continue;
    const SEntry e = Decode(data + at.m_Offset);
    if (const auto p = PathOf(e.m_Text)) fn(position, *p, e);
  }
}

int CChangeRecords::Find(std::string_view path, bool ignoreCase) const {
  std::size_t first = m_Count;
  Probe(path, ignoreCase, [&](std::size_t position, std::string_view p, const SEntry&) {
    // Probe order is not record order, so the smallest matching position is kept.
    if (position < first && qplat::EqualNames(p, path, ignoreCase)) first = position;
  });
  return first < m_Count ? static_cast<int>(first) : -1;
}

void CChangeRecords::SetStamps(std::string_view path, bool ignoreCase, const std::optional<SChangeStamp>& stamp) {
  std::vector<std::size_t> exact;
  Probe(path, ignoreCase, [&](std::size_t position, std::string_view p, const SEntry&) {
    // Paths are compared byte for byte here even when ignoreCase is set; ignoreCase only chooses
    // the tag.
    if (p == path) exact.push_back(position);
  });
  for (std::size_t position : exact) SetStamp(position, stamp);
}

std::optional<SChangeStamp> CChangeRecords::StampOf(std::string_view path, bool ignoreCase) const {
  std::size_t first = m_Count;
  std::optional<SChangeStamp> found;
  Probe(path, ignoreCase, [&](std::size_t position, std::string_view p, const SEntry& e) {
    if (position < first && p == path && e.m_HasStamp) {
      first = position;
      found = e.m_Stamp;
    }
  });
  return found;
}
