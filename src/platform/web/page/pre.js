// Runs inside the game's module before main(). The data folder lives in the browser's storage
// (IndexedDB): it is read in before the game starts, and written back after every save (the game
// asks through Module.tesselSyncData) and whenever the page is hidden or left.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('tessel-data');
  FS.syncfs(true, function (error) {
    if (error) console.error('Tessel: the saved data could not be read: ' + error);
    removeRunDependency('tessel-data');
  });
});

var tesselSync = { running: false, again: false, done: 0 };
Module.tesselSyncData = function () {
  // One copy at a time; a request during one starts another after it, so the last write lands.
  if (tesselSync.running) {
    tesselSync.again = true;
    return;
  }
  tesselSync.running = true;
  FS.syncfs(false, function (error) {
    tesselSync.running = false;
    if (error) console.error('Tessel: the data could not be saved: ' + error);
    tesselSync.done++;
    if (tesselSync.again) {
      tesselSync.again = false;
      Module.tesselSyncData();
    }
  });
};
// True while a copy to the browser's storage is running or due.
Module.tesselSyncBusy = function () {
  return tesselSync.running || tesselSync.again;
};
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden') Module.tesselSyncData();
});
window.addEventListener('pagehide', function () {
  Module.tesselSyncData();
});

// main() ends by leaving its frames in place for the frame loop (see the engine's loop); the stack
// pointer was put back above them on the way out, so everything from here on starts below them.
Module.postRun = Module.postRun || [];
Module.postRun.push(function () {
  if (Module.tesselStackBase) stackRestore(Module.tesselStackBase);
});
