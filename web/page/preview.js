// ---- The preview: always of the answers as they stand --------------------------------------

let preview = null;  // the last preview shown, with the answers it is of
let previewWorker = null, previewCall = null;

function showPreview(p, of) {
  if (!preview) performance.mark('ldsgen-first-preview');  // read by the benchmark
  preview = { ...p, answers: of };
  $('preview').textContent = p.head;
  const shown = p.head.split('\n').length - 1;
  $('more').textContent = p.lines > shown
      ? `The first ${shown} of ${p.lines.toLocaleString('en')} lines; the download holds all of them.`
      : `All ${p.lines} lines.`;
  // Most keystrokes (a file's name) leave the diagram as it was: it is drawn again only when it
  // changes, which spares a frame its parsing and layout.
  if (p.svg !== shownSvg) {
    shownSvg = p.svg;
    const svg = new DOMParser().parseFromString(p.svg, 'image/svg+xml').documentElement;
    svg.setAttribute('role', 'img');
    $('diagram').replaceChildren(document.importNode(svg, true));
  }
  $('unknown').replaceChildren(...p.unknown.map((u) => {
    const li = document.createElement('li');
    li.textContent = 'not drawn, not understood: ' + u;
    return li;
  }));
}

// Starts the preview of the answers as they stand, stopping any older one. Resolves with the
// preview, or with null when the answers are refused.
let pause = 0;
function requestPreview() {
  clearTimeout(pause);
  const a = answers();
  if (previewCall) {
    // Work on older answers is never waited for: its worker is stopped.
    previewCall.cancel();
    previewWorker.terminate();
    previewWorker = null;
  }
  if (!previewWorker) previewWorker = takeWorker();
  $('more').textContent = 'Writing the preview…';
  const call_ = call(previewWorker, 'preview', a, false, (m) => {
    if (m.type === 'checked') showChecked(m.checked);
    if (m.type === 'head') {
      $('preview').textContent = m.head;
      $('more').textContent = 'Counting the lines and drawing the diagram…';
    }
  });
  previewCall = call_;
  return call_.promise.then((m) => {
    if (previewCall === call_) previewCall = null;
    recheckData();
    redrawDynamics();
    if (m.type === 'refused') return null;
    showPreview(m.preview, a);
    return preview;
  }, (e) => {
    if (previewCall === call_) previewCall = null;
    if (e.message === 'superseded') throw e;
    previewWorker.terminate();
    previewWorker = null;
    $('more').textContent = `No preview: ${e.message}. Change an answer to try again.`;
    throw e;
  });
}
