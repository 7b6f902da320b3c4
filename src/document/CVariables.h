#pragma once
// The command language's variable table, held by the document so that every text run by the
// program sees the same variables. Not stored: it starts empty at each program start.
//
// A name maps to a slot code: the value kind in the top 3 bits, the index into the array of
// that kind in the low 29 bits. A variable that keeps its kind keeps its slot; one that changes
// kind gets a new element in the other array. Abandoned elements are compacted away once they
// outnumber the live ones, so a loop that flips a variable's kind cannot grow the table forever.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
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
  SValue Get(const std::string& name) const;
  int KindOf(const std::string& name) const;
  // Length of a string variable's text (0 for any other), without copying it.
  std::size_t TextLength(const std::string& name) const;
  // kNull removes the name. False (nothing stored) when the name is refused.
  bool Set(const std::string& name, int kind, std::int32_t number, const std::string& text);
  bool SetNumber(const std::string& name, std::int32_t number) { return Set(name, kNumber, number, {}); }
  bool SetString(const std::string& name, const std::string& text) { return Set(name, kString, 0, text); }
  bool Remove(const std::string& name) { return Set(name, kNull, 0, {}); }
  // Appends to a variable holding a string, in place; false when it holds no string.
  bool AppendString(const std::string& name, std::string_view suffix);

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

  mutable std::mutex m_Lock;
  std::map<std::string, std::uint32_t, std::less<>> m_Names;
  std::vector<std::int32_t> m_Numbers;
  std::vector<std::string> m_Strings;
};
