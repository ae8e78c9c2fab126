// The debugger output: an in-memory sink that tests read, copied to stderr on request.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "handheld/runtime.h"
#include "runtime/debug.h"
#include "runtime/debugsink.h"
#include "runtime/nomemory.h"
#include "runtime/utf8.h"

namespace {

using handheld::DebugSink;
DebugSink& Sink() { return handheld::TheDebugSink(); }

// A long run must not grow the sink without bound; tests clear it long before this.
constexpr size_t kMaxSinkChars = size_t(1) << 20;

}  // namespace

void OutputDebugStringW(LPCWSTR text) try {
  if (text == nullptr) return;
  DebugSink& sink = Sink();
  std::u16string_view view(text);
  if (sink.text.size() + view.size() > kMaxSinkChars) {
    sink.text.erase(0, std::min(sink.text.size(), sink.text.size() + view.size() - kMaxSinkChars));
  }
  sink.text.append(view.substr(0, kMaxSinkChars));
  if (sink.toStderr) {
    std::string utf8 = handheld::Utf16ToUtf8(view);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
  }
} catch (const std::bad_alloc&) {
  handheld::OutOfMemory();
}

namespace handheld {

DebugSink& TheDebugSink() {
  static DebugSink* sink = [] {
    auto* s = new DebugSink();
    const char* env = std::getenv("HANDHELD_DEBUG");
    s->toStderr = env != nullptr && std::strcmp(env, "1") == 0;
    return s;
  }();
  return *sink;
}

void SetDebugToStderr(bool on) { Sink().toStderr = on; }
bool DebugToStderr() { return Sink().toStderr; }

}  // namespace handheld
