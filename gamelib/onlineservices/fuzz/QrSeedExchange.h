// Seeds of the query-reporting and query-answer targets, made by the two
// sides the game runs: the browser's query engine sends its real queries,
// and query reporting answers them, over loopback UDP to a socket of the
// writer's that catches each datagram.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "gamelib/onlineservices/browser/QueryEngine.h"
#include "gamelib/onlineservices/qr/QueryReporting.h"
#include "pl/net.h"
#include "pl/time.h"

namespace qrseeds {

// A loopback socket that catches what is sent to it.
struct Catcher {
  pl::Socket socket = pl::kInvalidSocket;
  pl::SockAddrIn address;

  bool Open() {
    pl::NetStartup();
    socket = pl::SocketCreateUdp();
    return socket != pl::kInvalidSocket && pl::SocketBind(socket, pl::MakeSockAddr(0x7F000001u, 0)) &&
           pl::SocketGetLocalAddr(socket, &address);
  }
  // The next datagram, waited for up to 3 s; empty when none came.
  std::vector<uint8_t> Next() {
    const uint32_t start = pl::TickCount();
    uint8_t buffer[2048];
    while (pl::TickCount() - start < 3000) {
      if (!(pl::SocketPoll(socket, pl::kReadyRead, 100) & pl::kReadyRead)) continue;
      pl::SockAddrIn from;
      pl::NetError err = pl::kNetOk;
      const int n = pl::SocketRecvFrom(socket, buffer, sizeof buffer, &from, &err);
      if (n > 0) return std::vector<uint8_t>(buffer, buffer + n);
    }
    return {};
  }
};

// The query the engine sends a server for the kind (basic with the given
// keys, or full); empty when none came.
inline std::vector<uint8_t> QueryOf(Catcher& catcher, int kind, std::initializer_list<uint8_t> basicKeys) {
  OnlineSvc::QueryEngine engine;
  if (!OnlineSvc::QueryEngineInit(&engine, 10, 1, true, nullptr, nullptr)) return {};
  for (uint8_t key : basicKeys) engine.basicKeys[engine.basicCount++] = key;
  auto server = std::make_shared<OnlineSvc::SBServer>();
  server->publicIp = catcher.address.addr;
  server->publicPort = catcher.address.port;
  server->flags = 0x01;
  OnlineSvc::QueryEngineUpdateServer(&engine, server, false, kind, false);
  std::vector<uint8_t> query = catcher.Next();
  OnlineSvc::QueryEngineClose(&engine);
  return query;
}

// Query reporting of a small session (two players, two teams) on a
// loopback socket: its answers fit one datagram.
inline void ReportSmallSession() {
  static const bool ready = [] {
    pl::NetStartup();
    const pl::Socket s = pl::SocketCreateUdp();
    pl::SocketBind(s, pl::MakeSockAddr(0x7F000001u, 0));
    pl::SocketSetNonBlocking(s, true);
    OnlineSvc::QrCallbacks cb;
    cb.serverKey = [](int id, OnlineSvc::QrBuffer* out, void*) {
      out->AddString(id == 1 ? "Sunday ride" : id == 8 ? "testring" : std::to_string(id).c_str());
    };
    cb.playerKey = [](int id, int index, OnlineSvc::QrBuffer* out, void*) {
      out->AddString(id == 1 ? (index ? "Guest" : "Hostess") : std::to_string(index * 10 + id).c_str());
    };
    cb.teamKey = [](int id, int index, OnlineSvc::QrBuffer* out, void*) { out->AddInt(id + index); };
    cb.keyList = [](int kind, OnlineSvc::QrKeyList* keys, void*) {
      for (int id : kind == OnlineSvc::kQrServerKeys ? std::vector<int>{1, 5, 8, 60} : std::vector<int>{1, 4})
        keys->Add(id);
    };
    cb.count = [](int, void*) { return 2; };
    return OnlineSvc::QrInit(nullptr, s, 4242, "qrb09pc", "Hq7Vd2", false, false, cb) == OnlineSvc::kQrOk;
  }();
  (void)ready;
}

// Query reporting's answer to the query, sent from the catcher's address.
inline std::vector<uint8_t> AnswerTo(Catcher& catcher, const std::vector<uint8_t>& query) {
  ReportSmallSession();
  OnlineSvc::QrProcessPacket(nullptr, query.data(), query.size(), catcher.address);
  return catcher.Next();
}

}  // namespace qrseeds
