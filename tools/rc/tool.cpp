// The tool's command line: tess-rc [-I dir]... [--function NAME] [--depfile FILE] -o OUTPUT
// SCRIPT compiles a resource script into a C++ source (see rc.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "rc.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tess-rc [-I dir]... [--function NAME] [--depfile FILE] -o OUTPUT SCRIPT\n");
  return 2;
}

// Writes all of text to fd; false with errno on a failed write (a full disk).
bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Writes through a temporary file made beside the output with mkstemp (a new name of its
// own, opened with O_EXCL, so that nothing planted there is followed), then renamed into
// place: an interrupted or failed run leaves the old output or the new one whole, and no
// temporary file. An output that exists and is not a regular file (a FIFO, a device, a
// folder, a link) is refused, since the rename would replace it. why says what failed.
bool WriteFile(const std::string& path, const std::string& text, std::string& why) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why = "it exists and is not a regular file";
    return false;
  }
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  // Gone however this ends, unless renamed into place.
  struct Temporary {
    const std::string& path;
    bool renamed = false;
    ~Temporary() {
      if (!renamed) ::unlink(path.c_str());
    }
  } temporary{temp};
  // mkstemp makes the file for its owner alone; the output gets what a plain create gives.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, text);
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    error = errno;
    ok = false;
  }
  temporary.renamed = ok;
  if (!ok) why = std::strerror(error);
  return ok;
}

int RunOrThrow(int argc, char** argv) {
  tessrc::Options options;
  std::string output, depfile, script, function = "TessarineResources";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string dir;
    if (arg == "-I") {
      if (!value(dir)) return Usage();
      options.includeDirs.push_back(dir);
    } else if (arg.rfind("-I", 0) == 0) {
      options.includeDirs.push_back(arg.substr(2));
    } else if (arg == "-o") {
      if (!value(output)) return Usage();
    } else if (arg == "--depfile") {
      if (!value(depfile)) return Usage();
    } else if (arg == "--function") {
      if (!value(function)) return Usage();
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (script.empty()) {
      script = arg;
    } else {
      return Usage();
    }
  }
  if (script.empty() || output.empty()) return Usage();

  std::string text, why;
  if (!tessrc::ReadRegularFile(script, tessrc::kMaxScriptBytes, text, why)) {
    std::fprintf(stderr, "%s:1: cannot read the script: %s\n", script.c_str(), why.c_str());
    return 1;
  }
  tessrc::Script compiled;
  std::string error;
  if (!tessrc::CompileScript(text, script, options, compiled, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  size_t slash = script.rfind('/');
  std::string name = slash == std::string::npos ? script : script.substr(slash + 1);
  if (!WriteFile(output, tessrc::EmitSource(compiled, function, name), why)) {
    std::fprintf(stderr, "tess-rc: cannot write %s: %s\n", output.c_str(), why.c_str());
    return 1;
  }
  if (!depfile.empty() && !WriteFile(depfile, tessrc::EmitDepfile(compiled, output, script), why)) {
    std::fprintf(stderr, "tess-rc: cannot write %s: %s\n", depfile.c_str(), why.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

namespace tessrc {

int Main(int argc, char** argv) {
  try {
    return RunOrThrow(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("tess-rc: out of memory\n", stderr);
    return 1;
  }
}

}  // namespace tessrc
