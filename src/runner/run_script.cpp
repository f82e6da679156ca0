/*
 * Turns a script's text into checked lines, then plays those lines on a session. Parsing stops at
 * the first bad line and yields no lines at all. While playing, the session's clock moves only as
 * Renderer renders blocks, and each block is handed to the frames callback. The end of the
 * operator's last sending is carried from line to line, because a +MS line measures its wait for
 * quiet from there.
 */
#include "runner/run_script.h"

#include <algorithm>

#include "sending/keying_decoder.h"
#include "model/numbers.h"

namespace vellicord {

namespace {

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// Runs of blanks between words come out as one space. With from past the last word the text is
// empty, which is how a line with nothing to send is found.
std::string Joined(const std::vector<std::string>& words, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < words.size(); ++i) text += (i > from ? " " : "") + words[i];
  return text;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The longest run a script may name: a day.
constexpr double kLongestRunMs = 24 * 3600 * 1000.0;

}  // namespace

std::optional<std::vector<ScriptLine>> ParseRunScript(std::string_view text, std::string* error) {
  std::vector<ScriptLine> lines;
  double last_ms = 0;
  int number = 0;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    // Words splits at spaces and tabs only, so a carriage return left here would become part of
    // the last word, as in "180\r".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string> words = Words(line);
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    const auto fail = [&](const std::string& why) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    ScriptLine s;
    s.line_number = number;
    std::string time = words[0];
    // A word is never empty, so time[0] exists. "+300" becomes after_quiet with ms 300, and
    // words[0] keeps the sign for the messages.
    s.after_quiet = time[0] == '+';
    if (s.after_quiet) time.erase(0, 1);
    const auto ms = ParseDecimal(time, 0, kLongestRunMs).Optional();
    if (!ms) return fail("a time in ms from 0 (or +MS after the band is quiet), not '" + words[0] + "'");
    s.ms = *ms;
    if (!s.after_quiet) {
      // Only times without a plus are compared, and equal ones pass. After "100 CQ" and "+300 TU",
      // a line at 50 is held against 100.
      if (s.ms < last_ms) return fail("the time " + words[0] + " is before the line above's");
      last_ms = s.ms;
    }
    const std::string action = words.size() > 1 ? Lower(words[1]) : "";
    if (action == "keys") {
      s.kind = ScriptLine::Kind::kKeys;
      // The time, the action and whole pairs make an even count of at least four; "0 keys 0 60
      // 120" has five words and is refused.
      if (words.size() < 4 || words.size() % 2 != 0) {
        return fail("keys takes pairs of a key-down and its key-up, ms");
      }
      double before = 0;
      for (std::size_t i = 2; i + 1 < words.size(); i += 2) {
        const auto down = ParseDecimal(words[i], 0, kLongestRunMs).Optional();
        const auto up = ParseDecimal(words[i + 1], 0, kLongestRunMs).Optional();
        // A key-down may equal the key-up before it, but a span must last longer than zero. In "0
        // 60 50 90" the second pair fails, as 50 is less than 60.
        if (!down || !up || *down < before || *up <= *down) {
          return fail("keys takes times in ms that go on, each key-up after its key-down, not '" +
                      words[i] + " " + words[i + 1] + "'");
        }
        s.keys.push_back({*down, *up});
        before = *up;
      }
    } else if (action == "log") {
      s.kind = ScriptLine::Kind::kLog;
      if (words.size() < 3) return fail("log takes a call and the exchange's fields");
      s.text = words[2];
      s.fields.assign(words.begin() + 3, words.end());
    } else if (action == "end") {
      s.kind = ScriptLine::Kind::kEnd;
      if (words.size() > 2) return fail("end takes nothing after it");
    } else {
      s.kind = ScriptLine::Kind::kSend;
      // A word that is no known action belongs to the text, so the text starts at word 1. Text
      // that itself begins with an action's name needs send written before it.
      s.text = Joined(words, action == "send" ? 2 : 1);
      if (s.text.empty()) return fail("nothing to send");
    }
    lines.push_back(std::move(s));
    if (end == text.size()) break;
  }
  return lines;
}

// Walks back from the newest event and passes over sendings with a negative station. PlayScript
// takes a negative result as nobody heard.
int LastHeard(const Runner& run) {
  const std::vector<RunnerEvent>& events = run.Events();
  for (auto e = events.rbegin(); e != events.rend(); ++e) {
    if (e->kind == RunnerEvent::Kind::kSent && e->station >= 0) return e->station;
  }
  return kOperator;
}

namespace {

// Renders blocks of the session until its clock reaches until_ms, or the
// run ends; false when a frame was refused.
class Renderer {
 public:
  Renderer(RunSession& s, const ScriptFrames& frames, const std::atomic<bool>* interrupted)
      : s_(s), frames_(frames), interrupted_(interrupted), block_(kBlockFrames) {}

