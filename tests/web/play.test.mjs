// Plays the web build in headless Chromium on a phone-shaped screen: the menu's first frame, Play,
// a pop that the saved match in the browser's storage records, and a reload that keeps the match;
// then what a phone player meets: the files as a static host serves them, a tab that dies after a
// turn, no browser storage, a hidden tab, no network. Run by scripts/test-web with TESSEL_URL (the
// served build/web/), CHROMIUM and SHOTS (a folder); with TESSEL_URL_BEFORE (an older build, served
// the same way) the figures are printed for both.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';
import puppeteer, { PredefinedNetworkConditions } from 'puppeteer-core';

const url = process.env.TESSEL_URL;
const urlBefore = process.env.TESSEL_URL_BEFORE;
const shots = process.env.SHOTS;
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Where the game puts things on this screen, in page pixels, measured from its screenshots.
const consentPlay = { x: 195, y: 608 }; // the first launch's consent screen
const claimButton = { x: 195, y: 537 }; // the welcome gift's Claim
const newGameButton = { x: 195, y: 460 };
const newGameFace = { x: 86, y: 460 }; // beside its label
const cell = (col, row) => ({ x: 26.8 + 37.38 * col, y: 592.0 - 37.37 * row });

let browser;
let page;
const problems = [];

const userAgent = 'Mozilla/5.0 (Linux; Android 14; Phone) Mobile';

async function openPage() {
  page = await browser.newPage();
  await page.emulate({ viewport: phone, userAgent });
  watch(page);
}

function watch(on) {
  on.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    // The game's own log goes to the console's warnings; the browser's refusals to play sound do too.
    else if (/AudioContext|autoplay|user gesture/i.test(message.text()))
      problems.push(`console ${message.type()}: ${message.text()}`);
  });
  on.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
}

// Waits until the game has reached a moment of its start-up ("consent", "first-scene", ...).
async function reached(moment, on = page) {
  await on.waitForFunction((m) => window.tesselStats.moments[m] !== undefined, { timeout: 30000 }, moment);
}

async function load(on = page, base = url) {
  await on.goto(base, { waitUntil: 'load' });
  await on.waitForFunction(() => window.tesselStats.firstFrameAt !== null, { timeout: 30000 });
  return on.evaluate(() => window.tesselStats.firstFrameAt);
}

// The colour of one page pixel in a fresh screenshot (device pixels, so scaled by the ratio).
async function pixel(point, on = page) {
  const png = await on.screenshot({ encoding: 'base64' });
  return on.evaluate(
    async (data, x, y) => {
      // Decoded here rather than fetched: the page's policy allows no data: addresses.
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3));
    },
    png,
    Math.round(point.x * phone.deviceScaleFactor),
    Math.round(point.y * phone.deviceScaleFactor),
  );
}

// The saved match as the browser's storage holds it (what a closed tab leaves behind), or null.
function savedMatch(on = page) {
  return on.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('/data');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(null);
          const get = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').get('/data/SaveGame.data');
          get.onsuccess = () => {
            db.close();
            resolve(get.result ? new TextDecoder().decode(get.result.contents) : null);
          };
          get.onerror = () => reject(get.error);
        };
      }),
  );
}

async function waitForSave(accept, what, on = page) {
  for (let i = 0; i < 100; ++i) {
    const text = await savedMatch(on);
    if (text && accept(JSON.parse(text))) return JSON.parse(text);
    await sleep(100);
  }
  assert.fail(`the saved match never showed ${what}`);
}

// The saved match in the game's memory (what it handed to the browser's storage last), or null.
function memoryMatch(on = page) {
  return on.evaluate(() => {
    try {
      return new TextDecoder().decode(window.Module.FS.readFile('/data/SaveGame.data'));
    } catch {
      return null;
    }
  });
}

// A first visit's way to a new match on this screen: consent, the welcome gift, New Game.
async function startMatch(on) {
  await reached('consent', on);
  await on.touchscreen.tap(consentPlay.x, consentPlay.y);
  await reached('first-scene', on);
  await sleep(1500);
  await on.touchscreen.tap(claimButton.x, claimButton.y);
  for (let i = 0; i < 40; ++i) {
    await sleep(250);
    const [r, g, b] = await pixel(newGameFace, on);
    if (g > r + 40 && g > b + 40) break;
  }
  await on.touchscreen.tap(newGameButton.x, newGameButton.y);
  return waitForSave((m) => m.turn >= 1, 'a new match', on);
}

