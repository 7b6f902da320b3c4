#pragma once
// The traditional PKWARE zip encryption: three keys stirred by CRC-32 steps, a 12-byte random
// header whose last byte lets a reader check the password. Weak by today's standards, but it is
// what every zip tool can open.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CZipCrypto {
 public:
  static constexpr std::size_t kHeaderSize = 12;

  void Init(std::string_view password);
  void Encrypt(unsigned char* data, std::size_t n);
  void Decrypt(unsigned char* data, std::size_t n);
  // Builds the encrypted 12-byte header for an entry; check is the byte a reader compares
  // (the CRC's high byte, or the DOS time's high byte when a data descriptor follows).
  void MakeHeader(std::string_view password, unsigned char check, unsigned char out[kHeaderSize]);
  // Initialises with the password and decrypts a header; true when its check byte is one of the two given.
  bool OpenHeader(std::string_view password, const unsigned char in[kHeaderSize], int check1, int check2);

 private:
  void Update(unsigned char c);
  unsigned char Stream() const;
  std::uint32_t m_Keys[3] = {0, 0, 0};
};
