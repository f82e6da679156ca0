#include "radio/hamlib_keyer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "test_util.h"

namespace vellicord {
namespace {

// A port nobody listens on just now.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

// Hamlib's rigctld with its dummy rig (model 1), its log in a file: it
// shows each request it takes.
class Rigctld {
 public:
  Rigctld(int port, const std::filesystem::path& log) {
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      const std::string p = std::to_string(port);
      execlp("rigctld", "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", p.c_str(), "-vvvvv",
             static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Rigctld() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
};

bool HaveRigctld() { return std::system("command -v rigctld >/dev/null 2>&1") == 0; }

// The rigctld of Hamlib takes the speed and the text, as its log shows;
// what cannot be opened is said with the rig.
TEST(HamlibKeyerTest, RigctldWithTheDummyRigTakesTheRequests) {
  if (!HaveRigctld()) GTEST_SKIP() << "rigctld (libhamlib-utils) is not installed";
  testing::TempDir dir;
  const int port = FreePort();
  std::string error;
  {
    Rigctld rigctld(port, dir / "rigctld.log");
    std::unique_ptr<HamlibKeyer> rig;
    for (int i = 0; i < 100 && !rig; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      rig = HamlibKeyer::Open(RigctldAt("127.0.0.1:" + std::to_string(port)), &error);
    }
    ASSERT_TRUE(rig) << error;
    EXPECT_EQ(rig->SetSpeed(28), "");
    EXPECT_EQ(rig->Send("CQ TEST DE N0CALL"), "");
    EXPECT_EQ(rig->Wait(), "");
    rig.reset();
  }
  const std::string log = testing::ReadFile(dir / "rigctld.log");
  EXPECT_NE(log.find("rig_send_morse entered"), std::string::npos) << log.substr(0, 2000);
  EXPECT_NE(log.find("CQ TEST DE N0CALL"), std::string::npos);
  EXPECT_NE(log.find("KEYSPD"), std::string::npos);

  EXPECT_FALSE(HamlibKeyer::Open(RigctldAt("127.0.0.1:" + std::to_string(FreePort())), &error));
  EXPECT_EQ(error.rfind("the rig (Hamlib model 2 on 127.0.0.1:", 0), 0u) << error;
  EXPECT_NE(error.find(") cannot be opened: "), std::string::npos) << error;
  EXPECT_FALSE(HamlibKeyer::Open({999999, "x"}, &error));
  EXPECT_EQ(error, "the rig (Hamlib model 999999 on x) cannot be opened: Hamlib has no such model");
}

}  // namespace
}  // namespace vellicord
