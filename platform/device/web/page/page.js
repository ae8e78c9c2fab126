// The web page's start: loads the program (tessarine.js, .wasm and .data), fits the screen
// to the window, turns pointer events into the stylus, plays sounds, keeps the player's
// pictures in the browser, and offers "Play again" when the program has ended. Each run of
// the program is a fresh module instance with its own Module.tessPage (see web_device.js).
(function () {
  'use strict';
  var SCREEN_WIDTH = 240;
  var SCREEN_HEIGHT = 320;
  var DEVICE_ROOT = '/device';
  var MY_DOCUMENTS = DEVICE_ROOT + '/My Documents';
  var PICTURE_NAME = /\.(bmp|gif|jpe?g|png)$/i;

  var canvas = document.getElementById('screen');
  var context = canvas.getContext ? canvas.getContext('2d') : null;
  var message = document.getElementById('message');
  var addButton = document.getElementById('add');
  var fileInput = document.getElementById('files');
  var againButton = document.getElementById('again');
  var params = new URLSearchParams(location.search);

  // What the tests read: when the first board was shown, how long each stylus event took the
  // program to handle, how often the program woke, and what reached it.
  var stats = window.tessarineStats = {
    firstPaintMs: null, runs: 0, ended: false, failed: null,
    handlingMs: [], handlingKinds: [],  // each event's time, and its kind (0 press, 1 move, 2 release)
    waits: 0, idle: false, pointerType: null, soundsStarted: 0, synced: false,
    audioState: null,  // the audio context's, once there is one
  };

  function fail(text) {
    if (stats.failed !== null) return;
    stats.failed = text;
    canvas.hidden = true;
    message.textContent = text;
    message.hidden = false;
    addButton.disabled = true;
  }

  window.addEventListener('error', function (e) {
    if (!stats.ended) fail('Tessarine could not start: ' + (e.message || 'a file is missing') + '.');
  });
  window.addEventListener('unhandledrejection', function (e) {
    if (!stats.ended) fail('Tessarine could not start: ' + String(e.reason && e.reason.message || e.reason) + '.');
  });

  // --- the screen: the largest whole zoom that fits, centred by the stage's flex box -----
  function fit() {
    var stage = document.getElementById('stage');
    var zoom = Math.max(1, Math.floor(Math.min(stage.clientWidth / SCREEN_WIDTH, stage.clientHeight / SCREEN_HEIGHT)));
    canvas.style.width = SCREEN_WIDTH * zoom + 'px';
    canvas.style.height = SCREEN_HEIGHT * zoom + 'px';
  }
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  fit();

  function toScreen(e) {
    var r = canvas.getBoundingClientRect();
    return {
      x: Math.floor((e.clientX - r.left) * SCREEN_WIDTH / r.width),
      y: Math.floor((e.clientY - r.top) * SCREEN_HEIGHT / r.height),
    };
  }

  // --- input: one queue of stylus events; a waiting program is resumed at once ----------
  var queue = [];
  var waiter = null;
  var waitTimer = null;
  var handlingSince = null;
  var handlingKind = null;

  function handled() {
    // The program asked for its next event, or suspended in a sleep or a waited sound: the
    // last event is done.
    if (handlingSince !== null) {
      stats.handlingMs.push(performance.now() - handlingSince);
      stats.handlingKinds.push(handlingKind);
      if (stats.handlingMs.length > 1000) {
        stats.handlingMs.shift();
        stats.handlingKinds.shift();
      }
      handlingSince = null;
    }
  }

  function take(done) {
    stats.idle = false;
    var event = queue.shift();
    handlingKind = event.kind;
    handlingSince = performance.now();
    done(event);
  }

  // The files the player added, for the tests.
  window.tessarineMyDocuments = function () {
    if (current === null || current.module === null) return null;
    return current.module.FS.readdir(MY_DOCUMENTS).filter(function (n) { return n !== '.' && n !== '..'; });
  };

  function deliver(event) {
    queue.push(event);
    if (waiter !== null) {
      var done = waiter;
      waiter = null;
      if (waitTimer !== null) clearTimeout(waitTimer);
      waitTimer = null;
      take(done);
    }
  }

  var pointer = null;  // the pointer that holds the stylus down
  canvas.addEventListener('pointerdown', function (e) {
    e.preventDefault();
    unlockAudio();
    if (pointer !== null || (e.pointerType === 'mouse' && e.button !== 0)) return;
    pointer = e.pointerId;
    stats.pointerType = e.pointerType;
    try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* the pointer is already gone */ }
    var p = toScreen(e);
    deliver({kind: 0, x: p.x, y: p.y});
  });
  canvas.addEventListener('pointermove', function (e) {
    if (e.pointerId !== pointer) return;
    e.preventDefault();
    var p = toScreen(e);
    deliver({kind: 1, x: p.x, y: p.y});
  });
  function lift(e) {
    if (e.pointerId !== pointer) return;
    pointer = null;
    unlockAudio();
    suspendAudioWhenIdle();
    var p = toScreen(e);
    deliver({kind: 2, x: p.x, y: p.y});
  }
  canvas.addEventListener('pointerup', lift);
  canvas.addEventListener('pointercancel', lift);
  canvas.addEventListener('lostpointercapture', lift);
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  canvas.addEventListener('touchstart', function (e) { e.preventDefault(); }, {passive: false});

  // --- sound: Web Audio, each wave decoded once; nothing plays before the first gesture ----
  // An idle page lets its audio sleep: the context is suspended once nothing has played for
  // a while with the stylus up, and the next press resumes it, as it unlocks it the first
  // time. Every sound of the game follows a press.
  var AUDIO_IDLE_MS = 2000;
  var audio = null;
  var audioEndsAt = 0;        // in the context's time
  var sources = [];
  var buffers = new Map();
  var waitingForGesture = [];
  var suspendTimer = null;

  function suspendAudioWhenIdle() {
    if (suspendTimer !== null) clearTimeout(suspendTimer);
    suspendTimer = null;
    if (audio === null) return;
    var playingMs = Math.max(0, (audioEndsAt - audio.currentTime) * 1000);
    suspendTimer = setTimeout(function () {
      suspendTimer = null;
      if (pointer !== null || waitingForGesture.length > 0 || audio.state !== 'running') return;
      if (audio.currentTime < audioEndsAt) { suspendAudioWhenIdle(); return; }
      audio.suspend().catch(function () {});
    }, playingMs + AUDIO_IDLE_MS);
  }

  function audioContext() {
    if (audio === null) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return null;
      try { audio = new Context(); } catch (err) { return null; }
      stats.audioState = audio.state;
      audio.onstatechange = function () { stats.audioState = audio.state; };
    }
    return audio;
  }

  function unlockAudio() {
    var ac = audioContext();
    if (ac === null || ac.state === 'running') return;
    ac.resume().then(function () {
      var starts = waitingForGesture;
      waitingForGesture = [];
      starts.forEach(function (start) { start(); });
      suspendAudioWhenIdle();
    }, function () {});
  }

  function decode(ac, sound) {
    var bytesPerSample = sound.bits === 8 ? 1 : 2;
    var frames = Math.floor(sound.pcm.length / (bytesPerSample * sound.channels));
    var buffer = ac.createBuffer(sound.channels, Math.max(frames, 1), sound.sampleRate);
    var view = new DataView(sound.pcm.buffer, sound.pcm.byteOffset, sound.pcm.length);
    for (var c = 0; c < sound.channels; ++c) {
      var out = buffer.getChannelData(c);
      for (var i = 0; i < frames; ++i) {
        var at = (i * sound.channels + c) * bytesPerSample;
        out[i] = bytesPerSample === 1 ? (view.getUint8(at) - 128) / 128 : view.getInt16(at, true) / 32768;
      }
    }
    return buffer;
  }

  function makePage(run) {
    var clock = params.get('clock');
    var page = {
      // Test-only: ?clock=N fixes the clock at N, as the headless device's clock is.
      clockFixed: clock !== null && /^\d+$/.test(clock),
      clockOffset: 0,
      module: null,
      pageMs: function () { return performance.now(); },
      wait: function (timeoutMs, done) {
        if (run !== stats.runs) return;  // a program that has been replaced waits for ever
        handled();
        ++stats.waits;
        if (queue.length > 0) { take(done); return; }
        waiter = done;
        stats.idle = true;
        if (timeoutMs >= 0) {
          waitTimer = setTimeout(function () {
            waitTimer = null;
            waiter = null;
            stats.idle = false;
            done(null);
          }, timeoutMs);
        }
      },
      // The device keeps the canvas's pixels in the program's memory; the image reads them
      // there, and is made again only when the memory has grown (a new buffer).
      image: null,
      present: function (buffer, address, x, y, width, height) {
        if (page.image === null || page.image.data.buffer !== buffer || page.image.data.byteOffset !== address) {
          page.image = new ImageData(new Uint8ClampedArray(buffer, address, SCREEN_WIDTH * SCREEN_HEIGHT * 4),
            SCREEN_WIDTH, SCREEN_HEIGHT);
        }
        context.putImageData(page.image, 0, 0, x, y, width, height);
        if (stats.firstPaintMs === null) stats.firstPaintMs = performance.now();
      },
      sleep: function (ms, done) {
        handled();
        setTimeout(done, ms);
      },
      play: function (sound, noWait, done) {
        if (done) handled();  // a waited sound suspends the program
        var ac = audioContext();
        if (ac === null) return false;
        var busy = waitingForGesture.length > 0 || (ac.state === 'running' && ac.currentTime < audioEndsAt);
        if (noWait && busy) return false;
        var buffer = buffers.get(sound.key);
        if (!buffer) {
          buffer = decode(ac, sound);
          buffers.set(sound.key, buffer);
        }
        var started = false;
        var start = function () {
          started = true;
          var source = ac.createBufferSource();
          source.buffer = buffer;
          source.connect(ac.destination);
          var at = Math.max(ac.currentTime, audioEndsAt);
          source.start(at);
          ++stats.soundsStarted;
          audioEndsAt = at + buffer.duration;
          suspendAudioWhenIdle();
          sources.push(source);
          source.onended = function () { sources = sources.filter(function (s) { return s !== source; }); };
          // Timed by the page's clock, so that a context whose time stands still (no output
          // device) cannot hold the program for ever.
          if (done) setTimeout(done, Math.ceil((audioEndsAt - ac.currentTime) * 1000));
        };
        if (ac.state === 'running') {
          start();
        } else {
          waitingForGesture.push(start);
          // A context may never start (no output device, or a resume that never settles, as
          // in Firefox without one): a waited sound not started within its length ends the
          // wait then, and is not played late, out of step with the game.
          if (done) {
            setTimeout(function () {
              if (started) return;
              waitingForGesture = waitingForGesture.filter(function (s) { return s !== start; });
              done();
            }, Math.ceil(buffer.duration * 1000));
          }
        }
        return true;
      },
      stopSound: function () {
        sources.forEach(function (s) { try { s.stop(); } catch (err) { /* already stopped */ } });
        sources = [];
        if (audio !== null) audioEndsAt = audio.currentTime;
      },
      ended: function () {
        stats.ended = true;
        addButton.disabled = true;
        againButton.hidden = false;
        againButton.focus();
      },
    };
    page.clockOffset = page.clockFixed ? Number(clock) >>> 0 : Math.floor(Math.random() * 0x7fffffff);
    return page;
  }

  // --- files: the device tree, with "\My Documents" kept in the browser's IndexedDB ------
  function mountDevice(module) {
    var FS = module.FS;
    ['/device', MY_DOCUMENTS].forEach(function (dir) {
      try { FS.mkdir(dir); } catch (err) { /* there already */ }
    });
    FS.mount(FS.filesystems.IDBFS, {}, MY_DOCUMENTS);
    module.addRunDependency('my-documents');
    FS.syncfs(true, function () {
      // Without IndexedDB (a private window) the folder still works for this visit.
      module.removeRunDependency('my-documents');
    });
    // The module itself, beside its Pictures, as on the handheld.
    try { FS.writeFile(DEVICE_ROOT + '/Program Files/Tessarine/Tessarine.exe', new Uint8Array(0)); } catch (err) {}
  }

  function addPictures(files) {
    var page = current;
    if (page === null || page.module === null) return;
    var FS = page.module.FS;
    var pending = 0;
    stats.synced = false;
    Array.prototype.forEach.call(files, function (file) {
      if (!PICTURE_NAME.test(file.name) || file.name.indexOf('/') >= 0) return;
      ++pending;
      file.arrayBuffer().then(function (data) {
        FS.writeFile(MY_DOCUMENTS + '/' + file.name, new Uint8Array(data));
      }).finally(function () {
        if (--pending === 0) FS.syncfs(false, function () { stats.synced = true; });
      });
    });
  }

  addButton.addEventListener('click', function () { fileInput.click(); });
  fileInput.addEventListener('change', function () {
    addPictures(fileInput.files);
    fileInput.value = '';
  });
  document.addEventListener('dragover', function (e) {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', function () { document.body.classList.remove('dropping'); });
  document.addEventListener('drop', function (e) {
    e.preventDefault();
    document.body.classList.remove('dropping');
    if (e.dataTransfer) addPictures(e.dataTransfer.files);
  });

  // --- runs --------------------------------------------------------------------------------
  var current = null;

  // What the page cannot run without: the program itself, a screen to draw on, and the
  // stylus (pointer events carry the mouse, the pen and the finger alike).
  function missingFeatures() {
    var missing = [];
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') missing.push('WebAssembly');
    if (context === null || typeof ImageData !== 'function') missing.push('a 2D canvas');
    if (!('PointerEvent' in window) || typeof canvas.setPointerCapture !== 'function') missing.push('pointer events');
    return missing;
  }

  function start() {
    var missing = missingFeatures();
    if (missing.length > 0) {
      fail('Tessarine needs a browser with ' + missing.join(' and ') + ', which this one does not have.');
      return;
    }
    if (typeof window.createTessarine !== 'function') {
      fail('Tessarine could not start: tessarine.js did not load.');
      return;
    }
    ++stats.runs;
    stats.ended = false;
    queue = [];
    waiter = null;
    pointer = null;
    againButton.hidden = true;
    var page = current = makePage(stats.runs);
    window.createTessarine({
      tessPage: page,
      preRun: [function (module) {
        page.module = module;
        mountDevice(module);
      }],
      onRuntimeInitialized: function () { addButton.disabled = false; },
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      onAbort: function (what) { fail('Tessarine could not start: ' + what + '.'); },
    }).catch(function (err) {
      fail('Tessarine could not start: ' + (err && err.message || err) + '.');
    });
  }

  againButton.addEventListener('click', start);

  var script = document.createElement('script');
  script.src = 'tessarine.js';
  script.onload = start;
  script.onerror = function () { fail('Tessarine could not start: tessarine.js is missing.'); };
  document.body.appendChild(script);
})();
