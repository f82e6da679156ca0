// The practice statistics: per character how often it was sent, copied
// right and taken for what, its recent answers, and per session when, what
// and how well. They live in a file of our own beside the settings file:
//
//   Vellicord practice 5
//   C <tab> TOKEN <tab> SENT <tab> RIGHT [<tab> TAKEN-FOR <tab> TIMES]...
//   R <tab> TOKEN <tab> SENT <tab> RIGHT [<tab> TAKEN-FOR <tab> TIMES]...
//   T <tab> TOKEN <tab> SENT <tab> RIGHT [<tab> TAKEN-FOR <tab> TIMES]...
//   N <tab> TOKEN <tab> SENT <tab> RIGHT [<tab> TAKEN-FOR <tab> TIMES]...
//   K <tab> TOKEN <tab> ASKED <tab> RIGHT [<tab> KEYED-AS <tab> TIMES]...
//   S <tab> WHEN <tab> WHAT <tab> ACCURACY <tab> SENT <tab> ERRORS
//   B <tab> KEY=VALUE [<tab> KEY=VALUE]...
//   Q <tab> TOKEN <tab> SENT <tab> RIGHT <tab> MISSED [<tab> ANSWER]...
//   O <tab> TOKEN <tab> COUNT
//
// one line each, LF line ends, UTF-8. C lines total the character lessons
// copied clean (the draw weights and the charts come from them); R lines
// are their recent answers, fading (RecentTally), as decimals with three
// places; N lines total the character lessons copied under band conditions,
// kept apart, since the band made some of their errors; T lines total
// words, callsigns and QSOs, kept apart; K lines
// total sending practice: how often each character was asked for and keyed
// so that it decoded right, and what it decoded as otherwise. WHEN is
// "YYYY-MM-DD HH:MM" local time, WHAT says what was practised ("Koch 5",
// "Callsigns"), ACCURACY is in percent with one decimal. A B line follows
// the S line of a session copied under band conditions: the conditions by
// the keys and values of the settings file's [CONDITIONS] section (Snr=off,
// Bandwidth=500, Fist=straight, Seed=1, ...; a key left out has its
// default), and for an SNR ladder Threshold=-3.4 (">10": below the pass
// mark at every step, above the top; "<-10": at the pass mark down to the
// bottom step). Q lines are the instant recognition's answers per
// character (RecognitionTally): its recent answers as R or W and the
// reaction in ms ("R412"), or M for a miss. An O line follows the Q line
// of its character when the oldest COUNT of those recent answers were given
// while every character sounded at one speed (the keying speed), whatever
// speed the drill showed: so were all the answers of a file before version
// 7, which read as such and are written back with O lines.
//
// Each kind of line came with a version of the file (C and S 1, R and T 2,
// B 3, K 4, Q 5, N 6; Q lines with their O lines 7); a file is written with the header of the
// newest kind of line it
// holds, so that a file an older version can read keeps that version's
// header (an older version sets a file of a newer one aside). Every header
// up to the newest is read.
//
// The file is replaced atomically. A damaged line is skipped and the rest
// read; the file as it was is then kept beside under a new name, and the
// message says how many lines were skipped and where the file went. A file
// that does not read as this format at all (no header, too large) is never
// overwritten: it is set aside under a new name, and the message says where.
//
// Plain values and functions of files; one thread at a time per file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conditions/band_conditions.h"
#include "model/settings_names.h"
#include "practice/copy_score.h"
#include "practice/practice_text.h"
#include "practice/repairable_file.h"
#include "practice/snr_ladder.h"