// The orthogonally connected cells of one colour around (col, row).
function group(tiles, col, row) {
  const colour = tiles[col]?.[row]?.typeId;
  const seen = new Set();
  const todo = [[col, row]];
  while (todo.length) {
    const [c, r] = todo.pop();
    const key = `${c},${r}`;
    if (seen.has(key) || tiles[c]?.[r]?.typeId !== colour) continue;
    seen.add(key);
    todo.push([c + 1, r], [c - 1, r], [c, r + 1], [c, r - 1]);
  }
  return [...seen].map((key) => key.split(',').map(Number));
}

// The state of the page's Web Audio output ('suspended', 'running'), or null before the game opened it.
const audioState = () => page.evaluate(() => window.Module?.SDL2?.audioContext?.state ?? null);

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}

before(async () => {
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--autoplay-policy=user-gesture-required'],
  });
  await openPage();
});

after(async () => {
  await browser?.close();
});

test('the first launch asks for consent, then shows the main menu', async () => {
  const firstFrame = await load();
  console.log(`figure: load to first frame ${firstFrame.toFixed(0)} ms`);
  await reached('consent');
  await page.screenshot({ path: `${shots}/1-first-frame.png` });
  // Browsers start sound only after a gesture: silent until the first tap, playing after it.
  assert.equal(await audioState(), 'suspended', 'the sound waits for a gesture');
  await page.touchscreen.tap(consentPlay.x, consentPlay.y);
  await reached('first-scene');
  // The welcome gift's popup comes in.
  await sleep(1500);
  assert.equal(await audioState(), 'running', 'the first tap starts the sound');
  // A fresh player gets the welcome gift over the menu first.
  await page.touchscreen.tap(claimButton.x, claimButton.y);
  // The popup closes with an animation; the button underneath is green once it is gone.
  let found;
  for (let i = 0; i < 40; ++i) {
    await sleep(250);
    const [r, g, b] = (found = await pixel(newGameFace));
    if (g > r + 40 && g > b + 40) break;
  }
  await page.screenshot({ path: `${shots}/2-menu.png` });
  const [r, g, b] = found;
  assert.ok(g > r + 40 && g > b + 40, `the New Game button is green (found ${r},${g},${b})`);
  assert.equal(await savedMatch(), null, 'no match is saved before one starts');
});

test('a tap on New Game opens the board, and a touch pops a group', async () => {
  await page.evaluate(() => (window.tesselStats.frameMs.length = 0));
  await page.touchscreen.tap(newGameButton.x, newGameButton.y);
  const start = await waitForSave((m) => m.turn >= 1 && m.score === 0, 'a new match');
  await sleep(2500);
  const fall = await page.evaluate(() => window.tesselStats.frameMs.slice());
  console.log(
    `figure: ${fall.length} frames of the new board's fall at ${phone.width * 3}x${phone.height * 3}, ` +
      `median ${percentile(fall, 0.5).toFixed(1)} ms, 99th percentile ${percentile(fall, 0.99).toFixed(1)} ms of work`,
  );
  await page.screenshot({ path: `${shots}/3-board.png` });

  let target;
  for (let col = 0; col < 10 && !target; ++col)
    for (let row = 0; row < 10 && !target; ++row) {
      const cells = group(start.tiles, col, row);
      if (cells.length >= 2) target = { col, row, cells };
    }
  assert.ok(target, 'the new board has a group to pop');
  const n = target.cells.length;
  const point = cell(target.col, target.row);
  // Touches are locked while the new board falls; in two-tap mode the first touch only shows the
  // group and the second pops it. Nothing pops while the score stays 0, so touching again is safe.
  for (let i = 0; i < 10 && JSON.parse(await savedMatch()).score === 0; ++i) {
    await page.touchscreen.tap(point.x, point.y);
    await sleep(1000);
  }
  const popped = await waitForSave((m) => m.score > 0, 'the pop');
  assert.equal(popped.score, 5 * n * n, `a group of ${n} scores 5 x ${n}^2`);
  await sleep(2500);
  await page.screenshot({ path: `${shots}/4-popped.png` });
});

