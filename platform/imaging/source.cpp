// Byte sources for the decoders and the format sniffer; the decoders' large buffers.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "device/device.h"
#include "device/stop.h"
#include "imaging/decoder.h"
#include "runtime/nomemory.h"

namespace handheld::imaging {

// Hands bytes to the decoders from the put-back buffer first, then from the window between cur_
// and end_, which Refill replaces through the source's own Fetch once it is used up. Read, Skip
// and NextChunk take from both in that order and add what they took to bytesRead_, while Unread
// puts bytes in front and takes them off that count. Beside the sources stand the size bound, the
// huge-page advice for big buffers and the telling of formats by their leading bytes.
bool WithinBound(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxSidePx && height <= kMaxSidePx &&
         uint64_t(width) * uint64_t(height) <= kMaxPixels;
}

bool WithinRatio(uint64_t pixels, uint64_t bytes, uint64_t pixelsPerByte) {
  if (pixels <= kRatioFreePixels) return true;
  if (pixelsPerByte == 0) return false;
  return pixels / pixelsPerByte + (pixels % pixelsPerByte != 0 ? 1 : 0) <= bytes;
}

namespace {

// A stop request (device/stop.h) abandons a decode wherever it is: every chunk the decoder
// pulls and every step of its work ask, and the device has its chance to see a stop that
// only it can see.
bool StopAsked() {
  CurrentDevice().PollStop();
  return StopRequested();
}

}  // namespace

uint64_t MemoryRuleBytes(uint64_t bytesRead) {
  // A source delivers at most kMaxInputBytes, so this cannot overflow.
  return kRuleBaseBytes + kRuleBytesPerByte * std::min(bytesRead, kMaxInputBytes);
}

bool WithinMemoryRule(uint64_t bytes, uint64_t bytesRead) { return bytes <= MemoryRuleBytes(bytesRead); }

bool WithinTimeRule(uint64_t costNs, uint64_t bytesRead) {
  if (costNs <= kRuleBaseNs) return true;
  // Whole MiB and the rest, so that nothing overflows for any size a source delivers.
  const uint64_t allowed =
      kRuleBaseNs + (bytesRead >> 20) * kRuleNsPerMiB + ((bytesRead & ((uint64_t(1) << 20) - 1)) * kRuleNsPerMiB >> 20);
  return costNs <= allowed;
}

bool ByteSource::Progress(uint64_t work) {
  if (abandoned_) return false;
  if (StopAsked()) {
    Abandon();
    return false;
  }
  workSinceReport_ += work;
  return Report();
}

bool ByteSource::Report() {
  if (workSinceReport_ < kProgressStepWork && bytesSinceReport_ < kProgressStepBytes) return true;
  workSinceReport_ = 0;
  bytesSinceReport_ = 0;
  if (hook_ == nullptr || hook_(hookContext_)) return true;
  Abandon();
  return false;
}

void ByteSource::Abandon() {
  abandoned_ = true;
  ended_ = true;
  cur_ = end_ = nullptr;
  unreadPos_ = unreadEnd_ = 0;
}

void AdviseLargePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
  if (data == nullptr || bytes < 4 * kLargePage) return;
  // The start is rounded up and the end down, so that only whole 2 MB pages inside the buffer are
  // advised: one from 3 MB to 13 MB is advised from 4 MB to 12 MB.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLargePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

bool ByteSource::Refill() {
  if (cur_ != end_) return true;
  if (ended_) return false;
  if (StopAsked()) {
    Abandon();
    return false;
  }
  const uint8_t* data = nullptr;
  size_t size = bytesFetched_ < kMaxInputBytes ? Fetch(data) : 0;
  if (size == 0 || data == nullptr) {
    ended_ = true;
    cur_ = end_ = nullptr;
    return false;
  }
  bytesFetched_ += size;
  bytesSinceReport_ += size;
  // The hook may abandon the decode here: the chunk just fetched is then never delivered.
  if (!Report()) return false;
  cur_ = data;
  end_ = data + size;
  return true;
}

size_t ByteSource::Read(void* dst, size_t size) {
  uint8_t* out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < size) {
    if (unreadPos_ < unreadEnd_) {
      size_t n = std::min(size - done, unreadEnd_ - unreadPos_);
      std::memcpy(out + done, unread_ + unreadPos_, n);
      unreadPos_ += n;
      done += n;
      continue;
    }
    if (!Refill()) break;
    size_t n = std::min(size - done, size_t(end_ - cur_));
    std::memcpy(out + done, cur_, n);
    cur_ += n;
    done += n;
  }
  bytesRead_ += done;
  return done;
}

