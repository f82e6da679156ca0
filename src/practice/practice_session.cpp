/*
 * Draws practice texts and takes a session from its making to its verdict. A table with one row
 * per mode holds the mode's traits and the function that draws its text; the free functions and
 * PracticeSession both look modes up there. Make draws a text and sets the stage to kPlaying,
 * Played moves it to kPlayed, and Check then scores the copy, records it and may open the next
 * lesson, while Stopped goes back to choosing. The choice lives in choice_ for the mode shown and
 * in modes_ for the others, and its numbers are clamped to what the mode shown allows.
 */
#include "practice/practice_session.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <map>
#include <utility>

#include "model/data_folder.h"
#include "model/keyer.h"
#include "model/numbers.h"
#include "model/settings_names.h"
#include "model/text.h"

namespace vellicord {
namespace {

// Needs a mode whose row names a LessonKind, as the optional is dereferenced unasked; the rows
// that name this function all do. On failure the text is left untouched.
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

// An empty set is refused before drawing, so the text is left as it was.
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

// Takes nothing from the sources and cannot fail; the count of groups is the count of calls.
bool MakeCallsigns(const PracticeChoice& choice, const PracticeSources&, std::uint64_t seed,
                   std::string* text, std::string*) {
  *text = DrawCallsigns(choice.groups, seed);
  return true;
}

// Expects the word list to be loaded already; PracticeSession::Make does that before it comes
// here.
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
  // The position of the line feed that closes the last over counted. With two overs of "A\nB\nC"
  // it goes to 1, then to 3, and the text is cut to "A\nB".
  std::size_t end = 0;
  // At least one round: with none, end would stay 0 and the cut below would empty the text.
  for (int over = 0; over < std::max(1, choice.groups) && end != std::string::npos; ++over) {
    end = text->find('\n', end == 0 ? 0 : end + 1);
  }
  // npos means the text ran out of line feeds first, so all of it stays.
  if (end != std::string::npos) text->resize(end);
  return true;
}

// Groups of the characters missed in the session checked last.
bool MakeMisses(const PracticeChoice& choice, const PracticeSources& from, std::uint64_t seed,
                std::string* text, std::string* error) {
  // Tokens and weights run in parallel: weight i belongs to token i.
  const MissedDraw draw = MissesOf(from.last_session, from.table);
  if (draw.tokens.empty()) {
    *error = from.last_session.empty() ? "no session is checked yet; its misses make this text"
                                       : "the session checked last has no misses";
    return false;
  }
  *text = DrawGroups(draw.tokens, draw.weights, choice.groups, choice.group_size, seed);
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
    // The noise, not the characters, makes its errors: it weighs no character.
    {PracticeMode::kSnrLadder, "SNR ladder", "SNR ladder", LessonKind::kKoch, true, false,
     "groups", false, Practised::kText, MakeLesson, true},
    {PracticeMode::kMisses, "My misses", "Misses", std::nullopt, true, true, "groups", false,
     Practised::kCharacters, MakeMisses},
};

// ModeInfo and modes_ use the enum's value as the index of a row, so a row out of place would give
// one mode the traits of another. Checked at compile time.
constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    if (static_cast<std::size_t>(kModes[i].mode) != i) return false;
  }
  return true;
}
static_assert(InEnumOrder(), "kModes lists the modes in the order of PracticeMode");

}  // namespace

std::span<const PracticeModeInfo> PracticeModes() { return kModes; }

// The mode must have a row in kModes; the index is not checked.
const PracticeModeInfo& ModeInfo(PracticeMode mode) {
  return kModes[static_cast<std::size_t>(mode)];
}

// Empty for a mode without lessons, such as callsigns or words.
std::optional<LessonKind> LessonKindOf(PracticeMode mode) { return ModeInfo(mode).lessons; }

// The name a session is recorded under, such as "Koch 4", or "Chosen KM" for K and M ticked.
// HistoryByLesson parses it back and ShownLessonPass compares it whole, so a change of its form
// would cut both off from the sessions recorded before.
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