  // A time already past renders nothing and counts as reached. The result is also true when the
  // run ends first, so callers check Over() afterwards. 500 ms is frame 22050: five blocks of 4096
  // and a last one of 1570.
  bool Until(double until_ms) {
    const std::int64_t until = std::llround(until_ms * kFrameRate / 1000);
    while (s_.FramesDone() < until && !Over()) {
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(kBlockFrames), until - s_.FramesDone()));
      if (!Block(n)) return false;
    }
    return true;
  }
  // From not_before_ms on, until the band is quiet; false with *waited_out
  // when it never is.
  bool UntilQuiet(double not_before_ms, bool* waited_out) {
    *waited_out = false;
    if (!Until(not_before_ms)) return false;
    const double give_up = s_.NowMs() + kLongestWaitMs;
    while (!Quiet() && !Over()) {
      if (s_.NowMs() >= give_up) {
        *waited_out = true;
        return false;
      }
      // Quiet is looked at between blocks, so short steps find it within about 10 ms; a full block
      // lasts about 93 ms.
      if (!Block(kQuietStepFrames)) return false;
    }
    return true;
  }
  bool Over() const { return s_.Finished() || (interrupted_ && interrupted_->load()); }

 private:
  static constexpr std::size_t kBlockFrames = 4096;
  static constexpr std::size_t kQuietStepFrames = 441;  // 10 ms

  bool Quiet() const { return s_.Mix().Sounding() == 0 && !s_.Mix().OperatorSounding(); }
  // n must not exceed kBlockFrames, the size block_ was given once for the whole run.
  bool Block(std::size_t n) {
    const std::span<std::int16_t> out = std::span<std::int16_t>(block_).first(n);
    s_.Render(out);
    return frames_(out);
  }

  RunSession& s_;
  const ScriptFrames& frames_;
  const std::atomic<bool>* interrupted_;
  std::vector<std::int16_t> block_;
};

}  // namespace

bool PlayScript(RunSession& session, const std::vector<ScriptLine>& lines, const CodeTable& table,
                const ScriptExpander& expand, const ScriptFrames& frames, ScriptedRun* run,
                std::string* error, const std::atomic<bool>* interrupted) {
  Renderer render(session, frames, interrupted);
  const auto failed = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const auto frame_refused = [&] { return failed("the band's sound could not be written"); };
  const auto heard_call = [&] {
    const int station = LastHeard(session.Run());
    return station < 0 ? std::string() : session.Run().Callers()[static_cast<std::size_t>(station)].station.call;
  };
  double operator_end_ms = 0;
  for (const ScriptLine& line : lines) {
    if (render.Over()) return true;
    double at = line.ms;
    if (line.after_quiet) {
      bool waited_out = false;
      // If the operator's sending ended at 5000, the search for quiet starts at 6500; with quiet
      // found at 7200, a +300 line acts at 7500. Before anything is sent the search starts at
      // 1500.
      if (!render.UntilQuiet(operator_end_ms + kAnswerMs, &waited_out)) {
        if (waited_out) {
          return failed("line " + std::to_string(line.line_number) + ": the band was never quiet");
        }
        if (!render.Over()) return frame_refused();
      }
      at += session.NowMs();
    }
    if (!render.Until(at)) return frame_refused();
    if (render.Over()) return true;
    // A long wait may have carried the clock past the line's time, so the line acts at the clock's
    // time, not in sound already rendered.
    at = session.NowMs();
    switch (line.kind) {
      case ScriptLine::Kind::kSend: {
        // The serial is one more than the contacts logged so far, so it stays the same until a log
        // line runs.
        const std::string text = expand(line.text, heard_call(), static_cast<int>(run->log.size()) + 1);
        const BandMix::Keyed keyed = session.SendText(text, at);
        run->sent.push_back({line.line_number, text, keyed.start_ms, keyed.end_ms});
        operator_end_ms = keyed.end_ms;
        break;
      }
      case ScriptLine::Kind::kKeys: {
        // Decoded as the sending page decodes a hand, from the operator's speed.
        DecoderStart start;
        // At 20 WPM this is 1200 / 20 = 60 ms.
        start.dot_ms = 1200.0 / session.Setup().operator_wpm;
        KeyingDecoder decoder(table, DecodeAlphabet::kLatin, start);
        for (const KeySpan& k : line.keys) {
          session.KeyDown(at + k.down_ms);
          session.KeyUp(at + k.up_ms);
          decoder.Key({at + k.down_ms, at + k.up_ms});
        }
        std::string text;
        // back() needs at least one span, which ParseRunScript ensures for a keys line.
        for (const DecodedChar& c : decoder.Poll(at + line.keys.back().up_ms)) text += c.text;
        for (const DecodedChar& c : decoder.Flush()) text += c.text;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (text.empty()) return failed("line " + std::to_string(line.line_number) + ": the keys decode to nothing");
        const double start_ms = at + line.keys.front().down_ms, end_ms = at + line.keys.back().up_ms;
        // The key spans already make the sound; this gives the run the decoded text and its times.
        session.SentKeyed(text, start_ms, end_ms);
        run->sent.push_back({line.line_number, text, start_ms, end_ms});
        operator_end_ms = end_ms;
        break;
      }
      case ScriptLine::Kind::kLog: {
        const int station = LastHeard(session.Run());
        const Caller* heard =
            station < 0 ? nullptr : &session.Run().Callers()[static_cast<std::size_t>(station)];
        LogEntry entry{at, line.text == "$CALL" || line.text == "$call" ? heard_call() : line.text, {}};
        for (const std::string& f : line.fields) {
          // One $SENT becomes all the fields of the station's exchange, so {"599", "7"} puts in
          // two. With nobody heard the word is kept as written.
          if ((f == "$SENT" || f == "$sent") && heard) {
            entry.exchange.insert(entry.exchange.end(), heard->exchange.begin(), heard->exchange.end());
          } else {
            entry.exchange.push_back(f);
          }
        }
        run->log.push_back(std::move(entry));
        break;
      }
      case ScriptLine::Kind::kEnd:
        return true;
    }
  }
  bool waited_out = false;
  // A band that never goes quiet is no failure here, unlike on a +MS line: the run still goes on
  // to its run-out.
  if (!render.UntilQuiet(operator_end_ms + kAnswerMs, &waited_out) && !waited_out && !render.Over()) {
    return frame_refused();
  }
  if (!render.Until(session.NowMs() + kRunOutMs)) return frame_refused();
  return true;
}

}  // namespace vellicord
