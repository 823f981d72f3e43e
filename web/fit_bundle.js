// The estimator's worker as a script the page of several files fetches the first time the user
// fits: it makes the worker's blob (LDSGEN_FIT_WORKER_URL). The one-file page carries the
// worker's text as data instead (FIT_TEXT_OUT, JSON).
// Usage: node fit_bundle.js LOADER WORKER OUT FIT_TEXT_OUT
'use strict';
const fs = require('fs');
const { workerText } = require('./worker_text.js');
const [loader, worker, out, textOut] = process.argv.slice(2);
const text = workerText(loader, worker);
fs.writeFileSync(out, '// Generated from the estimator and web/fit_worker.js.\n' +
                 'const LDSGEN_FIT_WORKER_URL = URL.createObjectURL(new Blob([' +
                 JSON.stringify(text) + '], { type: \'text/javascript\' }));\n');
fs.writeFileSync(textOut, JSON.stringify(text));
