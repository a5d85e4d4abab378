// Where a long effect reports its progress: the catalogue's progress bar at full size, nothing
// for thumbnails. Rows are counted: Begin(rows), then Position(row) as the work goes, End()
// puts the bar back (position 0, maximum 100, hidden).
#pragma once

class TProgressSink {
public:
  virtual ~TProgressSink() = default;
  virtual void Begin(int maximum) = 0;
  virtual void Position(int position) = 0;
  virtual void End() = 0;
};

// The progress flag the catalogue passes for a full-size run with progress.
inline constexpr int kProgressFlag = 33;
