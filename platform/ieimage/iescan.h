// Scanning: the parts that need no device. A scanner's options as the acquisition dialog
// shows them (which ones, their limits, their values in the units a person reads), SANE's
// fixed-point numbers, the settings of a quick preview, and the assembly of the frames a
// scanner sends into one 24-bit picture. The device itself is reached through
// iesane.h; these functions are what it and the dialog build on.
#pragma once

#include "platform/ieimage/iebitmap.h"

#include <sane/sane.h>

#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// SANE's fixed-point numbers: a 32-bit word with 16 fractional bits. The conversion from a
// double rounds to the nearest word (halves to even), saturates at the word's limits and
// takes NaN as 0.
SANE_Word ScanFixedFromDouble(double value);
double ScanFixedToDouble(SANE_Word word);

enum class TScanValueType { Bool, Int, Fixed, String, Button, Group };
enum class TScanUnit { None, Pixel, Bit, Mm, Dpi, Percent, Microsecond };
enum class TScanConstraint { None, Range, WordList, StringList };

// One option of a device, with fixed-point numbers already turned into doubles.
struct TScanOption {
  int index = 0;  // the option's number on the device
  QString name;   // SANE's well-known names: "mode", "resolution", "tl-x", ...
  QString title;
  QString desc;
  TScanValueType type = TScanValueType::Int;
  TScanUnit unit = TScanUnit::None;
  int size = 0;  // bytes of the value (a string's storage includes its terminating zero)
  bool active = true;
  bool settable = false;    // the program may set it
  bool detectable = false;  // the program may read it
  bool advanced = false;
  bool automatic = false;
  TScanConstraint constraint = TScanConstraint::None;
  double min = 0, max = 0, quant = 0;  // Range
  std::vector<double> words;           // WordList
  QStringList strings;                 // StringList
  // Values the option holds: 1 for a single number or flag, more for an array.
  int Count() const;
};

TScanOption ScanOptionFromSane(int index, const SANE_Option_Descriptor& descriptor);

// A value as a person sets it: a flag, a number (an integer for Int options) or a text.
using TScanValue = std::variant<bool, double, QString>;

// The options a photographer sets in the acquisition dialog: the active, settable, readable,
// basic (not advanced) single values of the device, buttons and the preview switch aside
// (the dialog has its own preview).
bool ScanOptionShown(const TScanOption& option);

// The dialog's rows in the device's order: group titles (option indices of type Group, only
// for groups that show something) and the shown options.
std::vector<int> ScanDialogRows(const std::vector<TScanOption>& options);

// The value the device can take nearest to `value`: numbers inside the range, on its steps,
// or the nearest word of the list (integers for Int options); texts of a list as the list
// writes them (case-insensitively matched; otherwise the first entry), and never longer than
// the option's storage. A value of the wrong kind gives the option's nearest to 0, false or
// an empty text.
TScanValue ScanConstrain(const TScanOption& option, const TScanValue& value);

// The bytes sane_control_option takes for the option (one word, or the string's storage),
// with the value constrained first; and the value read back from such bytes.
std::vector<uint8_t> ScanValueBytes(const TScanOption& option, const TScanValue& value);
TScanValue ScanValueFromBytes(const TScanOption& option, const std::vector<uint8_t>& bytes);

// A number with its unit for the dialog ("mm", "dpi", ...), empty when it has none.
QString ScanUnitSuffix(TScanUnit unit);

// The option changes that make a quick low-resolution preview of the whole scan area: the
// preview switch on, the lowest resolution the device allows at or above 75 dpi (its lowest
// when that is above 75 or its highest when all are below), the area at the range's limits.
std::vector<std::pair<int, TScanValue>> ScanPreviewChanges(const std::vector<TScanOption>& options);

// The scan area in the coordinates of the four area options ("tl-x", "tl-y", "br-x", "br-y"),
// and the whole area they can cover. Empty when the device has no such four options.
struct TScanArea {
  int tlx = -1, tly = -1, brx = -1, bry = -1;  // option indices
  QRectF full;                                  // the ranges' limits
};
std::optional<TScanArea> ScanFindArea(const std::vector<TScanOption>& options);
// The area (in the options' units) as a rectangle of a preview picture of size w x h that
// covers the full area, and back.
QRectF ScanAreaToPreview(const TScanArea& area, const QRectF& rect, int w, int h);
QRectF ScanAreaFromPreview(const TScanArea& area, const QRectF& rect, int w, int h);

// Frames as a scanner describes them.
enum class TScanFormat { Gray, Rgb, Red, Green, Blue };
struct TScanFrameParams {
  TScanFormat format = TScanFormat::Gray;
  bool lastFrame = true;
  int bytesPerLine = 0;
  int pixelsPerLine = 0;
  int lines = -1;  // -1: not known before the frame ends (hand scanners)
  int depth = 8;   // bits per sample: 1, 8 or 16 (16-bit samples in the machine's order)
};
// False for a frame format this program does not know.
bool ScanFrameFromSane(const SANE_Parameters& parameters, TScanFrameParams& frame);

// Builds one picture from the frames of a scan: grey or RGB frames at 1, 8 or 16 bits, or
// separate red, green and blue frames (three-pass scanners) in any order. Data comes in
// pieces of any size. Grey line art takes a set bit as black; 16-bit samples keep their top
// eight bits' worth, rounded. A frame that ends early keeps the lines that came whole.
class TScanAssembler {
public:
  // Starts a frame; false with a reason when its description is unusable, too large, or
  // does not fit the frames before it.
  bool BeginFrame(const TScanFrameParams& frame, QString* error);
  // The frame's data; false with a reason when it holds more lines than a picture may have.
  // Bytes past the announced lines are ignored.
  bool Append(const uint8_t* data, size_t size, QString* error);
  // Ends the frame; false when not a single whole line came.
  bool EndFrame(QString* error);
  // The last frame has ended (and a three-pass scan brought all three colours).
  bool Complete() const;
  // The share of the scan received so far, 0..1, or -1 when its size is not known.
  double Progress() const;
  // The picture (24 bits), once complete; the assembler is empty afterwards.
  TIEBitmap TakePicture();

private:
  void ConvertLine(const uint8_t* line, int y);

  TScanFrameParams frame_;
  bool inFrame_ = false;
  bool lastSeen_ = false;
  int width_ = 0;
  int height_ = 0;           // lines of the picture so far
  int frameLines_ = 0;       // whole lines of the current frame so far
  int channelMask_ = 0;      // colours brought by separate frames (1 red, 2 green, 4 blue)
  int framesDone_ = 0;
  std::vector<uint8_t> rgb_;  // width_ * 3 bytes per line, R, G, B
  std::vector<uint8_t> partial_;
};
