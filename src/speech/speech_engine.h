// SpeechEngine: text to speech through espeak-ng, synthesised into samples
// at the program's rate (mono 16-bit, 44,100 frames a second), never to a
// sound device of its own. The spoken answers of the renderer and the live
// sender come from it (it is their AnswerVoice), and so do the results the
// window may speak.
//
// Languages: a text is read in the language of its characters: kana (the
// full-width and half-width forms) by the Japanese voice, everything else
// by the English one, each run of one language with its own voice. A
// language whose voice espeak-ng's data lacks is read by the English voice
// instead, and Notes() says so once; without the English voice, or without
// espeak-ng's data at all, Create fails and says why.
//
// What Speak gives starts with the voice's first sound and ends with its
// last, at one level whatever the text: a caller places it exactly.
// Results are kept per text (up to kCacheSamples in all), so a practice
// text that repeats its characters synthesises each once.
//
// Threads: espeak-ng keeps one synthesiser for the whole process (its voice,
// its buffers, its callback) and is not reentrant, so it has one owner
// here: every call into it, from any engine, is made under one lock of the
// process. Create and Speak may be called from any thread; calls from
// several threads are taken one after another (a word takes some
// milliseconds to synthesise). Notes is the creating thread's until the
// engine is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/spoken_answers.h"

struct msresamp_rrrf_s;  // liquid-dsp's resampler

namespace vellicord {

enum class SpeechLanguage : std::int8_t { kEnglish, kJapanese };

// A stretch of text that one voice reads.
struct SpeechRun {
  SpeechLanguage language;
  std::string text;
};

// The text cut where its language changes (blanks go with the run before
// them); empty runs are left out.
std::vector<SpeechRun> SplitByLanguage(std::string_view text);

// The voice of each language, by espeak-ng's names.
struct SpeechVoices {
  std::string english = "en";
  std::string japanese = "ja";
};

class SpeechEngine final : public AnswerVoice {
 public:
  static constexpr std::size_t kCacheSamples = std::size_t{1} << 22;  // 95 s of speech
  // The level of every utterance's loudest sample.
  static constexpr int kPeakLevel = 24000;

  // The engine over espeak-ng's data folder (the espeak-ng-data folder
  // itself; empty: the system's). espeak-ng is started once for the
  // process, over the first folder that has its data; a later engine over
  // another folder is refused.
  // Null with *error saying why when it cannot speak at all.
  static std::unique_ptr<SpeechEngine> Create(std::string* error,
                                              const SpeechVoices& voices = {},
                                              const std::filesystem::path& data_folder = {});

  // What was missing and what reads in its place, one sentence each.
  const std::vector<std::string>& Notes() const { return notes_; }
  // The voice that reads language (the fallback's, where its own is missing).
  const std::string& VoiceFor(SpeechLanguage language) const;

  std::vector<std::int16_t> Speak(std::string_view text) override;

 private:
  explicit SpeechEngine(int rate_hz) : rate_hz_(rate_hz) {}
  // Synthesises text with voice at the synthesiser's rate (the process lock
  // held).
  std::vector<std::int16_t> SynthesizeLocked(const std::string& voice, const std::string& text);

  int rate_hz_;  // espeak-ng's output rate
  // To the program's rate: designed once, for each text reset (its own lock:
  // the synthesiser's is let go before it runs).
  struct ResamplerDeleter {
    void operator()(::msresamp_rrrf_s* q) const;
  };
  float rate_ = 1;  // the program's rate over espeak-ng's
  std::mutex resampler_mu_;
  std::unique_ptr<::msresamp_rrrf_s, ResamplerDeleter> resampler_;
  std::string english_, japanese_;
  std::vector<std::string> notes_;

  std::mutex cache_mu_;
  std::map<std::string, std::vector<std::int16_t>, std::less<>> cache_;
  std::size_t cached_samples_ = 0;
};

}  // namespace vellicord
