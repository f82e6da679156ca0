// The program's documents and core objects, one each for the whole run: the
// settings file, the code table, the keying values, the band conditions,
// the renderer, the practice statistics and the callsign runs, the player
// and who holds the sound output; the files in the folder the program works
// in. Every window and dialog reaches them by reference and owns none of
// them, so the windows may come and go in any order while the workspace
// lasts.
// User-interface thread only (the wave saver borrows the renderer and the
// table while the window takes no input).
#pragma once

#include <filesystem>
#include <string>

#include <QString>

#include "app/playback_driver.h"
#include "app/spoken_results.h"
#include "conditions/conditions_settings.h"
#include "drills/run_scores.h"
#include "model/code_table.h"
#include "model/keying_settings.h"
#include "model/profile.h"
#include "model/settings_names.h"
#include "practice/practice_store.h"
#include "render/cw_write.h"
#include "playback/output_holder.h"
#include "speech/speech_engine.h"
#include "speech/speech_settings.h"
#include "radio/serial_key_line.h"

namespace vellicord {

// Where the Help menu leads. Read from the settings file's [LINKS] section;
// never written there.
struct Links {
  QString web_site;  // an http or https address
  QString contact;   // a mailto: link
};
inline constexpr const char* kDefaultWebSite = "https://vellicord.org/";
inline constexpr const char* kDefaultContact = "contact@vellicord.org";

// The links of the settings file, or the defaults for a missing key or a
// value that is not a web address (a web site) or a mail address (contact).
Links ReadLinks(const ProfileFile& settings);

// Opens a serial port's modem lines: SerialPort in the program, a fake in
// tests. Nullptr with *error naming the port and the reason.
using ModemLinesFactory =
    std::function<std::unique_ptr<ModemLines>(const std::string& port, std::string* error)>;

class Workspace {
 public:
  // Uses folder for Vellicord.ini, Vellicord.dat and ReadMe.txt, and for
  // the practice statistics and the runs (read when first used). Loads the
  // code table (a failure leaves what could be read and says why in
  // TableError()) and the keying values. The player's sound device comes
  // from device: PortAudio in the program, a virtual device in tests.
  Workspace(std::filesystem::path folder, const DeviceFactory& device,
            ModemLinesFactory modem_lines = {});
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path TablePath() const { return folder_ / kCodeTableFileName; }
  std::filesystem::path ReadMePath() const { return folder_ / kReadMeFileName; }
  const std::string& TableError() const { return table_error_; }

  const ProfileFile& Settings() const { return settings_; }
  ProfileFile& Settings() { return settings_; }
  CodeTable& Table() { return table_; }
  KeyingSettings& Keying() { return keying_; }
  ConditionsSettings& Conditions() { return conditions_; }
  TCWWrite& Writer() { return writer_; }
  OutputHolder& Output() { return output_; }
  PracticeStore& Practice() { return practice_; }
  RunsStore& Runs() { return runs_; }
  PlaybackDriver& Player() { return *player_; }

  // The speech settings ([SPEECH]), as read at start and changed since.
  const SpeechSettings& Speech() const { return speech_; }
  // Changes them and writes what changed; false with *error when the file
  // could not be written (they apply all the same).
  bool SetSpeech(const SpeechSettings& speech, std::string* error);
  // The voice of the spoken answers and results: the speech engine, made at
  // the first call (null with *error saying why when it cannot speak; what
  // it lacks and reads instead in *notes, at the first call only).
  AnswerVoice* Voice(std::string* error = nullptr, std::vector<std::string>* notes = nullptr);
  // The voice of a text played now: the engine's while spoken answers are
  // on and it can speak, else none.
  AnswerVoice* AnswersVoice() { return speech_.answers.on ? Voice() : nullptr; }
  // Speaks with voice instead of the engine from now on (a test's).
  void UseVoice(AnswerVoice* voice) { voice_ = voice; }
  // "Speak results": what the windows announce, spoken when the sound is free.
  SpokenResults& Results() { return *results_; }
  // The key line on the port settings name, opened or kept open (the port
  // stays open from one keying to the next while its settings hold, as a
  // port raises its lines for a moment each time it opens); it outlives the
  // player that keys it. Nullptr with *error when the port cannot be
  // opened. Only while the player's device is closed (the caller holds the
  // sound output): it takes the old line from the player first.
  SerialKeyLine* KeyLineFor(const KeyLineSettings& settings, std::string* error);

 private:
  std::filesystem::path folder_;
  ProfileFile settings_;
  CodeTable table_;
  KeyingSettings keying_{settings_};
  ConditionsSettings conditions_{settings_};
  TCWWrite writer_{table_};
  OutputHolder output_;
  std::string table_error_;
  PracticeStore practice_;
  RunsStore runs_;
  ModemLinesFactory modem_lines_;
  KeyLineSettings key_line_settings_;
  std::unique_ptr<SerialKeyLine> key_line_;
  // Plays from the table: goes first, waiting for a job that may read it.
  std::unique_ptr<PlaybackDriver> player_;
  SpeechSettings speech_;
  std::unique_ptr<SpeechEngine> engine_;
  std::string engine_error_;  // why there is none, once tried
  AnswerVoice* voice_ = nullptr;
  std::unique_ptr<SpokenResults> results_;  // plays through player_
};

}  // namespace vellicord