test('a reload restores the same board and score', async () => {
  const before = await savedMatch();
  await load();
  await reached('first-scene');
  await sleep(1500);
  await page.screenshot({ path: `${shots}/5-reloaded.png` });
  const restored = await savedMatch();
  const a = JSON.parse(before);
  const b = JSON.parse(restored);
  assert.equal(b.score, a.score);
  assert.deepEqual(
    b.tiles.map((column) => column.map((t) => t && t.typeId)),
    a.tiles.map((column) => column.map((t) => t && t.typeId)),
  );
  // The game opened the board, not the menu: the heads-up panel is at the top.
  const [r, g, bl] = await pixel({ x: 32, y: 108 });
  assert.ok(r > 200 && g > 200 && bl > 200, `the score panel shows (found ${r},${g},${bl})`);
});

test('the manifest names icons of the sizes it declares, and the page links a home-screen icon', async () => {
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    return (await fetch(link.href)).json();
  });
  assert.equal(manifest.display, 'fullscreen');
  assert.equal(manifest.orientation, 'portrait');
  const declared = manifest.icons.map((icon) => ({ ...icon, src: new URL(icon.src, url).href }));
  const touch = await page.evaluate(() => {
    const link = document.querySelector('link[rel="apple-touch-icon"]');
    return link && { src: link.href, sizes: link.getAttribute('sizes'), type: 'image/png', purpose: 'any' };
  });
  assert.ok(touch, 'the page links an apple-touch-icon');
  const sizes = declared.map((icon) => icon.sizes);
  assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), `icons of 192 and 512 (found ${sizes})`);
  assert.ok(declared.every((icon) => icon.purpose.split(' ').includes('maskable')), 'the icons are maskable');
  for (const icon of [...declared, touch]) {
    const found = await page.evaluate(async (src) => {
      const response = await fetch(src);
      if (!response.ok) return { status: response.status };
      const image = await createImageBitmap(await response.blob());
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      // A maskable icon is opaque to its corners.
      const corner = context.getImageData(0, 0, 1, 1).data[3];
      return { type: response.headers.get('content-type'), size: `${image.width}x${image.height}`, corner };
    }, icon.src);
    assert.equal(found.size, icon.sizes, `${icon.src} is ${icon.sizes}`);
    assert.equal(found.type, icon.type, `${icon.src} is served as ${icon.type}`);
    assert.equal(found.corner, 255, `${icon.src} is opaque in its corner`);
  }
  // For the eye: the icon as a launcher shows it, small and square, small and round, and cut to
  // the circle that a maskable icon keeps for sure.
  const preview = await browser.newPage();
  await preview.setViewport({ width: 560, height: 240, deviceScaleFactor: 1 });
  const big = declared.find((icon) => icon.sizes === '512x512').src;
  await preview.setContent(`<body style="margin:0;background:#333;display:flex;gap:20px;padding:20px;align-items:center">
    <img src="${touch.src}" width="48" height="48">
    <img src="${big}" width="48" height="48" style="border-radius:50%">
    <img src="${big}" width="192" height="192" style="clip-path:circle(40%)">
    <img src="${big}" width="96" height="96" style="border-radius:22%"></body>`);
  await preview.evaluate(() => Promise.all([...document.images].map((image) => image.decode())));
  await preview.screenshot({ path: `${shots}/6-icons.png` });
  await preview.close();
});

// Figures for the notes, not checks: a player's first load (fresh storage, nothing cached) five
// times, and the frames of a new board's fall, on a 1080 x 1920 screen.
test('figures at 1080 x 1920', async () => {
  const screen = { width: 360, height: 640, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const loads = [];
  let context;
  let fresh;
  for (let i = 0; i < 5; ++i) {
    await context?.close();
    context = await browser.createBrowserContext();
    fresh = await context.newPage();
    await fresh.emulate({ viewport: screen, userAgent });
    watch(fresh);
    loads.push(await load(fresh));
  }
  console.log(`figure: load to first frame, median of 5 fresh loads ${percentile(loads, 0.5).toFixed(0)} ms ` +
    `(${loads.map((ms) => ms.toFixed(0)).join(', ')})`);
  // Where this screen shows consent's Play, the gift's Claim and New Game.
  await reached('consent', fresh);
  await fresh.touchscreen.tap(180, 491);
  await reached('first-scene', fresh);
  await sleep(1500);
  await fresh.touchscreen.tap(180, 425);
  await sleep(3000);
  for (let i = 0; i < 5 && !(await savedMatch(fresh)); ++i) {
    await fresh.evaluate(() => {
      window.tesselStats.frameMs.length = 0;
      window.tesselStats.frameGapMs.length = 0;
    });
    await fresh.touchscreen.tap(180, 374);
    await sleep(500);
  }
  await waitForSave((m) => m.turn >= 1, 'a new match', fresh);
  await sleep(2000);
  const { frameMs, frameGapMs } = await fresh.evaluate(() => window.tesselStats);
  console.log(
    `figure: new board's fall at 1080x1920, ${frameMs.length} frames: work median ` +
      `${percentile(frameMs, 0.5).toFixed(1)} ms, 99th percentile ${percentile(frameMs, 0.99).toFixed(1)} ms; ` +
      `frame to frame median ${percentile(frameGapMs, 0.5).toFixed(1)} ms, ` +
      `99th percentile ${percentile(frameGapMs, 0.99).toFixed(1)} ms`,
  );
  await fresh.screenshot({ path: `${shots}/7-board-1080x1920.png` });
  await context.close();
});

test('a hidden page is silent and sounds again when it shows', async () => {
  // The pages of the tests before may have been in front of it; the reload wants a new gesture (a
  // tap on the score panel, which does nothing else).
  await page.bringToFront();
  await page.touchscreen.tap(195, 110);
  await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'running', { timeout: 10000 });
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 10000 });
  await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'suspended', { timeout: 10000 });
  await page.bringToFront();
  await page.waitForFunction(() => window.Module.SDL2.audioContext.state === 'running', { timeout: 10000 });
  await other.close();
});

