// The browser build in headless Chromium (SwiftShader's WebGL): the start screen, the data's
// download and the show's start, the soundtrack's clock, the messages for damaged or missing
// data and for a browser without WebGL, and frames at fixed show times on a virtual clock,
// compared with the native program's ES 2 renderer where that build offers it.
//
//   node browser_test.mjs --site DIR --out DIR [--native PROGRAM --data data.vfs]
//
// Exits 77 (skipped) when the site or playwright-core is missing; the test command builds
// both (scripts/web).
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (arg.startsWith('--') ? [...pairs, [arg.slice(2), all[i + 1]]] : pairs), []));
const site = args.site;
const out = args.out;
const skip = (why) => {
  console.log(`skipped: ${why}`);
  process.exit(77);
};
if (!site || !fs.existsSync(path.join(site, 'quorvel.wasm')) || !fs.existsSync(path.join(site, 'data.vfs')))
  skip(`no browser build in ${site} (scripts/web --build-only makes it)`);
let playwright;
try {
  playwright = createRequire(import.meta.url)('playwright-core');
} catch (e) {
  skip('playwright-core is not installed (scripts/web installs it)');
}
fs.mkdirSync(out, {recursive: true});

// Show times of the frames compared, and the virtual clock's step, as `quorvel --snapshot`.
const snapshotTimes = [1500, 4000, 9000];
const snapshotStep = 100;
// Largest mean difference of a channel, in levels of 255, and the share of pixels allowed to
// differ by more than pixelLevels in some channel: rasterisers round edges differently.
const tolerance = {meanLevels: 2.0, pixelLevels: 24, pixelShare: 0.02};
const loadTimeoutMs = 600000;

const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm'};
function serve(root) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const type = types[path.extname(file)] || 'application/octet-stream';
    response.writeHead(200, {'Content-Type': type, 'Content-Length': fs.statSync(file).size});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const results = [];
async function check(name, body) {
  try {
    await body();
    results.push([name, null]);
    console.log(`ok    ${name}`);
  } catch (e) {
    results.push([name, e]);
    console.log(`FAIL  ${name}\n      ${String(e && e.stack || e).split('\n').join('\n      ')}`);
  }
}
function expect(condition, what) {
  if (!condition) throw new Error(what);
}

const server = await serve(path.resolve(site));
const base = `http://127.0.0.1:${server.address().port}/`;
// Playwright starts the browser on a fresh profile folder of its own, removed at the end.
const chromium = await playwright.chromium.launch({
  executablePath: process.env.QUORVEL_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
         '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--disable-quic', '--autoplay-policy=no-user-gesture-required'],
});
const browser = await chromium.newContext({viewport: {width: 800, height: 600}});

async function openPage(query, prepare) {
  const page = await browser.newPage();
  page.on('console', (message) => fs.appendFileSync(path.join(out, 'console.log'), `${query} ${message.text()}\n`));
  page.on('pageerror', (error) => fs.appendFileSync(path.join(out, 'console.log'), `${query} error ${error}\n`));
  page.on('crash', () => fs.appendFileSync(path.join(out, 'console.log'), `${query} the page crashed\n`));
  if (prepare) await prepare(page);
  await page.goto(base + query);
  return page;
}
const state = (page) => page.evaluate(() => window.quorvel && window.quorvel.state);

await check('the start screen shows the title and the launcher\'s choices', async () => {
  const page = await openPage('');
  await page.waitForFunction(() => window.quorvel && window.quorvel.state === 'ready', null, {timeout: 120000});
  expect(await page.isVisible('#start'), 'the start screen is hidden');
  expect((await page.textContent('h1')).trim() === 'Quorvel', 'the title is not "Quorvel"');
  const resolutions = await page.$$eval('#resolution option', (options) => options.map((o) => o.textContent));
  expect(resolutions.length === 5 && resolutions[0].includes('640'), `resolutions ${resolutions}`);
  expect(await page.isEnabled('#run'), 'Run! is not enabled once the program is there');
  await page.close();
});

await check('the data loads, the show plays and the soundtrack\'s clock advances', async () => {
  const page = await openPage('?autostart');
  await page.waitForFunction(() => ['playing', 'failed', 'ended'].includes(window.quorvel.state), null,
                             {timeout: loadTimeoutMs});
  expect(await state(page) === 'playing', `the page says ${await state(page)}: ${await page.textContent('#message-text')}`);
  expect(await page.isHidden('#loading'), 'the progress bar stays after the start');
  const first = await page.evaluate(() => window.quorvel.audioSeconds());
  expect(first !== null, 'no soundtrack was handed to Web Audio');
  await page.waitForFunction((t) => window.quorvel.audioSeconds() > t + 0.5, first, {timeout: 60000});
  expect(await page.evaluate(() => window.quorvel.audioRunning()), 'the audio context does not run');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.quorvel.state === 'ended', null, {timeout: 60000});
  expect(await page.isVisible('#start'), 'Esc does not bring the start screen back');
  await page.close();
});

