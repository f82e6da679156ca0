// A key line: an output that follows the tones of a playback as they sound,
// such as a serial line's handshake lines keying a transmitter. The sender
// tells it each tone's start (key down) and end (key up) by the device's
// clock, the output delay included, when the device's clock reaches them.
//
// A line may also switch a transmitter's PTT: it goes on its lead time
// before the first key down, so that the transmitter's relay has settled,
// and off its tail time after the last key up, unless another key down
// comes first. Where the follower learns of the first tone too late for the
// lead (the tone sounds sooner than that), the key follows the sound that
// much later for the whole transmission, so that the rhythm stays exact and
// the key never goes down on a relay that is still moving.
//
// KeyLineFollower is what tells it. The sender's worker adds each tone as it
// writes it (ahead of the sound, as the sounding log has it); the follower's
// own thread waits on the device's clock, without moving it, and calls the
// key line. It runs for as long as the sender has the key line.
//
// Threads: KeyDown, KeyUp, PttOn and PttOff run on the follower's thread
// only, in order: each KeyDown followed by its KeyUp, every key down within
// a PttOn and its PttOff. Ptt: the follower's constructor. Add: the
// sender's worker (it takes one short lock and allocates nothing). Reset,
// CutAt and Finish: the thread that opens and closes the sender's device.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "playback/audio_device.h"
#include "playback/sounding_log.h"

namespace vellicord {

// Whether a key line switches a PTT, and its times.
struct PttTiming {
  bool used = false;
  std::chrono::milliseconds lead{0};  // PTT on to the first key down
  std::chrono::milliseconds tail{0};  // the last key up to PTT off
};

class KeyLine {
 public:
  virtual ~KeyLine() = default;
  // The key goes down: a tone begins to sound at `at` (the device's clock).
  virtual void KeyDown(TimePoint at) = 0;
  // The key goes up: the tone has ended at `at`.
  virtual void KeyUp(TimePoint at) = 0;
  // A line without a PTT leaves these as they are.
  virtual PttTiming Ptt() const { return {}; }
  virtual void PttOn(TimePoint /*at*/) {}
  virtual void PttOff(TimePoint /*at*/) {}
};

class KeyLineFollower {
 public:
  // Longer than any tone the controls allow, with the sound output's
  // allowance for a dead output: a Finish waits no longer than this for the
  // line to be up.
  static constexpr std::chrono::milliseconds kFinishLimit{3000};

  KeyLineFollower(AudioDevice& device, KeyLine& line);
  ~KeyLineFollower();  // keys up a tone in progress, then ends the thread
  KeyLineFollower(const KeyLineFollower&) = delete;
  KeyLineFollower& operator=(const KeyLineFollower&) = delete;

  // A new playback: tones of the last one that have not sounded are dropped.
  void Reset();
  // A tone written, by the device's clock before its output delay.
  void Add(const SoundingTone& tone);
  // A Stop: tones that begin at or after `cut` (the device's clock, output
  // delay included) never sound and are dropped. Told as soon as the stop
  // point is known, before the sound is cut.
  void CutAt(TimePoint cut);
  // The playback ends: returns once the key is up after every tone that
  // sounds, and the PTT off after its tail. The tail is slept on the
  // device's clock from the calling thread, which may move a clock that only
  // moves when slept on.
  void Finish();

 private:
  void Run();
  // Waits on the device's clock until `when`; false when the tone is
  // abandoned meanwhile (a new playback, a cut before `when`, the end).
  bool WaitForClock(TimePoint when, std::uint64_t playback, bool key_down);
  bool Abandoned(TimePoint when, std::uint64_t playback, bool key_down) const;  // needs mu_
  // With the PTT on and no tone to key: waits for the next tone or the
  // tail's end, and switches the PTT off at the end. Called with l held.
  void HoldPtt(std::unique_lock<std::mutex>& l);
  void PttOffLocked(std::unique_lock<std::mutex>& l, TimePoint at);

  AudioDevice& device_;
  KeyLine& line_;

  mutable std::mutex mu_;
  std::condition_variable cv_;       // a tone added, a cut, the end
  std::condition_variable done_cv_;  // a tone handled
  std::array<SoundingTone, SoundingLog::kCapacity> tones_{};
  // When each was added, by the device's clock: a tone known before its
  // PTT's lead was due keeps the lead.
  std::array<TimePoint, SoundingLog::kCapacity> added_at_{};
  std::int64_t added_ = 0;     // tones added since Reset
  std::int64_t handled_ = 0;   // of them, keyed or dropped
  std::uint64_t playback_ = 0;  // counts Resets
  bool finishing_ = false;     // a Finish has been asked
  TimePoint cut_ = TimePoint::max();
  bool stop_ = false;

  const PttTiming ptt_;
  bool ptt_on_ = false;  // written by the follower's thread
  std::uint64_t ptt_playback_ = 0;  // the playback it went on in
  // The last key up of the transmission (the follower's thread), and how
  // much later than the sound its keys follow, a lead that could not be
  // kept (written by the follower's thread under mu_).
  TimePoint last_up_{};
  DeviceClock::duration shift_{};

  std::thread thread_;
};

}  // namespace vellicord
