// The estimator's worker: the core's fit, compiled to WebAssembly, which the page loads only
// when the user first fits. The core reads the data file from it a mebibyte at a time; it says
// how far the reading has got, and answers with the outcome; the page ends the worker to stop a
// fit. It plans a study's power too: the analytic power, or its share of Monte Carlo's
// replications, saying after each how many are done.
'use strict';

let file = null;  // the data file of the fit under way

const core = wasmBinary().then((binary) => createLdsgenFit({ wasmBinary: binary })).then((m) => {
  // The core reads the file itself, from where it asks, as often as it needs (its beginning to
  // check it, then the whole): each block as the file's bytes with their count, as the console
  // reads them, a NUL or a byte that is no UTF-8 read as it stands.
  let reached = 0;
  m.readBlock = (offset, size, into) => {
    let bytes;
    try {
      bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(file.slice(offset, offset + size)));
    } catch (e) {
      return -1;
    }
    m.HEAPU8.set(bytes, into);
    // How far it has got, once each part of the file is first read.
    if (offset + bytes.length > reached) {
      reached = offset + bytes.length;
      postMessage({ type: 'progress', bytes: reached });
      if (reached >= file.size) postMessage({ type: 'fitting' });
    }
    return bytes.length;
  };
  m.powerProgress = (done, all) => postMessage({ type: 'replicated', done, all });
  return {
    fit: m.cwrap('ldsgen_fit', 'string', ['number', 'string', 'string']),
    compare: m.cwrap('ldsgen_compare', 'string', ['number', 'string', 'string', 'string']),
    power: m.cwrap('ldsgen_power', 'string',
                   ['number', ...Array(13).fill('string'), 'number', 'number', 'string']),
  };
});

// The power of the plan's fields (the console's --power options by name), as the page asks
// for it: the analytic power alone (no replications), a share of the Monte Carlo replications
// (`part` of `parts`, handed back unsummed), or every part's replications summed up.
function plan(c, answers, p) {
  postMessage({ type: 'done', power: JSON.parse(c.power(
      answers.model, answers.occasions, answers.options, p.table, p.set, p.test, p.against,
      p.cases, p.missingRate, p.dropout, p.alpha, p.target, p.replications, p.seed,
      p.part || 0, p.parts || 1, p.replicated || '')) });
}

onmessage = async (event) => {
  const { answers, vary } = event.data;
  file = event.data.file;
  try {
    const c = await core;
    if (event.data.plan) return plan(c, answers, event.data.plan);
    // A comparison where the options to vary are given, else a fit.
    if (vary !== undefined) {
      postMessage({ type: 'done',
                    compared: JSON.parse(c.compare(answers.model, answers.occasions,
                                                   answers.options, vary)) });
    } else {
      postMessage({ type: 'done', fit: JSON.parse(c.fit(answers.model, answers.occasions, answers.options)) });
    }
  } catch (e) {
    // The module holds at most 2 GiB. Where the data's patterns need more, the core's allocation
    // throws a C++ exception, which reaches here as a bare number, or the module aborts.
    const memory = typeof e === 'number' || /OOM|memory/i.test(String(e && e.message || e));
    postMessage({
      type: 'failed',
      error: memory ? 'not enough memory to fit the model to this file in the page (2 GiB at ' +
                          'most): fit it with the console program, ldsgen --fit'
                    : String(e && e.message || e),
    });
  }
};
