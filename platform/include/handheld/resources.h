// The program's resources: a table compiled into the executable (see tools/rc).
#pragma once

#include "handheld/types.h"

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
DWORD SizeofResource(HMODULE module, HRSRC info);
HGLOBAL LoadResource(HMODULE module, HRSRC info);
LPVOID LockResource(HGLOBAL data);
// Releases what LoadResource returned. The table is compiled in, so this only validates.
BOOL FreeResource(HGLOBAL data);
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR out, int maxCount);
// Reads a Windows DIB file resource (1, 4, 8, 24 or 32 bits a pixel) into a bitmap
// compatible with the screen.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
BOOL DestroyMenu(HMENU menu);
