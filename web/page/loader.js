// Loads the game with a progress bar: the game's code and its data are
// fetched here, counting their bytes, and handed to the game's script. What
// this page fetched goes into the offline cache as it is, and only then is
// the offline cache's worker (sw.js) set up, so that it finds the files
// there and fetches none of them a second time.
(function () {
  'use strict';
  var fill = document.getElementById('loading-fill');
  var status = document.getElementById('loading-status');
  // The offline cache's name, which changes with the page's files, and the
  // game's files' sizes (the build writes both in).
  var CACHE = 'five-keys-@VERSION@';
  var SIZES = @SIZES@;
  var loaderAddress = document.currentScript ? document.currentScript.src : 'loader.js';

  function fail(why) {
    status.textContent = 'The house would not open: ' + why;
    console.error('loading failed: ' + why);
  }

  // The game's files and their share of the bar. The size sent is that of
  // the compressed copy, when one is sent; the bar counts the bytes as they
  // come out, so it goes by the files' own sizes.
  var files = [{ name: 'fivekeys.wasm', type: 'application/wasm' },
               { name: 'fivekeys.data', type: 'application/octet-stream' }];
  files.forEach(function (f) { f.total = SIZES[f.name] || 1e6; });

  function show() {
    var total = 0, loaded = 0;
    files.forEach(function (f) {
      total += f.total;
      loaded += Math.min(f.loaded || 0, f.total);
    });
    fill.style.width = Math.min(100, (100 * loaded) / total).toFixed(1) + '%';
  }

  function fetchCounting(file) {
    return fetch(file.name).then(function (response) {
      if (!response.ok) throw new Error(file.name + ': ' + response.status);
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (b) { file.loaded = b.byteLength; show(); return b; });
      }
      var reader = response.body.getReader(), chunks = [], count = 0;
      function pump() {
        return reader.read().then(function (part) {
          if (part.done) {
            var bytes = new Uint8Array(count), at = 0;
            chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
            file.loaded = file.total = count;
            show();
            return bytes.buffer;
          }
          chunks.push(part.value);
          count += part.value.length;
          file.loaded = count;
          show();
          return pump();
        });
      }
      return pump();
    });
  }

  // The offline cache, where the browser gives one (a secure address).
  var offline = 'serviceWorker' in navigator && 'caches' in window && window.isSecureContext;

  // Keeps what this page already holds in the cache: the game's files as
  // fetched, and the page, this loader and the game's script as the browser
  // has just loaded them (from its own cache: no second fetch). Resolves
  // when they are kept, or when keeping failed (the worker then fetches).
  function keep(buffers) {
    if (!offline) return Promise.resolve();
    return caches.open(CACHE).then(function (cache) {
      function put(url, make) {
        return cache.match(url, { ignoreSearch: true, ignoreVary: true }).then(function (hit) {
          if (hit) return null;
          return make().then(function (response) { return response && response.ok ? cache.put(url, response) : null; });
        });
      }
      function fromBrowser(from) {
        return function () { return fetch(from, { cache: 'force-cache' }); };
      }
      var puts = files.map(function (f, i) {
        return put(f.name, function () {
          return Promise.resolve(new Response(buffers[i], {
            headers: { 'Content-Type': f.type, 'Content-Length': String(buffers[i].byteLength) },
          }));
        });
      });
      puts.push(put('./', fromBrowser(location.href)));
      puts.push(put('loader.js', fromBrowser(loaderAddress)));
      puts.push(put('fivekeys.js', fromBrowser('fivekeys.js')));
      return Promise.all(puts);
    }).catch(function (e) { console.warn('the offline cache kept nothing: ' + e); });
  }
  function startWorker() {
    if (!offline) return;
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('no offline cache: ' + e);
    });
  }

  // The loading screen is painted before the game takes the page: on a
  // fast link the files are in before the browser's first paint, and a page
  // whose first paint is the game's canvas has painted nothing a browser
  // counts as content (no largest paint, no first contentful one).
  // A browser that tells its largest paint is waited for until it has told
  // it (three seconds at most); another, for one frame.
  var painted = new Promise(function (done) {
    var told = typeof PerformanceObserver === 'function' && PerformanceObserver.supportedEntryTypes &&
      PerformanceObserver.supportedEntryTypes.indexOf('largest-contentful-paint') >= 0;
    if (!told) {
      requestAnimationFrame(function () { setTimeout(done, 0); });
      return;
    }
    var timer = setTimeout(done, 3000);  // a hidden tab paints nothing
    new PerformanceObserver(function (list, observer) {
      observer.disconnect();
      clearTimeout(timer);
      done();
    }).observe({ type: 'largest-contentful-paint', buffered: true });
  });

  Promise.all([Promise.all(files.map(fetchCounting)), painted]).then(function (got) {
    var buffers = got[0];
    status.textContent = 'Lighting the candles…';
    var wasm = buffers[0], data = buffers[1];
    window.Module = {
      canvas: document.getElementById('canvas'),
      wasmBinary: wasm,
      // The data package was fetched above; the game's loader takes it from here.
      getPreloadedPackage: function (name) { return name.endsWith('fivekeys.data') ? data : null; },
      onAbort: function (what) { fail(String(what)); }
    };
    var script = document.createElement('script');
    script.src = 'fivekeys.js';
    script.onerror = function () { fail('fivekeys.js'); };
    // Once the game's script is in, everything the page fetched is; the
    // game starts meanwhile (the cache takes copies of the buffers).
    script.onload = function () { keep([wasm, data]).then(startWorker); };
    document.body.appendChild(script);
  }, function (e) { fail(e.message || String(e)); });
})();
