// KeyingSettings: the one owner of the keying values of a run: speed, tone,
// ratios, ramps and the lengths derived from them (the weight model, whose
// track bars the weight dialog moves). It reads them from the settings file
// at construction by the start-up rules, writes its own keys as they change,
// and tells its listeners. A render or a playback takes a Snapshot when it
// starts; nothing else keeps a copy.
//
// The weight dialog moves the model's track bars directly while it is shown;
// WeightAccepted is its OK.
// User-interface thread only.
#pragma once

#include <string>

#include <QObject>
#include <QString>

#include "model/keying.h"
#include "model/profile.h"
#include "model/weight.h"

namespace vellicord {

class KeyingSettings : public QObject {
  Q_OBJECT

 public:
  // Reads the values of settings (bringing stored values into range, and
  // writing back the speed and tone where that changed them).
  explicit KeyingSettings(ProfileFile& settings, QObject* parent = nullptr);

  const KeyingParameters& Values() const { return weight_.Params(); }
  KeyingCopy Snapshot() const { return KeyingCopy::From(weight_.Params()); }
  WeightModel& Weight() { return weight_; }

  int SpeedWpm() const;  // the speed as the tool bar shows it
  int ToneHz() const;
  // The effective speed as stored: 0 for plain timing. It takes effect while
  // it is below the speed.
  int EffectiveSpeedWpm() const;

  // Each brings the value into range, stores it, writes its key and tells
  // the listeners; a value that is already held changes nothing.
  void SetSpeed(int wpm);
  void SetTone(int hz);
  void SetEffectiveSpeed(int wpm);  // 0, or out of the speed range: plain
  // The weight dialog's OK: when its track bars changed anything, writes the
  // seven weight keys and tells the listeners. False when a write failed,
  // with the reason in *error (the dialog says so itself).
  bool WeightAccepted(std::string* error);

  // The first failed write of the speed or tone at construction, or empty.
  const std::string& FirstWriteError() const { return first_write_error_; }

 signals:
  void Changed();
  // A write of the speed, tone or effective speed failed, with the reason (naming the file).
  void WriteFailed(const QString& error);

 private:
  void Written(bool ok, const std::string& error);

  ProfileFile& settings_;
  WeightModel weight_;
  std::string first_write_error_;
};

}  // namespace vellicord
