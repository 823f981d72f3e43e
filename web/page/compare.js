// ---- The comparison: the variants of the model fitted to the file, in the estimator's worker ---

let comparing = null;  // the comparison under way: its worker
let compared = null;  // the last comparison, for saving, with its answers and file

// The options a comparison can vary, those that apply to the model of the answers: a second
// variable's change and coupling only in the bivariate model, the indicators' invariance only
// with more than one indicator, the groups held equal only with groups.
function comparable() {
  const given = (name) => {
    const field = optionField(name);
    return field && field.value.trim() !== field.dataset.usual;
  };
  const bivariate = answers().model === 1;
  return [['change', true], ['y-change', bivariate], ['x-change', bivariate],
          ['coupling', bivariate], ['change-coupling', bivariate], ['residuals', true],
          ['invariance', given('indicators')], ['equal', given('groups')]]
      .filter(([, applies]) => applies).map(([name]) => name);
}

// The checkboxes of the options that apply, those checked before kept checked.
function askWhatToVary() {
  const checked = new Set([...document.querySelectorAll('#compare-options input:checked')]
                              .map((c) => c.value));
  $('compare-options').replaceChildren(...comparable().map((name) => {
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.value = name;
    box.checked = checked.has(name);
    label.append(box, ` ${name}`);
    return label;
  }));
}

$('compare').addEventListener('click', () => {
  const ask = $('compare-ask');
  ask.hidden = !ask.hidden;
  $('compare').setAttribute('aria-expanded', String(!ask.hidden));
  if (!ask.hidden) askWhatToVary();
});
form.addEventListener('change', (e) => {
  if (!$('compare-ask').hidden && !e.target.closest('#compare-ask')) askWhatToVary();
});

// The comparison shown is of the answers and file it was made with, as a fit's is.
function compareFollowsAnswers() {
  if (!compared) return;
  const current = sameModel(compared.answers, answers()) && compared.file === dataFile;
  $('compare-stale').hidden = current;
  $('compare-result').classList.toggle('stale', !current);
  for (const b of ['download-comparison', 'download-tests', 'download-compare-svg'])
    setDisabled($(b), !current);
}

// A table's head and rows of cells: the numbers right-aligned, each cell as the core gives it;
// the column `named` (a variant's name) heads its row.
function fillTable(table, head, rows, named = -1) {
  table.tHead.rows[0].replaceChildren(...head.map((h, k) => {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = h;
    if (k !== named) th.className = 'number';
    return th;
  }));
  table.tBodies[0].replaceChildren(...rows.map((r) => {
    const tr = document.createElement('tr');
    tr.append(...r.cells.map((v, k) => {
      const td = document.createElement(k === named ? 'th' : 'td');
      if (k === named) td.scope = 'row';
      else td.className = 'number';
      td.textContent = v;
      return td;
    }));
    return tr;
  }));
}

function showComparison(c) {
  listWarnings($('compare-warnings'),
               [...c.leftOut.map((l) => `left out, not fitted together: ${l}`), ...c.warnings]);
  // The variants: its mark (best by BIC or AIC, or why it has no numbers) after its name.
  fillTable($('compare-table'), [...c.head.slice(0, 3), '', ...c.head.slice(3)],
            c.variants.map((v) => ({ cells: [...v.cells.slice(0, 3), v.mark, ...v.cells.slice(3)] })),
            1);
  c.variants.forEach((v, k) => {
    const row = $('compare-table').tBodies[0].rows[k];
    row.classList.toggle('best', v.mark.startsWith('best'));
    row.classList.toggle('unfitted', !v.fitted);
    row.cells[3].className = 'mark';
    $('compare-table').tHead.rows[0].cells[3].className = '';
  });
  $('compare-notes').replaceChildren(...c.notes.map((n) => {
    const li = document.createElement('li');
    li.textContent = n;
    return li;
  }));
  // The tests: the variants by number, named in a tooltip.
  $('compare-tests-title').textContent = c.testsHeading;
  fillTable($('compare-tests'), c.testsHead, c.tests);
  $('compare-tests').tHead.hidden = c.tests.length === 0;
  c.tests.forEach((t, k) => {
    const cells = $('compare-tests').tBodies[0].rows[k].cells;
    cells[0].title = t.restricted;
    cells[1].title = t.general;
  });
  const svg = new DOMParser().parseFromString(c.svg, 'image/svg+xml').documentElement;
  svg.setAttribute('role', 'img');
  $('compare-figure').replaceChildren(document.importNode(svg, true));
  $('compare-section').hidden = false;
  compareFollowsAnswers();
}

