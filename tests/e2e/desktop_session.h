// The desktop game from outside, as its end-to-end tests and its benchmark meet it: a
// private X server of their own.
#pragma once

#include <string>

#include "support/process.h"

namespace e2e {

// Xvfb on a display that it picks itself, accepting connections once Start has returned,
// and gone with its object.
class XServer {
 public:
  struct Options {
    int width = 800;
    int height = 700;
    bool glx = true;      // false: without the GLX extension, as on a server that lacks it
    std::string logFile;  // where the server's output goes; empty: nowhere
    int timeoutMs = 20000;
  };

  XServer() = default;
  ~XServer() { Stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // False, with what went wrong in error, when the server did not start or did not take
  // connections within the timeout.
  bool Start(const Options& options, std::string& error);
  void Stop() { process_.Stop(); }
  bool Running() { return process_.Running(); }
  // ":N", once started.
  const std::string& display() const { return display_; }

 private:
  testsupport::ChildProcess process_;
  std::string display_;
};

}  // namespace e2e
