#include "practice/practice_session.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/data_folder.h"
#include "model/keyer.h"
#include "model/text.h"

namespace vellicord {
namespace {

bool MakeLesson(const PracticeChoice& choice, const PracticeSources& from, std::uint64_t seed,
                std::string* text, std::string* error) {
  std::vector<std::string> tokens;
  if (!LessonTokens(LessonOrder(*LessonKindOf(choice.mode), from.table), choice.lesson, &tokens,
                    error)) {
    return false;
  }
  const auto weak = RecognitionWeakness(from.stats.recognition);
  *text = DrawGroups(tokens, DrawWeights(tokens, from.stats.chars, from.stats.recent, true, &weak), choice.groups,
                     choice.group_size, seed);
  return true;
}

bool MakeChosen(const PracticeChoice& choice, const PracticeSources& from, std::uint64_t seed,
                std::string* text, std::string* error) {
  if (choice.chosen.empty()) {
    *error = "no character is ticked";
    return false;
  }
  const auto weak = RecognitionWeakness(from.stats.recognition);
  *text = DrawGroups(choice.chosen, DrawWeights(choice.chosen, from.stats.chars, from.stats.recent, false, &weak), choice.groups,
                     choice.group_size, seed);
  return true;
}

bool MakeCallsigns(const PracticeChoice& choice, const PracticeSources&, std::uint64_t seed,
                   std::string* text, std::string*) {
  *text = DrawCallsigns(choice.groups, seed);
  return true;
}

bool MakeWords(const PracticeChoice& choice, const PracticeSources& from, std::uint64_t seed,
               std::string* text, std::string* error) {
  if (from.words.empty()) {
    *error = "the word list holds no word";
    return false;
  }
  *text = DrawWords(from.words, choice.groups, seed);
  return true;
}

// The first choice.groups overs of a QSO, the whole one at most.
bool MakeQso(const PracticeChoice& choice, const PracticeSources&, std::uint64_t seed,
             std::string* text, std::string*) {
  *text = DrawQso(seed);
  std::size_t end = 0;
  for (int over = 0; over < std::max(1, choice.groups) && end != std::string::npos; ++over) {
    end = text->find('\n', end == 0 ? 0 : end + 1);
  }
  if (end != std::string::npos) text->resize(end);
  return true;
}

// In the order of PracticeMode.
constexpr PracticeModeInfo kModes[] = {
    {PracticeMode::kKoch, "Koch lesson", "Koch", LessonKind::kKoch, true, true, "groups", false,
     Practised::kCharacters, MakeLesson},
    {PracticeMode::kWabun, "Wabun lesson", "Wabun", LessonKind::kWabun, true, true, "groups",
     false, Practised::kCharacters, MakeLesson},
    {PracticeMode::kChosen, "Chosen characters", "Chosen", std::nullopt, true, true, "groups",
     false, Practised::kCharacters, MakeChosen},
    {PracticeMode::kCallsigns, "Callsigns", "Callsigns", std::nullopt, false, true, "calls", false,
     Practised::kText, MakeCallsigns},
    {PracticeMode::kWords, "Words", "Words", std::nullopt, false, true, "words", true,
     Practised::kText, MakeWords},
    {PracticeMode::kQso, "QSO", "QSO", std::nullopt, false, false, "overs", false,
     Practised::kText, MakeQso},
};

constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    if (static_cast<std::size_t>(kModes[i].mode) != i) return false;
  }
  return true;
}
static_assert(InEnumOrder(), "kModes lists the modes in the order of PracticeMode");

}  // namespace

std::span<const PracticeModeInfo> PracticeModes() { return kModes; }

const PracticeModeInfo& ModeInfo(PracticeMode mode) {
  return kModes[static_cast<std::size_t>(mode)];
}

std::optional<LessonKind> LessonKindOf(PracticeMode mode) { return ModeInfo(mode).lessons; }

