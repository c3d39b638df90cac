// Reads fixed-size values from a fuzzer's input, zero past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
 public:
   FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

   int32_t i32() {
      uint32_t v = 0;
      for (int i = 0; i < 4; i++)
         v = v << 8 | byte();
      int32_t out;
      std::memcpy(&out, &v, sizeof out);
      return out;
   }
   // A value from lo to hi, both included.
   int32_t range(int32_t lo, int32_t hi) {
      uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
      return int32_t(int64_t(lo) + int64_t(uint64_t(uint32_t(i32())) % span));
   }
   uint8_t byte() {
      return pos_ < size_ ? data_[pos_++] : 0;
   }
   bool empty() const {
      return pos_ >= size_;
   }

 private:
   const uint8_t *data_;
   size_t size_;
   size_t pos_ = 0;
};

// Aborts with a message, so the fuzzer records the input as a finding.
#define FUZZ_CHECK(cond)                                                                           \
   do {                                                                                            \
      if (!(cond)) {                                                                               \
         fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);                 \
         abort();                                                                                  \
      }                                                                                            \
   } while (0)
