// Mouse buttons and shift states as the program's handlers receive them.
//
// A shift state holds the modifier keys and the mouse buttons held at the time of the event,
// as the window framework reports them: while the user drags with the left button, ssLeft is
// part of the state, so a handler that asks "is the shift state empty" sees a drag as
// non-empty.
#pragma once

#include <cstdint>

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateFlag : uint16_t {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64,
};

struct TShiftState {
  uint16_t Bits = 0;

  constexpr TShiftState() = default;
  constexpr TShiftState(uint16_t bits) : Bits(bits) {}
  constexpr bool Has(TShiftStateFlag f) const { return (Bits & f) != 0; }
  constexpr bool Empty() const { return Bits == 0; }
  friend constexpr bool operator==(TShiftState, TShiftState) = default;
};
