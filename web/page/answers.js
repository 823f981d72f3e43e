// The page: it asks, shows and saves. Every rule about answers and scripts is the core's,
// which runs in workers; this sends them the answers as they stand and shows what they say.
// The page's script is the files of web/page/ in the order web/web.cmake lists them, one script:
// these first, the answers as the fields hold them and the verdict on them shown at the fields.
'use strict';

const $ = (id) => document.getElementById(id);
const form = $('answers');
const fields = ['script', 'data', 'occasions', 'options'];

// The model options by the console's names, NAME=VALUE, one to a line: an option is given only
// where its field holds something else than the usual value, and each starting value is one.
const optionField = (name) => document.querySelector(`[data-option="${name}"]`);
function modelOptions() {
  const options = [];
  for (const field of document.querySelectorAll('[data-option]')) {
    const { option, usual } = field.dataset;
    const value = 'trimmed' in field.dataset ? field.value.trim() : field.value;
    if ('eachWord' in field.dataset) {
      for (const word of value.split(/\s+/)) if (word !== '') options.push(`${option}=${word}`);
    } else if (value !== usual) {
      options.push(`${option}=${value}`);
    }
  }
  return options.join('\n');
}

function answers() {
  return {
    script: $('script').value,
    model: Number(form.elements.model.value),
    data: $('data').value,
    occasions: $('occasions').value,
    options: modelOptions(),
    legend: $('legend').checked,
  };
}
const sameAnswers = (a, b) => a && b && a.script === b.script && a.model === b.model &&
                              a.data === b.data && a.occasions === b.occasions &&
                              a.options === b.options && a.legend === b.legend;
const crlf = () => $('eol').value === 'crlf';

// Mplus runs on Windows: scripts get CR LF there unless the user chooses otherwise.
const onWindows = /Win/.test(navigator.userAgentData ? navigator.userAgentData.platform
                                                     : navigator.platform);
$('eol').value = onWindows ? 'crlf' : 'lf';

function setDisabled(button, disabled) {
  button.setAttribute('aria-disabled', String(disabled));
}

let shownSvg = null;  // the diagram shown, as its SVG text
function showChecked(c) {
  for (const f of fields) {
    $(f + '-problem').textContent = c[f];
    if ($(f)) $(f).setAttribute('aria-invalid', String(c[f] !== ''));
  }
  $('warnings').replaceChildren(...c.warnings.map((w) => {
    const li = document.createElement('li');
    li.textContent = w;
    return li;
  }));
  const hint = 'NAME=VALUE, separated by blanks: the value goes after the * of every ' +
      `statement with that label. This model takes ${c.startNames.join('; ')}.`;
  if ($('starts-hint').textContent !== hint) $('starts-hint').textContent = hint;
  if (c.options) $('model-options').open = true;  // a refused option is seen where it is
  for (const b of ['download', 'copy', 'download-svg', 'download-r']) setDisabled($(b), !c.ok);
  if (!c.ok) {
    preview = null;
    $('preview').textContent = '';
    $('more').textContent = 'No script: see what is refused in your answers.';
    $('diagram').replaceChildren();
    shownSvg = null;
  }
}
