// OnlineStandIn: runs the stand-in online service on loopback.
//
//   OnlineStandIn --state DIR [--bind 127.0.0.1] [--https-port N]
//                 [--availability-port N] [--presence-port N] [--status available|temporarily|unavailable]
//                 [--master-port N] [--list-port N] [--game-key KEY] [--hide-private]
//                 [--add-account NICK EMAIL]   (the password is read from standard input)
//                 [--write-settings PATH]      (the client settings for a copy of the game)
//                 [--serve]                    (serve until standard input closes)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "StandInMaster.h"
#include "StandInNatNeg.h"
#include "StandInServerList.h"

#include "OnlineStandIn.h"

// Reads the options into a configuration, starts the service with it, then carries out the jobs
// asked for in a fixed order: add an account, write the client settings, set the server list's
// address hiding, serve, stop. Standard input is shared: with an account to add, its first line is
// the password, and what follows only keeps a serving process alive. The exit code is 2 for a bad
// command line, 1 when starting, adding the account or writing the settings fails, and 0
// otherwise.
int main(int argc, char** argv) {
  standin::StandInConfig config;
  std::string nick, email, settingsPath;
  bool serve = false;
  bool hidePrivate = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the value after an option and moves the loop's own index past it, so the value is not
    // read as an option in turn. An option that stands last, such as a closing "--state", ends the
    // process with code 2.
    auto next = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "OnlineStandIn: %s needs a value\n", what);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--state") config.stateDir = next("--state");
    else if (a == "--bind") config.bindAddress = next("--bind");
    else if (a == "--https-port") config.httpsPort = static_cast<uint16_t>(std::atoi(next("--https-port").c_str()));
    else if (a == "--availability-port") config.availabilityPort = static_cast<uint16_t>(std::atoi(next("--availability-port").c_str()));
    else if (a == "--presence-port") config.presencePort = static_cast<uint16_t>(std::atoi(next("--presence-port").c_str()));
    else if (a == "--master-port") config.masterPort = static_cast<uint16_t>(std::atoi(next("--master-port").c_str()));
    else if (a == "--list-port") config.listPort = static_cast<uint16_t>(std::atoi(next("--list-port").c_str()));
    else if (a == "--game-key") config.gameSecretKey = next("--game-key");
    else if (a == "--hide-private") hidePrivate = true;
    else if (a == "--status") {
      const std::string s = next("--status");
      // Any word other than "unavailable" and "temporarily" selects available.
      config.availabilityStatus = s == "unavailable" ? standin::kStandInUnavailable
                                  : s == "temporarily" ? standin::kStandInTemporarily
                                                       : standin::kStandInAvailable;
    } else if (a == "--add-account") {
      // Two separate statements fix the order: the nick is taken first, then the email.
      nick = next("--add-account");
      email = next("--add-account");
    } else if (a == "--write-settings") settingsPath = next("--write-settings");
    else if (a == "--serve") serve = true;
    else {
      std::fprintf(stderr, "OnlineStandIn: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (config.stateDir.empty()) {
    std::fprintf(stderr, "OnlineStandIn: --state DIR is needed\n");
    return 2;
  }
  standin::OnlineStandIn service(config);
  if (!service.Start()) {
    std::fprintf(stderr, "OnlineStandIn: %s\n", service.Error().c_str());
    return 1;
  }
  if (!nick.empty()) {
    std::string password;
    // Read before the serving loop, so the password line is never swallowed by it.
    std::getline(std::cin, password);
    if (!service.AddAccount(nick, email, password)) {
      std::fprintf(stderr, "OnlineStandIn: the account could not be added\n");
      return 1;
    }
  }
  if (!settingsPath.empty() && !service.WriteClientSettings(settingsPath)) {
    std::fprintf(stderr, "OnlineStandIn: could not write %s\n", settingsPath.c_str());
    return 1;
  }
  service.ServerList().SetHidePrivateAddresses(hidePrivate);
  if (serve) {
    std::printf("OnlineStandIn: https on port %u, availability on port %u, presence on port %u, master on port %u, "
                "server list on port %u\n",
                service.HttpsPort(), service.AvailabilityPort(), service.PresencePort(), service.Master().Port(),
                service.ServerList().Port());
    // A piped stdout is buffered, and the loop below blocks; without the flush a parent process
    // would wait for the port numbers until the end.
    std::fflush(stdout);
    std::string line;
    // Lines are read and dropped; only the end of standard input ends serving.
    while (std::getline(std::cin, line)) {
    }
    // What the NAT-negotiation servers were told: one line per side.
    for (const standin::StandInNatReport& r : service.NatNeg().Reports())
      std::printf("OnlineStandIn: NAT negotiation %08x, client %d: %s\n", r.cookie, r.clientIndex,
                  r.success ? "connected" : "failed");
    std::fflush(stdout);
  }
  service.Stop();
  return 0;
}
