#include "desktop_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

namespace e2e {

bool XServer::Start(const Options& options, std::string& error) {
  const std::string xvfb = testsupport::FindProgram("Xvfb");
  if (xvfb.empty()) {
    error = "no Xvfb on PATH (tools/setup.sh installs it)";
    return false;
  }
  // The server writes its display number to descriptor 3 once it accepts connections.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    error = "no pipe for the server's display number";
    return false;
  }
  std::vector<std::string> argv{
      xvfb,        "-displayfd", "3",
      "-nolisten", "tcp",        "-noreset",
      "-screen",   "0",          std::to_string(options.width) + "x" + std::to_string(options.height) + "x24"};
  if (!options.glx) argv.insert(argv.end(), {"-extension", "GLX"});
  const bool started = process_.Start(argv, {}, options.logFile, ready[1]);
  close(ready[1]);
  std::string number;
  if (started) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{ready[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c[16];
      const ssize_t n = read(ready[0], c, sizeof c);
      if (n <= 0) break;
      number.append(c, size_t(n));
    }
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    std::ifstream log(options.logFile);
    std::ostringstream text;
    if (!options.logFile.empty()) text << log.rdbuf();
    error = "the X server did not start: " + text.str();
    process_.Stop();
    return false;
  }
  display_.assign(1, ':').append(number, 0, number.find('\n'));  // not ":" + ...: GCC 12 -Wrestrict
  return true;
}

}  // namespace e2e
