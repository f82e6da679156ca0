// The names of the program's data files, and of the settings file's sections
// and keys, each defined once. The spellings are the file format's
// ("WAIGHT", "RetioOfDush") and must stay: files written by earlier versions
// read by them. A settings file without the newer sections keeps working.
#pragma once

namespace vellicord {

// Files in the working folder (the desktop program's data folder when
// installed); the read-me and the word list also ship with the program.
inline constexpr const char* kSettingsFileName = "Vellicord.ini";
inline constexpr const char* kCodeTableFileName = "Vellicord.dat";
inline constexpr const char* kReadMeFileName = "ReadMe.txt";
inline constexpr const char* kWordListFileName = "Vellicord-words.txt";
inline constexpr const char* kPracticeFileName = "Vellicord-practice.tsv";

// [WAIGHT]: the weight dialog's seven values, stored hundredfold, and the
// tone in Hz.
inline constexpr const char* kWeightSection = "WAIGHT";
inline constexpr const char* kSpeedKey = "Speed";
inline constexpr const char* kDushRatioKey = "RetioOfDush";
inline constexpr const char* kMarkSpaceRatioKey = "RetioOfMarkSpace";
inline constexpr const char* kCharSpaceRatioKey = "RetioOfCharSpace";
inline constexpr const char* kWordSpaceRatioKey = "RetioOfWordSpace";
inline constexpr const char* kRiseTimeKey = "RiseTime";
inline constexpr const char* kFallTimeKey = "FallTime";
inline constexpr const char* kToneKey = "Tone";

// [KEYING]: keying values beyond the weight section's, each under a key of
// its own.
inline constexpr const char* kKeyingSection = "KEYING";
inline constexpr const char* kEffectiveSpeedKey = "EffectiveSpeed";  // whole WPM; 0: plain

// [DISP]: the main window's position, screen pixels.
inline constexpr const char* kDisplaySection = "DISP";
inline constexpr const char* kTopKey = "Top";
inline constexpr const char* kLeftKey = "Left";

// [LINKS]: where the Help menu leads; read, never written.
inline constexpr const char* kLinksSection = "LINKS";
inline constexpr const char* kWebSiteKey = "WebSite";
inline constexpr const char* kContactKey = "Contact";

// [LIVE]: whether Play marks the sounding character (1, the default, or 0).
inline constexpr const char* kLiveSection = "LIVE";
inline constexpr const char* kMarkSoundingKey = "MarkSounding";

// [LANGUAGE]: the windows' language ("de", "en", "ja"); without it, the
// system's.
inline constexpr const char* kLanguageSection = "LANGUAGE";
inline constexpr const char* kLanguageKey = "Language";

// [EXPORT]: the audio format saved last.
inline constexpr const char* kExportSection = "EXPORT";
inline constexpr const char* kExportFormatKey = "Format";

// [PRACTICEDISP]: the practice window's position, screen pixels, as in
// [DISP]; without it the window opens beside the main window.
inline constexpr const char* kPracticeDisplaySection = "PRACTICEDISP";

// [PRACTICESTART]: the seconds between the practice window's Start and
// the first tone.
inline constexpr const char* kPracticeStartSection = "PRACTICESTART";
inline constexpr const char* kStartDelayKey = "Delay";

// [PRACTICECHOICE]: the practice mode chosen last (kPracticeModeKey: the
// mode's name in the statistics, "Koch") and each mode's own choice, under
// keys that begin with that name: KochLesson, KochGroupSize (0: 2 to 7),
// KochLength (groups, calls or words; a QSO's overs), KochMinutes,
// KochByMinutes and KochAdvance (1 or 0), and ChosenCharacters (the ticked
// characters, blank-separated). Without them the defaults apply.
inline constexpr const char* kPracticeChoiceSection = "PRACTICECHOICE";
inline constexpr const char* kPracticeModeKey = "Mode";
inline constexpr const char* kModeLessonKey = "Lesson";
inline constexpr const char* kModeGroupSizeKey = "GroupSize";
inline constexpr const char* kModeLengthKey = "Length";
inline constexpr const char* kModeMinutesKey = "Minutes";
inline constexpr const char* kModeByMinutesKey = "ByMinutes";
inline constexpr const char* kModeAdvanceKey = "Advance";
inline constexpr const char* kModeCharactersKey = "Characters";
// SameBand=1: every practice session sounds under the band conditions' own
// seed (the same noise, fading and stations each time); without it, or 0,
// each session draws its own.
inline constexpr const char* kPracticeSameBandKey = "SameBand";

// [SENDING]: the sending page: the keys of each input (names separated by
// commas: "Space", "Left Ctrl, [", ...), the keyer's mode ("straight",
// "iambic-a", "iambic-b") and memories (1 or 0), how many characters the fist
// is measured over, Wabun decoding (1 or 0), and what echo groups are
// drawn from ("free" for none, "koch", "chosen", "callsigns", "words") with the
// Koch lesson and the chosen characters (as typed); whether a screen reader
// is told each decoded word rather than each character (1 or 0; without the
// key, each character).
inline constexpr const char* kSendingSection = "SENDING";
inline constexpr const char* kStraightKeysKey = "StraightKeys";
inline constexpr const char* kDotKeysKey = "DotKeys";
inline constexpr const char* kDashKeysKey = "DashKeys";
inline constexpr const char* kKeyerModeKey = "Keyer";
inline constexpr const char* kDotMemoryKey = "DotMemory";
inline constexpr const char* kDashMemoryKey = "DashMemory";
inline constexpr const char* kMeasuredKey = "Measured";
inline constexpr const char* kWabunKey = "Wabun";
inline constexpr const char* kSendLessonKey = "Lesson";
inline constexpr const char* kSendKochKey = "Koch";
inline constexpr const char* kSendChosenKey = "Chosen";
inline constexpr const char* kAnnounceWordsKey = "AnnounceWords";

// [SENDDISP]: the sending page's position and size, screen pixels (Top,
// Left, Width, Height).
inline constexpr const char* kSendDisplaySection = "SENDDISP";
inline constexpr const char* kWidthKey = "Width";
inline constexpr const char* kHeightKey = "Height";

// [CONDITIONS]: the band conditions Play, Save and practice sound under.
// Numbers are written with a point ("0.4"); "off" leaves noise or fading
// out. Without the section, or a key, the conditions are plain (as before
// band conditions existed).
inline constexpr const char* kConditionsSection = "CONDITIONS";
// The SNR in the receiver's bandwidth, dB, or off: what a file held before
// the noise became a density, read when SnrIn500Hz is missing and still
// written beside it for an older program.
inline constexpr const char* kSnrKey = "Snr";
inline constexpr const char* kSnrIn500HzKey = "SnrIn500Hz";    // dB, or off
inline constexpr const char* kRitKey = "Rit";                  // Hz
inline constexpr const char* kBandwidthKey = "Bandwidth";      // Hz
inline constexpr const char* kFadingKey = "Fading";            // Hz, or off
inline constexpr const char* kStaticKey = "Static";            // 0 to 10
inline constexpr const char* kOtherStationsKey = "OtherStations";
inline constexpr const char* kChirpKey = "Chirp";              // Hz
inline constexpr const char* kFistKey = "Fist";                // steady, percent, straight, bug
inline constexpr const char* kFistSpreadKey = "FistSpread";    // %
inline constexpr const char* kConditionsSeedKey = "Seed";
// The drills' files beside the settings file: every callsign run's score.
inline constexpr const char* kRunScoresFileName = "Vellicord-runs.tsv";

// [CALLRUN]: the callsign run's speeds (whole WPM) and its file of calls
// (empty: generated calls).
inline constexpr const char* kCallRunSection = "CALLRUN";
inline constexpr const char* kRunStartKey = "StartSpeed";
inline constexpr const char* kRunStepKey = "Step";
inline constexpr const char* kRunMinKey = "MinSpeed";
inline constexpr const char* kRunMaxKey = "MaxSpeed";
inline constexpr const char* kRunCallFileKey = "CallFile";

// [RECOGNITION]: instant character recognition: the answer's time limit
// (ms, in steps of 100), whether the speed adapts (1) or not (0), and which
// characters come ("lesson" or "all").
inline constexpr const char* kRecognitionSection = "RECOGNITION";
inline constexpr const char* kLimitKey = "LimitMs";
inline constexpr const char* kAdaptKey = "Adapt";
inline constexpr const char* kCharactersKey = "Characters";

// [SPEECH]: spoken answers after the code in the practice modes and drills
// (Answers 1 or 0, AnswerDelay in ms, AnswerUnit "char", "group" or
// "word") and whether what the window announces is spoken (SpeakResults 1
// or 0). Without the section nothing is spoken.
inline constexpr const char* kSpeechSection = "SPEECH";
inline constexpr const char* kAnswersKey = "Answers";
inline constexpr const char* kAnswerDelayKey = "AnswerDelay";
inline constexpr const char* kAnswerUnitKey = "AnswerUnit";
inline constexpr const char* kSpeakResultsKey = "SpeakResults";

// [KEYLINE]: the serial port whose line keys a transmitter (empty: none),
// the line that keys ("dtr" or "rts"; the other is the PTT), whether it
// switches a PTT (1) and its lead and tail (ms), and who keys it: Play (1),
// the cwdaemon server (1), the sending page's own keying (1). Off unless set.
inline constexpr const char* kKeyLineSection = "KEYLINE";
inline constexpr const char* kKeyLinePortKey = "Port";
inline constexpr const char* kKeyWithKey = "KeyWith";
inline constexpr const char* kPttKey = "Ptt";
inline constexpr const char* kPttLeadKey = "PttLeadMs";
inline constexpr const char* kPttTailKey = "PttTailMs";
inline constexpr const char* kKeyForPlayKey = "Play";
inline constexpr const char* kKeyForCwdaemonKey = "Cwdaemon";
inline constexpr const char* kKeyForSendingKey = "Sending";

// [CWDAEMON]: the UDP port Sound > Serve cwdaemon clients listens on
// (127.0.0.1 only; default 6789).
inline constexpr const char* kCwdaemonSection = "CWDAEMON";
inline constexpr const char* kCwdaemonPortKey = "Port";

}  // namespace vellicord
