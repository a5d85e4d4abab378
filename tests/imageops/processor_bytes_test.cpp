// The blurs, rotations, Lanczos resampling and the tables made from powers and logarithms give
// the same bytes whichever versions of exp, sin, cos, tan, pow and log the C library picks for
// the processor. The helper blur_bytes prints a digest per case (111 radii from 0.3 to 40 for
// both blurs and blur32 on flat and noisy pictures, rotation matrices, the three-shear
// rotation's factors and the free rotation over sweeps of angles, the Lanczos kernel and
// resampling at six scales, levels over a sweep of gammas, the burn brush's tables, the
// saturation factors and maximum-entropy thresholds);
// it runs once as it is and once with the C library told that the processor has neither
// fused multiply-add nor AVX2, which makes it take its other versions of those functions,
// and every line must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace {

// The helper's lines, by case name; empty when it could not be run.
std::map<std::string, std::string> RunHelper(const std::string& environment) {
  std::map<std::string, std::string> lines;
  const std::string command = environment + " '" BLUR_BYTES_HELPER "'";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return lines;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const size_t digest = line.rfind(' ', line.rfind(' ') - 1);
    lines[line.substr(0, digest)] = line.substr(digest + 1);
  }
  if (pclose(out) != 0) lines.clear();
  return lines;
}

TEST(ProcessorBytes, KernelInputsIgnoreTheLibrarysChoiceOfMaths) {
  const auto plain = RunHelper("env -u GLIBC_TUNABLES");
  const auto other = RunHelper("env GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA,-AVX2");
  ASSERT_EQ(plain.size(), 2 * 3 + 111 * 9 + 3 + 1 + 6 + 2 + 3u);
  ASSERT_EQ(other.size(), plain.size());
  int differ = 0;
  for (const auto& [name, value] : plain) {
    const auto it = other.find(name);
    ASSERT_NE(it, other.end()) << name;
    if (it->second != value) {
      ++differ;
      ADD_FAILURE() << name << ": " << value << " as it is, " << it->second << " without fused multiply-add";
    }
  }
  EXPECT_EQ(differ, 0);
  // The cases first met, by the values of the processors with fused multiply-add: a flat grey
  // 128 stays 128 at radius 1.55, and blur32 takes a flat 63 to 61 at 5.87.
  EXPECT_EQ(plain.at("GaussianBlur32 grey128 1.5500").substr(17), "ff808080");
  EXPECT_EQ(plain.at("blur32 flat63 5.8700").substr(17), "ff3d3d3d");
}

}  // namespace
