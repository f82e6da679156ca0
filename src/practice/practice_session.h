// A receiving-practice session: what the learner chose, the text made for
// it, the copy and its score, pass and advance, and the statistics file the
// session is recorded into. The practice window shows one and forwards the
// learner's choices to it; the command line's lesson uses the same modes.
//
// The modes are one table (PracticeModes): a new mode is a row, its text
// maker and an enumerator.
//
// A session: Make (the text to play) -> Played (it has sounded to its end)
// or Stopped (not scored) -> Check (score, record) -> Advance (to the next
// lesson, when passed); a new Make may come at any step.
//
// The free functions are pure and thread-safe; a PracticeSession is used by
// one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conditions/band_conditions.h"
#include "model/code_table.h"
#include "model/keying.h"
#include "model/profile.h"
#include "practice/copy_score.h"
#include "practice/lessons.h"
#include "practice/practice_stats.h"
#include "practice/practice_store.h"
#include "practice/practice_text.h"
#include "practice/snr_ladder.h"

namespace vellicord {

enum class PracticeMode { kKoch, kWabun, kChosen, kCallsigns, kWords, kQso, kSnrLadder, kMisses };

// The length of a text, by count (groups, callsigns or words) or in minutes.
// The command line allows more groups and longer ones than a session.
inline constexpr int kDefaultGroups = 20;
inline constexpr int kMaxCount = 500;
inline constexpr int kDefaultMinutes = 2;
inline constexpr int kMaxMinutes = 30;
inline constexpr int kDefaultGroupSize = 5;
inline constexpr int kLongestGroup = 10;
// A QSO's length is in overs (its lines), the whole exchange by default.
inline constexpr int kQsoOvers = 5;

// The seconds between Start and the first tone.
inline constexpr int kDefaultStartDelay = 1;
inline constexpr int kMaxStartDelay = 5;

struct PracticeChoice {
  PracticeMode mode = PracticeMode::kKoch;
  int lesson = kFirstLesson;         // the lesson modes
  std::vector<std::string> chosen;   // kChosen: the ticked tokens
  int groups = kDefaultGroups;       // groups, callsigns or words; a QSO's overs
  int group_size = kDefaultGroupSize;  // or kRandomGroupSize for 2 to 7
};

// What a text maker draws from besides the choice.
struct PracticeSources {
  const CodeTable& table;
  const PracticeStats& stats;  // weights the characters
  const std::vector<std::string>& words;
  const CharTallies& last_session;  // the answers of the session checked last
};

// Makes a mode's text; false with *error when there is nothing to draw from.
using PracticeTextMaker = bool (*)(const PracticeChoice& choice, const PracticeSources& sources,
                                   std::uint64_t seed, std::string* text, std::string* error);

// One row of the modes' table.
struct PracticeModeInfo {
  PracticeMode mode;
  const char* title;                  // the practice window's list: "Koch lesson"
  const char* recorded;               // the statistics' "what": "Koch" (DescribeChoice)
  std::optional<LessonKind> lessons;  // the order of its lessons, for a lesson mode
  bool group_size;                    // takes a group size
  bool length;                        // its length may be in minutes (a QSO's is in overs)
  const char* unit;                   // what the count counts: "groups", "calls", "words", "overs"
  bool words;                         // draws from the word list
  Practised practised;                // characters (weighs the draws) or a text
  PracticeTextMaker make;
  // Plays its groups at falling SNR (snr_ladder.h) and finds the learner's
  // threshold; its count is groups a step, and it opens no lesson.
  bool snr_ladder = false;
};

// A stretch of the text and the band conditions it sounds under: the
// whole text under the conditions set, or an SNR ladder's step.
struct PracticePart {
  std::string text;
  BandConditions conditions;
};

// The text as one playback: the whole text under its conditions, or an
// SNR ladder's steps joined so that the band runs on between them, the
// noise moving where each step begins, with the steps to follow as it sounds.
struct PracticePlayback {
  std::string text;
  BandConditions conditions;
  std::vector<SnrChange> snr_changes;
  LadderSteps steps;  // not Playing() unless a ladder
};

// Every mode, in the order of the enumeration and the window's list.
std::span<const PracticeModeInfo> PracticeModes();
const PracticeModeInfo& ModeInfo(PracticeMode mode);

// The lesson order a mode draws from; none for the modes without lessons.
std::optional<LessonKind> LessonKindOf(PracticeMode mode);

// "Koch 5", "Wabun 12", "Chosen KMR", "Callsigns", "Words", "QSO",
// "Misses": what the statistics file records for a session.
std::string DescribeChoice(const PracticeChoice& choice);

// The sessions of each lesson of the lesson modes, as the statistics
// recorded them ("Koch 4"): the lesson modes in the table's order, each by
// lesson, every lesson's accuracies oldest first, those copied clean apart
// from those copied under band conditions (each with its conditions).
struct BandedAccuracy {
  double accuracy = 0;
  BandConditions conditions;
  bool operator==(const BandedAccuracy&) const = default;
};
struct LessonHistory {
  PracticeMode mode = PracticeMode::kKoch;
  int lesson = kFirstLesson;
  std::vector<double> accuracies;       // copied clean
  std::vector<BandedAccuracy> banded;  // under band conditions
  bool operator==(const LessonHistory&) const = default;
};
std::vector<LessonHistory> HistoryByLesson(const std::vector<SessionRecord>& sessions);

// What the characters missed in a session (its answers by sent character)
// make a text of: each character wrong or missed, by how often, and the
// characters it was taken for that the table keys, by how often (so the two
// are told apart). In the order of the tokens; empty when nothing was missed.
struct MissedDraw {
  std::vector<std::string> tokens;
  std::vector<double> weights;
};
MissedDraw MissesOf(const CharTallies& session, const CodeTable& table);

// The text to play for the choice. Groups are weighted by the character
// lessons' statistics (DrawWeights; the lesson's newest character more
// often); words come from the list; misses from last_session (MissesOf).
// False with *error when there is nothing to draw from (a lesson the table
// does not have, no character chosen, an empty word list, no misses).
bool MakePracticeText(const PracticeChoice& choice, const CodeTable& table,
                      const PracticeStats& stats, const std::vector<std::string>& words,
                      std::uint64_t seed, std::string* text, std::string* error,
                      const CharTallies& last_session = CharTallies());

// The blank-separated groups of text from the start, as many as sound within
// `minutes` keyed with keying (a group counts when its last element ends in
// time), but at least one. Lines of the text are not cut.
std::string KeepMinutes(const std::string& text, const CodeTable& table, const KeyingCopy& keying,
                        double minutes);

// How many groups to draw so that KeepMinutes has enough at any speed up to
// kMaxSpeedWpm, even of single dots.
int GroupsForMinutes(double minutes);

// "The same band every session" as the settings hold it (SameBand in
// [PRACTICECHOICE]; off without it).
bool ReadSameBand(const ProfileFile& settings);

// The Koch method keys a beginner's characters at full speed and widens the
// spaces between them: the speeds a first lesson takes while the learner
// has stored neither a speed nor an effective speed of their own.
inline constexpr int kFirstLessonSpeedWpm = 20;
inline constexpr int kFirstLessonEffectiveWpm = 10;
// The choice is a lesson mode's first lesson and settings hold no speed and
// no effective speed.
bool TakesFirstLessonSpeeds(const PracticeChoice& choice, const ProfileFile& settings);

// A copy this good (percent) passes a lesson.
inline bool Passes(double accuracy) { return accuracy >= kPassPercent; }

class PracticeSession {
 public:
  enum class Stage {
    kChoosing,  // nothing to score
    kPlaying,   // a text is made and sounds
    kPlayed,    // it has sounded to its end: the copy can be checked
    kScored,    // checked and recorded
  };

