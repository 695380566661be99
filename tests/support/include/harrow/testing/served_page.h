#ifndef HARROW_TESTING_SERVED_PAGE_H
#define HARROW_TESTING_SERVED_PAGE_H

// A served panel seen from outside: a loopback port kept busy by a listening socket of the
// test's own, the port of a page's URL, and the status a plain HTTP GET gets there (a raw socket,
// as a browser's first request; a watchdog of tens of seconds turns a silent server into a 0).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace harrow::testing {

class BusyPort {
 public:
  BusyPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~BusyPort() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  BusyPort(const BusyPort&) = delete;
  BusyPort& operator=(const BusyPort&) = delete;

  // 0 when no port could be taken.
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// The port of http://HOST:PORT/...; nothing when `url` is not of that form.
inline std::optional<std::uint16_t> port_of_url(const std::string& url) {
  const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0) {
    return std::nullopt;
  }
  const std::size_t slash = url.find('/', scheme.size());
  const std::size_t colon = url.rfind(':', slash);
  if (colon == std::string::npos || colon < scheme.size()) {
    return std::nullopt;
  }
  const std::string digits =
      url.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1);
  char* end = nullptr;
  const long port = std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || port < 1 || port > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(port);
}

// The status of GET `target` on 127.0.0.1:`port`: 0 when nothing answers (refused, closed, or
// silent past the watchdog).
inline int http_get_status(std::uint16_t port, const std::string& target = "/") {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    return 0;
  }
  timeval watchdog{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &watchdog, sizeof watchdog);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &watchdog, sizeof watchdog);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n";
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[512];
    while (reply.find("\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        break;
      }
      reply.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // HTTP/1.1 200 OK
  const std::string version = "HTTP/1.1 ";
  if (reply.compare(0, version.size(), version) != 0 || reply.size() < version.size() + 3) {
    return 0;
  }
  return std::atoi(reply.substr(version.size(), 3).c_str());
}

}  // namespace harrow::testing

#endif