// A few raw requests, as a static host answers them.
function get(path, encoding) {
  return new Promise((resolve, reject) => {
    const request = http.get(new URL(path, url), { headers: { 'Accept-Encoding': encoding } }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => resolve({ headers: response.headers, size: Buffer.concat(parts).length }));
    });
    request.on('error', reject);
  });
}

test('files are served compressed, hashed ones cached for good, the page checked each time', async () => {
  const html = await (await fetch(url)).text();
  const names = [...html.matchAll(/(?:src|href)="([^"]+\.[0-9a-f]{12}\.(?:js|css))"/g)].map((m) => m[1]);
  assert.equal(names.length, 3, `the page names its hashed script, start-up script and style (${names})`);
  assert.doesNotMatch(html, /<script>|<style>| on[a-z]+=| style=/, 'no inline script, handler or style');
  const index = await get('./', 'br, gzip');
  assert.equal(index.headers['cache-control'], 'no-cache');
  assert.match(index.headers['content-security-policy'], /script-src 'self' 'wasm-unsafe-eval'/);
  for (const [encoding, expected] of [['br, gzip', 'br'], ['gzip', 'gzip'], ['', undefined]]) {
    const file = await get(names[0], encoding);
    assert.equal(file.headers['content-encoding'], expected, `${names[0]} for "${encoding}"`);
    assert.match(file.headers['cache-control'], /immutable/);
    assert.equal(file.headers.vary, 'Accept-Encoding');
  }
  const worker = await get('sw.js', 'br');
  assert.equal(worker.headers['cache-control'], 'no-cache', 'a new offline worker is seen on the next visit');
  assert.equal((await get('../../etc/passwd', '')).size, 9, 'nothing outside the page folder');
});

// Crashes the tab `wait` ms after the game saved a turn (or, with 'stored', once the page says the
// save reached the storage), then opens the game again beside it; counts the turns that the
// browser's storage kept and how long each took to reach it.
async function crashAfterTurns(runs, wait, base, context) {
  let on = await context.newPage();
  await on.emulate({ viewport: phone, userAgent });
  await on.goto(base, { waitUntil: 'load' });
  let kept = 0;
  const reachedMs = [];
  for (let run = 0; run < runs; ++run) {
    await reached('first-scene', on);
    const before = JSON.parse(await memoryMatch(on));
    let target;
    for (let col = 0; col < 10 && !target; ++col)
      for (let row = 0; row < 10 && !target; ++row)
        if (before.tiles[col]?.[row] && group(before.tiles, col, row).length >= 2) target = { col, row };
    assert.ok(target, 'the board has a group to pop');
    const point = cell(target.col, target.row);
    let turn = null;
    for (let tap = 0; tap < 12 && !turn; ++tap) {
      await on.touchscreen.tap(point.x, point.y);
      turn = await on.evaluate(async (score) => {
        const end = performance.now() + 700;
        while (performance.now() < end) {
          try {
            const text = new TextDecoder().decode(window.Module.FS.readFile('/data/SaveGame.data'));
            if (JSON.parse(text).score !== score) return { text, at: performance.now() };
          } catch {}
          await new Promise((resolve) => setTimeout(resolve, 5));
        }
        return null;
      }, before.score);
    }
    assert.ok(turn, 'the pop was saved');
    if (wait === 'stored') {
      await on.waitForFunction(() => !window.Module.tesselStoring(), { timeout: 30000 });
    } else {
      await on.evaluate(
        (at, wait) => new Promise((resolve) => setTimeout(resolve, Math.max(0, at + wait - performance.now()))),
        turn.at,
        wait,
      );
    }
    // How long each of this visit's saves took to reach the storage, as the page measured it.
    reachedMs.push(...(await on.evaluate(() => window.tesselStats.storeMs ?? [])));
    // The crash itself never answers; the page says it has died. What is left of it goes with the context.
    const session = await on.createCDPSession();
    const died = new Promise((resolve) => on.once('error', resolve));
    session.send('Page.crash').catch(() => {});
    await Promise.race([died, sleep(5000)]);
    on = await context.newPage();
    await on.emulate({ viewport: phone, userAgent });
    await on.goto(base, { waitUntil: 'load' });
    await on.waitForFunction(() => window.tesselStats.firstFrameAt !== null, { timeout: 30000 });
    if ((await savedMatch(on)) === turn.text) ++kept;
  }
  await on.close();
  return { kept, reachedMs };
}

