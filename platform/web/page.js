// The page's side of the game, run before the game's own code (--pre-js):
// the browser's storage of the preferences, the page's notices, the phone's
// tilt, sound on the first touch, the end of the loading screen, and the
// read-only test interface window.fiveKeys.

var fiveKeysPage = (function () {
  'use strict';
  var started = false;  // the game's main has run: its functions may be called

  // ---- notices over the game --------------------------------------------------
  function notice(id, text, spoken) {
    var box = document.getElementById('notices');
    if (!box) return;
    var line = document.getElementById('notice-' + id);
    if (!text) {
      if (line) line.remove();
      return;
    }
    if (!line) {
      line = document.createElement('p');
      line.id = 'notice-' + id;
      line.className = spoken ? 'notice spoken' : 'notice';
      box.appendChild(line);
    }
    line.textContent = text;
  }

  // ---- the preferences in IndexedDB -------------------------------------------
  // The data folder is the browser's storage: read before the game boots,
  // copied back after every write of the preferences file.
  // kept: the last copy went into the browser's storage (or the first read
  // came from it); read: the saved progress was read, so a later copy writes
  // over nothing the player has not seen. A copy that fails is tried again
  // with the next write, and the notice goes once one goes in.
  var storage = { kept: false, read: false, problem: '', copies: 0 };
  var storageAnswered = false;
  var syncing = false, again = false;

  function refuse(why) {
    storage.kept = false;
    storage.problem = why;
    // The game says it on its own screen, where it covers nothing, why in
    // words and in the player's language; the page's line is for screen readers.
    notice('storage', 'This browser keeps no progress for this page (' + why +
      '). The game plays, but what you reach is gone when the page closes.', true);
  }

  // Why, in words: a browser's error names say little to a player.
  function describe(error) {
    var name = error ? String(error.name || '') : '';
    var message = error ? String(error.message || error) : '';
    if (name === 'QuotaExceededError') return 'its storage for pages is full';
    if (name === 'SecurityError' || name === 'InvalidStateError' || name === 'NotAllowedError')
      return 'storage is switched off for this page, as in a private window';
    if (message === 'no IndexedDB') return 'it has no storage for pages';
    if (message === 'no answer') return 'its storage did not answer';
    return 'its storage refused the page';
  }

  function mountStorage() {
    FS.mkdir('/data');
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, '/data');
    } catch (e) {
      refuse(describe(e));
      storageAnswered = true;
      return;
    }
    addRunDependency('fivekeys-storage');
    var done = false;
    function finish(error) {
      if (done) return;
      done = true;
      storageAnswered = true;
      if (error) refuse(describe(error));
      else storage.kept = storage.read = true;
      removeRunDependency('fivekeys-storage');
    }
    // A storage that never answers is one that refuses.
    var timer = setTimeout(function () { finish(new Error('no answer')); }, 4000);
    try {
      FS.syncfs(true, function (error) { clearTimeout(timer); finish(error); });
    } catch (e) {
      clearTimeout(timer);
      finish(e);
    }
  }

  function kept() {
    if (storage.kept) return;
    storage.kept = true;
    storage.problem = '';
    notice('storage', '');
  }

  function syncStorage() {
    if (!storage.read || !store.writer) return;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) refuse(describe(error));
      else {
        storage.copies++;
        kept();
      }
      if (!error && again) {
        again = false;
        syncStorage();
      }
    });
  }

  // ---- one tab writes the store -------------------------------------------------
  // Every tab of the page shares the browser's storage, and each copies its
  // whole folder into it: two tabs would write over each other's progress.
  // So one tab at a time holds the store, through a lock of the browser's
  // that it keeps until it closes. A tab that finds it taken plays on
  // without writing, says so, and waits its turn: when the lock comes, it
  // reads what the other tab left and writes from then on.
  var store = { writer: true, waiting: false };
  var storeLock = 'five-keys-store';
  var sharedNotice = 'Another tab of this page keeps your progress. This one plays on, ' +
    'but what you do here is not saved; close the other tab to keep playing here.';

  function holdUntilClosed() { return new Promise(function () {}); }

  function electWriter() {
    if (!storage.kept) return;  // nothing is written anyway
    if (!navigator.locks || typeof navigator.locks.request !== 'function') return;  // a lone writer, as before
    addRunDependency('fivekeys-writer');
    var decided = false;
    function decide(writer) {
      if (decided) return;
      decided = true;
      store.writer = writer;
      removeRunDependency('fivekeys-writer');
    }
    navigator.locks.request(storeLock, { ifAvailable: true }, function (lock) {
      if (lock) {
        decide(true);
        return holdUntilClosed();
      }
      decide(false);
      store.waiting = true;
      notice('store', sharedNotice, true);
      navigator.locks.request(storeLock, function () {
        // Our turn: the latest progress is what the other tab left.
        FS.syncfs(true, function (error) {
          if (error) refuse(describe(error));
          store.waiting = false;
          store.writer = true;
          notice('store', '');
        });
        return holdUntilClosed();
      });
      return null;
    }).catch(function (e) { decide(true); });
  }

  // ---- the lost picture -------------------------------------------------------
  // A phone takes the GPU back from a page now and then. The game's time
  // stands still meanwhile (see the game's frame), and the picture is made
  // again when the browser gives the context back.
  var picture = { lost: false, losses: 0, restores: 0 };
  function pictureLost() {
    picture.lost = true;
    picture.losses++;
    notice('picture', 'The picture was lost; the game waits until the browser gives it back.');
  }
  function pictureBack() {
    picture.lost = false;
    picture.restores++;
    notice('picture', '');
  }

  // ---- tilt -----------------------------------------------------------------------
  // The tilt axis is the sideways lean of the screen, in g: its right edge
  // going down gives a positive value, whichever way the phone is turned.
  var tilt = { present: true, sideways: 0, seen: false, listening: false };

  function screenAngle() {
    if (screen.orientation && typeof screen.orientation.angle === 'number') return screen.orientation.angle;
    return typeof window.orientation === 'number' ? window.orientation : 0;
  }

  function sideways(beta, gamma) {
    var b = beta * Math.PI / 180, g = gamma * Math.PI / 180;
    switch (((screenAngle() % 360) + 360) % 360) {
      case 90: return Math.sin(b);
      case 270: return -Math.sin(b);
      case 180: return -Math.cos(b) * Math.sin(g);
      default: return Math.cos(b) * Math.sin(g);
    }
  }

  function setSensor(present) {
    tilt.present = present;
    if (started) Module['_fk_web_tilt_sensor'](present ? 1 : 0);
  }

  function listenTilt() {
    if (tilt.listening) return;
    tilt.listening = true;
    window.addEventListener('deviceorientation', function (e) {
      if (e.beta === null || e.gamma === null || e.beta === undefined) return;
      if (!tilt.seen) {
        tilt.seen = true;
        setSensor(true);
      }
      tilt.sideways = sideways(e.beta, e.gamma);
      if (started) Module['_fk_web_tilt'](tilt.sideways);
    });
    // A browser with the event but no sensor never sends one with values.
    setTimeout(function () { if (!tilt.seen) setSensor(false); }, 1500);
  }

  function startTilt() {
    if (typeof DeviceOrientationEvent === 'undefined') {
      setSensor(false);
      return;
    }
    if (typeof DeviceOrientationEvent.requestPermission === 'function') {
      // Asked on the first tap, as such a browser wants.
      setSensor(false);
      var ask = function () {
        window.removeEventListener('touchend', ask, true);
        window.removeEventListener('click', ask, true);
        DeviceOrientationEvent.requestPermission().then(function (answer) {
          if (answer === 'granted') listenTilt();
        }, function () {});
      };
      window.addEventListener('touchend', ask, true);
      window.addEventListener('click', ask, true);
      return;
    }
    listenTilt();
  }

  // ---- sound on the first touch ---------------------------------------------------
  // Browsers start audio contexts suspended until a gesture: every context the
  // game makes is remembered and resumed on each touch, click or key.
  var contexts = [];
  ['AudioContext', 'webkitAudioContext'].forEach(function (name) {
    var Real = window[name];
    if (typeof Real !== 'function') return;
    var Kept = function (options) {
      var context = new Real(options);
      contexts.push(context);
      return context;
    };
    Kept.prototype = Real.prototype;
    window[name] = Kept;
  });
  function resumeSound() {
    contexts.forEach(function (c) { if (c.state === 'suspended') c.resume(); });
  }
  ['touchend', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, resumeSound, true);
  });

  // ---- the loading screen's end ---------------------------------------------------
  var firstFrameMs = null;
  function firstFrame() {
    if (firstFrameMs !== null) return;
    firstFrameMs = performance.now();
    var loading = document.getElementById('loading');
    if (loading) loading.remove();
  }

  // What the game's own frames cost (the step and the draw's submission), the
  // last ones kept.
  var frameWork = [];
  function frameDone(ms) {
    frameWork.push(ms);
    if (frameWork.length > 240) frameWork.shift();
  }

  Module['preRun'] = [].concat(Module['preRun'] || [], [mountStorage, startTilt]);
  // After the storage answered: a tab with no storage has nothing to hold.
  Module['preRun'].push(function () {
    addRunDependency('fivekeys-election');
    var wait = function () {
      if (storageAnswered) {
        electWriter();
        removeRunDependency('fivekeys-election');
      } else {
        setTimeout(wait, 10);
      }
    };
    wait();
  });
  Module['onRuntimeInitialized'] = function () {
    started = true;
  };

  // ---- the test interface -----------------------------------------------------------
  function state() {
    if (!started) return null;
    return JSON.parse(UTF8ToString(Module['_fk_web_state']()));
  }
  window.fiveKeys = Object.freeze({
    // The active scene's name, or null before the game runs.
    scene: function () { var s = state(); return s && s.scene; },
    // A stored preference: its number or text, or null when it is not stored.
    preference: function (key) {
      if (!started) return null;
      return JSON.parse(ccall('fk_web_preference', 'string', ['string'], [String(key)]));
    },
    // The player's position and view angles (degrees), or null without a player.
    player: function () { var s = state(); return s && s.player; },
    // The mean milliseconds of the game's own work in its last frames.
    frameWorkMs: function () {
      if (!frameWork.length) return null;
      return frameWork.reduce(function (a, b) { return a + b; }, 0) / frameWork.length;
    },
    // Whether a live object of that name is in the scene (shown, when it draws).
    live: function (name) {
      if (!started) return false;
      return ccall('fk_web_shown', 'number', ['string'], [String(name)]) === 1;
    },
    // The buttons a finger can press now, as they show: [{name, rect: [left,
    // top, width, height] in the page's pixels, or null}].
    litButtons: function () { var s = state(); return s ? s.lit : []; },
    // Frames the game has played.
    frames: function () { var s = state(); return s ? s.frames : 0; },
    // Milliseconds from the navigation to the first frame drawn, or null.
    firstFrameMs: function () { return firstFrameMs; },
    // Whether the browser keeps the progress, why not when it does not, and
    // how many times the preferences were copied into its storage.
    storage: function () {
      return { kept: storage.kept, read: storage.read, problem: storage.problem, copies: storage.copies, writer: store.writer, waiting: store.waiting };
    },
    // The notice the game draws about the progress: {text, rect: [left, top,
    // width, height] in the page's pixels or null, under: the names of the
    // shown elements it lies over}.
    notice: function () {
      if (!started) return null;
      return JSON.parse(UTF8ToString(Module['_fk_web_notice']()));
    },
    // Whether the screen is upright: the game then asks to turn the phone
    // and nothing is pressable.
    upright: function () { var s = state(); return !!(s && s.upright); },
    // Whether the picture is lost now, and how often it was lost and came back.
    picture: function () { return { lost: picture.lost, losses: picture.losses, restores: picture.restores }; },
    // Whether the device tells its tilt, and the last sideways lean.
    tilt: function () { return { present: tilt.present, sideways: tilt.sideways }; }
  });

  return {
    storage: storage,
    store: store,
    pictureLost: pictureLost,
    pictureBack: pictureBack,
    syncStorage: syncStorage,
    notice: notice,
    firstFrame: firstFrame,
    frameDone: frameDone,
    tilt: tilt
  };
})();