  // What a Check says about the lesson.
  enum class Verdict {
    kScored,      // not a lesson
    kAgain,       // below the pass mark: the same lesson again
    kNextOpen,    // passed: the next lesson is open (Advance)
    kAdvanced,    // passed, and the session went on to the next lesson
    kLastPassed,  // passed the last lesson: there is no next one
  };

  struct Checked {
    CopyScore score;
    Verdict verdict = Verdict::kScored;
    std::optional<LadderResult> ladder;  // an SNR ladder's steps and threshold
    std::string record_error;  // the statistics file could not be written
  };

  // The statistics and the word list are in folder; table is the one in
  // use, read each time (it may be edited between sessions). The first
  // form records into a store of its own, the second into store (the
  // program's one, shared with the other practices), which outlives it.
  PracticeSession(const CodeTable& table, std::filesystem::path folder);
  PracticeSession(const CodeTable& table, PracticeStore& store, std::filesystem::path folder);
  PracticeSession(const PracticeSession&) = delete;
  PracticeSession& operator=(const PracticeSession&) = delete;

  // The choice. The setters keep it within range: a lesson within the
  // mode's order as the table has it, a length within its unit's range.
  // Each mode keeps its own lesson, group size, length (count or minutes)
  // and advance tick: choosing a mode again brings back what it had.
  const PracticeChoice& Choice() const { return choice_; }
  const PracticeModeInfo& Mode() const { return ModeInfo(choice_.mode); }
  void SetMode(PracticeMode mode);
  void SetLesson(int lesson);
  void SetChosen(std::vector<std::string> tokens);
  void SetGroupSize(int size);
  // groups, calls, words, minutes, a QSO's overs or an SNR ladder's groups a step
  void SetLength(int length);
  // The length's unit; a change sets the unit's default length.
  void SetByMinutes(bool by_minutes);
  // The seconds between Start and the first tone, 0 to kMaxStartDelay.
  void SetStartDelay(int seconds);
  int StartDelay() const { return start_delay_; }
  // Go on to the next lesson as soon as a lesson is passed.
  void SetAdvanceWhenPassed(bool on) { advance_when_passed_ = on; }
  // Every session under the band conditions' own seed, the same band each
  // time; otherwise (the default) each Make draws the band from its seed.
  void SetSameBand(bool on) { same_band_ = on; }
  bool SameBand() const { return same_band_; }
  int Length() const;
  int MaxLength() const;
  // What the length counts, agreeing with Length(): "groups", "group" for
  // one, "min", "groups a step".
  std::string LengthUnit() const;
  bool LengthInMinutes() const { return by_minutes_; }
  // The mode's length is in minutes (never a QSO's).
  bool ByMinutes() const { return by_minutes_ && Mode().length; }
  bool AdvanceWhenPassed() const { return advance_when_passed_; }