test('a tab that dies once its turn is stored keeps it; the figure: one that dies 150 ms after', async () => {
  const context = await browser.createBrowserContext();
  const first = await context.newPage();
  await first.emulate({ viewport: phone, userAgent });
  watch(first);
  await load(first);
  await startMatch(first);
  await first.close();
  const { kept, reachedMs } = await crashAfterTurns(10, 150, url, context);
  const median = reachedMs.length ? `${percentile(reachedMs, 0.5).toFixed(0)} ms` : 'never';
  console.log(`figure: a tab crashed 150 ms after a turn kept it ${kept} of 10; save to storage median ${median}`);
  // Whatever the machine's speed, a turn the page has stored survives the tab's crash.
  const stored = await crashAfterTurns(3, 'stored', url, context);
  await context.close();
  if (urlBefore) {
    const older = await browser.createBrowserContext();
    const start = await older.newPage();
    await start.emulate({ viewport: phone, userAgent });
    await start.goto(urlBefore, { waitUntil: 'load' });
    await start.waitForFunction(() => window.tesselStats.firstFrameAt !== null, { timeout: 30000 });
    await startMatch(start);
    await start.close();
    const was = await crashAfterTurns(4, 150, urlBefore, older);
    console.log(`figure: before: a tab crashed 150 ms after a turn kept it ${was.kept} of 4`);
    await older.close();
  }
  assert.equal(stored.kept, 3);
});

for (const [what, script] of [
  ['no IndexedDB', () => Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true })],
  [
    'storage refused',
    () => {
      IDBFactory.prototype.open = () => {
        throw new DOMException('The user denied permission to access the database.', 'SecurityError');
      };
    },
  ],
]) {
  test(`with ${what} the game starts, plays for the visit and says once that progress is not kept`, async () => {
    const context = await browser.createBrowserContext();
    const on = await context.newPage();
    await on.emulate({ viewport: phone, userAgent });
    await on.evaluateOnNewDocument(script);
    await load(on);
    await on.waitForSelector('#notice.shown', { timeout: 10000 });
    const text = await on.$eval('#notice', (notice) => notice.textContent);
    assert.match(text, /progress/);
    await on.screenshot({ path: `${shots}/8-${what.replace(/ /g, '-')}.png` });
    await on.touchscreen.tap(consentPlay.x, consentPlay.y);
    await reached('first-scene', on);
    assert.ok((await on.evaluate(() => window.Module.FS.readdir('/data'))).includes('prefs.sqlite'), 'kept in memory');
    assert.equal(await on.$$eval('#notice', (n) => n.length), 1, 'said once');
    await context.close();
  });
}

test('with the network off, a second visit opens and plays', async () => {
  const context = await browser.createBrowserContext();
  const on = await context.newPage();
  await on.emulate({ viewport: phone, userAgent });
  watch(on);
  await load(on);
  await startMatch(on);
  await on.evaluate(() => navigator.serviceWorker.ready);
  await on.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
  await on.setOfflineMode(true);
  await load(on);
  await reached('first-scene', on);
  await sleep(1500);
  await on.screenshot({ path: `${shots}/9-offline.png` });
  const match = JSON.parse(await savedMatch(on));
  assert.ok(match.turn >= 1, 'the match goes on offline');
  await on.setOfflineMode(false);
  await context.close();
});