// A replacement for data.vfs, and what the page must say about it.
const badData = [
  ['missing', (route) => route.fulfill({status: 404, body: ''}), /cannot be fetched/],
  ['not a zip', (route) => route.fulfill({status: 200, body: Buffer.alloc(4096, 0x5a)}), /./],
  ['a zip cut short', (route) => route.fulfill({status: 200, body: fs.readFileSync(path.join(site, 'data.vfs')).subarray(0, 65536)}), /./],
];
for (const [what, answer, says] of badData) {
  await check(`data.vfs ${what}: a message on the page, not a blank canvas`, async () => {
    const page = await openPage('?autostart', (p) => p.route('**/data.vfs', answer));
    await page.waitForFunction(() => ['playing', 'failed'].includes(window.quorvel.state), null, {timeout: loadTimeoutMs});
    expect(await state(page) === 'failed', `the page says ${await state(page)}`);
    expect(await page.isVisible('#message'), 'no message is shown');
    const text = await page.textContent('#message-text');
    expect(says.test(text) && text.trim().length > 0, `the message says "${text}"`);
    await page.close();
  });
}

await check('a browser without WebGL gets a message', async () => {
  const page = await openPage('', (p) => p.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
    };
  }));
  await page.waitForSelector('#message', {state: 'visible', timeout: 120000});
  expect(/WebGL/.test(await page.textContent('#message-text')), 'the message does not name WebGL');
  await page.close();
});

// The frames at fixed times; kept as PNGs in `out` and compared with the native ES 2
// renderer's when the native program offers it.
let nativeEs2 = false;
if (args.native && fs.existsSync(args.native)) {
  const help = execFileSync(args.native, ['--help'], {encoding: 'utf8'});
  nativeEs2 = /--renderer/.test(help) && /es2/.test(help);
}
await check('frames at fixed show times are captured and match the native ES 2 renderer\'s', async () => {
  const page = await openPage(`?snapshot=${snapshotTimes.join(',')}&step=${snapshotStep}`);
  await page.waitForFunction((n) => Object.keys(window.quorvel.shots).length === n || window.quorvel.state === 'failed',
                             snapshotTimes.length, {timeout: loadTimeoutMs});
  expect(await state(page) !== 'failed', `the page says: ${await page.textContent('#message-text')}`);
  const shots = await page.evaluate(() => window.quorvel.shots);
  for (const t of snapshotTimes) {
    expect(shots[t] && shots[t].startsWith('data:image/png;base64,'), `no frame at ${t} ms`);
    fs.writeFileSync(path.join(out, `web-${t}.png`), Buffer.from(shots[t].split(',')[1], 'base64'));
  }
  if (!nativeEs2) {
    console.log('      (not compared: the native program has no --renderer es2 yet)');
    await page.close();
    return;
  }
  const nativeDir = path.join(out, 'native');
  fs.mkdirSync(nativeDir, {recursive: true});
  execFileSync(args.native, ['--renderer', 'es2', '--data', args.data, '--resolution', '640x480',
                             '--snapshot', snapshotTimes.join(','), '--step', String(snapshotStep), '--out', nativeDir],
               {stdio: 'inherit', env: {...process.env, SDL_VIDEODRIVER: 'offscreen'}});
  for (const t of snapshotTimes) {
    const nativePng = fs.readFileSync(path.join(nativeDir, `shot-${t}.png`)).toString('base64');
    const difference = await page.evaluate(async ([a, b, level]) => {
      const pixels = async (url) => {
        const image = await createImageBitmap(await (await fetch(url)).blob());
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height);
      };
      const [x, y] = [await pixels(a), await pixels('data:image/png;base64,' + b)];
      if (x.width !== y.width || x.height !== y.height) return {size: `${x.width}x${x.height} and ${y.width}x${y.height}`};
      let sum = 0, over = 0;
      for (let i = 0; i < x.data.length; i += 4) {
        let worst = 0;
        for (let c = 0; c < 3; ++c) {
          const d = Math.abs(x.data[i + c] - y.data[i + c]);
          sum += d;
          worst = Math.max(worst, d);
        }
        if (worst > level) ++over;
      }
      const count = x.data.length / 4;
      return {mean: sum / (count * 3), share: over / count};
    }, [shots[t], nativePng, tolerance.pixelLevels]);
    expect(!difference.size, `frame ${t} ms: sizes differ (${difference.size})`);
    console.log(`      ${t} ms: mean difference ${difference.mean.toFixed(2)} levels, ${(difference.share * 100).toFixed(2)} % of pixels over ${tolerance.pixelLevels}`);
    expect(difference.mean <= tolerance.meanLevels && difference.share <= tolerance.pixelShare,
           `frame ${t} ms differs from the native ES 2 renderer's beyond the tolerance`);
  }
  await page.close();
});

await chromium.close();
server.close();
const failed = results.filter(([, e]) => e).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