// Sorts sessions into lessons by the name they were recorded under: "Koch 12" begins with "Koch ",
// and the rest, 12, is the lesson. Names that do not end in a lesson's number are passed over. The
// result runs by mode row, then by lesson, and within a lesson the accuracies keep the order of
// the sessions.
std::vector<LessonHistory> HistoryByLesson(const std::vector<SessionRecord>& sessions) {
  std::map<std::pair<std::size_t, int>, LessonHistory> by_lesson;  // (mode row, lesson)
  for (const SessionRecord& s : sessions) {
    for (std::size_t row = 0; row < std::size(kModes); ++row) {
      const PracticeModeInfo& mode = kModes[row];
      const std::string prefix = std::string(mode.recorded) + " ";
      // An SNR ladder measures a threshold, not a lesson's pass.
      if (!mode.lessons || mode.snr_ladder || s.what.rfind(prefix, 0) != 0) continue;
      const std::string number = s.what.substr(prefix.size());
      // The upper bound makes the cast to int below lossless.
      const ParsedNumber<std::int64_t> parsed =
          ParseWhole(number, kFirstLesson, std::numeric_limits<int>::max());
      if (parsed) {
        const int lesson = static_cast<int>(*parsed);
        LessonHistory& h = by_lesson[{row, lesson}];
        h.mode = mode.mode;
        h.lesson = lesson;
        // Sessions with band conditions are kept apart, each accuracy with its conditions, so that
        // they do not mix with the plain ones.
        if (s.band) {
          h.banded.push_back({s.accuracy, s.band->conditions});
        } else {
          h.accuracies.push_back(s.accuracy);
        }
      }
    }
  }
  std::vector<LessonHistory> history;
  for (auto& [key, lesson] : by_lesson) history.push_back(std::move(lesson));
  return history;
}

// Weighs each character by its misses, and also those it was mistaken for, since a confusion has
// two sides. M sent 4 times, right once and taken for T 3 times gives M 3 and T 3; if T was missed
// twice itself, it comes to 5. The map keeps each token once, in byte order.
MissedDraw MissesOf(const CharTallies& session, const CodeTable& table) {
  std::map<std::string, double> weight;
  for (const auto& [token, tally] : session) {
    // Nothing missed, so the character gets no weight of its own; it may still get one as
    // another's wrong answer.
    if (tally.right >= tally.sent) continue;
    weight[token] += static_cast<double>(tally.sent - tally.right);
    for (const auto& [other, times] : tally.taken_for) {
      // An answer without a sound in the table could not be keyed, so it is not drawn.
      if (!SoundOf(table, other).empty()) weight[other] += static_cast<double>(times);
    }
  }
  MissedDraw draw;
  for (const auto& [token, w] : weight) {
    draw.tokens.push_back(token);
    draw.weights.push_back(w);
  }
  return draw;
}

// Hands the sources to the draw function in the mode's row. When that returns false, the text is
// left as it was.
bool MakePracticeText(const PracticeChoice& choice, const CodeTable& table,
                      const PracticeStats& stats, const std::vector<std::string>& words,
                      std::uint64_t seed, std::string* text, std::string* error,
                      const CharTallies& last_session) {
  return ModeInfo(choice.mode).make(choice, PracticeSources{table, stats, words, last_session},
                                    seed, text, error);
}

bool ReadSameBand(const ProfileFile& settings) {
  return settings.GetInt(kPracticeChoiceSection, kPracticeSameBandKey, 0) != 0;
}

// True for lesson one of a lesson mode other than the ladder, as long as neither speed is in the
// settings; a single stored speed is enough to make it false.
bool TakesFirstLessonSpeeds(const PracticeChoice& choice, const ProfileFile& settings) {
  const PracticeModeInfo& mode = ModeInfo(choice.mode);
  return mode.lessons && !mode.snr_ladder && choice.lesson == kFirstLesson &&
         !settings.GetString(kWeightSection, kSpeedKey) &&
         !settings.GetString(kKeyingSection, kEffectiveSpeedKey);
}

