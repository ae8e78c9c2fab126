// The page's half of the web device, written in JavaScript (web_device.js). tess_web_wait,
// tess_web_sleep, tess_web_fetch and a waited tess_web_play suspend the program until the
// page resumes it.
#pragma once

#include <cstdint>

extern "C" {
// Waits up to timeoutMs (negative: until input) for the next input event. True with the
// event as {kind, x, y}: kind 0 press, 1 move, 2 release, 3 close request, 4 shutdown.
int tess_web_wait(int timeoutMs, int* event);
// Puts a rectangle of the canvas's 240 x 320 RGBA pixels (the device's copy, which stays at
// this address) onto the canvas.
void tess_web_present(const uint32_t* canvas, int x, int y, int width, int height);
double tess_web_page_ms();
void tess_web_sleep(int ms);
// Plays PCM (8-bit unsigned or 16-bit signed little-endian). wait: returns when it has
// finished; noWait: plays nothing while another sound plays. False when nothing played.
int tess_web_play(const uint8_t* data, int bytes, int channels, int sampleRate, int bitsPerSample, int wait,
                  int noWait);
void tess_web_stop_sound();
// Brings in the bytes of a file of the page's file system that the page keeps elsewhere
// until it is first opened (a standard picture, fetched); returns at once for any other
// file. False when the bytes cannot be had.
int tess_web_fetch(const char* path);
// The page's start-up values: the clock offset, and whether a test fixed the clock.
uint32_t tess_web_clock_offset();
int tess_web_clock_fixed();
// The program has ended with this code.
void tess_web_ended(int code);
}
