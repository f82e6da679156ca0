// ConditionsSettings: the one owner of the run's band conditions. It reads
// them from the settings file's [CONDITIONS] section at construction
// (bringing each value into its range; one that is no number takes its
// default, and a file without the section gives the plain conditions),
// writes the keys that change, and tells its listeners. Play, Save and
// practice take a Snapshot when they start; nothing else keeps a copy.
// User-interface thread only; listeners are called on it, synchronously,
// after the values have changed.
#pragma once

#include <functional>
#include <string>

#include "conditions/band_conditions.h"
#include "model/listeners.h"
#include "model/profile.h"

namespace vellicord {

// The conditions the settings file holds, each brought into its range. A
// file without SnrIn500Hz has its Snr (in its bandwidth) converted to the
// same noise density; the SNR is written in both keys.
// Reads only; the command line uses it as the desktop program does.
BandConditions ReadConditions(const ProfileFile& settings);

// Writes the keys of now that differ from before (every key when before is
// nullptr). False with the reason in *error when a write failed.
bool WriteConditions(ProfileFile& settings, const BandConditions& now,
                     const BandConditions* before, std::string* error);

class ConditionsSettings {
 public:
  // settings must outlive this object.
  explicit ConditionsSettings(ProfileFile& settings);
  ConditionsSettings(const ConditionsSettings&) = delete;
  ConditionsSettings& operator=(const ConditionsSettings&) = delete;

  const BandConditions& Values() const { return values_; }
  BandConditions Snapshot() const { return values_; }
  // Whether anything is set at all (the status bar says so).
  bool Apply() const { return !values_.IsPlain(); }

  // Takes c brought into range; when that differs from the values held,
  // writes the keys that changed and tells the listeners. The values are
  // taken even when a write fails: false then, with the reason (naming the
  // file) in *error.
  bool Set(const BandConditions& c, std::string* error);

  [[nodiscard]] Subscription OnChanged(std::function<void()> callback) {
    return changed_.Add(std::move(callback));
  }

 private:
  ProfileFile& settings_;
  BandConditions values_;
  Listeners<> changed_;
};

}  // namespace vellicord
