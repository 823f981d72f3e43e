// The web page in a real browser (Debian's chromium, driven by playwright-core): its downloads
// must equal byte for byte what the console program writes for the same answers.
// Usage: node browser_test.mjs SITE_DIR LDSGEN GOLDEN_DIR OUT_DIR [--bench]
// Exit 77 (skipped) where chromium or playwright-core is missing.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const [site, ldsgen, golden, out] = process.argv.slice(2).map((p) => path.resolve(p));
const bench = process.argv.includes('--bench');
const chromium = '/usr/bin/chromium';
let playwright;
try {
  playwright = await import('playwright-core');
} catch {
  console.log('skipped: run npm ci in tests/web for playwright-core');
  process.exit(77);
}
if (!fs.existsSync(chromium)) {
  console.log('skipped: the browser tests need Debian\'s chromium');
  process.exit(77);
}
fs.mkdirSync(out, { recursive: true });

let passed = 0, failed = 0;
function check(name, ok, why = '') {
  if (ok) {
    passed++;
    console.log(`ok: ${name}`);
  } else {
    failed++;
    console.log(`FAIL: ${name}${why ? ': ' + why : ''}`);
  }
}

// What the console program writes and says for the same answers.
function native(script, model, data, occasions, options = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ldsgen-web-'));
  const answers = `${script}\n${model}\n${data}\n${occasions}\n`;
  const run = spawnSync(ldsgen, options,
                        { cwd: dir, input: answers, stdio: ['pipe', 'ignore', 'pipe'] });
  // The line that says what was written is the console's own.
  const stderr = run.stderr.toString().split('\n').filter((l) => !l.startsWith('ldsgen: wrote '))
                     .join('\n');
  const name = script.startsWith('"') ? script.slice(1, -1) : script;
  const file = path.join(dir, name);
  const result = { text: fs.existsSync(file) ? fs.readFileSync(file) : null, stderr };
  fs.rmSync(dir, { recursive: true, force: true });
  return result;
}

function nativeErrors(script, model, data, occasions) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ldsgen-web-'));
  const r = execFileSync('bash', ['-c', `"$0" 2>&1 >/dev/null || true`, ldsgen],
                         { cwd: dir, input: `${script}\n${model}\n${data}\n${occasions}\n` });
  fs.rmSync(dir, { recursive: true, force: true });
  return r.toString();
}

const server = http.createServer((req, res) => {
  const file = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404).end();
    return;
  }
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/index.html`;

const browser = await playwright.chromium.launch({
  executablePath: chromium,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-quic',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const context = await browser.newContext({ acceptDownloads: true });
// The page must fetch nothing but its own files.
const foreign = [];
const ownFolders = ['file://' + site + '/'];
context.on('request', (r) => {
  const own = [url.replace('index.html', ''), ...ownFolders, 'blob:', 'data:'];
  if (!own.some((prefix) => r.url().startsWith(prefix)))
    foreign.push(r.url());
});

async function openPage(address = url) {
  const page = await context.newPage();
  const t0 = Date.now();
  await page.goto(address);
  await page.waitForFunction(() => document.getElementById('preview').textContent.length > 0 &&
                                   performance.getEntriesByName('ldsgen-first-preview').length > 0);
  const firstPreview = await page.evaluate(
      () => performance.getEntriesByName('ldsgen-first-preview')[0].startTime);
  return { page, firstPreview: Math.round(firstPreview), wall: Date.now() - t0 };
}

async function fill(page, script, model, data, occasions, eol = 'lf') {
  await page.fill('#script', script);
  await page.check(`input[name=model][value="${model}"]`);
  await page.fill('#data', data);
  await page.selectOption('#eol', eol);
  await page.fill('#occasions', String(occasions));
  // The answers are checked by the worker: wait until what is shown is for these answers.
  await page.waitForTimeout(150);
  await page.waitForFunction(() => /^(All|The first|No script)/.test(
      document.getElementById('more').textContent), null, { timeout: 60000 });
}

async function download(page, timeout = 60000) {
  const [d] = await Promise.all([page.waitForEvent('download', { timeout }),
                                 page.click('#download')]);
  return { name: d.suggestedFilename(), bytes: fs.readFileSync(await d.path()) };
}

const { page, firstPreview } = await openPage();

// The page's speed is measured where LDSGEN_MEASURE=1 asks for it (the benchmarks): the test
// proves what the page does, and the timings, held to no bound, took a minute of it.
const measuring = process.env.LDSGEN_MEASURE === '1';

// Keystroke to preview at small counts, measured in the page itself.
const keystroke = [];
const timed = (await openPage()).page;
for (const n of measuring ? [5, 50, 1000] : []) {
  await fill(timed, 't.inp', 1, 'd.dat', n);
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const data = `d${i}.dat`;
    times.push(await timed.evaluate(async (data) => {
      const input = document.getElementById('data');
      const t0 = performance.now();
      input.value = data;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      // Watched as the page changes, not polled, so the time is the page's own.
      await new Promise((resolve) => {
        const seen = () => document.getElementById('preview').textContent.includes(data) &&
                           /^(All|The first)/.test(document.getElementById('more').textContent);
        const watch = new MutationObserver(() => {
          if (seen()) {
            watch.disconnect();
            resolve();
          }
        });
        watch.observe(document.body, { subtree: true, childList: true, characterData: true });
      });
      return performance.now() - t0;
    }, data));
  }
  times.sort((a, b) => a - b);
  keystroke.push(`N = ${n}: ${Math.round(times[2])} ms`);
}
// Typed keystrokes to the painted preview, against a bare page that only echoes what is typed:
// medians of 21 keys each, as the machine is noisy.
let keyRatio = '', wideTable = 0;
if (measuring) {
  const keyToPaint = async (p, shown) => {
    const times = [];
    for (let i = 0; i < 21; ++i) {
      const wait = p.evaluate((shown) => new Promise((resolve) => {
        let t0 = 0;
        addEventListener('keydown', (e) => { t0 = e.timeStamp; }, { once: true, capture: true });
        const input = document.getElementById('data');
        const watch = new MutationObserver(() => {
          if (!t0 || !document.getElementById(shown).textContent.includes(input.value)) return;
          watch.disconnect();
          requestAnimationFrame(() => resolve(performance.now() - t0));
        });
        watch.observe(document.body, { subtree: true, childList: true, characterData: true });
      }), shown);
      await p.focus('#data');
      await p.keyboard.press(String.fromCharCode(97 + (i % 26)));
      times.push(await wait);
    }
    return times.sort((a, b) => a - b)[10];
  };
  await fill(timed, 't.inp', 1, 'd', 5);
  const live = await keyToPaint(timed, 'preview');
  const bare = await timed.context().newPage();
  await bare.setContent('<input id="data"><pre id="echo"></pre><script>' +
      'data.addEventListener("input", () => { echo.textContent = "DATA: FILE IS " + data.value; });' +
      '</script>');
  const echo = await keyToPaint(bare, 'echo');
  await bare.close();
  keyRatio = `typed key to painted preview ${Math.round(live)} ms against ${Math.round(echo)} ms ` +
             `on a bare page that echoes it (${(live / echo).toFixed(1)} times, medians of 21)`;
}
await timed.close();

// Downloads equal the console's scripts, byte for byte.
const longWindows = 'C:\\Users\\someone\\Documents\\Research\\LongitudinalStudy2024\\cleaned_data\\' +
                    'wave_all_participants.dat';
const cases = [
  ['s0.inp', 0, 'd.dat', 2], ['s1.inp', 1, 'd.dat', 2], ['u3.inp', 0, 'd.dat', 3],
  ['b3.inp', 1, 'd.dat', 3], ['u30.inp', 0, 'data.dat', 30], ['b30.inp', 1, 'data.dat', 30],
  ['u1000.inp', 0, 'd.dat', 1000], ['b1000.inp', 1, 'd.dat', 1000],
  ['long.inp', 1, longWindows, 4], ['"my script.inp"', 0, '"C:\\My Data\\wave.dat"', 4],
];
for (const [script, model, data, n] of cases) {
  await fill(page, script, model, data, n);
  const got = await download(page);
  const want = native(script, model, data, n);
  check(`download ${script} ${model} ${data} ${n}`,
        want.text !== null && Buffer.compare(got.bytes, want.text) === 0 &&
        got.name === script.replace(/"/g, ''),
        `${got.name}: ${got.bytes.length} bytes, native ${want.text && want.text.length}`);
}
await fill(page, 'w.inp', 1, 'd.dat', 5, 'crlf');
{
  const got = await download(page);
  const want = native('w.inp', 1, 'd.dat', 5).text.toString().replace(/\n/g, '\r\n');
  check('CR LF line ends', got.bytes.toString() === want);
}

// Copy puts the whole script on the clipboard. (Headless Chromium's clipboard keeps nothing, so
// the test takes what the page hands to it.)
{
  await page.evaluate(() => {
    navigator.clipboard.writeText = async (text) => { window.copiedForTest = text; };
  });
  await fill(page, 'c.inp', 1, 'd.dat', 400);
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('status').textContent ===
                                   'The script is copied.');
  const copied = await page.evaluate(() => window.copiedForTest || '');
  const want = native('c.inp', 1, 'd.dat', 400).text.toString();
  check('copy', copied === want, `${copied.length} characters copied, ${want.length} written;` +
        ` ${JSON.stringify(copied.slice(0, 80))}`);
}

// Bad answers: the console's refusals, and no download.
const bad = [
  ['""', 0, 'd.dat', 4, 'script'], ['s.inp', 0, 'd.dat', 1, 'occasions'],
  ['s.inp', 0, 'd.dat', 'many', 'occasions'], ['s.inp', 1, '""', 4, 'data'],
  ['s.inp', 0, 'a'.repeat(4097), 4, 'data'],
];
for (const [script, model, data, n, field] of bad) {
  await fill(page, script, model, data, n);
  const shown = await page.textContent(`#${field}-problem`);
  const console_ = nativeErrors(script, model, data, n).split('\n')[0].replace(/^ldsgen: /, '');
  let downloaded = false;
  page.once('download', () => { downloaded = true; });
  await page.click('#download', { force: true });  // offered as unavailable, but clickable
  await page.waitForTimeout(500);
  check(`refused ${field}: ${String(script).slice(0, 20)} ${String(data).slice(0, 20)} ${n}`,
        shown === console_ && !downloaded, `page '${shown}', console '${console_}'`);
}
await fill(page, 's.inp', 1, 'C:\\data!v2\\d.dat', 3);
{
  const warnings = await page.$$eval('#warnings li', (l) => l.map((e) => e.textContent));
  const console_ = native('s.inp', 1, 'C:\\data!v2\\d.dat', 3).stderr.trim().split('\n')
                       .map((l) => l.replace(/^ldsgen: warning: /, ''));
  check('warnings as on the console', JSON.stringify(warnings) === JSON.stringify(console_),
        JSON.stringify(warnings));
  await page.screenshot({ path: path.join(out, 'warnings.png') });
  await fill(page, 'my model.inp', 1, 'd.dat', 1);
  await page.screenshot({ path: path.join(out, 'refused.png') });
}

