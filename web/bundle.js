// Joins the core's loader and the worker into one script text that the page turns into a
// worker from a blob (a page opened from a folder may not load a worker from a file), and
// starts the first worker.
// Also puts the preview of the page's first answers into the page, worked out now by the core
// (PRERENDER), so that the page shows it as soon as it is read, as a static page would, and the
// fields of the model options from the core's table of them.
// The page's own script is its files (web/page/) joined in the order given, as one script.
// Usage: node bundle.js LOADER WORKER OUT PRERENDER PAGE PAGE_OUT APP_OUT APP...
'use strict';
const fs = require('fs');
const { execFileSync } = require('child_process');
const { lean, workerText } = require('./worker_text.js');
const [loader, worker, out, prerender, page, pageOut, appOut, ...app] = process.argv.slice(2);
fs.writeFileSync(appOut, app.map(lean).join(''));
const text = workerText(loader, worker);
// The page loads this in its head, so the first worker compiles the core while the rest of the
// page is read.
fs.writeFileSync(out, '// Generated from the core and web/worker.js.\n' +
                 'const LDSGEN_WORKER_URL = URL.createObjectURL(new Blob([' +
                 JSON.stringify(text) + '], { type: \'text/javascript\' }));\n' +
                 'const LDSGEN_FIRST_WORKER = new Worker(LDSGEN_WORKER_URL);\n');

// The first answers as the page's fields hold them.
let html = fs.readFileSync(page, 'utf8');
const value = (id) => html.match(new RegExp(`id="${id}"[^>]*value="([^"]*)"`))[1];
const model = html.match(/name="model" value="(\d)" checked/)[1];
const preview = JSON.parse(execFileSync(process.execPath,
                                        [prerender, model, value('data'), value('occasions')]));
const escape = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const quoted = (t) => escape(t).replace(/"/g, '&quot;');
// The model options' fields, from the core's table of them: a text field or a list of choices
// with a label and a hint. The page's script finds them by the option's name (data-option) and
// gives an option only where its field holds something else than the usual value (data-usual).
const optionField = (f) => {
  const described = (f.hint ? `${f.id}-hint ` : '') + 'options-problem';
  const shared = `id="${f.id}" aria-describedby="${described}" data-option="${f.option}" ` +
                 `data-usual="${quoted(f.value)}"` + (f.trimmed ? ' data-trimmed' : '') +
                 (f.eachWord ? ' data-each-word' : '');
  const control = f.choices.length > 0
      ? `<select ${shared}>\n` + f.choices.map((c, i) =>
          `  <option value="${quoted(c)}">${escape(f.texts[i])}</option>\n`).join('') + '</select>'
      : `<input ${shared} value="${quoted(f.value)}" maxlength="${f.most}" autocomplete="off" ` +
        'spellcheck="false"' + (f.placeholder ? ` placeholder="${quoted(f.placeholder)}"` : '') +
        '>';
  return `<div class="field">\n<label for="${f.id}">${escape(f.label)}</label>\n${control}\n` +
         (f.hint ? `<p class="hint" id="${f.id}-hint">${escape(f.hint)}</p>\n` : '') + '</div>\n';
};
const shown = preview.head.split('\n').length - 1;
if (shown > 300) throw new Error('the first answers make a script longer than the preview shows');
html = html.replace('aria-label="Script preview" elementtiming="ldsgen-preview"></pre>',
                    'aria-label="Script preview" elementtiming="ldsgen-preview" ' +
                    `data-lines="${preview.lines}" ` +
                    `data-bytes="${preview.bytes}">${escape(preview.head)}</pre>`)
           .replace("<!-- the model options' fields, made from the core's table of them -->\n",
                    () => preview.fields.map(optionField).join(''))
           .replace('<p id="more" class="more"></p>',
                    `<p id="more" class="more">All ${shown} lines.</p>`)
           .replace('aria-label="Path diagram, scrollable"></div>',
                    'aria-label="Path diagram, scrollable">' +
                    preview.svg.replace(/^<\?xml[^>]*>\n/, '').replace('<svg ', '<svg role="img" ') +
                    '</div>');
fs.writeFileSync(pageOut, html);
