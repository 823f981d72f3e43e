// The estimator's worker: the core's fit, compiled to WebAssembly, which the page loads only
// when the user first fits. It reads the data file a mebibyte at a time, says how far it has
// got, fits and answers with the outcome; the page ends the worker to stop a fit.
'use strict';

const core = wasmBinary().then((binary) => createLdsgenFit({ wasmBinary: binary })).then((m) => ({
  begin: m.cwrap('ldsgen_fit_begin', 'string', ['number', 'string', 'string']),
  // Each block goes in as the file's bytes with their count, as the console reads them: a NUL
  // or a byte that is no UTF-8 is read as it stands, not taken for the end of the block.
  text: (bytes, last) => {
    const at = m._malloc(Math.max(1, bytes.length));
    try {
      m.HEAPU8.set(bytes, at);
      return m._ldsgen_fit_text(at, bytes.length, last ? 1 : 0) !== 0;
    } finally {
      m._free(at);
    }
  },
  end: m.cwrap('ldsgen_fit_end', 'string', []),
}));

onmessage = async (event) => {
  const { answers, file } = event.data;
  try {
    const c = await core;
    const begun = JSON.parse(c.begin(answers.model, answers.occasions, answers.options));
    if (begun.problem) return postMessage({ type: 'done', fit: begun });
    const block = 1 << 20;
    let at = 0;
    do {
      const bytes = new Uint8Array(await file.slice(at, at + block).arrayBuffer());
      at += block;
      postMessage({ type: 'progress', bytes: Math.min(file.size, at) });
      if (!c.text(bytes, at >= file.size)) break;  // refused: the rest need not be read
    } while (at < file.size);
    postMessage({ type: 'fitting' });
    postMessage({ type: 'done', fit: JSON.parse(c.end()) });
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
