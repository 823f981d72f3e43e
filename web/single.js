// Makes the page one self-contained file, ldsgen.html: the styles, the page's script and the
// core with its worker inline, allowed by their hashes in the page's Content Security Policy.
// It works opened from a USB stick or an e-mail attachment, offline.
// The estimator's worker goes in as data, at the end of the page, which the page makes a worker
// from when the user first fits: the first preview does not wait for it.
// Usage: node single.js SITE_DIR FIT_TEXT OUT
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const [site, fitText, out] = process.argv.slice(2);
const read = (name) => fs.readFileSync(path.join(site, name), 'utf8');
const hash = (text) => `'sha256-${crypto.createHash('sha256').update(text).digest('base64')}'`;

const style = read('style.css');
const scripts = [read('worker-source.js'), read('app.js')];
let page = read('index.html');
page = page.replace('<link rel="stylesheet" href="style.css">', () => `<style>${style}</style>`);
page = page.replace('<script src="worker-source.js"></script>', () => `<script>${scripts[0]}</script>`);
page = page.replace('<script src="app.js"></script>', () => `<script>${scripts[1]}</script>`);
page = page.replace(/script-src 'self'/, () => `script-src ${scripts.map(hash).join(' ')}`);
page = page.replace(/style-src 'self'/, () => `style-src ${hash(style)}`);
// (A data block runs nothing: the page's script policy does not apply to it.)
const fit = fs.readFileSync(fitText, 'utf8').replace(/<\//g, '<\\/');
page = page.replace('</body>', () => `<script type="application/json" id="ldsgen-fit">${fit}</script>\n</body>`);
for (const file of ['style.css', 'worker-source.js', 'app.js'])
  if (page.includes(`"${file}"`)) throw new Error(`${file} is still referenced`);
fs.writeFileSync(out, page);
