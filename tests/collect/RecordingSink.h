#pragma once
// Records the notices sent to a collect window.
#include <cstdint>
#include <mutex>
#include <ostream>
#include <vector>

#include "document/IMessageSink.h"

struct SMsg {
  unsigned m_Message = 0;
  std::intptr_t m_W = 0, m_L = 0;
  bool m_Posted = false;
  bool operator==(const SMsg&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SMsg& m) {
  return os << "{" << m.m_Message << "," << m.m_W << "," << m.m_L << (m.m_Posted ? ",posted}" : "}");
}

class RecordingSink : public IMessageSink {
 public:
  void SendMessage(unsigned message, std::intptr_t w, std::intptr_t l) override { Add({message, w, l, false}); }
  void PostMessage(unsigned message, std::intptr_t w, std::intptr_t l) override { Add({message, w, l, true}); }
  std::vector<SMsg> Messages() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_List;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_List.clear();
  }

 private:
  void Add(const SMsg& m) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_List.push_back(m);
  }
  mutable std::mutex m_Mutex;
  std::vector<SMsg> m_List;
};
