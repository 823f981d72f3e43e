// ---- Power: planning a study of the model, in the estimator's worker -------------------------

// The plan under way (its worker), and the last plan shown with the answers it is of.
let planning = null, planned = null;

// The fields as `ldsgen --power` takes its options; the last fit's table of estimates where
// asked for (the console's --population).
function planFields() {
  const v = (id) => $(id).value;
  return {
    table: $('power-from-fit').checked && fitted && fitted.converged ? fitted.estimates : '',
    set: v('power-set'), test: v('power-test'), against: v('power-against'),
    cases: v('power-cases'), missingRate: v('power-missing'), dropout: v('power-dropout'),
    alpha: v('power-alpha'), target: v('power-target'), replications: v('power-replications'),
    seed: v('power-seed'),
  };
}

function cellOf(text, number = true) {
  const td = document.createElement('td');
  if (number) td.className = 'number';
  td.textContent = text;
  return td;
}

// The core's run as it says it: its sentences, a table of analytic power (a column a test), one
// of Monte Carlo's (a row a number of cases and test) and the curves.
function showPower(p) {
  listWarnings($('power-warnings'), p.warnings);
  listWarnings($('power-smallest'), p.smallest);
  const head = document.createElement('tr');
  head.append(...['Cases', ...p.tests.map((t) => t.name)].map((name) => {
    const th = document.createElement('th');
    th.scope = 'col';
    th.className = 'number';
    th.textContent = name;
    return th;
  }));
  $('power-analytic').tHead.replaceChildren(head);
  const analytic = p.rows.filter((r) => r.method === 'analytic');
  const rows = [];
  for (let k = 0; k < analytic.length; k += p.tests.length) {
    const tr = document.createElement('tr');
    tr.append(cellOf(String(analytic[k].cases)),
              ...analytic.slice(k, k + p.tests.length).map((r) => cellOf(r.power)));
    rows.push(tr);
  }
  $('power-analytic').tBodies[0].replaceChildren(...rows);
  const simulated = p.rows.filter((r) => r.method !== 'analytic');
  $('power-mc-box').hidden = simulated.length === 0;
  $('power-mc').tBodies[0].replaceChildren(...simulated.map((r) => {
    const tr = document.createElement('tr');
    tr.append(cellOf(String(r.cases)), cellOf(r.test, false),
              ...['power', 'se', 'converged', 'mean', 'bias', 'sd', 'meanSe', 'coverage']
                  .map((key) => cellOf(r[key])));
    return tr;
  }));
  const svg = new DOMParser().parseFromString(p.svg, 'image/svg+xml').documentElement;
  svg.setAttribute('role', 'img');
  $('power-figure').replaceChildren(document.importNode(svg, true));
  $('power-report').textContent = p.report;
  $('power-result').hidden = false;
  powerFollowsAnswers();
}

// The power shown is of the model it planned: once an answer makes another model it is marked
// out of date and can't be saved; it is current again when the answers return to theirs.
function powerFollowsAnswers() {
  if (!planned) return;
  const current = sameModel(planned.answers, answers());
  $('power-stale').hidden = current;
  $('power-result').classList.toggle('stale', !current);
  for (const b of ['download-power-csv', 'download-power-svg']) setDisabled($(b), !current);
}

function endPlan(text) {
  if (planning) planning.worker.terminate();
  planning = null;
  $('power-stop').hidden = true;
  $('power-progress-box').hidden = true;
  setDisabled($('power-run'), false);
  $('power-status').textContent = text;
}

// Analytic power at once, then Monte Carlo's replications off the page's thread: a bar says how
// many are done, and Stop ends the worker, the analytic power staying shown.
$('power-run').addEventListener('click', () => act(async () => {
  if (planning) return;
  if ($('power-from-fit').checked && !(fitted && fitted.converged))
    return endPlan('Not planned: no fit to start from; fit the model first, or type the values.');
  const started = performance.now();
  setDisabled($('power-run'), true);
  $('power-status').textContent = 'Loading the estimator…';
  const run = { worker: null };
  planning = run;
  try {
    run.worker = await fitWorker();
  } catch (e) {
    return endPlan(`Not planned: ${e.message}.`);
  }
  if (planning !== run) return run.worker.terminate();
  const asked = answers(), fields = planFields();
  $('power-status').textContent = 'Computing the analytic power…';
  run.worker.onmessage = (e) => {
    const m = e.data;
    if (planning !== run) return;
    if (m.type === 'failed') return endPlan(`Not planned: ${m.error}.`);
    if (m.type === 'replicated') {
      $('power-progress').max = m.all;
      $('power-progress').value = m.done;
      $('power-progress-text').textContent = `${m.done} of ${m.all}`;
      return;
    }
    if (m.power.problem) return endPlan(`Not planned: ${m.power.problem}.`);
    planned = { ...m.power, answers: asked };
    showPower(planned);
    if (m.type === 'analytic') {
      $('power-status').textContent = 'Monte Carlo running; the analytic power is shown.';
      $('power-progress').value = 0;
      $('power-progress-text').textContent = '';
      $('power-progress-box').hidden = false;
      $('power-stop').hidden = false;
      return;
    }
    const seconds = ((performance.now() - started) / 1000).toFixed(2);
    endPlan(m.power.replications > 0
                ? `Analytic and Monte Carlo power (${m.power.replications} replications a ` +
                      `number of cases) in ${seconds} s.`
                : `Analytic power in ${seconds} s.`);
  };
  run.worker.onerror = (e) => {
    e.preventDefault();
    endPlan('Not planned: the estimator failed.');
  };
  run.worker.postMessage({ answers: asked, plan: fields });
}));

$('power-stop').addEventListener('click', () => endPlan('The simulation was stopped.'));

function savePower(what, type, ending) {
  if (!planned) return status('Nothing to save: compute the power first.');
  if (!sameModel(planned.answers, answers()))
    return status('Nothing to save: the power shown is of the model before your change; ' +
                  'compute it again.');
  const name = savedName(ending, planned.answers.script);
  save(new Blob([planned[what]], { type }), name);
  status(`Saved to your downloads folder as ${name}.`);
}
$('download-power-csv').addEventListener('click',
                                        () => savePower('csv', 'text/csv', '-power.csv'));
$('download-power-svg').addEventListener('click',
                                        () => savePower('svg', 'image/svg+xml', '-power.svg'));