std::string DescribeChoice(const PracticeChoice& choice) {
  const PracticeModeInfo& mode = ModeInfo(choice.mode);
  std::string what = mode.recorded;
  if (mode.lessons) return what + " " + std::to_string(choice.lesson);
  if (choice.mode == PracticeMode::kChosen) {
    what += " ";
    for (const std::string& t : choice.chosen) what += t;
  }
  return what;
}

bool MakePracticeText(const PracticeChoice& choice, const CodeTable& table,
                      const PracticeStats& stats, const std::vector<std::string>& words,
                      std::uint64_t seed, std::string* text, std::string* error) {
  return ModeInfo(choice.mode).make(choice, PracticeSources{table, stats, words}, seed, text,
                                    error);
}

std::string KeepMinutes(const std::string& text, const CodeTable& table, const KeyingCopy& keying,
                        double minutes) {
  const double limit_ms = minutes * 60000;
  Keyer keyer(table, BlankCode::kExactlyBlank);
  double ms = 0;
  std::size_t kept = 0;  // bytes of the groups that fit
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    // The blank before a group sounds before it.
    const std::size_t from = pos == 0 ? 0 : pos - 1;
    keyer.Feed(std::string_view(text).substr(from, end - from), [&](Element e, const TextToken&) {
      ms += ElementLength(keying, e);
      return true;
    });
    if (ms > limit_ms && kept > 0) break;
    kept = end;
    pos = end + 1;
  }
  return text.substr(0, kept);
}

int GroupsForMinutes(double minutes) {
  // No group is shorter than a dot and a space of a dot's length (an edited
  // weight may shorten the word space that far): 2 * 1200 / 40 = 60 ms.
  const double shortest_ms = 2 * 1200.0 / kMaxSpeedWpm;
  return static_cast<int>(std::ceil(minutes * 60000 / shortest_ms)) + 1;
}

PracticeSession::PracticeSession(const CodeTable& table, std::filesystem::path folder)
    : table_(table), folder_(std::move(folder)), stats_path_(folder_ / kPracticeFileName) {}

void PracticeSession::SetMode(PracticeMode mode) {
  choice_.mode = mode;
  SetLesson(choice_.lesson);
}

void PracticeSession::SetLesson(int lesson) {
  // A mode without lessons keeps the lesson for when one comes back.
  if (Mode().lessons) choice_.lesson = std::clamp(lesson, kFirstLesson, LastLesson());
}

void PracticeSession::SetChosen(std::vector<std::string> tokens) {
  choice_.chosen = std::move(tokens);
}

void PracticeSession::SetGroupSize(int size) {
  choice_.group_size = std::clamp(size, kRandomGroupSize, kLongestGroup);
}

int PracticeSession::Length() const {
  if (choice_.mode == PracticeMode::kQso) return qso_overs_;
  return by_minutes_ ? minutes_ : choice_.groups;
}

int PracticeSession::MaxLength() const {
  if (choice_.mode == PracticeMode::kQso) return kQsoOvers;
  return by_minutes_ ? kMaxMinutes : kMaxCount;
}

std::string PracticeSession::LengthUnit() const {
  if (ByMinutes()) return "min";
  std::string unit = Mode().unit;
  // Every unit is a plural in -s.
  if (Length() == 1) unit.pop_back();
  return unit;
}

void PracticeSession::SetLength(int length) {
  int& kept = choice_.mode == PracticeMode::kQso ? qso_overs_
              : by_minutes_                       ? minutes_
                                                  : choice_.groups;
  kept = std::clamp(length, 1, MaxLength());
}

void PracticeSession::SetStartDelay(int seconds) {
  start_delay_ = std::clamp(seconds, 0, kMaxStartDelay);
}

void PracticeSession::SetByMinutes(bool by_minutes) {
  if (by_minutes == by_minutes_) return;
  by_minutes_ = by_minutes;
  SetLength(by_minutes ? kDefaultMinutes : kDefaultGroups);
}

