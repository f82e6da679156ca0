// The speech engine's cost where the spoken answers are made: the live
// sender has the voice say each unit on the thread that queues the text
// (the window's, between ticks of its 10 ms timer), so what one answer
// takes to synthesise is what that thread waits. Prints, for each unit
// (the characters of the code table, generated groups, the word list's
// words): how many, the mean and the longest synthesis in ms, the mean
// length of the voice, and the same said again (from the engine's store).
// Then a render of 100 groups with answers against the plain render.
//
// Usage: vellicord-speech-bench [TABLE] [WORDS]
//        (defaults: ./Vellicord.dat, ./data/Vellicord-words.txt)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "model/code_table.h"
#include "model/spoken_answers.h"
#include "model/tone.h"
#include "render/cw_write.h"
#include "speech/speech_engine.h"

using namespace vellicord;

namespace {

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void Measure(SpeechEngine& engine, const char* what, const std::vector<std::string>& said) {
  for (int round = 0; round < 2; ++round) {
    double total = 0, longest = 0, voice_ms = 0;
    for (const std::string& s : said) {
      const auto began = std::chrono::steady_clock::now();
      const std::vector<std::int16_t> v = engine.Speak(s);
      const double took = Ms(std::chrono::steady_clock::now() - began);
      total += took;
      longest = std::max(longest, took);
      voice_ms += 1000.0 * static_cast<double>(v.size()) / kFrameRate;
    }
    const auto n = static_cast<double>(said.size());
    std::printf("%-12s %-6s %5zu said: synthesis mean %6.2f ms, longest %6.2f ms; voice %5.0f ms on average\n",
                what, round == 0 ? "first" : "again", said.size(), total / n, longest, voice_ms / n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string table_path = argc > 1 ? argv[1] : "Vellicord.dat";
  const std::string words_path = argc > 2 ? argv[2] : "data/Vellicord-words.txt";
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(table_path, &error) != kTableOk) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const auto began = std::chrono::steady_clock::now();
  std::unique_ptr<SpeechEngine> engine = SpeechEngine::Create(&error);
  if (!engine) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("engine made in %.1f ms\n", Ms(std::chrono::steady_clock::now() - began));

  std::vector<std::string> characters;
  for (const TextToken& t : SplitTokens("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,?/=+-()'\":;@![AR][SK]ｲﾛﾊﾆﾎﾍﾄ")) {
    if (!table.FindCode(t.token).empty()) characters.push_back(SpokenForm({t.token}, SpeakUnit::kChar));
  }
  Measure(*engine, "characters", characters);

  std::mt19937 rng(7);
  std::vector<std::string> groups;
  for (int i = 0; i < 100; ++i) {
    std::vector<std::string> g;
    for (int k = 0; k < 5; ++k) g.emplace_back(1, "KMRSUAPTLOWI.NJEF0Y,VG5/Q9ZH38B?427C1D6X"[rng() % 40]);
    groups.push_back(SpokenForm(g, SpeakUnit::kGroup));
  }
  Measure(*engine, "groups", groups);

  std::vector<std::string> words;
  std::ifstream in(words_path);
  for (std::string w; words.size() < 200 && in >> w;) words.push_back(w);
  if (!words.empty()) Measure(*engine, "words", words);

  // 100 groups rendered with a character's answer after each character.
  std::string text;
  for (int i = 0; i < 100; ++i) {
    for (int k = 0; k < 5; ++k) text += "KMRSUAPTLOWI.NJEF0Y,VG5/Q9ZH38B?427C1D6X"[rng() % 40];
    text += ' ';
  }
  for (const bool answers : {false, true}) {
    TCWWrite writer(table);
    writer.SetAnswers(engine.get(), {answers, kDefaultSpeakDelayMs, SpeakUnit::kChar});
    const auto t0 = std::chrono::steady_clock::now();
    const TCWWrite::RenderResult r =
        writer.Render("speech-bench.wav", text, KeyingCopy{}, {}, {}, nullptr);
    const double took = Ms(std::chrono::steady_clock::now() - t0);
    std::remove("speech-bench.wav");
    if (r.outcome != TCWWrite::RenderOutcome::kDone) {
      std::fprintf(stderr, "%s\n", r.error.c_str());
      return 1;
    }
    std::printf("render of 100 groups %-13s %7.1f s of audio in %7.1f ms\n",
                answers ? "with answers:" : "plain:",
                static_cast<double>(writer.FrameCount()) / kFrameRate, took);
  }
  return 0;
}
