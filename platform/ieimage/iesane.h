// The scanner layer: scanning devices reached through SANE, so that any scanner SANE
// supports can be used. One TScanSession lives for one scanning command: it starts SANE,
// lists the devices, opens one, reads and sets its options and acquires a picture.
//
// SANE reads its configuration (which backends to load, and their settings) from
// SANE_CONFIG_DIR when that is set, else from the system's folder.
#pragma once

#include "platform/ieimage/iescan.h"

#include <atomic>
#include <functional>

struct TScanDeviceInfo {
  QString name;   // what Open takes
  QString title;  // vendor and model, for people
};

enum class TScanStatus { Done, Cancelled, Failed };

class TScanSession {
public:
  // Starts SANE; Started() tells whether it did.
  TScanSession();
  // Closes the device and ends SANE.
  ~TScanSession();
  TScanSession(const TScanSession&) = delete;
  TScanSession& operator=(const TScanSession&) = delete;

  bool Started() const { return started_; }
  // The devices SANE finds (none when it did not start).
  std::vector<TScanDeviceInfo> Devices();
  // Opens a device (closing the one open before); false with SANE's reason.
  bool Open(const QString& name, QString* error = nullptr);
  bool IsOpen() const { return handle_ != nullptr; }

  // The device's options as they are now (they change when another option is set).
  std::vector<TScanOption> Options();
  // The value of an option (std::nullopt when it cannot be read).
  std::optional<TScanValue> Value(const TScanOption& option);
  // Sets an option to the device's nearest allowed value. False with SANE's reason when the
  // device refuses. *reload is set when the device's other options (their values, limits or
  // whether they are active) may have changed.
  bool SetValue(const TScanOption& option, const TScanValue& value, bool* reload = nullptr,
                QString* error = nullptr);

  // Scans one picture with the options as set, frame after frame, into a 24-bit bitmap.
  // May run on a worker thread (nothing else may use the session meanwhile). `cancel` is
  // checked between reads: when it becomes true the scan is stopped and Cancelled returned.
  // `progress` (when set) receives the share done, 0..1, or -1 when the size is not known.
  // A device error gives Failed with the reason in *error; the bitmap is then unchanged.
  TScanStatus Acquire(TIEBitmap& bitmap, const std::atomic<bool>& cancel,
                      const std::function<void(double)>& progress = {}, QString* error = nullptr);

private:
  void Close();

  bool started_ = false;
  SANE_Handle handle_ = nullptr;
};

// SANE's text for a status, in English.
QString ScanStatusText(SANE_Status status);