// The diagram follows the answers and equals the reviewed golden.
for (const [model, name] of [[0, 'univariate_3.svg'], [1, 'bivariate_3.svg']]) {
  await fill(page, 'd.inp', model, 'd.dat', 3);
  const [d] = await Promise.all([page.waitForEvent('download'), page.click('#download-svg')]);
  const svg = fs.readFileSync(await d.path(), 'utf8');
  const shown = await page.$eval('#diagram svg title', (t) => t.textContent);
  check(`diagram ${name}`, svg === fs.readFileSync(path.join(golden, name), 'utf8') &&
        d.suggestedFilename() === 'd.svg' && shown.includes(`${model ? 'bivariate' : 'univariate'}`));
}

// Keyboard only: Tab to each control, type, and Enter on the download.
{
  const k = (await openPage()).page;
  await k.keyboard.press('Tab');
  await k.keyboard.press('Control+A');
  await k.keyboard.type('keys.inp');
  await k.keyboard.press('Tab');        // the model: arrow keys choose
  await k.keyboard.press('ArrowDown');  // bivariate
  await k.keyboard.press('Tab');
  await k.keyboard.press('Control+A');
  await k.keyboard.type('k.dat');
  await k.keyboard.press('Tab');
  await k.keyboard.press('Control+A');
  await k.keyboard.type('5');
  await k.keyboard.press('Tab');        // line ends
  await k.keyboard.press('Tab');        // the model options, folded
  await k.keyboard.press('Tab');        // the data file's check, folded
  await k.keyboard.press('Tab');        // the download button
  await k.waitForTimeout(400);
  const [d] = await Promise.all([k.waitForEvent('download'), k.keyboard.press('Enter')]);
  const got = fs.readFileSync(await d.path());
  const want = native('keys.inp', 1, 'k.dat', 5).text;
  check('keyboard only', d.suggestedFilename() === 'keys.inp' &&
        Buffer.compare(got.toString().includes('\r\n') ? Buffer.from(got.toString()
            .replace(/\r\n/g, '\n')) : got, want) === 0);
  await k.close();
}

// A large script: complete and identical, and the page answers a click while it is written.
let largeSeconds = 0;
{
  await fill(page, 'big.inp', 1, 'd.dat', 100000);
  const t0 = Date.now();
  let downloadedAt = 0;
  const pending = Promise.all([page.waitForEvent('download', { timeout: 120000 }),
                               page.click('#download')]).then((r) => {
    downloadedAt = Date.now();
    return r;
  });
  await page.waitForTimeout(50);
  const c0 = Date.now();
  await page.click('input[name=model][value="0"]');
  const clickedAt = Date.now();
  const [[d]] = [await pending];
  largeSeconds = (Date.now() - t0) / 1000;
  const got = fs.readFileSync(await d.path());
  const want = native('big.inp', 1, 'd.dat', 100000).text;
  check(`bivariate N = 100,000 (${got.length} bytes, ${largeSeconds.toFixed(2)} s)`,
        Buffer.compare(got, want) === 0);
  // Not a timing bound: the click must be handled while the script is still being written.
  check(`the page answered a click while writing (in ${clickedAt - c0} ms)`,
        clickedAt < downloadedAt && await page.isChecked('input[name=model][value="0"]'));
}

// Every action takes the answers as they stand when it is used, never earlier ones.
const previewOf = (page, text) => page.waitForFunction(
    (t) => document.getElementById('preview').textContent.includes(t) &&
           /^(All|The first)/.test(document.getElementById('more').textContent), text,
    { timeout: 60000 });
{
  await fill(page, 'good.inp', 0, 'd.dat', 4);
  await page.fill('#script', 'renamed.inp');
  await page.fill('#occasions', '5');
  const [d] = await Promise.all([page.waitForEvent('download'), page.press('#occasions', 'Enter')]);
  const got = fs.readFileSync(await d.path());
  check('Enter at once after a change saves the new name with the new content',
        d.suggestedFilename() === 'renamed.inp' &&
        Buffer.compare(got, native('renamed.inp', 0, 'd.dat', 5).text) === 0,
        d.suggestedFilename());
  check('the status says where the browser saved it',
        await page.textContent('#status') ===
            `Saved to your downloads folder as renamed.inp (${got.length.toLocaleString('en')} bytes).`,
        await page.textContent('#status'));

  // A count made too large by one more digit, and Enter at once: refused, never a hang.
  await fill(page, 'good.inp', 1, 'd.dat', 100000);
  await page.fill('#occasions', '1000000');
  await page.type('#occasions', '0');
  await page.press('#occasions', 'Enter');
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith(
      'Nothing to save'), null, { timeout: 30000 });
  check('Enter on a count just made too large is refused, and the progress bar ends',
        await page.isHidden('#progress-box') &&
        (await page.textContent('#occasions-problem')).startsWith('the page writes scripts of up to'));

  await fill(page, 'd.inp', 0, 'd.dat', 4);
  await page.fill('#occasions', '1000000');
  const [svgDownload] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }),
                                           page.click('#download-svg')]);
  const svg = fs.readFileSync(await svgDownload.path(), 'utf8');
  check('Download SVG right after a change draws the new answers',
        svg.includes('1000000 occasions</title>'), svg.slice(0, 400));

  await page.evaluate(() => { window.copiedForTest = undefined; });
  await fill(page, 'c.inp', 0, 'd.dat', 4);
  await page.check('input[name=model][value="1"]');
  await page.fill('#occasions', '1000000');
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('too large'));
  check('Copy while counting respects the size limit',
        await page.evaluate(() => window.copiedForTest === undefined));

  // The suggested names: the last part of the answer, exactly, with no ending added.
  for (const [answer, name] of [['noext', 'noext'], ['"model 1.inp"', 'model 1.inp'],
                                ['C:\\a\\b.inp', 'b.inp']]) {
    await fill(page, answer, 0, 'd.dat', 3);
    const [n] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    check(`${answer} is saved as ${name}`, n.suggestedFilename() === name, n.suggestedFilename());
  }
  for (const answer of ['.', '..', 'dir/', 'sub\\']) {
    await fill(page, answer, 0, 'd.dat', 3);
    const shown = await page.textContent('#script-problem');
    const console_ = nativeErrors(answer, 0, 'd.dat', 3).split('\n')[0].replace(/^ldsgen: /, '');
    check(`${answer} is refused as on the console`, shown === console_ && shown.includes('folder'),
          `page '${shown}', console '${console_}'`);
  }

  // A worker that dies mid-request leaves a usable page.
  await fill(page, 'k.inp', 1, 'd.dat', 4);
  await page.fill('#occasions', '1000000');
  await page.waitForTimeout(100);
  await page.evaluate(() => window.ldsgenStopPreviewWorker());
  await page.fill('#occasions', '6');
  await previewOf(page, 'ly6 by y6 @1;');
  const [k] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  check('a worker killed mid-request leaves a usable page',
        Buffer.compare(fs.readFileSync(await k.path()), native('k.inp', 1, 'd.dat', 6).text) === 0);
}

// No queue: 20 keystrokes 130 ms apart on bivariate 50,000 end in the final preview alone.
let afterLastKey = 0;
{
  await fill(page, 'q.inp', 1, 'd', 50000);
  for (let i = 0; i < 20; ++i) {
    await page.type('#data', String(i % 10));
    await page.waitForTimeout(130);
  }
  const data = await page.inputValue('#data');
  const t0 = Date.now();
  await previewOf(page, `DATA: FILE IS ${data};`);
  afterLastKey = Date.now() - t0 + 130;
  check(`after 20 keystrokes the final preview shows (${afterLastKey} ms after the last key)`, true);
}

// Opened straight from disk.
{
  const { page: f } = await openPage('file://' + path.join(site, 'index.html'));
  const text = await f.textContent('#preview');
  check('works from file://', text.startsWith('!*********'));
  await f.close();
}

// The page in one file works on its own, opened from disk, as from a USB stick.
{
  const alone = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'ldsgen-one-')), 'ldsgen.html');
  fs.copyFileSync(path.join(site, 'ldsgen.html'), alone);
  ownFolders.push('file://' + path.dirname(alone) + '/');
  const { page: o } = await openPage('file://' + alone);
  const blocked = [];
  o.on('console', (m) => { if (/Content Security Policy/.test(m.text())) blocked.push(m.text()); });
  await fill(o, 'one.inp', 1, 'd.dat', 4);
  const got = await download(o);
  check('ldsgen.html works on its own', blocked.length === 0 &&
        Buffer.compare(got.bytes, native('one.inp', 1, 'd.dat', 4).text) === 0, blocked.join(' '));
  await o.close();
}

// The first preview against the same page as static HTML with the script already in it (and no
// scripts at all): the cost of starting the core, median of 7 each, opened from disk. Both are
// timed to the paint of the script text (Element Timing).
let startRatio = '';
{
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ldsgen-static-'));
  const script = native('model.inp', 0, 'data.dat', 4).text.toString()
                     .replace(/&/g, '&amp;').replace(/</g, '&lt;');
  // The built page holds its first preview already: without its scripts it is that page.
  const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8')
                   .replace(/<script[^>]*><\/script>\n/g, '');
  check('the page comes with the preview of its first answers', html.includes(script));
  fs.writeFileSync(path.join(dir, 'index.html'), html);
  fs.copyFileSync(path.join(site, 'style.css'), path.join(dir, 'style.css'));
  ownFolders.push('file://' + dir + '/');
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const live = [], still = [], alone = [];
  for (let i = 0; i < (measuring ? 7 : 0); ++i) {
    const p = await context.newPage();
    await p.goto('file://' + path.join(dir, 'index.html'));
    // When the script text was painted (Element Timing), as the live page measures its own.
    still.push(await p.evaluate(() => new Promise((resolve) => {
      new PerformanceObserver((list) => {
        const shown = list.getEntries().find((e) => e.identifier === 'ldsgen-preview');
        if (shown) resolve(shown.renderTime);
      }).observe({ type: 'element', buffered: true });
    })));
    await p.close();
    const q = (await openPage('file://' + path.join(site, 'index.html'))).page;
    live.push(await q.evaluate(
        () => performance.getEntriesByName('ldsgen-first-preview')[0].startTime));
    await q.close();
    // The page in one file, the estimator carried in it.
    const r = (await openPage('file://' + path.join(site, 'ldsgen.html'))).page;
    alone.push(await r.evaluate(
        () => performance.getEntriesByName('ldsgen-first-preview')[0].startTime));
    await r.close();
  }
  const times = (xs) => `${(median(xs) / median(still)).toFixed(1)} times`;
  startRatio = `first preview ${Math.round(median(live))} ms against ${Math.round(median(still))} ` +
               `ms for the static page (${times(live)}); in one file ` +
               `${Math.round(median(alone))} ms (${times(alone)})`;
}

