#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/fault_process.h"

// Two hosts on one machine: two network namespaces joined by a virtual cable, each end
// with an address of its own, and on request delay and loss on the cable (netem, from
// iproute2's tc). Making them needs root, or sudo without a password; Problem() says
// what is missing, in words a test can skip with. Through sudo, a process on a host is
// a child of sudo: end it with SIGTERM, which sudo passes on, not SIGKILL.
namespace dustup::testing {

class TwoHosts {
 public:
  static constexpr const char* kAddressA = "10.203.47.1";
  static constexpr const char* kAddressB = "10.203.47.2";

  // `tag` keeps the names of parallel tests apart.
  explicit TwoHosts(const std::string& tag) {
    const std::string base = "du" + std::to_string(getpid() % 100000) + tag;
    names_ = {base + "a", base + "b"};
    if (geteuid() != 0) {
      if (RunQuietly({"sudo", "-n", "true"}) != 0) {
        problem_ = "network namespaces need root or sudo without a password; run as root to cover two hosts";
        return;
      }
      sudo_ = {"sudo", "-n"};
      // What runs on a host runs as this user, so the files it makes stay ours.
      as_user_ = {"sudo", "-n", "-u", "#" + std::to_string(geteuid()), "--"};
    }
    if (!Ip({"netns", "add", names_[0]}) || !Ip({"netns", "add", names_[1]})) {
      problem_ = "\"ip netns add\" failed: this machine does not let us make network namespaces";
      return;
    }
    made_ = true;
    const std::string cable_a = base + "x", cable_b = base + "y";
    const bool linked = Ip({"link", "add", cable_a, "netns", names_[0], "type", "veth", "peer", "name", cable_b,
                            "netns", names_[1]}) &&
                        Up(0, cable_a, kAddressA) && Up(1, cable_b, kAddressB);
    if (!linked) problem_ = "a virtual cable between two network namespaces could not be made";
    cables_ = {cable_a, cable_b};
  }
  ~TwoHosts() {
    // Deleting a namespace removes its end of the cable, and with it the other end.
    if (!made_) return;
    Ip({"netns", "delete", names_[0]});
    Ip({"netns", "delete", names_[1]});
  }
  TwoHosts(const TwoHosts&) = delete;
  TwoHosts& operator=(const TwoHosts&) = delete;

  // Empty when both hosts stand and are linked.
  const std::string& Problem() const { return problem_; }

  // Each direction of the cable delays every packet by `delay_ms` (give or take
  // `jitter_ms`) and loses `loss_percent` of them. Empty, or why it cannot be done.
  std::string Impair(int delay_ms, int jitter_ms, double loss_percent) {
    for (int host = 0; host < 2; ++host) {
      std::vector<std::string> tc = Privileged(host);
      for (const std::string& word :
           {std::string("tc"), std::string("qdisc"), std::string("add"), std::string("dev"), cables_[host],
            std::string("root"), std::string("netem"), std::string("delay"), std::to_string(delay_ms) + "ms",
            std::to_string(jitter_ms) + "ms", std::string("loss"), std::to_string(loss_percent) + "%"}) {
        tc.push_back(word);
      }
      if (RunQuietly(tc) != 0) return "this kernel has no netem queueing discipline (sch_netem): no delay or loss";
    }
    return {};
  }

  // The words that run a command on host 0 or 1.
  std::vector<std::string> Prefix(int host) const {
    std::vector<std::string> words = Privileged(host);
    words.insert(words.end(), as_user_.begin(), as_user_.end());
    return words;
  }

 private:
  bool Ip(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words = sudo_;
    words.emplace_back("ip");
    words.insert(words.end(), arguments.begin(), arguments.end());
    return RunQuietly(words) == 0;
  }
  // The words that run a command on a host with the rights to change its network.
  std::vector<std::string> Privileged(int host) const {
    std::vector<std::string> words = sudo_;
    for (const char* word : {"ip", "netns", "exec"}) words.emplace_back(word);
    words.push_back(names_[static_cast<std::size_t>(host)]);
    return words;
  }
  bool Up(int host, const std::string& cable, const std::string& address) const {
    auto in = [&](std::vector<std::string> words) {
      std::vector<std::string> all = Privileged(host);
      all.insert(all.end(), words.begin(), words.end());
      return RunQuietly(all) == 0;
    };
    return in({"ip", "link", "set", "lo", "up"}) && in({"ip", "address", "add", address + "/24", "dev", cable}) &&
           in({"ip", "link", "set", cable, "up"});
  }

  std::vector<std::string> names_;
  std::vector<std::string> cables_;
  std::vector<std::string> sudo_;
  std::vector<std::string> as_user_;
  std::string problem_;
  bool made_ = false;
};

}  // namespace dustup::testing
