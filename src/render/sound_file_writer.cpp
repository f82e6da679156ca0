/*
 * Encodes mono 16-bit samples with libsndfile on a second thread and puts the finished file in
 * place only at the end. Open prepares the libsndfile handle and starts the thread; Write collects
 * frames into fixed blocks and HandOver queues them; Run takes them off and encodes them, and
 * libsndfile passes its bytes through the Io callbacks to the AtomicFile. One mutex guards the
 * queue, the closing flag and the encoder's error, and one condition variable wakes both sides.
 * The handle belongs to the thread until Stop has joined it; after that Close or Abandon finishes
 * with it.
 */
#include "render/sound_file_writer.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>

#include "model/tone.h"
#include "render/resampler.h"

namespace vellicord {
namespace {

// 65,536 mono frames are 128 KiB and about 1.49 s at 44,100 a second, so a full queue of four
// blocks holds about 5.9 s of sound.
constexpr std::size_t kBlockFrames = 64 * 1024;
constexpr std::size_t kQueuedBlocks = 4;  // what Write may run ahead of the encoder

int SndFormat(AudioFormat format) {
  switch (format) {
    case AudioFormat::kOgg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case AudioFormat::kOpus: return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case AudioFormat::kFlac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFormat::kMp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case AudioFormat::kWav: break;
  }
  // kWav, and any value outside the enum, yields 0, which Open takes as unsupported before it
  // creates a file.
  return 0;
}

// libsndfile writes through these onto the AtomicFile's descriptor, so that
// the temporary file, its permissions and the final rename stay ours, and a
// failed write keeps its reason.
struct Io {
  AtomicFile* file = nullptr;
  bool failed = false;  // a write failed: file->Error() says why
};

// Measures by seeking to the end, then restores the offset: the descriptor has a single offset,
// which IoTell reports and from which later writes continue.
sf_count_t IoLength(void* user) {
  const int fd = static_cast<Io*>(user)->file->fd();
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, here, SEEK_SET);
  return end;
}

sf_count_t IoSeek(sf_count_t offset, int whence, void* user) {
  return ::lseek(static_cast<Io*>(user)->file->fd(), offset, whence);
}

sf_count_t IoRead(void* ptr, sf_count_t count, void* user) {
  const ssize_t n = ::read(static_cast<Io*>(user)->file->fd(), ptr, static_cast<std::size_t>(count));
  return n < 0 ? 0 : n;
}

sf_count_t IoWrite(const void* ptr, sf_count_t count, void* user) {
  Io* io = static_cast<Io*>(user);
  // After the first failure nothing more is written, so file->Error() keeps the original reason;
  // the 0 tells libsndfile of a short write.
  if (io->failed) return 0;
  if (!io->file->WriteAll(ptr, static_cast<std::size_t>(count))) {
    io->failed = true;
    return 0;
  }
  return count;
}

sf_count_t IoTell(void* user) {
  return ::lseek(static_cast<Io*>(user)->file->fd(), 0, SEEK_CUR);
}

}  // namespace

std::string AudioComment(const KeyingParameters& values) {
  char effective[48] = "";
  if (values.SpaceStretch() != 1) {
    std::snprintf(effective, sizeof effective, ", effective %g WPM", values.EffectiveSpeed);
  }
  char buf[128];
  std::snprintf(buf, sizeof buf, "Speed %g WPM%s, tone %g Hz", values.Speed, effective,
                values.Tone);
  return buf;
}

// Io points to the writer's file_, and libsndfile and the thread hold pointers into this object,
// so it must stay at one address and outlive both the handle and the thread.
struct SoundFileWriter::Encoder {
  Io io;
  SF_VIRTUAL_IO vio{IoLength, IoSeek, IoRead, IoWrite, IoTell};
  SNDFILE* sf = nullptr;
  bool resample = false;
  Resampler48k resampler;
  std::vector<float> resampled;

  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::vector<std::int16_t>> queue;  // guarded by mu
  bool closing = false;                         // guarded by mu
  bool failed = false;                          // guarded by mu
  std::string error;                            // guarded by mu; set once
  std::thread thread;

