#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dustup::testing {

// A middle box on loopback: phones dial its ports, it forwards every TCP stream and UDP
// datagram to the server's ports and keeps a copy of each byte that crossed, both ways,
// as anyone on the path would see them (the payloads above UDP and TCP).
class WireTap {
 public:
  WireTap() = default;
  ~WireTap() { Stop(); }
  WireTap(const WireTap&) = delete;
  WireTap& operator=(const WireTap&) = delete;

  bool ForwardTcp(int listen_port, int target_port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (!Bind(s, listen_port) || listen(s, 64) != 0) return Fail(s);
    tcp_listeners_.push_back({s, target_port});
    return true;
  }

  bool ForwardUdp(int listen_port, int target_port) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (!Bind(s, listen_port)) return Fail(s);
    udp_listeners_.push_back({s, target_port});
    return true;
  }

  void Start() {
    thread_ = std::thread([this] { Run(); });
  }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& [fd, target] : tcp_listeners_) close(fd);
    for (auto& [fd, target] : udp_listeners_) close(fd);
    for (auto& [fd, other] : streams_) close(fd);
    for (auto& [fd, upstream] : upstreams_) close(fd);
    tcp_listeners_.clear();
    udp_listeners_.clear();
    streams_.clear();
    upstreams_.clear();
  }

  // Every byte seen so far, in the order it passed.
  std::string Seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  std::size_t TcpBytes() const { return tcp_bytes_.load(); }
  std::size_t UdpDatagrams(int listen_port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = datagrams_.find(listen_port);
    return it == datagrams_.end() ? 0 : it->second;
  }

 private:
  struct Upstream {
    int listener = -1;  // the tap's socket the phone dialled
    int listen_port = 0;
    sockaddr_in phone{};
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
  }
  static bool Bind(int s, int port) {
    sockaddr_in address = Loopback(port);
    return s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  static bool Fail(int s) {
    if (s >= 0) close(s);
    return false;
  }
  static int PortOf(int s) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }

  void Keep(const char* data, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.append(data, size);
  }

  void Run() {
    std::vector<char> buffer(256 * 1024);
    while (!stop_) {
      std::vector<pollfd> watched;
      for (auto& [fd, target] : tcp_listeners_) watched.push_back({fd, POLLIN, 0});
      for (auto& [fd, target] : udp_listeners_) watched.push_back({fd, POLLIN, 0});
      for (auto& [fd, other] : streams_) watched.push_back({fd, POLLIN, 0});
      for (auto& [fd, upstream] : upstreams_) watched.push_back({fd, POLLIN, 0});
      if (poll(watched.data(), watched.size(), 5) <= 0) continue;
      for (const pollfd& p : watched) {
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        Serve(p.fd, buffer);
      }
    }
  }

  void Serve(int fd, std::vector<char>& buffer) {
    for (auto& [listener, target] : tcp_listeners_) {
      if (listener != fd) continue;
      const int phone = accept(fd, nullptr, nullptr);
      if (phone < 0) return;
      const int server = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address = Loopback(target);
      if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(phone);
        close(server);
        return;
      }
      streams_[phone] = server;
      streams_[server] = phone;
      return;
    }
    for (auto& [listener, target] : udp_listeners_) {
      if (listener != fd) continue;
      sockaddr_in phone{};
      socklen_t length = sizeof phone;
      const ssize_t got = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&phone), &length);
      if (got < 0) return;
      Keep(buffer.data(), static_cast<std::size_t>(got));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++datagrams_[PortOf(fd)];
      }
      send(UpstreamFor(fd, target, phone), buffer.data(), static_cast<std::size_t>(got), 0);
      return;
    }
    if (auto it = upstreams_.find(fd); it != upstreams_.end()) {
      const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
      if (got < 0) return;
      Keep(buffer.data(), static_cast<std::size_t>(got));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++datagrams_[it->second.listen_port];
      }
      sendto(it->second.listener, buffer.data(), static_cast<std::size_t>(got), 0,
             reinterpret_cast<const sockaddr*>(&it->second.phone), sizeof it->second.phone);
      return;
    }
    if (auto it = streams_.find(fd); it != streams_.end()) {
      const int other = it->second;
      const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
      if (got <= 0) {
        close(fd);
        close(other);
        streams_.erase(fd);
        streams_.erase(other);
        return;
      }
      Keep(buffer.data(), static_cast<std::size_t>(got));
      tcp_bytes_ += static_cast<std::size_t>(got);
      for (ssize_t sent = 0; sent < got;) {
        const ssize_t n = send(other, buffer.data() + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += n;
      }
    }
  }

  // One socket towards the server for each phone's address, so the server tells phones apart.
  int UpstreamFor(int listener, int target, const sockaddr_in& phone) {
    for (auto& [fd, upstream] : upstreams_) {
      if (upstream.listener == listener && upstream.phone.sin_port == phone.sin_port &&
          upstream.phone.sin_addr.s_addr == phone.sin_addr.s_addr) {
        return fd;
      }
    }
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = Loopback(target);
    connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    upstreams_[s] = {listener, PortOf(listener), phone};
    return s;
  }

  std::vector<std::pair<int, int>> tcp_listeners_, udp_listeners_;  // socket, target port
  std::map<int, int> streams_;                                       // socket, its other end
  std::map<int, Upstream> upstreams_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> tcp_bytes_{0};
  mutable std::mutex mutex_;
  std::string seen_;
  std::map<int, std::size_t> datagrams_;
};

}  // namespace dustup::testing
