#include "speech/speech_engine.h"

#include <espeak-ng/speak_lib.h>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/text.h"
#include "model/tone.h"

namespace vellicord {
namespace {

// espeak-ng's one synthesiser and what it was started with; every call into
// the library is made holding the lock.
struct Synthesiser {
  std::mutex mu;
  bool up = false;
  std::string data_folder;   // as started; empty: the system's
  int rate_hz = 0;
  std::vector<short>* out = nullptr;  // where the callback puts samples
};

Synthesiser& TheSynthesiser() {
  static Synthesiser s;
  return s;
}

int OnSamples(short* samples, int count, espeak_EVENT*) {
  Synthesiser& s = TheSynthesiser();  // the lock is held by the caller of espeak_Synth
  if (samples != nullptr && count > 0 && s.out != nullptr) {
    s.out->insert(s.out->end(), samples, samples + count);
  }
  return 0;  // go on
}

char32_t CodePoint(std::string_view c) {
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(c[i])); };
  if (c.empty()) return 0;
  if (c.size() == 1) return b(0);
  if (c.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (c.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

bool IsKana(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) ||  // hiragana, katakana, the long vowel mark
         (c >= 0xFF61 && c <= 0xFF9F);    // half-width katakana and their marks
}

// Below this a sample counts as silence when the ends are trimmed (-44 dBFS).
constexpr int kSilence = 200;
// Kept before the first sound that passes it, so its onset is not cut
// (1 ms).
constexpr std::size_t kOnsetFrames = kFrameRate / 1000;

// To the program's rate through liquid-dsp's multi-stage resampler (reset
// for each text; its design is made once); the filter's delay is flushed
// with silence so that nothing of the end is lost.
std::vector<std::int16_t> ToFrameRate(const std::vector<short>& in, msresamp_rrrf q, float r) {
  msresamp_rrrf_reset(q);
  const auto flush = static_cast<std::size_t>(std::ceil(msresamp_rrrf_get_delay(q) / r)) + 8;
  std::vector<float> x(in.size() + flush, 0.0f);
  std::transform(in.begin(), in.end(), x.begin(), [](short s) { return static_cast<float>(s); });
  std::vector<float> y(static_cast<std::size_t>(std::ceil(static_cast<float>(x.size()) * r)) + 64);
  unsigned int produced = 0;
  msresamp_rrrf_execute(q, x.data(), static_cast<unsigned int>(x.size()), y.data(), &produced);
  y.resize(produced);
  // From the first to the last sound, at one level.
  float peak = 0;
  for (float v : y) peak = std::max(peak, std::abs(v));
  std::vector<std::int16_t> out;
  if (peak < kSilence) return out;
  const auto loud = [&](float v) { return std::abs(v) >= kSilence; };
  std::size_t first = static_cast<std::size_t>(std::find_if(y.begin(), y.end(), loud) - y.begin());
  const std::size_t last = y.size() - static_cast<std::size_t>(
                                          std::find_if(y.rbegin(), y.rend(), loud) - y.rbegin());
  first -= std::min(first, kOnsetFrames);
  const float gain = SpeechEngine::kPeakLevel / peak;
  out.reserve(last - first);
  for (std::size_t i = first; i < last; ++i) {
    out.push_back(static_cast<std::int16_t>(std::lround(y[i] * gain)));
  }
  return out;
}

}  // namespace

std::vector<SpeechRun> SplitByLanguage(std::string_view text) {
  std::vector<SpeechRun> runs;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t n = CharLength(text, pos);
    const std::string_view c = text.substr(pos, n);
    pos += n;
    const bool blank = c == " " || c == "\r" || c == "\n" || c == "\t";
    const SpeechLanguage language =
        IsKana(CodePoint(c)) ? SpeechLanguage::kJapanese : SpeechLanguage::kEnglish;
    if (runs.empty() || (!blank && runs.back().language != language)) {
      if (blank && runs.empty()) continue;
      runs.push_back({language, {}});
    }
    runs.back().text += c;
  }
  return runs;
}