  std::string prefix;  // "cannot write 'FILE': "

  // Why the last libsndfile call failed, naming the file.
  std::string Reason() {
    return io.failed ? io.file->Error() : prefix + sf_strerror(sf);
  }

  // Encoder thread (or the producer once the thread has ended).
  bool Encode(const std::int16_t* samples, std::size_t count) {
    if (resample) {
      resampled.clear();
      resampler.Push(samples, count, &resampled);
      return WriteFloats();
    }
    const auto n = static_cast<sf_count_t>(count);
    return sf_write_short(sf, samples, n) == n;
  }
  bool WriteFloats() {
    const auto n = static_cast<sf_count_t>(resampled.size());
    return n == 0 || sf_write_float(sf, resampled.data(), n) == n;
  }

  // Pops under the lock but encodes outside it, so the producer can queue more meanwhile. Closing
  // ends the loop only once the queue is empty: with two blocks left, both are still encoded.
  void Run() {
    for (;;) {
      std::vector<std::int16_t> block;
      {
        std::unique_lock<std::mutex> l(mu);
        cv.wait(l, [&] { return !queue.empty() || closing; });
        if (queue.empty()) return;
        block = std::move(queue.front());
        queue.pop_front();
      }
      cv.notify_all();
      if (!Encode(block.data(), block.size())) {
        // The reason is fetched before taking the lock. The notify below releases a producer
        // waiting in HandOver, which no later pop would wake.
        const std::string why = Reason();
        std::lock_guard<std::mutex> l(mu);
        failed = true;
        error = why;
        queue.clear();
        cv.notify_all();
        return;
      }
    }
  }
};

SoundFileWriter::SoundFileWriter() = default;

SoundFileWriter::~SoundFileWriter() { Abandon(); }

void SoundFileWriter::Fail(const std::string& reason) {
  if (error_.empty()) error_ = reason;
}

