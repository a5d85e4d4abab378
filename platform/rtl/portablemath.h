// exp, sin, cos, tan, log, log10 and pow that give the same double on every processor.
//
// The C library picks its own versions of these by the processor (with and without fused
// multiply-add), and they differ in the last bit for some arguments: weights and rotation
// matrices built from them, and so the bytes of the kernels that use them, would depend on
// the machine. These use only +, -, *, / and exact operations (scalings, bit moves), which
// every processor computes alike:
// - Exp follows the C library's table-driven exp step for step, with its fused
//   multiply-adds emulated exactly, so it returns the bits that the fused version returns
//   (on the machines where the blurs' results were fixed) for every argument.
// - Sin, Cos and Tan are evaluated in double-double arithmetic (about 106 bits) and rounded
//   once: the correctly rounded value except where the exact value lies within about 2^-95
//   of a rounding boundary. (The C library's versions are not always correctly rounded: its
//   fused version differs from these in the last bit for about one argument in 700.)
// - Log, Log10 and Pow are evaluated the same way: the logarithm from the series of atanh,
//   the power as e^(y ln x) with both steps in double-double, so that the one rounding at the
//   end is the correctly rounded one except where the exact value lies within about 2^-95 of
//   a rounding boundary (|y ln x| up to 709 takes up to ten bits of that margin).
//
// Header only, with nothing else of ours included: the shared pixel library compiles it in.
// It needs strict IEEE double arithmetic, which the tree's floating-point flags give (no
// contraction into fused multiply-add, no fast-math).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace portable_math {
namespace detail {

// A double-double: hi + lo with |lo| <= half a unit in the last place of hi.
struct TDD {
  double hi, lo;
};

// a + b exactly, given |a| >= |b| (or a == 0).
inline TDD QuickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a + b exactly.
inline TDD TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a = hi + lo with at most 26 significant bits in each (|a| well below 2^996).
inline void Split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

// a * b exactly (no fused multiply-add: Dekker's product).
inline TDD TwoProd(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  Split(a, ah, al);
  Split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// Sum with an error of a few units of 2^-106 relative to the result, even under cancellation.
inline TDD Add(TDD a, TDD b) {
  TDD s = TwoSum(a.hi, b.hi);
  const TDD t = TwoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = QuickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return QuickTwoSum(s.hi, s.lo);
}

inline TDD Mul(TDD a, TDD b) {
  TDD p = TwoProd(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return QuickTwoSum(p.hi, p.lo);
}

// a / b to about 2^-104 relative: three quotient digits, each from the remainder so far.
inline TDD Div(TDD a, TDD b) {
  const double q1 = a.hi / b.hi;
  TDD r = Add(a, Mul(b, TDD{-q1, 0.0}));
  const double q2 = r.hi / b.hi;
  r = Add(r, Mul(b, TDD{-q2, 0.0}));
  const double q3 = r.hi / b.hi;
  return Add(QuickTwoSum(q1, q2), TDD{q3, 0.0});
}

// 1 / n! for n = 0 .. 29 as double-doubles.
constexpr TDD kInvFactorial[30] = {
    {0x1.0000000000000p+0, 0.0},
    {0x1.0000000000000p+0, 0.0},
    {0x1.0000000000000p-1, 0.0},
    {0x1.5555555555555p-3, 0x1.5555555555555p-57},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-73},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
    {0x1.27e4fb7789f5cp-22, 0x1.cbbc05b4fa99ap-76},
    {0x1.ae64567f544e4p-26, -0x1.c062e06d1f209p-80},
    {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
    {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {0x1.93974a8c07c9dp-37, 0x1.05d6f8a2efd1fp-92},
    {0x1.ae7f3e733b81fp-41, 0x1.1d8656b0ee8cbp-97},
    {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101},
    {0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103},
    {0x1.6827863b97d97p-53, 0x1.eec01221a8b0bp-107},
    {0x1.2f49b46814157p-57, 0x1.2650f61dbdcb4p-112},
    {0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120},
    {0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120},
    {0x1.0ce396db7f853p-70, -0x1.aebcdbd20331cp-124},
    {0x1.761b41316381ap-75, -0x1.3423c7d91404fp-130},
    {0x1.f2cf01972f578p-80, -0x1.9ada5fcc1ab14p-135},
    {0x1.3f3ccdd165fa9p-84, -0x1.58ddadf344487p-139},
    {0x1.88e85fc6a4e5ap-89, -0x1.71c37ebd16540p-143},
    {0x1.d1ab1c2dccea3p-94, 0x1.054d0c78aea14p-149},
    {0x1.0a18a2635085dp-98, 0x1.b9e2e28e1aa54p-153},
    {0x1.259f98b4358adp-103, 0x1.eaf8c39dd9bc5p-157},
};

// pi / 2 as six parts, the first five of 28 significant bits each, so that k times each of
// them is exact for |k| < 2^25.
constexpr double kHalfPi[6] = {0x1.921fb54000000p+0,  0x1.10b4610000000p-30, 0x1.a626330000000p-58,
                               0x1.45c06e0000000p-86, 0x1.cd12902000000p-115, 0x1.3822299f31d01p-145};
constexpr double kInvHalfPi = 0x1.45f306dc9c883p-1;

// sin(r) and cos(r) for |r| <= about pi / 4: the Taylor series to the 29th and 28th power
// (remainders below 2^-110), by Horner's rule in r^2.
inline TDD Signed(TDD c, bool negative) { return negative ? TDD{-c.hi, -c.lo} : c; }

inline TDD SinSmall(TDD r) {
  const TDD z = Mul(r, r);
  TDD p = kInvFactorial[29];  // sin(r) / r = sum of (-1)^m z^m / (2m + 1)!, m = 0 .. 14
  for (int m = 13; m >= 0; --m) p = Add(Mul(p, z), Signed(kInvFactorial[2 * m + 1], m % 2 != 0));
  return Mul(p, r);
}

inline TDD CosSmall(TDD r) {
  const TDD z = Mul(r, r);
  TDD p = kInvFactorial[28];  // sum of (-1)^m z^m / (2m)!, m = 0 .. 14
  for (int m = 13; m >= 0; --m) p = Add(Mul(p, z), Signed(kInvFactorial[2 * m], m % 2 != 0));
  return p;
}

// x = k * pi / 2 + r with k = x * 2 / pi rounded to the nearest integer, |r| <= about pi / 4;
// returns k mod 4 (0..3). Exact to about 2^-106 relative to r for |x| < 2^25 (beyond, still
// the same on every processor, but less accurate).
inline int ReduceHalfPi(double x, TDD& r) {
  const double k = std::nearbyint(x * kInvHalfPi);
  r = {x - k * kHalfPi[0], 0.0};
  for (int i = 1; i < 6; ++i) r = Add(r, TDD{-(k * kHalfPi[i]), 0.0});
  double q = std::fmod(k, 4.0);
  if (q < 0) q += 4;
  return int(q);
}

// The bits of a double and back.
inline uint64_t Bits(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
inline double FromBits(uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// a * b + c rounded once, as a fused multiply-add instruction gives it, from the exact
// product and a sum rounded to odd (Boldo and Melquiond's emulation): exact whenever the
// product's low part does not underflow, which holds for every use below.
inline double Fma(double a, double b, double c) {
  const TDD p = TwoProd(a, b);
  const TDD s = TwoSum(c, p.hi);
  const TDD t = TwoSum(s.lo, p.lo);
  double odd = t.hi;
  if (t.lo != 0 && (Bits(odd) & 1) == 0) odd = FromBits(Bits(odd) + ((t.lo > 0) == (odd > 0) ? 1 : uint64_t(-1)));
  return s.hi + odd;
}

// exp: x = k ln 2 / 128 + r; exp(x) = 2^(k / 128) (1 + tail) exp(r), with 2^(j / 128) from
// a table (scale bits less j << 45, and the tail that the double leaves out) and exp(r) - 1
// from a polynomial of degree 5.
constexpr double kExpInvLn2N = 0x1.71547652b82fep+7;  // 128 / ln 2
constexpr double kExpNegLn2HiN = -0x1.62e42fefa0000p-8;
constexpr double kExpNegLn2LoN = -0x1.cf79abc9e3b3ap-47;
constexpr double kExpC2 = 0x1.ffffffffffdbdp-2, kExpC3 = 0x1.555555555543cp-3, kExpC4 = 0x1.55555cf172b91p-5,
                 kExpC5 = 0x1.1111167a4d017p-7;
constexpr double kExpShift = 0x1.8p52;
// For j = 0 .. 127: the bits of the tail of 2^(j / 128), then those of 2^(j / 128) less j << 45.
constexpr uint64_t kExpTable[256] = {
    0x0000000000000000, 0x3ff0000000000000, 0x3c9b3b4f1a88bf6e, 0x3feff63da9fb3335,
    0xbc7160139cd8dc5d, 0x3fefec9a3e778061, 0xbc905e7a108766d1, 0x3fefe315e86e7f85,
    0x3c8cd2523567f613, 0x3fefd9b0d3158574, 0xbc8bce8023f98efa, 0x3fefd06b29ddf6de,
    0x3c60f74e61e6c861, 0x3fefc74518759bc8, 0x3c90a3e45b33d399, 0x3fefbe3ecac6f383,
    0x3c979aa65d837b6d, 0x3fefb5586cf9890f, 0x3c8eb51a92fdeffc, 0x3fefac922b7247f7,
    0x3c3ebe3d702f9cd1, 0x3fefa3ec32d3d1a2, 0xbc6a033489906e0b, 0x3fef9b66affed31b,
    0xbc9556522a2fbd0e, 0x3fef9301d0125b51, 0xbc5080ef8c4eea55, 0x3fef8abdc06c31cc,
    0xbc91c923b9d5f416, 0x3fef829aaea92de0, 0x3c80d3e3e95c55af, 0x3fef7a98c8a58e51,
    0xbc801b15eaa59348, 0x3fef72b83c7d517b, 0xbc8f1ff055de323d, 0x3fef6af9388c8dea,
    0x3c8b898c3f1353bf, 0x3fef635beb6fcb75, 0xbc96d99c7611eb26, 0x3fef5be084045cd4,
    0x3c9aecf73e3a2f60, 0x3fef54873168b9aa, 0xbc8fe782cb86389d, 0x3fef4d5022fcd91d,
    0x3c8a6f4144a6c38d, 0x3fef463b88628cd6, 0x3c807a05b0e4047d, 0x3fef3f49917ddc96,
    0x3c968efde3a8a894, 0x3fef387a6e756238, 0x3c875e18f274487d, 0x3fef31ce4fb2a63f,
    0x3c80472b981fe7f2, 0x3fef2b4565e27cdd, 0xbc96b87b3f71085e, 0x3fef24dfe1f56381,
    0x3c82f7e16d09ab31, 0x3fef1e9df51fdee1, 0xbc3d219b1a6fbffa, 0x3fef187fd0dad990,
    0x3c8b3782720c0ab4, 0x3fef1285a6e4030b, 0x3c6e149289cecb8f, 0x3fef0cafa93e2f56,
    0x3c834d754db0abb6, 0x3fef06fe0a31b715, 0x3c864201e2ac744c, 0x3fef0170fc4cd831,
    0x3c8fdd395dd3f84a, 0x3feefc08b26416ff, 0xbc86a3803b8e5b04, 0x3feef6c55f929ff1,
    0xbc924aedcc4b5068, 0x3feef1a7373aa9cb, 0xbc9907f81b512d8e, 0x3feeecae6d05d866,
    0xbc71d1e83e9436d2, 0x3feee7db34e59ff7, 0xbc991919b3ce1b15, 0x3feee32dc313a8e5,
    0x3c859f48a72a4c6d, 0x3feedea64c123422, 0xbc9312607a28698a, 0x3feeda4504ac801c,
    0xbc58a78f4817895b, 0x3feed60a21f72e2a, 0xbc7c2c9b67499a1b, 0x3feed1f5d950a897,
    0x3c4363ed60c2ac11, 0x3feece086061892d, 0x3c9666093b0664ef, 0x3feeca41ed1d0057,
    0x3c6ecce1daa10379, 0x3feec6a2b5c13cd0, 0x3c93ff8e3f0f1230, 0x3feec32af0d7d3de,
    0x3c7690cebb7aafb0, 0x3feebfdad5362a27, 0x3c931dbdeb54e077, 0x3feebcb299fddd0d,
    0xbc8f94340071a38e, 0x3feeb9b2769d2ca7, 0xbc87deccdc93a349, 0x3feeb6daa2cf6642,
    0xbc78dec6bd0f385f, 0x3feeb42b569d4f82, 0xbc861246ec7b5cf6, 0x3feeb1a4ca5d920f,
    0x3c93350518fdd78e, 0x3feeaf4736b527da, 0x3c7b98b72f8a9b05, 0x3feead12d497c7fd,
    0x3c9063e1e21c5409, 0x3feeab07dd485429, 0x3c34c7855019c6ea, 0x3feea9268a5946b7,
    0x3c9432e62b64c035, 0x3feea76f15ad2148, 0xbc8ce44a6199769f, 0x3feea5e1b976dc09,
    0xbc8c33c53bef4da8, 0x3feea47eb03a5585, 0xbc845378892be9ae, 0x3feea34634ccc320,
    0xbc93cedd78565858, 0x3feea23882552225, 0x3c5710aa807e1964, 0x3feea155d44ca973,
    0xbc93b3efbf5e2228, 0x3feea09e667f3bcd, 0xbc6a12ad8734b982, 0x3feea012750bdabf,
    0xbc6367efb86da9ee, 0x3fee9fb23c651a2f, 0xbc80dc3d54e08851, 0x3fee9f7df9519484,
    0xbc781f647e5a3ecf, 0x3fee9f75e8ec5f74, 0xbc86ee4ac08b7db0, 0x3fee9f9a48a58174,
    0xbc8619321e55e68a, 0x3fee9feb564267c9, 0x3c909ccb5e09d4d3, 0x3feea0694fde5d3f,
    0xbc7b32dcb94da51d, 0x3feea11473eb0187, 0x3c94ecfd5467c06b, 0x3feea1ed0130c132,
    0x3c65ebe1abd66c55, 0x3feea2f336cf4e62, 0xbc88a1c52fb3cf42, 0x3feea427543e1a12,
    0xbc9369b6f13b3734, 0x3feea589994cce13, 0xbc805e843a19ff1e, 0x3feea71a4623c7ad,
    0xbc94d450d872576e, 0x3feea8d99b4492ed, 0x3c90ad675b0e8a00, 0x3feeaac7d98a6699,
    0x3c8db72fc1f0eab4, 0x3feeace5422aa0db, 0xbc65b6609cc5e7ff, 0x3feeaf3216b5448c,
    0x3c7bf68359f35f44, 0x3feeb1ae99157736, 0xbc93091fa71e3d83, 0x3feeb45b0b91ffc6,
    0xbc5da9b88b6c1e29, 0x3feeb737b0cdc5e5, 0xbc6c23f97c90b959, 0x3feeba44cbc8520f,
    0xbc92434322f4f9aa, 0x3feebd829fde4e50, 0xbc85ca6cd7668e4b, 0x3feec0f170ca07ba,
    0x3c71affc2b91ce27, 0x3feec49182a3f090, 0x3c6dd235e10a73bb, 0x3feec86319e32323,
    0xbc87c50422622263, 0x3feecc667b5de565, 0x3c8b1c86e3e231d5, 0x3feed09bec4a2d33,
    0xbc91bbd1d3bcbb15, 0x3feed503b23e255d, 0x3c90cc319cee31d2, 0x3feed99e1330b358,
    0x3c8469846e735ab3, 0x3feede6b5579fdbf, 0xbc82dfcd978e9db4, 0x3feee36bbfd3f37a,
    0x3c8c1a7792cb3387, 0x3feee89f995ad3ad, 0xbc907b8f4ad1d9fa, 0x3feeee07298db666,
    0xbc55c3d956dcaeba, 0x3feef3a2b84f15fb, 0xbc90a40e3da6f640, 0x3feef9728de5593a,
    0xbc68d6f438ad9334, 0x3feeff76f2fb5e47, 0xbc91eee26b588a35, 0x3fef05b030a1064a,
    0x3c74ffd70a5fddcd, 0x3fef0c1e904bc1d2, 0xbc91bdfbfa9298ac, 0x3fef12c25bd71e09,
    0x3c736eae30af0cb3, 0x3fef199bdd85529c, 0x3c8ee3325c9ffd94, 0x3fef20ab5fffd07a,
    0x3c84e08fd10959ac, 0x3fef27f12e57d14b, 0x3c63cdaf384e1a67, 0x3fef2f6d9406e7b5,
    0x3c676b2c6c921968, 0x3fef3720dcef9069, 0xbc808a1883ccb5d2, 0x3fef3f0b555dc3fa,
    0xbc8fad5d3ffffa6f, 0x3fef472d4a07897c, 0xbc900dae3875a949, 0x3fef4f87080d89f2,
    0x3c74a385a63d07a7, 0x3fef5818dcfba487, 0xbc82919e2040220f, 0x3fef60e316c98398,
    0x3c8e5a50d5c192ac, 0x3fef69e603db3285, 0x3c843a59ac016b4b, 0x3fef7321f301b460,
    0xbc82d52107b43e1f, 0x3fef7c97337b9b5f, 0xbc892ab93b470dc9, 0x3fef864614f5a129,
    0x3c74b604603a88d3, 0x3fef902ee78b3ff6, 0x3c83c5ec519d7271, 0x3fef9a51fbc74c83,
    0xbc8ff7128fd391f0, 0x3fefa4afa2a490da, 0xbc8dae98e223747d, 0x3fefaf482d8e67f1,
    0x3c8ec3bc41aa2008, 0x3fefba1bee615a27, 0x3c842b94c3a9eb32, 0x3fefc52b376bba97,
    0x3c8a64a931d185ee, 0x3fefd0765b6e4540, 0xbc8e37bae43be3ed, 0x3fefdbfdad9cbe14,
    0x3c77893b4d91cd9d, 0x3fefe7c1819e90d8, 0x3c5305c14160cc89, 0x3feff3c22b8f71f1,
};


// ln 2 and ln 10 as double-doubles.
constexpr TDD kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr TDD kLn10 = {0x1.26bb1bbb55516p+1, -0x1.f48ad494ea3e9p-53};

// 1 / (2n + 1) for n = 0 .. 21 as double-doubles.
constexpr TDD kInvOdd[22] = {
    {0x1.0000000000000p+0, 0.0},
    {0x1.5555555555555p-2, 0x1.5555555555555p-56},
    {0x1.999999999999ap-3, -0x1.999999999999ap-57},
    {0x1.2492492492492p-3, 0x1.2492492492492p-57},
    {0x1.c71c71c71c71cp-4, 0x1.c71c71c71c71cp-58},
    {0x1.745d1745d1746p-4, -0x1.745d1745d1746p-59},
    {0x1.3b13b13b13b14p-4, -0x1.3b13b13b13b14p-58},
    {0x1.1111111111111p-4, 0x1.1111111111111p-60},
    {0x1.e1e1e1e1e1e1ep-5, 0x1.e1e1e1e1e1e1ep-61},
    {0x1.af286bca1af28p-5, 0x1.af286bca1af28p-59},
    {0x1.8618618618618p-5, 0x1.8618618618618p-59},
    {0x1.642c8590b2164p-5, 0x1.642c8590b2164p-60},
    {0x1.47ae147ae147bp-5, -0x1.eb851eb851eb8p-61},
    {0x1.2f684bda12f68p-5, 0x1.2f684bda12f68p-59},
    {0x1.1a7b9611a7b96p-5, 0x1.1a7b9611a7b96p-61},
    {0x1.0842108421084p-5, 0x1.0842108421084p-60},
    {0x1.f07c1f07c1f08p-6, -0x1.f07c1f07c1f08p-61},
    {0x1.d41d41d41d41dp-6, 0x1.0750750750750p-60},
    {0x1.bacf914c1bad0p-6, -0x1.bacf914c1bad0p-60},
    {0x1.a41a41a41a41ap-6, 0x1.0690690690690p-60},
    {0x1.8f9c18f9c18fap-6, -0x1.f3831f3831f38p-61},
    {0x1.7d05f417d05f4p-6, 0x1.7d05f417d05f4p-62},
};

// ln x for a positive, finite x, about 2^-104 relative: x = m 2^k with m in [sqrt(1/2),
// sqrt(2)), ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| < 0.172, and the series
// 2 (s + s^3 / 3 + ... + s^43 / 43), whose remainder is below 2^-110 of the sum.
inline TDD LogDD(double x) {
  int k = 0;
  if (x < 0x1p-1022) {  // below the normal range: scaled up exactly first
    x *= 0x1p54;
    k = -54;
  }
  const uint64_t ux = Bits(x);
  k += int((ux >> 52) & 0x7ff) - 1023;
  double m = FromBits((ux & 0x000fffffffffffffull) | 0x3ff0000000000000ull);  // in [1, 2)
  if (m >= 0x1.6a09e667f3bcdp+0) {
    m *= 0.5;
    ++k;
  }
  const TDD s = Div(TDD{m - 1.0, 0.0}, TwoSum(m, 1.0));  // m - 1 is exact here
  const TDD z = Mul(s, s);
  TDD p = kInvOdd[21];
  for (int n = 20; n >= 0; --n) p = Add(Mul(p, z), kInvOdd[n]);
  const TDD lnM = Mul(p, TDD{2.0 * s.hi, 2.0 * s.lo});
  if (k == 0) return lnM;
  const TDD kLn2Hi = TwoProd(double(k), kLn2.hi);
  return Add(Add(kLn2Hi, TDD{double(k) * kLn2.lo, 0.0}), lnM);
}

// e^x for |x.hi| <= 746, about 2^-104 relative: x = k ln 2 + r with |r| <= ln 2 / 2 and the
// Taylor series of e^r to the 25th power (remainder below 2^-115), scaled by 2^k at the end.
// A result below the normal range is rounded twice (still the same on every processor).
inline double ExpDD(TDD x) {
  const double k = std::nearbyint(x.hi / kLn2.hi);
  const TDD kLn2Hi = TwoProd(k, kLn2.hi);
  const TDD r = Add(Add(x, TDD{-kLn2Hi.hi, -kLn2Hi.lo}), TDD{-(k * kLn2.lo), 0.0});
  TDD p = kInvFactorial[25];
  for (int n = 24; n >= 0; --n) p = Add(Mul(p, r), kInvFactorial[n]);
  return std::ldexp(p.hi, int(k));
}

}  // namespace detail

// e^x, the same double that the C library's fused multiply-add version returns on x86-64
// (within 0.51 of a unit in the last place), computed with emulated fused multiply-adds so that
// processors without them give it too.
inline double Exp(double x) {
  using namespace detail;
  const uint64_t ux = Bits(x);
  uint32_t top = uint32_t(ux >> 52) & 0x7ff;
  bool special = false;
  if (top - 969u >= 63u) {  // |x| < 2^-54 or |x| >= 512, or not a number
    if (top < 969u) return 1.0 + x;
    if (top >= 1033u) {  // |x| >= 1024
      if (ux == Bits(-HUGE_VAL)) return 0.0;
      if (top >= 0x7ff) return 1.0 + x;
      return ux >> 63 ? 0.0 : HUGE_VAL;
    }
    special = true;
  }
  double kd = Fma(x, kExpInvLn2N, kExpShift);
  const uint64_t ki = Bits(kd);
  kd -= kExpShift;
  const double r = Fma(kd, kExpNegLn2LoN, Fma(kd, kExpNegLn2HiN, x));
  const size_t idx = 2 * size_t(ki % 128);
  const uint64_t topBits = ki << 45;
  const double tail = FromBits(kExpTable[idx]);
  uint64_t sbits = kExpTable[idx + 1] + topBits;
  const double r2 = r * r;
  const double tmp = Fma(r2 * r2, Fma(r, kExpC5, kExpC4), Fma(Fma(r, kExpC3, kExpC2), r2, tail + r));
  if (!special) {
    const double scale = FromBits(sbits);
    return Fma(scale, tmp, scale);
  }
  if ((ki & 0x80000000u) == 0) {
    // k > 0: the scale's exponent would overflow; it is taken down by 1009 and put back.
    sbits -= uint64_t(1009) << 52;
    const double scale = FromBits(sbits);
    return 0x1p1009 * Fma(scale, tmp, scale);
  }
  // k < 0: a result below the normal range is rounded to its precision before the scaling,
  // so that it is rounded once.
  sbits += uint64_t(1022) << 52;
  const double scale = FromBits(sbits);
  const double st = scale * tmp;
  double y = scale + st;
  if (y < 1.0) {
    double lo = scale - y + st;
    const double hi = 1.0 + y;
    lo = 1.0 - hi + y + lo;
    y = (hi + lo) - 1.0;
    if (y == 0.0) y = 0.0;
  }
  return 0x1p-1022 * y;
}

// ln x, correctly rounded (see above). -infinity for 0, not a number below 0.
inline double Log(double x) {
  if (!(x > 0) || !std::isfinite(x)) return x == 0 ? -HUGE_VAL : (x > 0 ? x : std::nan(""));
  return detail::LogDD(x).hi;
}

// log10 x, the same way: ln x / ln 10 divided before the one rounding.
inline double Log10(double x) {
  if (!(x > 0) || !std::isfinite(x)) return Log(x);
  return detail::Div(detail::LogDD(x), detail::kLn10).hi;
}

// x^y, correctly rounded (see above) for positive finite x and finite y; a negative x with
// a whole y takes the sign of the odd powers. The special values (zeros, infinities, not a
// number, a negative x with a fractional y) are exact ones, which the C library gives alike on
// every processor, so they are its.
inline double Pow(double x, double y) {
  using namespace detail;
  if (y == 0 || x == 1) return 1.0;
  if (y == 1) return x;
  if (!std::isfinite(x) || !std::isfinite(y) || x == 0 || std::isnan(y)) return std::pow(x, y);
  if (x < 0) {
    if (std::nearbyint(y) != y) return std::pow(x, y);
    const bool odd = std::fabs(y) < 0x1p53 && std::fmod(y, 2.0) != 0;
    const double p = Pow(-x, y);
    return odd ? -p : p;
  }
  const TDD t = Mul(LogDD(x), TDD{y, 0.0});
  if (t.hi > 710.0) return HUGE_VAL;
  if (t.hi < -746.0) return 0.0;
  return ExpDD(t);
}

// sin x and cos x, correctly rounded (see above) for |x| < 2^25; beyond, a close value that
// is still the same on every processor. Not a number for infinities and not-a-numbers.
inline double Sin(double x) {
  using namespace detail;
  if (!std::isfinite(x)) return x - x;
  if (x == 0) return x;  // keeps the sign of zero
  TDD r;
  switch (ReduceHalfPi(x, r)) {
    case 0: return SinSmall(r).hi;
    case 1: return CosSmall(r).hi;
    case 2: return -SinSmall(r).hi;
    default: return -CosSmall(r).hi;
  }
}

inline double Cos(double x) {
  using namespace detail;
  if (!std::isfinite(x)) return x - x;
  TDD r;
  switch (ReduceHalfPi(x, r)) {
    case 0: return CosSmall(r).hi;
    case 1: return -SinSmall(r).hi;
    case 2: return -CosSmall(r).hi;
    default: return SinSmall(r).hi;
  }
}

// tan x, the same way: sin r / cos r or -cos r / sin r, divided before the one rounding.
inline double Tan(double x) {
  using namespace detail;
  if (!std::isfinite(x)) return x - x;
  if (x == 0) return x;
  TDD r;
  const int q = ReduceHalfPi(x, r);
  const TDD s = SinSmall(r), c = CosSmall(r);
  return q % 2 == 0 ? Div(s, c).hi : -Div(c, s).hi;
}

}  // namespace portable_math