function endCompare(text) {
  if (comparing) comparing.worker.terminate();
  comparing = null;
  $('stop-compare').hidden = true;
  setDisabled($('run-compare'), false);
  $('compare-status').textContent = text;
}

// Fits every variant to the whole file picked, off the page's thread, one after another: the
// page stays responsive, and Stop ends the worker.
$('run-compare').addEventListener('click', () => act(async () => {
  if (comparing) return;
  if (!dataFile) return endCompare('Not compared: pick the data file first.');
  const vary = [...document.querySelectorAll('#compare-options input:checked')]
                   .map((c) => c.value).join(',');
  if (!vary) return endCompare('Not compared: check the options to vary.');
  const started = performance.now();
  setDisabled($('run-compare'), true);
  $('stop-compare').hidden = false;
  $('compare-status').textContent = 'Loading the estimator…';
  const run = { worker: null };
  comparing = run;
  try {
    run.worker = await fitWorker();
  } catch (e) {
    return endCompare(`Not compared: ${e.message}.`);
  }
  if (comparing !== run) return run.worker.terminate();  // stopped while it loaded
  const file = dataFile, asked = answers();
  run.worker.onmessage = (e) => {
    const m = e.data;
    if (comparing !== run) return;
    if (m.type === 'progress') {
      $('compare-status').textContent =
          `Reading the data file: ${Math.round(100 * m.bytes / file.size)}%`;
    } else if (m.type === 'fitting') {
      $('compare-status').textContent = 'Fitting the variants…';
    } else if (m.type === 'failed') {
      endCompare(`Not compared: ${m.error}.`);
    } else if (m.compared.problem) {
      endCompare(`Not compared: ${m.compared.problem}.`);
    } else {
      const seconds = ((performance.now() - started) / 1000).toFixed(2);
      const said = `Compared ${m.compared.variants.length} variants, varying ` +
                   `${m.compared.varied.join(', ')}, fitted by ${m.compared.estimator} to ` +
                   `${m.compared.cases} cases of ${file.name} in ${seconds} s.`;
      compared = { ...m.compared, answers: asked, file, said, seconds };
      endCompare(said);
      showComparison(compared);
    }
  };
  run.worker.onerror = (e) => {
    e.preventDefault();
    endCompare('Not compared: the estimator failed.');
  };
  run.worker.postMessage({ answers: asked, file, vary });
}));

$('stop-compare').addEventListener('click', () => endCompare('The comparison was stopped.'));

function saveCompared(what, type, ending) {
  if (!compared) return status('Nothing to save: compare the variants first.');
  if (!sameModel(compared.answers, answers()) || compared.file !== dataFile)
    return status('Nothing to save: the comparison shown is of the model before your change; ' +
                  'compare again.');
  const name = savedName(ending, compared.answers.script);
  save(new Blob([compared[what]], { type }), name);
  status(`Saved to your downloads folder as ${name}.`);
}
$('download-comparison').addEventListener(
    'click', () => saveCompared('comparisonCsv', 'text/csv', '-comparison.csv'));
$('download-tests').addEventListener('click',
                                     () => saveCompared('testsCsv', 'text/csv', '-tests.csv'));
$('download-compare-svg').addEventListener(
    'click', () => saveCompared('svg', 'image/svg+xml', '-comparison.svg'));