// Adds up the length of the elements group by group and cuts before the group that would pass the
// limit, so no group is split. The first group stays even if it is too long by itself, so a text
// with a group in it never comes back empty.
std::string KeepMinutes(const std::string& text, const CodeTable& table, const KeyingCopy& keying,
                        double minutes) {
  const double limit_ms = minutes * 60000;
  Keyer keyer(table, BlankCode::kExactlyBlank);
  double ms = 0;
  std::size_t kept = 0;  // bytes of the groups that fit
  for (std::size_t pos = 0; pos < text.size();) {
    // For "AB CD" the first round feeds "AB", the second, with pos at 3, feeds " CD" from 2.
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    // The blank before a group sounds before it.
    const std::size_t from = pos == 0 ? 0 : pos - 1;
    keyer.Feed(std::string_view(text).substr(from, end - from), [&](Element e, const TextToken&) {
      ms += ElementLength(keying, e);
      return true;
    });
    // Leaves before kept moves on, which drops the group just measured.
    if (ms > limit_ms && kept > 0) break;
    kept = end;
    pos = end + 1;
  }
  return text.substr(0, kept);
}

// An upper bound, not an estimate: one minute gives 60000 / 60 + 1 = 1001 groups. KeepMinutes then
// cuts the drawn text to the time it really takes, so too many groups do no harm, while too few
// would end the text early.
int GroupsForMinutes(double minutes) {
  // No group is shorter than a dot and a space of a dot's length (an edited
  // weight may shorten the word space that far): 2 * 1200 / 40 = 60 ms.
  const double shortest_ms = 2 * 1200.0 / kMaxSpeedWpm;
  return static_cast<int>(std::ceil(minutes * 60000 / shortest_ms)) + 1;
}

// The folder is moved into folder_, own_store_ is built from that, and store_ is bound to what
// own_store_ holds. Members are initialised in the order of their declaration, so the class must
// declare them in this order.
PracticeSession::PracticeSession(const CodeTable& table, std::filesystem::path folder)
    : table_(table),
      folder_(std::move(folder)),
      own_store_(std::make_unique<PracticeStore>(folder_ / kPracticeFileName)),
      store_(*own_store_),
      modes_(std::size(kModes)) {
  // These two modes count overs and groups a step, so they start from lengths of their own.
  modes_[static_cast<std::size_t>(PracticeMode::kQso)].count = kQsoOvers;
  modes_[static_cast<std::size_t>(PracticeMode::kSnrLadder)].count = kDefaultLadderGroups;
}

// Works on the caller's store; own_store_ stays null.
PracticeSession::PracticeSession(const CodeTable& table, PracticeStore& store,
                                 std::filesystem::path folder)
    : table_(table), folder_(std::move(folder)), store_(store), modes_(std::size(kModes)) {
  modes_[static_cast<std::size_t>(PracticeMode::kQso)].count = kQsoOvers;
  modes_[static_cast<std::size_t>(PracticeMode::kSnrLadder)].count = kDefaultLadderGroups;
}

// The values of the mode shown, by position in the order of ModeMemory's fields. Recall is its
// counterpart.
PracticeSession::ModeMemory PracticeSession::Remembered() const {
  return {choice_.lesson, choice_.group_size, choice_.groups, minutes_, by_minutes_,
          advance_when_passed_};
}

// Expects choice_.mode to be set already, since Mode(), SetLesson and CountLimit() go by it.
// Values may come unchecked from the settings, so each number is clamped here.
void PracticeSession::Recall(const ModeMemory& memory) {
  by_minutes_ = memory.by_minutes && Mode().length;
  SetLesson(memory.lesson);
  SetGroupSize(memory.group_size);
  // Minutes and count are both set directly: SetLength would reach just the one in use.
  minutes_ = std::clamp(memory.minutes, 1, kMaxMinutes);
  choice_.groups = std::clamp(memory.count, 1, CountLimit());
  advance_when_passed_ = memory.advance;
}

