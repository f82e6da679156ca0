// A cwdaemon server: loggers send it texts and requests over UDP (see
// cwdaemon_protocol.h), and it keys the texts through the live sender, to
// the sound card and to the key line, if there is one. It listens on
// loopback unless told another address.
//
// The texts are keyed in the order they came, each at the speed, tone and
// weight in force when it begins ('+' and '-' step the speed within it).
// Requests take effect at once: an abort stops the text in play after its
// tone and drops the ones waiting; a PTT request holds the key line's PTT;
// a tune keys one tone of that many seconds; a reply request is answered
// ("h" and its text) once the next text has been keyed. An exit request
// ends the server only where it was allowed (ExitAsked), else it is
// refused, and counted with the datagrams that are not the protocol.
//
// Threads: Start, the destructor and the questions on any one thread; the
// server has two threads of its own (one receives, one keys, the sender's
// SendChar thread while it lives). The sender (and its code table) and the
// key line must outlive it; nothing else may open the sender's device
// meanwhile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

#include "model/keying.h"
#include "playback/cw_send.h"
#include "radio/cwdaemon_protocol.h"
#include "radio/serial_key_line.h"

namespace vellicord {

struct CwdaemonSettings {
  std::string address = "127.0.0.1";
  int port = kCwdaemonPort;  // 0: any free port
  bool allow_exit = false;
  // The start values, which a reset request goes back to: the speed, tone,
  // ratios and ramps (the speed held to cwdaemon's range).
  KeyingParameters keying;
};

// What the server has done so far. Any thread.
struct CwdaemonCounts {
  std::uint64_t texts = 0;     // texts keyed to their end
  std::uint64_t requests = 0;  // escape requests taken
  std::uint64_t ignored = 0;   // not the protocol, refused exits, texts beyond the queue's room
  std::uint64_t replies = 0;   // "h" replies sent
};

class CwdaemonServer {
 public:
  // Binds the socket and starts. Nullptr with *error ("cannot listen on
  // 127.0.0.1:6789: Address already in use") when it cannot.
  static std::unique_ptr<CwdaemonServer> Start(TCWSend& sender, SerialKeyLine* line,
                                               const CwdaemonSettings& settings,
                                               std::string* error);
  // Stops the keying after the tone in play, then the threads.
  ~CwdaemonServer();
  CwdaemonServer(const CwdaemonServer&) = delete;
  CwdaemonServer& operator=(const CwdaemonServer&) = delete;

  int Port() const { return port_; }
  CwdaemonCounts Counts() const;
  bool ExitAsked() const { return exit_asked_.load(); }
  // Whether a text or a tune is being keyed or waits.
  bool Busy() const;

 private:
  struct Job {
    bool tune = false;
    int seconds = 0;  // tune
    std::vector<CwTextPiece> pieces;
    std::optional<std::string> reply;
    sockaddr_in client{};
  };
  // What the requests set; guarded by mu_.
  struct Values {
    double speed_wpm;
    double tone_hz;
    int weight = 0;
    int volume = 70;
    bool sound = true;
  };

  CwdaemonServer(TCWSend& sender, SerialKeyLine* line, const CwdaemonSettings& settings, int fd,
                 int port);
  void Receive();
  void Take(const CwRequest& request, const sockaddr_in& from);
  void Key();
  void Play(const Job& job, std::uint64_t generation);
  KeyingCopy KeyingFor(int speed_steps) const;  // needs mu_
  bool Aborted(std::uint64_t generation) const;
  void Reply(const std::string& text, const sockaddr_in& to);

  TCWSend& sender_;
  SerialKeyLine* const line_;
  const CwdaemonSettings settings_;
  const int fd_;
  const int port_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  Values values_;
  Values start_values_;
  std::deque<Job> jobs_;
  bool playing_ = false;
  std::optional<std::string> reply_;  // for the next text
  int ptt_delay_ms_ = -1;             // -1: the key line's own lead
  std::chrono::milliseconds line_lead_{0};
  bool key_line_stale_ = false;       // a new lead for the key line's follower
  std::atomic<std::uint64_t> generation_{0};  // counts aborts
  std::atomic<bool> stop_{false};
  std::atomic<bool> exit_asked_{false};
  CwdaemonCounts counts_;

  std::thread receiver_;
  std::thread keyer_;
};

}  // namespace vellicord
