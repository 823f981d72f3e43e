// ---- The fit: the estimator, loaded when first used, in a worker of its own -----------------

// The estimator's worker script: in the one-file page it is carried in the page as data; the
// page of several files fetches it the first time the user fits, so that the page's first load
// does not carry it.
let fitWorkerUrl = null;
function fitWorker() {
  if (fitWorkerUrl) return Promise.resolve(new Worker(fitWorkerUrl));
  const carried = $('ldsgen-fit');
  if (carried) {
    fitWorkerUrl = URL.createObjectURL(new Blob([JSON.parse(carried.textContent)],
                                                { type: 'text/javascript' }));
    return Promise.resolve(new Worker(fitWorkerUrl));
  }
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'fit-worker-source.js';
    script.onload = () => {
      fitWorkerUrl = LDSGEN_FIT_WORKER_URL;
      resolve(new Worker(fitWorkerUrl));
    };
    script.onerror = () => reject(new Error('the estimator could not be loaded'));
    document.head.append(script);
  });
}

let fitting = null;  // the fit under way: its worker and how to end it
let fitted = null;  // the last fit's tables and figure, for saving, with its answers and file

// The model a fit is of: the answers that make it, and the data file it read.
const sameModel = (a, b) => a.model === b.model && a.occasions === b.occasions &&
                            a.options === b.options;

// A list of names or columns as the status says it: whole where short, else its ends.
function listed(values, between = ' ') {
  if (values.length <= 10) return values.join(between);
  return [...values.slice(0, 4), '…', ...values.slice(-2)].join(between);
}

// The results shown are of the model they fit: once an answer makes another model, or another
// file is picked, they are marked out of date and can't be saved; they are current again when
// the answers return to theirs.
function fitFollowsAnswers() {
  compareFollowsAnswers();
  if (!fitted) return;
  const current = sameModel(fitted.answers, answers()) && fitted.file === dataFile;
  $('fit-stale').hidden = current;
  // The status follows, unless it says something since (a fit under way, refused or stopped).
  const stale = 'Out of date: the fit shown is of the model before your change; fit again.';
  if ([fitted.said, stale].includes($('fit-status').textContent))
    $('fit-status').textContent = current ? fitted.said : stale;
  $('fit-result').classList.toggle('stale', !current);
  for (const b of ['download-estimates', 'download-measures', 'download-fit-svg',
                   'download-fit-diagram'])
    setDisabled($(b), !current || !fitted.converged);
}

function showFit(f) {
  listWarnings($('fit-warnings'), f.warnings);
  // A measure a row: its name in words, as the report says it, then its value, right-aligned.
  $('fit-measures').tBodies[0].replaceChildren(...f.measures.map((m) => {
    const tr = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    name.textContent = m.name;
    const value = document.createElement('td');
    value.className = 'number';
    value.textContent = m.value;
    tr.append(name, value);
    return tr;
  }));
  // A parameter a row: its name with its words under it, then its numbers, right-aligned.
  $('fit-level').textContent = `${f.level} interval`;
  $('fit-std').hidden = !f.standardized;
  $('fit-estimates').tBodies[0].replaceChildren(...f.rows.map((r) => {
    const tr = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    const words = document.createElement('span');
    words.className = 'fit-meaning';
    words.textContent = r.meaning;
    // On a narrow screen a name may break after an underscore, a number never.
    const label = document.createElement('span');
    r.name.split(/(?<=_)/).forEach((part, k) =>
      label.append(...(k === 0 ? [part] : [document.createElement('wbr'), part])));
    name.append(label, words);
    const cell = (...parts) => {
      const td = document.createElement('td');
      td.className = 'number';
      td.append(...parts);
      return td;
    };
    const bound = (v) => {
      const span = document.createElement('span');
      span.className = 'bound';
      span.textContent = v;
      return span;
    };
    const cells = [r.estimate, r.se, r.z, r.p].map((v) => cell(v));
    cells.push(r.lower === '' ? cell('') : cell(bound(r.lower), ' to ', bound(r.upper)));
    cells[4].classList.add('interval');
    if (f.standardized) cells.push(cell(r.std));
    tr.append(name, ...cells);
    return tr;
  }));
  // The path diagram with the estimates, then the figure of the change they say.
  for (const [id, text] of [['fit-diagram', f.diagram], ['fit-figure', f.svg]]) {
    if (text) {
      const svg = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
      svg.setAttribute('role', 'img');
      $(id).replaceChildren(document.importNode(svg, true));
    } else {
      $(id).replaceChildren();
    }
  }
  $('fit-section').hidden = false;
  fitFollowsAnswers();
}

