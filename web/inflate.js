// The core's WebAssembly, inflated from the compressed text the page carries; shared by the
// page's workers.
'use strict';
async function wasmBinary() {
  const packed = Uint8Array.from(atob(LDSGEN_WASM_GZ), (c) => c.charCodeAt(0));
  const inflated = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(inflated).arrayBuffer());
}
