// The image decompression library: BMP, GIF, JPEG and PNG data pulled through a read callback
// become a device-dependent bitmap.
#pragma once

#include "handheld/types.h"

struct IImageRender;  // Never produced here: the caller asks for no render object.

typedef DWORD(CALLBACK* GETDATAFUNC)(LPSTR buffer, DWORD bufferMax, LPARAM lParam);
typedef void(CALLBACK* PROGRESSFUNC)(IImageRender* render, BOOL complete, LPARAM lParam);

// The record's fields in the handheld's order. dwSize is 60, the record's size on the
// handheld; the library accepts that value whatever the host's pointer size makes of it.
struct DecompressImageInfo {
  DWORD dwSize;
  LPBYTE pbBuffer;
  DWORD dwBufferMax;
  DWORD dwBufferCurrent;
  HBITMAP* phBM;
  IImageRender** ppImageRender;
  int iBitDepth;
  LPARAM lParam;
  HDC hdc;
  int iScale;
  int iMaxWidth;
  int iMaxHeight;
  GETDATAFUNC pfnGetData;
  PROGRESSFUNC pfnImageProgress;
  COLORREF crTransparentOverride;
};

// This platform's extension of the record: the documented fields, then the smallest size
// the caller will draw the picture at. A record whose dwSize is sizeof this one carries it.
// The library may then decode the picture smaller (a JPEG by its DCT scaling by 1/2, 1/4
// or 1/8, the other formats by the means of blocks of their pixels as they arrive), but
// never below iMinWidth x iMinHeight (the picture as it stands, after its EXIF
// orientation); iScale and the maxima then apply to the size decoded. 0 in either field asks for the full size, as
// the documented record always does.
struct DecompressImageInfoEx : DecompressImageInfo {
  int iMinWidth;
  int iMinHeight;
};

// Decodes the data that pfnGetData delivers. pfnImageProgress, when given, is called with
// complete FALSE after every few milliseconds of decoding work or of data read (a small
// picture decodes before the first such call), and once with TRUE after a successful decode.
HRESULT DecompressImageIndirect(DecompressImageInfo* info);

// Called from a progress callback, abandons the decode that called it: the decode stops
// at once, and DecompressImageIndirect returns E_ABORT with no bitmap. Outside a progress
// callback it does nothing.
void AbandonImageDecompression(void);
