#pragma once
// The command language's variable table, held by the document so that every text run by the
// program sees the same variables. Not stored: it starts empty at each program start.
//
// A name maps to a slot code: the value kind in the top 3 bits, the index into the array of
// that kind in the low 29 bits. A variable that keeps its kind keeps its slot; one that changes
// kind gets a new element in the other array. Abandoned elements are compacted away once they
// outnumber the live ones, so a loop that flips a variable's kind cannot grow the table forever.
// Names are looked up by hash (they are compared byte for byte, case counts); only All() puts
// them in order.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CVariables {
 public:
  // Value kinds; the same numbers as the evaluator's token kinds.
  enum : int { kNumber = 1, kString = 2, kNull = 7 };

  struct SValue {
    int kind = kNull;
    std::int32_t number = 0;
    std::string text;
  };

  // The text the interpreter shows when a name is refused.
  static constexpr const char* kRefusedNameMessage = "the Parameter name can't contain any of the characters: '*#?'";

  CVariables() = default;
  CVariables(const CVariables&) = delete;
  CVariables& operator=(const CVariables&) = delete;

  // False when the name holds one of '/', '*', '?', '#'.
  static bool NameAllowed(std::string_view name);

  // Kind kNull when the name is not in the table.
  SValue Get(std::string_view name) const;
  int KindOf(std::string_view name) const;
  // Length of a string variable's text (0 for any other), without copying it.
  std::size_t TextLength(std::string_view name) const;
  // kNull removes the name. False (nothing stored) when the name is refused.
  bool Set(std::string_view name, int kind, std::int32_t number, std::string_view text);
  bool SetNumber(std::string_view name, std::int32_t number) { return Set(name, kNumber, number, {}); }
  bool SetString(std::string_view name, std::string_view text) { return Set(name, kString, 0, text); }
  bool Remove(std::string_view name) { return Set(name, kNull, 0, {}); }
  // Adds to a variable holding a number, wrapping at 32 bits, in one look-up; false (nothing
  // done) when it holds no number.
  bool AddToNumber(std::string_view name, std::int32_t amount);
  // Appends to a variable holding a string, in place: kAppended, kNoString (nothing done: the
  // variable holds no string), or kTooLong (nothing done: the text would pass maxLength).
  enum EAppend : int { kAppended, kNoString, kTooLong };
  EAppend AppendString(std::string_view name, std::string_view suffix, std::size_t maxLength);

  // Every variable in the order of the names.
  std::vector<std::pair<std::string, SValue>> All() const;
  std::size_t Count() const;
  void Clear();

  // Sizes of the two value arrays (live and abandoned elements).
  std::size_t NumberSlots() const;
  std::size_t StringSlots() const;

 private:
  static constexpr std::uint32_t kIndexMask = 0x1FFFFFFFu;
  static constexpr int kKindShift = 29;
  static std::uint32_t Code(int kind, std::size_t index) {
    return (std::uint32_t(kind) << kKindShift) | (std::uint32_t(index) & kIndexMask);
  }
  SValue ValueOf(std::uint32_t code) const;
  void CompactIfSparse();

  struct SNameHash {
    using is_transparent = void;
    // FNV-1a: names are short, and a call into the library's hash costs more than the loop.
    std::size_t operator()(std::string_view s) const {
      std::uint64_t h = 14695981039346656037ull;
      for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
      return std::size_t(h);
    }
  };

  mutable std::mutex m_Lock;
  std::unordered_map<std::string, std::uint32_t, SNameHash, std::equal_to<>> m_Names;
  std::vector<std::int32_t> m_Numbers;
  std::vector<std::string> m_Strings;
};