uint64_t ByteSource::Skip(uint64_t size) {
  uint64_t done = 0;
  while (done < size) {
    if (unreadPos_ < unreadEnd_) {
      size_t n = size_t(std::min<uint64_t>(size - done, unreadEnd_ - unreadPos_));
      unreadPos_ += n;
      done += n;
      continue;
    }
    if (!Refill()) break;
    size_t n = size_t(std::min<uint64_t>(size - done, uint64_t(end_ - cur_)));
    cur_ += n;
    done += n;
  }
  bytesRead_ += done;
  return done;
}

const uint8_t* ByteSource::NextChunk(size_t& size) {
  if (unreadPos_ < unreadEnd_) {
    size = unreadEnd_ - unreadPos_;
    const uint8_t* data = unread_ + unreadPos_;
    unreadPos_ = unreadEnd_ = 0;
    bytesRead_ += size;
    return data;
  }
  if (!Refill()) {
    size = 0;
    return nullptr;
  }
  const uint8_t* data = cur_;
  size = size_t(end_ - cur_);
  // The whole window counts as used, but its bytes must last until the next Fetch, which for a
  // CallbackSource writes over the same buffer.
  cur_ = end_;
  bytesRead_ += size;
  return data;
}

void ByteSource::Unread(const uint8_t* data, size_t size) {
  // Whatever is still waiting in the put-back buffer goes after the new bytes.
  size_t pending = unreadEnd_ - unreadPos_;
  size = std::min(size, kMaxUnread - pending);
  // The pending bytes must move before the new ones are copied to the front, where they may lie;
  // the two ranges can overlap, hence memmove.
  std::memmove(unread_ + size, unread_ + unreadPos_, pending);
  std::memcpy(unread_, data, size);
  unreadPos_ = 0;
  unreadEnd_ = size + pending;
  bytesRead_ -= std::min<uint64_t>(bytesRead_, size);
}

// Finding out may fetch a chunk, which stays in the window for the next read and is not yet
// counted in bytesRead_.
bool ByteSource::AtEnd() { return unreadPos_ == unreadEnd_ && !Refill(); }

size_t CallbackSource::Fetch(const uint8_t*& data) {
  if (getData_ == nullptr || buffer_ == nullptr || bufferMax_ == 0) return 0;
  const DWORD got = ThroughDoor("the decoder's reader",
                                [&] { return getData_(reinterpret_cast<LPSTR>(buffer_), bufferMax_, lParam_); });
  // A reader that claims more than it was allowed to write has overrun the buffer already;
  // we at least never read past it.
  data = buffer_;
  return std::min<DWORD>(got, bufferMax_);
}

size_t MemorySource::Fetch(const uint8_t*& data) {
  data = data_;
  size_t size = size_;
  // The block goes out whole in one call; the next call then returns 0, which Refill takes as the
  // end.
  data_ = nullptr;
  size_ = 0;
  return size;
}

ImageFormat Sniff(const uint8_t* data, size_t size) {
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageFormat::Bmp;
  if (size >= 4 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8') return ImageFormat::Gif;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageFormat::Jpeg;
  if (size >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return ImageFormat::Png;
  return ImageFormat::Unknown;
}

}  // namespace handheld::imaging