  // The mode chosen last, every mode's own settings and SameBand, from the
  // settings file's [PRACTICECHOICE] (a file without it keeps the defaults;
  // values out of range are brought into it), and back: StoreChoice writes
  // the keys of the mode shown that changed. The misses mode is not stored as
  // the mode chosen (its misses are gone at the next start).
  void RestoreChoice(const ProfileFile& settings);
  void StoreChoice(ProfileFile& settings) const;

  // The lesson mode's order as the table has it (empty for other modes),
  // its last lesson (kFirstLesson at least), and the lesson's characters.
  std::vector<std::string> Order() const;
  int LastLesson() const;
  std::vector<std::string> LessonChars() const;
  // The lesson a mode has: the one shown, or the one it keeps while another
  // mode is shown.
  int LessonOf(PracticeMode mode) const;

  // The statistics the session draws from and records into (its store's).
  std::string ReadStats() { return store_.Read(); }
  const PracticeStats& Stats() const { return store_.Stats(); }
  const std::filesystem::path& StatsPath() const { return store_.Path(); }
  bool StatsWritable() const { return store_.Writable(); }
  PracticeStore& Store() { return store_; }

  // Makes the text for the choice (seeded; in minutes: as much as sounds in
  // them with keying), line breaks as CR LF, to sound under conditions
  // (recorded with the session), whose seed becomes this one unless
  // SameBand: one number draws the text and the band alike. False with
  // *error (nothing to draw from, no word list), the stage unchanged.
  bool Make(std::uint64_t seed, const KeyingCopy& keying, std::string* error,
            const BandConditions& conditions = {});
  const std::string& Text() const { return text_; }
  // The mode the text was made for (the choice may have moved on since).
  const PracticeModeInfo& TextMode() const { return ModeInfo(text_mode_); }
  // What to play, in order: the text under its conditions, or an SNR
  // ladder's steps, each under its own SNR.
  std::vector<PracticePart> Parts() const;
  // The parts as the player takes them (played again the same for Replay).
  PracticePlayback Playback() const;
  const BandConditions& Conditions() const { return conditions_; }
  Stage CurrentStage() const { return stage_; }
  void Played();   // kPlaying -> kPlayed
  void Stopped();  // kPlaying -> kChoosing: not scored

