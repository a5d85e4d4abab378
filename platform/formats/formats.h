// Readers of further picture formats, reached by file extension (and by content where the
// format has a signature): TGA, PCX, PNM (P1 to P6), SGI and the composite picture of PSD
// files. Each has a small writer too, used to make sample files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/ieimage/ieio.h"

// Registers the readers with TImageEnIO's picture loader. Safe to call more than once.
void RegisterFormatReaders();

// Loads any picture the program reads (the built-in formats and the ones above) into
// bitmap; throws EIEIOError. Registers the readers first.
void LoadPictureFile(const std::string& path, TIEBitmap& bitmap);

// The readers: fill the file fields of params; decode into bitmap unless it is null.
void ReadTGA(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params);
void ReadPCX(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params);
void ReadPNM(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params);
void ReadSGI(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params);
void ReadPSD(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params);

// Signatures (TGA has none).
bool IsPCX(std::span<const uint8_t> data);
bool IsPNM(std::span<const uint8_t> data);
bool IsSGI(std::span<const uint8_t> data);
bool IsPSD(std::span<const uint8_t> data);

// Writers. TGA: 24 bits, or 32 with an alpha plane; PCX: 24 bits in three planes, or 8-bit
// palette; PNM: kind 1..6 (P1/P4 black and white, P2/P5 grey, P3/P6 colour); SGI and PSD:
// 8-bit RGB, with a fourth channel for an alpha plane.
std::vector<uint8_t> WriteTGA(const TIEBitmap& bitmap, bool rle);
std::vector<uint8_t> WritePCX(const TIEBitmap& bitmap);
std::vector<uint8_t> WritePNM(const TIEBitmap& bitmap, int kind);
std::vector<uint8_t> WriteSGI(const TIEBitmap& bitmap, bool rle);
std::vector<uint8_t> WritePSD(const TIEBitmap& bitmap, bool rle);
