// Loads the game with a progress bar: the game's code and its data are
// fetched here, counting their bytes, and handed to the game's script; the
// offline cache (sw.js) is set up on the way.
(function () {
  'use strict';
  var fill = document.getElementById('loading-fill');
  var status = document.getElementById('loading-status');

  function fail(why) {
    status.textContent = 'The house would not open: ' + why;
    console.error('loading failed: ' + why);
  }

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('no offline cache: ' + e);
    });
  }

  // The game's files and their share of the bar before their size is known.
  var files = [{ name: 'fivekeys.wasm', guess: 3e6 }, { name: 'fivekeys.data', guess: 1e6 }];

  function show() {
    var total = 0, loaded = 0;
    files.forEach(function (f) {
      total += f.total || f.guess;
      loaded += f.loaded || 0;
    });
    fill.style.width = Math.min(100, (100 * loaded) / total).toFixed(1) + '%';
  }

  function fetchCounting(file) {
    return fetch(file.name).then(function (response) {
      if (!response.ok) throw new Error(file.name + ': ' + response.status);
      var size = Number(response.headers.get('Content-Length'));
      if (size > 0) file.total = size;
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (b) { file.loaded = b.byteLength; show(); return b; });
      }
      var reader = response.body.getReader(), chunks = [], count = 0;
      function pump() {
        return reader.read().then(function (part) {
          if (part.done) {
            var bytes = new Uint8Array(count), at = 0;
            chunks.forEach(function (c) { bytes.set(c, at); at += c.length; });
            file.total = count;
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

  Promise.all(files.map(fetchCounting)).then(function (buffers) {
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
    document.body.appendChild(script);
  }, function (e) { fail(e.message || String(e)); });
})();