// The order matters: the old mode's values are put by under the old mode, then the mode changes,
// then the new one's values are recalled within its limits.
void PracticeSession::SetMode(PracticeMode mode) {
  modes_[static_cast<std::size_t>(choice_.mode)] = Remembered();
  choice_.mode = mode;
  Recall(modes_[static_cast<std::size_t>(mode)]);
}

namespace {

// The key of one of a mode's values: "KochLesson", "SNRladderLesson".
std::string ModeKey(const PracticeModeInfo& mode, const char* value) {
  std::string key;
  for (const char* c = mode.recorded; *c != '\0'; ++c) {
    if (*c != ' ') key += *c;
  }
  return key + value;
}

}  // namespace

// Reads the values of every mode, a missing key leaving what was there. They go into modes_ as
// read; Recall clamps them when their mode is shown.
void PracticeSession::RestoreChoice(const ProfileFile& settings) {
  const auto get = [&](const PracticeModeInfo& mode, const char* value, int def) {
    return static_cast<int>(settings.GetInt(kPracticeChoiceSection, ModeKey(mode, value), def));
  };
  for (std::size_t row = 0; row < std::size(kModes); ++row) {
    ModeMemory& m = modes_[row];
    m.lesson = get(kModes[row], kModeLessonKey, m.lesson);
    m.group_size = get(kModes[row], kModeGroupSizeKey, m.group_size);
    m.count = get(kModes[row], kModeLengthKey, m.count);
    m.minutes = get(kModes[row], kModeMinutesKey, m.minutes);
    m.by_minutes = get(kModes[row], kModeByMinutesKey, m.by_minutes) != 0;
    m.advance = get(kModes[row], kModeAdvanceKey, m.advance) != 0;
  }
  const PracticeModeInfo& chosen = ModeInfo(PracticeMode::kChosen);
  if (const auto ticked =
          settings.GetString(kPracticeChoiceSection, ModeKey(chosen, kModeCharactersKey))) {
    std::vector<std::string> tokens;
    // Splits at blanks, the form StoreChoice writes: "K M" gives K and M.
    for (std::size_t pos = 0; pos < ticked->size();) {
      std::size_t end = ticked->find(' ', pos);
      if (end == std::string::npos) end = ticked->size();
      tokens.push_back(ticked->substr(pos, end - pos));
      pos = end + 1;
    }
    choice_.chosen = ChosenCharacters(tokens, table_);
  }
  // Stays Koch when the name is missing or matches no row.
  PracticeMode mode = PracticeMode::kKoch;
  if (const auto name = settings.GetString(kPracticeChoiceSection, kPracticeModeKey)) {
    for (const PracticeModeInfo& row : kModes) {
      if (*name == row.recorded) mode = row.mode;
    }
  }
  // Not by SetMode, which would first write the values still in choice_ over those just read into
  // modes_.
  choice_.mode = mode;
  Recall(modes_[static_cast<std::size_t>(mode)]);
  same_band_ = ReadSameBand(settings);
}