bool SoundFileWriter::Open(const std::filesystem::path& path, const SoundFileSettings& settings) {
  Abandon();
  path_ = path;
  error_.clear();
  frames_ = 0;
  block_.clear();
  // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) about
  // "'" + std::string.
  std::string name(1, '\'');
  name += path.string();
  name += '\'';
  SF_INFO info{};
  info.channels = 1;
  info.samplerate = settings.format == AudioFormat::kOpus ? 48000 : kFrameRate;
  info.format = SndFormat(settings.format);
  // Checked before file_.Open, so an unsupported format leaves no temporary file.
  if (info.format == 0 || !sf_format_check(&info)) {
    error_ = "cannot write " + name + ": this build of libsndfile does not write " +
             std::string(FormatTitle(settings.format));
    return false;
  }
  if (!file_.Open(path)) {
    error_ = file_.Error();
    return false;
  }
  auto encoder = std::make_unique<Encoder>();
  encoder->io.file = &file_;
  encoder->prefix = "cannot write " + name + ": ";
  encoder->resample = settings.format == AudioFormat::kOpus;
  encoder->sf = sf_open_virtual(&encoder->vio, SFM_WRITE, &info, &encoder->io);
  if (encoder->sf == nullptr) {
    error_ = encoder->io.failed ? file_.Error()
                                : "cannot write " + name + ": " + sf_strerror(nullptr);
    file_.Abandon();
    return false;
  }
  const std::pair<int, const std::string*> tags[] = {{SF_STR_TITLE, &settings.title},
                                                     {SF_STR_ARTIST, &settings.artist},
                                                     {SF_STR_COMMENT, &settings.comment}};
  for (const auto& [id, text] : tags) {
    if (!text->empty()) sf_set_string(encoder->sf, id, text->c_str());
  }
  double quality = std::clamp(settings.quality, 0.0, 1.0);
  if (settings.format == AudioFormat::kOgg) {
    sf_command(encoder->sf, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  } else if (settings.format != AudioFormat::kFlac) {
    // Opus and MP3 count the other way: quality 0.8 becomes level 0.2.
    double level = 1.0 - quality;
    sf_command(encoder->sf, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  }
  encoder_ = std::move(encoder);
  Encoder* e = encoder_.get();
  e->thread = std::thread([e] { e->Run(); });
  block_.reserve(kBlockFrames);
  return true;
}

bool SoundFileWriter::HandOver(std::vector<std::int16_t> block) {
  Encoder& e = *encoder_;
  {
    std::unique_lock<std::mutex> l(e.mu);
    // Waits while four blocks are queued; a failure also ends the wait, because an encoder that
    // has stopped frees no more room.
    e.cv.wait(l, [&] { return e.queue.size() < kQueuedBlocks || e.failed; });
    if (e.failed) {
      Fail(e.error);
      return false;
    }
    e.queue.push_back(std::move(block));
  }
  e.cv.notify_all();
  return true;
}

bool SoundFileWriter::Write(const std::int16_t* samples, std::size_t count) {
  if (!encoder_) {
    if (error_.empty()) error_ = "no file is open";
    return false;
  }
  if (!error_.empty()) return false;
  // 100,000 frames given to an empty block_ hand over 65,536 and leave 34,464 for the next Write
  // or Close.
  while (count > 0) {
    const std::size_t n = std::min(count, kBlockFrames - block_.size());
    block_.insert(block_.end(), samples, samples + n);
    samples += n;
    count -= n;
    frames_ += static_cast<std::int64_t>(n);
    if (block_.size() == kBlockFrames) {
      std::vector<std::int16_t> full;
      full.reserve(kBlockFrames);
      full.swap(block_);
      if (!HandOver(std::move(full))) return false;
    }
  }
  return true;
}

// Ends the encoder thread after what is queued (or at once when abandoning).
void SoundFileWriter::Stop() {
  Encoder& e = *encoder_;
  {
    std::lock_guard<std::mutex> l(e.mu);
    // Set under the mutex, or Run could test its condition, miss the change and sleep through the
    // notify.
    e.closing = true;
  }
  e.cv.notify_all();
  if (e.thread.joinable()) e.thread.join();
}

bool SoundFileWriter::Close() {
  if (!encoder_) {
    if (error_.empty()) error_ = "no file is open";
    return false;
  }
  bool ok = error_.empty();
  if (ok && !block_.empty()) ok = HandOver(std::move(block_));
  block_.clear();
  Stop();
  Encoder& e = *encoder_;
  // The join in Stop makes the encoder's fields readable without the lock.
  if (ok && e.failed) {
    Fail(e.error);
    ok = false;
  }
  if (ok && e.resample) {
    e.resampled.clear();
    // The resampler's tail can only be fetched after the last block, so it is encoded here, on the
    // producer's thread.
    e.resampler.Finish(&e.resampled);
    if (!e.WriteFloats()) {
      Fail(e.Reason());
      ok = false;
    }
  }
  const int closed = sf_close(e.sf);
  e.sf = nullptr;
  // sf_close may still write through IoWrite, so both results count. Reason() needs the handle,
  // which is gone, so the text comes from the error number.
  if (ok && (closed != 0 || e.io.failed)) {
    Fail(e.io.failed ? file_.Error() : e.prefix + sf_error_number(closed));
    ok = false;
  }
  encoder_.reset();
  if (ok && !file_.Commit()) {
    Fail(file_.Error());
    ok = false;
  }
  if (!ok) file_.Abandon();
  return ok;
}

void SoundFileWriter::Abandon() {
  if (encoder_) {
    {
      std::lock_guard<std::mutex> l(encoder_->mu);
      // Dropping the queue lets the thread stop after at most the block in hand.
      encoder_->queue.clear();
    }
    Stop();
    // Closed before file_.Abandon, since libsndfile may still write its last bytes to the
    // descriptor.
    sf_close(encoder_->sf);
    encoder_.reset();
  }
  block_.clear();
  file_.Abandon();
}

}  // namespace vellicord
