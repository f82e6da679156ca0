#include "radio/cwdaemon_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "playback/element_timeline.h"
#include "playback/text_feeder.h"

namespace vellicord {
namespace {

// How often the receiver looks whether it is to stop, and the keyer's tick
// (the window's send timer's).
constexpr int kPollMs = 50;
constexpr std::chrono::milliseconds kTick{10};
// Texts and tunes waiting to be keyed at most; beyond, a datagram is
// ignored (and counted), so that a client that floods the port cannot
// make the server grow.
constexpr std::size_t kMaxWaiting = 256;

}  // namespace

std::unique_ptr<CwdaemonServer> CwdaemonServer::Start(TCWSend& sender, SerialKeyLine* line,
                                                       const CwdaemonSettings& settings,
                                                       std::string* error) {
  const std::string where = settings.address + ":" + std::to_string(settings.port);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(settings.port));
  if (inet_pton(AF_INET, settings.address.c_str(), &address.sin_addr) != 1) {
    *error = "cannot listen on '" + settings.address + "': not an IPv4 address";
    return nullptr;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = "cannot listen on " + where + ": " + std::strerror(errno);
    return nullptr;
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    *error = "cannot listen on " + where + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return std::unique_ptr<CwdaemonServer>(
      new CwdaemonServer(sender, line, settings, fd, ntohs(address.sin_port)));
}

CwdaemonServer::CwdaemonServer(TCWSend& sender, SerialKeyLine* line,
                               const CwdaemonSettings& settings, int fd, int port)
    : sender_(sender), line_(line), settings_(settings), fd_(fd), port_(port) {
  values_.speed_wpm = std::clamp(settings.keying.Speed, double{kCwdaemonMinSpeedWpm},
                                 double{kCwdaemonMaxSpeedWpm});
  values_.tone_hz = settings.keying.Tone;
  start_values_ = values_;
  if (line_) {
    line_lead_ = line_->Ptt().lead;
    sender_.SetKeyLine(line_);
  }
  keyer_ = std::thread([this] { Key(); });
  receiver_ = std::thread([this] { Receive(); });
}

CwdaemonServer::~CwdaemonServer() {
  stop_ = true;
  ++generation_;
  cv_.notify_all();
  sender_.CloseDevice();  // a text in play ends after its tone
  receiver_.join();
  keyer_.join();
  if (line_) line_->HoldPtt(false);
  close(fd_);
}

CwdaemonCounts CwdaemonServer::Counts() const {
  std::lock_guard<std::mutex> l(mu_);
  return counts_;
}

bool CwdaemonServer::Busy() const {
  std::lock_guard<std::mutex> l(mu_);
  return playing_ || !jobs_.empty();
}

void CwdaemonServer::Receive() {
  std::vector<char> packet(kCwdaemonMaxPacket + 1);
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(fd_, packet.data(), packet.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) continue;
    Take(ParseCwdaemonPacket(std::string_view(packet.data(), static_cast<std::size_t>(n))), from);
  }
}

void CwdaemonServer::Take(const CwRequest& r, const sockaddr_in& from) {
  std::unique_lock<std::mutex> l(mu_);
  const bool queues = r.kind == CwRequestKind::kText || r.kind == CwRequestKind::kTune;
  if (r.kind == CwRequestKind::kInvalid || (r.kind == CwRequestKind::kExit && !settings_.allow_exit) ||
      (queues && jobs_.size() >= kMaxWaiting)) {
    ++counts_.ignored;
    return;
  }
  if (r.kind != CwRequestKind::kText) ++counts_.requests;
  switch (r.kind) {
    case CwRequestKind::kText: {
      Job job;
      job.pieces = SplitCwdaemonText(r.text);
      job.reply = std::move(reply_);
      reply_.reset();
      job.client = from;
      jobs_.push_back(std::move(job));
      cv_.notify_all();
      break;
    }
    case CwRequestKind::kReset:
      values_ = start_values_;
      ptt_delay_ms_ = -1;
      key_line_stale_ = true;
      break;
    case CwRequestKind::kSpeed:
      values_.speed_wpm = r.value;
      break;
    case CwRequestKind::kTone:
      values_.sound = r.value > 0;
      if (r.value > 0) values_.tone_hz = r.value;
      break;
    case CwRequestKind::kVolume:
      values_.volume = r.value;
      break;
    case CwRequestKind::kWeight:
      values_.weight = r.value;
      break;
    case CwRequestKind::kAbort: {
      jobs_.clear();
      reply_.reset();
      ++generation_;
      l.unlock();
      sender_.CloseDevice();  // after the tone in play; wrong state when idle
      return;
    }
    case CwRequestKind::kExit:
      exit_asked_ = true;
      break;
    case CwRequestKind::kPtt:
      if (line_) line_->HoldPtt(r.value == 1);
      break;
    case CwRequestKind::kTune: {
      Job job;
      job.tune = true;
      job.seconds = r.value;
      jobs_.push_back(std::move(job));
      cv_.notify_all();
      break;
    }
    case CwRequestKind::kPttDelay:
      ptt_delay_ms_ = r.value;
      key_line_stale_ = true;
      break;
    case CwRequestKind::kReply:
      reply_ = r.text;
      break;
    case CwRequestKind::kWordMode:
    case CwRequestKind::kDevice:
    case CwRequestKind::kPort:
    case CwRequestKind::kSsbWay:
    case CwRequestKind::kBandSwitch:
    case CwRequestKind::kSoundSystem:
    case CwRequestKind::kInvalid:
      break;  // taken, with nothing here to change
  }
}