// The model options, found by their labels: the script is the console's with the same options.
{
  await fill(page, 'opts.inp', 1, 'd.dat', 4);
  await page.getByText('Model options').click();
  await page.getByLabel('Name of the first variable').fill('anx');
  await page.getByLabel('Name of the second variable (bivariate)').fill('dep');
  await page.getByLabel('Change of the second variable (bivariate)').selectOption('proportional');
  await page.getByLabel('Coupling (bivariate)', { exact: true }).selectOption('y-to-x');
  await page.getByLabel('Change-to-change coupling (bivariate)').selectOption('x-to-y');
  await page.getByLabel('Starting values').fill('3=0.1 1=-0.2');
  await previewOf(page, 'ddep1 on lanx1*0.1(3);');
  await previewOf(page, 'danx2 on ddep1*(9);');
  const got = await download(page);
  const want = native('opts.inp', 1, 'd.dat', 4, ['--y-name=anx', '--x-name=dep',
      '--x-change=proportional', '--coupling=y-to-x', '--change-coupling=x-to-y',
      '--start=3=0.1', '--start=1=-0.2']);
  check('the model options write the console\'s script for the same options',
        Buffer.compare(got.bytes, want.text) === 0, got.bytes.toString().slice(0, 200));
  check('the diagram names the chosen variables',
        (await page.textContent('#diagram')).includes('ldep1'));

  await page.getByLabel('Starting values').fill('4=1');
  await page.waitForFunction(() => document.getElementById('options-problem').textContent !== '');
  check('a starting value for a label the model lacks is refused where it was typed',
        (await page.textContent('#options-problem')).startsWith('the model has no label 4') &&
        await page.getAttribute('#download', 'aria-disabled') === 'true',
        await page.textContent('#options-problem'));
  await page.getByLabel('Starting values').fill('');

  await page.getByLabel('Legend under the diagram').uncheck();
  await page.waitForFunction(() => !document.querySelector('#diagram .legend') &&
      /^(All|The first)/.test(document.getElementById('more').textContent));
  check('the legend can be left out of the diagram',
        (await page.$$('#diagram text.label')).length > 10);
  await page.getByLabel('Legend under the diagram').check();

  // Occasions unequally spaced in time: a level at every unit, the measurements by occasion.
  await page.getByLabel('Times of the occasions').fill('0 1 2 4');
  await previewOf(page, 'lanx5 by anx4 @1;');
  // The page's script is the console's with the same options as the ones chosen above.
  const sameAsConsole = async (what, options, also = () => true) => {
    const saved = await download(page);
    const want = native('opts.inp', 1, 'd.dat', 4, ['--y-name=anx', '--x-name=dep',
        '--x-change=proportional', '--coupling=y-to-x', '--change-coupling=x-to-y', ...options]);
    check(what, Buffer.compare(saved.bytes, want.text) === 0 && also(saved.bytes.toString()),
          saved.bytes.toString().slice(0, 300));
  };
  await sameAsConsole('the times write the console\'s script with phantom levels',
                      ['--times=0 1 2 4']);
  await page.getByLabel('Times of the occasions').fill('');

  // Groups: the column that holds the codes, the groups' names, what is held equal; the script
  // is the console's with the same options.
  const groupFields = [['Columns of the data file', 'sex anx1 anx2 anx3 anx4 dep1 dep2 dep3 dep4'],
                       ['Group column', 'sex'], ['Group codes and names', '1=girls 2=boys'],
                       ['Held equal across groups', 'change']];
  for (const [label, value] of groupFields) await page.getByLabel(label).fill(value);
  await previewOf(page, 'GROUPING IS sex (1=girls 2=boys);');
  await sameAsConsole('the groups write the console\'s script with a section a group',
                      ['--columns=sex anx1 anx2 anx3 anx4 dep1 dep2 dep3 dep4', '--groups=sex',
                       '--group-codes=1=girls 2=boys', '--equal=change'],
                      (text) => text.includes('MODEL boys:'));
  for (const [label] of groupFields) await page.getByLabel(label).fill('');

  // Several indicators of each level, their intercepts free at each occasion.
  await page.getByLabel('Indicators of each level').selectOption('2');
  await page.getByLabel('Invariance of the indicators over time').selectOption('weak');
  await previewOf(page, 'lanx1 by anx1b* (10);');
  await sameAsConsole('the indicators write the console\'s script, anx1a anx1b ...',
                      ['--indicators=2', '--invariance=weak']);
  await page.getByLabel('Indicators of each level').selectOption('1');
  await page.getByLabel('Invariance of the indicators over time').selectOption('strong');
  for (const [label, usual] of [['Name of the first variable', 'y'],
                                ['Name of the second variable (bivariate)', 'x']]) {
    await page.getByLabel(label).fill(usual);
  }
  await page.getByLabel('Change of the second variable (bivariate)').selectOption('dual');
  await page.getByLabel('Coupling (bivariate)', { exact: true }).selectOption('both');
  await page.getByLabel('Change-to-change coupling (bivariate)').selectOption('none');
  await page.getByText('Model options').click();

  // The same answers for R: the console's --lavaan file, named as the script with .R.
  await fill(page, 'twin.inp', 1, 'd.dat', 4);
  const [r] = await Promise.all([page.waitForEvent('download'),
                                 page.getByRole('button', { name: 'Download R script' }).click()]);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ldsgen-web-'));
  spawnSync(ldsgen, ['-q', '-m', 'bi', '-d', 'd.dat', '-n', '4', '--lavaan=twin.R', 'twin.inp'],
            { cwd: dir });
  check('Download R script saves the console\'s R script, as twin.R',
        r.suggestedFilename() === 'twin.R' &&
        Buffer.compare(fs.readFileSync(await r.path()),
                       fs.readFileSync(path.join(dir, 'twin.R'))) === 0, r.suggestedFilename());
  fs.rmSync(dir, { recursive: true, force: true });
}

// The data file: picked, shown as a table with a role per column, its mapping used; the script
// is the console's with the same --columns, --id and --missing.
{
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ldsgen-web-'));
  const file = path.join(dir, 'waves.csv');
  const body = '1,10.1,11.2,-999,12.9,34\n2,9.7,10.8,11.5,-999,41\n3,10.4,-999,11.9,12.7,29\n';
  fs.writeFileSync(file, 'ID,y1,y2,y3,y4,age at start\n' + body);
  await fill(page, 'mapped.inp', 0, 'waves.csv', 4);
  await page.getByText('Check your data file (it stays on this computer)').click();
  await page.getByLabel('Data file to check').setInputFiles(file);
  await page.waitForFunction(() => !document.getElementById('data-found').hidden);
  const roles = [];
  for (let k = 1; k <= 6; ++k) {
    roles.push(`${await page.getByLabel(`Role of column ${k}`).inputValue()}:` +
               `${await page.getByLabel(`Name of column ${k}`).inputValue()}`);
  }
  check('a header and an ID column are shown as a table with a role and a name per column',
        roles.join(' ') === 'id:ID y1:y1 y2:y2 y3:y3 y4:y4 unused:ageatsta' &&
        (await page.$$('#data-table tbody tr')).length === 4, roles.join(' '));
  // Every role shows its whole choice, and at a phone's width the table scrolls in its box.
  const cut = await page.evaluate(() => [...document.querySelectorAll('#data-table select')]
      .filter((select) => {
        const span = document.createElement('span');
        span.style.font = getComputedStyle(select).font;
        span.textContent = select.selectedOptions[0].text;
        document.body.append(span);
        const width = span.offsetWidth;
        span.remove();
        return select.clientWidth < width + 8;
      }).map((select) => `${select.getAttribute('aria-label')}: ${select.clientWidth} px`));
  check('every role shows its whole choice', cut.length === 0, cut.join(', '));
  await page.setViewportSize({ width: 390, height: 844 });
  const phone = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
  check(`the data table scrolls in its own box at a phone's width (${phone} px)`, phone <= 0);
  await page.screenshot({ path: path.join(out, 'data-file-phone.png'), fullPage: true });
  await page.setViewportSize({ width: 1280, height: 900 });
  const warned = await page.textContent('#data-warnings');
  check('the header line is warned of, and -999 proposed as the missing-value code',
        warned.includes('a header line') &&
        await page.getByLabel('Missing-value code in the file').inputValue() === '-999', warned);
  const [stripped] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Download without the header line' }).click()]);
  check('Download without the header line saves the file from its second line',
        fs.readFileSync(await stripped.path(), 'utf8') === body);
  // Blank lines before the header stay, and the header goes.
  fs.writeFileSync(file, '\n  \r\nID,y1,y2,y3,y4,age at start\n' + body);
  await page.getByLabel('Data file to check').setInputFiles([]);
  await page.getByLabel('Data file to check').setInputFiles(file);
  await page.waitForFunction(() => !document.getElementById('data-found').hidden);
  const [unblank] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Download without the header line' }).click()]);
  const saved = fs.readFileSync(await unblank.path(), 'utf8');
  check('after blank lines, the line the check called the header is the one left out',
        saved === '\n  \r\n' + body, JSON.stringify(saved.slice(0, 60)));
  await page.getByLabel('Name of column 6').fill('age');
  await page.getByRole('button', { name: 'Use these columns' }).click();
  await previewOf(page, 'IDVARIABLE=ID;');
  const got = await download(page);
  const want = native('mapped.inp', 0, 'waves.csv', 4,
                      ['--columns=ID y1 y2 y3 y4 age', '--id=ID', '--missing=-999']);
  check('the mapped script is the console\'s with the same --columns, --id and --missing',
        Buffer.compare(got.bytes, want.text) === 0, got.bytes.toString().slice(0, 400));
  await page.waitForFunction(() => !document.getElementById('data-warnings').textContent
                                       .includes('the script names'));
  await page.screenshot({ path: path.join(out, 'data-file.png'), fullPage: true });
  await page.getByText('Model options').click();
  for (const id of ['columns', 'id-column']) await page.fill(`#${id}`, '');
  await page.fill('#missing', '.');
  await page.getByText('Model options').click();
  await page.getByText('Check your data file (it stays on this computer)').click();
  // 10,000 columns that share their first 8 characters: the table comes, and the page goes on
  // answering.
  const wide = path.join(dir, 'wide.dat');
  fs.writeFileSync(wide, Array.from({ length: 10000 }, (_, k) => `question_${k}`).join(' ') +
                         '\n' + '1 '.repeat(10000) + '\n');
  const t0 = Date.now();
  await page.getByLabel('Data file to check').setInputFiles(wide);
  await page.waitForFunction(() => document.querySelectorAll('#data-table select').length > 9000,
                             null, { timeout: 120000 });
  wideTable = Date.now() - t0;
  await page.fill('#data', 'after-wide.dat');
  await previewOf(page, 'after-wide.dat');
  check('a data file of 10,000 columns is shown and the page goes on answering',
        (await page.$$('#data-table select')).length === 10000);
  await page.getByLabel('Data file to check').setInputFiles([]);
  fs.rmSync(dir, { recursive: true, force: true });
}

