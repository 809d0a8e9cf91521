// The page around the game: the module's settings, the loading screen's progress, the notice that
// progress is not kept, and the offline worker. Loaded before the game's own script.
'use strict';

// The build's files under their content-hashed names, with their sizes (filled in by scripts/web).
var tesselFiles = @files@;

// Page-side measurements that the browser test reads: when the first frame was drawn, how long
// each frame's work took, how long from one frame's end to the next, and when the game reached
// each moment of its start-up (such as "consent" and "first-scene"), and how long each save took to
// reach the browser's storage.
window.tesselStats = {
  firstFrameAt: null,
  frameMs: [],
  frameGapMs: [],
  lastFrameEnd: null,
  moments: {},
  storeMs: [],
};

var tesselLoading = (function () {
  var loaded = { 'tessel.wasm': 0, 'tessel.data': 0 };
  var total = tesselFiles['tessel.wasm'].size + tesselFiles['tessel.data'].size;
  var fill = document.getElementById('progress-fill');
  function show() {
    var done = loaded['tessel.wasm'] + loaded['tessel.data'];
    fill.style.width = Math.min(100, (100 * done) / total).toFixed(1) + '%';
  }
  return {
    progress: function (file, bytes) {
      loaded[file] = bytes;
      show();
    },
  };
})();

// Said once a visit, for a few seconds, over the game.
function tesselNotice(text) {
  if (tesselNotice.said) return;
  tesselNotice.said = true;
  var notice = document.createElement('div');
  notice.id = 'notice';
  notice.setAttribute('role', 'status');
  notice.textContent = text;
  document.body.appendChild(notice);
  requestAnimationFrame(function () {
    requestAnimationFrame(function () {
      notice.classList.add('shown');
    });
  });
  setTimeout(function () {
    notice.classList.remove('shown');
    setTimeout(function () {
      notice.remove();
    }, 600);
  }, 6000);
}

var Module = {
  canvas: document.getElementById('canvas'),
  locateFile: function (name, prefix) {
    var file = tesselFiles[name];
    return prefix + (file ? file.name : name);
  },
  // The game's code compiles as it streams in (from the response itself, so that the browser keeps
  // the compiled code for the next visit); a copy of the stream counts towards the progress bar.
  instantiateWasm: function (imports, receive) {
    var name = 'tessel.wasm';
    fetch(Module.locateFile(name, ''), { credentials: 'same-origin' })
      .then(function (response) {
        if (!response.ok) throw new Error('tessel.wasm: HTTP ' + response.status);
        var reader = response.clone().body.getReader();
        var bytes = 0;
        var count = function () {
          reader.read().then(function (part) {
            if (part.done) return;
            bytes += part.value.byteLength;
            tesselLoading.progress(name, bytes);
            count();
          });
        };
        count();
        return WebAssembly.instantiateStreaming(response, imports);
      })
      .then(function (result) {
        receive(result.instance, result.module);
      })
      .catch(function (error) {
        console.error('Tessel: the game could not be loaded: ' + error);
        document.getElementById('status-text').textContent = 'The game could not be loaded.';
      });
    return {};
  },
  preMainLoop: function () {
    Module.frameStart = performance.now();
  },
  postMainLoop: function () {
    var now = performance.now();
    var stats = window.tesselStats;
    if (stats.firstFrameAt === null) {
      stats.firstFrameAt = now;
      document.getElementById('status').remove();
      tesselFitPage();
      if (Module.tesselStorageLostAt !== undefined) Module.tesselStorageLost();
    }
    stats.frameMs.push(now - Module.frameStart);
    if (stats.lastFrameEnd !== null) stats.frameGapMs.push(now - stats.lastFrameEnd);
    stats.lastFrameEnd = now;
    if (stats.frameMs.length > 2000) stats.frameMs.shift();
    if (stats.frameGapMs.length > 2000) stats.frameGapMs.shift();
  },
  print: function (text) {
    console.log(text);
  },
  printErr: function (text) {
    console.warn(text);
  },
  // The data package reports "Downloading data... (loaded/total)".
  setStatus: function (text) {
    var match = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
    if (match) tesselLoading.progress('tessel.data', Number(match[1]));
  },
  // Called by the data folder's script when the browser keeps nothing of this visit.
  tesselStorageLost: function () {
    if (Module.tesselStorageLostAt === undefined) Module.tesselStorageLostAt = performance.now();
    // Over the game, once it shows.
    if (window.tesselStats.firstFrameAt === null) return;
    tesselNotice('This browser is not keeping saved data: your progress lasts only until this page closes.');
  },
};

document.getElementById('canvas').addEventListener('contextmenu', function (event) {
  event.preventDefault();
});

// The safe area's insets in CSS pixels, for the game's layout (which reads them each frame), and
// the turn-your-phone card over a paused game while a phone is held sideways.
var tesselLandscape = window.matchMedia('(orientation: landscape) and (pointer: coarse) and (max-height: 540px)');
function tesselFitPage() {
  var style = getComputedStyle(document.getElementById('insets'));
  Module.tesselSafeArea = ['paddingTop', 'paddingRight', 'paddingBottom', 'paddingLeft'].map(function (edge) {
    return parseFloat(style[edge]) || 0;
  });
  var sideways = tesselLandscape.matches;
  document.getElementById('turn').hidden = !sideways;
  if (window.tesselStats.firstFrameAt !== null && Module._tessel_page_covered) Module._tessel_page_covered(sideways ? 1 : 0);
}
tesselFitPage();
tesselLandscape.addEventListener('change', tesselFitPage);
window.addEventListener('resize', tesselFitPage);

// Kept for offline play; a new build's worker takes over on the next visit.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('Tessel: no offline copy: ' + error);
    });
  });
}
