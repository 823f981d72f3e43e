// ---- Dynamics: what the values say about change ----------------------------------------------

const dynamicsFields = () => [...document.querySelectorAll('#dynamics input[data-key]')];
let dynamics = null;  // the last figure and table drawn
const typedValues = {};  // by key, kept while the model changes

function dynamicsValues() {
  return Object.entries(typedValues).filter(([, v]) => v.trim() !== '')
      .map(([k, v]) => `${k}=${v.trim()}`).join('\n');
}

// A field for each value the model has, labelled with what it is ("the mean of the initial
// level of y"), made again when the model's values change.
function showDynamicsFields(keys, meanings) {
  if (dynamicsFields().map((f) => f.dataset.key + f.labels[0].textContent).join() ===
      keys.map((k, i) => k + meanings[i][0].toUpperCase() + meanings[i].slice(1)).join()) {
    for (const f of dynamicsFields()) {
      if (f !== document.activeElement) f.value = typedValues[f.dataset.key] || '';
    }
    return;
  }
  $('dynamics-values').replaceChildren($('dynamics-values').firstElementChild,
                                       ...keys.map((key, i) => {
    const div = document.createElement('div');
    div.className = 'field';
    const label = document.createElement('label');
    label.htmlFor = `dyn-${key}`;
    label.textContent = meanings[i][0].toUpperCase() + meanings[i].slice(1);
    const input = document.createElement('input');
    Object.assign(input, { id: `dyn-${key}`, inputMode: 'decimal', maxLength: 40,
                           autocomplete: 'off', spellcheck: false, value: typedValues[key] || '' });
    input.dataset.key = key;
    div.append(label, input);
    return div;
  }));
}

// One worker draws the dynamics, kept from one request to the next as the preview's is: each
// takes a moment, and starting a worker takes longer. Requests wait their turn.
let dynamicsWorker = null, dynamicsQueue = Promise.resolve();
function askDynamics(type, extra) {
  const a = answers();
  const asked = dynamicsQueue.then(() => {
    if (!dynamicsWorker) dynamicsWorker = takeWorker();
    return call(dynamicsWorker, type, a, crlf(), () => {}, extra).promise;
  }).catch((e) => {
    if (dynamicsWorker) dynamicsWorker.terminate();
    dynamicsWorker = null;
    throw e;
  });
  dynamicsQueue = asked.catch(() => {});
  return asked;
}

// Draws the values as they stand for the answers as they stand, when the section is open.
let dynamicsTurn = 0;
function redrawDynamics() {
  if (!$('dynamics').open) return;
  const turn = ++dynamicsTurn;
  askDynamics('dynamics', { values: dynamicsValues() }).then((m) => {
    if (turn !== dynamicsTurn) return;
    const d = m.dynamics;
    if (!d) return;
    // A starting value fills a field no one has typed in; the drawing takes it next time.
    let filled = false;
    d.startKeys.forEach((key, i) => {
      if (typedValues[key] === undefined) {
        typedValues[key] = d.startValues[i];
        filled = true;
      }
    });
    showDynamicsFields(d.keys, d.meanings);
    if (filled) redrawDynamics();
    // What is still to give is asked for; only a value given wrongly is refused.
    $('dynamics-problem').textContent = d.problem;
    $('dynamics-prompt').textContent =
        !d.problem && d.missing ? `To draw the expected levels, give ${d.missing}.` : '';
    $('dynamics-regime').textContent = d.regime || '';
    if (d.svg) {
      const svg = new DOMParser().parseFromString(d.svg, 'image/svg+xml').documentElement;
      svg.setAttribute('role', 'img');
      $('dynamics-figure').replaceChildren(document.importNode(svg, true));
      dynamics = { svg: d.svg, csv: d.csv };
    } else {
      $('dynamics-figure').replaceChildren();
      dynamics = null;
    }
    for (const b of ['download-dynamics-svg', 'download-dynamics-csv']) setDisabled($(b), !d.svg);
  }).catch(() => {});
}

$('dynamics').addEventListener('toggle', redrawDynamics);
$('dynamics').addEventListener('input', (e) => {
  if (e.target.dataset.key) {
    typedValues[e.target.dataset.key] = e.target.value;
    redrawDynamics();
  }
});

// An Mplus output of a script written here: its model becomes the answers' (it is the model its
// values are of), and its values fill the fields.
$('output-file').addEventListener('change', () => act(async () => {
  const file = $('output-file').files[0];
  if (!file) return;
  $('dynamics-read').textContent = 'Reading the output…';
  const o = (await askDynamics('output', { file })).output;
  if (o.error) {
    $('dynamics-read').textContent = `Not read: ${o.error}.`;
    return;
  }
  form.elements.model.value = o.bivariate ? '1' : '0';
  for (const option of o.options) {
    const cut = option.indexOf('=');
    optionField(option.slice(0, cut)).value = option.slice(cut + 1);
  }
  $('occasions').value = String(o.occasions);
  for (const key of Object.keys(typedValues)) typedValues[key] = '';
  o.read.forEach((key, i) => { typedValues[key] = o.values[i]; });
  for (const f of dynamicsFields()) f.value = typedValues[f.dataset.key] || '';
  $('dynamics-read').textContent =
      `Read from ${file.name}: ${o.said}. ` +
      (o.lacking ? `Not in it: ${o.lacking} (the levels are drawn without bands). ` : '') +
      o.notes.map((note) => `${note[0].toUpperCase()}${note.slice(1)}. `).join('') +
      `The answers are set to its model ` +
      `(${o.bivariate ? 'bivariate' : 'univariate'}, ${o.occasions} occasions).`;
  answersChanged();
}));

function saveDynamics(what, type) {
  if (!dynamics) return status('Nothing to save: give the values the expected levels need.');
  const name = savedName(`-dynamics.${what}`);
  save(new Blob([dynamics[what]], { type }), name);
  status(`Saved to your downloads folder as ${name}.`);
}
$('download-dynamics-svg').addEventListener('click', () => saveDynamics('svg', 'image/svg+xml'));
$('download-dynamics-csv').addEventListener('click', () => saveDynamics('csv', 'text/csv'));
