// Memory for big pixel stores.
//
// Pictures of tens of megapixels are allocated, touched once and freed again many times per
// operation; the cost of faulting in fresh 4 KB pages then outweighs the kernels that fill
// them. Blocks of kPixelMemBigBlock bytes or more are therefore mapped straight from the
// system in whole 2 MB units and marked for transparent huge pages (the system zero-fills
// them, so no fill pass is needed for a zero fill); smaller blocks come from the ordinary
// heap. Every block is 64-byte aligned.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

inline constexpr size_t kPixelMemBigBlock = size_t(4) << 20;

// A block of `bytes` bytes (0 gives nullptr), zero-filled when `zeroed`; nullptr when the
// memory cannot be had. Free it with PixelMemFree.
void* PixelMemAlloc(size_t bytes, bool zeroed);
// Frees a block of PixelMemAlloc; nullptr is ignored.
void PixelMemFree(void* p) noexcept;
// True when the block came from the system mapping rather than the heap.
bool PixelMemIsMapped(const void* p) noexcept;
// The bytes of the blocks allocated and not yet freed.
size_t PixelMemLiveBytes() noexcept;
// While a budget is set (0 lifts it), a block that would bring the live bytes over it is
// refused as if the memory could not be had. Tests use it to make big pictures fail: the
// system's own limits (RLIMIT_AS) do not mix with sanitizer builds.
void PixelMemSetBudget(size_t bytes) noexcept;

// A fixed-size array of trivially copyable elements in PixelMemAlloc memory: what a bitmap
// keeps its pixels in. Copies copy the elements; a moved-from store is empty. Allocation
// failures throw std::bad_alloc and leave the target unchanged.
template <class T>
class TPixelStore {
  static_assert(std::is_trivially_copyable_v<T>, "pixel stores hold plain values");

public:
  TPixelStore() = default;
  // n elements, each `fill`.
  explicit TPixelStore(size_t n, const T& fill = T{}) {
    if (n == 0) return;
    if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    const bool zero = IsZero(fill);
    FData = static_cast<T*>(PixelMemAlloc(n * sizeof(T), zero));
    if (!FData) throw std::bad_alloc();
    FSize = n;
    if (!zero) std::fill(FData, FData + n, fill);
  }
  TPixelStore(const TPixelStore& other) {
    if (other.FSize == 0) return;
    FData = static_cast<T*>(PixelMemAlloc(other.FSize * sizeof(T), false));
    if (!FData) throw std::bad_alloc();
    FSize = other.FSize;
    std::memcpy(static_cast<void*>(FData), other.FData, FSize * sizeof(T));
  }
  TPixelStore(TPixelStore&& other) noexcept
      : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)) {}
  TPixelStore& operator=(const TPixelStore& other) {
    if (this != &other) {
      TPixelStore copy(other);
      swap(copy);
    }
    return *this;
  }
  TPixelStore& operator=(TPixelStore&& other) noexcept {
    if (this != &other) {
      TPixelStore gone(std::move(*this));
      swap(other);
    }
    return *this;
  }
  ~TPixelStore() { PixelMemFree(FData); }

  T* data() noexcept { return FData; }
  const T* data() const noexcept { return FData; }
  size_t size() const noexcept { return FSize; }
  bool empty() const noexcept { return FSize == 0; }
  T* begin() noexcept { return FData; }
  T* end() noexcept { return FData + FSize; }
  const T* begin() const noexcept { return FData; }
  const T* end() const noexcept { return FData + FSize; }
  T& operator[](size_t i) noexcept { return FData[i]; }
  const T& operator[](size_t i) const noexcept { return FData[i]; }

  // Frees the elements; the store is empty.
  void clear() noexcept {
    PixelMemFree(FData);
    FData = nullptr;
    FSize = 0;
  }
  void swap(TPixelStore& other) noexcept {
    std::swap(FData, other.FData);
    std::swap(FSize, other.FSize);
  }

private:
  static bool IsZero(const T& v) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    return std::all_of(bytes, bytes + sizeof(T), [](unsigned char b) { return b == 0; });
  }

  T* FData = nullptr;
  size_t FSize = 0;
};