  // Scores the copy against the text and records the session (stamped
  // when, "YYYY-MM-DD HH:MM") in the statistics and their file; when
  // passed with AdvanceWhenPassed, goes on to the next lesson. False with
  // *error when not kPlayed, when the copy holds no character (an empty
  // copy scored would count as a session of 0 %) or when the texts cannot
  // be scored; the stage is then unchanged.
  bool Check(std::string_view copy, const std::string& when, Checked* checked,
             std::string* error);
  const std::optional<CopyScore>& LastScore() const { return score_; }

  // The answers of the session checked last in this run, by sent character,
  // which the misses mode draws from; empty before the first Check and after
  // an SNR ladder's (the noise made its misses).
  const CharTallies& LastSession() const { return last_session_; }
  const std::optional<LadderResult>& LastLadder() const { return ladder_; }
  // The lesson shown was passed in a session the statistics hold (this
  // run's or an earlier one's): its next lesson is open.
  bool ShownLessonPassed() const;
  // The latest of those sessions; nullptr when the lesson shown was not
  // passed. Valid until the statistics change.
  const SessionRecord* ShownLessonPass() const;
  // The lesson shown was passed and has a next lesson, and no text made
  // for it waits to be scored.
  bool CanAdvance() const;
  void Advance();  // to the next lesson, when CanAdvance

 private:
  // A lesson mode whose pass opens the next lesson.
  bool LessonTest() const { return Mode().lessons && !Mode().snr_ladder; }

  const CodeTable& table_;
  std::filesystem::path folder_;
  std::unique_ptr<PracticeStore> own_store_;  // the first constructor's
  PracticeStore& store_;
  // What a mode keeps while another is chosen.
  struct ModeMemory {
    int lesson = kFirstLesson;
    int group_size = kDefaultGroupSize;
    int count = kDefaultGroups;  // a QSO's: kQsoOvers; an SNR ladder's: a step's
    int minutes = kDefaultMinutes;
    bool by_minutes = false;
    bool advance = false;
  };
  ModeMemory Remembered() const;  // of the mode shown
  int CountLimit() const;         // the most groups, calls, words or overs of the mode shown
  void Recall(const ModeMemory& memory);

  PracticeChoice choice_;
  bool by_minutes_ = false;
  int minutes_ = kDefaultMinutes;
  int start_delay_ = kDefaultStartDelay;
  bool advance_when_passed_ = false;
  bool same_band_ = false;
  std::vector<ModeMemory> modes_;  // by PracticeMode

  std::vector<std::string> words_;

  Stage stage_ = Stage::kChoosing;
  std::string text_;
  std::string recorded_;  // DescribeChoice of the text's choice
  Practised practised_ = Practised::kCharacters;  // and what it practised
  PracticeMode text_mode_ = PracticeMode::kKoch;
  BandConditions conditions_;               // what the text sounds under
  std::vector<std::string> ladder_steps_;  // an SNR ladder's text, by step
  std::optional<CopyScore> score_;
  std::optional<LadderResult> ladder_;
  CharTallies last_session_;
  bool last_checked_ladder_ = false;  // the session checked last was an SNR ladder
};

}  // namespace vellicord
