// Runs inside the game's module before main(). The data folder lives in the browser's storage
// (IndexedDB): it is read in before the game starts; each save's files are written there as soon
// as the game has them (Module.tesselStoreFiles), and the whole folder is copied back whenever the
// page is hidden or left. Without the browser's storage the game plays in memory, and says so once.
Module.preRun = Module.preRun || [];
var tesselStorage = { kept: true, running: false, again: false, done: 0, stored: 0, storing: 0 };

function tesselStorageLost(why) {
  if (!tesselStorage.kept) return;
  tesselStorage.kept = false;
  console.warn('Tessel: progress is not kept on this device: ' + why);
  if (Module.tesselStorageLost) Module.tesselStorageLost();
}

Module.preRun.push(function () {
  FS.mkdir('/data');
  var available = false;
  try {
    available = typeof indexedDB !== 'undefined' && indexedDB !== null;
  } catch (error) {
    // A browser that refuses storage may throw on the very name.
  }
  if (!available) {
    tesselStorageLost('this browser has no IndexedDB');
    return;
  }
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('tessel-data');
  var started = false;
  var start = function () {
    if (started) return;
    started = true;
    removeRunDependency('tessel-data');
  };
  // A storage that never answers must not hold the game at "Loading…"; nothing is written back
  // then, so the data that it may still hold is not overwritten.
  var patience = setTimeout(function () {
    tesselStorageLost('the saved data did not arrive');
    start();
  }, 8000);
  try {
    FS.syncfs(true, function (error) {
      clearTimeout(patience);
      if (error) tesselStorageLost('the saved data could not be read: ' + error);
      start();
    });
  } catch (error) {
    clearTimeout(patience);
    tesselStorageLost('the saved data could not be read: ' + error);
    start();
  }
});

// The IndexedDB database that the data folder's mount keeps its files in, opened once.
function tesselDatabase(then) {
  IDBFS.getDB('/data', function (error, db) {
    if (error) return tesselStorageLost('the storage could not be opened: ' + error);
    then(db);
  });
}

// The files of one save (and the folders above them), written in one transaction: all of them
// reach the storage, or none. A path that no longer exists is taken out of it.
Module.tesselStoreFiles = function (list) {
  if (!tesselStorage.kept) return;
  var paths = {};
  list.split('\n').forEach(function (path) {
    if (!path) return;
    for (var at = path; at.length > '/data'.length && at.indexOf('/data/') === 0; at = at.replace(/\/[^/]*$/, '')) {
      paths[at] = true;
    }
  });
  var asked = performance.now();
  tesselStorage.storing++;
  tesselDatabase(function (db) {
    var transaction;
    try {
      transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    } catch (error) {
      tesselStorage.storing--;
      return tesselStorageLost('the storage refused a save: ' + error);
    }
    var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    Object.keys(paths)
      .sort()
      .forEach(function (path) {
        var found = FS.analyzePath(path);
        if (!found.exists) return store.delete(path);
        IDBFS.loadLocalEntry(path, function (error, entry) {
          if (!error) store.put(entry, path);
        });
      });
    transaction.oncomplete = function () {
      tesselStorage.storing--;
      tesselStorage.stored++;
      // For the page's tests: how long a save took to reach the storage.
      var stats = window.tesselStats;
      if (stats && stats.storeMs.push(performance.now() - asked) > 200) stats.storeMs.shift();
    };
    transaction.onerror = function (event) {
      event.preventDefault();
      tesselStorageLost('the storage refused a save: ' + transaction.error);
    };
    // A transaction ends in exactly one of complete and abort.
    transaction.onabort = function () {
      tesselStorage.storing--;
      tesselStorageLost('the storage refused a save: ' + transaction.error);
    };
  });
};

// The whole data folder: what the saves did not name (the log, the analytics) goes with it.
Module.tesselSyncData = function () {
  if (!tesselStorage.kept) return;
  // One copy at a time; a request during one starts another after it, so the last write lands.
  if (tesselStorage.running) {
    tesselStorage.again = true;
    return;
  }
  tesselStorage.running = true;
  FS.syncfs(false, function (error) {
    tesselStorage.running = false;
    if (error) tesselStorageLost('the data could not be saved: ' + error);
    tesselStorage.done++;
    if (tesselStorage.again) {
      tesselStorage.again = false;
      Module.tesselSyncData();
    }
  });
};
// True while a copy to the browser's storage is running or due.
Module.tesselSyncBusy = function () {
  return tesselStorage.running || tesselStorage.again;
};
// True while a save's own transaction has not yet reached the storage.
Module.tesselStoring = function () {
  return tesselStorage.storing > 0;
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
