#pragma once
// The change records of the current transfer (what undo needs of every file a transfer wrote),
// each with the size and time the file had when it was recorded.
//
// A transfer of a million files records a million paths, so the records are not kept one string
// each: they are appended in order into blocks of kBlockBytes, and once the blocks in memory pass
// a bound, the oldest go to a scratch file without a name (in the first of the spill folders that
// can hold one) and are read back through a small cache when they are needed. Lookups by path go
// through an open-addressed table of 8 bytes a slot. If the scratch file cannot be made or
// written, the blocks stay in memory and the error handler is told once; nothing is dropped.
//
// Not thread-safe: the document's lock guards it, like every list of the document.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/SChangeStamp.h"

namespace qplat {
class CScratchFile;
}

class CChangeRecords {
 public:
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  static constexpr std::size_t kDefaultMemoryBytes = 4u << 20;
  static constexpr std::size_t kCacheBlocks = 8;

  CChangeRecords();
  ~CChangeRecords();
  CChangeRecords(CChangeRecords&&) noexcept;
  CChangeRecords& operator=(CChangeRecords&&) noexcept;

  // Folders for the scratch file, tried in order; with none every block stays in memory.
  // `memoryBytes` is what the blocks may take in memory before the oldest are moved out.
  void SetSpill(std::vector<std::string> folders, std::size_t memoryBytes = kDefaultMemoryBytes);
  // Told, once each, when the scratch file cannot be made or written and when it cannot be read.
  void SetErrorHandler(std::function<void(const std::string&)> handler) { m_OnError = std::move(handler); }

  std::size_t size() const { return m_Count; }
  bool empty() const { return m_Count == 0; }
  // The record's text; empty when it cannot be read back (see TakeReadError).
  std::string operator[](std::size_t i) const;
  std::optional<SChangeStamp> StampAt(std::size_t i) const;

  void push_back(std::string_view text, const std::optional<SChangeStamp>& stamp = std::nullopt);
  // Replaces the text of record i; its stamp stays when the path stays the same.
  void Set(std::size_t i, std::string_view text);
  void SetStamp(std::size_t i, const std::optional<SChangeStamp>& stamp);
  // Removes the records whose text `drop` takes (called once for each, in order); how many went.
  std::size_t RemoveIf(const std::function<bool(std::string_view)>& drop);
  void clear();

  // Position of the first change record of the path, or -1 (names compared by the rule given).
  int Find(std::string_view path, bool ignoreCase) const;
  // The stamp of every change record of exactly this path becomes `stamp`.
  void SetStamps(std::string_view path, bool ignoreCase, const std::optional<SChangeStamp>& stamp);
  // The stamp of the first change record of exactly this path that has one.
  std::optional<SChangeStamp> StampOf(std::string_view path, bool ignoreCase) const;

  // Every record in order with its stamp (null when none); stops when `fn` returns false.
  // False when it stopped, or when a block could not be read back.
  bool ForEach(const std::function<bool(std::string_view text, const SChangeStamp* stamp)>& fn) const;
  std::vector<std::string> Texts() const;
  // The error code of the first read back that failed since the last call (0 = none).
  int TakeReadError();

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string;
    const_iterator(const CChangeRecords* list, std::size_t i) : m_List(list), m_Index(i) {}
    std::string operator*() const { return (*m_List)[m_Index]; }
    const_iterator& operator++() {
      ++m_Index;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return m_Index == o.m_Index; }
    bool operator!=(const const_iterator& o) const { return m_Index != o.m_Index; }

   private:
    const CChangeRecords* m_List;
    std::size_t m_Index;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, m_Count); }

  // What the blocks take in memory now (tests and measurements).
  std::size_t MemoryBytes() const { return m_MemoryBytes; }
  std::size_t SpilledBlocks() const;

 private:
  struct SBlock {
    std::size_t m_First = 0;     // number of its first record
    std::uint32_t m_Count = 0;   // records in it
    std::uint32_t m_Bytes = 0;   // bytes of its records
    std::uint64_t m_Offset = 0;  // where it lies in the scratch file when spilled
    bool m_Spilled = false;
    std::string m_Data;  // its records while in memory
  };
  struct SEntry {
    std::string_view m_Text;
    bool m_HasStamp = false;
    SChangeStamp m_Stamp;
  };
  struct SCacheSlot {
    std::size_t m_Block = static_cast<std::size_t>(-1);
    std::uint64_t m_Used = 0;
    std::string m_Data;
  };
  struct SPlace {
    std::size_t m_Block;
    std::size_t m_Offset;  // of the record within the block
  };

  // The block's bytes (read back when spilled), or null when they cannot be read.
  const char* BlockData(std::size_t block) const;
  SPlace Locate(std::size_t i) const;
  static SEntry Decode(const char* p);
  void SpillOld();
  bool SpillBlock(std::size_t block);
  // Writes bytes over part of a block, in memory or in the scratch file; false when neither can.
  bool Overwrite(std::size_t block, std::size_t offset, std::string_view bytes);
  void Report(int kind, const std::string& text) const;
  CChangeRecords Fresh() const;

  void EnsureIndex(bool ignoreCase) const;
  void IndexInsert(std::uint32_t tag, std::size_t position) const;
  void ResetIndex();
  // Calls fn(position, path) for each change record whose path may be `path` (same tag).
  template <class F>
  void Probe(std::string_view path, bool ignoreCase, F&& fn) const;

  std::vector<SBlock> m_Blocks;
  std::size_t m_Count = 0;
  std::size_t m_MemoryBytes = 0;
  std::size_t m_MemoryBound = kDefaultMemoryBytes;
  std::size_t m_SpillFrom = 0;  // blocks before it are all spilled
  std::vector<std::string> m_SpillFolders;
  std::unique_ptr<qplat::CScratchFile> m_File;
  std::string m_FileFolder;
  std::uint64_t m_FileEnd = 0;
  std::function<void(const std::string&)> m_OnError;
  mutable unsigned m_Reported = 0;  // kinds of errors told already
  mutable int m_ReadError = 0;

  mutable std::vector<SCacheSlot> m_Cache;
  mutable std::uint64_t m_CacheClock = 0;
  // where the last record was found: sequential reads do not scan their block from its start
  mutable std::size_t m_CursorRecord = static_cast<std::size_t>(-1);
  mutable SPlace m_CursorPlace{0, 0};

  // open addressing: (tag << 32) | (position + 1), 0 = free; tag is a hash of the path
  mutable std::vector<std::uint64_t> m_Slots;
  mutable std::size_t m_Used = 0;
  mutable std::size_t m_IndexCovers = 0;
  mutable bool m_IndexFolded = false;
};
