// Decoding through the platform's image decompression library, and drawing the result.
#include "picture/picture.h"

#include <cstring>

// Each load drops the old bitmap, makes sure the shared memory DC exists, then hands Decode a
// source and a matching reader. The decoder pulls its bytes through that reader and writes the new
// handle into the object. Width and height come from the finished bitmap, not from the request, so
// a decode that yields no bitmap leaves both at 0. Draw borrows the same DC for the length of one
// copy.
HDC PictureDC = nullptr;

namespace {

// The record's size on the handheld, whatever the host's pointers make of it.
constexpr DWORD kDecompressImageInfoSize = 60;

void EnsurePictureDC(HDC dc) {
  if (!PictureDC) PictureDC = CreateCompatibleDC(dc);
}

}  // namespace

Picture::Picture() : height(0), width(0), bitmap(nullptr) {}

Picture::~Picture() {
  if (bitmap) DeleteObject(bitmap);
}

void Picture::Release() {
  if (bitmap) {
    DeleteObject(bitmap);
    // Decode takes a non-null handle as a decoded picture, and the destructor deletes one, so a
    // stale handle must not stay here.
    bitmap = nullptr;
  }
}

void Picture::Decode(HDC dc, LPARAM source, GETDATAFUNC reader, LPBYTE workBuffer, int drawWidth, int drawHeight,
                     PROGRESSFUNC progress) {
  // The platform's extended record carries the draw size; without one the documented
  // record is enough.
  DecompressImageInfoEx info;
  // Both sides must be positive: 140 x 140 picks the extended record with those minimums, while
  // 140 x 0 picks the 60-byte record with both minimums 0.
  const bool sized = drawWidth > 0 && drawHeight > 0;
  info.dwSize = sized ? DWORD(sizeof(DecompressImageInfoEx)) : kDecompressImageInfoSize;
  info.iMinWidth = sized ? drawWidth : 0;
  info.iMinHeight = sized ? drawHeight : 0;
  info.pbBuffer = workBuffer;
  info.dwBufferMax = kPictureWorkBufferBytes;
  info.dwBufferCurrent = 0;
  info.phBM = &bitmap;
  info.ppImageRender = nullptr;
  info.iBitDepth = GetDeviceCaps(dc, BITSPIXEL);
  info.lParam = source;
  info.hdc = PictureDC;
  info.iScale = kPictureScalePercent;
  info.iMaxWidth = kPictureMaxWidth;
  info.iMaxHeight = kPictureMaxHeight;
  info.pfnGetData = reader;
  info.pfnImageProgress = progress;
  info.crTransparentOverride = 0xFFFFFFFF;
  DecompressImageIndirect(&info);

  BITMAP bm = {};
  if (bitmap && GetObjectW(bitmap, sizeof bm, &bm)) {
    width = bm.bmWidth;
    height = bm.bmHeight;
  } else {
    width = 0;
    height = 0;
  }
}

int Picture::LoadFromFile(HDC dc, LPCWSTR path, int drawWidth, int drawHeight) {
  return LoadFromFile(dc, path, drawWidth, drawHeight, IgnoreProgress);
}

int Picture::LoadFromFile(HDC dc, LPCWSTR path, int drawWidth, int drawHeight, PROGRESSFUNC progress) {
  Release();
  // Must come before Decode, which copies PictureDC into the decoder's record.
  EnsurePictureDC(dc);
  BYTE workBuffer[kPictureWorkBufferBytes];
  memset(workBuffer, 0, sizeof workBuffer);
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    width = 0;
    height = 0;
    return 0;
  }
  Decode(dc, reinterpret_cast<LPARAM>(file), ReadFileData, workBuffer, drawWidth, drawHeight, progress);
  // The reader uses this handle while Decode runs, so it is closed only afterwards.
  CloseHandle(file);
  return 1;
}

int Picture::LoadFromResource(HDC dc, LPCWSTR name, LPCWSTR type, HINSTANCE module) {
  Release();
  EnsurePictureDC(dc);
  BYTE workBuffer[kPictureWorkBufferBytes];
  memset(workBuffer, 0, sizeof workBuffer);
  ResourceBlock block;
  ResourceBlock::Open(&block, module, name, type);
  int result = 0;
  if (ResourceBlock::IsLoaded(&block)) {
    block.readPosition = 0;
    Decode(dc, reinterpret_cast<LPARAM>(&block), ReadResourceData, workBuffer, 0, 0, IgnoreProgress);
    result = 1;
  } else {
    width = 0;
    height = 0;
  }
  // Runs on both paths, and only after Decode, whose reader copies straight from the block's data.
  ResourceBlock::Close(&block);
  return result;
}

int Picture::Draw(HDC dc, int x, int y, int drawWidth, int drawHeight) {
  if (!bitmap) return 1;
  // Only the pair -1, -1 means 1:1; a width of -1 with a height of 50 still goes to StretchBlt.
  const bool stretched = !(drawWidth == -1 && drawHeight == -1);
  HGDIOBJ kept = SelectObject(PictureDC, bitmap);
  BITMAP bm = {};
  GetObjectW(bitmap, sizeof bm, &bm);
  if (stretched) {
    StretchBlt(dc, x, y, drawWidth, drawHeight, PictureDC, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  } else {
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, PictureDC, 0, 0, SRCCOPY);
  }
  // GDI will not delete a bitmap that is selected into a DC, so Release and the destructor depend
  // on this restore.
  SelectObject(PictureDC, kept);
  return 1;
}

DWORD CALLBACK ReadFileData(LPSTR buffer, DWORD maximum, LPARAM parameter) {
  HANDLE file = reinterpret_cast<HANDLE>(parameter);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD count = 0;
  // A failed read looks to the decoder like the end of the file: 0 bytes.
  if (!ReadFile(file, buffer, maximum, &count, nullptr)) return 0;
  return count;
}

void CALLBACK IgnoreProgress(IImageRender* render, BOOL complete, LPARAM parameter) {
  (void)render;
  (void)complete;
  (void)parameter;
}
