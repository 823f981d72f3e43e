// The text of one of the page's workers: the core's WebAssembly compressed, as base64 text (a
// third of the bytes of the base64 of it raw), then the core's loader, the inflater and the
// worker's own script. The page makes a worker from it as a blob, since a page opened from a
// folder may not load a worker from a file.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

// The page's own scripts go without their comment lines and indentation: the page is weighed in
// bytes. (They hold no text that spans lines, which this would change.)
const lean = (file) => fs.readFileSync(file, 'utf8').split('\n').map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('//')).join('\n') + '\n';

function workerText(loader, worker) {
  const wasm = fs.readFileSync(loader.replace(/\.js$/, '.wasm'));
  const packed = zlib.gzipSync(wasm, { level: 9 }).toString('base64');
  return `const LDSGEN_WASM_GZ = '${packed}';\n` + fs.readFileSync(loader, 'utf8') + '\n' +
         lean(path.join(__dirname, 'inflate.js')) + lean(worker);
}

module.exports = { lean, workerText };
