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
  if (planning) for (const w of planning.workers) w.terminate();
  planning = null;
  $('power-stop').hidden = true;
  $('power-progress-box').hidden = true;
  setDisabled($('power-run'), false);
  $('power-status').textContent = text;
}

// The most workers Monte Carlo's replications are shared among: each loads the estimator, so
// more than the machine has cores would only slow the others down.
const kPlanWorkers = 4;

// One request to a worker of the plan: its answer, with the worker's progress told on the way.
function ask(run, worker, plan, onProgress = () => {}) {
  return new Promise((resolve, reject) => {
    worker.onmessage = (e) => {
      const m = e.data;
      if (planning !== run) return;
      if (m.type === 'replicated') return onProgress(m.done, m.all);
      if (m.type === 'failed') return reject(new Error(m.error));
      resolve(m.power);
    };
    worker.onerror = (e) => {
      e.preventDefault();
      reject(new Error('the estimator failed'));
    };
    worker.postMessage({ answers: run.asked, plan });
  });
}

// Analytic power at once; then Monte Carlo's replications off the page's thread, shared among
// as many workers as the machine has cores (each draws its share, one sums them up: the numbers
// are the same for any number of workers). A bar says how many are done; Stop ends the workers,
// the analytic power staying shown.
$('power-run').addEventListener('click', () => act(async () => {
  if (planning) return;
  if ($('power-from-fit').checked && !(fitted && fitted.converged))
    return endPlan('Not planned: no fit to start from; fit the model first, or type the values.');
  const started = performance.now();
  setDisabled($('power-run'), true);
  $('power-status').textContent = 'Loading the estimator…';
  const run = { workers: [], asked: answers() };
  planning = run;
  const fields = planFields();
  const current = () => planning === run;
  try {
    run.workers.push(await fitWorker());
    if (!current()) return run.workers[0].terminate();
    $('power-status').textContent = 'Computing the analytic power…';
    const analytic = await ask(run, run.workers[0], { ...fields, replications: '0' });
    if (!current()) return;
    if (analytic.problem) return endPlan(`Not planned: ${analytic.problem}.`);
    planned = { ...analytic, answers: run.asked };
    showPower(planned);
    // Any count but none is the core's to judge, as the console's --replications.
    const many = fields.replications.trim();
    if (many === '' || Number(many) === 0)
      return endPlan(`Analytic power in ${seconds(started)} s.`);

    $('power-status').textContent = 'Monte Carlo running; the analytic power is shown.';
    $('power-progress').value = 0;
    $('power-progress-text').textContent = '';
    $('power-progress-box').hidden = false;
    $('power-stop').hidden = false;
    const parts = Math.max(1, Math.min(navigator.hardwareConcurrency || 1, kPlanWorkers,
                                       Math.floor(Number(many)) || 1));
    while (run.workers.length < parts) run.workers.push(await fitWorker());
    // Stopped while they loaded: those loaded since are ended too.
    if (!current()) return run.workers.forEach((w) => w.terminate());
    const done = Array(parts).fill(0), all = Array(parts).fill(0);
    const shares = await Promise.all(run.workers.map((w, part) => ask(
        run, w, { ...fields, part, parts }, (d, a) => {
          done[part] = d;
          all[part] = a;
          const sum = (v) => v.reduce((x, y) => x + y, 0);
          $('power-progress').max = sum(all);
          $('power-progress').value = sum(done);
          $('power-progress-text').textContent = `${sum(done)} of ${sum(all)}`;
        })));
    if (!current()) return;
    const problem = shares.find((s) => s.problem);
    if (problem) return endPlan(`Not planned: ${problem.problem}.`);
    const whole = parts === 1 ? shares[0] : await ask(
        run, run.workers[0], { ...fields, replicated: shares.map((s) => s.replicated).join('') });
    if (!current()) return;
    if (whole.problem) return endPlan(`Not planned: ${whole.problem}.`);
    planned = { ...whole, answers: run.asked };
    showPower(planned);
    endPlan(`Analytic and Monte Carlo power (${whole.replications} replications a number of ` +
            `cases, shared among ${parts} worker${parts === 1 ? '' : 's'}) in ` +
            `${seconds(started)} s.`);
  } catch (e) {
    if (current()) endPlan(`Not planned: ${e.message}.`);
  }
}));

function seconds(since) {
  return ((performance.now() - since) / 1000).toFixed(2);
}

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