KeyingCopy CwdaemonServer::KeyingFor(int speed_steps) const {
  KeyingParameters p = settings_.keying;
  p.Speed = std::clamp(values_.speed_wpm + speed_steps * kCwdaemonSpeedStepWpm,
                       double{kCwdaemonMinSpeedWpm}, double{kCwdaemonMaxSpeedWpm});
  p.EffectiveSpeed = 0;  // a transmitter keys plainly
  p.Tone = values_.tone_hz;
  p.ComputeLengths();
  KeyingCopy k = KeyingCopy::From(p);
  // Silence: the key line still keys, the sound card plays nothing.
  if (!values_.sound || values_.volume == 0) k.Tone = 0;
  // Weight: each mark longer by that share of a dot, each gap after it
  // shorter by as much, so the rhythm keeps its length.
  const double by_ms = p.DotLen * values_.weight / 100.0;
  k.DotLen += by_ms;
  k.DushLen += by_ms;
  k.MarkSpaceLen = std::max(0.0, k.MarkSpaceLen - by_ms);
  k.CharSpaceLen = std::max(0.0, k.CharSpaceLen - by_ms);
  k.WordSpaceLen = std::max(0.0, k.WordSpaceLen - by_ms);
  return k;
}

bool CwdaemonServer::Aborted(std::uint64_t generation) const {
  return stop_ || generation_.load() != generation;
}

void CwdaemonServer::Key() {
  std::unique_lock<std::mutex> l(mu_);
  for (;;) {
    cv_.wait(l, [&] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    playing_ = true;
    const std::uint64_t generation = generation_.load();
    if (key_line_stale_ && line_) {
      // The follower takes the key line's lead when it is given the line.
      line_->SetPttLead(ptt_delay_ms_ >= 0 ? std::chrono::milliseconds(ptt_delay_ms_) : line_lead_);
      sender_.SetKeyLine(line_);
    }
    key_line_stale_ = false;
    l.unlock();
    Play(job, generation);
    const bool keyed = !Aborted(generation);
    // As cwdaemon says it: "h", the text, a line end.
    if (keyed && job.reply) Reply("h" + *job.reply + "\r\n", job.client);
    l.lock();
    playing_ = false;
    if (keyed && !job.tune) ++counts_.texts;
    if (keyed && job.reply) ++counts_.replies;
  }
}

void CwdaemonServer::Play(const Job& job, std::uint64_t generation) {
  if (job.tune) {
    KeyingCopy k;
    {
      std::lock_guard<std::mutex> l(mu_);
      k = KeyingFor(0);
    }
    k.DotLen = job.seconds * 1000.0;
    if (job.seconds == 0 || Aborted(generation)) return;
    sender_.OpenDevice(0, k);
    sender_.PutElement(kDot);
    if (Aborted(generation)) sender_.CloseDevice();
    sender_.Drain();
    return;
  }
  // One playback for each run of pieces at one speed.
  for (std::size_t at = 0; at < job.pieces.size();) {
    std::size_t end = at;
    while (end < job.pieces.size() && job.pieces[end].speed_steps == job.pieces[at].speed_steps) ++end;
    KeyingCopy k;
    {
      std::lock_guard<std::mutex> l(mu_);
      k = KeyingFor(job.pieces[at].speed_steps);
    }
    if (Aborted(generation)) return;
    sender_.OpenDevice(0, k);
    for (; at < end && !Aborted(generation); ++at) {
      const CwTextPiece& piece = job.pieces[at];
      if (piece.kind == CwTextPiece::kHalfSpace) {
        sender_.PutElement(kHalfSpace);
        continue;
      }
      TextFeeder feeder(sender_, piece.text);
      while (!feeder.HandedOver() && sender_.DeviceOpen() && !Aborted(generation)) {
        if (!feeder.Tick()) std::this_thread::sleep_for(kTick);
      }
    }
    // A speed step within a word: the character space after the last
    // character goes with it, at its speed (the next playback starts with
    // its first tone).
    const std::size_t last = end - 1;
    if (end < job.pieces.size() && job.pieces[last].kind == CwTextPiece::kText &&
        !job.pieces[last].text.empty() && job.pieces[last].text.back() != ' ' &&
        !Aborted(generation)) {
      sender_.PutElement(kCharSpace);
    }
    at = end;
    if (Aborted(generation)) sender_.CloseDevice();
    sender_.Drain();  // wrong state once an abort has closed it
  }
}

void CwdaemonServer::Reply(const std::string& text, const sockaddr_in& to) {
  sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace vellicord
