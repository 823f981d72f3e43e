// ---- Actions: each takes the answers as they stand when it is used --------------------------

// Beyond this the copy would hold the browser's clipboard too long; such a script is downloaded.
const kCopyLimit = 20e6;

function status(text) {
  $('status').textContent = text;
}

function save(blob, name) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

// The browser saves a download under the last part of the name, in its downloads folder.
const fileName = (name) => name.split(/[\\/]/).pop();
// A name to save something of the script's under: the script's name without its ending, then
// `ending` (-dynamics.svg).
const savedName = (ending, script = $('script').value) =>
  (fileName(script.replace(/^"|"$/g, '')).replace(/\.[^.]*$/, '') || 'model') + ending;

// Writes the whole script of these answers in a worker of its own, so that the page answers
// while it runs; a progress bar shows when it takes more than a moment, and always ends.
async function writeScript(a, type = 'write') {
  const worker = takeWorker();
  let total = 0;
  const timer = setTimeout(() => { $('progress-box').hidden = false; }, 300);
  $('progress').removeAttribute('value');
  try {
    return await call(worker, type, a, crlf(), (m) => {
      if (m.type === 'checked') {
        showChecked(m.checked);
        total = m.checked.bytes || 0;
      }
      if (m.type === 'progress') {
        if (total > 0) $('progress').value = Math.min(100, (100 * m.bytes) / total);
        $('progress-text').textContent = `${(m.bytes / 1e6).toFixed(0)} MB written`;
      }
    }).promise;
  } finally {
    clearTimeout(timer);
    $('progress-box').hidden = true;
    worker.terminate();
  }
}

// Checks the answers as they stand (a moment's work), showing any refusal at its field.
async function check(a) {
  const worker = takeWorker();
  try {
    const m = await call(worker, 'check', a, crlf()).promise;
    showChecked(m.checked);
    return m.checked;
  } finally {
    worker.terminate();
  }
}

const refusedText = 'Nothing to save: see what is refused in your answers.';

async function act(what) {
  try {
    await what();
  } catch (e) {
    if (e.message !== 'superseded') status(`Not done: ${e.message}. Try again.`);
  }
}

// The R script for lavaan: the same model, named as the script with the ending .R.
$('download-r').addEventListener('click', () => act(async () => {
  const a = answers();
  status('Writing…');
  const m = await writeScript(a, 'lavaan');
  if (m.type === 'refused') return status(refusedText);
  const name = (fileName(m.checked.name).replace(/\.[^.]*$/, '') || 'model') + '.R';
  save(m.blob, name);
  status(`Saved to your downloads folder as ${name} ` +
         `(${m.blob.size.toLocaleString('en')} bytes).`);
}));

form.addEventListener('submit', (event) => {
  event.preventDefault();
  act(async () => {
    const a = answers();
    status('Writing…');
    const m = await writeScript(a);
    if (m.type === 'refused') return status(refusedText);
    const name = fileName(m.checked.name);
    save(m.blob, name);
    status(`Saved to your downloads folder as ${name} ` +
           `(${m.blob.size.toLocaleString('en')} bytes).`);
  });
});

$('copy').addEventListener('click', () => act(async () => {
  const a = answers();
  const c = await check(a);
  if (!c.ok) return status('Nothing to copy: see what is refused in your answers.');
  if (c.bytes > kCopyLimit) return status('The script is too large to copy; download it instead.');
  const m = await writeScript(a);
  if (m.type === 'refused') return status('Nothing to copy: see what is refused in your answers.');
  const text = await m.blob.text();
  try {
    await navigator.clipboard.writeText(text);
    status('The script is copied.');
  } catch {
    status('This browser did not allow copying; download the script instead.');
  }
}));

$('download-svg').addEventListener('click', () => act(async () => {
  const a = answers();
  const c = await check(a);
  if (!c.ok) return status(refusedText);
  // The diagram shown is used only when it is of these very answers.
  const p = preview && preview.svg && sameAnswers(preview.answers, a) && !previewCall
      ? preview
      : await requestPreview();
  if (!p) return status(refusedText);
  const name = (fileName(c.name).replace(/\.[^.]*$/, '') || 'diagram') + '.svg';
  save(new Blob([p.svg], { type: 'image/svg+xml' }), name);
  status(`Saved to your downloads folder as ${name}.`);
}));