// The fit: the estimator is fetched only when the user first fits; its estimates are the
// console's --fit's; the page answers during a fit, and a fit can be stopped.
let fitSeconds = '', fitLoaded = '';
{
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ldsgen-fit-'));
  // The bivariate dual model, 5 occasions, 2,000 cases, 10% of the values missing.
  let state = 11;
  const uniform = () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
  const normal = () => Math.sqrt(-2 * Math.log(1 - uniform())) * Math.cos(2 * Math.PI * uniform());
  const cases = (count) => Array.from({ length: count }, () => {
    let y = 10 + 2 * normal(), x = 5 + 1.4 * normal();
    const sy = 2 + normal(), sx = 1 + 0.7 * normal(), ys = [], xs = [];
    for (let i = 0; i < 5; ++i) {
      ys.push(y + 0.7 * normal());
      xs.push(x + 0.7 * normal());
      [y, x] = [y + sy - 0.2 * y + 0.1 * x, x + sx - 0.3 * x + 0.05 * y];
    }
    return [...ys, ...xs].map((v) => (uniform() < 0.1 ? '.' : v.toFixed(4))).join(' ');
  }).join('\n') + '\n';
  const file = path.join(dir, 'fit.dat');
  fs.writeFileSync(file, cases(2000));
  const { page: p } = await openPage();
  const fetched = [];
  p.on('request', (r) => fetched.push(path.basename(r.url())));
  await fill(p, 'fit.inp', 1, 'fit.dat', 5);
  await p.getByText('Check your data file (it stays on this computer)').click();
  await p.getByLabel('Data file to check').setInputFiles(file);
  await p.waitForFunction(() => !document.getElementById('data-found').hidden);
  const early = fetched.includes('fit-worker-source.js');
  await p.getByRole('button', { name: 'Fit the model' }).click();
  await p.waitForFunction(() => /^(Fitted|Not|The fit)/.test(
      document.getElementById('fit-status').textContent), null, { timeout: 60000 });
  const said = await p.textContent('#fit-status');
  fitSeconds = said.replace(/^.* in ([0-9.]+) s\.$/, '$1');
  check('the estimator is fetched when the user first fits, not with the page',
        !early && fetched.includes('fit-worker-source.js'), fetched.join(' '));
  const [saved] = await Promise.all([
      p.waitForEvent('download'),
      p.getByRole('button', { name: 'Download estimates (CSV)' }).click()]);
  const ours = fs.readFileSync(await saved.path(), 'utf8').trim().split('\n');
  execFileSync(ldsgen, ['--fit', '-m', '1', '-d', 'fit.dat', '-n', '5', '--estimates=e.csv'],
               { cwd: dir, stdio: 'ignore' });
  const theirs = fs.readFileSync(path.join(dir, 'e.csv'), 'utf8').trim().split('\n');
  // The same rows, each number within 1e-6 (WebAssembly may round a last digit otherwise).
  const same = ours.length === theirs.length && ours.every((row, k) => {
    const a = row.split(','), b = theirs[k].split(',');
    return a.length === b.length && a.every((cell, c) => cell === b[c] ||
        Math.abs(Number(cell) - Number(b[c])) <= 1e-6 * Math.max(1, Math.abs(Number(b[c]))));
  });
  check(`Fit in the page gives the console's --fit estimates (${said})`,
        said.startsWith('Fitted y1 y2 y3 y4 y5 x1 x2 x3 x4 x5 from columns 1, 2, 3, 4, 5, 6, ' +
                        '7, 8, 9, 10 of fit.dat to 2000 cases in ') && same,
        `${ours[1]} against ${theirs[1]}`);
  const table = await p.$$eval('#fit-estimates tbody tr', (rows) => rows.length);
  const words = await p.textContent('#fit-figure');
  check('the report is a table of estimates, and the figure says the equilibrium with its SE',
        table === 21 + 4 && /equilibrium \(y [0-9.]+, SE [0-9.]+; x /.test(words),
        `${table} rows; ${words.slice(0, 300)}`);
  // The path diagram with the estimates, shown in the Fit section and saved: the console's
  // --diagram, each free path's value in place of its name.
  const diagram = p.getByLabel('The path diagram with the estimates, scrollable');
  const shown = await diagram.locator('svg[role="img"]').count() === 1 ?
      await diagram.locator('svg').evaluate((svg) => svg.outerHTML) : '';
  const [drawn] = await Promise.all([
      p.waitForEvent('download'),
      p.getByRole('button', { name: 'Download the diagram with estimates (SVG)' }).click()]);
  const savedDiagram = fs.readFileSync(await drawn.path(), 'utf8');
  execFileSync(ldsgen, ['--fit', '-m', '1', '-d', 'fit.dat', '-n', '5', '--diagram=d.svg'],
               { cwd: dir, stdio: 'ignore' });
  const console_ = fs.readFileSync(path.join(dir, 'd.svg'), 'utf8');
  const values = (svg) => [...svg.matchAll(/class="label estimate"[^>]*>([^<]*)</g)].map((m) => m[1]);
  check('the Fit section shows the path diagram with the estimates and saves the console\'s ' +
        '--diagram',
        values(shown).length === 45 && values(shown).some((v) => v.endsWith('***')) &&
        !shown.includes('class="label free"') && drawn.suggestedFilename() === 'fit-fit-diagram.svg' &&
        values(savedDiagram).join(' ') === values(console_).join(' ') &&
        savedDiagram.includes('>Estimates of the ML fit; * p &lt; .05'),
        `${values(shown).length} values shown, saved as ${drawn.suggestedFilename()}: ` +
        `${values(savedDiagram).join(' ')} against ${values(console_).join(' ')}`);
  await p.locator('#fit-section').screenshot({ path: path.join(out, 'fit.png') });
  // A long fit: the page answers meanwhile, and Stop ends it.
  fs.writeFileSync(file, cases(100000));
  await p.getByLabel('Data file to check').setInputFiles([]);
  await p.getByLabel('Data file to check').setInputFiles(file);
  await p.waitForFunction(() => !document.getElementById('data-found').hidden);
  await p.getByRole('button', { name: 'Fit the model' }).click();
  const t0 = Date.now();
  await p.fill('#data', 'during-fit.dat');
  await previewOf(p, 'during-fit.dat');
  const answered = Date.now() - t0;
  await p.getByRole('button', { name: 'Stop the fit' }).click();
  check(`the page answers during a fit (a preview in ${answered} ms), and Stop ends it`,
        await p.textContent('#fit-status') === 'The fit was stopped.' &&
        await p.getByRole('button', { name: 'Fit the model' }).getAttribute('aria-disabled') ===
            'false');
  await p.close();
  // The page in one file carries the estimator.
  fs.writeFileSync(file, cases(2000));
  const { page: o } = await openPage('file://' + path.join(site, 'ldsgen.html'));
  await fill(o, 'fit.inp', 1, 'fit.dat', 5);
  await o.getByText('Check your data file (it stays on this computer)').click();
  await o.getByLabel('Data file to check').setInputFiles(file);
  await o.waitForFunction(() => !document.getElementById('data-found').hidden);
  await o.getByRole('button', { name: 'Fit the model' }).click();
  await o.waitForFunction(() => /^(Fitted|Not|The fit)/.test(
      document.getElementById('fit-status').textContent), null, { timeout: 60000 });
  fitLoaded = await o.textContent('#fit-status');
  check('ldsgen.html fits on its own', / of fit\.dat to 2000 cases in /.test(fitLoaded), fitLoaded);
  await o.close();
  fs.rmSync(dir, { recursive: true, force: true });
}

// The comparison: Compare asks which options to vary (those of the model), fits the variants in
// the estimator's worker, shows the console's --compare table and tests, saves both CSVs and the
// figure, and Stop ends a long one while the page answers.
let compareSeconds = '';
{
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ldsgen-compare-'));
  // The bivariate dual model, 5 occasions, 2,000 cases, 10% of the values missing.
  let state = 13;
  const uniform = () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
  const normal = () => Math.sqrt(-2 * Math.log(1 - uniform())) * Math.cos(2 * Math.PI * uniform());
  const cases = (count) => Array.from({ length: count }, () => {
    let y = 10 + 2 * normal(), x = 5 + 1.4 * normal();
    const sy = 2 + normal(), sx = 1 + 0.7 * normal(), ys = [], xs = [];
    for (let i = 0; i < 5; ++i) {
      ys.push(y + 0.7 * normal());
      xs.push(x + 0.7 * normal());
      [y, x] = [y + sy - 0.2 * y + 0.1 * x, x + sx - 0.3 * x + 0.05 * y];
    }
    return [...ys, ...xs].map((v) => (uniform() < 0.1 ? '.' : v.toFixed(4))).join(' ');
  }).join('\n') + '\n';
  const file = path.join(dir, 'cmp.dat');
  fs.writeFileSync(file, cases(2000));
  const { page: p } = await openPage();
  await fill(p, 'cmp.inp', 1, 'cmp.dat', 5);
  await p.getByText('Check your data file (it stays on this computer)').click();
  await p.getByLabel('Data file to check').setInputFiles(file);
  await p.waitForFunction(() => !document.getElementById('data-found').hidden);
  await p.getByRole('button', { name: 'Compare', exact: true }).click();
  const offered = await p.$$eval('#compare-options input', (boxes) => boxes.map((b) => b.value));
  check('Compare asks which of the bivariate model\'s options to vary',
        offered.join(' ') === 'change y-change x-change coupling change-coupling residuals',
        offered.join(' '));
  await p.getByLabel('coupling', { exact: true }).check();
  await p.locator('#compare-ask').screenshot({ path: path.join(out, 'compare-ask.png') });
  const done = () => p.waitForFunction(() => /^(Compared|Not|The comparison)/.test(
      document.getElementById('compare-status').textContent), null, { timeout: 120000 });
  await p.getByRole('button', { name: 'Compare the variants' }).click();
  await done();
  const said = await p.textContent('#compare-status');
  // The console's comparison of the same file: the table's numbers in the report's decimals.
  const report = execFileSync(ldsgen, ['--compare=coupling', '-m', '1', '-d', 'cmp.dat', '-n', '5',
                                       '--comparison=c.csv', '--tests=t.csv', '--svg=c.svg'],
                              { cwd: dir, encoding: 'utf8' });
  const rows = await p.$$eval('#compare-table tbody tr', (trs) => trs.map((r) =>
      [...r.cells].map((c) => c.textContent)));
  // Each row of the page in the report: its name, npar and mark, then its criteria and measures.
  const lines = report.split('\n');
  const line = (number, after) => lines.find((l, k) => k > after &&
                                             l.trim().split(/\s+/)[0] === String(number)) || '';
  const criteriaAt = lines.findIndex((l) => /^\s+#\s+logl/.test(l));
  const measuresAt = lines.findIndex((l) => /^\s+#\s+chisq/.test(l));
  const sameRows = rows.length === 4 && rows.every((r, k) => {
    const crit = line(k + 1, criteriaAt).trim().split(/\s+/).slice(1);
    const meas = line(k + 1, measuresAt).trim().replace(/\[(\S+), (\S+)\]/, '[$1,$2]')
                     .split(/\s+/).slice(1);
    const named = line(k + 1, 0);
    return named.includes(r[1]) && named.includes(r[3]) &&
           r.slice(4, 12).join(' ') === crit.join(' ') &&
           r.slice(12).map((c) => c.replace(', ', ',')).join(' ') === meas.join(' ');
  });
  check(`Compare in the page shows the console's --compare=coupling table (${said})`,
        /^Compared 4 variants, varying coupling, fitted by ML to 2000 cases of cmp\.dat in /
            .test(said) && sameRows && rows.filter((r) => r[3].startsWith('best')).length >= 1,
        `${JSON.stringify(rows[0])}\n${report}`);
  const tests = await p.$$eval('#compare-tests tbody tr', (trs) => trs.map((r) =>
      [...r.cells].map((c) => c.textContent).join(' ')));
  const testsAt = lines.findIndex((l) => /^\s+restricted\s+general/.test(l));
  const consoleTests = lines.slice(testsAt + 1).filter((l) => l.trim() !== '')
                           .map((l) => l.trim().split(/\s+/).join(' '));
  const aligned = await p.$$eval('#compare-table td:not(.mark), #compare-tests td',
                                 (cells) => cells.every((c) => getComputedStyle(c).textAlign === 'right'));
  check('the page shows the console\'s nested tests, its numbers right-aligned',
        tests.length > 0 && tests.join('\n') === consoleTests.join('\n') && aligned,
        `${tests.join('\n')}\nagainst\n${consoleTests.join('\n')}`);
  const saved = {};
  for (const [name, file_] of [['Download the comparison (CSV)', 'c.csv'],
                               ['Download the nested tests (CSV)', 't.csv'],
                               ["Download the comparison's figure (SVG)", 'c.svg']]) {
    const [d] = await Promise.all([p.waitForEvent('download'),
                                   p.getByRole('button', { name }).click()]);
    saved[file_] = [d.suggestedFilename(), fs.readFileSync(await d.path(), 'utf8')];
  }
  // The CSVs as the console writes them, each number within 1e-6 (WebAssembly may round a
  // last digit otherwise); the figure with the same variants and arrows.
  const near = (a, b) => {
    const x = a.trim().split('\n'), y = b.trim().split('\n');
    return x.length === y.length && x.every((row, k) => {
      const u = row.split(','), v = y[k].split(',');
      return u.length === v.length && u.every((cell, c) => cell === v[c] ||
          Math.abs(Number(cell) - Number(v[c])) <= 1e-6 * Math.max(1, Math.abs(Number(v[c]))));
    });
  };
  const shape = (svg) => [...svg.matchAll(/class="(bic|aic|one-headed nested|label variant)"/g)]
                             .map((m) => m[1]).join(' ');
  const consoleFile = (f) => fs.readFileSync(path.join(dir, f), 'utf8');
  check('the comparison saves the console\'s --comparison, --tests and --svg',
        saved['c.csv'][0] === 'cmp-comparison.csv' && near(saved['c.csv'][1], consoleFile('c.csv')) &&
        saved['t.csv'][0] === 'cmp-tests.csv' && near(saved['t.csv'][1], consoleFile('t.csv')) &&
        saved['c.svg'][0] === 'cmp-comparison.svg' &&
        shape(saved['c.svg'][1]) === shape(consoleFile('c.svg')) && shape(consoleFile('c.svg')) !== '',
        `${saved['c.csv'][0]} ${saved['t.csv'][0]} ${saved['c.svg'][0]}\n${saved['c.csv'][1]}\n` +
        consoleFile('c.csv'));
  await p.locator('#compare-section').screenshot({ path: path.join(out, 'compare.png') });
  // The issue's benchmark: 16 variants of coupling and change.
  await p.getByLabel('change', { exact: true }).check();
  await p.getByRole('button', { name: 'Compare the variants' }).click();
  await done();
  const sixteen = await p.textContent('#compare-status');
  compareSeconds = sixteen.replace(/^.* in ([0-9.]+) s\.$/, '$1');
  check(`the page compares the 16 variants of coupling and change (${sixteen})`,
        /^Compared 16 variants, varying change, coupling/.test(sixteen), sixteen);
  await p.locator('#compare-section').screenshot({ path: path.join(out, 'compare-16.png') });
  // Another answer: the comparison shown is out of date and not saved.
  await p.getByText('Model options', { exact: true }).click();
  await p.getByLabel('Coupling (bivariate)', { exact: true }).selectOption('y-to-x');
  await p.waitForTimeout(200);
  check('a comparison is marked out of date when the model changes',
        await p.isVisible('#compare-stale') &&
        await p.getByRole('button', { name: 'Download the comparison (CSV)' })
                .getAttribute('aria-disabled') === 'true');
  await p.getByLabel('Coupling (bivariate)', { exact: true }).selectOption('both');
  // A long comparison: the page answers meanwhile, and Stop ends it.
  fs.writeFileSync(file, cases(100000));
  await p.getByLabel('Data file to check').setInputFiles([]);
  await p.getByLabel('Data file to check').setInputFiles(file);
  await p.waitForFunction(() => !document.getElementById('data-found').hidden);
  await p.getByRole('button', { name: 'Compare the variants' }).click();
  await p.waitForFunction(() => /^(Reading|Fitting)/.test(
      document.getElementById('compare-status').textContent), null, { timeout: 60000 });
  const t0 = Date.now();
  await p.fill('#data', 'during-compare.dat');
  await previewOf(p, 'during-compare.dat');
  const answered = Date.now() - t0;
  await p.getByRole('button', { name: 'Stop the comparison' }).click();
  check(`the page answers during a comparison (a preview in ${answered} ms), and Stop ends it`,
        await p.textContent('#compare-status') === 'The comparison was stopped.' &&
        await p.getByRole('button', { name: 'Compare the variants' }).getAttribute('aria-disabled') ===
            'false');
  await p.close();
  fs.rmSync(dir, { recursive: true, force: true });
}

// The page's fit reads the file as the console does and says what it fits: no column is taken
// by its place, a header names the columns, a NUL is a value as the console reads it, and the
// results shown are of the model they fit.
{
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ldsgen-fit-'));
  let state = 7;
  const uniform = () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
  const normal = () => Math.sqrt(-2 * Math.log(1 - uniform())) * Math.cos(2 * Math.PI * uniform());
  // id, age, sex, then y1 y2 y3 of a univariate dual model.
  const people = (count) => Array.from({ length: count }, (_, k) => {
    let y = 10 + 2 * normal();
    const s = 2 + 0.8 * normal(), ys = [];
    for (let i = 0; i < 3; ++i) {
      ys.push(y + 0.6 * normal());
      y += s - 0.2 * y;
    }
    return [k + 1, (30 + 10 * uniform()).toFixed(0), uniform() < 0.5 ? 0 : 1,
            ...ys.map((v) => v.toFixed(3))];
  });
  const rows = people(400);
  // The same rows, each number within 1e-6 (WebAssembly may round a last digit otherwise).
  const sameCsv = (ours, theirs) => {
    const a = ours.trim().split('\n'), b = theirs.trim().split('\n');
    return a.length === b.length && a.every((row, k) => {
      const x = row.split(','), y = b[k].split(',');
      return x.length === y.length && x.every((cell, c) => cell === y[c] ||
          Math.abs(Number(cell) - Number(y[c])) <= 1e-6 * Math.max(1, Math.abs(Number(y[c]))));
    });
  };
  const consoleFit = (file, options) => {
    const r = spawnSync(ldsgen, ['--fit', '-m', '0', '-d', file, '-n', '3', '--estimates=e.csv',
                                 ...options], { cwd: dir });
    const csv = path.join(dir, 'e.csv');
    const estimates = fs.existsSync(csv) ? fs.readFileSync(csv, 'utf8') : '';
    fs.rmSync(csv, { force: true });
    return { estimates, stderr: r.stderr.toString() };
  };
  const fitStatus = async (p) => {
    await p.getByRole('button', { name: 'Fit the model' }).click();
    await p.waitForFunction(() => /^(Fitted|Not|The fit)/.test(
        document.getElementById('fit-status').textContent), null, { timeout: 60000 });
    return p.textContent('#fit-status');
  };
  const savedEstimates = async (p) => {
    const [d] = await Promise.all([
        p.waitForEvent('download'),
        p.getByRole('button', { name: 'Download estimates (CSV)' }).click()]);
    return { name: d.suggestedFilename(), text: fs.readFileSync(await d.path(), 'utf8') };
  };
  const options = (p, open) =>
    p.evaluate((o) => { document.getElementById('model-options').open = o; }, open);
  // The console's refusal of a file, as the page says it: its lines, the last first.
  const refusal = (stderr, name) => {
    const lines = stderr.trim().split('\n').map((l) => l.replace(`ldsgen: warning: ${name}: `,
                                                                 'warning: ')
                                                      .replace(`ldsgen: ${name}: `, ''));
    const last = lines.pop();
    if (last !== 'not fitted: the file would be read wrongly') return `Not fitted: ${last}.`;
    return `Not fitted: the file would be read wrongly: ${lines.join('; ')}.`;
  };
  const pick = async (p, file) => {
    await p.getByLabel('Data file to check').setInputFiles([]);
    await p.getByLabel('Data file to check').setInputFiles(file);
    await p.waitForFunction(() => !document.getElementById('data-found').hidden);
  };

  // No header and more columns than the model: nothing is taken by its place.
  const plain = path.join(dir, 'data.dat');
  fs.writeFileSync(plain, rows.map((r) => r.join(' ')).join('\n') + '\n');
  const { page: p } = await openPage();
  await fill(p, 'growth.inp', 0, 'data.dat', 3);
  await p.getByText('Check your data file (it stays on this computer)').click();
  await pick(p, plain);
  const roles = [];
  for (let k = 1; k <= 6; ++k) roles.push(await p.getByLabel(`Role of column ${k}`).inputValue());
  await p.getByRole('button', { name: 'Use these columns' }).click();
  const refusedUse = await p.textContent('#status');
  const columnsGuessed = await p.inputValue('#columns');
  const guessed = await fitStatus(p);
  const guessedConsole = refusal(consoleFit('data.dat', []).stderr, 'data.dat');
  await p.setViewportSize({ width: 1280, height: 900 });
  await p.screenshot({ path: path.join(out, 'fit-unnamed.png'), fullPage: true });
  await p.setViewportSize({ width: 390, height: 844 });
  await p.locator('#data-check').screenshot({ path: path.join(out, 'fit-unnamed-phone.png') });
  await p.setViewportSize({ width: 1280, height: 900 });
  check('no header and more columns than the model: no column is taken by its place, and the ' +
        'fit of a guess is refused with the check\'s words',
        roles.every((r) => r === 'unused') && columnsGuessed === '' &&
        refusedUse.includes('choose the column of y1, y2, y3') &&
        guessed === guessedConsole && guessed.includes('the model names 3'),
        `${roles.join(' ')}; "${columnsGuessed}"; ${refusedUse}; ${guessed} against ` +
        guessedConsole);
  // The user names the model's columns: Fit says which it fits, and fits them as the console.
  for (const [k, role] of [[1, 'id'], [4, 'y1'], [5, 'y2'], [6, 'y3']])
    await p.getByLabel(`Role of column ${k}`).selectOption(role);
  await p.getByRole('button', { name: 'Use these columns' }).click();
  const columns = await p.inputValue('#columns');
  const named = await fitStatus(p);
  const ours = await savedEstimates(p);
  const theirs = consoleFit('data.dat', [`--columns=${columns}`, '--id=v1']);
  check(`the columns chosen are fitted as the console fits them, and Fit says which (${named})`,
        /^Fitted y1 y2 y3 from columns 4, 5, 6 of data\.dat to 400 cases in [0-9.]+ s\.$/
            .test(named) && columns === 'v1 v2 v3 y1 y2 y3' &&
            sameCsv(ours.text, theirs.estimates) && ours.name === 'growth-estimates.csv',
        `${columns}; ${ours.name}; ${ours.text.split('\n')[1]} against ` +
        `${theirs.estimates.split('\n')[1]} ${theirs.stderr}`);

  // A number that can't be computed is an empty cell, never nan or inf.
  const odd = await p.$$eval('#fit-measures td, #fit-estimates td',
                             (cells) => cells.map((c) => c.textContent)
                                 .filter((t) => /nan|inf/i.test(t)));
  check('no cell of the fit shows nan or inf', odd.length === 0, odd.join(' '));

  // A change of the model after the fit: its results are marked out of date and not saved; the
  // answers back, they are current again.
  await options(p, true);
  await p.getByLabel('Change of the first variable').selectOption('proportional');
  const staleStatus = await p.textContent('#fit-status');
  const staleNote = await p.isVisible('#fit-stale') ? await p.textContent('#fit-stale') : '';
  const staleButton = await p.getByRole('button', { name: 'Download estimates (CSV)' })
                          .getAttribute('aria-disabled');
  await p.getByRole('button', { name: 'Download estimates (CSV)' }).dispatchEvent('click');
  const staleSaid = await p.textContent('#status');
  await p.setViewportSize({ width: 1280, height: 900 });
  await p.screenshot({ path: path.join(out, 'fit-stale.png'), fullPage: true });
  await p.setViewportSize({ width: 390, height: 844 });
  await p.locator('#fit-section').screenshot({ path: path.join(out, 'fit-stale-phone.png') });
  // The parameters' table fits a phone: its words wrap under the names, not off the screen.
  const overflow = await p.$eval('#fit-estimates', (t) => t.scrollWidth - t.parentElement.clientWidth);
  check(`a phone shows the parameters' table without sideways scrolling (${overflow} px over)`,
        overflow <= 0, String(overflow));
  await p.setViewportSize({ width: 1280, height: 900 });
  check('a change of the model after a fit marks its results out of date in words, and they ' +
        'are not saved',
        staleStatus.startsWith('Out of date') && staleNote.startsWith('Out of date') &&
        staleButton === 'true' && staleSaid.startsWith('Nothing to save'),
        `${staleStatus} | ${staleNote} | ${staleButton} | ${staleSaid}`);
  await p.getByLabel('Change of the first variable').selectOption('dual');
  const back = await p.textContent('#fit-status');
  check('the answers of the fit back, its results are current again',
        back === named && !await p.isVisible('#fit-stale') &&
        await p.getByRole('button', { name: 'Download estimates (CSV)' })
            .getAttribute('aria-disabled') === 'false', back);
  // Robust ML and the standardized solution, chosen by their labels: the measures are the
  // console report's, in its words and numbers, robust ML's among them; the parameters' table has
  // p, the interval and std.all, the report's numbers, right-aligned with their headers; a phone
  // shows it without sideways scrolling.
  await p.getByLabel('Estimator', { exact: true }).selectOption('mlr');
  await p.getByLabel('Standardized estimates', { exact: true }).selectOption('yes');
  const robust = await fitStatus(p);
  const report = spawnSync(ldsgen, ['--fit', '-m', '0', '-d', 'data.dat', '-n', '3',
                                    `--columns=${columns}`, '--id=v1', '--estimator=mlr',
                                    '--standardized'], { cwd: dir }).stdout.toString();
  const reportLines = report.split('\n').map((l) => l.trim().split(/\s{2,}/));
  const measures = await p.$$eval('#fit-measures tbody tr', (rows) => rows.map((r) =>
      [r.cells[0].textContent, r.cells[1].textContent, getComputedStyle(r.cells[1]).textAlign]));
  const unlike = measures.filter(([name, value]) => name !== 'Cases' &&
      !reportLines.some((l) => l[0] === name && l[1] === (value === '' ? 'none' : value)));
  const heads = await p.$$eval('#fit-estimates thead th', (cells) => cells.filter((c) => !c.hidden)
      .map((c) => `${c.textContent}:${getComputedStyle(c).textAlign}`));
  const params = await p.$$eval('#fit-estimates tbody tr', (rows) => rows.map((r) =>
      [...r.cells].map((c, k) => (k === 0 ? c.firstChild.textContent : c.textContent))));
  const aligned = await p.$$eval('#fit-estimates td, #fit-measures td, #fit-measures thead th + th',
                                 (cells) => cells.every((c) => getComputedStyle(c).textAlign ===
                                                               'right'));
  // A parameter's row in the report: its name, estimate, SE, z, p, bounds and std.all.
  const inReport = ([name, ...numbers]) => {
    const [lower, upper] = numbers[4] === '' ? ['', ''] : numbers[4].split(' to ');
    const want = [name, ...numbers.slice(0, 4), lower, upper, numbers[5]].filter((v) => v !== '');
    return reportLines.some((l) => l.join(' ') === want.join(' '));
  };
  const unlikeRows = params.filter((row) => !inReport(row));
  await p.setViewportSize({ width: 1280, height: 900 });
  await p.locator('#fit-section').screenshot({ path: path.join(out, 'fit-mlr.png') });
  await p.setViewportSize({ width: 390, height: 844 });
  await p.locator('#fit-section').screenshot({ path: path.join(out, 'fit-mlr-phone.png') });
  const over = await p.$eval('#fit-estimates', (t) => t.scrollWidth - t.parentElement.clientWidth);
  const measuresOver = await p.$eval('#fit-measures',
                                     (t) => t.scrollWidth - t.parentElement.clientWidth);
  await p.setViewportSize({ width: 1280, height: 900 });
  check(`robust ML and std.all chosen by their labels: the measures are the report's in words, ` +
        `the table has p, the interval and std.all in the report's numbers, right-aligned, and ` +
        `a phone shows it without sideways scrolling (${over} px, measures ${measuresOver} px over)`,
        robust.startsWith('Fitted') && unlike.length === 0 &&
        ['Scaled chi-square (Yuan-Bentler)', 'Robust Comparative Fit Index (CFI)',
         'Robust root mean square error of approximation (RMSEA)']
            .every((name) => measures.some((m) => m[0] === name && m[1] !== '')) &&
        measures.every(([name]) => !/[a-z]\.[a-z]|^[a-z0-9]+$/.test(name)) &&
        heads.join(' ') === 'Parameter:left Estimate:right SE:right z:right p:right ' +
                            '95% interval:right Std.all:right' &&
        params.length > 0 && params.every((r) => r.length === 7) && unlikeRows.length === 0 &&
        aligned && over <= 0 && measuresOver <= 0,
        `${robust}; measures not the report's: ${JSON.stringify(unlike)}; ${heads.join(' ')}; ` +
        `rows not the report's: ${JSON.stringify(unlikeRows)}; aligned ${aligned}\n${report}`);
  await p.getByLabel('Estimator', { exact: true }).selectOption('ml');
  await p.getByLabel('Standardized estimates', { exact: true }).selectOption('no');
  for (const id of ['columns', 'id-column']) await p.fill(`#${id}`, '');
  await options(p, false);

  // R's write.csv: a header of quoted names, one with blanks, row names, NA; the header names
  // the columns, the places said among them as the reader finds them.
  const r = path.join(dir, 'r.csv');
  fs.writeFileSync(r, '"","id","age at start","sex","y1","y2","y3"\n' + rows.map((row, k) =>
      [`"${k + 1}"`, ...row.map((v, c) => (c >= 3 && (k + c) % 17 === 0 ? 'NA' : v))].join(','))
      .join('\n') + '\n');
  await options(p, true);
  await p.fill('#missing', 'NA');
  await options(p, false);
  await pick(p, r);
  const fromHeader = await fitStatus(p);
  const rOurs = fromHeader.startsWith('Fitted') ? await savedEstimates(p) : { text: '' };
  const rTheirs = consoleFit('r.csv', ['--missing=NA']);
  check(`R's write.csv file is fitted by its header's names, as the console fits it ` +
        `(${fromHeader})`,
        /^Fitted y1 y2 y3 from columns 5, 6, 7 of r\.csv to 400 cases/.test(fromHeader) &&
        sameCsv(rOurs.text, rTheirs.estimates),
        `${rOurs.text.split('\n')[1]} against ${rTheirs.estimates.split('\n')[1]} ` +
        rTheirs.stderr);
  // An ID given without columns: the header names the columns it is found in, as the console
  // finds it.
  await options(p, true);
  await p.fill('#id-column', 'id');
  await options(p, false);
  const withId = await fitStatus(p);
  const idOurs = withId.startsWith('Fitted') ? await savedEstimates(p) : { text: '' };
  const idTheirs = consoleFit('r.csv', ['--missing=NA', '--id=id']);
  check(`an ID without columns is found by the header's names, as the console finds it ` +
        `(${withId})`,
        /^Fitted y1 y2 y3 from columns 5, 6, 7 of r\.csv to 400 cases/.test(withId) &&
        sameCsv(idOurs.text, idTheirs.estimates), idTheirs.stderr);
  await options(p, true);
  await p.fill('#missing', '.');
  await p.fill('#id-column', '');
  await options(p, false);

  // A NUL in the file is a value the console refuses, beyond the first mebibyte too, which the
  // check reads; the page reads the file as the console does, and refuses it in its words.
  for (const [count, at] of [[19999, 12345], [60000, 55000]]) {
    const nul = path.join(dir, 'nul.dat');
    const many = people(count).map((row) => row.slice(3).join(' '));
    many[at] = many[at].replace(' ', '\0 ');
    fs.writeFileSync(nul, many.join('\n') + '\n');
    await pick(p, nul);
    const nulSaid = await fitStatus(p);
    const nulConsole = refusal(consoleFit('nul.dat', []).stderr, 'nul.dat');
    check(`a NUL on line ${at + 1} of ${count} is refused as the console refuses it`,
          nulSaid === nulConsole && nulSaid.includes(`line ${at + 1}`),
          `${nulSaid} against ${nulConsole}`);
  }
  // An empty file is no data, as the console says.
  const empty = path.join(dir, 'empty.dat');
  fs.writeFileSync(empty, '');
  await pick(p, empty);
  const emptySaid = await fitStatus(p);
  const emptyConsole = refusal(consoleFit('empty.dat', []).stderr, 'empty.dat');
  check('an empty data file is not fitted, in the console\'s words', emptySaid === emptyConsole,
        `${emptySaid} against ${emptyConsole}`);
  await p.close();
  fs.rmSync(dir, { recursive: true, force: true });
}

// Power: the Power section's fields, found by their labels, plan the study the console's
// --power plans: the analytic power at once, Monte Carlo with a progress bar and the same numbers
// for the same seed, a Stop that ends a long one, and a population from the page's last fit.
let powerSeconds = '';
{
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ldsgen-power-'));
  const consolePower = (options) => {
    execFileSync(ldsgen, ['--power', '-m', '1', '-n', '5', '--power-table=p.csv', ...options],
                 { cwd: dir, stdio: 'ignore' });
    return fs.readFileSync(path.join(dir, 'p.csv'), 'utf8');
  };
  const { page: p } = await openPage();
  await fill(p, 'power.inp', 1, 'power.dat', 5);
  await p.getByText('Plan a study of this model').click();
  const set = 'coupling_x_to_y=0.1,beta_y=-0.2,resvar_y=0.5,resvar_x=0.5';
  await p.getByLabel('Population values (KEY=VALUE, separated by commas)').fill(set);
  await p.getByLabel('Values to detect (keys, separated by commas)').fill('coupling_x_to_y');
  await p.getByLabel('Numbers of cases').fill('100:1000:100');
  await p.getByLabel('Missing rate').fill('0.1');
  const compute = async () => {
    await p.evaluate(() => { document.getElementById('power-status').textContent = ''; });
    await p.getByRole('button', { name: 'Compute power' }).click();
    await p.waitForFunction(() => /^(Analytic|Not|The sim)/.test(
        document.getElementById('power-status').textContent), null, { timeout: 120000 });
    return p.textContent('#power-status');
  };
  const saved = async (name) => {
    const [d] = await Promise.all([p.waitForEvent('download'),
                                   p.getByRole('button', { name }).click()]);
    return { name: d.suggestedFilename(), text: fs.readFileSync(await d.path(), 'utf8') };
  };
  let said = await compute();
  const analytic = await saved('Download power table (CSV)');
  const expected = consolePower([`--set=${set}`, '--test=coupling_x_to_y', '--cases=100:1000:100',
                                 '--missing-rate=0.1']);
  const rows = await p.$$eval('#power-analytic tbody tr', (trs) => trs.map(
      (tr) => [...tr.cells].map((c) => `${c.textContent}:${getComputedStyle(c).textAlign}`)));
  const smallest = await p.textContent('#power-smallest');
  check(`the page's analytic power is the console's --power (${said})`,
        /^Analytic power in /.test(said) && analytic.text === expected &&
        analytic.name === 'power-power.csv' && rows.length === 10 &&
        rows[0][0] === '100:right' &&
        rows.every((r) => r.length === 3 && r.every((c) => c.endsWith(':right'))) &&
        /With \d+ cases the likelihood-ratio test of coupling_x_to_y at 0 reaches power 0\.8\./
            .test(smallest),
        said + '\n' + analytic.text + '\n' + expected);
  const curves = await saved('Download power curves (SVG)');
  check('the power curves are saved as the page shows them',
        curves.name === 'power-power.svg' && curves.text.includes('>target 0.8<') &&
        (await p.$$('#power-figure path.curve')).length === 2);

  // Monte Carlo: its progress shown as it goes, its numbers the console's for the same seed.
  await p.getByLabel('Numbers of cases').fill('100 200');
  await p.getByLabel('Monte Carlo replications').fill('20');
  await p.getByLabel('Seed').fill('7');
  await p.evaluate(() => {
    window.powerSeen = [];
    new MutationObserver(() => window.powerSeen.push(
        document.getElementById('power-progress-text').textContent))
        .observe(document.getElementById('power-progress-text'), { childList: true });
  });
  said = await compute();
  const seen = await p.evaluate(() => window.powerSeen.filter((t) => t !== ''));
  const simulated = await saved('Download power table (CSV)');
  const mcExpected = consolePower([`--set=${set}`, '--test=coupling_x_to_y', '--cases=100 200',
                                   '--missing-rate=0.1', '--replications=20', '--seed=7']);
  // Shared among as many workers as the machine has cores (at most 4), to the same numbers.
  const cores = await p.evaluate(() => navigator.hardwareConcurrency || 1);
  const sharedAmong = Number((said.match(/shared among (\d+) workers?\)/) || [])[1]);
  check(`Monte Carlo in the page shows its progress and gives the console's numbers (${said})`,
        simulated.text === mcExpected && sharedAmong === Math.min(cores, 4) &&
        seen.length >= 10 && seen[seen.length - 1] === '40 of 40' &&
        (await p.$$('#power-mc tbody tr')).length === 4,
        `${seen.join('|')}\n${simulated.text}\n${mcExpected}`);
  await p.locator('#power').screenshot({ path: path.join(out, 'power.png') });

  // A long one: the page answers meanwhile, and Stop ends it, the analytic power staying.
  await p.getByLabel('Numbers of cases').fill('100:1000:50');
  await p.getByLabel('Monte Carlo replications').fill('5000');
  await p.getByRole('button', { name: 'Compute power' }).click();
  await p.waitForFunction(() => document.getElementById('power-progress').value >= 2, null,
                          { timeout: 60000 });
  await p.fill('#data', 'during-power.dat');
  await p.waitForFunction(() => document.getElementById('preview').textContent
                                    .includes('during-power.dat'));
  await p.getByRole('button', { name: 'Stop the simulation' }).click();
  check('the page answers during Monte Carlo, and Stop ends it, the analytic power staying',
        await p.textContent('#power-status') === 'The simulation was stopped.' &&
        await p.getByRole('button', { name: 'Compute power' }).getAttribute('aria-disabled') ===
            'false' && (await p.$$('#power-analytic tbody tr')).length === 19 &&
        await p.isHidden('#power-progress-box'));

  // A count of replications the core refuses is said, as the console says it.
  await p.getByLabel('Numbers of cases').fill('100');
  await p.getByLabel('Monte Carlo replications').fill('many');
  said = await compute();
  check(`replications that are no count are refused in words (${said})`,
        said === 'Not planned: --replications takes a count from 1 to 100000.');

  // The population from the page's last fit, as --population takes the console's estimates.
  let state = 5;
  const uniform = () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
  const normal = () => Math.sqrt(-2 * Math.log(1 - uniform())) * Math.cos(2 * Math.PI * uniform());
  const data = Array.from({ length: 400 }, () => {
    let y = 10 + 2 * normal(), x = 5 + 1.4 * normal();
    const sy = 2 + normal(), sx = 1 + 0.7 * normal(), ys = [], xs = [];
    for (let i = 0; i < 5; ++i) {
      ys.push(y + 0.7 * normal());
      xs.push(x + 0.7 * normal());
      [y, x] = [y + sy - 0.2 * y + 0.1 * x, x + sx - 0.3 * x + 0.05 * y];
    }
    return [...ys, ...xs].map((v) => v.toFixed(4)).join(' ');
  }).join('\n') + '\n';
  fs.writeFileSync(path.join(dir, 'power.dat'), data);
  await p.fill('#data', 'power.dat');
  await p.getByLabel('Population values (KEY=VALUE, separated by commas)').fill('');
  await p.getByLabel('Start from the last fit').check();
  await p.getByLabel('Monte Carlo replications').fill('0');
  await p.getByLabel('Numbers of cases').fill('50 100 150');
  said = await compute();
  const unfitted = said;
  await p.getByText('Check your data file (it stays on this computer)').click();
  await p.getByLabel('Data file to check').setInputFiles(path.join(dir, 'power.dat'));
  await p.waitForFunction(() => !document.getElementById('data-found').hidden);
  await p.getByRole('button', { name: 'Fit the model' }).click();
  await p.waitForFunction(() => /^(Fitted|Not|The fit)/.test(
      document.getElementById('fit-status').textContent), null, { timeout: 60000 });
  said = await compute();
  const fromFit = await saved('Download power table (CSV)');
  fs.writeFileSync(path.join(dir, 'e.csv'), (await saved('Download estimates (CSV)')).text);
  const fitExpected = consolePower(['--population=e.csv', '--test=coupling_x_to_y',
                                    '--cases=50 100 150', '--missing-rate=0.1']);
  check('the population from the page\'s last fit is the console\'s --population of the ' +
        'estimates it saves; without a fit, none is guessed',
        fromFit.text === fitExpected && /^Not planned: no fit to start from/.test(unfitted),
        `${unfitted}\n${said}\n${fromFit.text}\n${fitExpected}`);

  // Power shown is of the model it planned: out of date once the answers make another, and
  // current again when they return.
  await p.fill('#occasions', '4');
  await p.waitForFunction(() => !document.getElementById('power-stale').hidden);
  const staleSave = await p.getByRole('button', { name: 'Download power table (CSV)' })
                        .getAttribute('aria-disabled');
  await p.fill('#occasions', '5');
  await p.waitForFunction(() => document.getElementById('power-stale').hidden);
  check('the power shown is marked out of date when the model changes, and not saved',
        staleSave === 'true' && await p.getByRole('button', { name: 'Download power table (CSV)' })
                                    .getAttribute('aria-disabled') === 'false');

  // The page's time for 200 replications of the benchmark: the bivariate dual model, 5
  // occasions, 250 cases, 10% missing at random, a coupling with its restricted fit.
  if (measuring) {
    await p.getByLabel('Start from the last fit').uncheck();
    await p.getByLabel('Population values (KEY=VALUE, separated by commas)').fill(set);
    await p.getByLabel('Numbers of cases').fill('250');
    await p.getByLabel('Monte Carlo replications').fill('200');
    said = await compute();
    powerSeconds = said.match(/in ([\d.]+) s/)[1];
  }
  await p.close();
  fs.rmSync(dir, { recursive: true, force: true });
}

// Dynamics: values typed in fields found by their labels draw the figure; an Mplus output then
// sets the answers to its model, fills the values, and the figure and the table are the
// console's for the same output.
{
  await fill(page, 'dyn.inp', 0, 'd.dat', 6);
  await page.getByText('What the model says about change').click();
  await page.waitForFunction(() => document.getElementById('dynamics-prompt').textContent !== '');
  check('the dynamics open with a prompt for the values, not a refusal',
        await page.textContent('#dynamics-problem') === '' &&
        (await page.textContent('#dynamics-prompt')).startsWith('To draw the expected levels'));
  await page.getByLabel('The mean of the initial level of y').fill('10');
  await page.getByLabel('The mean of the slope of y').fill('2');
  await page.getByLabel('The proportional change of y').fill('-0.2');
  await page.waitForFunction(() => document.querySelector('#dynamics-figure svg') &&
      document.getElementById('dynamics-regime').textContent.includes('equilibrium at 10'));
  check('typed values draw the expected trajectory and say where it settles',
        (await page.textContent('#dynamics-regime')).includes('moves towards it steadily') &&
        (await page.$$('#dynamics-figure path.mean')).length === 1);
  const [typedCsv] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Download table (CSV)' }).click()]);
  const csv = fs.readFileSync(await typedCsv.path(), 'utf8');
  check('the typed values\' table has a row for each occasion, without bands',
        typedCsv.suggestedFilename() === 'dyn-dynamics.csv' &&
        csv.startsWith('occasion,y,y_lower,y_upper\n1,10,,\n2,10,,\n') &&
        csv.split('\n').length === 8, csv);

  await page.getByLabel('Mplus output file (.out) of this script').setInputFiles(
      path.join(golden, 'bivariate_5.out'));
  await page.waitForFunction(() => document.querySelectorAll('#dynamics-figure path.mean').length
                                   === 3 && document.getElementById('occasions').value === '5');
  await page.waitForFunction(() => document.querySelectorAll('#dynamics-figure path.band')
                                   .length === 2);
  check('the output sets the answers to its model and says what it read',
        await page.isChecked('input[name=model][value="1"]') &&
        (await page.textContent('#dynamics-read')).includes('the coupling from y to x') &&
        await page.getByLabel('The coupling from x to y').inputValue() === '0.115');
  const saved = {};
  for (const [button, kind] of [['Download figure (SVG)', 'svg'], ['Download table (CSV)', 'csv']]) {
    const [d] = await Promise.all([page.waitForEvent('download'),
                                   page.getByRole('button', { name: button }).click()]);
    saved[kind] = fs.readFileSync(await d.path(), 'utf8');
  }
  check('both figures and the table are the console\'s for the same output',
        saved.svg === fs.readFileSync(path.join(golden, 'bivariate_5_dynamics.svg'), 'utf8') &&
        saved.csv === fs.readFileSync(path.join(golden, 'bivariate_5.csv'), 'utf8') &&
        saved.svg.includes('vector field'), saved.csv);

  // An output whose covariates predict the initial level and slope: a field for each
  // covariate's value, and the change drawn at the values typed, as --at draws it.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ldsgen-web-'));
  const row = (name, value) => `    ${name.padEnd(8)}  ${value.padStart(10)}      0.050     10.000      0.000\n`;
  const covariates = fs.readFileSync(path.join(golden, 'univariate_5.out'), 'utf8')
      .replace('\n Means\n    Y0 ', '\n Intercepts\n    Y0 ')
      .replace('\n Y0       WITH', `\n Y0       ON\n${row('AGE', '0.500')}${row('SEX', '-2.000')}` +
               `\n SY       ON\n${row('AGE', '0.250')}${row('SEX', '1.000')}\n Y0       WITH`);
  const outputFile = path.join(dir, 'covariates.out');
  fs.writeFileSync(outputFile, covariates);
  await page.getByLabel('Mplus output file (.out) of this script').setInputFiles(outputFile);
  const ageField = 'The value of age to draw the change at (0 if empty)';
  await page.getByLabel(ageField).waitFor();
  await page.getByLabel(ageField).fill('40');
  await page.waitForFunction(() =>
      /equilibrium at /.test(document.getElementById('dynamics-regime').textContent));
  const [atCsv] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Download table (CSV)' }).click()]);
  const console = execFileSync(ldsgen, ['--dynamics=' + outputFile, '--at=age=40'],
                               { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
  check('the covariates\' values draw the change as --at draws it',
        fs.readFileSync(await atCsv.path(), 'utf8') === console && console.includes('\n1,30.25,'),
        console.slice(0, 120));
  fs.rmSync(dir, { recursive: true, force: true });

  await page.setViewportSize({ width: 1280, height: 900 });
  await page.screenshot({ path: path.join(out, 'dynamics.png'), fullPage: true });
  await page.getByText('What the model says about change').click();
}

// Screenshots for review, at a desktop's and a phone's width.
for (const [model, name] of [[0, 'univariate'], [1, 'bivariate']]) {
  await page.setViewportSize({ width: 1280, height: 900 });
  await fill(page, 'model.inp', model, 'data.dat', 4);
  await page.screenshot({ path: path.join(out, `desktop-${name}.png`), fullPage: true });
  await page.setViewportSize({ width: 390, height: 844 });
  await page.screenshot({ path: path.join(out, `phone-${name}.png`), fullPage: true });
}
{
  // 200% zoom: a desktop window's CSS pixels halved, every pixel drawn twice.
  const zoomed = await browser.newContext({ viewport: { width: 640, height: 450 },
                                            deviceScaleFactor: 2 });
  const z = await zoomed.newPage();
  await z.goto(url);
  await z.waitForFunction(() => document.getElementById('preview').textContent.length > 0);
  await z.screenshot({ path: path.join(out, 'zoom200.png') });
  const wide = await z.evaluate(() => document.documentElement.scrollWidth - innerWidth);
  check(`no sideways scrolling at 200% zoom (${wide} px)`, wide <= 0);
  await zoomed.close();
}
const overflow = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
check(`no sideways scrolling at a phone's width (${overflow} px)`, overflow <= 0);

check('nothing fetched from elsewhere', foreign.length === 0, foreign.join(' '));

// The first load: the page without the estimator, which it fetches when the user first fits.
const weight = fs.readdirSync(site).filter((f) => !['ldsgen.html', 'fit-worker-source.js']
                                                       .includes(f))
                   .reduce((n, f) => n + fs.statSync(path.join(site, f)).size, 0);
const estimator = fs.statSync(path.join(site, 'fit-worker-source.js')).size;
const oneFile = fs.statSync(path.join(site, 'ldsgen.html')).size;
console.log(`measured: page weight ${(weight / 1024).toFixed(0)} KiB (in one file ` +
            `${(oneFile / 1024).toFixed(0)} KiB), first preview ` +
            `${firstPreview} ms after navigation, bivariate N = 100,000 written in ` +
            `${largeSeconds.toFixed(2)} s`);
if (measuring) console.log(`measured: ${startRatio}`);
console.log(`measured: the estimator ${(estimator / 1024).toFixed(0)} KiB, fetched when first ` +
            `used; the bivariate dual fit of 2,000 cases in the page ${fitSeconds} s, loading ` +
            `included; the 16 variants of coupling and change compared in the page ` +
            `${compareSeconds} s`);
if (measuring) console.log(`measured: Monte Carlo power in the page, 200 replications of the ` +
                           `bivariate dual model at 250 cases, ${powerSeconds} s`);
if (measuring) {
  console.log(`measured: ${keyRatio}; a data file of 10,000 columns shown in ${wideTable} ms`);
  console.log(`measured: keystroke to preview (median of 5) ${keystroke.join(', ')}; final ` +
              `preview ${afterLastKey} ms after the last of 20 keystrokes at bivariate 50,000`);
}
await browser.close();
server.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
