#pragma once
// What the archive layer asks of its caller. Every answer has a safe default,
// so a layer used without a window simply gets no password and never stops.
#include <cstdint>
#include <string>

#include "copyengine/SZipEntry.h"

class IArchiveCallback {
 public:
  virtual ~IArchiveCallback() = default;
  // Password for an encrypted entry. The prompt begins with "Enter" on the first request and
  // with "Incorrect" after a wrong password. Return false to cancel. The password must never
  // be logged or stored by the implementer.
  virtual bool AskPassword(const std::string& prompt, std::string& password) {
    (void)prompt;
    (void)password;
    return false;
  }
  // Bytes handled so far of the current operation; return true to stop it.
  virtual bool Progress(std::uint64_t bytesDone) {
    (void)bytesDone;
    return false;
  }
  // One entry in list mode (size, date, time and name are in the record).
  virtual void Entry(const SZipEntry& entry) { (void)entry; }
};
