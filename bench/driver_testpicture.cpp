// Writes the deterministic test picture of bench/peers.sh as a binary PPM:
//   driver_testpicture OUT.ppm [WIDTH HEIGHT]      (default 6000 x 4000, 24 megapixels)
//   driver_testpicture --level                     prints the instruction-set level the
//                                                  kernels run at (LUMEREL_ISA applied)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/test_picture.h"
#include "platform/rtl/simd.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--level") == 0) {
    std::printf("%s\n", SimdLevelName(SimdLevel()));
    return 0;
  }
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUT.ppm [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  const int w = argc == 4 ? std::atoi(argv[2]) : 6000;
  const int h = argc == 4 ? std::atoi(argv[3]) : 4000;
  if (w <= 0 || h <= 0 || w > 30000 || h > 30000) {
    std::fprintf(stderr, "bad size\n");
    return 2;
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fprintf(f, "P6\n%d %d\n255\n", w, h) > 0;
  bench_picture::MakeTestPicture(w, h, [&](int, const std::string& rgb) {
    ok = ok && std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  });
  if (std::fclose(f) != 0 || !ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
