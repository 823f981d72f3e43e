// ---- The page's start: answers followed as they change, and the first preview -----------------

// A large script's preview is a second or more of work: while typing goes on it starts at a
// pause (it would only be stopped by the next key); a small one starts at once.
const kLargePreview = 2e6;
function answersChanged() {
  fitFollowsAnswers();
  powerFollowsAnswers();
  clearTimeout(pause);
  if (preview && preview.bytes > kLargePreview) {
    $('more').textContent = 'Writing the preview…';
    pause = setTimeout(() => requestPreview().catch(() => {}), 250);
  } else {
    requestPreview().catch(() => {});
  }
}
// The data file's table is not an answer: it changes the script only through "Use these columns".
form.addEventListener('input', (e) => {
  if (!$('data-check').contains(e.target) && !$('dynamics').contains(e.target)) answersChanged();
});
$('legend').addEventListener('input', answersChanged);
// For the browser tests: stop the preview's worker as if it had crashed.
window.ldsgenStopPreviewWorker = () => {
  if (previewWorker) previewWorker.terminate();
};
previewWorker = takeWorker();

// The page comes with the preview of its first answers, worked out when it was built: while the
// fields hold those answers (a browser may restore others), it is shown as it is. Its diagram
// is drawn again for Download SVG, which saves the core's own bytes.
function firstAnswers() {
  const atFirst = (e) => {
    if (e.type === 'radio' || e.type === 'checkbox') return e.checked === e.defaultChecked;
    if (e.tagName === 'SELECT') {
      const first = [...e.options].find((o) => o.defaultSelected) || e.options[0];
      return e.id === 'eol' || e.value === first.value;
    }
    return !('value' in e) || e.tagName === 'BUTTON' || e.value === e.defaultValue;
  };
  return [...form.elements, $('legend')].every(atFirst);
}
const built = $('preview').dataset;
if (built.lines && firstAnswers()) {
  preview = { head: $('preview').textContent, lines: Number(built.lines),
              bytes: Number(built.bytes), svg: null, unknown: [], answers: answers() };
  // Read by the benchmark: when the browser first painted it (Element Timing), else now.
  const mark = (startTime) => {
    if (performance.getEntriesByName('ldsgen-first-preview').length === 0)
      performance.mark('ldsgen-first-preview', startTime === undefined ? {} : { startTime });
  };
  if ((PerformanceObserver.supportedEntryTypes || []).includes('element')) {
    new PerformanceObserver((list, observer) => {
      const shown = list.getEntries().find((e) => e.identifier === 'ldsgen-preview');
      if (shown) {
        mark(shown.renderTime || shown.loadTime);
        observer.disconnect();
      }
    }).observe({ type: 'element', buffered: true });
  } else {
    mark();
  }
} else {
  requestPreview().catch(() => {});
}
