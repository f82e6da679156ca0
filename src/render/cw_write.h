// TCWWrite: renders text as keyed Morse tone into a sink (render/frame_sink.h):
// its own WAV file (PCM, 16-bit, two equal channels, 44,100 frames/s), or
// a compressed file's encoder handed to Render.
//
// Calling order: OpenFile, WriteText any number of times, CloseFile. The
// text may come in one call or one character per call; as long as nothing
// fails, both give the same file. Integer results: 0 success, 1 failure.
//
// The file is written to a temporary file beside the target and renamed
// over it only when CloseFile succeeds, so a failed or abandoned render
// never destroys an existing file of that name.
//
// Not thread-safe: one thread at a time drives it (the window's save runs
// it on a worker thread, the command line on its main thread), and the
// sink with it. The code table is read through the reference given at
// construction and must not change while a render runs.
//
// Band conditions (SetConditions, or Render's argument) take effect at the
// next OpenFile: plain ones (the default) keep the renderer's own exact
// path; otherwise the text is keyed through BandKeying (the fist's lengths,
// and the band stage where the sound changes); there OpenFile writes the
// band's lead-in before the text and CloseFile its tail after it (the
// stage's latency, so nothing of the text is cut, and the band fading out).
//
// Spoken answers (SetAnswers): each unit's spoken form is written after its
// code, its delay of silence first; the next code's gap follows the voice.
// Under band conditions the band sounds on under the voice, and the voice
// comes as far after the code's sound as the stage delays it. Without
// answers the file is what it always was, byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conditions/band_conditions.h"
#include "conditions/band_keying.h"
#include "model/code_table.h"
#include "model/keyer.h"
#include "model/keying.h"
#include "model/spoken_answers.h"
#include "model/tone.h"
#include "render/frame_sink.h"
#include "render/wave_file_sink.h"

namespace vellicord {

// The running clock of one mark or gap of length_ms: the number of frames
// it takes, stepping *time_ms by kFramePeriodMs until it reaches length_ms,
// bit for bit as the frame-by-frame loop of WriteMark and WriteGap does;
// then *time_ms -= length_ms. Stops after max_frames frames (leaving
// *time_ms meaningless). Takes whole runs of steps at once: microseconds
// for any length.
std::int64_t StepClock(double* time_ms, double length_ms, std::int64_t max_frames);

// The number of frames WriteText writes for text into a freshly opened file
// (the same running clock, gaps and lookups, without synthesis or file),
// so that a caller can refuse a text too long for one file before it
// creates the file. It walks the text once, in time proportional to its length. Counting
// stops early once past limit; any result above limit means "too long".
// Under conditions it counts the fist's lengths and, where the sound goes
// through the band stage, its lead-in and tail; with answers and a voice,
// their delays and what the voice says (each unit said once more here: a
// voice that keeps what it said gives it again at no cost).
// Pure; safe from any thread that may read the table.
std::int64_t CountTextFrames(const CodeTable& table, const KeyingCopy& keying,
                             std::string_view text, std::int64_t limit = kMaxWaveFrames,
                             const BandConditions& conditions = {},
                             const SpokenAnswers& answers = {}, AnswerVoice* voice = nullptr);


class TCWWrite {
 public:
  // frame_limit: the most frames one WAV file may take.
  explicit TCWWrite(const CodeTable& table, std::int32_t frame_limit = kMaxWaveFrames);
  TCWWrite(const TCWWrite&) = delete;
  TCWWrite& operator=(const TCWWrite&) = delete;
  ~TCWWrite();  // an open file is abandoned; the target stays as it was

  // Creates the WAV file (a temporary beside path) and writes a provisional
  // header.
  int OpenFile(const std::filesystem::path& path);
  // Appends one frame with sample in both channels; false on failure, when
  // the frame is not counted.
  bool WriteFrame(std::int16_t sample);
  // Hands over the last frames, completes the file and moves it into place.
  int CloseFile();
  // Drops the file being written (for an interrupted render).
  void AbandonFile();

  int WriteText(std::string_view text);

  enum class RenderOutcome { kDone, kCancelled, kFailed };
  struct RenderResult {
    RenderOutcome outcome;
    std::string error;  // why, naming the file (kFailed only)
  };
  // A whole render: takes keying as the renderer's copy, refuses a text
  // too long for the sink's file before the file exists, then opens path,
  // keys text one character per WriteText call and closes the file. Before
  // each character cancelled() is asked (a true answer abandons the file);
  // after each, progress(characters done) is told. A failed or cancelled
  // render leaves an existing file of that name as it was. Either function
  // may be empty. Runs on the caller's thread; both are called on it. The
  // frames go into sink, or without one into the renderer's WAV file. The
  // text is keyed under conditions (plain by default).
  RenderResult Render(const std::filesystem::path& path, std::string_view text,
                      const KeyingCopy& keying, const std::function<void(std::int64_t)>& progress,
                      const std::function<bool()>& cancelled, FrameSink* sink = nullptr,
                      const BandConditions& conditions = {});

