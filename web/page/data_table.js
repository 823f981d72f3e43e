// ---- The data file: checked in a worker, never sent anywhere ---------------------------------

let dataFile = null, inspected = null;

function listWarnings(list, warnings) {
  list.replaceChildren(...warnings.map((w) => {
    const li = document.createElement('li');
    li.textContent = w;
    return li;
  }));
}

// Checks the picked file against the answers as they stand; resolves with what the core saw.
async function inspectData() {
  const worker = takeWorker();
  try {
    const m = await call(worker, 'inspect', answers(), crlf(), () => {}, { file: dataFile }).promise;
    return m.inspected;
  } finally {
    worker.terminate();
  }
}

// The warnings follow the answers, the mapping among them.
function recheckData() {
  if (!dataFile) return;
  const file = dataFile;
  inspectData().then((i) => {
    if (file === dataFile) listWarnings($('data-warnings'), i.warnings);
  }).catch(() => {});
}

const roleText = { unused: 'Not used', id: 'ID' };

// One row of role choices and one of names over the file's first rows.
function showTable(i) {
  const head = $('data-table').tHead, body = $('data-table').tBodies[0];
  const roles = document.createElement('tr'), names = document.createElement('tr');
  i.roles.forEach((role, k) => {
    const select = document.createElement('select');
    select.setAttribute('aria-label', `Role of column ${k + 1}`);
    for (const value of ['unused', 'id', ...i.observed]) {
      select.add(new Option(roleText[value] || value, value));
    }
    select.value = role === 'observed' ? i.names[k] : role;
    const name = document.createElement('input');
    name.setAttribute('aria-label', `Name of column ${k + 1}`);
    name.maxLength = 64;
    name.spellcheck = false;
    name.value = i.names[k];
    name.dataset.own = role === 'observed' ? `v${k + 1}` : i.names[k];
    const follow = () => {
      const observed = select.value !== 'unused' && select.value !== 'id';
      if (!observed && name.readOnly) name.value = name.dataset.own;
      name.readOnly = observed;
      if (observed) name.value = select.value;
    };
    name.addEventListener('input', () => { name.dataset.own = name.value; });
    select.addEventListener('input', follow);
    follow();
    const th = document.createElement('th');
    th.append(select);
    roles.append(th);
    const td = document.createElement('th');
    td.append(name);
    names.append(td);
  });
  head.replaceChildren(roles, names);
  body.replaceChildren(...i.rows.map((row, r) => {
    const tr = document.createElement('tr');
    if (r === 0 && i.header) tr.className = 'header-line';
    for (const value of row) {
      const td = document.createElement('td');
      td.textContent = value;
      tr.append(td);
    }
    return tr;
  }));
  $('data-missing').value = i.missing || '.';
  $('strip-header').hidden = !i.header;
  $('data-found').hidden = false;
}

$('data-file').addEventListener('change', () => act(async () => {
  dataFile = $('data-file').files[0] || null;
  fitFollowsAnswers();
  $('data-found').hidden = true;
  $('data-warnings').replaceChildren();
  if (!dataFile) return;
  const file = dataFile;
  const i = await inspectData();
  if (file !== dataFile) return;
  inspected = i;
  showTable(i);
  listWarnings($('data-warnings'), i.warnings);
}));

// The table's choices become the model's options, and the script, the R script and the diagram
// follow them.
$('use-columns').addEventListener('click', () => {
  const columns = [], heads = $('data-table').tHead.rows, roles = [];
  let id = '';
  [...heads[0].cells].forEach((cell, k) => {
    const role = cell.firstChild.value, name = heads[1].cells[k].firstChild.value.trim();
    columns.push(name);
    roles.push(role);
    if (role === 'id' && id === '') id = name;
  });
  // A column of the model's is never taken by its place: each is chosen, or named by the header.
  const lacking = inspected ? inspected.observed.filter((name) => !roles.includes(name)) : [];
  if (lacking.length > 0) {
    return status(`No columns used: choose the column of ${lacking.slice(0, 5).join(', ')}` +
                  `${lacking.length > 5 ? ` and ${lacking.length - 5} more` : ''} in the ` +
                  'table first.');
  }
  optionField('columns').value = columns.join(' ');
  optionField('id').value = id;
  optionField('missing').value = $('data-missing').value.trim() || '.';
  status(`The script now names the data file's ${columns.length} columns.`);
  answersChanged();
});

// The same file without the line the check called its header, made here from the file itself.
$('strip-header').addEventListener('click', () => {
  if (!dataFile || !inspected) return;
  save(new Blob([dataFile.slice(0, inspected.headerStart), dataFile.slice(inspected.headerEnd)],
                { type: 'application/octet-stream' }),
       dataFile.name);
  status(`Saved to your downloads folder as ${dataFile.name}, without its header line.`);
});