std::unique_ptr<SpeechEngine> SpeechEngine::Create(std::string* error, const SpeechVoices& voices,
                                                   const std::filesystem::path& data_folder) {
  Synthesiser& s = TheSynthesiser();
  std::lock_guard<std::mutex> lock(s.mu);
  const std::string folder = data_folder.string();
  const auto missing = [&] {
    *error = "the speech synthesiser espeak-ng could not start: its data (" +
             (folder.empty() ? std::string("the package espeak-ng-data") : "'" + folder + "'") +
             ") is missing or unreadable";
  };
  // espeak-ng cannot be started again once it has been ended (its lock is
  // gone), so it is started once, over one data folder, and never ended; a
  // folder without its phoneme table never starts it.
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::is_regular_file(data_folder / "phontab", ec)) {
    missing();
    return nullptr;
  }
  if (s.up && s.data_folder != folder) {
    *error = "espeak-ng already speaks with the data in " +
             (s.data_folder.empty() ? std::string("the system's folder") : "'" + s.data_folder + "'");
    return nullptr;
  }
  if (!s.up) {
    // Without DONT_EXIT the library ends the process when its data is missing.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0,
                                       folder.empty() ? nullptr : folder.c_str(),
                                       espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
      missing();
      return nullptr;
    }
    espeak_SetSynthCallback(OnSamples);
    s.up = true;
    s.data_folder = folder;
    s.rate_hz = rate;
  }
  std::unique_ptr<SpeechEngine> engine(new SpeechEngine(s.rate_hz));
  engine->rate_ = static_cast<float>(kFrameRate) / static_cast<float>(s.rate_hz);
  engine->resampler_.reset(msresamp_rrrf_create(engine->rate_, 60.0f));
  if (espeak_SetVoiceByName(voices.english.c_str()) != EE_OK) {
    *error = "espeak-ng has no English voice ('" + voices.english + "')" +
             (folder.empty() ? std::string(": install the package espeak-ng-data")
                             : " in its data folder '" + folder + "'");
    return nullptr;
  }
  engine->english_ = voices.english;
  engine->japanese_ = voices.japanese;
  if (espeak_SetVoiceByName(voices.japanese.c_str()) != EE_OK) {
    engine->notes_.push_back("espeak-ng has no Japanese voice ('" + voices.japanese +
                             "'): kana are read by the English voice");
    engine->japanese_ = voices.english;
  }
  return engine;
}

void SpeechEngine::ResamplerDeleter::operator()(msresamp_rrrf_s* q) const {
  msresamp_rrrf_destroy(q);
}

const std::string& SpeechEngine::VoiceFor(SpeechLanguage language) const {
  return language == SpeechLanguage::kJapanese ? japanese_ : english_;
}

std::vector<std::int16_t> SpeechEngine::SynthesizeLocked(const std::string& voice,
                                                         const std::string& text) {
  Synthesiser& s = TheSynthesiser();
  std::vector<short> samples;
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) return {};
  s.out = &samples;
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
               nullptr);
  espeak_Synchronize();
  s.out = nullptr;
  return std::vector<std::int16_t>(samples.begin(), samples.end());
}

std::vector<std::int16_t> SpeechEngine::Speak(std::string_view text) {
  {
    std::lock_guard<std::mutex> lock(cache_mu_);
    if (auto it = cache_.find(text); it != cache_.end()) return it->second;
  }
  std::vector<short> joined;
  {
    Synthesiser& s = TheSynthesiser();
    std::lock_guard<std::mutex> lock(s.mu);
    for (const SpeechRun& run : SplitByLanguage(text)) {
      const std::vector<std::int16_t> part = SynthesizeLocked(VoiceFor(run.language), run.text);
      joined.insert(joined.end(), part.begin(), part.end());
    }
  }
  std::vector<std::int16_t> frames;
  {
    std::lock_guard<std::mutex> lock(resampler_mu_);
    frames = ToFrameRate(joined, resampler_.get(), rate_);
  }
  std::lock_guard<std::mutex> lock(cache_mu_);
  if (cached_samples_ + frames.size() > kCacheSamples) {
    cache_.clear();
    cached_samples_ = 0;
  }
  cached_samples_ += frames.size();
  cache_.emplace(std::string(text), frames);
  return frames;
}

}  // namespace vellicord
