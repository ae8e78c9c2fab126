// tess-rc [-I dir]... [--function NAME] [--depfile FILE] -o OUTPUT SCRIPT
// Compiles a resource script into a C++ source (see rc.h). Exit code 0 on success, 1 on
// an error in the script, 2 on bad arguments.
#include <cstdio>
#include <fstream>
#include <string>

#include "rc.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tess-rc [-I dir]... [--function NAME] [--depfile FILE] -o OUTPUT SCRIPT\n");
  return 2;
}

// Writes through a temporary file, so that an interrupted run leaves no half-written output.
bool WriteFile(const std::string& path, const std::string& text) {
  // The temporary file sits beside the target, so the rename stays within one directory.
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    // Flushing here reports a full disk or similar failure while the old output is still in place;
    // the destructor would swallow it. The block then closes the file before the rename.
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  tessrc::Options options;
  std::string output, depfile, script, function = "TessarineResources";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument whatever it looks like and moves i past it, so "-o -x" names an
    // output "-x". False means the option came last.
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
      // The joined form, -Idir. The bare -I has to be tested first, or it would add an empty
      // directory here.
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
  // EmitSource gets the bare file name: a/app.rc and b/app.rc both pass app.rc.
  std::string name = slash == std::string::npos ? script : script.substr(slash + 1);
  if (!WriteFile(output, tessrc::EmitSource(compiled, function, name))) {
    std::fprintf(stderr, "tess-rc: cannot write %s\n", output.c_str());
    return 1;
  }
  // Written last, so a failed output leaves the old dependency file alone. If this write fails,
  // the new output stays but the exit code is 1.
  if (!depfile.empty() && !WriteFile(depfile, tessrc::EmitDepfile(compiled, output, script))) {
    std::fprintf(stderr, "tess-rc: cannot write %s\n", depfile.c_str());
    return 1;
  }
  return 0;
}
