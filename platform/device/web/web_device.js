// The page's half of the web device (see web_imports.h), linked into the program with
// --js-library. Everything that touches the page goes through Module.tessPage, which the
// page's start (page.js) makes for each run: the canvas, the pointer events, the sound.
mergeInto(LibraryManager.library, {
  tess_web_wait: function(timeoutMs, event) {
    return Asyncify.handleSleep(function(wakeUp) {
      Module['tessPage'].wait(timeoutMs, function(e) {
        if (e) {
          HEAP32[event >> 2] = e.kind;
          HEAP32[(event >> 2) + 1] = e.x;
          HEAP32[(event >> 2) + 2] = e.y;
        }
        wakeUp(e ? 1 : 0);
      });
    });
  },

  tess_web_present: function(canvas, x, y, width, height) {
    Module['tessPage'].present(HEAPU8.buffer, canvas, x, y, width, height);
  },

  tess_web_page_ms: function() {
    return Module['tessPage'].pageMs();
  },

  tess_web_sleep: function(ms) {
    Asyncify.handleSleep(function(wakeUp) {
      Module['tessPage'].sleep(ms, wakeUp);
    });
  },

  tess_web_play: function(data, bytes, channels, sampleRate, bits, wait, noWait) {
    var page = Module['tessPage'];
    var sound = {key: data + ':' + bytes, pcm: HEAPU8.subarray(data, data + bytes), channels: channels,
                 sampleRate: sampleRate, bits: bits};
    if (!wait) return page.play(sound, !!noWait, null) ? 1 : 0;
    return Asyncify.handleSleep(function(wakeUp) {
      if (!page.play(sound, !!noWait, function() { wakeUp(1); })) wakeUp(0);
    });
  },

  tess_web_fetch: function(path) {
    return Asyncify.handleSleep(function(wakeUp) {
      Module['tessPage'].fetchFile(UTF8ToString(path), function(ok) { wakeUp(ok ? 1 : 0); });
    });
  },

  tess_web_stop_sound: function() {
    Module['tessPage'].stopSound();
  },

  tess_web_clock_offset: function() {
    return Module['tessPage'].clockOffset >>> 0;
  },

  tess_web_clock_fixed: function() {
    return Module['tessPage'].clockFixed ? 1 : 0;
  },

  tess_web_ended: function(code) {
    Module['tessPage'].ended(code);
  },
});