// Writes the values of the mode shown and no other's, so another mode's changes are stored only if
// this ran while it was shown.
void PracticeSession::StoreChoice(ProfileFile& settings) const {
  const PracticeModeInfo& mode = Mode();
  // The misses are this run's: the next start comes back to the mode they
  // were made in.
  std::vector<std::pair<std::string, std::string>> keys;
  if (mode.mode != PracticeMode::kMisses) keys.emplace_back(kPracticeModeKey, mode.recorded);
  const auto add = [&](const char* value, int number) {
    keys.emplace_back(ModeKey(mode, value), std::to_string(number));
  };
  if (mode.lessons) add(kModeLessonKey, choice_.lesson);
  if (mode.group_size) add(kModeGroupSizeKey, choice_.group_size);
  add(kModeLengthKey, choice_.groups);
  if (mode.length) {
    add(kModeMinutesKey, minutes_);
    add(kModeByMinutesKey, by_minutes_ ? 1 : 0);
  }
  if (mode.lessons) add(kModeAdvanceKey, advance_when_passed_ ? 1 : 0);
  keys.emplace_back(kPracticeSameBandKey, same_band_ ? "1" : "0");
  if (mode.mode == PracticeMode::kChosen) {
    std::string ticked;
    for (const std::string& token : choice_.chosen) ticked += (ticked.empty() ? "" : " ") + token;
    keys.emplace_back(ModeKey(mode, kModeCharactersKey), ticked);
  }
  // Only what changed: every write replaces the file.
  for (const auto& [key, value] : keys) {
    // A missing key is unequal to any value, so it is written too.
    if (settings.GetString(kPracticeChoiceSection, key) != value) {
      settings.WriteString(kPracticeChoiceSection, key, value);
    }
  }
}

// Without lessons the number rests at kFirstLesson. LastLesson() is never below kFirstLesson, as
// clamp needs.
void PracticeSession::SetLesson(int lesson) {
  choice_.lesson = Mode().lessons ? std::clamp(lesson, kFirstLesson, LastLesson()) : kFirstLesson;
}

void PracticeSession::SetChosen(std::vector<std::string> tokens) {
  choice_.chosen = std::move(tokens);
}

void PracticeSession::SetGroupSize(int size) {
  choice_.group_size = std::clamp(size, kRandomGroupSize, kLongestGroup);
}

// The most a count may be: groups a step for the ladder, overs for a QSO.
int PracticeSession::CountLimit() const {
  if (Mode().snr_ladder) return kMaxLadderGroups;
  if (choice_.mode == PracticeMode::kQso) return kQsoOvers;
  return kMaxCount;
}

int PracticeSession::Length() const { return ByMinutes() ? minutes_ : choice_.groups; }

int PracticeSession::MaxLength() const {
  return ByMinutes() ? kMaxMinutes : CountLimit();
}

// A length of 1 drops the -s: "groups" becomes "group", and for the ladder "group a step".
std::string PracticeSession::LengthUnit() const {
  if (ByMinutes()) return "min";
  std::string unit = Mode().unit;
  // Every unit is a plural in -s.
  if (Length() == 1) unit.pop_back();
  if (Mode().snr_ladder) unit += " a step";
  return unit;
}

// Writes the minutes or the count, whichever is in use; the other keeps its value.
void PracticeSession::SetLength(int length) {
  int& kept = ByMinutes() ? minutes_ : choice_.groups;
  kept = std::clamp(length, 1, MaxLength());
}

void PracticeSession::SetStartDelay(int seconds) {
  start_delay_ = std::clamp(seconds, 0, kMaxStartDelay);
}

// A real change starts from the default length of the new kind; the same setting again returns
// early and so keeps the length chosen.
void PracticeSession::SetByMinutes(bool by_minutes) {
  if (by_minutes == by_minutes_ || !Mode().length) return;
  // Before SetLength, which asks ByMinutes() which of the two lengths to write.
  by_minutes_ = by_minutes;
  SetLength(by_minutes ? kDefaultMinutes : kDefaultGroups);
}

std::vector<std::string> PracticeSession::Order() const {
  const std::optional<LessonKind> kind = Mode().lessons;
  return kind ? LessonOrder(*kind, table_) : std::vector<std::string>();
}

// As many lessons as characters in the order, and kFirstLesson where the mode has no order.
int PracticeSession::LastLesson() const {
  return std::max(kFirstLesson, static_cast<int>(Order().size()));
}

// Lesson 3 gives the first three of the order. The min keeps resize from padding a shorter order
// with empty strings.
std::vector<std::string> PracticeSession::LessonChars() const {
  std::vector<std::string> order = Order();
  order.resize(std::min<std::size_t>(order.size(), static_cast<std::size_t>(choice_.lesson)));
  return order;
}

