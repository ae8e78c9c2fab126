//# allFunctionsCalledOnLoad
// The web page's start: runs the program from the files that index.html asked for
// (tessarine.js, .wasm and .data, and the index of the standard pictures), fits the screen
// to the window, turns pointer events into the
// stylus, plays sounds, fetches a standard picture the first time the program opens it,
// keeps the player's pictures in the browser, offers "Play again" when the program has
// ended, and once the first board is shown has the service worker (sw.js) keep the site for
// visits without the network. Each run of the program is a fresh module instance with its
// own Module.tessPage (see web_device.js); the compiled module and the data file are
// fetched once and serve every run. (The first line asks V8 to compile the whole script as it
// arrives: the page calls most of it as it starts.)
(function () {
  'use strict';
  var SCREEN_WIDTH = 240;
  var SCREEN_HEIGHT = 320;
  var DEVICE_ROOT = '/device';
  var MY_DOCUMENTS = DEVICE_ROOT + '/My Documents';
  var PICTURES = DEVICE_ROOT + '/Program Files/Tessarine/Pictures';
  var PICTURE_NAME = /\.(bmp|gif|jpe?g|png)$/i;
  // A fill that leaves more of the window's limiting side unused than this is too small:
  // the screen is then scaled to the exact fit instead (see fit()).
  var MOST_UNUSED = 0.15;
  var FETCH_TIMEOUT_MS = 30000;

  var stage = document.getElementById('stage');
  var canvas = document.getElementById('screen');
  var context = canvas.getContext ? canvas.getContext('2d') : null;
  var message = document.getElementById('message');
  var addButton = document.getElementById('add');
  var removeButton = document.getElementById('remove');
  var fileInput = document.getElementById('files');
  var againButton = document.getElementById('again');
  var params = new URLSearchParams(location.search);

  // What the tests read: when the first board was shown, how long each stylus event took the
  // program to handle, how often the program woke, what reached it, how the screen is
  // fitted, and whether the site is kept for visits without the network.
  var stats = window.tessarineStats = {
    firstPaintMs: null, runs: 0, ended: false, failed: null,
    handlingMs: [], handlingKinds: [],  // each event's time, and its kind (0 press, 1 move, 2 release)
    waits: 0, idle: false, pointerType: null, soundsStarted: 0, synced: false,
    lastStylus: null, fit: null, fetched: [], fetchFailures: 0, offline: false,
    audioState: null,  // the audio context's, once there is one
  };

  // The controls' text is laid out only once the first board is on the screen, or the page
  // has given up (index.html marks the page as starting).
  function showControls() {
    document.documentElement.classList.remove('starting');
  }

  function fail(text) {
    if (stats.failed !== null) return;
    stats.failed = text;
    showControls();
    canvas.hidden = true;
    message.textContent = text;
    message.hidden = false;
    addButton.disabled = true;
    removeButton.disabled = true;
  }

  window.addEventListener('error', function (e) {
    if (!stats.ended) fail('Tessarine could not start: ' + (e.message || 'a file is missing') + '.');
  });
  window.addEventListener('unhandledrejection', function (e) {
    if (!stats.ended) fail('Tessarine could not start: ' + String(e.reason && e.reason.message || e.reason) + '.');
  });

  // --- the program's files ------------------------------------------------------------------
  // index.html asks for them before this script runs (window.tessarineFiles): `wasm`, the
  // compiled module, and `rest`, the program's script loaded, the data file and the index of
  // the pictures. They serve every run.
  var program = null;

  // --- the screen: the handheld's pixels, fitted to the stage in device pixels ------------
  // The program's pixels go into `pixels`, a 240 x 320 canvas that the page never shows
  // (the tests read it as the device's screen); what changed is drawn from it onto the
  // shown canvas, whose own pixels are the display's, at most once a frame.
  var pixels = document.createElement('canvas');
  pixels.width = SCREEN_WIDTH;
  pixels.height = SCREEN_HEIGHT;
  var pixelsContext = pixels.getContext('2d');
  window.tessarineScreen = pixels;
  var upscaled = null;       // the next whole zoom of the screen, for a fill that is not whole
  var upscaledContext = null;
  var layout = null;         // what fit() decided
  var changed = null;        // the rectangle of the screen changed since the last frame
  var frameRequested = false;
  var presented = false;     // whether the program has shown anything yet
  var lastDrawMs = -Infinity;  // when the shown canvas was last drawn
  var FRAME_MS = 16;

  // The screen's size in device pixels for a stage of stageWidth x stageHeight device pixels:
  // the largest whole zoom that fits, so that every pixel of the handheld is a zoom x zoom
  // block of the display's; or, when that leaves more than MOST_UNUSED of the limiting side
  // unused, the exact fit ("sharp": the next whole zoom drawn smoothly down to it, so that
  // no edge blurs over more than one pixel). A stage smaller than the screen shows it 1:1.
  function fit(stageWidth, stageHeight) {
    var scale = Math.min(stageWidth / SCREEN_WIDTH, stageHeight / SCREEN_HEIGHT);
    var zoom = Math.max(1, Math.floor(scale));
    if (scale < 1 || 1 - zoom / scale <= MOST_UNUSED)
      return {zoom: zoom, sharp: false, width: SCREEN_WIDTH * zoom, height: SCREEN_HEIGHT * zoom};
    var width, height;
    if (stageWidth * SCREEN_HEIGHT <= stageHeight * SCREEN_WIDTH) {
      width = stageWidth;
      height = Math.min(stageHeight, Math.round(width * SCREEN_HEIGHT / SCREEN_WIDTH));
    } else {
      height = stageHeight;
      width = Math.min(stageWidth, Math.round(height * SCREEN_WIDTH / SCREEN_HEIGHT));
    }
    return {zoom: zoom, sharp: true, width: width, height: height};
  }

  // The stage's size in device pixels; the box that ResizeObserver reports where it can.
  var stageDevicePixels = null;

  function refit() {
    var ratio = window.devicePixelRatio || 1;
    var r = stage.getBoundingClientRect();
    var size = {width: Math.floor(r.width * ratio + 0.01), height: Math.floor(r.height * ratio + 0.01)};
    // The observer's exact box, while it still describes the stage (it comes a frame late
    // when only the ratio changed).
    var box = stageDevicePixels;
    if (box && Math.abs(box.width - r.width * ratio) < 1 && Math.abs(box.height - r.height * ratio) < 1) size = box;
    var f = fit(size.width, size.height);
    // The canvas starts on a device pixel of the stage (which starts at the page's top left).
    f.left = Math.max(0, Math.floor((size.width - f.width) / 2));
    f.top = Math.max(0, Math.floor((size.height - f.height) / 2));
    f.ratio = ratio;
    if (layout === null || layout.width !== f.width || layout.height !== f.height) {
      canvas.width = f.width;
      canvas.height = f.height;
    }
    canvas.style.width = f.width / ratio + 'px';
    canvas.style.height = f.height / ratio + 'px';
    canvas.style.left = f.left / ratio + 'px';
    canvas.style.top = f.top / ratio + 'px';
    if (f.sharp) {
      if (upscaled === null) {
        upscaled = document.createElement('canvas');
        upscaledContext = null;
      }
      if (upscaled.width !== SCREEN_WIDTH * (f.zoom + 1)) {
        upscaled.width = SCREEN_WIDTH * (f.zoom + 1);
        upscaled.height = SCREEN_HEIGHT * (f.zoom + 1);
        upscaledContext = upscaled.getContext('2d');
      }
    } else {
      upscaled = upscaledContext = null;
    }
    layout = f;
    stats.fit = {zoom: f.zoom, sharp: f.sharp, width: f.width, height: f.height, left: f.left, top: f.top,
      ratio: ratio, stageWidth: size.width, stageHeight: size.height};
    // A canvas whose size was set is cleared: draw it all again now, not a frame later.
    changed = {left: 0, top: 0, right: SCREEN_WIDTH, bottom: SCREEN_HEIGHT};
    drawFrame();
  }

  // Draws the changed part of the screen onto the shown canvas.
  function draw(c) {
    var w = c.right - c.left;
    var h = c.bottom - c.top;
    if (!layout.sharp) {
      var k = layout.zoom;
      context.imageSmoothingEnabled = false;
      context.drawImage(pixels, c.left, c.top, w, h, c.left * k, c.top * k, w * k, h * k);
      return;
    }
    var u = layout.zoom + 1;
    upscaledContext.imageSmoothingEnabled = false;
    upscaledContext.drawImage(pixels, c.left, c.top, w, h, c.left * u, c.top * u, w * u, h * u);
    // The smooth step reads one pixel beyond each edge: redraw the whole picture, clipped to
    // the changed part and a pixel around it, so that the edges of the part match.
    var sx = layout.width / SCREEN_WIDTH;
    var sy = layout.height / SCREEN_HEIGHT;
    var left = Math.max(0, Math.floor(c.left * sx) - 1);
    var top = Math.max(0, Math.floor(c.top * sy) - 1);
    var right = Math.min(layout.width, Math.ceil(c.right * sx) + 1);
    var bottom = Math.min(layout.height, Math.ceil(c.bottom * sy) + 1);
    context.save();
    context.beginPath();
    context.rect(left, top, right - left, bottom - top);
    context.clip();
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';  // bilinear: the blend stays within one pixel
    context.drawImage(upscaled, 0, 0, upscaled.width, upscaled.height, 0, 0, layout.width, layout.height);
    context.restore();
  }

  function drawFrame() {
    frameRequested = false;
    if (changed === null || layout === null || !presented) return;
    draw(changed);
    changed = null;
    if (stats.firstPaintMs === null) {
      stats.firstPaintMs = performance.now();
      // After the frame that shows the board.
      requestAnimationFrame(function () { setTimeout(showControls, 0); });
      firstBoardShown();
    }
  }

  function screenChanged(left, top, right, bottom) {
    if (changed === null) changed = {left: left, top: top, right: right, bottom: bottom};
    else {
      changed.left = Math.min(changed.left, left);
      changed.top = Math.min(changed.top, top);
      changed.right = Math.max(changed.right, right);
      changed.bottom = Math.max(changed.bottom, bottom);
    }
    // The first change after a quiet spell is drawn at once (the frame that follows shows
    // it); the changes that follow it within a frame wait for the next one together.
    var now = performance.now();
    if (!frameRequested && now - lastDrawMs >= FRAME_MS) {
      lastDrawMs = now;
      drawFrame();
    } else if (!frameRequested) {
      frameRequested = true;
      requestAnimationFrame(function () {
        lastDrawMs = performance.now();
        drawFrame();
      });
    }
  }

  // Fitted again whenever the stage's size or the display's pixel ratio changes: a resized
  // window, a turned phone, browser zoom, a window moved to a monitor of another density.
  if (typeof ResizeObserver === 'function') {
    var observer = new ResizeObserver(function (entries) {
      var box = entries[0].devicePixelContentBoxSize;
      stageDevicePixels = box && box[0] ? {width: box[0].inlineSize, height: box[0].blockSize} : null;
      refit();
    });
    try {
      observer.observe(stage, {box: 'device-pixel-content-box'});
    } catch (err) {
      observer.observe(stage);
    }
  }
  window.addEventListener('resize', refit);
  window.addEventListener('orientationchange', refit);
  (function watchRatio() {
    if (typeof window.matchMedia !== 'function') return;
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changedRatio = function () {
      if (query.removeEventListener) query.removeEventListener('change', changedRatio);
      else query.removeListener(changedRatio);
      refit();
      watchRatio();
    };
    if (query.addEventListener) query.addEventListener('change', changedRatio);
    else query.addListener(changedRatio);
  })();

  // A point of the page as a pixel of the handheld's screen: exact in every fit, since the
  // canvas's box is the screen's image.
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

  function deliver(event) {
    stats.lastStylus = {kind: event.kind, x: event.x, y: event.y};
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

  // --- the standard pictures: listed from the index, fetched when first opened ----------
  var pictureUrls = new Map();   // the page's path of each picture not yet fetched: its address
  var pictureBytes = new Map();  // what was fetched, by address, for the runs after it

  function fetchPicture(url) {
    var abort = typeof AbortController === 'function' ? new AbortController() : null;
    var timer = setTimeout(function () { if (abort) abort.abort(); }, FETCH_TIMEOUT_MS);
    return fetch(url, abort ? {signal: abort.signal} : {}).then(function (response) {
      if (!response.ok) throw new Error(url + ': ' + response.status);
      return response.arrayBuffer();
    }).then(function (data) {
      clearTimeout(timer);
      return new Uint8Array(data);
    }, function (err) {
      clearTimeout(timer);
      throw err;
    });
  }

  // Lays out the Pictures folder as the index lists it: each file at its size, its bytes
  // written when the program first opens it (page.fetchFile).
  function listPictures(FS, pictures) {
    FS.mkdirTree(PICTURES);
    pictures.forEach(function (p) {
      if (typeof p.name !== 'string' || !PICTURE_NAME.test(p.name) || /[/\\]/.test(p.name) || p.name[0] === '.') return;
      var path = PICTURES + '/' + p.name;
      var url = 'pictures/' + encodeURIComponent(p.name);
      if (pictureBytes.has(url)) {
        FS.writeFile(path, pictureBytes.get(url));
        return;
      }
      FS.writeFile(path, new Uint8Array(0));
      FS.truncate(path, Math.max(0, Number(p.size) || 0));
      pictureUrls.set(path, url);
    });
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
      // The device keeps the screen's pixels in the program's memory; the image reads them
      // there, and is made again only when the memory has grown (a new buffer).
      image: null,
      present: function (buffer, address, x, y, width, height) {
        if (page.image === null || page.image.data.buffer !== buffer || page.image.data.byteOffset !== address) {
          page.image = new ImageData(new Uint8ClampedArray(buffer, address, SCREEN_WIDTH * SCREEN_HEIGHT * 4),
            SCREEN_WIDTH, SCREEN_HEIGHT);
        }
        pixelsContext.putImageData(page.image, 0, 0, x, y, width, height);
        presented = true;
        screenChanged(x, y, x + width, y + height);
      },
      sleep: function (ms, done) {
        handled();
        setTimeout(done, ms);
      },
      fetchFile: function (path, done) {
        var url = pictureUrls.get(path);
        if (url === undefined) { done(true); return; }
        var FS = page.module.FS;
        fetchPicture(url).then(function (bytes) {
          if (pictureUrls.get(path) === url) {
            FS.writeFile(path, bytes);
            pictureUrls.delete(path);
          }
          pictureBytes.set(url, bytes);
          stats.fetched.push(url);
          done(true);
        }, function () {
          // The stand-in stays, and the next open tries again.
          ++stats.fetchFailures;
          done(false);
        });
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
        removeButton.disabled = true;
        againButton.hidden = false;
        againButton.focus();
      },
    };
    page.clockOffset = page.clockFixed ? Number(clock) >>> 0 : Math.floor(Math.random() * 0x7fffffff);
    return page;
  }

  // --- files: the device tree, with "\My Documents" kept in the browser's IndexedDB ------
  function mountDevice(module, pictures) {
    var FS = module.FS;
    ['/device', MY_DOCUMENTS].forEach(function (dir) {
      try { FS.mkdir(dir); } catch (err) { /* there already */ }
    });
    FS.mount(FS.filesystems.IDBFS, {}, MY_DOCUMENTS);
    // The folder's files come from the browser's store while the program starts, not before:
    // the first deal never reads them, and the program lists the folder only when the player
    // opens the tree, well after they are in. What the player adds or removes waits for them
    // (myDocumentsLoaded), so that the store's copy does not overwrite it.
    myDocumentsLoaded = new Promise(function (resolve) {
      FS.syncfs(true, function () {
        // Without IndexedDB (a private window) the folder still works for this visit.
        resolve();
        showRemoveButton();
      });
    });
    listPictures(FS, pictures);
    // The module itself, beside its Pictures, as on the handheld.
    try { FS.writeFile(DEVICE_ROOT + '/Program Files/Tessarine/Tessarine.exe', new Uint8Array(0)); } catch (err) {}
  }

  function myDocuments() {
    if (current === null || current.module === null) return null;
    return current.module.FS.readdir(MY_DOCUMENTS).filter(function (n) { return n !== '.' && n !== '..'; });
  }
  // The files the player added, and the whole file system of the running program, for the
  // tests.
  window.tessarineMyDocuments = myDocuments;
  window.tessarineFileSystem = function () { return current !== null && current.module !== null ? current.module.FS : null; };

  var myDocumentsLoaded = Promise.resolve();

  function keepMyDocuments() {
    current.module.FS.syncfs(false, function () {
      stats.synced = true;
      showRemoveButton();
    });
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
      Promise.all([file.arrayBuffer(), myDocumentsLoaded]).then(function (loaded) {
        var data = loaded[0];
        FS.writeFile(MY_DOCUMENTS + '/' + file.name, new Uint8Array(data));
      }).finally(function () {
        if (--pending === 0) keepMyDocuments();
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

  // "Remove added pictures": empties "\My Documents" in this browser, once the player has
  // confirmed it. Shown only while there is something to remove.
  var confirmBox = document.getElementById('confirm-remove');
  function showRemoveButton() {
    var names = myDocuments();
    removeButton.hidden = names === null || names.length === 0;
    removeButton.disabled = stats.ended;
  }
  removeButton.addEventListener('click', function () {
    var names = myDocuments() || [];
    document.getElementById('remove-count').textContent =
      names.length === 1 ? 'the picture you added' : 'the ' + names.length + ' pictures you added';
    confirmBox.hidden = false;
    document.getElementById('remove-no').focus();
  });
  document.getElementById('remove-no').addEventListener('click', function () { confirmBox.hidden = true; });
  document.getElementById('remove-yes').addEventListener('click', function () {
    confirmBox.hidden = true;
    if (current === null || current.module === null) return;
    var FS = current.module.FS;
    (myDocuments() || []).forEach(function (name) {
      var path = MY_DOCUMENTS + '/' + name;
      try {
        if (FS.isDir(FS.stat(path).mode)) removeTree(FS, path);
        else FS.unlink(path);
      } catch (err) { /* gone already */ }
    });
    stats.synced = false;
    keepMyDocuments();
  });
  function removeTree(FS, path) {
    FS.readdir(path).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var inner = path + '/' + name;
      if (FS.isDir(FS.stat(inner).mode)) removeTree(FS, inner);
      else FS.unlink(inner);
    });
    FS.rmdir(path);
  }

  // --- kept for visits without the network -------------------------------------------------
  // The service worker is asked for only once the first board is shown, so that it fetches
  // the rest of the site (the other pictures) after what the first board needed. A new
  // build's worker waits until this page holds its program, and until no other page of the
  // site is open: then it takes over, and the next start uses the new build's files together.
  function firstBoardShown() {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
    var container = navigator.serviceWorker;
    container.register('sw.js').then(function (registration) {
      var offerTo = function (worker) {
        if (worker && container.controller) worker.postMessage({takeOver: true});
      };
      offerTo(registration.waiting);
      registration.addEventListener('updatefound', function () {
        var worker = registration.installing;
        if (!worker) return;
        worker.addEventListener('statechange', function () {
          if (worker.state === 'installed') offerTo(worker);
        });
      });
      return container.ready;
    }).then(function () {
      // The worker is active once it has kept every file; this page is then its client.
      if (container.controller) stats.offline = true;
      else container.addEventListener('controllerchange', function () { stats.offline = true; });
    }).catch(function (err) {
      console.warn('Tessarine will need the network next time: ' + (err && err.message || err));
    });
  }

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
    if (program === null) program = window.tessarineFiles || null;
    if (program === null) {
      fail('Tessarine could not start: its files were not asked for.');
      return;
    }
    ++stats.runs;
    stats.ended = false;
    queue = [];
    waiter = null;
    pointer = null;
    againButton.hidden = true;
    var page = current = makePage(stats.runs);
    var failed = function (err) { fail('Tessarine could not start: ' + (err && err.message || err) + '.'); };
    // The program's script sets itself up while the WebAssembly may still be compiling; it
    // takes its instance once the module is there.
    program.rest.then(function (files) {
      return window.createTessarine({
        tessPage: page,
        instantiateWasm: function (imports, receive) {
          program.wasm.then(function (module) {
            return WebAssembly.instantiate(module, imports).then(function (instance) { receive(instance, module); });
          }).catch(failed);
          return {};
        },
        getPreloadedPackage: function () { return files.data; },
        preRun: [function (module) {
          page.module = module;
          mountDevice(module, files.pictures);
        }],
        onRuntimeInitialized: function () {
          myDocumentsLoaded.then(function () { addButton.disabled = !!stats.ended; });
        },
        print: function (text) { console.log(text); },
        printErr: function (text) { console.warn(text); },
        onAbort: function (what) { fail('Tessarine could not start: ' + what + '.'); },
      });
    }).catch(failed);
  }

  againButton.addEventListener('click', start);
  start();
  // Laid out once the program is on its way: the first layout of the page waits for nothing.
  refit();
})();