  // The spoken answers of the next file and the voice that says them (the
  // voice must outlive the render; null, or answers off: none).
  void SetAnswers(AnswerVoice* voice, const SpokenAnswers& answers) {
    voice_ = voice;
    answers_ = answers;
  }
  bool Answering() const { return voice_ != nullptr && answers_.on; }

  // The band conditions of the next file (Render sets them from its own).
  void SetConditions(const BandConditions& conditions) { conditions_ = conditions; }
  const BandConditions& Conditions() const { return conditions_; }

  std::int16_t ToneSample(std::int32_t phase_index, double element_time_ms, double length_ms) const;
  bool WriteMark(double length_ms);
  bool WriteGap(double length_ms);

  // How WriteMark and WriteGap produce their frames. kTable, the default,
  // takes each frame's tone value from a table kept per tone (built as far
  // as the longest mark needs, up to kToneTableFrames) and appends runs of
  // frames to the buffer at once; kPerFrame computes every sample on its own
  // and hands it to WriteFrame. Both write the same bytes and fail at the
  // same frame; kPerFrame is the plain reference the tests compare with.
  enum class Synthesis { kTable, kPerFrame };
  void SetSynthesis(Synthesis synthesis) { synthesis_ = synthesis; }

  // The renderer's copy of the keying parameters.
  KeyingCopy Keying;

  // Frames of the current (or last) file: taken by the sink or waiting in
  // the buffer; a block the sink refused is not counted.
  std::int64_t FrameCount() const { return frame_count_; }
  const CodeTable& Table() const { return table_; }
  // Why the last failing call failed, naming the file.
  const std::string& ErrorText() const { return error_; }
  // The last failure was the frame limit of the sink's file.
  bool TooLong() const { return too_long_; }

 private:
  static constexpr std::int32_t kBufferFrames = 16384;  // 64 KiB of WAV frames
  // Longest run of a mark, from its first frame, the tone table covers;
  // frames past it are computed on their own.
  static constexpr std::int32_t kToneTableFrames = 1 << 18;  // 5.9 s

  // Begins a render into sink's file at path: clock, keyer, counts and
  // errors start afresh; 1 when the sink cannot create the file.
  int Open(FrameSink& sink, const std::filesystem::path& path);
  // Hands the buffered frames to the sink.
  bool Flush();
  // Frames that may be appended to the buffer now (at most up to the
  // buffer's end and the sink's frame limit); 0 when the next frame would
  // fail, the reason recorded as WriteFrame records it.
  std::int32_t Room();
  // Counts n frames just appended at the buffer's end; hands the buffer
  // over when it is full. False when the sink refuses it.
  bool Append(std::int32_t n);
  bool WriteMarkPerFrame(double length_ms);
  bool WriteGapPerFrame(double length_ms);
  // Makes the tone table hold Keying.Tone's values for phase indexes up to
  // the last frame of a mark of length_ms starting at phase_index and time_ms
  // (as far as kToneTableFrames allows).
  void PrepareToneTable(std::int32_t phase_index, double time_ms, double length_ms);

  const CodeTable& table_;
  // The renderer's own WAV file; it keeps the last file's sizes for the
  // next file's provisional header.
  WaveFileSink wave_;
  FrameSink* sink_ = nullptr;  // the file being written; none between renders
  std::int64_t frame_limit_ = 0;  // the sink's
  std::filesystem::path path_;
  std::int64_t frame_count_ = 0;  // frames accepted (buffered or taken)
  // Frames not yet handed to the sink.
  std::vector<std::int16_t> buffer_;
  std::int32_t buffered_ = 0;  // frames in buffer_
  bool write_failed_ = true;  // also while no file is open
  bool too_long_ = false;
  std::string error_;

  bool KeyElement(Element element, const TextToken& token);
  // Writes the answer said: the delay's silence (or band), then the voice.
  bool WriteAnswer(const std::string& said);
  // Keys element through band_ into the buffer.
  bool KeyBandElement(Element element);
  // Writes what band_ has left of the element (or lead-in or tail) begun.
  bool WriteBandPart();
  // Writes the band's tail after the text.
  bool WriteBandTail();

  BandConditions conditions_;
  std::unique_ptr<BandKeying> band_;  // the current file's, under conditions that are not plain

  AnswerVoice* voice_ = nullptr;
  SpokenAnswers answers_;
  bool answering_ = false;  // the current file's
  AnswerCutter cutter_;

  Keyer keyer_;  // tokens and the gap rule, carried on from call to call
  double element_time_ms_ = 0;   // since the nominal start of the element
  std::int32_t phase_index_ = 0;  // frames since the current mark began

  Synthesis synthesis_ = Synthesis::kTable;
  // The tone table: for phase index i, ToneWave(tone, i) and the sample of
  // that value at full amplitude. Rebuilt when Keying.Tone changes.
  std::uint64_t table_tone_bits_ = 0;  // the tone's bits; meaningful once the table is filled
  std::vector<double> tone_wave_;
  std::vector<std::int16_t> full_samples_;
};

}  // namespace vellicord
