// KeyingSettings: the one owner of the keying values of a run: speed, tone,
// ratios, ramps, effective speed and the lengths derived from them. It reads
// them from the settings file at construction by the start-up rules, writes
// their keys as they change, and tells its listeners. A render or a playback
// takes a Snapshot when it starts; nothing else keeps a copy.
//
// The weight dialog edits the values it shows through intents: BeginEdit
// when it is shown, MoveBar and SetDefaults while it is open, then AcceptEdit
// (OK) or CancelEdit. Its moves take effect at once but are announced, and
// written, only by AcceptEdit.
// User-interface thread only; listeners are called on it, synchronously,
// after the values have changed.
#pragma once

#include <functional>
#include <string>

#include "model/keying.h"
#include "model/keying_values.h"
#include "model/listeners.h"
#include "model/profile.h"
#include "model/weight.h"

namespace vellicord {

class KeyingSettings {
 public:
  // Reads the values of settings (bringing stored values into range, and
  // writing back the speed and tone where that changed them). settings must
  // outlive this object.
  explicit KeyingSettings(ProfileFile& settings);
  KeyingSettings(const KeyingSettings&) = delete;
  KeyingSettings& operator=(const KeyingSettings&) = delete;

  const KeyingParameters& Values() const { return weight_.Params(); }
  KeyingCopy Snapshot() const { return KeyingCopy::From(weight_.Params()); }

  int SpeedWpm() const;  // the speed as the tool bar shows it
  int ToneHz() const;
  // The effective speed as stored: 0 for plain timing. It takes effect while
  // it is below the speed.
  int EffectiveSpeedWpm() const;

  // Sets a value that a whole-number box shows (value.box): brings it into
  // the box's range, stores it, writes its key and tells the listeners; a
  // value that is already held changes nothing.
  void Set(const KeyingValue& value, double v);
  void SetSpeed(int wpm);
  void SetTone(int hz);
  void SetEffectiveSpeed(int wpm);  // 0, or out of the speed range: plain

  // The weight dialog's edit.
  void BeginEdit();  // the dialog is shown: remembers its values for CancelEdit
  int Position(TrackBar bar) const { return weight_.Position(bar); }
  // Moves a track bar (clamped to its range); the value it sets follows.
  void MoveBar(TrackBar bar, int position);
  void SetDefaults();  // of the dialog's values; the tone and effective speed stay
  // Restores the values BeginEdit remembered and clears EditChanged.
  void CancelEdit();
  // OK: when EditChanged, writes the dialog's keys and tells the listeners.
  // False when a write failed, with the reason in *error (the dialog says so
  // itself).
  bool AcceptEdit(std::string* error);
  // Takes the weight dialog's values from values (a fist measured), each to
  // the nearest position of its track bar, as one edit accepted: written
  // and announced once. False when a write failed, with the reason.
  bool TakeValues(const KeyingParameters& values, std::string* error);
  // Set at start-up and by every move, cleared by CancelEdit: what OK applies.
  bool EditChanged() const { return weight_.ParamsChanged(); }

  // The values changed (not while the weight dialog edits them).
  [[nodiscard]] Subscription OnChanged(std::function<void()> callback) {
    return changed_.Add(std::move(callback));
  }
  // A write of a box's value failed, with the reason (naming the file).
  [[nodiscard]] Subscription OnWriteFailed(std::function<void(const std::string&)> callback) {
    return write_failed_.Add(std::move(callback));
  }

 private:
  void Written(bool ok, const std::string& error);

  ProfileFile& settings_;
  WeightModel weight_;
  Listeners<> changed_;
  Listeners<const std::string&> write_failed_;
};

}  // namespace vellicord
