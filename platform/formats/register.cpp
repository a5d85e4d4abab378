/*
 * Connects the format readers to loading by name: LoadPictureFile registers them first, then lets
 * TImageEnIO read the file into the caller's bitmap.
 */
#include "platform/formats/formats.h"

void RegisterFormatReaders() {
  // TGA has no signature at its start, so no test function is given.
  IERegisterFormatReader({ioTGA, {"tga", "targa", "vda", "icb", "vst"}, nullptr, ReadTGA});
  IERegisterFormatReader({ioPCX, {"pcx", "pcc"}, IsPCX, ReadPCX});
  IERegisterFormatReader({ioPNM, {"pnm", "ppm", "pgm", "pbm"}, IsPNM, ReadPNM});
  IERegisterFormatReader({ioSGI, {"sgi", "rgb", "rgba", "bw", "int", "inta"}, IsSGI, ReadSGI});
  IERegisterFormatReader({ioPSD, {"psd", "pdd"}, IsPSD, ReadPSD});
}

void LoadPictureFile(const std::string& path, TIEBitmap& bitmap) {
  RegisterFormatReaders();
  TImageEnIO io(&bitmap);
  io.LoadFromFile(path);
}
