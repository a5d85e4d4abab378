// Command-line driver for bench/peers.sh: the editor's file reading and writing
// (TImageEnIO, as the document uses it), timed as a whole.
//   driver_io jpeg QUALITY IN.jpg OUT.jpg   decode a JPEG and encode it again at QUALITY
//                                          (the library's default 2 x 2 chroma subsampling)
//   driver_io png IN.ppm OUT.png           write a binary PPM picture as PNG
//   driver_io tojpeg QUALITY IN.ppm OUT.jpg  write a binary PPM picture as JPEG (makes the
//                                          JPEG row's input)
//   driver_io toppm IN OUT.ppm             decode any picture file into a binary PPM
// Prints "kernel_seconds S": the decode and encode without reading and writing the files.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ppm_io.h"
#include "platform/ieimage/ieio.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: driver_io jpeg QUALITY IN.jpg OUT.jpg\n"
               "       driver_io png IN.ppm OUT.png\n"
               "       driver_io tojpeg QUALITY IN.ppm OUT.jpg\n"
               "       driver_io toppm IN OUT.ppm\n");
  return 2;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& data) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  data.resize(size_t(in.tellg()));
  in.seekg(0);
  return bool(in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size())));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return bool(out);
}

bool ReadPpm24(const std::string& path, TIEBitmap& bmp) {
  return bench_io::ReadPpmBgr(path.c_str(), [&](int w, int h) {
    bmp.Allocate(w, h, ie24RGB);
    return bmp.ScanLine(0);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string op = argv[1];
  const bool withQuality = op == "jpeg" || op == "tojpeg";
  if (argc != (withQuality ? 5 : 4)) return Usage();
  const int quality = withQuality ? std::atoi(argv[2]) : 0;
  const std::string in = argv[withQuality ? 3 : 2], out = argv[withQuality ? 4 : 3];

  TIEBitmap bmp;
  TImageEnIO io(&bmp);
  std::vector<uint8_t> data, result;
  double seconds = 0;
  try {
    if (op == "jpeg" || op == "toppm") {
      if (!ReadFile(in, data)) {
        std::fprintf(stderr, "driver_io: cannot read %s\n", in.c_str());
        return 1;
      }
      if (op == "toppm") {
        io.LoadFromBuffer(data);
        if (bmp.PixelFormat() != ie24RGB) bmp.SetPixelFormat(ie24RGB);
        return bench_io::WritePpmBgr(out.c_str(), bmp.Width(), bmp.Height(), bmp.ScanLine(0)) ? 0 : 1;
      }
      seconds = bench_io::TimeSeconds([&] {
        io.LoadFromBuffer(data);
        io.Params.JPEG_Quality = quality;
        result = io.SaveToBuffer(ioJPEG);
      });
    } else if (op == "png" || op == "tojpeg") {
      if (!ReadPpm24(in, bmp)) {
        std::fprintf(stderr, "driver_io: cannot read %s\n", in.c_str());
        return 1;
      }
      io.Params.JPEG_Quality = quality;
      seconds = bench_io::TimeSeconds([&] { result = io.SaveToBuffer(op == "png" ? ioPNG : ioJPEG); });
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "driver_io: %s\n", e.what());
    return 1;
  }
  if (!WriteFile(out, result)) {
    std::fprintf(stderr, "driver_io: cannot write %s\n", out.c_str());
    return 1;
  }
  bench_io::ReportKernelSeconds(seconds);
  return 0;
}