namespace vellicord {

// A lesson copied with this accuracy (percent) or better is passed: the next
// one is offered, and the charts draw a line there.
inline constexpr double kPassPercent = 90;

// No practice file larger than this is read; a larger one is set aside.
inline constexpr std::uint64_t kMaxPracticeFileBytes = 16ull << 20;

// What a session was copied under: band conditions (not plain ones), and
// for an SNR ladder the threshold it found (the ladder's steps set the SNR;
// conditions.snr_db is then empty).
struct SessionBand {
  BandConditions conditions;
  std::optional<LadderThreshold> threshold;
  bool operator==(const SessionBand&) const = default;
};

struct SessionRecord {
  std::string when;  // "YYYY-MM-DD HH:MM"
  std::string what;  // what was practised; tabs and line breaks become blanks
  double accuracy = 0;
  int sent = 0;
  int errors = 0;
  std::optional<SessionBand> band = std::nullopt;  // plain conditions: none
  bool operator==(const SessionRecord&) const = default;
};

// What a session practised: characters (its answers weigh the characters
// drawn) or a text of words, callsigns or a QSO (totalled apart).
enum class Practised { kCharacters, kText };

// Instant recognition: one character heard, one key pressed. Per
// character: how often it came, was answered right and was missed (no key
// within the time limit), and its last kRecentRecognition answers with
// their reaction times (from the end of the character's last tone to the
// key).
inline constexpr std::size_t kRecentRecognition = 20;
inline constexpr int kMaxReactionMs = 60000;
enum class RecognitionMark : char { kRight = 'R', kWrong = 'W', kMissed = 'M' };
struct RecognitionAnswer {
  RecognitionMark mark = RecognitionMark::kRight;
  int reaction_ms = 0;  // 0 when missed
  bool operator==(const RecognitionAnswer&) const = default;
};
struct RecognitionTally {
  std::int64_t sent = 0;
  std::int64_t right = 0;
  std::int64_t missed = 0;
  std::vector<RecognitionAnswer> recent;  // oldest first
  // The oldest this many of recent were answered while every character
  // sounded at one speed, not at the speed the drill showed.
  std::size_t one_speed = 0;
  bool operator==(const RecognitionTally&) const = default;
};
using RecognitionTallies = std::map<std::string, RecognitionTally>;

struct PracticeStats {
  CharTallies chars;      // the character lessons copied clean, all answers
  RecentTallies recent;   // the character lessons copied clean, recent answers
  CharTallies band_chars; // the character lessons under band conditions
  CharTallies text_chars; // words, callsigns and QSOs
  CharTallies keyed;      // sending practice: asked for, keyed so it decoded right
  RecognitionTallies recognition;  // instant recognition
  std::vector<SessionRecord> sessions;
  bool operator==(const PracticeStats&) const = default;

  // Adds one recognition answer of token (its time clamped to 0 to
  // kMaxReactionMs; a miss has none); the oldest recent answer goes when
  // there are more than kRecentRecognition.
  void AddRecognition(const std::string& token, RecognitionAnswer answer);

  // Adds a scored session: its per-character answers and its record (whose
  // accuracy, sent and errors are taken from the score), with the band
  // conditions it was copied under when there were any. A character lesson
  // under band conditions goes into band_chars, not into the totals and
  // recent answers the weights come from.
  void Add(const CopyScore& score, std::string when, std::string what,
           Practised practised = Practised::kCharacters,
           std::optional<SessionBand> band = std::nullopt);
  // Adds a sending score's per-character answers to keyed (sent: the group
  // asked for; copied: what the learner's keying decoded to).
  void AddKeyed(const CopyScore& score);
};

// How weak each character of the recognition drill is, 0 to 1: over its
// recent answers, the share that were wrong, missed or slow, counting one
// weak and one good answer more than recorded (as the copy's error rate
// does). An answer is slow when right but slower than kSlowFactor times the
// median of every character's recent right answers: the learner's own pace.
inline constexpr double kSlowFactor = 1.5;
std::map<std::string, double> RecognitionWeakness(const RecognitionTallies& recognition);
int SlowMarkMs(const RecognitionTallies& recognition);  // 0 with no right answer

// A character taken for another, and how often.
struct Confusion {
  std::string sent;
  std::string copied;
  std::int64_t times = 0;
  bool operator==(const Confusion&) const = default;
};

// The most frequent confusions of tallies, at most `most` of them, the most
// frequent first (ties by sent, then copied token).
std::vector<Confusion> TopConfusions(const CharTallies& tallies, std::size_t most);

// The file's text for the statistics.
std::string SerializePracticeStats(const PracticeStats& stats);

// Parses the file's text, skipping damaged lines (into *skipped); false
// with *error when it is not in the format at all (empty, another header).
bool ParsePracticeStats(std::string_view text, PracticeStats* stats, std::string* error,
                        SkippedLines* skipped);

using PracticeFileStatus = RepairableStatus;

struct LoadedPractice {
  PracticeStats stats;
  PracticeFileStatus status = PracticeFileStatus::kMissing;
  std::string message;              // for the user; empty when kRead or kMissing
  std::filesystem::path set_aside;  // where a damaged file went, or its copy
  int skipped = 0;                  // damaged lines skipped
};

// Reads the practice file at path. A file with damaged lines is copied as it
// was to "NAME.damaged" (or "NAME.damaged-2", ... when that exists) and
// replaced by the lines that read; a file that does not read at all is
// renamed so.
LoadedPractice LoadPracticeFile(const std::filesystem::path& path);

// Replaces the practice file atomically; false with *error naming the file.
bool SavePracticeFile(const std::filesystem::path& path, const PracticeStats& stats,
                      std::string* error);

// "92.0": an accuracy as the file and the command line show it.
std::string FormatAccuracy(double percent);

}  // namespace vellicord