std::vector<std::string> PracticeSession::Order() const {
  const std::optional<LessonKind> kind = Mode().lessons;
  return kind ? LessonOrder(*kind, table_) : std::vector<std::string>();
}

int PracticeSession::LastLesson() const {
  return std::max(kFirstLesson, static_cast<int>(Order().size()));
}

std::vector<std::string> PracticeSession::LessonChars() const {
  std::vector<std::string> order = Order();
  order.resize(std::min<std::size_t>(order.size(), static_cast<std::size_t>(choice_.lesson)));
  return order;
}

std::string PracticeSession::ReadStats() {
  if (stats_read_) return {};
  stats_read_ = true;
  LoadedPractice loaded = LoadPracticeFile(stats_path_);
  stats_ = std::move(loaded.stats);
  stats_writable_ = loaded.status != PracticeFileStatus::kUnusable;
  return loaded.message;
}

bool PracticeSession::Make(std::uint64_t seed, const KeyingCopy& keying, std::string* error) {
  if (Mode().words && words_.empty() &&
      !LoadWordList(folder_ / kWordListFileName, &words_, error)) {
    return false;
  }
  PracticeChoice choice = choice_;
  if (ByMinutes()) choice.groups = GroupsForMinutes(minutes_);
  if (choice.mode == PracticeMode::kQso) choice.groups = qso_overs_;
  std::string text;
  if (!MakePracticeText(choice, table_, stats_, words_, seed, &text, error)) return false;
  if (ByMinutes()) text = KeepMinutes(text, table_, keying, minutes_);
  text_ = NormalizeLineBreaks(text);  // CR LF, as the sender keys them
  recorded_ = DescribeChoice(choice_);
  practised_ = Mode().practised;
  score_.reset();
  stage_ = Stage::kPlaying;
  return true;
}

void PracticeSession::Played() {
  if (stage_ == Stage::kPlaying) stage_ = Stage::kPlayed;
}

void PracticeSession::Stopped() {
  if (stage_ != Stage::kPlaying) return;
  stage_ = Stage::kChoosing;
  text_.clear();
}

void PracticeSession::RecordRecognition(const std::string& token,
                                        const RecognitionAnswer& answer) {
  stats_.AddRecognition(token, answer);
}

bool PracticeSession::SaveStats(std::string* error) {
  return !stats_writable_ || SavePracticeFile(stats_path_, stats_, error);
}

bool PracticeSession::Check(std::string_view copy, const std::string& when, Checked* checked,
                            std::string* error) {
  if (stage_ != Stage::kPlayed) {
    *error = "no text has played to its end";
    return false;
  }
  if (!ScoreCopy(text_, copy, &checked->score, error, &table_)) return false;
  if (checked->score.copied == 0) {
    *error = "nothing is copied; type what you heard first";
    return false;
  }
  score_ = checked->score;
  stage_ = Stage::kScored;
  stats_.Add(checked->score, when, recorded_, practised_);
  checked->record_error.clear();
  if (stats_writable_) SavePracticeFile(stats_path_, stats_, &checked->record_error);

  const bool passed = Passes(checked->score.accuracy);
  if (CanAdvance() && advance_when_passed_) {
    Advance();
    checked->verdict = Verdict::kAdvanced;
  } else if (CanAdvance()) {
    checked->verdict = Verdict::kNextOpen;
  } else if (Mode().lessons && !passed) {
    checked->verdict = Verdict::kAgain;
  } else if (Mode().lessons) {
    checked->verdict = Verdict::kLastPassed;
  } else {
    checked->verdict = Verdict::kScored;
  }
  return true;
}

bool PracticeSession::CanAdvance() const {
  return stage_ == Stage::kScored && Mode().lessons && score_ && Passes(score_->accuracy) &&
         DescribeChoice(choice_) == recorded_ && choice_.lesson < LastLesson();
}

void PracticeSession::Advance() {
  if (!CanAdvance()) return;
  SetLesson(choice_.lesson + 1);
  stage_ = Stage::kChoosing;
}

}  // namespace vellicord
