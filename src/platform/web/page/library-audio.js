// SDL hands its Web Audio context to this page function as soon as it creates it, at start-up.
// Sound starts at the player's first gesture on every browser, whether or not this one would have
// let it start earlier: until then the context is held suspended. It is resumed from an event that
// counts as a gesture (the end of a touch, a click, a key), as a touch's start does not.
// While the page is hidden the context is suspended, so nothing plays behind another tab, and it
// resumes when the page shows again if the player's gesture had started it.
mergeInto(LibraryManager.library, {
  $autoResumeAudioContext: function (context) {
    // Held even when it is already on its way to running.
    context.suspend();
    var started = false;
    var events = ['touchend', 'pointerup', 'mousedown', 'click', 'keydown'];
    var resume = function () {
      if (context.state === 'closed') return stop();
      started = true;
      if (document.visibilityState === 'hidden') return;
      if (context.state === 'running') return stop();
      context.resume().then(function () {
        if (context.state === 'running') stop();
      });
    };
    var stop = function () {
      events.forEach(function (name) {
        window.removeEventListener(name, resume, true);
      });
    };
    events.forEach(function (name) {
      window.addEventListener(name, resume, true);
    });
    document.addEventListener('visibilitychange', function () {
      if (context.state === 'closed') return;
      if (document.visibilityState === 'hidden') context.suspend();
      else if (started) context.resume();
    });
  },
});
