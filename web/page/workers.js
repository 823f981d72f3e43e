// The workers that run the core: started ahead, replaced when they stop answering.

const workerUrl = LDSGEN_WORKER_URL;

// A worker that sends nothing for this long has stopped answering and is replaced. A long
// preview or download says how far it has got every few megabytes, far more often than this.
const kSilence = 20000;

// Workers start with the page and compile the core at once; one is kept ready, so that new
// answers never wait for work on older ones: that work is stopped and the ready one takes over.
let spare = LDSGEN_FIRST_WORKER;  // started in the page's head
function takeWorker() {
  const w = spare || new Worker(workerUrl);
  spare = null;
  // The next one starts a moment later, so that it does not slow this one's start: the two
  // would share the machine's cores while the core compiles.
  setTimeout(() => { if (!spare) spare = new Worker(workerUrl); }, 200);
  return w;
}

let lastId = 0;
// Sends one request and settles when it is answered: with the final message, or with an error
// when the worker fails or stops answering. `onEvent` hears the messages on the way.
function call(worker, type, answers, crlf, onEvent = () => {}, extra = {}) {
  const id = ++lastId;
  let timer = 0, settle = null, fail = null, settled = false;
  const promise = new Promise((resolve, reject) => {
    fail = reject;
    const watch = () => {
      clearTimeout(timer);
      timer = setTimeout(() => settle(reject, new Error('the page\'s worker stopped answering')),
                         kSilence);
    };
    settle = (how, value) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      worker.onmessage = null;
      worker.onerror = null;
      how(value);
    };
    worker.onmessage = (e) => {
      const m = e.data;
      if (m.id !== id) return;
      watch();
      if (m.type === 'done' || m.type === 'refused') settle(resolve, m);
      else if (m.type === 'failed') settle(reject, new Error(m.error));
      else onEvent(m);
    };
    worker.onerror = (e) => {
      e.preventDefault();
      settle(reject, new Error(e.message || 'the page\'s worker failed'));
    };
    watch();
    worker.postMessage({ type, id, answers, crlf, ...extra });
  });
  return { promise, cancel: () => settle(fail, new Error('superseded')) };
}
