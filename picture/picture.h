// A picture decoded from a BMP, GIF, JPEG or PNG file, or from an image resource, into a
// bitmap of the screen's format, drawn 1:1 or stretched.
#pragma once

#include <cstdint>

#include "handheld/handheld.h"

// The one memory device context that every Picture decodes into and draws from. The first
// load of the process creates it; it is never deleted.
extern HDC PictureDC;

// The decoder's scale and largest image, the same for every load of the run.
constexpr int kPictureScalePercent = 100;
constexpr int kPictureMaxWidth = 10000;
constexpr int kPictureMaxHeight = 10000;

constexpr DWORD kPictureWorkBufferBytes = 1024;

class Picture {
 public:
  Picture();
  virtual ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // 1 when the file opened (whether or not it decoded), 0 when it cannot be opened.
  // drawWidth x drawHeight, when given, is the size the caller will draw the picture at:
  // the decoder may then deliver a smaller bitmap than the file's, but none smaller than
  // that (a photograph is shrunk to the board anyway, and decoding it at full size would
  // cost most of the load).
  int LoadFromFile(HDC dc, LPCWSTR path, int drawWidth = 0, int drawHeight = 0);
  // The same, with the decoder's progress reports going to progress, which may abandon
  // the decode (AbandonImageDecompression): the Picture then holds no bitmap.
  int LoadFromFile(HDC dc, LPCWSTR path, int drawWidth, int drawHeight, PROGRESSFUNC progress);
  // 1 when the resource was found and loaded (whether or not it decoded), 0 otherwise.
  int LoadFromResource(HDC dc, LPCWSTR name, LPCWSTR type, HINSTANCE module);
  // Width and height both -1 copy the bitmap 1:1 to (x, y); anything else stretches it to
  // width x height. Always returns 1.
  int Draw(HDC dc, int x, int y, int width, int height);

  int32_t height;
  int32_t width;
  HBITMAP bitmap;

 private:
  void Release();
  void Decode(HDC dc, LPARAM source, GETDATAFUNC reader, LPBYTE workBuffer, int drawWidth, int drawHeight,
              PROGRESSFUNC progress);
};

// A reader over one loaded resource, handed to the decoder as its callback parameter.
struct ResourceBlock {
  uint32_t readPosition;
  uint32_t size;
  const uint8_t* data;
  HGLOBAL resource;
  HRSRC info;

  static void Open(ResourceBlock* block, HMODULE module, LPCWSTR name, LPCWSTR type);
  static bool IsLoaded(const ResourceBlock* block);
  static void Close(ResourceBlock* block);
};

// The decoder's callbacks. The parameter is a file handle for ReadFileData and the address
// of a ResourceBlock for ReadResourceData; each returns the number of bytes delivered.
DWORD CALLBACK ReadFileData(LPSTR buffer, DWORD maximum, LPARAM parameter);
DWORD CALLBACK ReadResourceData(LPSTR buffer, DWORD maximum, LPARAM parameter);
void CALLBACK IgnoreProgress(IImageRender* render, BOOL complete, LPARAM parameter);