// The entry in modes_ is brought up to date when its mode is left, so the lesson of the mode shown
// comes from choice_.
int PracticeSession::LessonOf(PracticeMode mode) const {
  return mode == choice_.mode ? choice_.lesson : modes_[static_cast<std::size_t>(mode)].lesson;
}

// Whatever can fail comes before the first change to the session's text and stage, so after a
// failure the earlier text still stands. The word list is read once and kept in words_.
bool PracticeSession::Make(std::uint64_t seed, const KeyingCopy& keying, std::string* error,
                           const BandConditions& conditions) {
  if (Mode().words && words_.empty() &&
      !LoadWordList(folder_ / kWordListFileName, &words_, error)) {
    return false;
  }
  // Checking a ladder empties last_session_; without this test the message would be that no
  // session is checked yet.
  if (choice_.mode == PracticeMode::kMisses && last_checked_ladder_) {
    *error = "the SNR ladder checked last leaves no misses to practise (the noise made them)";
    return false;
  }
  // A copy, so that the number of groups drawn does not replace the length chosen: 5 groups a step
  // are drawn as 5 * kLadderSteps, while choice_ keeps 5.
  PracticeChoice choice = choice_;
  if (ByMinutes()) choice.groups = GroupsForMinutes(minutes_);
  if (Mode().snr_ladder) choice.groups = choice_.groups * kLadderSteps;
  std::string text;
  if (!MakePracticeText(choice, table_, Stats(), words_, seed, &text, error, last_session_)) {
    return false;
  }
  if (ByMinutes()) text = KeepMinutes(text, table_, keying, minutes_);
  text_ = NormalizeLineBreaks(text);  // CR LF, as the sender keys them
  // Parts and Check know a ladder by its steps, so those of an earlier text must go.
  ladder_steps_.clear();
  if (Mode().snr_ladder) ladder_steps_ = LadderStepTexts(text_, choice_.groups);
  // Name, kind and mode are fixed now, because the choice may change before the copy is checked.
  recorded_ = DescribeChoice(choice_);
  practised_ = Mode().practised;
  text_mode_ = choice_.mode;
  conditions_ = conditions;
  // Unless the same band is wanted, its seed follows the text's.
  if (!same_band_) conditions_.seed = seed;
  score_.reset();
  ladder_.reset();
  stage_ = Stage::kPlaying;
  return true;
}

// A plain text is a single part; a ladder has one for each step, with that step's conditions.
std::vector<PracticePart> PracticeSession::Parts() const {
  if (ladder_steps_.empty()) return {{text_, conditions_}};
  std::vector<PracticePart> parts;
  for (std::size_t i = 0; i < ladder_steps_.size(); ++i) {
    parts.push_back({ladder_steps_[i], LadderStepConditions(conditions_, static_cast<int>(i))});
  }
  return parts;
}

// Joins a ladder's steps into one text under the first step's conditions, with the SNR changes to
// make on the way.
PracticePlayback PracticeSession::Playback() const {
  const std::vector<PracticePart> parts = Parts();
  if (parts.size() == 1) return {parts.front().text, parts.front().conditions, {}, {}};
  std::vector<std::string> texts;
  for (const PracticePart& part : parts) texts.push_back(part.text);
  LadderPlayback ladder = JoinLadderSteps(texts, parts.front().conditions);
  return {std::move(ladder.text), ladder.conditions, std::move(ladder.snr_changes),
          LadderSteps(std::move(ladder.step_first_chars))};
}

// Outside kPlaying this does nothing, so a late call after Stopped cannot make the text ready to
// check.
void PracticeSession::Played() {
  if (stage_ == Stage::kPlaying) stage_ = Stage::kPlayed;
}

// A text stopped halfway is dropped and cannot be checked.
void PracticeSession::Stopped() {
  if (stage_ != Stage::kPlaying) return;
  stage_ = Stage::kChoosing;
  text_.clear();
}