// One fresh visit (new storage, nothing cached), or a returning one (the same visited just before),
// with the CPU slowed `cpu` times and the network as given: the first frame's time, the longest
// main-thread task before it and the bytes that came over the wire.
async function visit(base, { cpu, network, returning }) {
  const context = await browser.createBrowserContext();
  const on = await context.newPage();
  await on.emulate({ viewport: phone, userAgent });
  await on.evaluateOnNewDocument(() => {
    window.tesselLongTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.tesselLongTasks.push([entry.startTime, entry.duration]);
    }).observe({ type: 'longtask', buffered: true });
  });
  if (returning) {
    await load(on, base);
    await sleep(500);
  }
  if (network) await on.emulateNetworkConditions(network);
  await on.emulateCPUThrottling(cpu);
  const firstFrame = await load(on, base);
  const { longest, bytes } = await on.evaluate(
    (until) => ({
      longest: Math.max(0, ...window.tesselLongTasks.filter(([start]) => start < until).map(([, ms]) => ms)),
      // Headers and (compressed) bodies as they came over the wire; nothing for a file from a cache.
      bytes: [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
        .filter((entry) => entry.responseEnd <= until)
        .reduce((sum, entry) => sum + entry.transferSize, 0),
    }),
    firstFrame,
  );
  await context.close();
  return { firstFrame, longest, bytes };
}

test('figures: size on the wire and the first frame on a slow phone', async () => {
  const median = (values) => percentile(values, 0.5);
  for (const [name, base] of [['after', url], ['before', urlBefore]]) {
    if (!base) continue;
    const cold = [];
    const warm = [];
    for (let i = 0; i < 5; ++i) {
      cold.push(await visit(base, { cpu: 4, network: PredefinedNetworkConditions['Fast 4G'], returning: false }));
      warm.push(await visit(base, { cpu: 4, network: null, returning: true }));
    }
    const mb = (b) => (b / 1e6).toFixed(2);
    console.log(
      `figure: ${name}: first visit ${mb(median(cold.map((v) => v.bytes)))} MB on the wire; ` +
        `first frame at 4x CPU returning ${median(warm.map((v) => v.firstFrame)).toFixed(0)} ms ` +
        `(longest task before it ${median(warm.map((v) => v.longest)).toFixed(0)} ms), ` +
        `fresh over 4G ${median(cold.map((v) => v.firstFrame)).toFixed(0)} ms ` +
        `(longest task ${median(cold.map((v) => v.longest)).toFixed(0)} ms); ` +
        `returning visit ${mb(median(warm.map((v) => v.bytes)))} MB`,
    );
  }
});

test('on a phone with a notch the game keeps clear of it; held sideways it shows a card over a paused game', async () => {
  const context = await browser.createBrowserContext();
  const on = await context.newPage();
  await on.emulate({ viewport: phone, userAgent });
  const session = await on.createCDPSession();
  // A notch of 47 CSS pixels and a home bar of 34, as on a recent iPhone.
  const insets = await session
    .send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 47, bottom: 34, left: 0, right: 0 } })
    .then(() => true)
    .catch(() => false);
  await load(on);
  await reached('consent', on);
  await sleep(1000);
  if (insets) {
    assert.deepEqual(await on.evaluate(() => window.Module.tesselSafeArea), [47, 0, 34, 0]);
    await on.screenshot({ path: `${shots}/10-notch.png` });
  } else {
    console.log('figure: this browser cannot pretend to have a notch; no picture of it');
  }
  const sideways = { ...phone, width: phone.height, height: phone.width, isLandscape: true };
  await on.emulate({ viewport: sideways, userAgent });
  await on.waitForFunction(() => !document.getElementById('turn').hidden, { timeout: 10000 });
  await sleep(500);
  await on.screenshot({ path: `${shots}/11-sideways.png` });
  await on.emulate({ viewport: phone, userAgent });
  await on.waitForFunction(() => document.getElementById('turn').hidden, { timeout: 10000 });
  // The game goes on where it was: the consent's Play still starts it.
  await on.touchscreen.tap(consentPlay.x, consentPlay.y);
  await reached('first-scene', on);
  await context.close();
});

test('no error in the page', () => {
  assert.deepEqual(problems, []);
});
