/*
 * Makes random UUIDs, writes them out as text and frees that text. UuidCreate takes sixteen bytes
 * from RandomBytes, stamps the version and variant bits and packs them with the most significant
 * byte first; UuidToStringW unpacks in the same order, so the digits follow the bytes as drawn. A
 * nonzero seed set through SetUuidSeed makes the sequence repeatable, with the seed and its
 * counter guarded by one mutex. Strings come from CoTaskMemAlloc and go back through
 * RpcStringFreeW. Creating and formatting both ask TakeFault first, which can make them fail with
 * a chosen status.
 */
#include "base/faults.h"

#include <win/rpc.h>
#include <winplat/testctl.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>

namespace {

// Tests pin the sequence; production draws from the system's entropy.
std::mutex g_seedMutex;
// Zero means no seed is set, so RandomBytes uses the entropy source.
uint64_t g_seed = 0;
uint64_t g_counter = 0;

uint64_t SplitMix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

void RandomBytes(BYTE (&bytes)[16]) {
  uint64_t words[2];
  {
    std::lock_guard lock(g_seedMutex);
    if (g_seed != 0) {
      // Two inputs are used up per call: counter 0 mixes seed and seed + 1, counter 1 mixes seed +
      // 2 and seed + 3, so no input repeats in consecutive calls.
      words[0] = SplitMix64(g_seed + 2 * g_counter);
      words[1] = SplitMix64(g_seed + 2 * g_counter + 1);
      ++g_counter;
      std::memcpy(bytes, words, sizeof bytes);
      return;
    }
  }
  thread_local std::random_device device;
  // The device yields 32 bits at a time, so each word takes two draws, one for each half.
  for (uint64_t& w : words) w = (uint64_t(device()) << 32) ^ device();
  std::memcpy(bytes, words, sizeof bytes);
}

const char kHex[] = "0123456789abcdef";

}  // namespace

RPC_STATUS UuidCreate(UUID* Uuid) {
  if (auto fault = winplat::detail::TakeFault("UuidCreate")) return static_cast<RPC_STATUS>(fault->lastError);
  if (!Uuid) return RPC_S_INVALID_ARG;
  BYTE bytes[16];
  RandomBytes(bytes);
  // For example, 0xAB becomes 0x4B here, and 0xFF in byte 8 becomes 0xBF.
  bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  Uuid->Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
  Uuid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  Uuid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  std::memcpy(Uuid->Data4, bytes + 8, 8);
  return RPC_S_OK;
}

RPC_STATUS UuidToStringW(const UUID* Uuid, RPC_WSTR* StringUuid) {
  if (auto fault = winplat::detail::TakeFault("UuidToStringW")) return static_cast<RPC_STATUS>(fault->lastError);
  if (!StringUuid) return RPC_S_INVALID_ARG;
  *StringUuid = nullptr;
  UUID nil{};
  const UUID& u = Uuid ? *Uuid : nil;  // a null UUID is the nil UUID, as on Windows
  BYTE bytes[16] = {
      BYTE(u.Data1 >> 24), BYTE(u.Data1 >> 16), BYTE(u.Data1 >> 8), BYTE(u.Data1),
      BYTE(u.Data2 >> 8),  BYTE(u.Data2),       BYTE(u.Data3 >> 8), BYTE(u.Data3),
  };
  std::memcpy(bytes + 8, u.Data4, 8);
  // 32 digits, 4 hyphens and the terminator make 37.
  auto* text = static_cast<WCHAR*>(CoTaskMemAlloc(37 * sizeof(WCHAR)));
  if (!text) return RPC_S_OUT_OF_MEMORY;
  WCHAR* out = text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = u'-';
    *out++ = static_cast<WCHAR>(kHex[bytes[i] >> 4]);
    *out++ = static_cast<WCHAR>(kHex[bytes[i] & 0xF]);
  }
  *out = 0;
  *StringUuid = text;
  return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(RPC_WSTR* String) {
  if (!String) return RPC_S_INVALID_ARG;
  CoTaskMemFree(*String);
  *String = nullptr;
  return RPC_S_OK;
}

namespace winplat::test {
void SetUuidSeed(uint64_t seed) {
  std::lock_guard lock(g_seedMutex);
  g_seed = seed;
  // Restarting the counter makes the same seed give the same UUIDs again.
  g_counter = 0;
}
}  // namespace winplat::test