function endFit(text) {
  if (fitting) fitting.worker.terminate();
  fitting = null;
  $('stop-fit').hidden = true;
  setDisabled($('fit'), false);
  $('fit-status').textContent = text;
}

// Fits the model of the answers to the whole file picked, off the page's thread: the page stays
// responsive, and Stop ends the worker.
$('fit').addEventListener('click', () => act(async () => {
  if (!dataFile || fitting) return;
  const started = performance.now();
  setDisabled($('fit'), true);
  $('stop-fit').hidden = false;
  $('fit-status').textContent = 'Loading the estimator…';
  const run = { worker: null };
  fitting = run;
  try {
    run.worker = await fitWorker();
  } catch (e) {
    return endFit(`Not fitted: ${e.message}.`);
  }
  if (fitting !== run) return run.worker.terminate();  // stopped while it loaded
  const file = dataFile, asked = answers();
  run.worker.onmessage = (e) => {
    const m = e.data;
    if (fitting !== run) return;
    if (m.type === 'progress') {
      $('fit-status').textContent = `Reading the data file: ${Math.round(100 * m.bytes / file.size)}%`;
    } else if (m.type === 'fitting') {
      $('fit-status').textContent = 'Fitting…';
    } else if (m.type === 'failed') {
      endFit(`Not fitted: ${m.error}.`);
    } else if (m.fit.problem) {
      endFit(`Not fitted: ${m.fit.problem}.`);
    } else {
      const seconds = ((performance.now() - started) / 1000).toFixed(2);
      // What was fitted, as the options or the header name it: never a guess by position.
      const said = m.fit.converged
          ? `Fitted ${listed(m.fit.read)} from columns ${listed(m.fit.at, ', ')} of ` +
                `${file.name} to ${m.fit.cases} cases in ${seconds} s.`
          : 'The fit did not converge: its estimates are not the maximum.';
      fitted = { ...m.fit, answers: asked, file, said };
      endFit(said);
      showFit(fitted);
    }
  };
  run.worker.onerror = (e) => {
    e.preventDefault();
    endFit('Not fitted: the estimator failed.');
  };
  run.worker.postMessage({ answers: asked, file });
}));

$('stop-fit').addEventListener('click', () => endFit('The fit was stopped.'));

function saveFitted(what, type, ending) {
  if (!fitted || !fitted.converged) return status('Nothing to save: fit the model first.');
  if (!sameModel(fitted.answers, answers()) || fitted.file !== dataFile)
    return status('Nothing to save: the fit shown is of the model before your change; fit again.');
  // Named after the script of the model fitted.
  const name = savedName(ending, fitted.answers.script);
  save(new Blob([fitted[what]], { type }), name);
  status(`Saved to your downloads folder as ${name}.`);
}
$('download-estimates').addEventListener('click',
                                        () => saveFitted('estimates', 'text/csv', '-estimates.csv'));
$('download-measures').addEventListener('click',
                                       () => saveFitted('measuresCsv', 'text/csv', '-measures.csv'));
$('download-fit-svg').addEventListener('click',
                                      () => saveFitted('svg', 'image/svg+xml', '-fit.svg'));
$('download-fit-diagram').addEventListener(
    'click', () => saveFitted('diagram', 'image/svg+xml', '-fit-diagram.svg'));
