/*
 * Implements the traditional zip cipher: Init seeds three 32-bit keys from fixed constants and
 * then stirs in each password byte, every data byte is XORed with a keystream byte taken from the
 * third key, and the keys then advance on the plaintext byte. Encrypt and Decrypt therefore need
 * Init (or a header call) first and must see bytes in archive order.
 */
#include "copyengine/CZipCrypto.h"

#include <zlib.h>

#include <random>

namespace {
const z_crc_t* CrcTable() {
  // The table pointer is fetched once, on first use, by function-local static initialisation.
  static const z_crc_t* table = get_crc_table();
  return table;
}
inline std::uint32_t CrcStep(std::uint32_t crc, unsigned char b) { return CrcTable()[(crc ^ b) & 0xFF] ^ (crc >> 8); }
}  // namespace

void CZipCrypto::Update(unsigned char c) {
  m_Keys[0] = CrcStep(m_Keys[0], c);
  m_Keys[1] = (m_Keys[1] + (m_Keys[0] & 0xFF)) * 134775813u + 1u;
  m_Keys[2] = CrcStep(m_Keys[2], static_cast<unsigned char>(m_Keys[1] >> 24));
}

unsigned char CZipCrypto::Stream() const {
  std::uint32_t t = (m_Keys[2] | 2u) & 0xFFFFu;
  return static_cast<unsigned char>(((t * (t ^ 1u)) >> 8) & 0xFFu);
}

void CZipCrypto::Init(std::string_view password) {
  m_Keys[0] = 0x12345678u;
  m_Keys[1] = 0x23456789u;
  m_Keys[2] = 0x34567890u;
  for (char c : password) Update(static_cast<unsigned char>(c));
}

void CZipCrypto::Encrypt(unsigned char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char p = data[i];
    data[i] = p ^ Stream();
    // Updating with the plaintext byte p, not the ciphertext, is what lets Decrypt mirror this
    // loop exactly.
    Update(p);
  }
}

void CZipCrypto::Decrypt(unsigned char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char p = data[i] ^ Stream();
    data[i] = p;
    Update(p);
  }
}

void CZipCrypto::MakeHeader(std::string_view password, unsigned char check, unsigned char out[kHeaderSize]) {
  // The header bytes must not be predictable, or the keys could be recovered.
  static thread_local std::mt19937 gen{std::random_device{}()};
  for (std::size_t i = 0; i + 1 < kHeaderSize; ++i) out[i] = static_cast<unsigned char>(gen() & 0xFF);
  out[kHeaderSize - 1] = check;
  Init(password);
  // Encrypting the header advances the keys, so the entry's data must be encrypted with this same
  // object straight after.
  Encrypt(out, kHeaderSize);
}

bool CZipCrypto::OpenHeader(std::string_view password, const unsigned char in[kHeaderSize], int check1, int check2) {
  unsigned char h[kHeaderSize];
  for (std::size_t i = 0; i < kHeaderSize; ++i) h[i] = in[i];
  Init(password);
  // Decrypting leaves the keys positioned for the entry's data that follows the header.
  Decrypt(h, kHeaderSize);
  int c = h[kHeaderSize - 1];
  return c == check1 || c == check2;
}
