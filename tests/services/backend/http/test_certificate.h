#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace dustup::services::backend::testing {

// A self-signed certificate for 127.0.0.1 (cert.pem, key.pem in `dir`), made by the
// openssl tool for one test only; the tool's chatter goes to openssl.txt beside them.
inline bool MakeCertificate(const std::filesystem::path& dir) {
  std::vector<std::string> argv{"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                "-keyout", (dir / "key.pem").string(), "-out", (dir / "cert.pem").string(),
                                "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string chatter = (dir / "openssl.txt").string();
  posix_spawn_file_actions_addopen(&actions, 2, chatter.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const bool spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace dustup::services::backend::testing
