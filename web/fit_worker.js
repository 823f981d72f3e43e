// The estimator's worker: the core's fit, compiled to WebAssembly, which the page loads only
// when the user first fits. It reads the data file a mebibyte at a time, says how far it has
// got, fits and answers with the outcome; the page ends the worker to stop a fit.
'use strict';

const core = wasmBinary().then((binary) => createLdsgenFit({ wasmBinary: binary })).then((m) => ({
  begin: m.cwrap('ldsgen_fit_begin', 'string', ['number', 'string', 'string']),
  text: m.cwrap('ldsgen_fit_text', null, ['string']),
  end: m.cwrap('ldsgen_fit_end', 'string', []),
}));

onmessage = async (event) => {
  const { answers, file } = event.data;
  try {
    const c = await core;
    const begun = JSON.parse(c.begin(answers.model, answers.occasions, answers.options));
    if (begun.problem) return postMessage({ type: 'done', fit: begun });
    const decoder = new TextDecoder();
    for (let at = 0; at < file.size; at += 1 << 20) {
      c.text(decoder.decode(await file.slice(at, at + (1 << 20)).arrayBuffer(), { stream: true }));
      postMessage({ type: 'progress', bytes: Math.min(file.size, at + (1 << 20)) });
    }
    c.text(decoder.decode());
    postMessage({ type: 'fitting' });
    postMessage({ type: 'done', fit: JSON.parse(c.end()) });
  } catch (e) {
    postMessage({ type: 'failed', error: String(e && e.message || e) });
  }
};