// Scores the copy, records the session, then gives the verdict. The early returns leave the stage
// at kPlayed, so the copy can be mended and checked again. A failure to record is told in
// checked->record_error and the result is still true, as the score stands.
bool PracticeSession::Check(std::string_view copy, const std::string& when, Checked* checked,
                            std::string* error) {
  if (stage_ != Stage::kPlayed) {
    *error = "no text has played to its end";
    return false;
  }
  LadderResult ladder;
  const bool scored = ladder_steps_.empty()
                          ? ScoreCopy(text_, copy, &checked->score, error, &table_)
                          : ScoreLadder(ladder_steps_, copy, kPassPercent, &table_,
                                        &checked->score, &ladder, error);
  if (!scored) return false;
  if (checked->score.copied == 0) {
    *error = "nothing is copied; type what you heard first";
    return false;
  }
  score_ = checked->score;
  // A ladder's misses are the noise's, not characters to drill.
  last_checked_ladder_ = !ladder_steps_.empty();
  last_session_ = last_checked_ladder_ ? CharTallies() : checked->score.chars;
  // Advance, called below, does nothing unless the stage is kScored or kChoosing.
  stage_ = Stage::kScored;
  SessionBand band{conditions_, std::nullopt};
  checked->ladder.reset();
  ladder_.reset();
  if (!ladder_steps_.empty()) {
    band.conditions.snr_db.reset();  // the steps set it
    band.threshold = ladder.threshold;
    // Copied here and moved on the next line, so the threshold and this copy must be taken first.
    checked->ladder = ladder;
    ladder_ = std::move(ladder);
  }
  checked->record_error.clear();
  // Recorded before the verdict, because Advance looks for a pass among the recorded sessions and
  // this one may be the first.
  store_.AddSession(checked->score, when, recorded_, practised_, std::move(band),
                    &checked->record_error);

  // The verdict is this copy's; a lesson passed before stays open all the same.
  const bool passed = Passes(checked->score.accuracy);
  // The next lesson opens only if the choice shown is still the one the text was made for, and not
  // at the last lesson.
  const bool opens = passed && LessonTest() && DescribeChoice(choice_) == recorded_ &&
                     choice_.lesson < LastLesson();
  if (opens && advance_when_passed_) {
    Advance();
    checked->verdict = Verdict::kAdvanced;
  } else if (opens) {
    checked->verdict = Verdict::kNextOpen;
  } else if (LessonTest() && !passed) {
    checked->verdict = Verdict::kAgain;
  } else if (LessonTest()) {
    checked->verdict = Verdict::kLastPassed;
  } else {
    checked->verdict = Verdict::kScored;
  }
  return true;
}

bool PracticeSession::ShownLessonPassed() const { return ShownLessonPass() != nullptr; }

// The newest pass of the lesson shown, searched from the end, or null. Names are compared whole,
// so "Koch 40" does not count for "Koch 4". The pointer leads into the list of sessions; do not
// keep it past the next one added.
const SessionRecord* PracticeSession::ShownLessonPass() const {
  if (!LessonTest()) return nullptr;
  const std::string what = DescribeChoice(choice_);
  const auto& sessions = Stats().sessions;
  const auto pass = std::find_if(sessions.rbegin(), sessions.rend(), [&](const SessionRecord& s) {
    return s.what == what && Passes(s.accuracy);
  });
  return pass == sessions.rend() ? nullptr : &*pass;
}

// Any recorded pass of the lesson will do, not just the latest session.
bool PracticeSession::CanAdvance() const {
  // Not while a text is made for the lesson shown and not yet scored.
  const bool between = stage_ == Stage::kChoosing || stage_ == Stage::kScored;
  return between && choice_.lesson < LastLesson() && ShownLessonPassed();
}

// Checks CanAdvance() itself, so a call at the wrong time changes nothing. From lesson 4 it goes
// to 5 and back to choosing.
void PracticeSession::Advance() {
  if (!CanAdvance()) return;
  SetLesson(choice_.lesson + 1);
  stage_ = Stage::kChoosing;
}

}  // namespace vellicord
