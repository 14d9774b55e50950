// A small HTTP server on loopback for the HTTP engine's tests: each
// accepted connection gets the next scripted answer, byte for byte, and
// every request received is kept for the test to look at.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pl/net.h"

namespace olstest {

struct ScriptedAnswer {
  std::string bytes;
  bool keepOpen = false;  // wait for the client to close rather than closing
};

// Serves one connection at a time on its own thread, so answers go out in the order of the Add
// calls, whatever the request says. m_lock guards the script and the kept requests, which the test
// and the server thread share.
class ScriptedHttpServer {
 public:
  ScriptedHttpServer() {
    pl::NetStartup();
    m_listen = pl::SocketCreateTcp();
    pl::SocketSetReuseAddr(m_listen, true);
    // Port 0 lets the system pick a free port, which is read back below for Port and Url.
    pl::SocketBind(m_listen, pl::MakeSockAddr(0x7F000001u, 0));
    pl::SocketListen(m_listen, 16);
    pl::SockAddrIn local;
    pl::SocketGetLocalAddr(m_listen, &local);
    m_port = pl::NetToHost16(local.port);
    // Started last, when the socket listens and the members that Run uses are constructed.
    m_thread = std::thread([this] { Run(); });
  }
  // The thread is joined before the listening socket closes, since Run still polls it until it
  // sees m_stop.
  ~ScriptedHttpServer() {
    m_stop = true;
    m_thread.join();
    pl::SocketClose(m_listen);
    pl::NetCleanup();
  }

  uint16_t Port() const { return m_port; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

  void Add(const std::string& bytes, bool keepOpen = false) {
    std::lock_guard<std::mutex> g(m_lock);
    m_script.push_back({bytes, keepOpen});
  }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_requests;
  }

 private:
  void Run() {
    while (!m_stop) {
      // The 50 ms limit lets the loop notice m_stop when no client comes.
      if (!(pl::SocketPoll(m_listen, pl::kReadyRead, 50) & pl::kReadyRead)) continue;
      pl::NetError err;
      pl::Socket c = pl::SocketAccept(m_listen, nullptr, &err);
      if (c == pl::kInvalidSocket) continue;
      Serve(c);
      pl::SocketClose(c);
    }
  }

  // Reads one request (head, then the body its length announces).
  std::string ReadRequest(pl::Socket c) {
    std::string in;
    // Bounds the wait for a stalled client; whatever has arrived by then is returned.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t need = std::string::npos;
    while (!m_stop && std::chrono::steady_clock::now() < deadline) {
      if (need == std::string::npos) {
        const size_t end = in.find("\r\n\r\n");
        if (end != std::string::npos) {
          size_t length = 0;
          const size_t cl = in.find("Content-Length: ");
          if (cl != std::string::npos && cl < end) length = std::stoul(in.substr(cl + 16));
          // Total bytes to expect: a head ending at 100 with a length of 20 needs 124, counting
          // the 4 bytes of the blank line. Without a length the request ends with its head.
          need = end + 4 + length;
        }
      }
      if (need != std::string::npos && in.size() >= need) break;
      if (!(pl::SocketPoll(c, pl::kReadyRead, 50) & pl::kReadyRead)) continue;
      char buf[4096];
      pl::NetError err;
      const int n = pl::SocketRecv(c, buf, sizeof(buf), &err);
      if (n <= 0) break;
      in.append(buf, static_cast<size_t>(n));
    }
    return in;
  }

  void Serve(pl::Socket c) {
    const std::string request = ReadRequest(c);
    ScriptedAnswer answer;
    {
      std::lock_guard<std::mutex> g(m_lock);
      // Kept before the answer is sent, so a client that has its answer can already find its
      // request in Requests.
      m_requests.push_back(request);
      if (m_script.empty()) {
        answer.bytes = "HTTP/1.1 500 Unscripted\r\nContent-Length: 0\r\n\r\n";
      } else {
        answer = m_script.front();
        m_script.pop_front();
      }
    }
    size_t sent = 0;
    // A send may take only part of the bytes, so the rest is offered again from sent onwards.
    while (sent < answer.bytes.size()) {
      pl::NetError err;
      const int n = pl::SocketSend(c, answer.bytes.data() + sent, answer.bytes.size() - sent, &err);
      if (n < 0) return;
      sent += static_cast<size_t>(n);
    }
    if (!answer.keepOpen) return;
    // Open until the client lets go (or the server stops).
    while (!m_stop) {
      if (!(pl::SocketPoll(c, pl::kReadyRead, 50) & pl::kReadyRead)) continue;
      char buf[256];
      pl::NetError err;
      // Further bytes are read and dropped; 0 or less means the client closed or the read failed.
      if (pl::SocketRecv(c, buf, sizeof(buf), &err) <= 0) return;
    }
  }

  pl::Socket m_listen = pl::kInvalidSocket;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_lock;
  std::deque<ScriptedAnswer> m_script;
  std::vector<std::string> m_requests;
};

}  // namespace olstest
