/*
 * Drives a scanner through the SANE library: start the service, list devices, open one, read and
 * set its options, then acquire a picture. The session keeps two pieces of state, whether SANE
 * started and the one open handle, and its methods check them before calling the library. Acquire
 * passes the device's frames to a TScanAssembler, which checks them and builds the bitmap.
 * Failures come back as return values with an optional text, not as exceptions.
 */
#include "platform/ieimage/iesane.h"

#include <array>

QString ScanStatusText(SANE_Status status) { return QString::fromUtf8(sane_strstatus(status)); }

// A failed start is only remembered here; Devices then returns an empty list and Open reports the
// error.
TScanSession::TScanSession() {
  SANE_Int version = 0;
  started_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

// The handle must be closed first, since sane_exit ends all use of the library.
TScanSession::~TScanSession() {
  Close();
  if (started_) sane_exit();
}

void TScanSession::Close() {
  if (handle_) sane_close(handle_);
  handle_ = nullptr;
}

// SANE owns the returned list and may reuse it at the next call, so the names are copied into
// strings.
std::vector<TScanDeviceInfo> TScanSession::Devices() {
  std::vector<TScanDeviceInfo> devices;
  if (!started_) return devices;
  const SANE_Device** list = nullptr;
  if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return devices;
  for (const SANE_Device** d = list; *d; ++d) {
    if (!(*d)->name) continue;
    TScanDeviceInfo info;
    info.name = QString::fromUtf8((*d)->name);
    const QString vendor = QString::fromUtf8((*d)->vendor ? (*d)->vendor : "");
    const QString model = QString::fromUtf8((*d)->model ? (*d)->model : "");
    // Trimming covers a missing vendor or model, which would leave a stray space at one end.
    info.title = (vendor + QLatin1Char(' ') + model).trimmed();
    if (info.title.isEmpty()) info.title = info.name;
    devices.push_back(info);
  }
  return devices;
}

// Closes the previous device first, so a failed open leaves the session with none.
bool TScanSession::Open(const QString& name, QString* error) {
  Close();
  if (!started_) {
    if (error) *error = QStringLiteral("The scanning service did not start.");
    return false;
  }
  const QByteArray utf8 = name.toUtf8();
  const SANE_Status status = sane_open(utf8.constData(), &handle_);
  if (status != SANE_STATUS_GOOD) {
    // A null handle is what the other methods take as "no device open", whatever sane_open left in
    // it.
    handle_ = nullptr;
    if (error) *error = ScanStatusText(status);
    return false;
  }
  return true;
}

std::vector<TScanOption> TScanSession::Options() {
  std::vector<TScanOption> options;
  if (!handle_) return options;
  // Option 0 holds the number of options.
  SANE_Int count = 0;
  if (sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return options;
  // The count includes option 0 itself. Each option keeps its index, by which Value and SetValue
  // address it later.
  for (SANE_Int i = 0; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i);
    if (!d) break;
    options.push_back(ScanOptionFromSane(i, *d));
  }
  return options;
}

std::optional<TScanValue> TScanSession::Value(const TScanOption& option) {
  if (!handle_ || !option.detectable || !option.active || option.size <= 0 || option.Count() < 1) return std::nullopt;
  // The whole value, arrays included, though only the first word is used.
  std::vector<uint8_t> bytes(size_t(option.size) + 1, 0);
  // The spare zero byte keeps a text value terminated even if the device fills all option.size
  // bytes.
  if (sane_control_option(handle_, option.index, SANE_ACTION_GET_VALUE, bytes.data(), nullptr) != SANE_STATUS_GOOD)
    return std::nullopt;
  return ScanValueFromBytes(option, bytes);
}

bool TScanSession::SetValue(const TScanOption& option, const TScanValue& value, bool* reload, QString* error) {
  if (reload) *reload = false;
  if (!handle_ || !option.settable || !option.active) {
    if (error) *error = ScanStatusText(SANE_STATUS_INVAL);
    return false;
  }
  std::vector<uint8_t> bytes = ScanValueBytes(option, value);
  if (bytes.empty()) return false;
  SANE_Int info = 0;
  const SANE_Status status = sane_control_option(handle_, option.index, SANE_ACTION_SET_VALUE, bytes.data(), &info);
  if (status != SANE_STATUS_GOOD) {
    if (error) *error = ScanStatusText(status);
    return false;
  }
  // Setting one option can change others or the scan parameters; when this is true, the caller's
  // list from Options may be out of date.
  if (reload) *reload = (info & (SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS)) != 0;
  return true;
}

// The caller's bitmap is assigned only after a complete scan, so failure or cancelling leaves it
// alone. The cancel flag is looked at before each frame and each read, so a stop waits for the
// SANE call in progress.
TScanStatus TScanSession::Acquire(TIEBitmap& bitmap, const std::atomic<bool>& cancel,
                                  const std::function<void(double)>& progress, QString* error) {
  auto failed = [&](const QString& reason) {
    if (handle_) sane_cancel(handle_);
    if (error) *error = reason;
    return TScanStatus::Failed;
  };
  auto stopped = [&] {
    if (handle_) sane_cancel(handle_);
    return TScanStatus::Cancelled;
  };
  if (!handle_) return failed(QStringLiteral("No scanner is open."));
  TScanAssembler assembler;
  std::array<SANE_Byte, 64 * 1024> buffer;
  QString reason;
  while (!assembler.Complete()) {
    if (cancel) return stopped();
    // SANE needs a new start for each frame; a scanner that sends the colours separately goes
    // round this loop once per colour.
    SANE_Status status = sane_start(handle_);
    if (status == SANE_STATUS_CANCELLED) return stopped();
    if (status != SANE_STATUS_GOOD) return failed(ScanStatusText(status));
    SANE_Parameters p{};
    // The parameters are exact only after sane_start, so they are asked for here and again for
    // each frame.
    if ((status = sane_get_parameters(handle_, &p)) != SANE_STATUS_GOOD) return failed(ScanStatusText(status));
    TScanFrameParams frame;
    if (!ScanFrameFromSane(p, frame)) return failed(QStringLiteral("The scanner sends frames of an unknown kind."));
    if (!assembler.BeginFrame(frame, &reason)) return failed(reason);
    for (;;) {
      if (cancel) return stopped();
      SANE_Int got = 0;
      status = sane_read(handle_, buffer.data(), SANE_Int(buffer.size()), &got);
      // Ends this frame, not necessarily the picture.
      if (status == SANE_STATUS_EOF) break;
      if (status == SANE_STATUS_CANCELLED) return stopped();
      if (status != SANE_STATUS_GOOD) return failed(ScanStatusText(status));
      if (got > 0 && !assembler.Append(buffer.data(), size_t(got), &reason)) return failed(reason);
      if (progress) progress(assembler.Progress());
    }
    if (!assembler.EndFrame(&reason)) return failed(reason);
    // A last frame that leaves colours missing ends the scan as well.
    if (frame.lastFrame && !assembler.Complete())
      return failed(QStringLiteral("The scanner did not send all three colours."));
  }
  // The device goes back to idle once the picture is complete.
  sane_cancel(handle_);
  bitmap = assembler.TakePicture();
  if (progress) progress(1.0);
  return TScanStatus::Done;
}
