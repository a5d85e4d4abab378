#include "platform/gr32/pixelmem.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace {

// Each block starts with a 64-byte header holding the requested size, so a block can be
// freed without the caller passing its size, and the data stays 64-byte aligned.
constexpr size_t kHeader = 64;
constexpr size_t kHugePage = size_t(2) << 20;

size_t& HeaderSize(void* base) { return *static_cast<size_t*>(base); }

// Bytes mapped for a big block of `bytes`: header and data in whole huge pages.
size_t MappedBytes(size_t bytes) { return (bytes + kHeader + kHugePage - 1) / kHugePage * kHugePage; }

void* MapBig(size_t bytes) {
  if (bytes > SIZE_MAX - kHeader - 2 * kHugePage) return nullptr;
  const size_t len = MappedBytes(bytes);
  // Over-map by one huge page and trim, so the block starts on a 2 MB boundary and every
  // 2 MB of it can be backed by one huge page.
  void* raw = mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + len;
  const uintptr_t end = start + len + kHugePage;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  void* base = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  madvise(base, len, MADV_HUGEPAGE);  // advice only: without huge pages the block still works
#endif
  return base;
}

std::atomic<size_t> gLiveBytes{0};
std::atomic<size_t> gBudget{0};

}  // namespace

size_t PixelMemLiveBytes() noexcept { return gLiveBytes.load(); }

void PixelMemSetBudget(size_t bytes) noexcept { gBudget.store(bytes); }

void* PixelMemAlloc(size_t bytes, bool zeroed) {
  if (bytes == 0) return nullptr;
  // The block is counted first, so two threads never both slip under the budget.
  const size_t live = gLiveBytes.fetch_add(bytes) + bytes;
  const size_t budget = gBudget.load();
  if (live < bytes || (budget != 0 && live > budget)) {
    gLiveBytes.fetch_sub(bytes);
    return nullptr;
  }
  void* base = nullptr;
  if (bytes >= kPixelMemBigBlock) {
    base = MapBig(bytes);  // fresh mappings read as zero
  } else {
    base = std::aligned_alloc(kHeader, (bytes + kHeader + kHeader - 1) / kHeader * kHeader);
    if (base && zeroed) std::memset(static_cast<char*>(base) + kHeader, 0, bytes);
  }
  if (!base) {
    gLiveBytes.fetch_sub(bytes);
    return nullptr;
  }
  HeaderSize(base) = bytes;
  return static_cast<char*>(base) + kHeader;
}

bool PixelMemIsMapped(const void* p) noexcept {
  return p && HeaderSize(const_cast<char*>(static_cast<const char*>(p)) - kHeader) >= kPixelMemBigBlock;
}

void PixelMemFree(void* p) noexcept {
  if (!p) return;
  void* base = static_cast<char*>(p) - kHeader;
  const size_t bytes = HeaderSize(base);
  gLiveBytes.fetch_sub(bytes);
  if (bytes >= kPixelMemBigBlock)
    munmap(base, MappedBytes(bytes));
  else
    std::free(base);
}
