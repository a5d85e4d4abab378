// Runtime basics the program relies on: its exception classes, rounding with the
// program's rules, integer parsing with a default.
#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

// Base of the program's own exceptions. The message is kept as a QString (the texts are
// Russian or translated) and as UTF-8 for what().
class Exception : public std::exception {
public:
  explicit Exception(const QString& message) : message_(message), utf8_(message.toStdString()) {}
  const QString& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

private:
  QString message_;
  std::string utf8_;
};

// A text that is not a number where a number is required.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// Reading or writing a file failed.
class EInOutError : public Exception {
public:
  using Exception::Exception;
};
class EFOpenError : public EInOutError {
public:
  using EInOutError::EInOutError;
};
class EFCreateError : public EInOutError {
public:
  using EInOutError::EInOutError;
};

// Rounding. Round rounds halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); Trunc drops the
// fraction; Ceil and Floor round up and down. NaN gives 0 and values beyond the target
// range saturate at its ends, so no float-to-integer conversion is ever undefined.
int Round(double x);
int Trunc(double x);
int Ceil(double x);
int Floor(double x);
int64_t Round64(double x);
int64_t Trunc64(double x);

// (a * b) / c with a 64-bit intermediate, rounded to the nearest integer with halves away
// from zero. Returns -1 when c is 0 or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

// Parses a whole 32-bit integer: optional leading blanks, an optional sign, then decimal
// digits, or hexadecimal after "$" or "0x". Anything else (trailing characters included)
// or a value out of range gives the default. StrToInt raises EConvertError instead.
int StrToIntDef(const QString& text, int def);
int StrToInt(const QString& text);
bool TryStrToInt(const QString& text, int& value);
